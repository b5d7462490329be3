// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one temporary folder of a run, "planorama-XXXXXX" in the system's
// temporary folder: made at the first need, removed with all it holds when the program
// ends, so that runs do not pile folders up there.

#include <QByteArray>

namespace Temporaires {

// A new, empty folder of its own inside the run's folder (the run's folder made first when
// needed), as the system names it; empty when it cannot be made.
QByteArray nouveauDossier();
// Removes the run's folder and everything in it; a link is removed, never what it leads
// to. The next need makes a new one.
void supprimer();

} // namespace Temporaires
