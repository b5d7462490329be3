// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/frmetat.h"
#include "ui_frmetat.h"

#include "reports/progression.h"
#include "reports/tableur.h"

#include "common/contexte.h"
#include "common/fichierspropres.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>

namespace
{

// The busy cursor for the life of the object.
class CurseurOccupe
{
public:
    // The constructor sets the wait cursor and the destructor restores it, so the cursor comes
    // back on every way out of the enclosing block, returns and exceptions included. Copying is
    // deleted so that one cursor is never restored twice.
    CurseurOccupe() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CurseurOccupe() { QApplication::restoreOverrideCursor(); }
    CurseurOccupe(const CurseurOccupe&) = delete;
    CurseurOccupe& operator=(const CurseurOccupe&) = delete;
};

// Zoom factors of the list's entries past "Pleine largeur" and "Page entière".
constexpr double Zooms[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};
// Combo indices 0 and 1 are the two fit modes. Index 2 onward maps to Zooms[index - 2], so index 4
// gives 1.0.
constexpr int ZoomLargeur = 0;
constexpr int ZoomPage = 1;

// A CSV file carries no types: its entry says what the workbook keeps that it loses.
const QString FiltreCsv = QStringLiteral(
    "CSV sans types (un tableur ôte les zéros en tête, que le classeur Excel garde)|*.csv");

} // namespace

// m_pagination is built from m_rendu and m_rapport, and members initialise in declaration order.
// Those two must therefore stay declared before it in the header. The renderer's size is the
// report's page layout in points.
frmEtat::frmEtat(Contexte& contexte, GenreRapport genre, const QString& formule,
                 const QString& sousTitre, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmEtat)
    , m_contexte(contexte)
    , m_rapport(definitionRapport(genre), contexte.config, formule, sousTitre)
    , m_rendu(definitionRapport(genre), RenduRapport::miseEnPage(definitionRapport(genre))
                                            .fullRect(QPageLayout::Point)
                                            .size())
    , m_pagination(m_rendu, m_rapport)
{
    // The report already received the formula in its initialiser; here it is only kept as a window
    // property.
    preparer(formule);
}

frmEtat::frmEtat(Contexte& contexte, GenreRapport genre, const FiltreLignes& filtre,
                 const QString& sousTitre, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmEtat)
    , m_contexte(contexte)
    , m_rapport(definitionRapport(genre), contexte.config, filtre, sousTitre)
    , m_rendu(definitionRapport(genre), RenduRapport::miseEnPage(definitionRapport(genre))
                                            .fullRect(QPageLayout::Point)
                                            .size())
    , m_pagination(m_rendu, m_rapport)
{
    // The filter form has no formula text, so the "formule" property holds an empty string.
    preparer(QString());
}

void frmEtat::preparer(const QString& formule)
{
    ui->setupUi(this);
    // An interval of 0 makes the timer fire each time the event loop is idle, so layout goes on
    // between user events with no fixed delay.
    m_suite.setInterval(0);
    connect(&m_suite, &QTimer::timeout, this, &frmEtat::poursuivrePagination);
    const DefinitionRapport& definition = m_rapport.definition();
    setObjectName(definition.fenetre);
    setWindowTitle(definition.legende);
    setProperty("formule", formule);
    setProperty("sousTitre", m_rapport.sousTitre());
    // A dialog, so that the window manager keeps it above the window that opened it (the
    // main window may be kept above all others); it can still be maximised.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    ui->cmdPremiere->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    ui->cmdPrecedente->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    ui->cmdSuivante->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    ui->cmdDerniere->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    ui->cmdActualiser->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->cmdExporter->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    // The view draws at the paper size in points and calls dessiner for its contents; the rows
    // stay in this dialog.
    ui->vuePage->definirPapier(m_rendu.taillePage());
    ui->vuePage->definirDessin([this](QPainter& p) { dessiner(p); });
    // A viewport resize re-applies the fit zooms, and the page box and its inner line edit give up
    // Ctrl+Home and Ctrl+End; both happen in eventFilter.
    ui->scrPage->viewport()->installEventFilter(this);
    ui->txtPage->installEventFilter(this);
    // The filter goes on the inner line edit only when findChild finds one.
    if (QLineEdit* texte = ui->txtPage->findChild<QLineEdit*>())
        texte->installEventFilter(this);

    InstallerTouches(this, QStringLiteral("rapports.htm"));
    // Each way to a page: its button and its key.
    const auto versPage = [this](QAbstractButton* bouton, const QKeySequence& touches,
                                 const std::function<int()>& page) {
        // page() is evaluated at click or key time, so Previous and Next use the current m_page:
        // on page 3, PageUp asks for page 2. allerPage clamps anything below 1 or past the known
        // pages.
        connect(bouton, &QAbstractButton::clicked, this, [this, page] { allerPage(page()); });
        auto* raccourci = new QShortcut(touches, this);
        // WindowShortcut lets the keys work wherever the focus is inside this window.
        raccourci->setContext(Qt::WindowShortcut);
        connect(raccourci, &QShortcut::activated, this, [this, page] { allerPage(page()); });
    };
    versPage(ui->cmdPremiere, QKeySequence(Qt::CTRL | Qt::Key_Home), [] { return 1; });
    versPage(ui->cmdPrecedente, QKeySequence(Qt::Key_PageUp), [this] { return m_page - 1; });
    versPage(ui->cmdSuivante, QKeySequence(Qt::Key_PageDown), [this] { return m_page + 1; });
    // The last page goes through nombrePages, which first lays out the whole rest of the report
    // under the busy cursor.
    versPage(ui->cmdDerniere, QKeySequence(Qt::CTRL | Qt::Key_End), [this] { return nombrePages(); });
    // mettreAJourControles blocks this signal while it sets the value, so only the user's edits
    // reach allerPage.
    connect(ui->txtPage, &QSpinBox::valueChanged, this, &frmEtat::allerPage);
    connect(ui->cboZoom, &QComboBox::currentIndexChanged, this, &frmEtat::appliquerZoom);
    // The report opens its file again and applies its own copy of the formula again.
    connect(ui->cmdActualiser, &QAbstractButton::clicked, this, &frmEtat::ouvrir);
    connect(ui->cmdImprimer, &QAbstractButton::clicked, this, &frmEtat::imprimer);
    connect(ui->cmdExporter, &QAbstractButton::clicked, this, &frmEtat::exporter);

    // Most of the screen, so that a page reads without zooming.
    if (const QScreen* ecran = screen()) {
        const QRect zone = ecran->availableGeometry();
        // For example, an available area of 1920x1080 gives 1440x945. A small screen still gets at
        // least 640x480.
        resize(qMax(640, zone.width() * 3 / 4), qMax(480, zone.height() * 7 / 8));
    }
    mettreAJourControles();
    // The zoom waits for the first show because the fit modes need the viewport's real size.
    CentrerAuPremierAffichage(this, [this] { appliquerZoom(); });
}

frmEtat::~frmEtat() = default;

bool frmEtat::ouvrir()
{
    {
        CurseurOccupe occupe;
        m_erreur.clear();
        // The timer stops before pagination restarts, so poursuivrePagination never advances a
        // layout that is being reset.
        m_suite.stop();
        m_pagination.recommencer();
        // When the report opens, lirePage may still set m_erreur if the first page cannot be read.
        if (!m_rapport.ouvrir())
            m_erreur = m_rapport.erreur();
        else
            lirePage();
        // Background layout starts only when the first read succeeded and pages remain.
        if (m_erreur.isEmpty() && !m_pagination.complete())
            m_suite.start();
    }
    // The busy cursor is already restored here, before any message box appears.
    mettreAJourControles();
    if (!m_erreur.isEmpty()) {
        // When ouvrir runs before the dialog is shown, the message goes to the opener instead of a
        // hidden window.
        BoiteMessage::information(isVisible() ? this : parentWidget(), m_erreur);
        return false;
    }
    return true;
}

int frmEtat::nombrePages()
{
    if (!m_pagination.complete()) {
        CurseurOccupe occupe;
        // toutes lays out every remaining page at once. Nothing is then left for the timer.
        m_pagination.toutes();
        m_suite.stop();
    }
    return m_pagination.pagesConnues();
}

void frmEtat::poursuivrePagination()
{
    // Each tick calls avancer with 2000 and then returns to the event loop. On failure or
    // completion the timer stops, and the controls drop the "+" after the page count.
    if (!m_pagination.avancer(2000) || m_pagination.complete()) {
        m_suite.stop();
        mettreAJourControles();
    }
}

void frmEtat::allerPage(int page)
{
    // A page below 1 becomes 1. Pages past those known are laid out up to the target first. The
    // target is then clamped to the known count, so asking for 50 in a 12-page report shows page
    // 12.
    page = qMax(1, page);
    if (!m_pagination.complete() && page > m_pagination.pagesConnues()) {
        CurseurOccupe occupe;
        m_pagination.jusqua(page);
    }
    page = qMin(page, qMax(1, m_pagination.pagesConnues()));
    // The same page is read again only while an error is shown, which acts as a retry.
    if (page == m_page && m_erreur.isEmpty())
        return;
    m_page = page;
    {
        CurseurOccupe occupe;
        lirePage();
    }
    mettreAJourControles();
    if (!m_erreur.isEmpty())
        BoiteMessage::information(this, m_erreur);
}

void frmEtat::lirePage()
{
    // On failure the rows are emptied, so lignesAffichees never returns the previous page's rows
    // with the new page number.
    if (!m_pagination.jusqua(m_page)) {
        m_lignes.clear();
        m_erreur = QStringLiteral("La page %1 du rapport ne peut pas être lue.\n%2")
                       .arg(m_page)
                       .arg(m_pagination.erreur());
        return;
    }
    // Clamped again because the layout may have found fewer pages than m_page. qMax(1, ...) keeps
    // the range valid for a report with no pages.
    m_page = qBound(1, m_page, qMax(1, m_pagination.pagesConnues()));
    const Lecture<LignesRapport> lignes =
        m_rapport.lignes(m_pagination.debut(m_page), m_pagination.lignes(m_page));
    if (lignes.reussie()) {
        m_lignes = lignes.valeur();
        m_erreur.clear();
    } else {
        m_lignes.clear();
        m_erreur = QStringLiteral("La page %1 du rapport ne peut pas être lue.\n%2")
                       .arg(m_page)
                       .arg(lignes.erreur());
    }
}

void frmEtat::mettreAJourControles()
{
    // While the pages are still being laid out, the count known so far, with a "+".
    const bool complete = m_pagination.complete() || !m_erreur.isEmpty();
    const int pages = qMax(1, m_pagination.pagesConnues());
    // When there is an error, print and export stay enabled only if the totals count rows.
    const bool donnees = m_erreur.isEmpty() || m_rapport.totaux().lignes > 0;
    ui->cmdPremiere->setEnabled(m_page > 1);
    ui->cmdPrecedente->setEnabled(m_page > 1);
    // Next and Last stay enabled while layout continues, since more pages may exist.
    ui->cmdSuivante->setEnabled(m_page < pages || !complete);
    ui->cmdDerniere->setEnabled(m_page < pages || !complete);
    {
        // The blocker stops setMaximum and setValue from emitting valueChanged and re-entering
        // allerPage.
        const QSignalBlocker bloque(ui->txtPage);
        // While layout is incomplete the maximum is unbounded, so a page beyond those known can be
        // typed. allerPage then lays out up to it.
        ui->txtPage->setMaximum(complete ? pages : std::numeric_limits<int>::max());
        ui->txtPage->setValue(m_page);
    }
    // For example, 12 pages known while layout goes on shows "/ 12+".
    ui->lblPages->setText(complete ? QStringLiteral("/ %1").arg(pages)
                                   : QStringLiteral("/ %1+").arg(pages));
    ui->lblLignes->setText(m_rapport.definition().nombre(m_rapport.totaux().lignes));
    ui->cmdImprimer->setEnabled(donnees);
    ui->cmdExporter->setEnabled(donnees);
    ui->vuePage->update();
}

void frmEtat::dessiner(QPainter& p) const
{
    if (!m_erreur.isEmpty()) {
        // The reason in place of the rows, never an empty report that reads as "no rows".
        p.setPen(Qt::darkRed);
        QFont police(QStringLiteral("DejaVu Sans"));
        police.setPixelSize(11);
        p.setFont(police);
        const QSizeF page = m_rendu.taillePage();
        // The text keeps a margin of 36 points on each side of the page.
        p.drawText(QRectF(36, 36, page.width() - 72, page.height() - 72),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_erreur);
        return;
    }
    // Until layout completes, pages is 0 and m_page is never 0, so the totals are drawn only on
    // the true last page once it is known.
    const int pages = m_pagination.complete() ? m_pagination.pagesConnues() : 0;
    m_rendu.dessiner(p, m_page, pages, m_lignes,
                     m_page == pages ? &m_rapport.totaux() : nullptr, m_rapport.sousTitre(),
                     QDate::currentDate());
}

void frmEtat::appliquerZoom()
{
    const int index = ui->cboZoom->currentIndex();
    const QSize zone = ui->scrPage->viewport()->size();
    double zoom = 1.0;
    if (index == ZoomLargeur) {
        // The vertical scroll bar will take its place: leave it room at once.
        zoom = ui->vuePage->zoomPourLargeur(zone.width() -
                                            (ui->scrPage->verticalScrollBar()->isVisible()
                                                 ? 0
                                                 : style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    } else if (index == ZoomPage) {
        zoom = ui->vuePage->zoomPourPage(zone);
    } else if (index - 2 >= 0 && index - 2 < int(std::size(Zooms))) {
        zoom = Zooms[index - 2];
    }
    ui->vuePage->definirZoom(zoom);
}

bool frmEtat::eventFilter(QObject* objet, QEvent* evenement)
{
    // The page box would take Ctrl+Home and Ctrl+End for its own text: they are the
    // viewer's, wherever the focus is.
    if (evenement->type() == QEvent::ShortcutOverride &&
        (objet == ui->txtPage || objet == ui->txtPage->findChild<QLineEdit*>())) {
        const QKeySequence touches(static_cast<QKeyEvent*>(evenement)->keyCombination());
        if (touches == QKeySequence(Qt::CTRL | Qt::Key_Home) ||
            touches == QKeySequence(Qt::CTRL | Qt::Key_End)) {
            // Ignoring ShortcutOverride means the box does not claim the key, so the window
            // shortcut fires. Returning true keeps the event from the box.
            evenement->ignore();
            return true;
        }
    }
    // Only the two fit modes depend on the viewport's size, so a resize re-applies the zoom only
    // for indices 0 and 1.
    if (objet == ui->scrPage->viewport() && evenement->type() == QEvent::Resize &&
        ui->cboZoom->currentIndex() <= ZoomPage)
        appliquerZoom();
    return QDialog::eventFilter(objet, evenement);
}

void frmEtat::imprimer()
{
    QPrinter& imprimante = Impression::imprimante();
    imprimante.setPageOrientation(m_rapport.definition().orientation);
    // Printing lays out its own pages for the printer's paper, so the printed count can differ
    // from the screen's. The on-screen pagination is left untouched.
    const RenduRapport rendu(m_rapport.definition(), RenduRapport::taillePapier(imprimante));
    PaginationRapport pagination(rendu, m_rapport);
    {
        CurseurOccupe occupe;
        // All pages are laid out before the range dialog, which needs the total.
        if (!pagination.toutes()) {
            BoiteMessage::information(
                this, QStringLiteral("Le rapport n'a pas pu être imprimé.\n") + pagination.erreur());
            return;
        }
    }
    int premiere = 1, derniere = 1;
    // The dialog fills premiere and derniere; a false return ends the print.
    if (!Impression::choisirPages(this, pagination.pagesConnues(), &premiere, &derniere))
        return;
    // Full-page mode is saved and restored because the printer object is shared with other prints.
    const bool pleinePage = imprimante.fullPage();
    imprimante.setFullPage(true);
    const ResultatTirage resultat =
        avecProgression(this, QStringLiteral("Impression du rapport en cours..."),
                        [&](const Progression& progression) {
                            return tirerRapport(imprimante, m_rapport, premiere, derniere,
                                                QDate::currentDate(), progression);
                        });
    imprimante.setFullPage(pleinePage);
    // Only FinTirage::Echec shows a message; any other end of the run shows nothing.
    if (resultat.fin == FinTirage::Echec)
        BoiteMessage::information(this, QStringLiteral("Le rapport n'a pas pu être imprimé.\n") +
                                            resultat.erreur);
}

void frmEtat::exporter()
{
    const ChoixExport choix = cibleExport(
        this, m_contexte.config, QStringLiteral("Exporter le rapport"),
        QStringLiteral("Document PDF|*.pdf|Classeur Excel|*.xlsx|") + FiltreCsv, QStringLiteral("pdf"),
        m_rapport.definition().legende + QStringLiteral(".pdf"));
    if (!choix.choisi())
        return;
    // The form is the extension of the name chosen (the dialog gives a name without one the
    // extension of the filter chosen); under another extension, the filter's. The file
    // written is the one judged.
    const QStringList extensions{QStringLiteral("pdf"), QStringLiteral("xlsx"), QStringLiteral("csv")};
    // "liste.CSV" gives "csv". "liste.txt" with the workbook filter (index 1) gives "xlsx". A
    // filter index outside the list gives an empty string through value(), which falls to PDF.
    QString extension = QFileInfo(choix.nom).suffix().toLower();
    if (!extensions.contains(extension))
        extension = extensions.value(choix.filtre);
    const QString chemin = choix.chemin();
    // The lambdas capture chemin and this by reference and are run by avecProgression inside this
    // function.
    std::function<ResultatTirage(const Progression&)> travail;
    QString texte;
    if (extension == QLatin1String("xlsx")) {
        texte = QStringLiteral("Exportation du rapport en classeur Excel en cours...");
        travail = [&](const Progression& progression) {
            return exporterClasseur(chemin, m_rapport, progression);
        };
    } else if (extension == QLatin1String("csv")) {
        texte = QStringLiteral("Exportation du rapport en CSV en cours...");
        travail = [&](const Progression& progression) {
            return exporterCsv(chemin, m_rapport, progression);
        };
    } else {
        texte = QStringLiteral("Exportation du rapport en PDF en cours...");
        travail = [&](const Progression& progression) {
            return exporterPdf(chemin, m_rapport, QDate::currentDate(), progression);
        };
    }
    const ResultatTirage resultat = avecProgression(this, texte, travail);
    if (resultat.fin == FinTirage::Echec)
        BoiteMessage::information(
            this, QStringLiteral("Le rapport n'a pas été exporté.\n") + resultat.erreur);
}
