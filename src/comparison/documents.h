// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The comparison result as a file: text, RTF or HTML, around the result text.
//
// The files are written in the Western European code page (windows-1252), each line ended
// by CR LF, with one more line end after the last line. No character is lost: where the
// code page has no byte for a character, the RTF carries it as a \u escape, the HTML as a
// character reference, and the text form is written as UTF-8 behind a byte-order mark
// (that case only). The RTF escapes "\", "{" and "}", the HTML "<", ">" and "&", so that a
// file name holding them neither breaks the document nor adds markup to it. In the HTML a
// run of spaces is a space followed by no-break spaces, so that no reader folds it.

#include "data/ecriture.h"

#include <QByteArray>
#include <QString>

namespace Documents {

enum class Format { Texte, Rtf, Html };

// From the last three characters of the file name, lower-cased: "rtf", "txt", and HTML for
// anything else (htm, html, doc…).
Format formatDuNom(const QString& nomFichier);

// The line that closes each document and the printout: the maker and the year.
QString ligneFinale();

// The document of that format, as written to its file. `resultat` is the result text with
// CR LF line ends.
QByteArray construire(Format format, const QString& resultat);
QByteArray texte(const QString& resultat);
QByteArray rtf(const QString& resultat);
QByteArray html(const QString& resultat);

// Plain text in the code page, or UTF-8 behind a byte-order mark when the code page cannot
// hold one of its characters.
QByteArray encoderTexte(const QString& texte);

// Writes the whole file or nothing, replacing an existing file. A failure, with the error's
// description, when it cannot be written (read-only file or folder, full disk).
Ecriture<> ecrire(const QString& chemin, const QByteArray& octets);

} // namespace Documents
