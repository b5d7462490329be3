#pragma once
// The INI file: read and write one key, create the default file.
// Western European code page (windows-1252), CRLF line ends. A file that must hold a
// character outside that code page is written as UTF-8 with a byte-order mark instead,
// and read back as such.
//
// Encoding rule, applied to the whole file at each write: when every character of the
// file's text has a windows-1252 byte, the file is written in windows-1252 (byte for byte
// what the classic program wrote); otherwise the whole file is written as UTF-8 behind the
// byte-order mark EF BB BF, so that a value such as "Łódź" or "Αθήνα" reads back exactly
// as written instead of being mangled. Reading decodes a file that begins with that mark
// as UTF-8 and any other file as windows-1252 (every byte decodes, so a windows-1252 file
// keeps its bytes through a write).
//
// Lines: "[section]", ";comment", blank, or "key=value" split at the first "="; lines
// before the first section belong to none; only the first section of a name counts.
// Writes go through a temporary file renamed over the old one (QSaveFile).

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

namespace Ini {

inline constexpr const char* Section = "PARAMETRES";
inline constexpr const char* NomFichier = "planorama.ini";

// Value of the key; empty for a missing file, section or key. At most 999 characters,
// blanks trimmed, one pair of enclosing quotes stripped; section and key case ignored.
QString lireCle(const QString& chemin, const QString& section, const QString& cle);

// Replaces the key in place, or appends it after the last non-blank line of its section,
// creating the section (at the end of the file) and the file when missing; every other
// line is kept byte for byte, line ends included (unless the encoding rule above changes
// the file's encoding); new lines end with CRLF. A line break in the value becomes a
// space. False when the file could not be read or written; the file is then unchanged.
bool ecrireCle(const QString& section, const QString& cle, const QString& valeur,
               const QString& chemin);

// Sets several keys of one section in one write, each as ecrireCle() would: all of them
// are stored, or none and the file is unchanged.
bool ecrireCles(const QString& section, const QList<QPair<QString, QString>>& cles,
                const QString& chemin);

// Text of the default file for a screen and the main window's designed size, in twips.
QByteArray texteDefaut(const QDateTime& maintenant, const QSize& ecranTwips,
                       const QSize& fenetreTwips);
// Writes the default file, replacing any file of that name; false when it cannot be written.
bool creerFichierDefaut(const QString& chemin, const QSize& ecranTwips, const QSize& fenetreTwips,
                        const QDateTime& maintenant = QDateTime::currentDateTime());

// Leading-number rule: blanks, an optional sign, digits and a decimal point at the start;
// anything after is ignored; empty or non-numeric text gives 0.
double nombreEnTete(const QString& texte);

} // namespace Ini
