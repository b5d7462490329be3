// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The day of a stored date, as SQL, on the one reading of stored dates (data/dates): a
// time of day that may follow is dropped, so that a period, a group or a comparison by day
// counts every row.

#include <QString>

// The ISO day "yyyy-mm-dd" of the date column (already quoted) `colonne`; null for null,
// the empty text for what is no date. `serveur`: PostgreSQL's spelling, otherwise SQLite's.
QString jourStockeSql(const QString& colonne, bool serveur);
// The same day written "dd/mm/yyyy", as the program shows it; null for what is no date.
QString jourAfficheSql(const QString& colonne, bool serveur);
