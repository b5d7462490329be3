// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmfolio.h"
#include "ui_frmfolio.h"

#include "anomalies/envoifichier.h"
#include "app/aiguillage.h"
#include "app/choixcommune.h"
#include "app/demarrage.h"
#include "common/contexte.h"
#include "common/controles.h"
#include "common/partage.h"
#include "common/emplacements.h"
#include "common/touches.h"
#include "data/sauvegardes.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "reports/optionsrapport.h"
#include "settingswindow/menuparametres.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDate>
#include <QFileInfo>
#include <QMenu>

// The pictures live in the static library: their resource must be registered by hand.
static void initialiserRessources()
{
    // This is called from the constructor before setupUi, so the pictures the form loads are
    // registered by then.
    Q_INIT_RESOURCE(planorama);
}

namespace {

// The help page opened both by the help key and by the cmdAide button.
const QString PageAide = QStringLiteral("aide.htm");
// Shared by the refusal table, by the creation of an anomaly and by the recording of a plan, so
// that all three paths say the same words.
const QString MessageDejaVerifie = QStringLiteral("Le folio selectionné a déjà été vérifié.");

// A start of verification refused: what the checker is told, and the field he must correct.
struct Refus {
    VerificationEnCours::Debut issue;
    QString message;
    // A pointer to a member of Ui::frmFolio, reached through `ui.get()->*champ`. Because the table
    // holds no widget, it can be static and serve any window.
    QLineEdit* Ui::frmFolio::*champ;
};

// Built once on the first call, then shared. commencerVerification walks it in order and stops at
// the first entry whose issue matches. PlanTenu, PlanDelaisse, Echec and an accepted start are not
// in it and are handled there by hand.
const QList<Refus>& refusDebut()
{
    using Debut = VerificationEnCours::Debut;
    // Copied into two entries, so an empty date and a date of the wrong length get the same
    // message.
    const QString longueur = QStringLiteral(
        "Veuillez saisir une date de vérification sur 10 caractères au format JJ/MM/AAAA.");
    static const QList<Refus> table = {
        {Debut::DateVide, longueur, &Ui::frmFolio::TXTDate},
        {Debut::DateLongueur, longueur, &Ui::frmFolio::TXTDate},
        {Debut::DateInvalide,
         QStringLiteral("La date de vérification est incorrecte. (format requis: JJ/MM/AAAA)"),
         &Ui::frmFolio::TXTDate},
        {Debut::DateCaracteres,
         QStringLiteral("Veuillez saisir une date de vérification au format JJ/MM/AAAA."),
         &Ui::frmFolio::TXTDate},
        {Debut::FolioInvalide,
         QStringLiteral("Saisissez un numéro de plan valide sur 5 caractères: rivoli + numéro plan"),
         &Ui::frmFolio::txtFolio},
        {Debut::CommuneInvalide,
         QStringLiteral("Saisissez un numéro de commune valide de 5 caractères minimum: "
                        "département + insee"),
         &Ui::frmFolio::txtInsee},
        {Debut::CommuneAbsente,
         QStringLiteral("Le numéro de commune que vous avez saisi n'existe pas.\n"
                        "Si il s'agit d'une nouvelle commune, veuillez appuyez sur le bouton "
                        "situé à droite de la liste des communes afin de l'enregistrer."),
         &Ui::frmFolio::txtInsee},
        {Debut::DejaVerifie, MessageDejaVerifie, &Ui::frmFolio::txtFolio},
        {Debut::LimitePlans,
         QStringLiteral("Impossible de vérifier un plan de cette commune: elle a atteint le "
                        "nombre maximum de plans vérifiés (%1).")
             .arg(Regles::Maximum16),
         &Ui::frmFolio::txtFolio},
    };
    return table;
}

} // namespace

// CustomizeWindowHint keeps only the buttons that are listed: title, system menu, minimize and
// close, with no maximize since the size is fixed. The constructor only builds and wires the
// window. The data come from charger, which must run before the window is shown.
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
    // ChoixCommune ties the commune list, the INSEE field and Command1 together. Its `choisie`
    // signal is wired further down.
    m_choix = std::make_unique<ChoixCommune>(contexte.base, ui->cboCommunes, ui->txtInsee,
                                             ui->Command1, this);
    m_aiguillage = std::make_unique<Aiguillage>(contexte, this);
    // The window is drawn for a small dialog font: everything must fit 238 x 174 pixels.
    QFont police = font();
    // 7.5 points, the size the fixed layout is drawn for.
    police.setPointSizeF(7.5);
    setFont(police);

    // Each group is indexed by its enumeration, for example Bouton_2 as BoutonFolio::Rapports. In
    // the two menus, nullptr holds places 3 and 5, so that each action sits at its entry's index.
    Bouton = {ui->Bouton_0, ui->Bouton_1, ui->Bouton_2};
    cmdPlan = {ui->cmdPlan_0, ui->cmdPlan_1};
    cmdPlusMoins = {ui->cmdPlusMoins_0, ui->cmdPlusMoins_1};
    mnuDeRapport = {ui->mnuDeRapport_0, ui->mnuDeRapport_1, ui->mnuDeRapport_2, nullptr,
                    ui->mnuDeRapport_4, nullptr, ui->mnuDeRapport_6};
    mnuDeParametres = {ui->mnuDeParametres_0, ui->mnuDeParametres_1, ui->mnuDeParametres_2,
                       nullptr, ui->mnuDeParametres_4, nullptr, ui->mnuDeParametres_6,
                       ui->mnuDeParametres_7};

    for (QLineEdit* fixe : {ui->txtInsee, ui->txtNumeroFolio})
        AspectVerrouille(fixe);

    // Client area of 3570 x 2610 twips under the menu bar.
    setFixedSize(238, menuBar()->sizeHint().height() + 174);

    // relier hands each click over with the sender's index already turned into the enumeration
    // value.
    Bouton.relier(&QPushButton::clicked, this, [this](BoutonFolio b) { clicBouton(b); });
    cmdPlan.relier(&QPushButton::clicked, this, [this](BoutonPlan b) { clicPlan(b); });
    cmdPlusMoins.relier(&QPushButton::clicked, this,
                        [this](BoutonPlusMoins b) { changerNumeroAnomalie(b); });
    mnuDeRapport.relier(&QAction::triggered, this, [this](EntreeRapport e) { choixRapport(e); });
    mnuDeParametres.relier(&QAction::triggered, this,
                           [this](EntreeParametres e) { choixParametres(e); });

    // A chosen commune checks again whether the selection is complete, then moves the focus to the
    // plan number.
    connect(m_choix.get(), &ChoixCommune::choisie, this, [this] {
        appliquerRegleSelection();
        ui->txtFolio->setFocus();
    });
    // Any change in these four fields decides again whether validation and correction are enabled.
    for (QLineEdit* champ : {ui->txtInsee, ui->txtFolio, ui->TXTDate, ui->txtUtilisateur})
        connect(champ, &QLineEdit::textChanged, this, &frmFolio::appliquerRegleSelection);
    MajusculesALaSaisie(ui->txtFolio);
    connect(ui->txtFolio, &QLineEdit::returnPressed, this, [this] {
        if (ui->cmdValiderFolio->isEnabled())
            ui->cmdValiderFolio->click();
    });
    connect(ui->cmdValiderFolio, &QPushButton::clicked, this, &frmFolio::commencerVerification);
    connect(ui->cmdAutreFolio, &QPushButton::clicked, this, &frmFolio::abandonnerPlan);
    connect(ui->cmdCorrigerFolio, &QPushButton::clicked, this, &frmFolio::ouvrirCorrection);
    // Comparison and commune management open on the number of the commune chosen in the list. The
    // anomalies window uses the INSEE field's text instead.
    connect(ui->cmdComparaison, &QPushButton::clicked, this,
            [this] { m_aiguillage->comparaison(m_choix->commune().first); });
    connect(ui->cmdGestionVilles, &QPushButton::clicked, this,
            [this] { m_aiguillage->communes(m_choix->commune().first); });
    connect(ui->cmdAnomalies, &QPushButton::clicked, this,
            [this] { m_aiguillage->anomalies(ui->txtInsee->text()); });
    connect(ui->cmdParametres, &QPushButton::clicked, m_aiguillage.get(), &Aiguillage::parametres);
    connect(ui->cmdRecherche, &QPushButton::clicked, m_aiguillage.get(), &Aiguillage::statistiques);
    connect(m_aiguillage.get(), &Aiguillage::communeAjoutee, m_choix.get(), &ChoixCommune::ajouter);
    // The removed commune leaves the list, and the selection may no longer be complete.
    connect(m_aiguillage.get(), &Aiguillage::communeSupprimee, this, [this](const QString& libelle) {
        m_choix->retirer(libelle);
        appliquerRegleSelection();
    });
    connect(m_aiguillage.get(), &Aiguillage::communesFermees, this,
            [this] { activerListes(listeRemplie()); });
    // After a restore, the list is read again from the restored base before the rules are applied.
    connect(m_aiguillage.get(), &Aiguillage::baseRestauree, this, [this] {
        m_choix->remplir();
        activerListes(listeRemplie());
        appliquerRegleSelection();
    });
    // The settings window may have changed the anomaly folder in the shared configuration.
    connect(m_aiguillage.get(), &Aiguillage::parametresFermes, this,
            [this] { ui->txtDossier->setText(m_contexte.config.dossierAnomalies); });
    connect(ui->cmdApropos, &QPushButton::clicked, this, [this] { AfficherApropos(this); });
    connect(ui->cmdAide, &QPushButton::clicked, this, [this] { AfficherAide(this, PageAide); });
    // Cancelled or failed: nothing to say.
    connect(ui->cmdImprimante, &QPushButton::clicked, this, [this] { Impression::configurer(this); });
    connect(ui->cmdCreerAnomalie, &QPushButton::clicked, this, &frmFolio::creerAnomalie);
    connect(ui->cmdOuvrir, &QPushButton::clicked, this,
            [this] { envoyerFichierAnomalie(VerbeShell::Ouvrir); });
    connect(ui->cmdImprimer, &QPushButton::clicked, this,
            [this] { envoyerFichierAnomalie(VerbeShell::Imprimer); });
    connect(ui->cmdDossier, &QPushButton::clicked, this,
            [this] { choixParametres(EntreeParametres::DossierAnomalies); });

    // The menu bar leads where Bouton (2) and cmdParametres lead: closed with them, so that
    // settings and reports stay out of reach during a verification.
    SuivreActivation(Bouton[BoutonFolio::Rapports], ui->mnuRapport->menuAction());
    // cmdParametres is disabled by Etat_Controles during a verification, so the settings menu
    // follows it.
    SuivreActivation(ui->cmdParametres, ui->mnuParametres->menuAction());
    // The first handler opens the help and the second closes the window. Closing goes through the
    // checks and questions of closeEvent.
    InstallerTouches(this, [this] { AfficherAide(this, PageAide); }, [this] { close(); });
    // The hover help writes into lblAide over the three areas listed. charger puts TexteAide there
    // at loading.
    InstallerAidesAuSurvol(this, ui->lblAide, QString::fromUtf8(TexteAide),
                           {ui->centralwidget, ui->fraFolio, ui->fraAnomalie});
}

frmFolio::~frmFolio() = default;

// The size is given by the settings, not by the widget. It is in twips, where 15 twips make a
// pixel at 96 dpi, as 3570 x 2610 twips make the 238 x 174 pixels set in the constructor.
QSize frmFolio::tailleTwips()
{
    return Parametres::tailleFenetrePrincipaleTwips();
}

void frmFolio::showEvent(QShowEvent* evenement)
{
    QMainWindow::showEvent(evenement);
    // The position read at loading was given before the window existed, which alone places
    // the frame's corner there (as x() and y() give it at the end). A move now would place
    // the client area there, and the window would climb by its title bar at every start.
    m_positionInitiale.reset();
}

// Must run before the window is shown, since the position is applied at the end. Returns false as
// soon as ChargerDonnees asks the program to end, leaving the rest unset.
bool frmFolio::charger()
{
    // The selection frame, today's date, empty fields.
    ui->fraAnomalie->hide();
    ui->fraFolio->show();
    // The date is given in the dd/MM/yyyy form, 10 characters long, that the start checks require.
    ui->TXTDate->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    ui->TXTDate->setEnabled(true);
    ui->txtFolio->clear();
    ui->txtInsee->clear();
    ui->cboCommunes->clear();

    // Stops here before anything reads the base or the INI file.
    if (!ChargerDonnees(m_contexte, m_parametres))
        return false;
    // A file database gets its copy of the day behind the window; a failure is said and
    // the work goes on.
    if (!BaseDonnees::estServeur(m_contexte.config.cheminBase)) {
        // Kept as a member so that a restore can wait for it. A server database gets no copy, and
        // the member then stays null.
        m_copieDuJour = std::make_unique<CopieDuJour>();
        connect(m_copieDuJour.get(), &CopieDuJour::echouee, this,
                [this](const QString& message) { BoiteMessage::exclamation(this, message); });
        // `endommagee` carries the fault that was found, and proposerCopieSaine passes it on.
        connect(m_copieDuJour.get(), &CopieDuJour::endommagee, this,
                &frmFolio::proposerCopieSaine);
        m_copieDuJour->lancer(m_contexte.config.cheminBase, EmplacementsCourants().dossierDonnees);
    }
    ui->txtUtilisateur->setText(m_parametres.lire(Cle::Utilisateur));
    // A place off every screen brings the window back on one.
    m_positionInitiale = PositionAtteignable(QRect(m_parametres.positionFenetre(), frameSize()));

    // The commune names, blank ones left out; nothing selected.
    m_choix->remplir();

    // Kept above the other windows.
    clicPlan(BoutonPlan::AuPremierPlan);

    // The last commune back.
    ui->cmdValiderFolio->setEnabled(false);
    // Both stay disabled until appliquerRegleSelection finds the selection complete.
    ui->cmdCorrigerFolio->setEnabled(false);
    // The last commune number goes back into the INSEE field. chercherNumero then selects the
    // matching list entry, if there is one.
    const QString ville = m_parametres.lire(Cle::Ville);
    if (!ville.isEmpty()) {
        ui->txtInsee->setText(ville);
        m_choix->chercherNumero();
    }
    // Only meaningful during a verification. Etat_Controles sets it again just below.
    Bouton[BoutonFolio::PlanVerifie]->setEnabled(false);

    ui->txtDossier->setText(m_contexte.config.dossierAnomalies);

    ui->lblAide->setText(QString::fromUtf8(TexteAide));
    // Sets the frames and the enabled states for selection, then runs the selection rule again.
    Etat_Controles(Mode::SelectionPlan);
    // The position last, before the window exists: a geometry set after it (keeping the
    // window above sets it again) would make it the client area's instead of the frame's.
    move(*m_positionInitiale);
    return true;
}

// An empty list, meaning no commune in the base, keeps the reports, comparison and anomalies
// disabled.
bool frmFolio::listeRemplie() const
{
    return ui->cboCommunes->count() > 0;
}

// SelectionPlan shows the selection frame. Every other mode shows the anomaly frame and enables
// PlanVerifie. VerificationAnomalie also locks "Autre Plan" and Fermer.
void frmFolio::Etat_Controles(Mode mode)
{
    const bool selection = mode == Mode::SelectionPlan;
    ui->fraFolio->setVisible(selection);
    ui->fraAnomalie->setVisible(!selection);
    // The statistics lead to the settings and the reports: out of reach as they are.
    for (QWidget* controle : QList<QWidget*>{ui->TXTDate, ui->txtUtilisateur, ui->cmdGestionVilles,
                                             ui->cmdParametres, ui->cmdRecherche})
        controle->setEnabled(selection);
    Bouton[BoutonFolio::PlanVerifie]->setEnabled(!selection);
    // Once an anomaly is stored, the plan is recorded before anything else.
    ui->cmdAutreFolio->setEnabled(mode != Mode::VerificationAnomalie);
    Bouton[BoutonFolio::Fermer]->setEnabled(mode != Mode::VerificationAnomalie);
    // The lists open only in selection mode, and only while the commune list has entries.
    activerListes(selection && listeRemplie());
    if (selection)
        appliquerRegleSelection();
}

// The mode is held by m_verification alone. The window only mirrors it.
frmFolio::Mode frmFolio::mode() const
{
    return m_verification.mode();
}

// selectionComplete receives whether a list entry is selected, along with the four field texts.
// Validation and correction both follow its single answer.
void frmFolio::appliquerRegleSelection()
{
    const bool complet = Verification::selectionComplete(
        ui->cboCommunes->currentIndex() >= 0, ui->txtInsee->text(), ui->txtFolio->text(),
        ui->TXTDate->text(), ui->txtUtilisateur->text());
    ui->cmdValiderFolio->setEnabled(complet);
    ui->cmdCorrigerFolio->setEnabled(complet);
}

void frmFolio::clicBouton(BoutonFolio bouton)
{
    switch (bouton) {
    case BoutonFolio::PlanVerifie:
        enregistrerPlanVerifie();
        break;
    case BoutonFolio::Fermer:
        close();
        break;
    case BoutonFolio::Rapports:
        // Rapports opens the report menu where the mouse is.
        ui->mnuRapport->popup(QCursor::pos());
        break;
    }
}

// Only one button of the pair is visible at a time: the one that would switch the state. Keeping
// the window above shows ArrierePlan and hides AuPremierPlan.
void frmFolio::clicPlan(BoutonPlan bouton)
{
    const bool auDessus = bouton == BoutonPlan::AuPremierPlan;
    cmdPlan[BoutonPlan::AuPremierPlan]->setVisible(!auDessus);
    cmdPlan[BoutonPlan::ArrierePlan]->setVisible(auDessus);
    PremierPlan(this, auDessus);
}

void frmFolio::choixRapport(EntreeRapport entree)
{
    // The lists open on the commune chosen here, none when none is chosen.
    const auto [numero, nom] = m_choix->commune();
    switch (entree) {
    case EntreeRapport::Plans:
        m_aiguillage->rapportPlans();
        break;
    case EntreeRapport::Communes:
        m_aiguillage->listeCommunes(ModeListe::Communes, numero, nom);
        break;
    case EntreeRapport::Anomalies:
        m_aiguillage->listeCommunes(ModeListe::Anomalies, numero, nom);
        break;
    case EntreeRapport::Pacific:
        m_aiguillage->listeCommunes(ModeListe::Pacific, numero, nom);
        break;
    case EntreeRapport::Tableau:
        m_aiguillage->tableau();
        break;
    // The separator entries carry no action. They are listed only so that the switch covers every
    // value.
    case EntreeRapport::Separateur:
    case EntreeRapport::SeparateurTableau:
        break;
    }
}

void frmFolio::ouvrirCorrection()
{
    // Nothing changes unless the correction was done. After it, the plan field is emptied, which
    // also runs the selection rule again through textChanged.
    if (!m_aiguillage->correction(ui->txtInsee->text(), ui->txtFolio->text(),
                                  ui->cboCommunes->currentText()))
        return;
    ui->txtFolio->clear();
    activerListes(listeRemplie());
    // These two are enabled again here, since a verification may have left them disabled.
    ui->cmdGestionVilles->setEnabled(true);
    ui->cmdParametres->setEnabled(true);
    ui->txtFolio->setFocus();
}

// Called when the day's copy finds the base damaged. `avant` closes the shared base before its
// file is replaced.
void frmFolio::proposerCopieSaine(const QString& defaut)
{
    const QString base = m_contexte.config.cheminBase;
    const bool restauree = ProposerCopie(this, base, defaut, [this] { m_contexte.base.fermer(); },
                                         ui->txtUtilisateur->text().trimmed());
    // The base is reopened whenever it is found closed, whether or not a copy was restored, so
    // that work can go on. A failed reopen is only shown.
    if (!m_contexte.base.estOuverte())
        if (const Ecriture<> rouverte = m_contexte.base.ouvrir(base); !rouverte)
            BoiteMessage::exclamation(this, rouverte.erreur());
    if (!restauree)
        return;
    // Only a restored copy can have changed the communes, so only then is the list read again.
    m_choix->remplir();
    activerListes(listeRemplie());
    appliquerRegleSelection();
}

void frmFolio::choixParametres(EntreeParametres entree)
{
    // The journal and the restore go through the dispatcher. Every other entry goes through
    // MenuParametres::choisir, and when it returns true the folder field is refreshed.
    if (entree == EntreeParametres::Journal) {
        m_aiguillage->journal();
        return;
    }
    if (entree == EntreeParametres::RestaurerSauvegarde) {
        // The day's copy first: a restore must not meet it half written.
        if (m_copieDuJour)
            m_copieDuJour->attendre();
        m_aiguillage->sauvegardes(ui->txtUtilisateur->text().trimmed());
        return;
    }
    if (MenuParametres::choisir(this, entree, m_parametres, m_contexte.config))
        ui->txtDossier->setText(m_contexte.config.dossierAnomalies);
}

void frmFolio::abandonnerPlan()
{
    // Leaving is blocked only when a failed recording is not confirmed. The window returns to
    // selection even when releasing the plan fails, and the error is shown afterwards.
    if (!quitterPlanEchoue())
        return;
    const Ecriture<> liberee = m_verification.abandonner();
    revenirSelection();
    if (!liberee)
        BoiteMessage::exclamation(this, liberee.erreur());
}

// True when the plan may be left: either no recording has failed, or the user answers Oui.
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

// The plan field is cleared here too, so the selection rule runs again.
void frmFolio::revenirSelection()
{
    Etat_Controles(Mode::SelectionPlan);
    ui->txtNumeroFolio->clear();
    ui->txtFolio->clear();
    ui->txtFolio->setFocus();
}

// The message comes first. The faulty field is then selected and focused, so the next keystrokes
// replace it.
void frmFolio::refuser(const QString& texte, QLineEdit* champ)
{
    BoiteMessage::information(this, texte);
    champ->selectAll();
    champ->setFocus();
}

void frmFolio::commencerVerification()
{
    using Debut = VerificationEnCours::Debut;
    VerificationEnCours::Selection selection;
    selection.insee = ui->txtInsee->text();
    selection.folio = ui->txtFolio->text();
    selection.date = ui->TXTDate->text();
    selection.utilisateur = ui->txtUtilisateur->text();
    selection.libelle = ui->cboCommunes->currentText();

    // The holder of the plan, as the checker reads it: name, day and time.
    const auto detention = [this](const QString& texte) {
        const Detention& d = m_verification.detenteur();
        return texte.arg(ui->txtFolio->text().trimmed(), d.verificateur,
                         d.depuis.toString(QStringLiteral("dd/MM/yyyy")),
                         d.depuis.toString(QStringLiteral("HH:mm")));
    };
    Debut issue = m_verification.commencer(selection);
    // An answer of Oui asks again with the second argument set to true. That second outcome then
    // goes through the same checks below.
    if (issue == Debut::PlanDelaisse &&
        BoiteMessage::question(this, detention(QStringLiteral(
                                         "Le plan %1 était en cours de vérification par %2 depuis "
                                         "le %3 à %4, mais cette vérification semble avoir été "
                                         "abandonnée.\n\nVoulez-vous la reprendre ?"))) ==
            Reponse::Oui)
        issue = m_verification.commencer(selection, true);
    // A plan held by someone else is refused. On a server the message gets no delay line.
    if (issue == Debut::PlanTenu) {
        // On a file, a program stopped is known once its signal has been missed for a while,
        // as this program watched it.
        const QString delai =
            BaseDonnees::estServeur(m_contexte.base.chemin())
                ? QString()
                : QStringLiteral("\nSi le programme de ce vérificateur a été arrêté, la reprise "
                                 "de sa vérification vous sera proposée dans deux minutes au "
                                 "plus.");
        refuser(detention(QStringLiteral(
                    "Le plan %1 est en cours de vérification par %2 depuis le %3 à %4.")) +
                    delai,
                ui->txtFolio);
        return;
    }
    // Reaching this point means the offer was declined: only the focus moves.
    if (issue == Debut::PlanDelaisse) {
        ui->txtFolio->setFocus();
        return;
    }
    // The first matching entry decides the message and the field to correct.
    for (const Refus& refus : refusDebut()) {
        if (refus.issue == issue) {
            refuser(refus.message, ui.get()->*refus.champ);
            return;
        }
    }
    // Any issue not handled above counts as an accepted start.
    if (issue == Debut::Echec) {
        BoiteMessage::critique(this, m_verification.erreur());
        return;
    }

    ui->txtAnomalie->setText(Verification::formatNumero(m_verification.numeroCourant()));

    // The anomaly settings as the file holds them now.
    Configuration& config = m_contexte.config;
    m_parametres.chargerConfiguration(config);
    ui->txtDossier->setText(config.dossierAnomalies);

    const QString cle = m_verification.cle();
    ui->lblFolio->setText(QStringLiteral("Folio: ") + cle);
    ui->txtNumeroFolio->setText(cle);
    // The frames follow the mode the verification reports after the start.
    Etat_Controles(m_verification.mode());

    // Anomalies kept from an interrupted verification are announced. Exactly one gets the singular
    // message, and two or more give the count and name the last one.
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
        // Cleared only in the shared configuration in memory. The INI file is not written here.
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

void frmFolio::creerAnomalie()
{
    // A negative value means the field holds no usable number, so no creation is attempted.
    if (Verification::valeurNumerique(ui->txtAnomalie->text()) < 0)
        return;
    switch (m_verification.creerAnomalie()) {
    case VerificationEnCours::Creation::Limite:
        BoiteMessage::information(
            this, QStringLiteral("Impossible de créer l'anomalie: la commune a atteint le nombre "
                                 "maximum d'anomalies (%1).")
                      .arg(Regles::Maximum16));
        return;
    case VerificationEnCours::Creation::DejaVerifie: {
        // Recorded meanwhile by another checker: nothing is left to do on it.
        BoiteMessage::information(this, MessageDejaVerifie);
        // The plan is released and the window returns to selection. A failed release is shown
        // after the return.
        const Ecriture<> liberee = m_verification.abandonner();
        revenirSelection();
        if (!liberee)
            BoiteMessage::exclamation(this, liberee.erreur());
        return;
    }
    case VerificationEnCours::Creation::PlanPerdu:
        // Another checker's plan now: nothing was written, and nothing is left to do on it.
        BoiteMessage::information(this, m_verification.erreur());
        revenirSelection();
        return;
    case VerificationEnCours::Creation::Echec:
        // Not stored: the number is not used and the plan can still be left.
        BoiteMessage::critique(this, m_verification.erreur());
        return;
    case VerificationEnCours::Creation::Creee:
        // A stored anomaly may come with a notice, which is shown only when it is not empty.
        if (!m_verification.avis().isEmpty())
            BoiteMessage::information(this, m_verification.avis());
        break;
    }
    // The field follows the verification's current number, which the creation has moved on.
    ui->txtAnomalie->setText(Verification::formatNumero(m_verification.numeroCourant()));
    Etat_Controles(m_verification.mode());
    ui->cmdOuvrir->setFocus();
}

void frmFolio::changerNumeroAnomalie(BoutonPlusMoins sens)
{
    const int valeur = Verification::valeurNumerique(ui->txtAnomalie->text());
    // numeroVoisin is asked for the next number when the argument is true, the previous one
    // otherwise. Getting the same value back means there is no neighbour, and nothing changes.
    const int nouveau = Verification::numeroVoisin(valeur, sens == BoutonPlusMoins::Suivante);
    if (nouveau == valeur)
        return;
    m_verification.definirNumeroCourant(nouveau);
    ui->txtAnomalie->setText(Verification::formatNumero(nouveau));
}

void frmFolio::enregistrerPlanVerifie()
{
    // Works only during a verification. The confirmation shows the plan and its count of
    // anomalies.
    if (m_verification.mode() == Mode::SelectionPlan)
        return;
    if (BoiteMessage::question(this, QStringLiteral("Numéro du plan: ") + ui->txtNumeroFolio->text() +
                                         QStringLiteral("\nNombre d'anomalies: ") +
                                         QString::number(m_verification.anomaliesPlan()) +
                                         QStringLiteral("\n\nÊtes-vous sûr(e) de la vérification du "
                                                        "plan selectionné ?")) != Reponse::Oui)
        return;

    using Enregistrement = VerificationEnCours::Enregistrement;
    // Enregistre and PlanPerdu return to selection. DejaVerifie, Limite and Echec stay on the
    // plan.
    switch (m_verification.enregistrer()) {
    case Enregistrement::Enregistre:
        if (!m_verification.avis().isEmpty())
            BoiteMessage::information(this, m_verification.avis());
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
    case Enregistrement::PlanPerdu:
        BoiteMessage::information(this, m_verification.erreur());
        revenirSelection();
        return;
    case Enregistrement::Echec:
        BoiteMessage::critique(this, m_verification.erreur());
        break;
    }
    // Not recorded: the checker may try again, or leave the plan with "Autre Plan".
    ui->cmdAutreFolio->setEnabled(true);
    Bouton[BoutonFolio::Fermer]->setEnabled(true);
}

void frmFolio::envoyerFichierAnomalie(VerbeShell verbe)
{
    const bool ouvrir = verbe == VerbeShell::Ouvrir;
    const QString dossier = ui->txtDossier->text();
    // A reference, so the value read from the file is stored in the shared configuration.
    QString& extension =
        ouvrir ? m_contexte.config.extensionOuvrir : m_contexte.config.extensionImprimer;
    // The extension as the file holds it now, once there is a folder to look in.
    if (!dossier.isEmpty())
        extension = m_parametres.lire(ouvrir ? Cle::Ouvrir : Cle::Imprimer);
    // When it refuses, nothing is sent.
    if (!envoiAnomaliePossible(this, verbe, dossier, extension))
        return;
    const QString insee = ui->txtInsee->text().trimmed();
    const QString numero = ui->txtAnomalie->text();
    const ResultatShell resultat =
        envoyerFichier(this, Verification::cheminAnomalie(dossier, insee, numero, extension), verbe,
                       QLatin1Char('[') + extension + QLatin1Char(']'), true);
    // A failed open leaves the focus where it is. A failed print changes nothing.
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

// Rapports, comparison and anomalies are always enabled or disabled together.
void frmFolio::activerListes(bool actif)
{
    for (QPushButton* bouton : {Bouton[BoutonFolio::Rapports], ui->cmdComparaison, ui->cmdAnomalies})
        bouton->setEnabled(actif);
}

void frmFolio::ecrireClesFin()
{
    Parametres::Cles cles{{Cle::Ville, ui->txtInsee->text()}};
    // A minimized window writes no position, so the file keeps the previous one.
    if (!isMinimized())
        cles << Parametres::clesPositionFenetre(pos());
    const int anomalie = Verification::valeurNumerique(ui->txtAnomalie->text());
    // When the anomaly field holds no usable number, the stored key is left as it was.
    if (anomalie >= 0)
        cles.append({Cle::Anomalie, Verification::formatNumero(anomalie)});
    cles.append({Cle::Folio, ui->txtFolio->text().trimmed()});
    cles.append({Cle::Utilisateur, ui->txtUtilisateur->text().trimmed()});
    // One write: on a failing disk the file keeps what it had, and the user knows.
    if (!m_parametres.ecrire(cles))
        m_parametres.signalerEchec(this, Parametres::noms(cles));
}

void frmFolio::closeEvent(QCloseEvent* evenement)
{
    // The order matters. First a verification that cannot be left refuses, then a failed recording
    // asks, then the usual confirmation. Only after all three are the keys written, the base
    // closed and the end signalled.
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
    // Emitted after the event is accepted, so that whoever listens ends the program only on a real
    // close.
    emit programmeTermine();
}
