// SPDX-License-Identifier: GPL-3.0-or-later
#include "statistics/nomsbarres.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QScopedValueRollback>
#include <QtMath>

namespace
{

// Horizontal gap kept between the right end of a name and the left edge of the plot area, where
// its bar starts.
constexpr qreal Ecart = 6;  // between a name and its bar
constexpr qreal Bord = 4;   // between the chart's edge and the longest name
// Smallest point size a shrunk font may reach, however many rows share the plot's height.
constexpr qreal PoliceMinimum = 4.5;

} // namespace

// Parented to the chart, so this object goes with the chart, and each text item is a child
// graphics item of the chart; there is one item per name, in the same order as `m_noms`.
NomsBarres::NomsBarres(QChart* graphique, QBarCategoryAxis* axe, QList<Nom> noms,
                       const QFont& police)
    : QObject(graphique)
    , m_graphique(graphique)
    , m_axe(axe)
    , m_noms(std::move(noms))
    , m_police(police)
{
    for (qsizetype i = 0; i < m_noms.size(); ++i) {
        auto* element = new QGraphicsSimpleTextItem(graphique);
        element->setZValue(10);
        m_elements << element;
    }
    // A resize or a change of plot area moves the bars' rows, so both relay out the names.
    connect(graphique, &QChart::plotAreaChanged, this, &NomsBarres::disposer);
    connect(graphique, &QChart::geometryChanged, this, &NomsBarres::disposer);
    // One layout now, so the names are placed before any layout signal arrives.
    disposer();
}

void NomsBarres::disposer()
{
    // Setting the margins lays the chart out again, which calls back here.
    if (m_enCours || m_noms.isEmpty())
        return;
    // The guard is reset on every return below, the early ones included.
    const QScopedValueRollback<bool> enCours(m_enCours, true);
    const QRectF cadre = m_graphique->rect();
    if (cadre.isEmpty())
        return;

    const qsizetype nombre = m_noms.size();
    QRectF zone = m_graphique->plotArea();
    const qreal rangee = zone.height() / qreal(nombre);
    QFont police = m_police;
    QFontMetricsF mesure(police);
    // Shrinks only when a row is lower than a line. Example: plot 200 high with 40 bars gives rows
    // of 5; a 9 pt font 15 high becomes 9 × 5 / 15 = 3 pt, raised to 4.5. A size set in pixels has
    // no point size and is left alone.
    if (rangee > 0 && mesure.height() > rangee && police.pointSizeF() > 0) {
        police.setPointSizeF(qMax(PoliceMinimum, police.pointSizeF() * rangee / mesure.height()));
        mesure = QFontMetricsF(police);
    }

    // Example: a chart 500 wide gives 500 × 0.36 − 6 − 4 = 170 for the name and its suffix. The
    // floor of 10 is for very narrow charts.
    const qreal place = qMax<qreal>(cadre.width() * PartLargeur - Ecart - Bord, 10);
    qreal plusLarge = 0;
    for (qsizetype i = 0; i < nombre; ++i) {
        const Nom& nom = m_noms.at(i);
        const qreal suite = mesure.horizontalAdvance(nom.suite);
        QString texte = mesure.elidedText(nom.texte, Qt::ElideRight, qMax<qreal>(place - suite, 0));
        // Too little room for even an elided name: it keeps its first character and an ellipsis.
        if (texte.isEmpty())
            texte = nom.texte.left(1) + QChar(0x2026);
        texte += nom.suite;
        QGraphicsSimpleTextItem* element = m_elements.at(i);
        element->setFont(police);
        // Compared first, so a layout that changes nothing does not set every label again.
        if (element->text() != texte)
            element->setText(texte);
        element->setToolTip(nom.texte + nom.suite);
        plusLarge = qMax(plusLarge, element->boundingRect().width());
    }

    // The axis keeps room on its left for the longest name: blanks that HTML does not
    // fold, told apart by zero-width spaces as an axis takes each category once.
    const qreal blanc = QFontMetricsF(m_axe->labelsFont()).horizontalAdvance(QChar(0xA0));
    // Example: a longest name 120 wide with no-break spaces 3 wide needs 40 of them.
    const int blancs = blanc > 0 ? qCeil(plusLarge / blanc) : 0;
    QStringList libelles;
    for (qsizetype i = 0; i < nombre; ++i)
        libelles << QString(blancs, QChar(0xA0)) + QString(i, QChar(0x200B));
    // Replacing the categories lays the chart out again and changes the axis width, so the plot
    // area is read again after it.
    if (m_axe->categories() != libelles) {
        m_axe->clear();
        m_axe->append(libelles);
        zone = m_graphique->plotArea();
    }
    for (qsizetype i = 0; i < nombre; ++i) {
        QGraphicsSimpleTextItem* element = m_elements.at(i);
        const QRectF taille = element->boundingRect();
        const qreal milieu = zone.top() + (qreal(i) + 0.5) * zone.height() / qreal(nombre);
        // Right-aligned against the bar and centred on its row, never starting left of the chart.
        // Example: a plot 200 high from y = 20 with 4 bars puts row 0's middle at 20 + 0.5 × 50 =
        // 45.
        element->setPos(qMax(zone.left() - Ecart - taille.width(), 0.0), milieu - taille.height() / 2);
        element->setVisible(!zone.isEmpty());
    }
}
