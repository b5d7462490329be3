// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own files in use are never the target of a file it writes: its database,
// the Pacific database, the INI file, and the journals SQLite keeps beside a database. A
// slip in a save dialog or a folder browser would otherwise destroy them.

#include <QByteArray>
#include <QString>

struct Configuration;
class QWidget;

// Empty when `cible` may be written; otherwise the refusal, naming the file and saying
// why. The same file reached by another path (a link, "..", another letter case on a
// mount that ignores it) counts: by device and inode when the target exists, otherwise by
// the identity of its folder and its name, letter case ignored.
QString refusFichierPropre(const QString& cible, const Configuration& config);
// The same for a target named by the bytes the system holds.
QString refusFichierPropre(const QByteArray& cible, const Configuration& config);

// The save dialog of an export (replacing a file is confirmed, the folder must exist),
// then the refusal above shown to the user. The target chosen, or empty when the user
// cancelled or the target was refused. A name typed without an extension takes the one of
// the filter chosen (cDlgCom::nomAvecExtension); `filtreChoisi`, when given, receives that
// filter's rank in `filtre` (0-based), for a name whose extension is none of the filters'.
QString cibleExport(QWidget* parent, const Configuration& config, const QString& titre,
                    const QString& filtre, const QString& extension, const QString& nom,
                    int* filtreChoisi = nullptr);
