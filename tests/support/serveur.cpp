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

// The statement runs on a named connection of its own, which is removed before returning whether
// or not it worked.
bool executer(const QString& uri, const QString& instruction)
{
    const QString nom = QStringLiteral("tests-executer-serveur");
    bool ok = BaseDonnees::preparerConnexion(uri, nom).estReussie();
    {
        // The handle must be destroyed before removeDatabase, which is why it lives in this block.
        QSqlDatabase base = QSqlDatabase::database(nom);
        ok = ok && QSqlQuery(base).exec(instruction);
    }
    QSqlDatabase::removeDatabase(nom);
    return ok;
}

bool vider(const QString& uri)
{
    // IF EXISTS lets the statement succeed on a database that is already empty.
    return executer(uri, QStringLiteral("DROP TABLE IF EXISTS villes, plans, anomalies, numerotation, "
                                        "verifications, journal"));
}

} // namespace Serveur
