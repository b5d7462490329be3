// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingswindow/frmparametres.h"
#include "settings/parametres.h"
#include "ui_frmparametres.h"

#include "common/contexte.h"
#include "common/emplacements.h"
#include "common/enregistrement.h"
#include "common/fichierspropres.h"
#include "common/partage.h"
#include "common/touches.h"
#include "data/basedonnees.h"
#include "platform/dlgcom.h"
#include "platform/messages.h"
#include "settings/fichierini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLayout>
#include <QSaveFile>

const QString frmParametres::CheminPacificPropose =
    QStringLiteral("c:\\program files\\pacific\\base\\assemb.mdb");
const QString frmParametres::DossierPacificPropose =
    QStringLiteral("c:\\program files\\pacific\\assemb\\out");

namespace {

const QString NomBase = QStringLiteral("planorama.mdb");
const QString NomBasePacific = QStringLiteral("assemb.mdb");


// Adds a trailing '/' unless the folder already ends with either separator, so that the file names
// above can be appended directly: "C:/data" gives "C:/data/", while "C:\data\" is returned
// unchanged.
QString avecSeparateur(QString dossier)
{
    if (!dossier.endsWith(QLatin1Char('/')) && !dossier.endsWith(QLatin1Char('\\')))
        dossier += QLatin1Char('/');
    return dossier;
}

// The Windows paths only mean something where they are absolute; elsewhere they would
// be looked up relative to the current folder.
bool cheminPacificExiste(const QString& chemin, bool dossier)
{
    if (!QFileInfo(chemin).isAbsolute())
        return false;
    // `dossier` selects the test: a folder must be a directory, and a file must pass the shared
    // FichierExiste().
    return dossier ? QFileInfo(chemin).isDir() : FichierExiste(chemin);
}

// Copies through a temporary file of the destination folder, so that an existing
// destination is only replaced by a complete copy.
Ecriture<> copierFichier(const QString& source, const QString& destination)
{
    // The source is opened first, so a missing or unreadable source fails before any temporary
    // file is created in the destination folder.
    QFile entree(source);
    if (!entree.open(QIODevice::ReadOnly))
        return Ecriture<>::echec(entree.errorString());
    QSaveFile sortie(destination);
    if (!sortie.open(QIODevice::WriteOnly))
        return Ecriture<>::echec(raisonEcriture(sortie));
    QByteArray bloc;
    // Reads blocks of 65536 bytes (1 << 16) until read() returns nothing. That happens both at the
    // end of the file and on a read error, and the error() check after the loop tells the two
    // apart.
    while (!(bloc = entree.read(1 << 16)).isEmpty()) {
        // A short write, on a full disk for instance, cancels the QSaveFile, so the existing
        // destination stays as it was.
        if (sortie.write(bloc) != bloc.size()) {
            sortie.cancelWriting();
            return Ecriture<>::echec(raisonEcriture(sortie));
        }
    }
    // Without this check, a read error in mid-file would end the loop like an end of file and a
    // truncated copy would be finished.
    if (entree.error() != QFileDevice::NoError) {
        sortie.cancelWriting();
        return Ecriture<>::echec(entree.errorString());
    }
    // Only here, with every block written and no read error, is the temporary file handed to
    // terminerEcriture(), whose result is the outcome of the copy.
    return terminerEcriture(sortie);
}

QString ligne(const QString& texte)
{
    return texte + QLatin1Char('\n');
}

const QString MessageMotDePasse = QStringLiteral(
    "L'adresse du serveur ne doit pas contenir de mot de passe: il serait enregistré en clair "
    "dans le fichier de paramètres.\n"
    "Indiquez le mot de passe dans le fichier ~/.pgpass, dans la variable d'environnement "
    "PGPASSWORD ou dans un fichier de service (pg_service.conf).");

// The plural is used only above one: nombre(0, "plan", "plans") gives "0 plan", and nombre(3,
// "plan", "plans") gives "3 plans".
QString nombre(qint64 n, const char* singulier, const char* pluriel)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n > 1 ? pluriel : singulier));
}

} // namespace

frmParametres::frmParametres(Contexte& contexte, bool premiereUtilisation, QWidget* parent)
    : QDialog(parent), ui(new Ui::frmParametres), m_contexte(contexte)
{
    ui->setupUi(this);
    // The order of the three widgets gives each one its CheminParametres index (Base 0, Pacific 1,
    // Anomalies 2). That is the same index as its browse button on the next line.
    txtBDD = {ui->txtBDD_0, ui->txtBDD_1, ui->txtBDD_2};
    cmdParcourir = {ui->cmdParcourir_0, ui->cmdParcourir_1, ui->cmdParcourir_2};
    Bouton = {ui->Bouton_0, ui->Bouton_1, ui->Bouton_2};

    // Each lambda receives the enum value of its button, so one handler serves all three browse
    // buttons and another serves all three bottom buttons.
    cmdParcourir.relier(&QPushButton::clicked, this, [this](CheminParametres c) { parcourir(c); });
    Bouton.relier(&QPushButton::clicked, this, [this](BoutonParametres b) { clicBouton(b); });
    connect(ui->cmdCopier, &QPushButton::clicked, this, &frmParametres::copierBaseVide);

    InstallerTouches(this, QStringLiteral("parametres.htm"));

    // On first use the fields get proposed values; otherwise they get the INI file's values.
    // Either way, nothing is written until Enregistrer.
    if (premiereUtilisation)
        proposerParametres();
    else
        lireParametres();

    // The information labels wrap: their height follows from the width, which the
    // window's own size does not do by itself.
    layout()->activate();
    // The width is at least what the layout needs. heightForWidth() then gives the height at that
    // width, and setFixedSize() keeps the user from resizing, so the wrapped labels keep that
    // height.
    const int largeur = qMax(width(), minimumSizeHint().width());
    setFixedSize(largeur, heightForWidth(largeur));
    CentrerAuPremierAffichage(this);
}

frmParametres::~frmParametres() = default;

// Reads from the INI path held in the configuration, so a missing key leaves its field empty. The
// literal key names are the same strings as Cle::Bdd, Cle::BddPacific, Cle::DossierAnomalies,
// Cle::Ouvrir and Cle::Imprimer.
void frmParametres::lireParametres()
{
    const QString& ini = m_contexte.config.cheminIni;
    const QString section = QString::fromLatin1(Ini::Section);
    txtBDD[CheminParametres::Base]->setText(Ini::lireCle(ini, section, QStringLiteral("bdd")));
    txtBDD[CheminParametres::Pacific]->setText(Ini::lireCle(ini, section, QStringLiteral("bdd_pacific")));
    txtBDD[CheminParametres::Anomalies]->setText(Ini::lireCle(ini, section, QStringLiteral("dossier_anomalies")));
    ui->txtOuvrir->setText(Ini::lireCle(ini, section, QStringLiteral("ouvrir")));
    ui->txtImprimer->setText(Ini::lireCle(ini, section, QStringLiteral("imprimer")));
}

// The first use proposes a value for each setting the file leaves empty; a value the file
// holds (a file prepared for the office) is shown as it is.
void frmParametres::proposerParametres()
{
    lireParametres();
    // A field holding only blanks counts as empty and is overwritten. A field with any text keeps
    // it.
    const auto proposer = [](QLineEdit* champ, const QString& valeur) {
        if (champ->text().trimmed().isEmpty())
            champ->setText(valeur);
    };
    proposer(txtBDD[CheminParametres::Base], EmplacementsCourants().baseProposee());
    // An empty proposal leaves the field empty, so on a machine without these paths the user must
    // browse to them or type them.
    proposer(txtBDD[CheminParametres::Pacific], cheminPacificExiste(CheminPacificPropose, false) ? CheminPacificPropose
                                                                          : QString());
    proposer(txtBDD[CheminParametres::Anomalies], cheminPacificExiste(DossierPacificPropose, true) ? DossierPacificPropose
                                                                          : QString());
    proposer(ui->txtOuvrir, QStringLiteral("pdf"));
    proposer(ui->txtImprimer, QStringLiteral("pdf"));
}

void frmParametres::parcourir(CheminParametres chemin)
{
    // Indexed by CheminParametres, so the titles must stay in the enum's order: Base, Pacific,
    // Anomalies.
    static const Rangee<CheminParametres, QString, 3> titres = {
        QStringLiteral("Sélectionnez le dossier dans lequel doit se trouver le fichier de "
                       "données du programme <planorama.mdb>:"),
        QStringLiteral("Sélectionnez le dossier dans lequel doit se trouver le fichier de "
                       "données de Pacific <assemb.mdb>:"),
        QStringLiteral("Selectionnez le dossier dans lequel sont stockées les fichiers "
                       "d'anomalies de Pacific:"),
    };
    cDlgCom dialogue;
    dialogue.setParent(this);
    dialogue.setDialogTitle(titres[chemin]);
    dialogue.ShowOpenFolder();
    // With no folder chosen the field keeps its text.
    if (dialogue.Folder().isEmpty())
        return;
    const QString dossier = avecSeparateur(dialogue.Folder());

    switch (chemin) {
    case CheminParametres::Base:
        // For the two databases, the field is set only when the expected file is in the chosen
        // folder. Otherwise the user is told, and the field keeps its previous value.
        if (FichierExiste(dossier + NomBase))
            txtBDD[CheminParametres::Base]->setText(dossier + NomBase);
        else
            BoiteMessage::information(this, QStringLiteral("Le dossier sélectionné ne contient pas "
                                                           "le fichier de données du programme "
                                                           "<planorama.mdb>"));
        break;
    case CheminParametres::Pacific:
        if (FichierExiste(dossier + NomBasePacific))
            txtBDD[CheminParametres::Pacific]->setText(dossier + NomBasePacific);
        else
            BoiteMessage::information(this, QStringLiteral("Le dossier sélectionné ne contient pas "
                                                           "le fichier de données de Pacific "
                                                           "<assemb.mdb>"));
        break;
    case CheminParametres::Anomalies:
        // The anomalies folder is taken as chosen, with the trailing separator added above.
        // enregistrer() removes that separator before saving.
        txtBDD[CheminParametres::Anomalies]->setText(dossier);
        break;
    }
}

void frmParametres::copierBaseVide()
{
    // With a server's address in the field, the copy goes to that server.
    const QString serveur = txtBDD[CheminParametres::Base]->text().trimmed();
    // estServeur() decides on the trimmed text of the field alone. This happens before any folder
    // is asked for, so a server address never opens the folder dialog.
    if (BaseDonnees::estServeur(serveur)) {
        copierVersServeur(serveur);
        return;
    }
    cDlgCom dialogue;
    dialogue.setParent(this);
    dialogue.setDialogTitle(QStringLiteral("Sélectionnez le dossier dans lequel doit être copié "
                                           "le fichier de données du programme:"));
    dialogue.ShowOpenFolder();
    if (dialogue.Folder().isEmpty())
        return;
    const QString destination = avecSeparateur(dialogue.Folder()) + NomBase;
    // The database the program keeps: beside it, or the user's copy once installed.
    const QString source = EmplacementsCourants().baseProposee();

    if (!FichierExiste(source)) {
        BoiteMessage::exclamation(this,
                                  QStringLiteral("Impossible de copier le fichier de données du "
                                                 "programme.\nCelui-ci est introuvable."));
        return;
    }
    // exists() comes first because canonicalFilePath() is empty for a path that does not exist.
    // Comparing canonical paths catches the same file reached under another spelling or through a
    // link, which a copy onto itself would destroy.
    const QFileInfo infoDestination(destination);
    if (infoDestination.exists() &&
        infoDestination.canonicalFilePath() == QFileInfo(source).canonicalFilePath()) {
        BoiteMessage::exclamation(
            this, QStringLiteral("Impossible de copier le fichier de données du programme.\n"
                                 "Le dossier sélectionné contient déjà ce fichier de données : "
                                 "choisissez un autre dossier."));
        return;
    }
    // The database in use, the INI file and their like are never replaced by the copy,
    // which goes where the check found the file.
    Configuration enUsage = m_contexte.config;
    // The first check uses the paths of the configuration. When it allows the copy and a database
    // is open, a second check runs with the open database's path in place of cheminBase, so a copy
    // onto the database actually open is refused too.
    CibleEcriture cible = cibleEcriture(destination, enUsage);
    if (cible.permise() && m_contexte.base.estOuverte()) {
        enUsage.cheminBase = m_contexte.base.chemin();
        cible = cibleEcriture(destination, enUsage);
    }
    if (!cible.permise()) {
        BoiteMessage::exclamation(this, cible.refus);
        return;
    }
    // The copy writes to cible.chemin(), the path the check resolved, while the error message and
    // the field show the destination as chosen.
    if (const Ecriture<> copie = copierFichier(source, cible.chemin()); !copie) {
        BoiteMessage::exclamation(
            this, QStringLiteral("Impossible de copier le fichier de données du programme "
                                 "dans le dossier sélectionné.\n"
                                 "Vérifiez que ce dossier existe et que vous pouvez y écrire.\n") +
                      destination + QLatin1Char('\n') + copie.erreur());
        return;
    }
    // The field is filled only after a successful copy, so a failed copy leaves the previous path.
    // Nothing reaches the INI file until Enregistrer.
    txtBDD[CheminParametres::Base]->setText(destination);
}

void frmParametres::copierVersServeur(const QString& uri)
{
    // Checked before anything is read or asked, with the same message as accepterServeur(), and
    // the focus goes back to the field.
    if (BaseDonnees::contientMotDePasse(uri)) {
        refuser(txtBDD[CheminParametres::Base], MessageMotDePasse);
        return;
    }
    const QString source = m_contexte.config.cheminBase;
    // The data comes from the database in use (config.cheminBase), not from the field. An empty
    // path, or one that is itself a server, has no file to copy from.
    if (source.isEmpty() || BaseDonnees::estServeur(source)) {
        BoiteMessage::exclamation(this, QStringLiteral("Impossible de copier vers le serveur: la "
                                                       "base de données actuelle n'est pas un "
                                                       "fichier."));
        return;
    }
    const QString destination = BaseDonnees::nomAffichable(uri);
    // Any answer but Oui cancels the copy, before anything is sent to the server.
    if (BoiteMessage::question(this, QStringLiteral("Copier toutes les données du fichier %1 dans "
                                                    "la base %2 du serveur ?\nCette base doit être "
                                                    "vide.")
                                         .arg(BaseDonnees::nomAffichable(source), destination),
                               Reponse::Non) != Reponse::Oui)
        return;
    // On success the result holds a BilanCopie with the numbers of communes, plans and anomalies
    // copied, which the message below shows.
    const Ecriture<BilanCopie> copie = BaseDonnees::copierVersServeur(source, uri);
    if (!copie) {
        BoiteMessage::exclamation(this, copie.erreur());
        return;
    }
    const BilanCopie& bilan = *copie;
    // The copy changes neither the field nor the INI file: the user still has to save, as the
    // message says.
    BoiteMessage::information(
        this, QStringLiteral("La copie est terminée: %1, %2 et %3 copiés dans la base %4.\n"
                             "Enregistrez les paramètres puis redémarrez le programme pour "
                             "travailler sur le serveur.")
                  .arg(nombre(bilan.villes, "commune", "communes"),
                       nombre(bilan.plans, "plan", "plans"),
                       nombre(bilan.anomalies, "anomalie", "anomalies"), destination));
}

bool frmParametres::accepterServeur(const QString& uri)
{
    if (BaseDonnees::contientMotDePasse(uri)) {
        refuser(txtBDD[CheminParametres::Base], MessageMotDePasse);
        return false;
    }
    // A database that verifier() accepts is taken at once. Any other outcome leaves its error in
    // `erreur` for the message below.
    const Ecriture<> verifiee = BaseDonnees::verifier(uri);
    if (verifiee)
        return true;
    QString erreur = verifiee.erreur();
    // Only the Vide state offers to create the tables. Every other failure goes straight to
    // refuser() with verifier()'s message.
    if (verifiee.etat() == EtatEcriture::Vide) {
        if (BoiteMessage::question(this, QStringLiteral("La base de données %1 du serveur ne "
                                                        "contient pas encore les tables de "
                                                        "PLANORAMA.\nVoulez-vous les y créer ?")
                                             .arg(BaseDonnees::nomAffichable(uri))) !=
            Reponse::Oui) {
            // Refusing the creation returns to the field without showing a message.
            txtBDD[CheminParametres::Base]->setFocus();
            return false;
        }
        // When the creation fails, its own error replaces the verification's in the message.
        const Ecriture<> creee = BaseDonnees::creer(uri);
        if (creee)
            return true;
        erreur = creee.erreur();
    }
    refuser(txtBDD[CheminParametres::Base], erreur);
    return false;
}

void frmParametres::clicBouton(BoutonParametres bouton)
{
    // Saving does not close the window: only Annuler calls reject(), and enregistrer()'s result is
    // not used here.
    switch (bouton) {
    case BoutonParametres::Aide:
        AfficherAide(this, QStringLiteral("parametres.htm"));
        break;
    case BoutonParametres::Enregistrer:
        enregistrer();
        break;
    case BoutonParametres::Annuler:
        reject();
        break;
    }
}


void frmParametres::refuser(QLineEdit* champ, const QString& texte)
{
    // The message comes first, then the focus goes back to the field at fault so the user can
    // correct it.
    BoiteMessage::information(this, texte);
    champ->setFocus();
}

bool frmParametres::enregistrer()
{
    // Each field is trimmed and the trimmed text is written back, so the text the user sees is the
    // text that is checked and stored.
    txtBDD[CheminParametres::Base]->setText(txtBDD[CheminParametres::Base]->text().trimmed());
    const QString base = txtBDD[CheminParametres::Base]->text();
    if (base.isEmpty()) {
        refuser(txtBDD[CheminParametres::Base], QStringLiteral("Le chemin d'accès au fichier de données du programme "
                                          "<planorama.mdb> est obligatoire.\n"
                                          "Veuillez saisir celui-ci."));
        return false;
    }
    // A server is tried by connecting; a folder or a file that cannot be read is no
    // database either.
    if (BaseDonnees::estServeur(base)) {
        // accepterServeur() may create the tables on the server after asking. When it returns
        // false it has already told the user, or the user declined the creation.
        if (!accepterServeur(base))
            return false;
    } else if (!FichierExiste(base) || !QFileInfo(base).isReadable()) {
        refuser(txtBDD[CheminParametres::Base], QStringLiteral("Le chemin d'accès au fichier de données du programme "
                                          "<planorama.mdb> est incorrect.\n"
                                          "Le fichier n'existe pas à cet emplacement. Veuillez "
                                          "saisir celui-ci."));
        return false;
    }

    txtBDD[CheminParametres::Pacific]->setText(txtBDD[CheminParametres::Pacific]->text().trimmed());
    const QString pacific = txtBDD[CheminParametres::Pacific]->text();
    // The Pacific database is optional: an empty path passes, and only a path that is not empty
    // must name an existing file.
    if (!pacific.isEmpty() && !FichierExiste(pacific)) {
        refuser(txtBDD[CheminParametres::Pacific], QStringLiteral("Le chemin d'accès au fichier de données de Pacific "
                                          "<assemb.mdb> est incorrect.\n"
                                          "Le fichier n'existe pas à cet emplacement. Veuillez "
                                          "saisir celui-ci."));
        return false;
    }

    ui->txtOuvrir->setText(ui->txtOuvrir->text().trimmed());
    ui->txtImprimer->setText(ui->txtImprimer->text().trimmed());
    // For example, "/data/anomalies/" becomes "/data/anomalies", while "/" stays "/" because its
    // size is 1.
    QString dossier = txtBDD[CheminParametres::Anomalies]->text().trimmed();
    // The root folder keeps its separator: without it the path would be empty.
    if (dossier.size() > 1 &&
        (dossier.endsWith(QLatin1Char('/')) || dossier.endsWith(QLatin1Char('\\'))))
        dossier.chop(1);
    txtBDD[CheminParametres::Anomalies]->setText(dossier);
    // A file is no folder of anomaly files, although the shared test accepts one.
    if (!dossier.isEmpty() && !QFileInfo(dossier).isDir()) {
        refuser(txtBDD[CheminParametres::Anomalies], QStringLiteral("Le chemin d'accès au dossier des fichiers d'anomalies "
                                          "du programme Pacific est incorrect.\n"
                                          "Ce dossier n'existe pas à cet emplacement. Veuillez "
                                          "saisir celui-ci."));
        return false;
    }
    const QString ouvrir = ui->txtOuvrir->text();
    const QString imprimer = ui->txtImprimer->text();

    Configuration& config = m_contexte.config;
    Parametres parametres(config.cheminIni);
    // The struct holds references: `valeur` to the local strings just checked, and `memoire` to
    // the configuration's fields. Making the array const does not make the referenced
    // configuration const, so the loop below can assign through `memoire`.
    const struct {
        const char* cle;
        const QString& valeur;
        QString& memoire;
    } ecritures[] = {
        {Cle::Bdd, base, config.cheminBase},
        {Cle::BddPacific, pacific, config.cheminPacific},
        {Cle::DossierAnomalies, dossier, config.dossierAnomalies},
        {Cle::Ouvrir, ouvrir, config.extensionOuvrir},
        {Cle::Imprimer, imprimer, config.extensionImprimer},
    };
    // The five keys in one write: a full disk or a failing file stores none of them and
    // the file keeps the settings it had. Memory follows the file.
    Parametres::Cles cles;
    // The keys go into the grouped write in the order of the array: bdd, bdd_pacific,
    // dossier_anomalies, ouvrir, imprimer.
    for (const auto& ecriture : ecritures)
        cles.append({ecriture.cle, ecriture.valeur});
    // A file that cannot be created is told as the keys that could not be stored.
    if ((!QFileInfo::exists(config.cheminIni) && !parametres.creerDefaut()) ||
        !parametres.ecrire(cles)) {
        // Reached when a missing file could not be created (ecrire() is then not tried) or when
        // the grouped write failed. Memory is left untouched in both cases.
        parametres.signalerEchec(this, Parametres::noms(cles));
        return false;
    }
    // Memory is updated only after the file has taken all five keys, so the configuration never
    // holds a value the file lacks.
    for (const auto& ecriture : ecritures)
        ecriture.memoire = ecriture.valeur;
    // Emitted after memory is updated, so receivers read the new values from the configuration.
    emit parametresEnregistres();

    QString avertissements;
    // Each empty optional setting adds one warning line. With all four set, only the header and
    // the remark about restarting remain.
    if (pacific.isEmpty())
        avertissements += ligne(QStringLiteral(
            "- Vous ne pourrez pas afficher de rapport détaillé des anomalies car, vous n'avez "
            "pas spécifié le chemin d'accès à la base de données du programme Pacific."));
    if (dossier.isEmpty())
        avertissements += ligne(QStringLiteral(
            "- Vous ne pourrez pas ouvrir ou imprimer de fichiers d'anomalies car, vous n'avez "
            "pas spécifié le chemin d'accès au dossier de ces fichiers."));
    if (ouvrir.isEmpty())
        avertissements += ligne(QStringLiteral(
            "- Vous ne pourrez pas ouvrir de fichiers d'anomalies car, vous n'avez pas spécifié "
            "l'extension de ces fichiers."));
    if (imprimer.isEmpty())
        avertissements += ligne(QStringLiteral(
            "- Vous ne pourrez pas imprimer de fichiers d'anomalies car, vous n'avez pas "
            "spécifié l'extension de ces fichiers."));

    // The remark about restarting is shown on every save, whether or not a database path changed.
    BoiteMessage::information(
        this, QStringLiteral("Les parametres ont été enregistrés.\n\nInformation(s):\n") +
                  avertissements + QLatin1Char('\n') +
                  ligne(QStringLiteral("Remarque: si vous avez changé le chemin d'accès aux "
                                       "fichiers de données, vous devez redémarrer le programme.")));
    return true;
}
