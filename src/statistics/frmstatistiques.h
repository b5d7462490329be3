// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Detailed searches: a datum of the Pacific database's anomalies, an operator and a value,
// counted or listed; and the way to the dashboard.

#include "statistics/recherche.h"

#include "common/rangee.h"

#include <QDialog>
#include <memory>
#include <optional>

struct Configuration;
class QComboBox;
class QPushButton;

namespace Ui {
class frmStatistiques;
}

// The entries of the row of buttons, by their index in the form.
enum class BoutonStatistiques { Aide = 0, Fermer = 1, Rechercher = 2 };

class frmStatistiques : public QDialog
{
    Q_OBJECT

public:
    // The Pacific database is the one `configuration` names when a search is made.
    explicit frmStatistiques(const Configuration& configuration, QWidget* parent = nullptr);
    ~frmStatistiques() override;

    // The fourteen data and the text operators, in the order of the lists.
    static QStringList donnees();
    static QStringList operateurs();

signals:
    // The rows of the search, to be shown in the Pacific report's viewer.
    void listeDemandee(const FiltreLignes& filtre, const QString& sousTitre);
    // The user asks for the dashboard.
    void tableauDemande();
    // The user asks for the journal of the database's changes.
    void journalDemande();
    // The Pacific database is not set or not there, and the user wants to set it.
    void parametresDemandes();

private:
    void clicBouton(BoutonStatistiques bouton);
    void afficherResultat();
    void afficherListe();
    Recherche::Donnee donneeChoisie() const;
    Recherche::Operateur operateurChoisi() const;
    // The search as typed, checked, on a Pacific database that is there; nothing when a
    // message has said why it cannot be made.
    std::optional<Recherche::Preparation> preparerRecherche();

    const std::unique_ptr<Ui::frmStatistiques> ui;
    const Configuration& m_configuration;
    QList<QComboBox*> cboOperateur;
    Rangee<BoutonStatistiques, QPushButton*, 3> Bouton{};
};
