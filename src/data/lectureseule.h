// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Connections that only read (data/connexion.h): the reports and the dashboard open the
// program's database (a SQLite file, or a PostgreSQL server) for themselves and never write.

#include <QString>

class FilServeur;

namespace LectureSeule {

// Adds the connection `nom` on a SQLite file and opens it read only. Empty when it can be
// read, else the reason naming the file.
QString ouvrirFichier(const QString& nom, const QString& fichier);
// Adds the connection `nom` on the server a postgresql:// address names, followed by `fil`
// from its opening, and opens it in read-only transactions. Empty when it answers, else the
// reason naming the server.
QString ouvrirServeur(const QString& nom, const QString& adresse, FilServeur* fil);

} // namespace LectureSeule
