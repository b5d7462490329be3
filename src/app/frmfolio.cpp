#include "app/frmfolio.h"
#include "ui_frmfolio.h"

#include "about/frmapropos.h"
#include "common/touches.h"
#include "common/contexte.h"
#include "common/emplacements.h"
#include "common/modal.h"
#include "common/partage.h"
#include "app/verification.h"
#include "communes/frmcommunes.h"
#include "correction/frmcorrection.h"
#include "platform/dlgcom.h"
#include "platform/saisie.h"
#include "platform/shell.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "settings/fichierini.h"
#include "settings/frmparametres.h"
#include "settings/parametres.h"
#include "statistics/frmstatistiques.h"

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
const char* const ProprieteAide = "aide";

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
    for (int i = 0; i < 5; ++i) {
        mnuDeRapport[i] = rapports.value(i);
        mnuDeParametres[i] = parametres.value(i);
    }

    // Controls that the user never sees.
    for (QWidget* cache : {static_cast<QWidget*>(ui->cmdRecherche), static_cast<QWidget*>(ui->Command1),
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
    for (int i = 0; i < 5; ++i) {
        if (mnuDeRapport[i] && !mnuDeRapport[i]->isSeparator())
            connect(mnuDeRapport[i], &QAction::triggered, this, [this, i] { mnuDeRapport_Click(i); });
        if (mnuDeParametres[i] && !mnuDeParametres[i]->isSeparator())
            connect(mnuDeParametres[i], &QAction::triggered, this,
                    [this, i] { mnuDeParametres_Click(i); });
    }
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
    const QList<QPair<QWidget*, const char*>> aides = {
        {ui->cmdComparaison, "Comparer les plans existants / traités"},
        {ui->cmdGestionVilles, "Gestion des communes"},
        {ui->cmdAnomalies, "Gestion des fichiers d'anomalies"},
        {ui->cmdParametres, "Règlage des paramètres"},
        {ui->cmdRecherche, "Effectuer une recherche des données"},
        {ui->cmdApropos, "Affiche les informations sur le programme"},
        {ui->cmdAide, "Affiche l'aide"},
        {ui->Bouton_2, "Afficher les rapports"},
        {ui->cmdPlan_0, "Afficher le programme à l'arrière plan"},
        {ui->cmdPlan_1, "Afficher le programme au premier plan"},
        {ui->TXTDate, "Date de vérification"},
        {ui->txtUtilisateur, "Nom du vérificateur"},
        {ui->txtInsee, "Numéro INSEE de la commune selectionnée"},
        {ui->txtFolio, "Numéro du plan"},
        {ui->cmdValiderFolio, "Valider le plan à vérifier"},
        {ui->cmdCorrigerFolio, "Corriger le plan sélectionné"},
        {ui->txtNumeroFolio, "Numéro du plan en cours de vérification"},
        {ui->txtAnomalie, "Numéro d'anomalie en cours"},
        {ui->cmdCreerAnomalie, "Créer l'anomalie"},
        {ui->cmdOuvrir, "Ouvrir le fichier d'anomalie en cours"},
        {ui->cmdImprimer, "Imprimer le fichier d'anomalie en cours"},
        {ui->cmdImprimante, "Configuration de l'imprimante"},
        {ui->cmdAutreFolio, "Sélectionner un autre plan"},
        {ui->Bouton_0, "Marquer le plan selectionné comme vérifié"},
    };
    for (const auto& [controle, texte] : aides)
        controle->setProperty(ProprieteAide, QString::fromUtf8(texte));
    // The window's surface and the frames bring the general hint back.
    for (QWidget* fond : {ui->centralwidget, static_cast<QWidget*>(ui->fraFolio),
                          static_cast<QWidget*>(ui->fraAnomalie)}) {
        fond->setProperty(ProprieteAide, QString::fromUtf8(TexteAide));
        fond->setMouseTracking(true);
    }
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
        const QVariant aide = objet->property(ProprieteAide);
        // A mouse move over a control is the control's business, not the surface's.
        if (aide.isValid() && (evenement->type() == QEvent::Enter ||
                               aide.toString() == QLatin1String(TexteAide)))
            ui->lblAide->setText(aide.toString());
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
    // Placed again once shown, so that the frame's corner is where it was left: a move
    // before the first show may place the client area there instead.
    if (m_positionInitiale) {
        move(*m_positionInitiale);
        m_positionInitiale.reset();
    }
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

QString frmFolio::lireCle(const QString& cle) const
{
    return Ini::lireCle(m_contexte.config.cheminIni, QString::fromLatin1(Ini::Section), cle);
}

void frmFolio::ecrireCle(const QString& cle, const QString& valeur)
{
    Ini::ecrireCle(QString::fromLatin1(Ini::Section), cle, valeur, m_contexte.config.cheminIni);
}

bool frmFolio::charger()
{
    Configuration& config = m_contexte.config;

    // 1-2: the selection frame, today's date, empty fields.
    ui->fraAnomalie->hide();
    ui->fraFolio->show();
    ui->TXTDate->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    ui->TXTDate->setEnabled(true);
    ui->txtFolio->clear();
    ui->txtInsee->clear();
    ui->cboCommunes->clear();

    // 3: the configuration file, recreated when it has gone.
    config.cheminIni = EmplacementsCourants().fichierIni;
    if (!FichierExiste(config.cheminIni))
        Parametres(config.cheminIni).creerDefaut();

    // 4: last checker and position.
    ui->txtUtilisateur->setText(lireCle(QStringLiteral("utilisateur")));
    m_positionInitiale = QPoint(qRound(Ini::nombreEnTete(lireCle(QStringLiteral("gauche"))) / 15.0),
                                qRound(Ini::nombreEnTete(lireCle(QStringLiteral("haut"))) / 15.0));
    move(*m_positionInitiale);

    // 5-7: the database, mandatory.
    config.cheminBase = lireCle(QStringLiteral("bdd"));
    if (config.cheminBase.isEmpty()) {
        BoiteMessage::information(
            nullptr, QStringLiteral("Le chemin d'accès au fichier de données n'a pas été renseigné.\n"
                                    "Saisissez celui-ci dans la fenêtre suivante."));
        ouvrirParametres(false);
    }
    // A folder or an unreadable file is not "missing": the database says what is wrong.
    if (config.cheminBase.isEmpty() || !QFileInfo::exists(config.cheminBase)) {
        BoiteMessage::exclamation(nullptr, QStringLiteral("Le fichier de donnée n'a pas été trouvé.\n<") +
                                               config.cheminBase + QStringLiteral(">\n\n") +
                                               MessageFinProgramme);
        return false;
    }
    if (!m_contexte.base.ouvrir(config.cheminBase)) {
        BoiteMessage::exclamation(nullptr, m_contexte.base.derniereErreur() + QStringLiteral("\n\n") +
                                               MessageFinProgramme);
        return false;
    }

    // 8: the commune names, blank ones left out; nothing selected.
    {
        const QSignalBlocker bloqueur(ui->cboCommunes);
        for (const Commune& commune : m_contexte.base.communes())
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

    // 9: kept above the other windows.
    cmdPlan[0]->show();
    cmdPlan[1]->hide();
    PremierPlan(this, true);

    // 10-12: the last commune back.
    ui->cmdValiderFolio->setEnabled(false);
    ui->cmdCorrigerFolio->setEnabled(false);
    const QString ville = lireCle(QStringLiteral("ville"));
    if (!ville.isEmpty()) {
        ui->txtInsee->setText(ville);
        Command1_Click();
    }
    Bouton[0]->setEnabled(false);

    // 13-14: the other settings; a Pacific database that has gone is forgotten.
    config.extensionOuvrir = lireCle(QStringLiteral("ouvrir"));
    config.extensionImprimer = lireCle(QStringLiteral("imprimer"));
    config.cheminPacific = lireCle(QStringLiteral("bdd_pacific"));
    config.dossierAnomalies = lireCle(QStringLiteral("dossier_anomalies"));
    ui->txtDossier->setText(config.dossierAnomalies);
    if (!config.cheminPacific.isEmpty() && !FichierExiste(config.cheminPacific)) {
        config.cheminPacific.clear();
        ecrireCle(QStringLiteral("bdd_pacific"), QString());
    }

    // 15-16
    ui->lblAide->setText(QString::fromUtf8(TexteAide));
    Etat_Controles(Mode::SelectionPlan);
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
        {{ui->cmdGestionVilles, ui->cmdParametres}, {Etat::Actif, Etat::Inactif, Etat::Inactif}},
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
    if (!ui->fraFolio->isHidden())
        return Mode::SelectionPlan;
    return Bouton[1]->isEnabled() ? Mode::Verification : Mode::VerificationAnomalie;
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
    const auto commune = m_contexte.base.communeParLibelle(ui->cboCommunes->currentText().trimmed());
    if (commune && !commune->numero.trimmed().isEmpty())
        ui->txtInsee->setText(commune->numero);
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
    const auto commune = m_contexte.base.communeParNumero(numero);
    if (!commune || commune->libelle.trimmed().isEmpty())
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
    const int curseur = ui->txtFolio->cursorPosition();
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
        ouvrirListeCommunes(QStringLiteral("1"));
        break;
    case 2:
        ouvrirListeCommunes(QStringLiteral("2"));
        break;
    case 4:
        if (FichierExiste(pacific)) {
            ouvrirListeCommunes(QStringLiteral("4"));
        } else {
            const QString question =
                pacific.isEmpty()
                    ? QStringLiteral("L'accès au fichier de données de Pacific <assemb.mdb> n'a "
                                     "pas été défini.\nDésirez-vous le définir maintenant ?")
                    : QStringLiteral("Impossible d'afficher le rapport des anomalies de la base "
                                     "Pacific.\nLe fichier de données de Pacific <assemb.mdb> doit "
                                     "normalement se trouver dans le dossier:\n") +
                          pacific + QStringLiteral("\n\nDésirez-vous le redéfinir maintenant ?");
            if (BoiteMessage::question(this, question) != Reponse::Non)
                ouvrirParametres(false);
        }
        break;
    default:
        break;
    }
}

void frmFolio::mnuDeParametres_Click(int index)
{
    Configuration& config = m_contexte.config;
    switch (index) {
    case 0: {
        cDlgCom dialogue;
        dialogue.setParent(this);
        dialogue.setDialogTitle(QStringLiteral(
            "Selectionnez le dossier dans lequel sont stockées les fichiers d'anomalies:"));
        if (!dialogue.ShowOpenFolder())
            return;
        // Kept as chosen: on a file system that minds letter case, the folder in lower
        // case would be another folder.
        const QString dossier = dialogue.Folder();
        ui->txtDossier->setText(dossier);
        config.dossierAnomalies = dossier;
        ecrireCle(QStringLiteral("dossier_anomalies"), dossier);
        break;
    }
    case 1:
    case 2: {
        const bool ouvrir = index == 1;
        QString& extension = ouvrir ? config.extensionOuvrir : config.extensionImprimer;
        const QString invite =
            ouvrir ? QStringLiteral("Saisissez l'extension, sans point, des fichiers d'anomalies à "
                                    "ouvrir ou convertir (ex: pdf).")
                   : QStringLiteral("Saisissez l'extension, sans point, des fichiers d'anomalies à "
                                    "imprimer (ex: pdf).");
        bool accepte = false;
        const QString saisie = BoiteSaisie::demander(this, invite, QString::fromLatin1(BoiteMessage::Titre),
                                                     extension, &accepte);
        // Nothing left once cleaned ("." alone) is no extension: nothing changes.
        const QString nettoyee = Verification::nettoyerExtension(saisie);
        if (!accepte || nettoyee.isEmpty())
            return;
        extension = nettoyee;
        ecrireCle(ouvrir ? QStringLiteral("ouvrir") : QStringLiteral("imprimer"), nettoyee.toLower());
        break;
    }
    case 4: {
        cDlgCom dialogue;
        dialogue.setParent(this);
        dialogue.setDialogTitle(QStringLiteral(
            "Selectionnez le dossier dans lequel se trouve le fichier de données de Pacific "
            "<assemb.mdb>. Généralement, il s'agit du dossier [c:\\program files\\pacific\\base]:"));
        if (!dialogue.ShowOpenFolder())
            return;
        const QString chemin = QDir(dialogue.Folder()).filePath(QStringLiteral("assemb.mdb"));
        if (FichierExiste(chemin)) {
            config.cheminPacific = chemin;
        } else {
            BoiteMessage::information(this, QStringLiteral("Le fichier <assemb.mdb> ne se trouve pas "
                                                           "dans le dossier sélectionné."));
            config.cheminPacific.clear();
        }
        ecrireCle(QStringLiteral("bdd_pacific"), config.cheminPacific);
        break;
    }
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
    frmStatistiques fenetre(this);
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
    using Verification::EtatDate;
    const QString messageLongueur = QStringLiteral(
        "Veuillez saisir une date de vérification sur 10 caractères au format JJ/MM/AAAA.");
    switch (Verification::verifierDate(ui->TXTDate->text())) {
    case EtatDate::Vide:
    case EtatDate::Longueur:
        refuser(messageLongueur, ui->TXTDate);
        return;
    case EtatDate::Invalide:
        refuser(QStringLiteral("La date de vérification est incorrecte. (format requis: JJ/MM/AAAA)"),
                ui->TXTDate);
        return;
    case EtatDate::Caracteres:
        refuser(QStringLiteral("Veuillez saisir une date de vérification au format JJ/MM/AAAA."),
                ui->TXTDate);
        return;
    case EtatDate::Valide:
        break;
    }

    const QString insee = ui->txtInsee->text().trimmed();
    const auto commune = m_contexte.base.communeParNumero(insee);
    if (!commune) {
        refuser(QStringLiteral("Le numéro de commune que vous avez saisi n'existe pas.\n"
                               "Si il s'agit d'une nouvelle commune, veuillez appuyez sur le bouton "
                               "situé à droite de la liste des communes afin de l'enregistrer."),
                ui->txtInsee);
        return;
    }
    const QString cle = insee + ui->txtFolio->text().trimmed();
    if (m_contexte.base.planExiste(cle)) {
        refuser(QStringLiteral("Le folio selectionné a déjà été vérifié."), ui->txtFolio);
        return;
    }

    // 7-8: the commune's counters, held until the plan is recorded.
    AnomaliesPlan = 0;
    AnomaliesCommune = commune->anomalies;
    NombreFolios = commune->nombreFolios;
    FoliosAnomalies = commune->foliosAnomalies;
    ui->txtAnomalie->setText(Verification::formatNumero(AnomaliesCommune));

    // 9: the anomaly settings as the file holds them now.
    Configuration& config = m_contexte.config;
    config.dossierAnomalies = lireCle(QStringLiteral("dossier_anomalies"));
    ui->txtDossier->setText(config.dossierAnomalies);
    config.extensionOuvrir = lireCle(QStringLiteral("ouvrir"));
    config.extensionImprimer = lireCle(QStringLiteral("imprimer"));

    // 10-11
    ui->lblFolio->setText(QStringLiteral("Folio: ") + cle);
    ui->txtNumeroFolio->setText(cle);
    Etat_Controles(Mode::Verification);

    // 12: the verification goes on without the files.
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
    const QString insee = ui->txtInsee->text().trimmed();
    // Rows stored by a verification that was never recorded are counted too: a number is
    // never handed out twice.
    const int numero = Verification::prochainNumeroAnomalie(
        AnomaliesCommune, m_contexte.base.plusGrandNumeroAnomalie(insee));
    if (numero > BaseDonnees::CompteurMaximum || AnomaliesPlan >= BaseDonnees::CompteurMaximum) {
        BoiteMessage::information(
            this, QStringLiteral("Impossible de créer l'anomalie: la commune a atteint le nombre "
                                 "maximum d'anomalies (%1).")
                      .arg(BaseDonnees::CompteurMaximum));
        return;
    }

    Anomalie anomalie;
    anomalie.numero = Verification::identifiantAnomalie(insee, numero);
    anomalie.commune = ui->cboCommunes->currentText();
    anomalie.plan = ui->txtNumeroFolio->text();
    anomalie.date = Verification::lireDate(ui->TXTDate->text());
    anomalie.verificateur = ui->txtUtilisateur->text();
    anomalie.insee = insee;
    if (!m_contexte.base.insererAnomalie(anomalie)) {
        // Not stored: the number is not used and the plan can still be left.
        BoiteMessage::critique(this, m_contexte.base.derniereErreur());
        return;
    }

    ui->txtAnomalie->setText(Verification::formatNumero(numero));
    AnomaliesCommune = numero;
    ++AnomaliesPlan;
    Etat_Controles(Mode::VerificationAnomalie);
    ui->cmdOuvrir->setFocus();
}

void frmFolio::cmdPlusMoins_Click(int index)
{
    const int valeur = Verification::valeurNumerique(ui->txtAnomalie->text());
    if (index == 1 && valeur >= 0 && valeur < BaseDonnees::CompteurMaximum)
        ui->txtAnomalie->setText(Verification::formatNumero(valeur + 1));
    else if (index == 0 && valeur >= 1)
        ui->txtAnomalie->setText(Verification::formatNumero(valeur - 1));
}

void frmFolio::enregistrerPlanVerifie()
{
    if (ui->txtFolio->text().trimmed().size() < 6) {
        refuser(QStringLiteral("Saisissez un numéro de plan valide sur 5 caractères: rivoli + numéro plan"),
                ui->txtFolio);
        return;
    }
    if (ui->txtInsee->text().trimmed().size() < 5) {
        refuser(QStringLiteral("Saisissez un numéro de commune valide de 5 caractères minimum: "
                               "département + insee"),
                ui->txtInsee);
        return;
    }
    const QString date = ui->TXTDate->text().trimmed();
    const QDate jour = Verification::lireDate(date);
    if (date.size() < 10 || !jour.isValid() || date.at(2) != QLatin1Char('/') ||
        date.at(5) != QLatin1Char('/')) {
        refuser(QStringLiteral("Saisissez une date valide au format: JJ/MM/AAAA"), ui->TXTDate);
        return;
    }
    if (BoiteMessage::question(this, QStringLiteral("Numéro du plan: ") + ui->txtNumeroFolio->text() +
                                         QStringLiteral("\nNombre d'anomalies: ") +
                                         QString::number(AnomaliesPlan) +
                                         QStringLiteral("\n\nÊtes-vous sûr(e) de la vérification du "
                                                        "plan selectionné ?")) != Reponse::Oui)
        return;

    const QString insee = ui->txtInsee->text().trimmed();
    Plan plan;
    plan.nom = insee + ui->txtFolio->text().trimmed();
    plan.date = jour;
    plan.commune = insee;
    plan.verificateur = ui->txtUtilisateur->text().trimmed();
    plan.anomalies = qint16(AnomaliesPlan);
    const bool avecAnomalie = !Bouton[1]->isEnabled();
    Compteurs compteurs;
    compteurs.anomalies = AnomaliesCommune;
    compteurs.nombreFolios = NombreFolios + 1;
    compteurs.foliosAnomalies = FoliosAnomalies + (avecAnomalie ? 1 : 0);
    if (!m_contexte.base.enregistrerPlan(plan, compteurs)) {
        // Nothing stored: the checker stays on the plan and may try again.
        BoiteMessage::critique(this, m_contexte.base.derniereErreur());
        return;
    }
    NombreFolios = compteurs.nombreFolios;
    FoliosAnomalies = compteurs.foliosAnomalies;

    ui->txtFolio->clear();
    ui->txtNumeroFolio->clear();
    Etat_Controles(Mode::SelectionPlan);
    ui->txtFolio->setFocus();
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
    extension = lireCle(ouvrir ? QStringLiteral("ouvrir") : QStringLiteral("imprimer"));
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
    const QString nom = QDir::toNativeSeparators(fichier);
    switch (ouvrir ? Shell::ouvrir(fichier) : Shell::imprimer(fichier)) {
    case ResultatShell::AucuneApplication:
        BoiteMessage::information(this, QStringLiteral("Aucune application associée avec le type de "
                                                       "fichier [") +
                                            extension + QStringLiteral("]."));
        // Nothing would print what nothing can open.
        if (ouvrir)
            ui->cmdImprimer->setEnabled(false);
        break;
    case ResultatShell::Echec:
        // A launcher that failed is not a file sent.
        BoiteMessage::information(this, QStringLiteral("Le fichier [") + nom +
                                            QStringLiteral("]\nn'a pas pu être envoyé à "
                                                           "l'application associée."));
        break;
    case ResultatShell::Reussi:
        BoiteMessage::information(
            this, (ouvrir ? QStringLiteral("OUVERTURE DU FICHIER D'ANOMALIE")
                          : QStringLiteral("IMPRESSION DU FICHIER D'ANOMALIE")) +
                      QStringLiteral("\n\nLe fichier [") + nom +
                      QStringLiteral("]\na été envoyé à l'application associée."));
        if (ouvrir)
            ui->cmdImprimer->setFocus();
        else
            ui->cmdCreerAnomalie->setFocus();
        break;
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

// The comparison, anomaly files and report windows are not built yet; their buttons and
// menu entries already make their checks and land here.
void frmFolio::ouvrirComparaison() {}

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

void frmFolio::ouvrirAnomalies() {}

void frmFolio::ouvrirCorrection()
{
    frmCorrection fenetre(m_contexte, ui->txtInsee->text(), ui->txtFolio->text(),
                          ui->cboCommunes->currentText(), this);
    if (!fenetre.planTrouve()) {
        BoiteMessage::information(this, QStringLiteral("Le folio que vous désirez corriger, soit "
                                                       "n'existe pas\nou bien n'a pas encore été "
                                                       "vérifié."));
        return;
    }
    connect(&fenetre, &frmCorrection::planCorrige, this, [this] {
        ui->txtFolio->clear();
        suivreListe();
        ui->cmdGestionVilles->setEnabled(true);
        ui->cmdParametres->setEnabled(true);
    });
    Modal::executer(fenetre);
    ui->txtFolio->setFocus();
}

void frmFolio::ouvrirRapportPlans() {}
void frmFolio::ouvrirListeCommunes(const QString& genre)
{
    Q_UNUSED(genre);
}

void frmFolio::ouvrirParametres(bool premiereUtilisation)
{
    frmParametres fenetre(m_contexte, premiereUtilisation, isVisible() ? this : nullptr);
    Modal::executer(fenetre);
    ui->txtDossier->setText(m_contexte.config.dossierAnomalies);
}

void frmFolio::ouvrirApropos()
{
    AfficherApropos(this);
}

void frmFolio::ecrireClesFin()
{
    ecrireCle(QStringLiteral("ville"), ui->txtInsee->text());
    if (!isMinimized()) {
        ecrireCle(QStringLiteral("gauche"), QString::number(x() * 15));
        ecrireCle(QStringLiteral("haut"), QString::number(y() * 15));
    }
    const int anomalie = Verification::valeurNumerique(ui->txtAnomalie->text());
    if (anomalie >= 0)
        ecrireCle(QStringLiteral("anomalie"), Verification::formatNumero(anomalie));
    ecrireCle(QStringLiteral("folio"), ui->txtFolio->text().trimmed());
    ecrireCle(QStringLiteral("utilisateur"), ui->txtUtilisateur->text().trimmed());
}

void frmFolio::closeEvent(QCloseEvent* evenement)
{
    if (!Bouton[1]->isEnabled()) {
        BoiteMessage::information(this, QStringLiteral("Impossible de quitter le programme. Un folio "
                                                       "est en cours de vérification."));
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
