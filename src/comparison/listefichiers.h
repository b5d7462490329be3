// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of one folder that match a pattern, as the comparison's file list shows them.

#include "common/listedossier.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

// A file pattern: one or more wildcards separated by ";" ("*.dwg;*.dxf"), where "*" stands
// for any run of characters and "?" for one; every other character is itself, letter case
// ignored. "*" and "*.*" take every file.
class MotifListe
{
public:
    // Nothing for a pattern that cannot name files: empty, or holding a folder separator
    // or a NUL character.
    static std::optional<MotifListe> lire(const QString& motif);

    bool accepte(const QString& nomFichier) const;
    const QString& texte() const { return m_texte; }

private:
    QString m_texte;
    bool m_tous = false;
    QList<QRegularExpression> m_expressions;
};

namespace ListeFichiers {

// Names (no folder) of the files of the folder that the pattern accepts, sorted by name
// with letter case ignored. Folders and hidden files are left out; a name that is not
// UTF-8 is listed with the replacement mark in its text.
QList<NomFichier> lister(const QString& dossier, const MotifListe& motif);

// The text the comparison reads a name's key from: its text, or for a name that is not
// UTF-8 its bytes, one character each (in the Western European code page), so that the
// key's positions are those of the bytes.
QString texteCle(const NomFichier& nom);

} // namespace ListeFichiers
