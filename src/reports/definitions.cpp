// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/definitions.h"

namespace
{
using F = FormatChamp;
} // namespace

// Built once on first use as a function-local static and returned by reference, so references to
// definitions and pointers to their columns stay valid for the rest of the program. The order is
// Communes, Plans, Anomalies, Pacific.
const QList<DefinitionRapport>& definitionsRapports()
{
    // Each row follows DefinitionRapport's field order: kind, window object name, caption, source,
    // table, columns, sort fields, page orientation, then the singular and plural words. Each
    // column is field, heading, length, format and whether it is summed. Only the Communes report
    // sums columns: its three counters feed its total line. Only Pacific reads from the Pacific
    // source and prints in landscape.
    static const QList<DefinitionRapport> definitions = {
        {GenreRapport::Communes,
         QStringLiteral("frmEtatCommunes"),
         QStringLiteral("Liste des communes"),
         SourceDonnees::Bdd,
         QStringLiteral("villes"),
         {
             {QStringLiteral("numero"), QStringLiteral("N° commune"), 6, F::Texte, false},
             {QStringLiteral("libelle"), QStringLiteral("Commune"), 40, F::Texte, false},
             {QStringLiteral("anomalies"), QStringLiteral("Anomalies"), 6, F::Compteur, true},
             {QStringLiteral("nombrefolios"), QStringLiteral("Plans vérifiés"), 6, F::Compteur,
              true},
             {QStringLiteral("foliosanomalies"), QStringLiteral("Plans avec anomalies"), 11,
              F::Compteur, true},
         },
         {QStringLiteral("numero")},
         QPageLayout::Portrait,
         QStringLiteral("commune"),
         QStringLiteral("communes")},
        {GenreRapport::Plans,
         QStringLiteral("frmEtatPlans"),
         QStringLiteral("Liste des plans vérifiés"),
         SourceDonnees::Bdd,
         QStringLiteral("plans"),
         {
             {QStringLiteral("nom"), QStringLiteral("Plan"), 15, F::Texte, false},
             {QStringLiteral("date"), QStringLiteral("Date"), 10, F::Date, false},
             {QStringLiteral("commune"), QStringLiteral("N° commune"), 6, F::Texte, false},
             {QStringLiteral("verificateur"), QStringLiteral("Vérificateur"), 15, F::Texte,
              false},
             {QStringLiteral("anomalies"), QStringLiteral("Anomalies"), 6, F::Compteur, false},
         },
         {QStringLiteral("nom")},
         QPageLayout::Portrait,
         QStringLiteral("plan vérifié"),
         QStringLiteral("plans vérifiés")},
        {GenreRapport::Anomalies,
         QStringLiteral("frmEtatAnomalies"),
         QStringLiteral("Liste des anomalies"),
         SourceDonnees::Bdd,
         QStringLiteral("anomalies"),
         {
             {QStringLiteral("numero"), QStringLiteral("N° anomalie"), 12, F::Texte, false},
             {QStringLiteral("commune"), QStringLiteral("Commune"), 40, F::Texte, false},
             {QStringLiteral("plan"), QStringLiteral("Plan"), 15, F::Texte, false},
             {QStringLiteral("date"), QStringLiteral("Date"), 10, F::Date, false},
             {QStringLiteral("verificateur"), QStringLiteral("Vérificateur"), 15, F::Texte,
              false},
             {QStringLiteral("insee"), QStringLiteral("INSEE"), 6, F::Texte, false},
         },
         {QStringLiteral("numero")},
         QPageLayout::Portrait,
         QStringLiteral("anomalie"),
         QStringLiteral("anomalies")},
        {GenreRapport::Pacific,
         QStringLiteral("frmEtatPacific"),
         QStringLiteral("Liste des anomalies (base de Pacific)"),
         SourceDonnees::Pacific,
         QStringLiteral("Ano_Descr"),
         {
             {QStringLiteral("IDENTIFIANT"), QStringLiteral("Identifiant"), 15, F::Texte, false},
             {QStringLiteral("CLASSE"), QStringLiteral("Classe"), 6, F::Entier, false},
             {QStringLiteral("SOUS_CLASSE"), QStringLiteral("S.-classe"), 3, F::Texte, false},
             {QStringLiteral("IDENT_GE"), QStringLiteral("Ident. GE"), 25, F::Texte, false},
             {QStringLiteral("STATUT"), QStringLiteral("Statut"), 6, F::Entier, false},
             {QStringLiteral("CREATION_DATE"), QStringLiteral("Créée le"), 10, F::Date, false},
             {QStringLiteral("CREATION_AUTEUR"), QStringLiteral("Auteur"), 20, F::Texte, false},
             {QStringLiteral("CORRECTION_DATE"), QStringLiteral("Corrigée le"), 10, F::Date,
              false},
             {QStringLiteral("CORRECTION_AUTEUR"), QStringLiteral("Correcteur"), 20, F::Texte,
              false},
             {QStringLiteral("INFO"), QStringLiteral("Information"), 50, F::Texte, false},
             {QStringLiteral("RESEAU"), QStringLiteral("Réseau"), 3, F::Texte, false},
         },
         // Identifiers of Pacific need not be unique: the other columns make the order
         // of the pages fixed.
         {QStringLiteral("IDENTIFIANT"), QStringLiteral("CREATION_DATE"),
          QStringLiteral("CLASSE"), QStringLiteral("SOUS_CLASSE"), QStringLiteral("IDENT_GE"),
          QStringLiteral("STATUT"), QStringLiteral("CREATION_AUTEUR"),
          QStringLiteral("CORRECTION_DATE"), QStringLiteral("CORRECTION_AUTEUR"),
          QStringLiteral("INFO"), QStringLiteral("RESEAU")},
         QPageLayout::Landscape,
         QStringLiteral("anomalie"),
         QStringLiteral("anomalies")},
    };
    return definitions;
}

// A linear scan over the four rows. A kind not found, for instance a value cast into the enum,
// falls back to the Communes definition instead of failing, so the caller always gets a reference.
const DefinitionRapport& definitionRapport(GenreRapport genre)
{
    for (const DefinitionRapport& d : definitionsRapports()) {
        if (d.genre == genre)
            return d;
    }
    // The list is built with four rows, so constFirst always has an element to return.
    return definitionsRapports().constFirst();
}

// First match wins. Because letter case is ignored, "NUMERO" and "numero" name the same column.
// The pointer points into the static list, never to a copy.
const ColonneRapport* DefinitionRapport::colonne(const QString& champ) const
{
    for (const ColonneRapport& c : colonnes) {
        // Compares against the table's field name, not the heading shown to the user.
        if (c.champ.compare(champ, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// One and below take the singular, including 0 and any negative count. For example, nombre(0) on
// Communes gives "0 commune", and nombre(12) on Plans gives "12 plans vérifiés".
QString DefinitionRapport::nombre(qint64 n) const
{
    return QStringLiteral("%1 %2").arg(n).arg(n > 1 ? pluriel : singulier);
}
