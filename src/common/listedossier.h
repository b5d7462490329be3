// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of one folder, as the program's file lists show them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A file name as the folder holds it: the bytes the system keeps, and the text shown for
// it. A name that is not UTF-8 shows the replacement mark where its bytes cannot be read;
// every operation goes through the bytes, so that it reaches the real file.
struct NomFichier {
    QByteArray octets;
    QString texte;

    static NomFichier depuisOctets(const QByteArray& octets);
    static NomFichier depuisTexte(const QString& texte);
    // True when the text stands for the bytes exactly.
    bool exact() const;
    bool operator==(const NomFichier& autre) const { return octets == autre.octets; }
};

// The texts of the names, in order.
QStringList textes(const QList<NomFichier>& noms);
// The full path of a name of `dossier`, as the system takes it.
QByteArray cheminNatif(const QString& dossier, const NomFichier& nom);

// Names of the folder's files whose text `accepte` takes, sorted by text with letter case
// ignored (names equal but for case by their exact text, then by their bytes). Sub-folders
// and hidden files are left out; a file the user may not read is still listed, and so is a
// name that is not UTF-8. A folder that cannot be read (gone, not a folder, no permission)
// gives an empty list.
QList<NomFichier> listerDossier(const QString& dossier,
                                const std::function<bool(const QString& nom)>& accepte);
