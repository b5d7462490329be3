#pragma once
// The day of a stored date, as SQL. Dates are stored as ISO yyyy-mm-dd text (a time of day
// may follow), but rows written by older programs hold dd/mm/yyyy text: both give the same
// ISO day, so that a period, a group or a comparison by day counts every row. The text is
// the same on SQLite and on PostgreSQL; every statement that reads a stored day takes it
// from here.

#include <QString>

// The ISO day "yyyy-mm-dd" of the date column (or expression) `colonne`; null for null.
QString jourStockeSql(const QString& colonne);
// The same day written "dd/mm/yyyy", as the program shows it.
QString jourAfficheSql(const QString& colonne);
