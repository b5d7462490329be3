#pragma once
// The INI file: read and write one key, create the default file.
// Western European code page (windows-1252), CRLF line ends. A file that must hold a
// character outside that code page is written as UTF-8 with a byte-order mark instead,
// and read back as such.

#include <QDateTime>
#include <QSize>
#include <QString>

namespace Ini {

inline constexpr const char* Section = "PARAMETRES";
inline constexpr const char* NomFichier = "planorama.ini";

// Value of the key; empty for a missing file, section or key. At most 999 characters,
// blanks trimmed, one pair of enclosing quotes stripped; section and key case ignored.
QString lireCle(const QString& chemin, const QString& section, const QString& cle);

// Replaces the key in place, or appends it at the end of its section, creating the
// section and the file when missing; every other line is kept. Failures are silent.
void ecrireCle(const QString& section, const QString& cle, const QString& valeur,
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
