// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults injected into SQLite: a VFS wrapped around the system's, installed as the default
// before any connection opens, fails the writes or the reads of one database file (and of
// its journal) from the n-th call on, as a full disk or a failing disk would.

#include <QString>

namespace Pannes {

enum class Genre {
    DisquePlein, // writes answer SQLITE_FULL
    Ecriture,    // writes and syncs answer an I/O error
    Lecture      // reads answer an I/O error
};

// Registers the wrapper as SQLite's default VFS (once).
void installer();
// From the `rang`-th write (or read) of the file `chemin` or of its journal on, every one
// fails, until desarmer().
void armer(Genre genre, int rang, const QString& chemin);
void desarmer();
// Calls that failed since armer().
int declenchees();

} // namespace Pannes
