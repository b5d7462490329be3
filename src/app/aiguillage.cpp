// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/aiguillage.h"

#include "anomalies/frmanomalies.h"
#include "app/exportjournal.h"
#include "common/emplacements.h"
#include "common/contexte.h"
#include "common/modal.h"
#include "common/partage.h"
#include "communes/frmcommunes.h"
#include "comparison/frmcomparaison.h"
#include "correction/frmcorrection.h"
#include "journal/frmjournal.h"
#include "journal/frmsauvegardes.h"
#include "platform/messages.h"
#include "reports/frmcalendrier.h"
#include "reports/frmdateplans.h"
#include "reports/frmlistecommunes.h"
#include "reports/rapports.h"
#include "settingswindow/frmparametres.h"
#include "statistics/frmstatistiques.h"
#include "statistics/frmtableaubord.h"

Aiguillage::Aiguillage(Contexte& contexte, QWidget* fenetre)
    : m_contexte(contexte)
    , m_fenetre(fenetre)
{
}

void Aiguillage::comparaison(const QString& numeroCommune)
{
    // The window is a local, so it exists only until this method returns; each window opened here
    // follows the same pattern.
    frmComparaison fenetre(m_contexte, numeroCommune, m_fenetre);
    Modal::executer(fenetre);
}

void Aiguillage::communes(const QString& numeroCourant)
{
    // The register's signals carry a number and a name. Only the name is passed on, through this
    // object's own signals, while the register is open.
    frmCommunes fenetre(m_contexte, m_fenetre);
    fenetre.definirCommuneCourante(numeroCourant);
    connect(&fenetre, &frmCommunes::communeAjoutee, this,
            [this](const QString&, const QString& libelle) { emit communeAjoutee(libelle); });
    connect(&fenetre, &frmCommunes::communeSupprimee, this,
            [this](const QString&, const QString& libelle) { emit communeSupprimee(libelle); });
    Modal::executer(fenetre);
    // Emitted after the register closes, whatever it did, so the main window can reread the
    // communes once.
    emit communesFermees();
}

void Aiguillage::anomalies(const QString& numeroCommune)
{
    const Configuration& config = m_contexte.config;
    // The checks run in order and only the first gap found is asked about. Example: with both
    // extensions empty, the question names only the extension for opening.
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
    // Whatever the answer, the anomaly window is not opened this time. An answer of Oui opens the
    // settings over the main window first.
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
    // The window reads the plan when it is built. So a failed read or a missing plan is known
    // here, before it is shown, and it is then never shown.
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
    // The reference to `corrige` stays valid because the connection ends when `fenetre` is
    // destroyed at the end of this method. Several corrections still give a single true.
    connect(&fenetre, &frmCorrection::planCorrige, this, [&corrige] { corrige = true; });
    Modal::executer(fenetre);
    return corrige;
}

void Aiguillage::statistiques()
{
    frmStatistiques fenetre(m_contexte.config, m_fenetre);
    // Each lambda captures the search window by reference, so the report, dashboard, settings and
    // journal open over it rather than over the main window. The connections end with it.
    connect(&fenetre, &frmStatistiques::listeDemandee, this,
            [this, &fenetre](const FiltreLignes& filtre, const QString& sousTitre) {
                AfficherRapport(m_contexte, GenreRapport::Pacific, filtre, sousTitre, &fenetre);
            });
    connect(&fenetre, &frmStatistiques::tableauDemande, this,
            [this, &fenetre] { ouvrirTableau(&fenetre); });
    connect(&fenetre, &frmStatistiques::parametresDemandes, this,
            [this, &fenetre] { ouvrirParametres(&fenetre); });
    connect(&fenetre, &frmStatistiques::journalDemande, this,
            [this, &fenetre] { ouvrirJournal(&fenetre); });
    Modal::executer(fenetre);
}

void Aiguillage::tableau()
{
    ouvrirTableau(m_fenetre);
}

namespace
{
// The reports' calendar, under the button that asks for it.
QString choisirDate(QWidget* bouton)
{
    frmCalendrier calendrier(bouton->window());
    // Global coordinates of the button's bottom-left corner, so the calendar opens just under the
    // button.
    calendrier.move(bouton->mapToGlobal(QPoint(0, bouton->height())));
    // A calendar closed any other way than by acceptance gives an empty date.
    if (Modal::executer(calendrier) != QDialog::Accepted)
        return QString();
    return calendrier.dateRetenue();
}
} // namespace

void Aiguillage::ouvrirTableau(QWidget* parent)
{
    // The date chooser is passed as a function, so the dashboard can open the calendar under
    // whichever of its buttons asks.
    frmTableauBord fenetre(m_contexte, choisirDate, parent);
    Modal::executer(fenetre);
}

void Aiguillage::journal()
{
    ouvrirJournal(m_fenetre);
}

void Aiguillage::ouvrirJournal(QWidget* parent)
{
    frmJournal fenetre(m_contexte, choisirDate, ExporterJournal, parent);
    Modal::executer(fenetre);
}

void Aiguillage::sauvegardes(const QString& verificateur)
{
    frmSauvegardes fenetre(m_contexte, EmplacementsCourants().dossierDonnees, verificateur,
                           m_fenetre);
    // Forwarded as is, so the main window learns of a restore while the copies window is still
    // open.
    connect(&fenetre, &frmSauvegardes::baseRestauree, this, &Aiguillage::baseRestauree);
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
    // Only the Pacific mode needs its database. An empty question means the path is usable.
    if (mode == ModeListe::Pacific) {
        const QString question = QuestionPacific(m_contexte.config.cheminPacific);
        if (!question.isEmpty()) {
            // Unlike the anomaly checks, any answer other than Non opens the settings. Either way
            // the list is not opened.
            if (BoiteMessage::question(m_fenetre, question) != Reponse::Non)
                parametres();
            return;
        }
    }
    frmListeCommunes fenetre(m_contexte, mode, numeroCommune, nomCommune, m_fenetre);
    Modal::executer(fenetre);
}

void Aiguillage::parametres()
{
    // When the main window is hidden, the settings open with no parent, so they do not depend on
    // an unseen window.
    ouvrirParametres(m_fenetre->isVisible() ? m_fenetre : nullptr);
}

void Aiguillage::ouvrirParametres(QWidget* parent)
{
    frmParametres fenetre(m_contexte, false, parent);
    Modal::executer(fenetre);
    // Emitted however the window was closed, since the settings in memory may have been changed.
    emit parametresFermes();
}
