// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/rapport.h"

#include "common/contexte.h"
#include "reports/formule.h"

namespace
{

// The definition's source picks one of the configuration's two database paths.
QString cheminSource(const DefinitionRapport& definition, const Configuration& configuration)
{
    return definition.source == SourceDonnees::Pacific ? configuration.cheminPacific
                                                       : configuration.cheminBase;
}

} // namespace

FiltreLu filtreDuRapport(const DefinitionRapport& definition, const QString& formule)
{
    FiltreLu lu;
    // The message names the formula, the reason and the report's caption; the FiltreLu returned
    // stays invalid.
    const auto refus = [&](const QString& raison) {
        lu.erreur = QStringLiteral("La formule de sélection « %1 » ne peut pas être lue: %2. "
                                   "Le rapport « %3 » n'est pas affiché.")
                        .arg(formule.trimmed(), raison, definition.legende);
        return lu;
    };
    const FormuleLue formuleLue = lireFormule(formule);
    if (!formuleLue.valide)
        return refus(formuleLue.erreur);
    const Selection& s = formuleLue.selection;
    // A formula selecting every row leaves the default filter and needs no field.
    if (s.genre == Selection::Genre::Toutes) {
        lu.valide = true;
        return lu;
    }
    const QString champ = QStringLiteral("{%1.%2}").arg(s.table, s.champ);
    // The table name compares without case, and the field must be one of the report's columns.
    const ColonneRapport* colonne = definition.colonne(s.champ);
    if (s.table.compare(definition.table, Qt::CaseInsensitive) != 0 || !colonne)
        return refus(QStringLiteral("le champ %1 n'existe pas dans ce rapport").arg(champ));
    // A prefix applies only to a text column, a period only to a date column.
    if (s.genre == Selection::Genre::Prefixe) {
        if (colonne->format != FormatChamp::Texte)
            return refus(QStringLiteral("le champ %1 n'est pas un texte").arg(champ));
        lu.filtre.genre = FiltreLignes::Genre::Prefixe;
        lu.filtre.prefixe = s.prefixe;
    } else {
        if (colonne->format != FormatChamp::Date)
            return refus(QStringLiteral("le champ %1 n'est pas une date").arg(champ));
        lu.filtre.genre = FiltreLignes::Genre::Periode;
        lu.filtre.debut = s.debut;
        lu.filtre.fin = s.fin;
    }
    // The column's field name as the definition spells it goes into the filter.
    lu.filtre.colonne = colonne->champ;
    lu.valide = true;
    return lu;
}

Rapport::Rapport(const DefinitionRapport& definition, const Configuration& configuration,
                 QString formule, QString sousTitre)
    : Rapport(definition, cheminSource(definition, configuration), std::move(formule),
              std::move(sousTitre))
{
}

Rapport::Rapport(const DefinitionRapport& definition, QString chemin, QString formule,
                 QString sousTitre)
    : m_definition(definition)
    , m_chemin(std::move(chemin))
    , m_formule(std::move(formule))
    , m_sousTitre(std::move(sousTitre))
{
    // The request lists every column in order and, apart, the summed fields and the date fields,
    // in that same order.
    m_requete.table = definition.table;
    for (const ColonneRapport& c : definition.colonnes) {
        m_requete.colonnes << c.champ;
        if (c.somme)
            m_requete.sommes << c.champ;
        if (c.format == FormatChamp::Date)
            m_requete.dates << c.champ;
    }
    m_requete.tri = definition.tri;
}

Rapport::Rapport(const DefinitionRapport& definition, const Configuration& configuration,
                 FiltreLignes filtre, QString sousTitre)
    : Rapport(definition, cheminSource(definition, configuration), QString(), std::move(sousTitre))
{
    m_filtre = std::move(filtre);
}

bool Rapport::ouvrir()
{
    // Error, totals and source are reset first, so a failed reopening keeps nothing of the
    // previous one.
    m_erreur.clear();
    m_totaux = TotauxRapport{};
    m_source.fermer();
    // A filter given at construction takes the place of the formula.
    if (m_filtre) {
        m_requete.filtre = *m_filtre;
    } else {
        const FiltreLu filtre = filtreDuRapport(m_definition, m_formule);
        if (!filtre.valide) {
            m_erreur = filtre.erreur;
            return false;
        }
        m_requete.filtre = filtre.filtre;
    }
    const Lecture<bool> ouverte =
        m_source.ouvrir(m_chemin, m_definition.source == SourceDonnees::Pacific);
    if (ouverte.estEchec()) {
        m_erreur = ErreurOuvertureBase + QLatin1Char('\n') + ouverte.erreur();
        return false;
    }
    const Lecture<TotauxRapport> totaux = m_source.totaux(m_requete);
    if (!totaux.reussie()) {
        m_erreur = ErreurOuvertureBase + QLatin1Char('\n') + totaux.erreur();
        // The source opened but its totals failed: it is closed again, as after any failure.
        m_source.fermer();
        return false;
    }
    m_totaux = totaux.valeur();
    return true;
}

// Rows from `debut` through the request built at construction, with the filter set by the last
// ouvrir().
Lecture<LignesRapport> Rapport::lignes(qint64 debut, int nombre)
{
    return m_source.lignes(m_requete, debut, nombre);
}

std::unique_ptr<ParcoursRapport> Rapport::parcourir(qint64 debut)
{
    return m_source.parcourir(m_requete, debut);
}
