// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/datessql.h"

#include "data/dates.h"

// The first ten characters of the ISO text are the day, so a time of day stored after it is
// dropped; substr keeps null as null and the empty text as empty.
QString jourStockeSql(const QString& colonne, bool serveur)
{
    return QStringLiteral("substr(%1, 1, 10)").arg(expressionDateIso(colonne, serveur));
}

QString jourAfficheSql(const QString& colonne, bool serveur)
{
    const QString jour = QStringLiteral("NULLIF(%1, '')").arg(jourStockeSql(colonne, serveur));
    // NULLIF makes the empty text (no date) null, and a null joined with || stays null, so what is
    // no date shows as null rather than "//"; "yyyy-mm-dd" is rearranged into "dd/mm/yyyy".
    return QStringLiteral("(substr(%1, 9, 2) || '/' || substr(%1, 6, 2) || '/' || "
                          "substr(%1, 1, 4))")
        .arg(jour);
}
