#include "reports/frmetat.h"
#include "ui_frmetat.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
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
    CurseurOccupe() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CurseurOccupe() { QApplication::restoreOverrideCursor(); }
    CurseurOccupe(const CurseurOccupe&) = delete;
    CurseurOccupe& operator=(const CurseurOccupe&) = delete;
};

// Zoom factors of the list's entries past "Pleine largeur" and "Page entière".
constexpr double Zooms[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};
constexpr int ZoomLargeur = 0;
constexpr int ZoomPage = 1;

// OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST
constexpr quint32 OptionsEnregistrement = 0x2 | 0x4 | 0x800;

} // namespace

frmEtat::frmEtat(Contexte& contexte, GenreRapport genre, const QString& formule,
                 const QString& sousTitre, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmEtat)
    , m_contexte(contexte)
    , m_rapport(definitionRapport(genre), contexte.config, formule, sousTitre)
    , m_rendu(definitionRapport(genre), RenduRapport::miseEnPage(definitionRapport(genre))
                                            .fullRect(QPageLayout::Point)
                                            .size())
{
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
{
    preparer(QString());
}

void frmEtat::preparer(const QString& formule)
{
    ui->setupUi(this);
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

    ui->vuePage->definirPapier(m_rendu.taillePage());
    ui->vuePage->definirDessin([this](QPainter& p) { dessiner(p); });
    ui->scrPage->viewport()->installEventFilter(this);

    InstallerTouches(this, QStringLiteral("rapports.htm"));
    const auto raccourci = [this](const QKeySequence& touches, void (frmEtat::*action)()) {
        auto* r = new QShortcut(touches, this);
        r->setContext(Qt::WindowShortcut);
        connect(r, &QShortcut::activated, this, action);
    };
    raccourci(QKeySequence(Qt::Key_PageDown), &frmEtat::on_cmdSuivante_clicked);
    raccourci(QKeySequence(Qt::Key_PageUp), &frmEtat::on_cmdPrecedente_clicked);
    raccourci(QKeySequence(Qt::CTRL | Qt::Key_Home), &frmEtat::on_cmdPremiere_clicked);
    raccourci(QKeySequence(Qt::CTRL | Qt::Key_End), &frmEtat::on_cmdDerniere_clicked);

    // Most of the screen, so that a page reads without zooming.
    if (const QScreen* ecran = screen()) {
        const QRect zone = ecran->availableGeometry();
        resize(qMax(640, zone.width() * 3 / 4), qMax(480, zone.height() * 7 / 8));
    }
    mettreAJourControles();
}

frmEtat::~frmEtat()
{
    delete ui;
}

bool frmEtat::ouvrir()
{
    {
        CurseurOccupe occupe;
        m_erreur.clear();
        if (!m_rapport.ouvrir())
            m_erreur = m_rapport.erreur();
        else
            lirePage();
    }
    mettreAJourControles();
    if (!m_erreur.isEmpty()) {
        BoiteMessage::information(isVisible() ? this : parentWidget(), m_erreur);
        return false;
    }
    return true;
}

int frmEtat::nombrePages() const
{
    return m_rendu.nombrePages(m_rapport.totaux().lignes);
}

void frmEtat::allerPage(int page)
{
    page = qBound(1, page, nombrePages());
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
    m_page = qBound(1, m_page, nombrePages());
    const int parPage = m_rendu.lignesParPage();
    const Lecture<LignesRapport> lignes = m_rapport.lignes(qint64(m_page - 1) * parPage, parPage);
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
    const int pages = nombrePages();
    const bool donnees = m_erreur.isEmpty() || m_rapport.totaux().lignes > 0;
    ui->cmdPremiere->setEnabled(m_page > 1);
    ui->cmdPrecedente->setEnabled(m_page > 1);
    ui->cmdSuivante->setEnabled(m_page < pages);
    ui->cmdDerniere->setEnabled(m_page < pages);
    {
        const QSignalBlocker bloque(ui->txtPage);
        ui->txtPage->setMaximum(pages);
        ui->txtPage->setValue(m_page);
    }
    ui->lblPages->setText(QStringLiteral("/ %1").arg(pages));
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
        p.drawText(QRectF(36, 36, page.width() - 72, page.height() - 72),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_erreur);
        return;
    }
    const int pages = nombrePages();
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
    if (objet == ui->scrPage->viewport() && evenement->type() == QEvent::Resize &&
        ui->cboZoom->currentIndex() <= ZoomPage)
        appliquerZoom();
    return QDialog::eventFilter(objet, evenement);
}

void frmEtat::showEvent(QShowEvent* evenement)
{
    QDialog::showEvent(evenement);
    if (!m_centree) {
        m_centree = true;
        CentrerFenetre(this);
        appliquerZoom();
    }
}

void frmEtat::on_cmdPremiere_clicked()
{
    allerPage(1);
}

void frmEtat::on_cmdPrecedente_clicked()
{
    allerPage(m_page - 1);
}

void frmEtat::on_cmdSuivante_clicked()
{
    allerPage(m_page + 1);
}

void frmEtat::on_cmdDerniere_clicked()
{
    allerPage(nombrePages());
}

void frmEtat::on_txtPage_valueChanged(int valeur)
{
    allerPage(valeur);
}

void frmEtat::on_cboZoom_currentIndexChanged(int)
{
    appliquerZoom();
}

void frmEtat::on_cmdActualiser_clicked()
{
    // The report opens its file again and applies its own copy of the formula again.
    ouvrir();
}

ResultatTirage
frmEtat::avecProgression(const QString& texte,
                         const std::function<ResultatTirage(const Progression&)>& travail)
{
    QProgressDialog progression(texte, QStringLiteral("Annuler"), 0, 1, this);
    progression.setWindowTitle(QString::fromLatin1(BoiteMessage::Titre));
    progression.setWindowModality(Qt::WindowModal);
    progression.setMinimumDuration(400);
    progression.setAutoClose(false);
    progression.setAutoReset(false);
    progression.setValue(0);
    return travail([&progression](int fait, int total) {
        progression.setMaximum(total);
        progression.setValue(fait);
        QCoreApplication::processEvents();
        return !progression.wasCanceled();
    });
}

bool frmEtat::estUneBase(const QString& chemin) const
{
    const QFileInfo cible(chemin);
    for (const QString& base : {m_contexte.config.cheminBase, m_contexte.config.cheminPacific}) {
        if (base.trimmed().isEmpty())
            continue;
        const QFileInfo info(base);
        if (info.exists() && cible.exists() ? info.canonicalFilePath() == cible.canonicalFilePath()
                                            : info.absoluteFilePath() == cible.absoluteFilePath())
            return true;
    }
    return false;
}

void frmEtat::on_cmdImprimer_clicked()
{
    QPrinter& imprimante = Impression::imprimante();
    imprimante.setPageOrientation(m_rapport.definition().orientation);
    const RenduRapport rendu(m_rapport.definition(), RenduRapport::taillePapier(imprimante));
    int premiere = 1, derniere = 1;
    if (!Impression::choisirPages(this, rendu.nombrePages(m_rapport.totaux().lignes), &premiere,
                                  &derniere))
        return;
    const bool pleinePage = imprimante.fullPage();
    imprimante.setFullPage(true);
    const ResultatTirage resultat =
        avecProgression(QStringLiteral("Impression du rapport en cours..."),
                        [&](const Progression& progression) {
                            return tirerRapport(imprimante, m_rapport, premiere, derniere,
                                                QDate::currentDate(), progression);
                        });
    imprimante.setFullPage(pleinePage);
    if (resultat.fin == FinTirage::Echec)
        BoiteMessage::information(this, QStringLiteral("Le rapport n'a pas pu être imprimé.\n") +
                                            resultat.erreur);
}

void frmEtat::on_cmdExporter_clicked()
{
    cDlgCom dialogue;
    dialogue.setParent(this);
    dialogue.setDialogTitle(QStringLiteral("Exporter le rapport en PDF"));
    dialogue.setFilter(QStringLiteral("Document PDF|*.pdf"));
    dialogue.setDefaultEx(QStringLiteral("pdf"));
    dialogue.setFileName(m_rapport.definition().legende + QStringLiteral(".pdf"));
    dialogue.setFlags(OptionsEnregistrement);
    if (!dialogue.ShowSave())
        return;
    const QString chemin = QDir::fromNativeSeparators(dialogue.FileName());
    // A slip in the dialog must not replace a database by a PDF file.
    if (estUneBase(chemin)) {
        BoiteMessage::information(
            this, QStringLiteral("Le rapport ne peut pas être enregistré dans le fichier %1: "
                                 "c'est une base de données.")
                      .arg(QDir::toNativeSeparators(chemin)));
        return;
    }
    const ResultatTirage resultat =
        avecProgression(QStringLiteral("Exportation du rapport en PDF en cours..."),
                        [&](const Progression& progression) {
                            return exporterPdf(chemin, m_rapport, QDate::currentDate(),
                                               progression);
                        });
    if (resultat.fin == FinTirage::Echec)
        BoiteMessage::information(
            this, QStringLiteral("Le rapport n'a pas été exporté.\n") + resultat.erreur);
}
