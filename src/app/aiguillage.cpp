#include "app/aiguillage.h"

#include "anomalies/frmanomalies.h"
#include "common/contexte.h"
#include "common/modal.h"
#include "common/partage.h"
#include "communes/frmcommunes.h"
#include "comparison/frmcomparaison.h"
#include "correction/frmcorrection.h"
#include "platform/messages.h"
#include "reports/frmdateplans.h"
#include "reports/frmlistecommunes.h"
#include "settingswindow/frmparametres.h"
#include "statistics/frmstatistiques.h"

Aiguillage::Aiguillage(Contexte& contexte, QWidget* fenetre)
    : m_contexte(contexte)
    , m_fenetre(fenetre)
{
}

void Aiguillage::comparaison(const QString& numeroCommune)
{
    frmComparaison fenetre(m_contexte, numeroCommune, m_fenetre);
    Modal::executer(fenetre);
}

void Aiguillage::communes(const QString& numeroCourant)
{
    frmCommunes fenetre(m_contexte, m_fenetre);
    fenetre.definirCommuneCourante(numeroCourant);
    connect(&fenetre, &frmCommunes::communeAjoutee, this,
            [this](const QString&, const QString& libelle) { emit communeAjoutee(libelle); });
    connect(&fenetre, &frmCommunes::communeSupprimee, this,
            [this](const QString&, const QString& libelle) { emit communeSupprimee(libelle); });
    Modal::executer(fenetre);
    emit communesFermees();
}

void Aiguillage::anomalies(const QString& numeroCommune)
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
    if (!question.isEmpty()) {
        if (BoiteMessage::question(m_fenetre, question) == Reponse::Oui)
            parametres();
        return;
    }
    frmAnomalies fenetre(m_contexte, numeroCommune, m_fenetre);
    Modal::executer(fenetre);
}

bool Aiguillage::correction(const QString& numeroCommune, const QString& numeroPlan,
                            const QString& nomCommune)
{
    frmCorrection fenetre(m_contexte, numeroCommune, numeroPlan, nomCommune, m_fenetre);
    if (fenetre.lectureEchouee()) {
        BoiteMessage::critique(m_fenetre, fenetre.erreurLecture());
        return false;
    }
    if (!fenetre.planTrouve()) {
        BoiteMessage::information(m_fenetre, QStringLiteral("Le folio que vous désirez corriger, "
                                                            "soit n'existe pas\nou bien n'a pas "
                                                            "encore été vérifié."));
        return false;
    }
    bool corrige = false;
    connect(&fenetre, &frmCorrection::planCorrige, this, [&corrige] { corrige = true; });
    Modal::executer(fenetre);
    return corrige;
}

void Aiguillage::statistiques()
{
    frmStatistiques fenetre(m_fenetre);
    Modal::executer(fenetre);
}

void Aiguillage::rapportPlans()
{
    frmDatePlans fenetre(m_contexte, m_fenetre);
    Modal::executer(fenetre);
}

void Aiguillage::listeCommunes(ModeListe mode, const QString& numeroCommune,
                               const QString& nomCommune)
{
    const QString& pacific = m_contexte.config.cheminPacific;
    if (mode == ModeListe::Pacific && !FichierExiste(pacific)) {
        const QString question =
            pacific.isEmpty()
                ? QStringLiteral("L'accès au fichier de données de Pacific <assemb.mdb> n'a "
                                 "pas été défini.\nDésirez-vous le définir maintenant ?")
                : QStringLiteral("Impossible d'afficher le rapport des anomalies de la base "
                                 "Pacific.\nLe fichier de données de Pacific <assemb.mdb> doit "
                                 "normalement se trouver dans le dossier:\n") +
                      pacific + QStringLiteral("\n\nDésirez-vous le redéfinir maintenant ?");
        if (BoiteMessage::question(m_fenetre, question) != Reponse::Non)
            parametres();
        return;
    }
    frmListeCommunes fenetre(m_contexte, mode, numeroCommune, nomCommune, m_fenetre);
    Modal::executer(fenetre);
}

void Aiguillage::parametres()
{
    frmParametres fenetre(m_contexte, false, m_fenetre->isVisible() ? m_fenetre : nullptr);
    Modal::executer(fenetre);
    emit parametresFermes();
}
