// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's tables on both engines: what a database must hold to be used, its
// creation in a new file or in an empty server database, and the checks and settings made
// when a connection opens.

#include "data/connexion.h"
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
// Opens without any check (the caller checks): a file, or a server followed by `fil`.
Ecriture<> ouvrirSansControle(const QString& chemin, const QString& nom, FilServeur* fil = nullptr);
// Settings of a connection just opened for work, and the tables added since the first ones
// when an older database lacks them: made at once in a file; on a server `aCreer` receives
// what makes them, run by the caller in a transaction serialised by CleSchema. Returns the
// reason of a failure, empty on success. On a server, `avec` goes out in the same round
// trip, its answers in `reponses`.
QString preparerTravail(QSqlDatabase& base, bool serveur, QList<Instruction>* aCreer = nullptr,
                        const QList<Instruction>& avec = {}, QList<ReponseSql>* reponses = nullptr);
// Creates the tables: in a new file (refused when the file exists), or in a server
// database that holds none of them.
Ecriture<> creer(const QString& chemin);
// The statements that make the server's tables, in a database that holds none.
QList<Instruction> instructionsServeur();
} // namespace Schema
