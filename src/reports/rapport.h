// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One report as the viewer, the printer and the PDF export see it: its definition, its
// file, the selection read from its formula, its totals, and its rows read on demand.

#include "data/lecturesrapports.h"
#include "reports/definitions.h"

#include <QString>
#include <memory>
#include <optional>

struct Configuration;

// The filter of a formula for this report, or why the formula cannot serve it.
struct FiltreLu {
    bool valide = false;
    FiltreLignes filtre;
    QString erreur;
};
FiltreLu filtreDuRapport(const DefinitionRapport& definition, const QString& formule);

class Rapport
{
public:
    // The file is the one the definition names in the configuration (bdd or bdd_pacific).
    Rapport(const DefinitionRapport& definition, const Configuration& configuration,
            QString formule, QString sousTitre);
    Rapport(const DefinitionRapport& definition, QString chemin, QString formule,
            QString sousTitre);
    // A selection given as it stands rather than by a formula (the statistics' search).
    Rapport(const DefinitionRapport& definition, const Configuration& configuration,
            FiltreLignes filtre, QString sousTitre);

    // Reads the formula, opens the file and reads the totals. False with the message to show.
    // Called again, it opens the file anew and applies its own copy of the formula again.
    bool ouvrir();
    QString erreur() const { return m_erreur; }

    const DefinitionRapport& definition() const { return m_definition; }
    const QString& chemin() const { return m_chemin; }
    const QString& formule() const { return m_formule; }
    const QString& sousTitre() const { return m_sousTitre; }
    const TotauxRapport& totaux() const { return m_totaux; }
    const RequeteRapport& requete() const { return m_requete; }

    Lecture<LignesRapport> lignes(qint64 debut, int nombre);
    std::unique_ptr<ParcoursRapport> parcourir(qint64 debut);

private:
    const DefinitionRapport& m_definition;
    QString m_chemin;
    QString m_formule; // the report's own copy, applied again on each opening
    std::optional<FiltreLignes> m_filtre; // given instead of a formula
    QString m_sousTitre;
    QString m_erreur;
    SourceRapport m_source;
    RequeteRapport m_requete;
    TotauxRapport m_totaux;
};
