#pragma once
// The files of one folder, as the program's file lists show them.

#include <QString>
#include <QStringList>
#include <functional>

// Names (no folder) of the folder's files that `accepte` takes, sorted by name with letter
// case ignored (names equal but for case by their exact text). Sub-folders and hidden files
// are left out; a file the user may not read is still listed. A folder that cannot be read
// (gone, not a folder, no permission) gives an empty list.
QStringList listerDossier(const QString& dossier,
                          const std::function<bool(const QString& nom)>& accepte);
