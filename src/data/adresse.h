// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's database lives: a file path, or a PostgreSQL server named by a libpq
// URI (postgresql://[user@]host[:port]/database[?param=value...]). A URI never holds a
// password: libpq finds it in ~/.pgpass, PGPASSWORD or a service file.

#include "data/ecriture.h"

#include <QString>

class QSqlError;

namespace Adresse
{
// True when `bdd` names a PostgreSQL server (a postgresql:// or postgres:// URI).
bool estServeur(const QString& bdd);
// True when a server URI carries a password (in its user part or as a parameter).
bool contientMotDePasse(const QString& bdd);
// The database as it may be shown: the file's native path, or the URI without any password.
QString nomAffichable(const QString& bdd);
// Adds a Qt SQL connection named `nom` for a file or a server, not yet open. Refused, with
// the reason, when the URI cannot be used (password, bad form, missing driver).
Ecriture<> preparerConnexion(const QString& bdd, const QString& nom);
// The problem behind a failed connection to a server, in French, with libpq's own words
// after it.
QString expliquerConnexion(const QSqlError& erreur);
} // namespace Adresse
