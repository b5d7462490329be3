// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/erreursql.h"

#include <QSqlError>

QString texteErreurSql(const QSqlError& erreur)
{
    QString texte = erreur.databaseText().trimmed();
    if (texte.isEmpty())
        texte = erreur.driverText().trimmed();
    if (texte.isEmpty())
        texte = QStringLiteral("erreur inconnue");
    return texte;
}
