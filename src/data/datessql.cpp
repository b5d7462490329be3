#include "data/datessql.h"

QString jourStockeSql(const QString& colonne)
{
    return QStringLiteral("(CASE WHEN substr(%1, 3, 1) = '/' THEN substr(%1, 7, 4) || '-' || "
                          "substr(%1, 4, 2) || '-' || substr(%1, 1, 2) ELSE substr(%1, 1, 10) "
                          "END)")
        .arg(colonne);
}

QString jourAfficheSql(const QString& colonne)
{
    const QString jour = jourStockeSql(colonne);
    return QStringLiteral("(substr(%1, 9, 2) || '/' || substr(%1, 6, 2) || '/' || "
                          "substr(%1, 1, 4))")
        .arg(jour);
}
