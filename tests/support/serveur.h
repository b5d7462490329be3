// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PostgreSQL server of the tests (tools/serveur_pg.sh names its empty database in
// PLANORAMA_PG_URI).

#include <QString>

namespace Serveur {

// The database's address, empty when no server was started.
QString adresse();
// Drops the program's tables from the server's database; false when it cannot.
bool vider(const QString& uri);
// Runs one statement on its own connection; false when it fails.
bool executer(const QString& uri, const QString& instruction);

} // namespace Serveur
