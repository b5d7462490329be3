// SPDX-License-Identifier: GPL-3.0-or-later
#include "statistics/frmtableaubord.h"
#include "ui_frmtableaubord.h"

#include "statistics/nomsbarres.h"

#include "common/contexte.h"
#include "common/enregistrement.h"
#include "common/fichierspropres.h"
#include "common/partage.h"
#include "common/saisiedate.h"
#include "common/touches.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"

#include <QApplication>
#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QStackedBarSeries>
#include <QStringListModel>
#include <QValueAxis>
#include <QtMath>
#include <algorithm>
#include <functional>

namespace
{

// The communes and checkers a chart can still name legibly.
constexpr int CommunesChartees = 20;
constexpr int VerificateursChartes = 12;
// The communes' table on a page or an image: at least a few rows below the charts.
constexpr int LignesImprimeesMinimum = 6;
constexpr qreal EspaceTableau = 8;

const QColor CouleurSans(0x4e, 0x79, 0xa7);
const QColor CouleurAvec(0xe1, 0x57, 0x59);

qreal hauteurLigne(const QFont& police)
{
    return QFontMetricsF(police).height() + 6;
}

// The height the communes' table takes at least below the page: its heading and a few rows.
qreal tableauMinimum(const QFont& police)
{
    return hauteurLigne(police) * (LignesImprimeesMinimum + 1);
}

QBarSet* serie(const QString& nom, const QColor& couleur)
{
    auto* s = new QBarSet(nom);
    s->setColor(couleur);
    s->setBorderColor(couleur);
    return s;
}

// The page's text without the ligatures its script does without: a PDF gives back what a
// ligature's glyph stands for ("ﬀ"), not the letters typed. Qt leaves out the optional
// ligatures of spaced letters, a spacing of 1/64 pixel here; joining scripts (Arabic) stay
// shaped, where dropping all shaping would draw their letters apart.
QFont sansLigatures(QFont police)
{
    police.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return police;
}

// An axis of whole numbers from 0, never empty, a tick on each whole step.
QValueAxis* axeValeurs(qint64 maximum)
{
    auto* axe = new QValueAxis;
    const TableauBord::Graduation g = TableauBord::graduation(maximum);
    axe->setLabelFormat(QStringLiteral("%d"));
    axe->setRange(0, double(g.haut));
    axe->setTickCount(g.intervalles() + 1);
    axe->setMinorTickCount(0);
    axe->setLabelsFont(sansLigatures(axe->labelsFont()));
    return axe;
}

// The font of the names beside the bars.
QFont policeNoms()
{
    QFont police = sansLigatures(QBarCategoryAxis().labelsFont());
    police.setPointSizeF(7);
    return police;
}

// Category names in a small font, turned when there are many, so that they stay legible.
QBarCategoryAxis* axeCategories(const QStringList& libelles, bool tourner)
{
    auto* axe = new QBarCategoryAxis;
    axe->append(libelles);
    axe->setTruncateLabels(false);
    axe->setLabelsFont(policeNoms());
    if (tourner && libelles.size() > 6)
        axe->setLabelsAngle(-90);
    return axe;
}

// Lying bars: the names on the left, the first at the top, the values along the bottom.
// The bars are in the series from the bottom up; `noms` from the top down. The names are
// drawn by the dashboard, not by the axis: the axis hides those it finds too close.
void barresCouchees(QChart* g, QAbstractBarSeries* series, QList<NomsBarres::Nom> noms,
                    qint64 maximum)
{
    g->addSeries(series);
    QStringList libelles;
    for (qsizetype i = noms.size() - 1; i >= 0; --i)
        libelles << QString::number(i); // replaced by blanks as wide as the names
    QBarCategoryAxis* categories = axeCategories(libelles, false);
    g->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    QValueAxis* valeurs = axeValeurs(maximum);
    g->addAxis(valeurs, Qt::AlignBottom);
    series->attachAxis(valeurs);
    new NomsBarres(g, categories, std::move(noms), policeNoms());
}

QChart* nouveauGraphique(const QString& titre)
{
    auto* g = new QChart;
    g->setTitle(titre);
    g->setTitleFont(sansLigatures(g->titleFont()));
    g->setAnimationOptions(QChart::NoAnimation);
    g->legend()->setAlignment(Qt::AlignBottom);
    g->legend()->setFont(sansLigatures(g->legend()->font()));
    g->setMargins(QMargins(4, 4, 4, 4));
    return g;
}

// The busy cursor for the life of the object.
class CurseurOccupe
{
public:
    CurseurOccupe() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CurseurOccupe() { QApplication::restoreOverrideCursor(); }
    CurseurOccupe(const CurseurOccupe&) = delete;
    CurseurOccupe& operator=(const CurseurOccupe&) = delete;
};

} // namespace

frmTableauBord::frmTableauBord(Contexte& contexte, ChoixDate choisirDate, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmTableauBord)
    , m_contexte(contexte)
    , m_choisirDate(std::move(choisirDate))
{
    ui->setupUi(this);
    setFont(sansLigatures(font()));
    // A dialog of the window that opened it, so that it stays above it; it can be maximised.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    cmdCalendrier = {ui->cmdCalendrier_0, ui->cmdCalendrier_1};

    for (QChartView* vue : {ui->chtPlans, ui->chtVerificateurs, ui->chtCommunes}) {
        vue->setRenderHint(QPainter::Antialiasing);
        vue->setChart(nouveauGraphique(QString()));
        // Left out for a moment while the page is drawn into a file: the others stay put.
        QSizePolicy regle = vue->sizePolicy();
        regle.setRetainSizeWhenHidden(true);
        vue->setSizePolicy(regle);
    }
    ui->tblCommunes->setModel(&m_modele);
    ui->tblCommunes->verticalHeader()->hide();
    ui->tblCommunes->horizontalHeader()->setStretchLastSection(true);
    // Widths from the first rows, not from tens of thousands.
    ui->tblCommunes->horizontalHeader()->setResizeContentsPrecision(50);
    ui->tblCommunes->horizontalHeader()->setSortIndicatorShown(true);
    ui->tblCommunes->horizontalHeader()->setSortIndicator(TableauBord::ModeleCommunes::Plans,
                                                          Qt::DescendingOrder);
    // The rows come sorted; a click on a heading sorts again.
    connect(ui->tblCommunes->horizontalHeader(), &QHeaderView::sortIndicatorChanged, &m_modele,
            &TableauBord::ModeleCommunes::sort);

    for (QPushButton* bouton : cmdCalendrier)
        bouton->setEnabled(bool(m_choisirDate));
    cmdCalendrier.relier(&QPushButton::clicked, this,
                         [this](BoutonCalendrier b) { demanderDate(b); });
    connect(ui->cmdActualiser, &QPushButton::clicked, this, &frmTableauBord::actualiser);
    connect(ui->cmdImprimer, &QPushButton::clicked, this, &frmTableauBord::imprimer);
    connect(ui->cmdExporter, &QPushButton::clicked, this, &frmTableauBord::exporter);
    connect(ui->cmdFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cmdAide, &QPushButton::clicked, this,
            [this] { AfficherAide(this, QStringLiteral("recherche.htm")); });
    InstallerTouches(this, QStringLiteral("recherche.htm"));
    CentrerAuPremierAffichage(this);

    if (const QScreen* ecran = screen()) {
        const QRect zone = ecran->availableGeometry();
        resize(qMin(zone.width(), 1100), qMin(zone.height(), 820));
    }

    const DemandeTableau annee = TableauBord::anneeDe(QDate::currentDate());
    ui->txtDebut->setText(texteDate(annee.debut));
    ui->txtFin->setText(texteDate(annee.fin));
    remplirCommunes();
    actualiser();
}

frmTableauBord::~frmTableauBord() = default;

void frmTableauBord::remplirCommunes()
{
    QStringList entrees{QStringLiteral("(Toutes les communes)")};
    m_numeros.clear();
    // Without the list the dashboard still covers all communes; the read below says why.
    const Lecture<QList<Commune>> communes = m_contexte.base.communes();
    if (communes.reussie()) {
        for (const Commune& commune : communes.valeur()) {
            if (commune.numero.trimmed().isEmpty())
                continue;
            entrees << commune.numero + QStringLiteral(" - ") + commune.libelle;
            m_numeros << commune.numero;
        }
    }
    // A model set at once: tens of thousands of communes, one signal.
    ui->cboCommune->setModel(new QStringListModel(entrees, ui->cboCommune));
    ui->cboCommune->setCurrentIndex(0);
}

void frmTableauBord::refuserDate(const QString& texte, QLineEdit* champ)
{
    BoiteMessage::information(this, texte);
    champ->setFocus();
    champ->selectAll();
}

bool frmTableauBord::actualiser()
{
    const std::optional<QDate> debut = lireDateSaisie(ui->txtDebut->text());
    if (!debut) {
        refuserDate(QStringLiteral("Saisissez une date valide de début de période au format "
                                   "JJ/MM/AAAA."),
                    ui->txtDebut);
        return false;
    }
    const std::optional<QDate> fin = lireDateSaisie(ui->txtFin->text());
    if (!fin) {
        refuserDate(QStringLiteral("Saisissez une date valide de fin de période au format "
                                   "JJ/MM/AAAA."),
                    ui->txtFin);
        return false;
    }
    ui->txtDebut->setText(texteDate(*debut));
    ui->txtFin->setText(texteDate(*fin));
    if (*fin < *debut) {
        refuserDate(QStringLiteral("La date de fin de période précède la date de début."),
                    ui->txtFin);
        return false;
    }

    m_demande.debut = *debut;
    m_demande.fin = *fin;
    const int commune = ui->cboCommune->currentIndex();
    m_demande.commune = commune > 0 ? m_numeros.value(commune - 1) : QString();

    QString erreur;
    {
        CurseurOccupe occupe;
        SourceTableau source;
        const Lecture<bool> ouverte = source.ouvrir(m_contexte.config.cheminBase);
        if (ouverte.estEchec()) {
            erreur = ouverte.erreur();
        } else {
            Lecture<DonneesTableau> lues = source.lire(m_demande);
            if (lues.reussie())
                m_donnees = std::move(lues).valeur();
            else
                erreur = lues.erreur();
        }
        if (!erreur.isEmpty())
            m_donnees = DonneesTableau{};
        afficher();
    }
    if (!erreur.isEmpty()) {
        BoiteMessage::information(isVisible() ? this : parentWidget(),
                                  QStringLiteral("Le tableau de bord ne peut pas être affiché.\n") +
                                      erreur);
        return false;
    }
    return true;
}

QString frmTableauBord::titre() const
{
    const int commune = ui->cboCommune->currentIndex();
    return QStringLiteral("Tableau de bord du %1 au %2 — %3")
        .arg(texteDate(m_demande.debut), texteDate(m_demande.fin),
             commune > 0 ? ui->cboCommune->currentText()
                         : QStringLiteral("toutes les communes"));
}

void frmTableauBord::remplacerGraphique(QChartView* vue, QChart* graphique)
{
    QChart* ancien = vue->chart();
    vue->setChart(graphique);
    delete ancien;
}

void frmTableauBord::afficher()
{
    using namespace TableauBord;
    const ChiffresTableau& total = m_donnees.total;
    ui->lblTitre->setText(titre());
    ui->lblPlans->setText(entier(total.plans));
    ui->lblPlansAnomalies->setText(entier(total.plansAnomalies));
    ui->lblPart->setText(part(total.plansAnomalies, total.plans));
    ui->lblAnomalies->setText(entier(total.anomalies));
    ui->lblAnomaliesParPlan->setText(moyenne(total.anomalies, total.plans));
    ui->lblCommunes->setText(entier(m_donnees.communes.size()));
    // Counted by the figures and the other charts, such a plan has no month or week.
    const qint64 sansJour = plansSansJour(m_donnees);
    const QString periode = parSemaine(m_demande.debut, m_demande.fin)
                                ? QStringLiteral("aucune semaine")
                                : QStringLiteral("aucun mois");
    // One line: a label that wraps asks for a height the page's layout does not give it.
    ui->lblSansJour->setText(
        sansJour == 1 ? QStringLiteral("Dont 1 plan à date impossible, dans %1").arg(periode)
                      : QStringLiteral("Dont %1 plans à date impossible, dans %2")
                            .arg(entier(sansJour), periode));
    ui->lblSansJour->setVisible(sansJour > 0);

    // Plans per month or per week, with and without anomalies.
    {
        const QList<Barre> barres = barresPlans(m_demande.debut, m_demande.fin, m_donnees.jours);
        QChart* g = nouveauGraphique(parSemaine(m_demande.debut, m_demande.fin)
                                         ? QStringLiteral("Plans vérifiés par semaine")
                                         : QStringLiteral("Plans vérifiés par mois"));
        auto* sans = serie(QStringLiteral("Sans anomalie"), CouleurSans);
        auto* avec = serie(QStringLiteral("Avec anomalies"), CouleurAvec);
        QStringList libelles;
        qint64 maximum = 0;
        for (const Barre& b : barres) {
            *sans << double(b.sansAnomalie);
            *avec << double(b.avecAnomalies);
            libelles << b.libelle;
            maximum = qMax(maximum, b.sansAnomalie + b.avecAnomalies);
        }
        auto* series = new QStackedBarSeries;
        series->append(sans);
        series->append(avec);
        g->addSeries(series);
        QBarCategoryAxis* categories = axeCategories(libelles, barres.size() > 12);
        g->addAxis(categories, Qt::AlignBottom);
        series->attachAxis(categories);
        QValueAxis* valeurs = axeValeurs(maximum);
        g->addAxis(valeurs, Qt::AlignLeft);
        series->attachAxis(valeurs);
        // Names wider than their bar stand up: side by side the axis would hide every other.
        QObject::connect(g, &QChart::plotAreaChanged, categories, [categories](const QRectF& zone) {
            const QStringList noms = categories->categories();
            if (noms.isEmpty())
                return;
            const QFontMetricsF mesure(categories->labelsFont());
            qreal plusLarge = 0;
            for (const QString& nom : noms)
                plusLarge = qMax(plusLarge, mesure.horizontalAdvance(nom));
            const qreal angle = plusLarge + 2 > zone.width() / qreal(noms.size()) ? -90 : 0;
            if (categories->labelsAngle() != angle)
                categories->setLabelsAngle(int(angle));
        });
        remplacerGraphique(ui->chtPlans, g);
    }

    // Anomalies per checker.
    {
        const QList<Valeur> barres =
            barresVerificateurs(m_donnees.verificateurs, VerificateursChartes);
        QChart* g = nouveauGraphique(QStringLiteral("Anomalies par vérificateur"));
        g->legend()->hide();
        auto* anomalies = serie(QStringLiteral("Anomalies"), CouleurAvec);
        // Lying bars, the first at the top: a name has the room of a line, whatever the
        // number of checkers, where standing bars hid the names that overlapped.
        QList<NomsBarres::Nom> noms;
        qint64 maximum = 0;
        for (qsizetype i = barres.size() - 1; i >= 0; --i) {
            *anomalies << double(barres.at(i).valeur);
            maximum = qMax(maximum, barres.at(i).valeur);
        }
        for (const Valeur& v : barres)
            noms << NomsBarres::Nom{v.libelle, QString()};
        auto* series = new QHorizontalBarSeries;
        series->append(anomalies);
        barresCouchees(g, series, noms, maximum);
        remplacerGraphique(ui->chtVerificateurs, g);
    }

    // The communes with the most verified plans, the first at the top.
    {
        const qsizetype nombre = qMin<qsizetype>(CommunesChartees, m_donnees.communes.size());
        QChart* g = nouveauGraphique(titreCommunes(nombre, m_donnees.communes.size()));
        auto* avec = serie(QStringLiteral("Avec anomalies"), CouleurAvec);
        auto* sans = serie(QStringLiteral("Sans anomalie"), CouleurSans);
        QList<NomsBarres::Nom> noms;
        qint64 maximum = 0;
        for (qsizetype i = nombre - 1; i >= 0; --i) {
            const CommuneTableau& c = m_donnees.communes.at(i);
            *avec << double(c.chiffres.plansAnomalies);
            *sans << double(c.chiffres.plans - c.chiffres.plansAnomalies);
            maximum = qMax(maximum, c.chiffres.plans);
        }
        for (qsizetype i = 0; i < nombre; ++i) {
            const CommuneTableau& c = m_donnees.communes.at(i);
            const QString partAnomalies = part(c.chiffres.plansAnomalies, c.chiffres.plans);
            // Namesakes are told apart by their number.
            bool homonyme = false;
            for (qsizetype j = 0; j < nombre && !homonyme; ++j)
                homonyme = j != i && nomCourt(m_donnees.communes.at(j)) == nomCourt(c);
            noms << NomsBarres::Nom{homonyme ? nomCourt(c) + QStringLiteral(" (") + c.numero +
                                                   QStringLiteral(")")
                                             : nomCourt(c),
                                    QStringLiteral(" — ") + partAnomalies};
        }
        auto* series = new QHorizontalStackedBarSeries;
        series->append(avec);
        series->append(sans);
        barresCouchees(g, series, noms, maximum);
        remplacerGraphique(ui->chtCommunes, g);
    }

    const QHeaderView* entete = ui->tblCommunes->horizontalHeader();
    m_modele.definir(m_donnees.communes);
    if (entete->sortIndicatorSection() != ModeleCommunes::Plans ||
        entete->sortIndicatorOrder() != Qt::DescendingOrder)
        m_modele.sort(entete->sortIndicatorSection(), entete->sortIndicatorOrder());
    ui->tblCommunes->resizeColumnsToContents();
    ui->tblCommunes->setColumnWidth(ModeleCommunes::Libelle, 220);
}

void frmTableauBord::demanderDate(BoutonCalendrier bouton)
{
    if (!m_choisirDate)
        return;
    const QString date = m_choisirDate(cmdCalendrier[bouton]);
    if (!date.isEmpty())
        (bouton == BoutonCalendrier::Debut ? ui->txtDebut : ui->txtFin)->setText(date);
}

void frmTableauBord::dessinerPage(QPainter& peintre, const QRectF& cible)
{
    QWidget* page = ui->pagTableau;
    if (!isVisible()) {
        // Never shown: the page takes the size it would have on screen.
        ensurePolished();
        layout()->activate();
    }
    const QSizeF taille = page->size();
    if (taille.isEmpty() || cible.isEmpty())
        return;
    // The page above, and below it the communes' table, with room for a few rows at least.
    const QFont police = ui->tblCommunes->font();
    const double echelle =
        qMin(cible.width() / taille.width(),
             cible.height() / (taille.height() + EspaceTableau + tableauMinimum(police)));
    peintre.save();
    peintre.translate(cible.topLeft());
    peintre.scale(echelle, echelle);
    // A chart view drawn as a widget loses its legend's markers and piles up its names on a
    // PDF page: the page is drawn without the views, then each chart's scene in its place.
    QList<QChartView*> montrees;
    for (QChartView* vue : {ui->chtPlans, ui->chtVerificateurs, ui->chtCommunes})
        if (!vue->isHidden()) {
            vue->hide();
            montrees << vue;
        }
    page->render(&peintre, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    for (QChartView* vue : montrees) {
        vue->show();
        const QWidget* vitre = vue->viewport();
        const QRectF ou(vitre->mapTo(page, QPoint()), QSizeF(vitre->size()));
        vue->scene()->render(&peintre, ou, vue->mapToScene(vitre->rect()).boundingRect(),
                             Qt::IgnoreAspectRatio);
    }
    const QRectF zoneTableau(0, taille.height() + EspaceTableau, taille.width(),
                             cible.height() / echelle - taille.height() - EspaceTableau);
    dessinerTableau(peintre, zoneTableau, police);
    peintre.restore();
}

void frmTableauBord::dessinerTableau(QPainter& peintre, const QRectF& zone, const QFont& ecran)
{
    // In pixels of the screen: a size in points would be taken at the printer's resolution,
    // before the page's scale.
    QFont police = ecran;
    police.setPixelSize(QFontInfo(ecran).pixelSize());
    const QFontMetricsF mesure(police);
    const qreal hauteur = hauteurLigne(police);
    const int colonnes = m_modele.columnCount();
    if (zone.height() < hauteur || colonnes == 0)
        return;
    // The widths of the columns on screen, stretched to the page.
    const QHeaderView* entete = ui->tblCommunes->horizontalHeader();
    QList<qreal> largeurs;
    qreal total = 0;
    for (int c = 0; c < colonnes; ++c) {
        largeurs << qMax(entete->sectionSize(c), 20);
        total += largeurs.last();
    }
    for (qreal& l : largeurs)
        l *= zone.width() / total;

    const int place = int(zone.height() / hauteur) - 1; // rows under the header
    const int lignes = m_modele.rowCount();
    const int montrees = lignes <= place ? lignes : qMax(0, place - 1);

    peintre.save();
    peintre.setFont(police);
    const QPen trait(QColor(0xc8, 0xc8, 0xc8));
    const auto ligne = [&](qreal y, const std::function<QString(int)>& texte,
                           const std::function<Qt::Alignment(int)>& alignement) {
        qreal x = zone.left();
        for (int c = 0; c < colonnes; ++c) {
            const QRectF cellule(x, y, largeurs.at(c), hauteur);
            peintre.setPen(trait);
            peintre.drawRect(cellule);
            peintre.setPen(Qt::black);
            const QRectF dedans = cellule.adjusted(4, 0, -4, 0);
            // Some room left: a printer's glyphs are a little wider than the screen's.
            peintre.drawText(dedans, alignement(c) | Qt::AlignVCenter,
                             mesure.elidedText(texte(c), Qt::ElideRight, dedans.width() * 0.95));
            x += largeurs.at(c);
        }
    };
    qreal y = zone.top();
    QFont gras = police;
    gras.setBold(true);
    peintre.fillRect(QRectF(zone.left(), y, zone.width(), hauteur), QColor(0xee, 0xee, 0xee));
    peintre.setFont(gras);
    ligne(
        y, [this](int c) { return m_modele.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); },
        [](int) { return Qt::Alignment(Qt::AlignHCenter); });
    peintre.setFont(police);
    for (int r = 0; r < montrees; ++r) {
        y += hauteur;
        if (r % 2 == 1)
            peintre.fillRect(QRectF(zone.left(), y, zone.width(), hauteur), QColor(0xf5, 0xf5, 0xf5));
        ligne(
            y, [&](int c) { return m_modele.index(r, c).data().toString(); },
            [&](int c) {
                return Qt::Alignment(m_modele.index(r, c).data(Qt::TextAlignmentRole).toInt()) &
                       Qt::AlignHorizontal_Mask;
            });
    }
    if (montrees < lignes) {
        y += hauteur;
        const qsizetype autres = lignes - montrees;
        peintre.setPen(Qt::black);
        peintre.drawText(QRectF(zone.left() + 4, y, zone.width() - 8, hauteur),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         autres == 1 ? QStringLiteral("… et 1 autre commune")
                                     : QStringLiteral("… et %1 autres communes")
                                           .arg(TableauBord::entier(autres)));
    }
    peintre.restore();
}

void frmTableauBord::imprimer()
{
    int premiere = 1, derniere = 1;
    if (!Impression::choisirPages(this, 1, &premiere, &derniere))
        return;
    QPrinter& imprimante = Impression::imprimante();
    imprimante.setPageOrientation(QPageLayout::Landscape);
    // At 300 dpi: at the printer's full resolution the charts would be drawn as images of
    // its size, slowly and heavily. The reports keep the resolution they are used to.
    const int resolution = imprimante.resolution();
    imprimante.setResolution(300);
    QPainter peintre;
    bool reussi = peintre.begin(&imprimante);
    if (reussi) {
        dessinerPage(peintre, imprimante.pageLayout().paintRectPixels(imprimante.resolution()));
        reussi = peintre.end() && imprimante.printerState() != QPrinter::Error;
    }
    imprimante.setResolution(resolution);
    if (!reussi)
        BoiteMessage::information(this, QStringLiteral("Le tableau de bord n'a pas pu être "
                                                       "imprimé."));
}

void frmTableauBord::exporter()
{
    const ChoixExport choix = cibleExport(this, m_contexte.config,
                                          QStringLiteral("Exporter le tableau de bord"),
                                          QStringLiteral("Image PNG|*.png|Document PDF|*.pdf"),
                                          QStringLiteral("png"),
                                          QStringLiteral("Tableau de bord.png"));
    if (!choix.choisi())
        return;
    const QString chemin = choix.chemin();
    const bool pdf = QFileInfo(choix.nom).suffix().compare(QStringLiteral("pdf"),
                                                           Qt::CaseInsensitive) == 0;
    QSaveFile fichier(chemin);
    QString erreur;
    bool reussi = fichier.open(QIODevice::WriteOnly);
    if (!reussi)
        erreur = raisonEcriture(fichier);
    if (reussi && pdf) {
        QPdfWriter document(&fichier);
        document.setTitle(titre());
        document.setCreator(QStringLiteral("PLANORAMA"));
        document.setPageSize(QPageSize(QPageSize::A4));
        document.setPageOrientation(QPageLayout::Landscape);
        document.setResolution(300);
        QPainter peintre;
        reussi = peintre.begin(&document);
        if (reussi) {
            dessinerPage(peintre, QRectF(QPointF(0, 0), QSizeF(document.width(), document.height())));
            reussi = peintre.end();
        }
        if (!reussi)
            erreur = QStringLiteral("le document PDF n'a pas pu être écrit.");
    } else if (reussi) {
        // The page and the table as on screen, at twice the screen's resolution.
        const int tableau =
            qMax(ui->tblCommunes->height(), qCeil(tableauMinimum(ui->tblCommunes->font())));
        const QSize taille =
            QSize(ui->pagTableau->width(), ui->pagTableau->height() + int(EspaceTableau) + tableau) *
            2;
        QImage image(taille, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter peintre(&image);
        dessinerPage(peintre, QRectF(QPointF(0, 0), QSizeF(taille)));
        peintre.end();
        reussi = image.save(&fichier, "PNG");
        if (!reussi)
            erreur = QStringLiteral("l'image n'a pas pu être écrite.");
    }
    if (reussi) {
        const Ecriture<> terminee = terminerEcriture(fichier);
        reussi = terminee.estReussie();
        erreur = terminee.erreur();
    } else {
        fichier.cancelWriting();
    }
    if (!reussi)
        BoiteMessage::information(
            this, QStringLiteral("Le tableau de bord n'a pas été enregistré dans le fichier %1:\n%2")
                      .arg(QDir::toNativeSeparators(chemin), erreur));
}
