#include "app/demarrage.h"

#include "common/contexte.h"
#include "app/frmfolio.h"
#include "app/frmintro.h"
#include "common/emplacements.h"
#include "common/modal.h"
#include "common/partage.h"
#include "platform/messages.h"
#include "settings/fichierini.h"
#include "settingswindow/frmparametres.h"
#include "settings/parametres.h"

#include <QDir>
#include <QTimer>

Demarrage::Demarrage(Contexte& contexte, const QString& cheminVerrou, QObject* parent)
    : QObject(parent)
    , m_contexte(contexte)
    , m_instance(cheminVerrou)
{
}

Demarrage::~Demarrage() = default;

bool Demarrage::lancer()
{
    if (!m_instance.acquerir()) {
        BoiteMessage::information(nullptr, QStringLiteral("Le programme est déjà en cours."));
        return false;
    }

    // Installed, the program writes into the user's folders: without them it cannot work.
    const Emplacements lieux = EmplacementsCourants();
    QString dossierEnEchec;
    if (!CreerDossiers(lieux, &dossierEnEchec)) {
        BoiteMessage::exclamation(
            nullptr, QStringLiteral("Impossible de créer le dossier:\n<") +
                         QDir::toNativeSeparators(QDir::cleanPath(dossierEnEchec)) +
                         QStringLiteral(">\nVérifiez que votre dossier personnel existe et que "
                                        "vous pouvez y écrire.\n\nFIN DU PROGRAMME"));
        m_termine = true;
        return false;
    }
    // The only copy running: no write of the INI file is under way, and whatever a write
    // cut short left beside it can go.
    Ini::supprimerRestes(lieux.fichierIni);

    m_intro = std::make_unique<frmIntro>();
    m_intro->Timer1->stop();
    CentrerFenetre(m_intro.get());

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
        Parametres(m_contexte.config.cheminIni).assurerFichier();
        // The settings window proposes the user's own copy of the empty database.
        if (!CopierBaseVide(lieux))
            BoiteMessage::exclamation(
                nullptr,
                QStringLiteral("Impossible de copier la base de données vide du programme:\n<") +
                    QDir::toNativeSeparators(lieux.baseVide) +
                    QStringLiteral(">\ndans le dossier:\n<") +
                    QDir::toNativeSeparators(QDir::cleanPath(lieux.dossierDonnees)) +
                    QStringLiteral(">"));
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

void Demarrage::terminer()
{
    m_termine = true;
    emit finProgramme();
}
