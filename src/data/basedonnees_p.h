// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the database's own files share: the open base's state, the engines' error codes and
// the lock that serialises the schema's changes on a server. Not for use outside src/data.

#include "data/basedonnees.h"
#include "data/connexion.h"
#include "data/detention.h"
#include "data/journal.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <memory>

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

// The journal's row of a write, sent with the write's COMMIT; `jeton` marks the write.
void journaliser(Transaction& t, ActionJournal action, const QString& verificateur,
                 const QString& commune, const QString& plan = {}, const QString& anomalie = {},
                 const QString& details = {}, const QString& jeton = {});

// The reads that tell, in a write's transaction on the plan `cle`, whether the plan is still
// this base's (`jeton`; `tenu`: this base took it): the hold's row, and on a server the lock
// of the hold taken again when the session is a new one.
QList<Instruction> lecturesDetention(bool serveur, const QString& cle, const QString& jeton, bool tenu);
// Whether such a write may go on, from the first of those reads; if not (another checker
// holds the plan now, or the hold this base took is gone) the refusal (PlanTenu) is
// recorded on the connection.
bool detentionGardee(Connexion& c, const QString& operation, const ReponseSql& r, const QString& cle,
                     const QString& jeton, bool tenu);
// On a server, the statement that gives back the lock of this session's hold on `cle`.
Instruction liberationVerrou(const QString& cle);

} // namespace BaseInterne

struct BaseDonnees::Prive {
    // A write whose COMMIT got no answer: what to look for on the server before the same
    // write is tried again, so that nothing is counted twice.
    struct Incertain {
        enum class Genre { Aucun, Plan, Anomalie } genre = Genre::Aucun;
        QString commune;
        QString plan;
        Anomalie anomalie; // the row the transaction stored
        QString jeton;     // the write's own mark, in its journal row
    };

    // Another program's hold on a file as this one last saw it, on its own steady clock.
    struct Vue {
        QString jeton;
        qint64 battement = 0;
        qint64 depuis = 0; // when the heartbeat was first seen at this value
    };

    Connexion c;
    Incertain incertain;
    // Marks this base's holds on plans: two bases of one program are two checkers.
    const QString jeton = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Ordinateur poste = Ordinateur::local();
    // The plans this base took (lower case), whose writes must find the hold still theirs.
    QSet<QString> tenus;
    QHash<QString, Vue> vues;
    // Renews the heartbeat of the holds on a file while the program runs.
    std::unique_ptr<QTimer> battement;

    // Another program's hold on a file is left over when its heartbeat has not moved for
    // SilenceMs, as this program's steady clock measured it since it first saw that value.
    bool silencieuse(const QString& cle, const QString& jetonVu, qint64 battementVu)
    {
        const qint64 maintenant = poste.monotone();
        const QString nom = cle.toLower();
        const auto vue = vues.constFind(nom);
        if (vue == vues.cend() || vue->jeton != jetonVu || vue->battement != battementVu) {
            vues.insert(nom, {jetonVu, battementVu, maintenant});
            return false;
        }
        return maintenant - vue->depuis >= Detentions::SilenceMs;
    }

    // The outcome of an operation, from what the connection recorded.
    template <typename T = Rien>
    Ecriture<T> issue(bool reussi, T valeur = T{}) const
    {
        return reussi ? Ecriture<T>::reussie(std::move(valeur)) : Ecriture<T>::refus(c.etat(), c.erreur());
    }
};
