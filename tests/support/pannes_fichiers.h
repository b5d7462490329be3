// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults injected into the files of one folder: this test program's own write, read and
// sync functions stand in front of the C library's, and from the n-th call on a file of
// the folder they fail as a full disk or a failing disk would.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

namespace PannesFichiers {

enum class Genre {
    DisquePlein, // writes fail with ENOSPC
    Ecriture,    // writes and syncs fail with EIO
    Lecture      // reads fail with EIO
};

void armer(Genre genre, int rang, const QString& dossier);
void desarmer();
// Calls that failed since armer().
int declenchees();

// The three kinds, each with the name of its row in a data table.
struct GenreNomme {
    const char* nom;
    Genre genre;
};
const QList<GenreNomme>& genres();

// The three kinds, as rows of the running test's data table (column "genre").
void lignesDeGenres();

// The files of a folder and of its subfolders (hidden ones too), by relative path, with
// their bytes.
using Etat = QMap<QString, QByteArray>;
Etat etat(const QString& dossier);

// One write of the program, to be tried against a fault at each of its calls in turn.
struct Ecriture {
    // Fills a new, empty folder with what is there before the write.
    std::function<void(const QString& dossier)> preparer;
    // Performs the write in that folder: false, with the operation's message, when it
    // failed (the message may be left empty where the operation has none of its own).
    std::function<bool(const QString& dossier, QString* message)> faire;
    // How the message of a failed write begins.
    QString debutMessage;
    // Whether two folders after a complete write hold the same result; the same bytes
    // when not given.
    std::function<bool(const Etat&, const Etat&)> memeResultat;
};

// For each rank n from 1, the n-th call of that kind on a file of a fresh folder fails:
// the write then answers false with its message and leaves the folder exactly as it was
// (no half-written file, no temporary file), or goes through whole; and once the fault is
// gone the same write goes through. Stops at the first rank the write no longer reaches.
// Returns the number of faults injected, or -1 after failing the running test.
int essayer(const Ecriture& ecriture, Genre genre, const QString& racine);

} // namespace PannesFichiers
