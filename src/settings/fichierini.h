// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The INI file: read and write one key, create the default file.
// Western European code page (windows-1252), CRLF line ends. A file that must hold a
// character outside that code page is written as UTF-8 with a byte-order mark instead,
// and read back as such; a file saved as UTF-8 without the mark is read and kept as such.
//
// Reading: a file that begins with the byte-order mark EF BB BF is UTF-8; a file whose
// bytes are well-formed UTF-8 holding at least one multi-byte sequence (as editors of
// other systems save "Hélène" or a folder named "données") is UTF-8 without the mark; any
// other file is windows-1252 (every byte decodes, so a windows-1252 file keeps its bytes
// through a write). Accented letters in windows-1252 are lone bytes above 0x7F, which are
// not well-formed UTF-8, so the two are not confused in practice.
//
// Writing, applied to the whole file at each write: a file read as UTF-8 without the mark
// is written back as UTF-8 without the mark. Any other file, and a new one, is written in
// windows-1252 when every character of its text has a windows-1252 byte; otherwise the
// whole file is written as UTF-8 behind the byte-order mark, so that a value such as
// "Łódź" or "Αθήνα" reads back exactly as written instead of being mangled.
//
// Lines: "[section]", ";comment", blank, or "key=value" split at the first "="; lines
// before the first section belong to none; only the first section of a name counts.
// Writes go through a temporary file renamed over the old one (QSaveFile).

#include <QDateTime>
#include "data/ecriture.h"

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

namespace Ini {

inline constexpr const char* Section = "PARAMETRES";

// Value of the key; empty for a missing file, section or key. At most 999 characters,
// blanks trimmed, one pair of enclosing quotes stripped; section and key case ignored.
QString lireCle(const QString& chemin, const QString& section, const QString& cle);

// Replaces the key in place, or appends it after the last non-blank line of its section,
// creating the section (at the end of the file) and the file when missing; every other
// line is kept byte for byte, line ends included (unless the encoding rule above changes
// the file's encoding); new lines end with CRLF. A line break in the value becomes a
// space. A failure (the file could not be read or written) leaves the file unchanged.
Ecriture<> ecrireCle(const QString& section, const QString& cle, const QString& valeur,
                     const QString& chemin);

// Sets several keys of one section in one write, each as ecrireCle() would: all of them
// are stored, or none and the file is unchanged.
Ecriture<> ecrireCles(const QString& section, const QList<QPair<QString, QString>>& cles,
                      const QString& chemin);

// Text of the default file for a screen and the main window's designed size, in twips.
QByteArray texteDefaut(const QDateTime& maintenant, const QSize& ecranTwips,
                       const QSize& fenetreTwips);
// Writes the default file, replacing any file of that name.
Ecriture<> creerFichierDefaut(const QString& chemin, const QSize& ecranTwips,
                              const QSize& fenetreTwips,
                              const QDateTime& maintenant = QDateTime::currentDateTime());

// Removes what writes cut short (the program killed meanwhile) left beside the file: the
// temporary files "<name>.XXXXXX" (six letters or digits) of its atomic writes. Only to be
// called while no other copy of the program can be writing. Returns how many were removed.
int supprimerRestes(const QString& chemin);

} // namespace Ini
