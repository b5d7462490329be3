// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the database's own files share: the open base's state, the engines' error codes and
// the lock that serialises the schema's changes on a server. Not for use outside src/data.

#include "data/basedonnees.h"
#include "data/connexion.h"

#include <QSqlError>
#include <QString>
#include <QUuid>

namespace BaseInterne
{

inline const QString Pilote = QStringLiteral("QSQLITE");

// Delay before an operation gives up on a file another program holds (ms).
constexpr int AttenteVerification = 250;
constexpr int AttenteTravail = 5000;
// The longest wait for a lock on a server (ms), below the question of a long wait.
constexpr int AttenteVerrouServeur = 10000;

// Key of the advisory locks that serialise the writes of one commune on a server.
constexpr int EspaceVerrous = 0x504c4e; // "PLN"
// The key under which the schema's changes are serialised.
inline const QString CleSchema = QStringLiteral("*schema*");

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

// The reads of the start of a verification (BaseDonnees::commencerVerification), and what
// they give from the result `premier` on: false when the commune is absent (no commune) or
// at its limit (the commune given).
QList<Instruction> lecturesDebut(const QString& insee, const QString& cle);
bool lireDebut(const QList<ReponseSql>& r, qsizetype premier, DebutVerification& debut);

} // namespace BaseInterne

struct BaseDonnees::Prive {
    // A write whose COMMIT got no answer: what to look for on the server before the same
    // write is tried again, so that nothing is counted twice.
    struct Incertain {
        enum class Genre { Aucun, Plan, Anomalie } genre = Genre::Aucun;
        QString commune;
        QString plan;
        Anomalie anomalie; // the row the transaction stored
    };

    Connexion c;
    Incertain incertain;
    // Marks this base's holds on plans: two bases of one program are two checkers.
    const QString jeton = QUuid::createUuid().toString(QUuid::WithoutBraces);

    // The outcome of an operation, from what the connection recorded.
    template <typename T = Rien>
    Ecriture<T> issue(bool reussi, T valeur = T{}) const
    {
        return reussi ? Ecriture<T>::reussie(std::move(valeur)) : Ecriture<T>::refus(c.etat(), c.erreur());
    }
};
