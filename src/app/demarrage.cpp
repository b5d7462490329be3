// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/demarrage.h"

#include "about/frmapropos.h"
#include "app/frmfolio.h"
#include "app/frmintro.h"
#include "common/contexte.h"
#include "common/emplacements.h"
#include "common/modal.h"
#include "common/partage.h"
#include "data/sauvegardes.h"
#include "platform/messages.h"
#include "settings/fichierini.h"
#include "settingswindow/frmparametres.h"
#include "settings/parametres.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {
const QString MessageFinProgramme = QStringLiteral("FIN DU PROGRAMME");
const QString MessageDejaEnCours = QStringLiteral("Le programme est déjà en cours.");

bool OuvrirBase(Contexte& contexte, const Parametres& parametres)
{
    Configuration& config = contexte.config;
    config.cheminBase = parametres.lire(Cle::Bdd);
    if (config.cheminBase.isEmpty()) {
        BoiteMessage::information(
            nullptr, QStringLiteral("Le chemin d'accès au fichier de données n'a pas été renseigné.\n"
                                    "Saisissez celui-ci dans la fenêtre suivante."));
        frmParametres fenetre(contexte, false);
        Modal::executer(fenetre);
    }
    // A folder or an unreadable file is not "missing": the database says what is wrong. A
    // server is tried by connecting.
    const bool serveur = BaseDonnees::estServeur(config.cheminBase);
    if (config.cheminBase.isEmpty() || (!serveur && !QFileInfo::exists(config.cheminBase))) {
        BoiteMessage::exclamation(nullptr, QStringLiteral("Le fichier de donnée n'a pas été trouvé.\n<") +
                                               BaseDonnees::nomAffichable(config.cheminBase) +
                                               QStringLiteral(">\n\n") +
                                               MessageFinProgramme);
        return false;
    }
    // What can be told at once; the whole check comes before the day's copy, behind the
    // window.
    if (!serveur) {
        const QString defaut = Sauvegardes::defaut(config.cheminBase, false);
        if (!defaut.isEmpty())
            ProposerCopie(nullptr, config.cheminBase, defaut, {},
                          parametres.lire(Cle::Utilisateur));
    }
    Ecriture<> ouverte = contexte.base.ouvrir(config.cheminBase);
    if (serveur && ouverte.etat() == EtatEcriture::Vide) {
        const QString message = ouverte.erreur();
        if (BoiteMessage::question(nullptr, message + QStringLiteral("\nVoulez-vous y créer les "
                                                                     "tables de PLANORAMA ?")) ==
            Reponse::Oui) {
            const Ecriture<> creee = BaseDonnees::creer(config.cheminBase);
            if (creee)
                ouverte = contexte.base.ouvrir(config.cheminBase);
            else
                BoiteMessage::exclamation(nullptr, creee.erreur());
        }
    }
    if (!ouverte) {
        BoiteMessage::exclamation(nullptr, ouverte.erreur() + QStringLiteral("\n\n") +
                                               MessageFinProgramme);
        return false;
    }
    return true;
}

} // namespace

bool ProposerCopie(QWidget* parent, const QString& base, const QString& defaut,
                   const std::function<void()>& avant, const QString& verificateur)
{
    const QString secours = EmplacementsCourants().dossierDonnees;
    const auto saine = Sauvegardes::copieSaine(base, secours);
    if (!saine)
        return false;
    const auto& [copie, contenu] = *saine;
    const QString quand = QStringLiteral("du %1 à %2")
                              .arg(copie.quand.toString(QStringLiteral("dd/MM/yyyy")),
                                   copie.quand.toString(QStringLiteral("HH:mm")));
    const QString question =
        QStringLiteral("La base de données %1 est endommagée (%2).\n\nLa copie de sauvegarde %3 "
                       "est intacte: elle contient %4 plan(s) et %5 anomalie(s).\n\nVoulez-vous "
                       "restaurer cette copie ? Le fichier endommagé sera mis de côté, renommé, "
                       "et non supprimé.")
            .arg(QDir::toNativeSeparators(base), defaut, quand)
            .arg(contenu.plans)
            .arg(contenu.anomalies);
    if (BoiteMessage::question(parent, question) != Reponse::Oui)
        return false;
    if (avant)
        avant();
    const Ecriture<QString> remplacee = Sauvegardes::remplacerEndommagee(base, copie.chemin);
    if (!remplacee) {
        BoiteMessage::exclamation(parent, remplacee.erreur());
        return false;
    }
    EntreeJournal entree;
    entree.action = ActionJournal::BaseRestauree;
    entree.verificateur = verificateur;
    entree.details = QStringLiteral("%1\nendommagée: %2")
                         .arg(QDir::toNativeSeparators(copie.chemin),
                              QDir::toNativeSeparators(remplacee.valeur()));
    const Ecriture<> journal = Sauvegardes::journaliser(base, entree);
    BoiteMessage::information(
        parent, QStringLiteral("La copie %1 a été restaurée. Le fichier endommagé est gardé sous "
                                "le nom %2.")
                     .arg(quand, QDir::toNativeSeparators(remplacee.valeur())) +
                     (journal ? QString() : QStringLiteral("\n\n") + journal.erreur()));
    return true;
}

bool ChargerDonnees(Contexte& contexte, Parametres& parametres)
{
    Configuration& config = contexte.config;
    config.cheminIni = EmplacementsCourants().fichierIni;
    parametres = Parametres(config.cheminIni);
    // Without its file the program still starts: the settings window asks for the database.
    if (const Ecriture<> fichier = parametres.assurerFichier(); !fichier)
        BoiteMessage::exclamation(nullptr, fichier.erreur());
    if (!OuvrirBase(contexte, parametres))
        return false;
    parametres.chargerConfiguration(config);
    if (!config.cheminPacific.isEmpty() && !FichierExiste(config.cheminPacific)) {
        // Forgotten in memory whatever the file says: the path leads nowhere.
        config.cheminPacific.clear();
        if (!parametres.ecrire(Cle::BddPacific, QString()))
            parametres.signalerEchec(nullptr, {QString::fromLatin1(Cle::BddPacific)});
    }
    return true;
}

Demarrage::Demarrage(Contexte& contexte, const QString& cheminVerrou, QObject* parent)
    : QObject(parent)
    , m_contexte(contexte)
    , m_instance(cheminVerrou)
{
    // F2 of every window opens the About window.
    frmApropos::installer();
}

Demarrage::~Demarrage() = default;

bool Demarrage::lancer()
{
    if (!m_instance.acquerir()) {
        // The running copy, brought forward, says it above its own windows: some are kept
        // above the others, and a window manager puts the window of another program that
        // starts meanwhile below the active one. Said here only when no copy answers.
        if (!m_instance.appelerCopieEnCours())
            BoiteMessage::informationAuDessus(MessageDejaEnCours);
        return false;
    }
    m_instance.ecouter([this] { appelCopieSuivante(); });

    // Installed, the program writes into the user's folders: without them it cannot work.
    const Emplacements lieux = EmplacementsCourants();
    if (const Ecriture<> dossiers = CreerDossiers(lieux); !dossiers) {
        BoiteMessage::exclamation(nullptr,
                                  dossiers.erreur() + QStringLiteral("\n\nFIN DU PROGRAMME"));
        m_termine = true;
        return false;
    }
    // The only copy running: no write of the INI file is under way, and whatever a write
    // cut short left beside it can go.
    Ini::supprimerRestes(lieux.fichierIni);

    m_intro = std::make_unique<frmIntro>();
    m_intro->Timer1->stop();

    // The splash stays above every window: it shows once the first start's message and
    // settings have been dealt with, so that it never hides them.
    if (!Bureau::premierDemarrageEnregistre()) {
        Bureau::enregistrerPremierDemarrage(CheminApplication());
        BoiteMessage::information(
            nullptr,
            QStringLiteral("Certains paramètres du programme doivent être définis lors de la "
                           "première utilisation.\nLa fenêtre suivante va vous permettre de "
                           "renseigner ceux-ci."));
        m_contexte.config.cheminIni = lieux.fichierIni;
        // A file already there (prepared for the office, or another user's) keeps its
        // settings: only a missing file is created.
        if (const Ecriture<> fichier = Parametres(m_contexte.config.cheminIni).assurerFichier();
            !fichier)
            BoiteMessage::exclamation(nullptr, fichier.erreur());
        // The settings window proposes the user's own copy of the empty database.
        if (const Ecriture<> copie = CopierBaseVide(lieux); !copie)
            BoiteMessage::exclamation(nullptr, copie.erreur());
        frmParametres parametres(m_contexte, true);
        Modal::executer(parametres);
    }
    m_intro->show();

    connect(m_intro.get(), &frmIntro::fermee, this, &Demarrage::introFermee);
    m_intro->Timer1->start();
    return true;
}

void Demarrage::introFermee()
{
    m_folio = std::make_unique<frmFolio>(m_contexte);
    connect(m_folio.get(), &frmFolio::programmeTermine, this, &Demarrage::terminer);
    if (!m_folio->charger()) {
        m_folio.reset();
        terminer();
        return;
    }
    m_folio->show();
}

void Demarrage::appelCopieSuivante()
{
    QWidget* principale = m_folio ? static_cast<QWidget*>(m_folio.get()) : m_intro.get();
    QWidget* devant = nullptr;
    if (principale && principale->isVisible()) {
        Bureau::amenerAuPremierPlan(principale);
        devant = principale;
    }
    // A window open above it (a modal window, a message) stays above it and keeps the keys.
    if (QWidget* modale = QApplication::activeModalWidget()) {
        Bureau::amenerAuPremierPlan(modale);
        devant = modale;
    }
    // Once the call has been answered: the message waits for its OK.
    QTimer::singleShot(0, this, [fenetre = QPointer<QWidget>(devant)] {
        BoiteMessage::informationAuDessus(MessageDejaEnCours, fenetre.data());
    });
}

void Demarrage::terminer()
{
    m_termine = true;
    emit finProgramme();
}
