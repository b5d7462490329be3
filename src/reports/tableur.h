// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A report written for spreadsheets, with its selection: an .xlsx workbook (one sheet: the
// subtitle, the headings, one row per record, the total line; dates as dates shown
// dd/mm/yyyy, counters as numbers, columns as wide as their texts, the headings frozen) or
// a CSV file as French spreadsheets read it (UTF-8 with a BOM, ";" between fields, quotes
// where needed, dates dd/mm/yyyy). The file is replaced only when the export is complete.

#include "reports/definitions.h"
#include "reports/rendu.h"

#include <functional>
#include <memory>

class Rapport;

// Rows for the writers, whatever reads them: a report, or another table of the program
// (the journal) laid out the same way.
struct TableauExporte {
    QString legende; // the sheet's name
    QString sousTitre;
    QList<ColonneRapport> colonnes;
    qint64 lignes = 0;
    QList<qint64> sommes; // of the columns summed, in order
    QString total;        // the total line's first cell: "Total: 3 communes"
    std::function<std::unique_ptr<ParcoursRapport>()> parcourir;
};
ResultatTirage exporterClasseur(const QString& chemin, const TableauExporte& tableau,
                                const Progression& progression);
ResultatTirage exporterCsv(const QString& chemin, const TableauExporte& tableau,
                           const Progression& progression);

// Told after each batch of rows (rows done, rows in all); false stops the export.
ResultatTirage exporterClasseur(const QString& chemin, Rapport& rapport,
                                const Progression& progression);
ResultatTirage exporterCsv(const QString& chemin, Rapport& rapport,
                           const Progression& progression);

// A field for a CSV file: quoted when it holds the separator, a quote, a line end or
// surrounding blanks, its quotes doubled. A field `saisi` (a text of the data, not a
// number) that a spreadsheet would run as a formula (its first character past blanks one
// of = + - @, a tab or a line end) is written after an apostrophe, as a text.
QString champCsv(const QString& texte, bool saisi);
// A field's value as the spreadsheet files hold it: a text whole, its line ends as line
// feeds, other controls but the tab as spaces; anything else as the report shows it.
QString texteCellule(const QVariant& valeur, FormatChamp format);
// A report's caption as a sheet's name a spreadsheet takes: at most 31 characters, none of
// []:*?/\ nor a control, no apostrophe first or last, never empty.
QString nomFeuilleClasseur(const QString& nom);
