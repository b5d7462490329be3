// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates as files hold them: "yyyy-mm-dd" text, the program's own form, or "dd/mm/yyyy"
// text as older files and other programs wrote them, either alone or followed by a time of
// day (" hh:mm" or "Thh:mm", then anything a driver writes after the minutes); a driver's
// own date or timestamp. Every read of a stored date goes through here, in SQL as in C++,
// so that a value is a date everywhere or nowhere.

#include <QDate>
#include <QString>
#include <QVariant>

// The day a stored value stands for; invalid for a null, for text of no stored form, and
// for a day the calendar does not have.
QDate dateStockee(const QVariant& valeur);

// An SQL expression giving the date held in `colonne` (already quoted) as "yyyy-mm-dd"
// text, whichever form it is stored in: compared and sorted as text, it follows the days.
// It takes what dateStockee() takes (but blanks beyond ASCII around the text): null for
// null, the empty text for what is no date, so that no period holds it.
// `serveur`: PostgreSQL's spelling, otherwise SQLite's.
QString expressionDateIso(const QString& colonne, bool serveur);
