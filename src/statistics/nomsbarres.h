// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of lying bars, drawn beside their bars by the dashboard itself. A chart's own
// axis hides a name that its neighbour or the edge of the plot would touch (the top bar,
// the last one, a name in a taller script) and lets a long name run off the chart at its
// start. Here each name has its row, right-aligned against its bar, shortened at its end
// to the room the chart keeps for names, in a smaller font only when a row is lower than
// a line of the font.

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

class QBarCategoryAxis;
class QChart;
class QGraphicsSimpleTextItem;

class NomsBarres : public QObject
{
    Q_OBJECT

public:
    struct Nom {
        QString texte;
        QString suite; // kept whole after the name, however short it becomes: " — 12,5 %"
    };

    // `noms` from the top bar down, one per bar of the chart's lying series, whose
    // categories are `axe`'s. The object and its names belong to the chart. The axis's own
    // labels become blanks as wide as the names: the chart then keeps their room beside the
    // bars, and its title the whole width.
    NomsBarres(QChart* graphique, QBarCategoryAxis* axe, QList<Nom> noms, const QFont& police);

    // The names as drawn, from the top bar down.
    const QList<QGraphicsSimpleTextItem*>& elements() const { return m_elements; }

    // The share of the chart's width the names may take at most: the chart gives an axis
    // no more than about 40 %.
    static constexpr qreal PartLargeur = 0.36;

private:
    void disposer();

    QChart* m_graphique;
    QBarCategoryAxis* m_axe;
    QList<Nom> m_noms;
    QFont m_police;
    QList<QGraphicsSimpleTextItem*> m_elements;
    bool m_enCours = false;
};
