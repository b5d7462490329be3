// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates as files hold them: "yyyy-mm-dd" text, the program's own form (a time of day may
// follow), or "dd/mm/yyyy" text as older files and other programs wrote them. Every read
// takes both, in SQL as in C++.

#include <QDate>
#include <QString>
#include <QVariant>

// The day a stored value stands for; invalid for a null or for text of neither form.
QDate dateStockee(const QVariant& valeur);

// An SQL expression giving the date held in `colonne` (already quoted) as "yyyy-mm-dd"
// text, whichever form it is stored in: compared and sorted as text, it follows the days.
// `serveur`: PostgreSQL's spelling, otherwise SQLite's.
QString expressionDateIso(const QString& colonne, bool serveur);
