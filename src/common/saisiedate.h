// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates as the user types them and as the program shows them.

#include <QDate>
#include <QString>
#include <optional>

// A date typed day first: "28/02/2003", "1/2/03", "1-2-2003" or "1.2.03". A year of one or
// two digits is 2000-2029 for 0-29 and 1930-1999 for 30-99. Null for any other text and
// for a day that does not exist (31/02/2003).
std::optional<QDate> lireDateSaisie(const QString& texte);
// "dd/mm/yyyy".
QString texteDate(QDate date);
