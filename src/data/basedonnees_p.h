// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the database's own files share: connection names, the engines' error codes and the
// lock that serialises the schema's changes on a server. Not for use outside src/data.

#include <QSqlError>
#include <QString>

namespace BaseInterne
{

inline const QString Pilote = QStringLiteral("QSQLITE");

// Delay before an operation gives up on a file another program holds (ms).
constexpr int AttenteVerification = 250;
constexpr int AttenteTravail = 5000;

// Key of the advisory locks that serialise the writes of one commune on a server.
constexpr int EspaceVerrous = 0x504c4e; // "PLN"

// PostgreSQL error codes (SQLSTATE).
inline const QString PgUnique = QStringLiteral("23505");
inline const QString PgSerialisation = QStringLiteral("40001");
inline const QString PgInterblocage = QStringLiteral("40P01");

// SQLite result codes (primary code in the low byte of an extended one).
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteReadOnly = 8;
constexpr int SqliteNotADb = 26;
constexpr int SqliteConstraint = 19;

inline int codeSqlite(const QSqlError& erreur)
{
    bool ok = false;
    const int code = erreur.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// A name no other connection of the process uses.
QString nouveauNomConnexion();
// Removes a connection once no QSqlDatabase handle on it is left.
void retirerConnexion(const QString& nom);

} // namespace BaseInterne
