// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copies of a file database, made with SQLite's online backup (a consistent copy while
// other checkers write): one at the first start of each day, the last 14 kept, and one
// before the database is restored; a quick check of the file at opening, and the
// restoring of a copy. Copies go to a folder `sauvegardes` beside the database, or to the
// per-user folder given when that one cannot be written. A server database is never
// copied here: that is its administrator's work (pg_dump).

#include "data/ecriture.h"
#include "data/journal.h"
#include "data/lecture.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class QThread;

struct CopieBase {
    QString chemin;
    QDateTime quand; // from its name, local time
    qint64 taille = 0;
    bool quotidienne = false; // the copy of a day's first start (the others come before a restore)
};

struct ContenuBase {
    qint64 plans = 0;
    qint64 anomalies = 0;
};

namespace Sauvegardes {

inline constexpr int CopiesQuotidiennes = 14;
inline constexpr const char* NomDossier = "sauvegardes";

// The folder the copies of `base` go to: `sauvegardes` beside it, made when missing, or
// `secours`/sauvegardes when that one cannot be written. Empty when neither can be.
QString dossier(const QString& base, const QString& secours);

// A copy of the file `base` into `dossier` (made when missing), named after the base,
// the day and the time; `quotidienne` marks the day's copy. The path of the copy, or the
// cause of the failure (naming the folder).
Ecriture<QString> copier(const QString& base, const QString& dossier, bool quotidienne,
                         const QDateTime& maintenant = QDateTime::currentDateTime());

// The day's copy when none was made today (in either folder): the base checked whole first
// (a damaged one is never copied: refused with EtatEcriture::Vide and the cause), then the
// daily copies beyond the last 14 removed, and a journal row. The copy made, or an empty
// path when the day already had one.
Ecriture<QString> copieDuJour(const QString& base, const QString& secours,
                              const QDateTime& maintenant = QDateTime::currentDateTime());

// The copies of `base` in its folder and in `secours`, newest first.
QList<CopieBase> copies(const QString& base, const QString& secours);

// The counts of plans and anomalies of a database file, read only.
Lecture<ContenuBase> compter(const QString& fichier);
// Whether the file is a sound database: empty when it is, else the cause. `complet`: SQLite's
// quick check of every page (half a second for a million anomalies); otherwise what can be
// told at once: the header, a file shorter than its header says (cut off), the schema page.
// A file another program holds locked, or that cannot be read at all, is not judged: empty
// too (the opening then says what it finds).
QString defaut(const QString& fichier, bool complet = true);

// The newest copy of `base` that passes the check, with its counts.
std::optional<std::pair<CopieBase, ContenuBase>> copieSaine(const QString& base,
                                                            const QString& secours);

// A damaged database put aside, renamed beside it (its rollback journal with it), never
// deleted, and `copie` written in its place. Returns the name it was put aside under.
Ecriture<QString> remplacerEndommagee(const QString& base, const QString& copie,
                                      const QDateTime& maintenant = QDateTime::currentDateTime());

// A sound database brought back to `copie`: the current one first kept as a copy, then the
// copy written into the file through SQLite (other programs that hold it open see the
// change), then a journal row (restored) naming the copy and `verificateur`. Returns the
// copy of the current database. The program's own connection must be closed before.
Ecriture<QString> restaurer(const QString& base, const QString& copie, const QString& secours,
                            const QString& verificateur,
                            const QDateTime& maintenant = QDateTime::currentDateTime());

// Adds a journal row to the file database in a transaction of its own (the table made when
// missing).
Ecriture<> journaliser(const QString& base, const EntreeJournal& entree);

} // namespace Sauvegardes

// The day's copy made in a thread of its own, so that the window is not held while it
// runs. `echouee` comes in the thread that started it; the destructor waits for the copy.
class CopieDuJour : public QObject
{
    Q_OBJECT

public:
    explicit CopieDuJour(QObject* parent = nullptr);
    ~CopieDuJour() override;

    void lancer(const QString& base, const QString& secours);
    // Waits for the copy under way, if any.
    void attendre();
    bool enCours() const;

signals:
    // The copy made (an empty path when the day had one already).
    void terminee(const QString& chemin);
    // The cause, naming the folder.
    void echouee(const QString& message);
    // The check before the copy found the base damaged (the cause); nothing was copied.
    void endommagee(const QString& cause);

private:
    QThread* m_fil = nullptr;
};
