// SPDX-License-Identifier: GPL-3.0-or-later
#include "serveur.h"

#include "data/basedonnees.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace Serveur {

QString adresse()
{
    return qEnvironmentVariable("PLANORAMA_PG_URI");
}

bool vider(const QString& uri)
{
    const QString nom = QStringLiteral("tests-vider-serveur");
    bool ok = BaseDonnees::preparerConnexion(uri, nom).estReussie();
    {
        QSqlDatabase base = QSqlDatabase::database(nom);
        ok = ok && QSqlQuery(base).exec(
                       QStringLiteral("DROP TABLE IF EXISTS villes, plans, anomalies, numerotation, verifications, journal"));
    }
    QSqlDatabase::removeDatabase(nom);
    return ok;
}

} // namespace Serveur
