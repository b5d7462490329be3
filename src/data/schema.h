// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's tables on both engines: what a database must hold to be used, its
// creation in a new file or in an empty server database, and the checks and settings made
// when a connection opens.

#include "data/ecriture.h"

#include <QString>

class FilServeur;
class QSqlDatabase;

namespace Schema
{
// Checks the database (file or server) and opens it under the connection `nom`, which is
// removed again on failure. Nothing is ever written. Vide: a server database holding none
// of the tables (the connection is removed as well). A server connection opened in the
// thread of `fil` is followed by it from its opening (data/filserveur.h).
Ecriture<> ouvrirVerifiee(const QString& chemin, const QString& nom, FilServeur* fil = nullptr);
// The same check of a server database, the connection `nom` left in place whatever the
// outcome (the caller removes it): a database found Vide can then be filled.
Ecriture<> controlerServeur(const QString& uri, const QString& nom);
// Settings of a connection just opened for work, and the table of kept numbers when an
// older database lacks it. Returns the reason of a failure, empty on success.
QString preparerTravail(QSqlDatabase& base, bool serveur);
// Creates the tables: in a new file (refused when the file exists), or in a server
// database that holds none of them.
Ecriture<> creer(const QString& chemin);
// Runs the server's schema in the caller's transaction; returns the reason of a failure.
QString creerTablesServeur(QSqlDatabase& base);
} // namespace Schema
