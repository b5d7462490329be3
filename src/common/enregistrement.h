// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end of every file the program writes through a temporary copy (QSaveFile).

#include "data/ecriture.h"

#include <QString>

class QIODevice;
class QSaveFile;

// Why the last write to `sortie` failed, in the user's words where the case is common: a
// full disk is named as such, as the database's messages name it (Qt says "unknown error"
// of the write that meets it). Asked before the temporary file is given up.
QString raisonEcriture(const QIODevice& sortie);
// The same for a failure known by the system's error number.
QString raisonSysteme(int erreur);

// Flushes and syncs the bytes, checking each step, then puts the new file in place of the
// old one. commit() alone takes a failed flush or sync for success and would put a short
// or empty file in place of the old one. A failure, with the system's description, when
// any step failed: the temporary file is then gone and the old file untouched.
Ecriture<> terminerEcriture(QSaveFile& fichier);
