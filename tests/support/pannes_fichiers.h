#pragma once
// Faults injected into the files of one folder: this test program's own write, read and
// sync functions stand in front of the C library's, and from the n-th call on a file of
// the folder they fail as a full disk or a failing disk would.

#include <QString>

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

} // namespace PannesFichiers
