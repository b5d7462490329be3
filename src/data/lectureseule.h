// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Connections that only read: the reports and the dashboard open the program's database (a
// SQLite file, or a PostgreSQL server) for themselves and never write to it.

#include <QString>

namespace LectureSeule {

// Adds the connection `nom` on a SQLite file and opens it read only. Empty when it can be
// read, else the reason naming the file.
QString ouvrirFichier(const QString& nom, const QString& fichier);
// Adds the connection `nom` on the server a postgresql:// address names and opens it in
// read-only transactions. Empty when it answers, else the reason naming the server.
QString ouvrirServeur(const QString& nom, const QString& adresse);
// Closes the connection and forgets it.
void retirer(const QString& nom);

} // namespace LectureSeule
