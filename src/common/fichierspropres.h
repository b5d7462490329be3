// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own files in use are never the target of a file it writes: its database,
// the Pacific database, the INI file, and the journals SQLite keeps beside a database. A
// slip in a save dialog or a folder browser would otherwise destroy them.

#include <QByteArray>
#include <QString>

struct Configuration;
class QWidget;

// A file about to be written, judged once. `octets` is where the write lands: absolute,
// every link and ".." resolved as the system resolves them, component by component, so
// that the writer, handed this path, writes exactly the file judged (Qt, given the path as
// typed, would read "link/.." as the folder holding the link). `refus` is the message when
// the file must not be written: one of the program's own files reached by either reading
// of the path (as the system resolves it, or as its text reads once each ".." takes away
// the name before it), or a path through "." or ".." whose folder cannot be reached. A
// plain path to a folder that is not there is handed on as it is: its writer fails.
struct CibleEcriture {
    QByteArray octets;
    QString refus;
    QString chemin() const;
    bool permise() const { return refus.isEmpty() && !octets.isEmpty(); }
};
CibleEcriture cibleEcriture(const QString& demande, const Configuration& config);
CibleEcriture cibleEcriture(const QByteArray& demande, const Configuration& config);

// Empty when `cible` may be written; otherwise the refusal above. The same file reached by
// another path (a link, "..", another letter case on a mount that ignores it) counts: by
// device and inode when the target exists, otherwise by the identity of its folder and its
// name, letter case ignored.
QString refusFichierPropre(const QString& cible, const Configuration& config);
QString refusFichierPropre(const QByteArray& cible, const Configuration& config);

// What an export writes: `nom` as the user chose it (its extension gives the form), `cible`
// the file written.
struct ChoixExport {
    QString nom;
    CibleEcriture cible;
    int filtre = -1;
    bool choisi() const { return cible.permise(); }
    QString chemin() const { return cible.chemin(); }
};

// The save dialog of an export (replacing a file is confirmed, the folder must exist),
// then the refusal above shown to the user. Nothing chosen when the user cancelled or the
// target was refused. A name typed without an extension takes the one of the filter chosen
// (cDlgCom::nomAvecExtension); `filtre` of the answer is that filter's rank (0-based), for a
// name whose extension is none of the filters'.
ChoixExport cibleExport(QWidget* parent, const Configuration& config, const QString& titre,
                        const QString& filtre, const QString& extension, const QString& nom);
