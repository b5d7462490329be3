// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's database lives: a file path, or a PostgreSQL server named by a libpq
// URI (postgresql://[user@]host[:port]/database[?param=value...]). An address never holds a
// password: libpq finds it in ~/.pgpass, PGPASSWORD or a service file. One typed there
// anyway is taken out before anything reads the address, so no message can show it.

#include "data/ecriture.h"

#include <QString>

class QSqlError;

namespace Adresse
{
// True when `bdd` names a PostgreSQL server: it begins with "postgresql:" or "postgres:", in
// any letter case. Only a URI ("postgresql://...") is then usable; another form is refused.
bool estServeur(const QString& bdd);
// The text with every password taken out, whatever its form: "user:secret@" in a URI, a
// parameter spelt password (or sslpassword) in any letter case, a libpq "password=..."
// pair, quoted or not. Anything else is left as it is.
QString sansMotDePasse(const QString& bdd);
// True when the text carries a password in one of those forms.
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
