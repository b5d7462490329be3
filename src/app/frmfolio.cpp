#include "app/frmfolio.h"
#include "ui_frmfolio.h"

#include "about/frmapropos.h"
#include "anomalies/envoifichier.h"
#include "anomalies/frmanomalies.h"
#include "common/touches.h"
#include "common/contexte.h"
#include "common/emplacements.h"
#include "common/modal.h"
#include "common/nombres.h"
#include "common/partage.h"
#include "app/verification.h"
#include "communes/frmcommunes.h"
#include "comparison/frmcomparaison.h"
#include "correction/frmcorrection.h"
#include "platform/dlgcom.h"
#include "platform/saisie.h"
#include "platform/shell.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "reports/frmcalendrier.h"
#include "reports/frmdateplans.h"
#include "reports/frmlistecommunes.h"
#include "reports/rapports.h"
#include "settings/fichierini.h"
#include "settingswindow/frmparametres.h"
#include "settingswindow/menuparametres.h"
#include "settings/parametres.h"
#include "statistics/frmstatistiques.h"
#include "statistics/frmtableaubord.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDate>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QAbstractItemView>

// The pictures live in the static library: their resource must be registered by hand.
static void initialiserRessources()
{
    Q_INIT_RESOURCE(planorama);
}

namespace {

const QString MessageFinProgramme = QStringLiteral("FIN DU PROGRAMME");
const QString MessageDejaVerifie = QStringLiteral("Le folio selectionné a déjà été vérifié.");
const QString MessageFolioInvalide =
    QStringLiteral("Saisissez un numéro de plan valide sur 5 caractères: rivoli + numéro plan");
const QString MessageCommuneInvalide = QStringLiteral(
    "Saisissez un numéro de commune valide de 5 caractères minimum: département + insee");

// How a control follows the modes.
enum class Etat {
    Actif,
    Inactif,
    Liste,    // enabled exactly when the commune list holds a name
    Regle,    // the enabling rule of the selection frame
    Inchange, // hidden with its frame
};

} // namespace

frmFolio::frmFolio(Contexte& contexte, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
    , ui(new Ui::frmFolio)
    , m_contexte(contexte)
    , m_parametres(contexte.config.cheminIni)
    , m_verification(contexte.base)
{
    initialiserRessources();
    ui->setupUi(this);
    frmApropos::installer();
    // The window is drawn for a small dialog font: everything must fit 238 x 174 pixels.
    QFont police = font();
    police.setPointSizeF(7.5);
    setFont(police);

    Bouton = {ui->Bouton_0, ui->Bouton_1, ui->Bouton_2};
    cmdPlan = {ui->cmdPlan_0, ui->cmdPlan_1};
    cmdPlusMoins = {ui->cmdPlusMoins_0, ui->cmdPlusMoins_1};
    const QList<QAction*> rapports = ui->mnuRapport->actions();
    const QList<QAction*> parametres = ui->mnuParametres->actions();
    for (int i = 0; i < int(mnuDeRapport.size()); ++i)
        mnuDeRapport[i] = rapports.value(i);
    for (int i = 0; i < int(mnuDeParametres.size()); ++i)
        mnuDeParametres[i] = parametres.value(i);

    // Controls that the user never sees.
    for (QWidget* cache : {static_cast<QWidget*>(ui->Command1),
                           static_cast<QWidget*>(ui->cmdPlan_1), static_cast<QWidget*>(ui->cmdDossier),
                           static_cast<QWidget*>(ui->txtDossier), static_cast<QWidget*>(ui->lblDossier),
                           static_cast<QWidget*>(ui->cmdPlusMoins_0),
                           static_cast<QWidget*>(ui->cmdPlusMoins_1)})
        cache->hide();
    ui->fraAnomalie->hide();

    // Read-only fields look locked.
    for (QLineEdit* fixe : {ui->txtInsee, ui->txtNumeroFolio}) {
        QPalette palette = fixe->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        fixe->setPalette(palette);
    }

    // Client area of 3570 x 2610 twips under the menu bar.
    setFixedSize(238, menuBar()->sizeHint().height() + 174);

    for (int i = 0; i < 3; ++i)
        connect(Bouton[i], &QPushButton::clicked, this, [this, i] { Bouton_Click(i); });
    for (int i = 0; i < 2; ++i)
        connect(cmdPlan[i], &QPushButton::clicked, this, [this, i] { cmdPlan_Click(i); });
    for (int i = 0; i < int(mnuDeRapport.size()); ++i)
        if (mnuDeRapport[i] && !mnuDeRapport[i]->isSeparator())
            connect(mnuDeRapport[i], &QAction::triggered, this, [this, i] { mnuDeRapport_Click(i); });
    for (int i = 0; i < int(mnuDeParametres.size()); ++i)
        if (mnuDeParametres[i] && !mnuDeParametres[i]->isSeparator())
            connect(mnuDeParametres[i], &QAction::triggered, this,
                    [this, i] { mnuDeParametres_Click(i); });
    connect(ui->Command1, &QPushButton::clicked, this, &frmFolio::Command1_Click);
    connect(ui->txtInsee, &QLineEdit::returnPressed, this, &frmFolio::Command1_Click);
    connect(ui->cboCommunes, &QComboBox::currentIndexChanged, this, &frmFolio::cboCommunes_Click);
    for (QLineEdit* champ : {ui->txtInsee, ui->txtFolio, ui->TXTDate, ui->txtUtilisateur})
        connect(champ, &QLineEdit::textChanged, this, &frmFolio::appliquerRegleSelection);
    connect(ui->txtFolio, &QLineEdit::textEdited, this, &frmFolio::txtFolio_Edite);
    connect(ui->txtFolio, &QLineEdit::returnPressed, this, &frmFolio::txtFolio_Entree);
    connect(ui->cmdValiderFolio, &QPushButton::clicked, this, &frmFolio::cmdValiderFolio_Click);
    connect(ui->cmdCorrigerFolio, &QPushButton::clicked, this, &frmFolio::cmdCorrigerFolio_Click);
    connect(ui->cmdAutreFolio, &QPushButton::clicked, this, &frmFolio::cmdAutreFolio_Click);
    connect(ui->cmdComparaison, &QPushButton::clicked, this, &frmFolio::cmdComparaison_Click);
    connect(ui->cmdGestionVilles, &QPushButton::clicked, this, &frmFolio::cmdGestionVilles_Click);
    connect(ui->cmdAnomalies, &QPushButton::clicked, this, &frmFolio::cmdAnomalies_Click);
    connect(ui->cmdParametres, &QPushButton::clicked, this, &frmFolio::cmdParametres_Click);
    connect(ui->cmdRecherche, &QPushButton::clicked, this, &frmFolio::cmdRecherche_Click);
    connect(ui->cmdApropos, &QPushButton::clicked, this, &frmFolio::cmdApropos_Click);
    connect(ui->cmdAide, &QPushButton::clicked, this, &frmFolio::cmdAide_Click);
    connect(ui->cmdImprimante, &QPushButton::clicked, this, &frmFolio::cmdImprimante_Click);
    connect(ui->cmdCreerAnomalie, &QPushButton::clicked, this, &frmFolio::cmdCreerAnomalie_Click);
    connect(ui->cmdOuvrir, &QPushButton::clicked, this, &frmFolio::cmdOuvrir_Click);
    connect(ui->cmdImprimer, &QPushButton::clicked, this, &frmFolio::cmdImprimer_Click);
    connect(ui->cmdDossier, &QPushButton::clicked, this, &frmFolio::cmdDossier_Click);
    for (int i = 0; i < 2; ++i)
        connect(cmdPlusMoins[i], &QPushButton::clicked, this, [this, i] { cmdPlusMoins_Click(i); });

    preparerAides();
    InstallerEntreeBoutons(this);
}

frmFolio::~frmFolio()
{
    delete ui;
}

QSize frmFolio::tailleTwips()
{
    return Parametres::tailleFenetrePrincipaleTwips();
}

void frmFolio::preparerAides()
{
    // The hints are the controls' status tips; the surface and the frames bring the general
    // hint back when the mouse moves over them.
    for (QWidget* fond : {ui->centralwidget, static_cast<QWidget*>(ui->fraFolio),
                          static_cast<QWidget*>(ui->fraAnomalie)})
        fond->setMouseTracking(true);
    // Every control passes its keys and mouse entries through the window first.
    installEventFilter(this);
    for (QWidget* enfant : findChildren<QWidget*>())
        enfant->installEventFilter(this);
}

bool frmFolio::eventFilter(QObject* objet, QEvent* evenement)
{
    switch (evenement->type()) {
    case QEvent::KeyPress: {
        const auto* touche = static_cast<QKeyEvent*>(evenement);
        // An open menu is a window of its own: Escape there only closes the menu.
        const auto* cible = qobject_cast<QWidget*>(objet);
        if (cible && cible->window() != this)
            break;
        if (touche->modifiers() == Qt::NoModifier || touche->modifiers() == Qt::KeypadModifier)
            if (toucheFenetre(touche->key()))
                return true;
        break;
    }
    case QEvent::Enter:
    case QEvent::MouseMove: {
        const auto* controle = qobject_cast<QWidget*>(objet);
        const QString aide = controle ? controle->statusTip() : QString();
        // A mouse move over a control is the control's business, not the surface's.
        if (!aide.isEmpty() && (evenement->type() == QEvent::Enter ||
                                aide == QLatin1String(TexteAide)))
            ui->lblAide->setText(aide);
        break;
    }
    case QEvent::EnabledChange:
        // The menu bar leads where Bouton (2) and cmdParametres lead: closed with them, so
        // that settings and reports stay out of reach during a verification.
        if (objet == Bouton[2])
            ui->mnuRapport->menuAction()->setEnabled(Bouton[2]->isEnabled());
        else if (objet == ui->cmdParametres)
            ui->mnuParametres->menuAction()->setEnabled(ui->cmdParametres->isEnabled());
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(objet, evenement);
}

void frmFolio::showEvent(QShowEvent* evenement)
{
    QMainWindow::showEvent(evenement);
    // The position read at loading was given before the window existed, which alone places
    // the frame's corner there (as x() and y() give it at the end). A move now would place
    // the client area there, and the window would climb by its title bar at every start.
    m_positionInitiale.reset();
}

bool frmFolio::toucheFenetre(int touche)
{
    switch (touche) {
    case Qt::Key_F1:
        cmdAide_Click();
        return true;
    case Qt::Key_F2:
        ouvrirApropos();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

bool frmFolio::charger()
{
    Configuration& config = m_contexte.config;

    // The selection frame, today's date, empty fields.
    ui->fraAnomalie->hide();
    ui->fraFolio->show();
    ui->TXTDate->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    ui->TXTDate->setEnabled(true);
    ui->txtFolio->clear();
    ui->txtInsee->clear();
    ui->cboCommunes->clear();

    // The configuration file, recreated when it has gone.
    config.cheminIni = EmplacementsCourants().fichierIni;
    m_parametres = Parametres(config.cheminIni);
    m_parametres.assurerFichier();

    ui->txtUtilisateur->setText(m_parametres.lire(Cle::Utilisateur));
    // The frame's corner, in twips; a place off every screen brings the window back on one.
    const auto pixels = [this](const char* cle) {
        return qRound(qBound(-1e6, nombreEnTete(m_parametres.lire(cle)), 1e6) / 15.0);
    };
    m_positionInitiale =
        PositionAtteignable(QRect(QPoint(pixels(Cle::Gauche), pixels(Cle::Haut)), frameSize()));

    // The database is mandatory.
    config.cheminBase = m_parametres.lire(Cle::Bdd);
    if (config.cheminBase.isEmpty()) {
        BoiteMessage::information(
            nullptr, QStringLiteral("Le chemin d'accès au fichier de données n'a pas été renseigné.\n"
                                    "Saisissez celui-ci dans la fenêtre suivante."));
        ouvrirParametres(false);
    }
    // A folder or an unreadable file is not "missing": the database says what is wrong. A
    // server is tried by connecting.
    const bool serveur = BaseDonnees::estServeur(config.cheminBase);
    if (config.cheminBase.isEmpty() || (!serveur && !QFileInfo::exists(config.cheminBase))) {
        BoiteMessage::exclamation(nullptr, QStringLiteral("Le fichier de donnée n'a pas été trouvé.\n<") +
                                               config.cheminBase + QStringLiteral(">\n\n") +
                                               MessageFinProgramme);
        return false;
    }
    bool ouverte = m_contexte.base.ouvrir(config.cheminBase);
    if (!ouverte && serveur && m_contexte.base.serveurVide()) {
        const QString message = m_contexte.base.derniereErreur();
        QString erreur;
        if (BoiteMessage::question(nullptr, message + QStringLiteral("\nVoulez-vous y créer les "
                                                                     "tables de PLANORAMA ?")) ==
            Reponse::Oui) {
            if (BaseDonnees::creer(config.cheminBase, &erreur))
                ouverte = m_contexte.base.ouvrir(config.cheminBase);
            else
                BoiteMessage::exclamation(nullptr, erreur);
        }
    }
    if (!ouverte) {
        BoiteMessage::exclamation(nullptr, m_contexte.base.derniereErreur() + QStringLiteral("\n\n") +
                                               MessageFinProgramme);
        return false;
    }

    // The commune names, blank ones left out; nothing selected.
    const Lecture<QList<Commune>> communes = m_contexte.base.communes();
    if (communes.estEchec())
        BoiteMessage::critique(nullptr, communes.erreur());
    {
        const QSignalBlocker bloqueur(ui->cboCommunes);
        for (const Commune& commune : communes.valeur())
            if (!commune.libelle.trimmed().isEmpty())
                ui->cboCommunes->addItem(commune.libelle);
        ui->cboCommunes->setCurrentIndex(-1);
    }
    // Long names show whole in the open list, which may be wider than the box.
    int largeur = 0;
    for (int i = 0; i < ui->cboCommunes->count(); ++i)
        largeur = qMax(largeur, ui->cboCommunes->fontMetrics().horizontalAdvance(
                                    ui->cboCommunes->itemText(i)));
    ui->cboCommunes->view()->setMinimumWidth(largeur + 30);

    // Kept above the other windows.
    cmdPlan[0]->show();
    cmdPlan[1]->hide();
    PremierPlan(this, true);

    // The last commune back.
    ui->cmdValiderFolio->setEnabled(false);
    ui->cmdCorrigerFolio->setEnabled(false);
    const QString ville = m_parametres.lire(Cle::Ville);
    if (!ville.isEmpty()) {
        ui->txtInsee->setText(ville);
        Command1_Click();
    }
    Bouton[0]->setEnabled(false);

    // The other settings; a Pacific database that has gone is forgotten.
    m_parametres.chargerConfiguration(config);
    ui->txtDossier->setText(config.dossierAnomalies);
    if (!config.cheminPacific.isEmpty() && !FichierExiste(config.cheminPacific)) {
        config.cheminPacific.clear();
        m_parametres.ecrire(Cle::BddPacific, QString());
    }

    ui->lblAide->setText(QString::fromUtf8(TexteAide));
    Etat_Controles(Mode::SelectionPlan);
    // The position last, before the window exists: a geometry set after it (keeping the
    // window above sets it again) would make it the client area's instead of the frame's.
    move(*m_positionInitiale);
    return true;
}

bool frmFolio::listeRemplie() const
{
    return ui->cboCommunes->count() > 0;
}

void frmFolio::Etat_Controles(Mode mode)
{
    struct Ligne {
        QList<QWidget*> controles;
        std::array<Etat, 3> etats; // by mode
    };
    const QList<Ligne> table = {
        {{ui->TXTDate, ui->txtUtilisateur}, {Etat::Actif, Etat::Inactif, Etat::Inactif}},
        {{ui->cmdValiderFolio, ui->cmdCorrigerFolio}, {Etat::Regle, Etat::Inchange, Etat::Inchange}},
        {{Bouton[0]}, {Etat::Inactif, Etat::Actif, Etat::Actif}},
        {{ui->cmdAutreFolio}, {Etat::Actif, Etat::Actif, Etat::Inactif}},
        {{Bouton[1]}, {Etat::Actif, Etat::Actif, Etat::Inactif}},
        {{Bouton[2], ui->cmdComparaison, ui->cmdAnomalies}, {Etat::Liste, Etat::Inactif, Etat::Inactif}},
        // The statistics lead to the settings and the reports: out of reach as they are.
        {{ui->cmdGestionVilles, ui->cmdParametres, ui->cmdRecherche},
         {Etat::Actif, Etat::Inactif, Etat::Inactif}},
    };
    const int colonne = static_cast<int>(mode);
    ui->fraFolio->setVisible(mode == Mode::SelectionPlan);
    ui->fraAnomalie->setVisible(mode != Mode::SelectionPlan);
    for (const Ligne& ligne : table) {
        for (QWidget* controle : ligne.controles) {
            switch (ligne.etats[colonne]) {
            case Etat::Actif:
                controle->setEnabled(true);
                break;
            case Etat::Inactif:
                controle->setEnabled(false);
                break;
            case Etat::Liste:
                controle->setEnabled(listeRemplie());
                break;
            case Etat::Regle:
                appliquerRegleSelection();
                break;
            case Etat::Inchange:
                break;
            }
        }
    }
}

frmFolio::Mode frmFolio::mode() const
{
    return m_verification.mode();
}

void frmFolio::appliquerRegleSelection()
{
    const bool complet = Verification::selectionComplete(
        ui->cboCommunes->currentIndex() >= 0, ui->txtInsee->text(), ui->txtFolio->text(),
        ui->TXTDate->text(), ui->txtUtilisateur->text());
    ui->cmdValiderFolio->setEnabled(complet);
    ui->cmdCorrigerFolio->setEnabled(complet);
}

void frmFolio::cboCommunes_Click()
{
    if (ui->cboCommunes->currentIndex() < 0) {
        ui->txtInsee->clear();
        return;
    }
    const Lecture<Commune> commune =
        m_contexte.base.communeParLibelle(ui->cboCommunes->currentText().trimmed());
    // The number must be the chosen name's: a name with no row, or a read that failed,
    // leaves no number behind, so that nothing is stored under another commune.
    if (commune.estTrouve() && !commune->numero.trimmed().isEmpty())
        ui->txtInsee->setText(commune->numero);
    else
        ui->txtInsee->clear();
    if (commune.estEchec())
        BoiteMessage::critique(this, commune.erreur());
    appliquerRegleSelection();
    ui->txtFolio->setFocus();
}

void frmFolio::Command1_Click()
{
    const QString numero = ui->txtInsee->text().trimmed();
    if (!Verification::numeroCommuneAcceptable(numero)) {
        BoiteMessage::information(
            isVisible() ? this : nullptr,
            QStringLiteral("Saisissez un numéro de commune valide: département + insee."));
        ui->txtInsee->selectAll();
        ui->txtInsee->setFocus();
        return;
    }
    const Lecture<Commune> commune = m_contexte.base.communeParNumero(numero);
    if (commune.estEchec()) {
        BoiteMessage::critique(isVisible() ? this : nullptr, commune.erreur());
        return;
    }
    if (!commune.estTrouve() || commune->libelle.trimmed().isEmpty())
        return;
    const int index = ui->cboCommunes->findText(commune->libelle, Qt::MatchExactly);
    if (index < 0)
        return;
    {
        const QSignalBlocker bloqueur(ui->cboCommunes);
        ui->cboCommunes->setCurrentIndex(index);
    }
    cboCommunes_Click();
}

void frmFolio::txtFolio_Edite(const QString& texte)
{
    const QString majuscules = texte.toUpper();
    if (majuscules == texte)
        return;
    // Upper case may be longer than what was typed ("ß" gives "SS"): the cursor stays
    // after the upper-cased text that stood before it, so the next letters land in order.
    const int curseur = int(texte.left(ui->txtFolio->cursorPosition()).toUpper().size());
    ui->txtFolio->setText(majuscules);
    ui->txtFolio->setCursorPosition(curseur);
}

void frmFolio::txtFolio_Entree()
{
    if (ui->cmdValiderFolio->isEnabled())
        ui->cmdValiderFolio->click();
}

void frmFolio::Bouton_Click(int index)
{
    switch (index) {
    case 0:
        enregistrerPlanVerifie();
        break;
    case 1:
        close();
        break;
    case 2:
        ui->mnuRapport->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

void frmFolio::cmdPlan_Click(int index)
{
    const bool auDessus = index == 1;
    cmdPlan[index]->hide();
    cmdPlan[1 - index]->show();
    PremierPlan(this, auDessus);
}

void frmFolio::mnuDeRapport_Click(int index)
{
    const QString& pacific = m_contexte.config.cheminPacific;
    switch (index) {
    case 0:
        ouvrirRapportPlans();
        break;
    case 1:
        ouvrirListeCommunes(ModeListe::Communes);
        break;
    case 2:
        ouvrirListeCommunes(ModeListe::Anomalies);
        break;
    case 4: {
        const QString question = QuestionPacific(pacific);
        if (question.isEmpty())
            ouvrirListeCommunes(ModeListe::Pacific);
        else if (BoiteMessage::question(this, question) != Reponse::Non)
            ouvrirParametres(false);
        break;
    }
    case 6:
        ouvrirTableau(this);
        break;
    default:
        break;
    }
}

void frmFolio::mnuDeParametres_Click(int index)
{
    Configuration& config = m_contexte.config;
    switch (index) {
    case 0:
        if (MenuParametres::choisirDossierAnomalies(this, m_parametres, config))
            ui->txtDossier->setText(config.dossierAnomalies);
        break;
    case 1:
    case 2:
        MenuParametres::demanderExtension(this, index == 1, m_parametres, config);
        break;
    case 4:
        MenuParametres::choisirDossierPacific(this, m_parametres, config);
        break;
    default:
        break;
    }
}

void frmFolio::cmdDossier_Click()
{
    mnuDeParametres_Click(0);
}

void frmFolio::cmdComparaison_Click()
{
    ouvrirComparaison();
}

void frmFolio::cmdGestionVilles_Click()
{
    ouvrirCommunes();
}

void frmFolio::cmdAnomalies_Click()
{
    const Configuration& config = m_contexte.config;
    const QString debut = QStringLiteral("Impossible d'afficher les fichiers d'anomalies. ");
    QString question;
    if (config.extensionOuvrir.isEmpty())
        question = debut + QStringLiteral("L'extension pour ouvrir ces fichiers n'a pas encore été "
                                          "définie. Voulez-vous la définir maintenant ?");
    else if (config.extensionImprimer.isEmpty())
        question = debut + QStringLiteral("L'extension pour imprimer ces fichiers n'a pas encore été "
                                          "définie. Voulez-vous la définir maintenant ?");
    else if (config.dossierAnomalies.isEmpty())
        question = debut + QStringLiteral("Le dossier de stockage n'a pas été encore défini. Voulez-vous "
                                          "en selectionner un maintenant ?");
    else if (!DossierExiste(config.dossierAnomalies))
        question = debut + QStringLiteral("Le dossier de stockage de celles-ci n'est pas un dossier "
                                          "valide. Voulez-vous le redéfinir maintenant ?");
    if (question.isEmpty()) {
        ouvrirAnomalies();
        return;
    }
    if (BoiteMessage::question(this, question) == Reponse::Oui)
        ouvrirParametres(false);
}

void frmFolio::cmdParametres_Click()
{
    ouvrirParametres(false);
}

void frmFolio::cmdRecherche_Click()
{
    frmStatistiques fenetre(m_contexte.config, this);
    connect(&fenetre, &frmStatistiques::listeDemandee, this,
            [this, &fenetre](const FiltreLignes& filtre, const QString& sousTitre) {
                AfficherRapport(m_contexte, GenreRapport::Pacific, filtre, sousTitre, &fenetre);
            });
    connect(&fenetre, &frmStatistiques::tableauDemande, this,
            [this, &fenetre] { ouvrirTableau(&fenetre); });
    connect(&fenetre, &frmStatistiques::parametresDemandes, this,
            [this, &fenetre] { ouvrirParametres(false, &fenetre); });
    Modal::executer(fenetre);
}

void frmFolio::ouvrirTableau(QWidget* parent)
{
    // The reports' calendar, under the button that asks for it.
    const auto choisirDate = [](QWidget* bouton) {
        frmCalendrier calendrier(bouton->window());
        calendrier.move(bouton->mapToGlobal(QPoint(0, bouton->height())));
        if (Modal::executer(calendrier) != QDialog::Accepted)
            return QString();
        return calendrier.dateRetenue();
    };
    frmTableauBord fenetre(m_contexte, choisirDate, parent);
    Modal::executer(fenetre);
}

void frmFolio::cmdApropos_Click()
{
    ouvrirApropos();
}

void frmFolio::cmdAide_Click()
{
    AfficherAide(this, QStringLiteral("aide.htm"));
}

void frmFolio::cmdImprimante_Click()
{
    // Cancelled or failed: nothing to say.
    Impression::configurer(this);
}

void frmFolio::cmdCorrigerFolio_Click()
{
    ouvrirCorrection();
}

void frmFolio::cmdAutreFolio_Click()
{
    if (!quitterPlanEchoue())
        return;
    m_verification.abandonner();
    revenirSelection();
}

bool frmFolio::quitterPlanEchoue()
{
    if (!m_verification.enregistrementEchoue())
        return true;
    return BoiteMessage::question(
               this, QStringLiteral("Le plan %1 n'a pas été enregistré.\n"
                                    "Les anomalies déjà créées restent enregistrées avec leurs "
                                    "numéros ; elles seront reprises à la prochaine vérification "
                                    "de ce plan.\n\nVoulez-vous abandonner la vérification de ce "
                                    "plan ?")
                         .arg(m_verification.cle())) == Reponse::Oui;
}

void frmFolio::revenirSelection()
{
    Etat_Controles(Mode::SelectionPlan);
    ui->txtNumeroFolio->clear();
    ui->txtFolio->clear();
    ui->txtFolio->setFocus();
}

void frmFolio::refuser(const QString& texte, QLineEdit* champ)
{
    BoiteMessage::information(this, texte);
    champ->selectAll();
    champ->setFocus();
}

void frmFolio::cmdValiderFolio_Click()
{
    using Debut = VerificationEnCours::Debut;
    VerificationEnCours::Selection selection;
    selection.insee = ui->txtInsee->text();
    selection.folio = ui->txtFolio->text();
    selection.date = ui->TXTDate->text();
    selection.utilisateur = ui->txtUtilisateur->text();
    selection.libelle = ui->cboCommunes->currentText();

    const QString messageLongueur = QStringLiteral(
        "Veuillez saisir une date de vérification sur 10 caractères au format JJ/MM/AAAA.");
    switch (m_verification.commencer(selection)) {
    case Debut::DateVide:
    case Debut::DateLongueur:
        refuser(messageLongueur, ui->TXTDate);
        return;
    case Debut::DateInvalide:
        refuser(QStringLiteral("La date de vérification est incorrecte. (format requis: JJ/MM/AAAA)"),
                ui->TXTDate);
        return;
    case Debut::DateCaracteres:
        refuser(QStringLiteral("Veuillez saisir une date de vérification au format JJ/MM/AAAA."),
                ui->TXTDate);
        return;
    case Debut::FolioInvalide:
        refuser(MessageFolioInvalide, ui->txtFolio);
        return;
    case Debut::CommuneInvalide:
        refuser(MessageCommuneInvalide, ui->txtInsee);
        return;
    case Debut::CommuneAbsente:
        refuser(QStringLiteral("Le numéro de commune que vous avez saisi n'existe pas.\n"
                               "Si il s'agit d'une nouvelle commune, veuillez appuyez sur le bouton "
                               "situé à droite de la liste des communes afin de l'enregistrer."),
                ui->txtInsee);
        return;
    case Debut::DejaVerifie:
        refuser(MessageDejaVerifie, ui->txtFolio);
        return;
    case Debut::LimitePlans:
        refuser(QStringLiteral("Impossible de vérifier un plan de cette commune: elle a atteint le "
                               "nombre maximum de plans vérifiés (%1).")
                    .arg(Regles::Maximum16),
                ui->txtFolio);
        return;
    case Debut::Echec:
        BoiteMessage::critique(this, m_verification.erreur());
        return;
    case Debut::Commencee:
        break;
    }

    ui->txtAnomalie->setText(Verification::formatNumero(m_verification.numeroCourant()));

    // The anomaly settings as the file holds them now.
    Configuration& config = m_contexte.config;
    m_parametres.chargerConfiguration(config);
    ui->txtDossier->setText(config.dossierAnomalies);

    const QString cle = m_verification.cle();
    ui->lblFolio->setText(QStringLiteral("Folio: ") + cle);
    ui->txtNumeroFolio->setText(cle);
    Etat_Controles(m_verification.mode());

    if (m_verification.anomaliesReprises() > 0) {
        const int n = m_verification.anomaliesReprises();
        const QString derniere = m_verification.derniereAnomalie();
        BoiteMessage::information(
            this, n == 1 ? QStringLiteral("Une anomalie de ce plan a été enregistrée lors d'une "
                                          "vérification interrompue (%1).\nElle est reprise dans "
                                          "cette vérification.")
                               .arg(derniere)
                         : QStringLiteral("%1 anomalies de ce plan ont été enregistrées lors d'une "
                                          "vérification interrompue (la dernière: %2).\nElles sont "
                                          "reprises dans cette vérification.")
                               .arg(n)
                               .arg(derniere));
    }

    // The verification goes on without the files.
    if (!config.dossierAnomalies.isEmpty() && !QFileInfo(config.dossierAnomalies).isDir()) {
        config.dossierAnomalies.clear();
        ui->txtDossier->clear();
        BoiteMessage::information(
            this, QStringLiteral("Le dossier de stockage des fichiers d'anomalies n'est pas un dossier "
                                 "valide.\nVous ne pourrez pas ouvrir ou imprimer les fichiers "
                                 "d'anomùalies.\nPour redéfinir ce dossier, vous devez passer en mode "
                                 "de sélection de plan et afficher la fenêtre des paramètres."));
    }
    ui->cmdCreerAnomalie->setFocus();
}

void frmFolio::cmdCreerAnomalie_Click()
{
    if (Verification::valeurNumerique(ui->txtAnomalie->text()) < 0)
        return;
    switch (m_verification.creerAnomalie()) {
    case VerificationEnCours::Creation::Limite:
        BoiteMessage::information(
            this, QStringLiteral("Impossible de créer l'anomalie: la commune a atteint le nombre "
                                 "maximum d'anomalies (%1).")
                      .arg(Regles::Maximum16));
        return;
    case VerificationEnCours::Creation::Echec:
        // Not stored: the number is not used and the plan can still be left.
        BoiteMessage::critique(this, m_verification.erreur());
        return;
    case VerificationEnCours::Creation::Creee:
        break;
    }
    ui->txtAnomalie->setText(Verification::formatNumero(m_verification.numeroCourant()));
    Etat_Controles(m_verification.mode());
    ui->cmdOuvrir->setFocus();
}

void frmFolio::cmdPlusMoins_Click(int index)
{
    const int valeur = Verification::valeurNumerique(ui->txtAnomalie->text());
    int nouveau = valeur;
    if (index == 1 && valeur >= 0 && valeur < Regles::Maximum16)
        nouveau = valeur + 1;
    else if (index == 0 && valeur >= 1)
        nouveau = valeur - 1;
    if (nouveau == valeur)
        return;
    m_verification.definirNumeroCourant(nouveau);
    ui->txtAnomalie->setText(Verification::formatNumero(nouveau));
}

void frmFolio::enregistrerPlanVerifie()
{
    if (m_verification.mode() == Mode::SelectionPlan)
        return;
    if (BoiteMessage::question(this, QStringLiteral("Numéro du plan: ") + ui->txtNumeroFolio->text() +
                                         QStringLiteral("\nNombre d'anomalies: ") +
                                         QString::number(m_verification.anomaliesPlan()) +
                                         QStringLiteral("\n\nÊtes-vous sûr(e) de la vérification du "
                                                        "plan selectionné ?")) != Reponse::Oui)
        return;

    using Enregistrement = VerificationEnCours::Enregistrement;
    switch (m_verification.enregistrer()) {
    case Enregistrement::Enregistre:
        ui->txtFolio->clear();
        ui->txtNumeroFolio->clear();
        Etat_Controles(Mode::SelectionPlan);
        ui->txtFolio->setFocus();
        return;
    case Enregistrement::DejaVerifie:
        BoiteMessage::information(this, MessageDejaVerifie);
        break;
    case Enregistrement::Limite:
        BoiteMessage::information(this, QStringLiteral("Impossible d'enregistrer le plan: ") +
                                            m_verification.erreur());
        break;
    case Enregistrement::Echec:
        BoiteMessage::critique(this, m_verification.erreur());
        break;
    }
    // Not recorded: the checker may try again, or leave the plan with "Autre Plan".
    ui->cmdAutreFolio->setEnabled(true);
    Bouton[1]->setEnabled(true);
}

void frmFolio::cmdOuvrir_Click()
{
    envoyerFichierAnomalie(true);
}

void frmFolio::cmdImprimer_Click()
{
    envoyerFichierAnomalie(false);
}

void frmFolio::envoyerFichierAnomalie(bool ouvrir)
{
    Configuration& config = m_contexte.config;
    const QString dossier = ui->txtDossier->text();
    if (dossier.isEmpty()) {
        BoiteMessage::information(
            this, QStringLiteral("Le dossier de stockage des fichiers d'anomalies n'est pas défini.\n"
                                 "Vous ne pouvez le définir qu'en mode de sélection de plan en "
                                 "affichant la fenêtre des paramètres."));
        return;
    }
    QString& extension = ouvrir ? config.extensionOuvrir : config.extensionImprimer;
    extension = m_parametres.lire(ouvrir ? Cle::Ouvrir : Cle::Imprimer);
    if (extension.isEmpty()) {
        BoiteMessage::information(
            this, (ouvrir ? QStringLiteral("L'extension pour ouvrir les fichiers d'anomalies n'a pas "
                                           "été définie.\n")
                          : QStringLiteral("L'extension pour imprimer les fichiers d'anomalies n'a pas "
                                           "été définie.\n")) +
                      QStringLiteral("Vous ne pouvez la définir qu'en mode de sélection de plan en "
                                     "affichant la fenêtre des paramètres."));
        return;
    }
    if (!QFileInfo(dossier).isDir()) {
        BoiteMessage::information(
            this, QStringLiteral("Le dossier de stockage des fichiers d'anomalies n'est pas un dossier "
                                 "valide.\nVous pouvez le redéfinir en affichant la fenêtre des "
                                 "paramètres en mode de sélection de plan."));
        return;
    }
    const QString insee = ui->txtInsee->text().trimmed();
    const QString numero = ui->txtAnomalie->text();
    const QString fichier =
        Verification::trouverFichierAnomalie(dossier, insee, numero, extension);
    if (fichier.isEmpty()) {
        BoiteMessage::exclamation(
            this, QStringLiteral("Le fichier [") +
                      QDir::toNativeSeparators(
                          Verification::fichierAnomalie(dossier, insee, numero, extension)) +
                      QStringLiteral("]\nn'existe pas !"));
        return;
    }
    const ResultatShell resultat =
        envoyerFichier(this, fichier, ouvrir ? VerbeShell::Ouvrir : VerbeShell::Imprimer,
                       QLatin1Char('[') + extension + QLatin1Char(']'), true);
    if (resultat == ResultatShell::AucuneApplication && ouvrir) {
        // Nothing would print what nothing can open.
        ui->cmdImprimer->setEnabled(false);
    } else if (resultat == ResultatShell::Reussi) {
        if (ouvrir)
            ui->cmdImprimer->setFocus();
        else
            ui->cmdCreerAnomalie->setFocus();
    }
}

void frmFolio::suivreListe()
{
    const bool remplie = listeRemplie();
    Bouton[2]->setEnabled(remplie);
    ui->cmdComparaison->setEnabled(remplie);
    ui->cmdAnomalies->setEnabled(remplie);
}

void frmFolio::communeAjoutee(const QString& libelle)
{
    // A blank name is not listed, as at loading.
    if (libelle.trimmed().isEmpty())
        return;
    const QSignalBlocker bloqueur(ui->cboCommunes);
    const int choix = ui->cboCommunes->currentIndex();
    ui->cboCommunes->addItem(libelle);
    // An empty list takes its first name as current; the user has chosen nothing yet.
    ui->cboCommunes->setCurrentIndex(choix);
}

void frmFolio::communeSupprimee(const QString& libelle)
{
    QComboBox* liste = ui->cboCommunes;
    int index = -1;
    for (int i = 0; i < liste->count() && index < 0; ++i)
        if (liste->itemText(i).compare(libelle, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return;
    {
        const QSignalBlocker bloqueur(liste);
        liste->removeItem(index);
        liste->setCurrentIndex(liste->count() > 0 ? 0 : -1);
    }
    // As if the user had chosen: the number follows the first name, or is emptied.
    cboCommunes_Click();
    appliquerRegleSelection();
}

void frmFolio::ouvrirComparaison()
{
    frmComparaison fenetre(m_contexte,
                           ui->cboCommunes->currentIndex() >= 0 ? ui->txtInsee->text() : QString(),
                           this);
    Modal::executer(fenetre);
}

void frmFolio::ouvrirCommunes()
{
    frmCommunes fenetre(m_contexte, this);
    connect(&fenetre, &frmCommunes::communeAjoutee, this,
            [this](const QString&, const QString& libelle) { communeAjoutee(libelle); });
    connect(&fenetre, &frmCommunes::communeSupprimee, this,
            [this](const QString&, const QString& libelle) { communeSupprimee(libelle); });
    Modal::executer(fenetre);
    suivreListe();
}

void frmFolio::ouvrirAnomalies()
{
    frmAnomalies fenetre(m_contexte, ui->txtInsee->text(), this);
    Modal::executer(fenetre);
}

void frmFolio::ouvrirCorrection()
{
    frmCorrection fenetre(m_contexte, ui->txtInsee->text(), ui->txtFolio->text(),
                          ui->cboCommunes->currentText(), this);
    if (fenetre.lectureEchouee()) {
        BoiteMessage::critique(this, fenetre.erreurLecture());
        return;
    }
    if (!fenetre.planTrouve()) {
        BoiteMessage::information(this, QStringLiteral("Le folio que vous désirez corriger, soit "
                                                       "n'existe pas\nou bien n'a pas encore été "
                                                       "vérifié."));
        return;
    }
    bool corrige = false;
    connect(&fenetre, &frmCorrection::planCorrige, this, [this, &corrige] {
        corrige = true;
        ui->txtFolio->clear();
        suivreListe();
        ui->cmdGestionVilles->setEnabled(true);
        ui->cmdParametres->setEnabled(true);
    });
    Modal::executer(fenetre);
    // Left with Escape, the window keeps its focus where the user had it.
    if (corrige)
        ui->txtFolio->setFocus();
}

void frmFolio::ouvrirRapportPlans()
{
    frmDatePlans fenetre(m_contexte, this);
    Modal::executer(fenetre);
}

void frmFolio::ouvrirListeCommunes(ModeListe mode)
{
    // The list opens on the commune chosen here, none when none is chosen.
    const bool choisie = ui->cboCommunes->currentIndex() >= 0;
    frmListeCommunes fenetre(m_contexte, mode, choisie ? ui->txtInsee->text() : QString(),
                             choisie ? ui->cboCommunes->currentText() : QString(), this);
    Modal::executer(fenetre);
}

void frmFolio::ouvrirParametres(bool premiereUtilisation, QWidget* parent)
{
    frmParametres fenetre(m_contexte, premiereUtilisation,
                          parent ? parent : (isVisible() ? this : nullptr));
    Modal::executer(fenetre);
    ui->txtDossier->setText(m_contexte.config.dossierAnomalies);
}

void frmFolio::ouvrirApropos()
{
    AfficherApropos(this);
}

void frmFolio::ecrireClesFin()
{
    m_parametres.ecrire(Cle::Ville, ui->txtInsee->text());
    if (!isMinimized()) {
        m_parametres.ecrire(Cle::Gauche, QString::number(x() * 15));
        m_parametres.ecrire(Cle::Haut, QString::number(y() * 15));
    }
    const int anomalie = Verification::valeurNumerique(ui->txtAnomalie->text());
    if (anomalie >= 0)
        m_parametres.ecrire(Cle::Anomalie, Verification::formatNumero(anomalie));
    m_parametres.ecrire(Cle::Folio, ui->txtFolio->text().trimmed());
    m_parametres.ecrire(Cle::Utilisateur, ui->txtUtilisateur->text().trimmed());
}

void frmFolio::closeEvent(QCloseEvent* evenement)
{
    if (!m_verification.peutAbandonner()) {
        BoiteMessage::information(this, QStringLiteral("Impossible de quitter le programme. Un folio "
                                                       "est en cours de vérification."));
        evenement->ignore();
        return;
    }
    if (!quitterPlanEchoue()) {
        evenement->ignore();
        return;
    }
    if (BoiteMessage::question(this, QStringLiteral("Êtes-vous sûr(e) de vouloir quitter le "
                                                    "programme ?")) != Reponse::Oui) {
        evenement->ignore();
        return;
    }
    ecrireClesFin();
    m_contexte.base.fermer();
    evenement->accept();
    emit programmeTermine();
}
