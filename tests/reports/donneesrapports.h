// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small databases for the report tests, and the files written read back.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace DonneesRapports {

// Runs statements on a SQLite file (created when missing), each with its bound values.
bool executer(const QString& chemin, const QList<QPair<QString, QVariantList>>& instructions);

// A database of the program holding:
//   villes    35238 Rennes (3, 2, 1), 35001 Acigné (0, 1, 0), 2A004 Ajaccio (5, 3, 2),
//             35_01 Joker (null counters)
//   plans     35238AB1234 01/02/2003, 35238AB1235 28/02/2003, 35001CD0001 01/03/2003,
//             2A004XY0001 31/01/2003
//   anomalies 35238-00001, 35238-00002, 2A004-00001
bool creerBase(const QString& chemin);
// A database of the program with `nombre` anomalies 35238-00001... (dates from 01/01/2003).
bool creerBaseAnomalies(const QString& chemin, int nombre);
// A SQLite file with the Pacific table Ano_Descr and three anomalies: two of commune
// 35238, one of 2A004.
bool creerBasePacific(const QString& chemin);

// The text of pages `premiere` to `derniere` of a PDF file (all when 0), through pdftotext,
// laid out as on the page or in the file's order; empty when it cannot be read.
QString textePdf(const QString& chemin, int premiere = 0, int derniere = 0,
                 bool ordreDuFichier = false);
// Number of pages of a PDF file, through pdftotext's page breaks.
int pagesPdf(const QString& chemin);
// Page `page` of a PDF file as a grey image at `points` dots an inch, through pdftoppm;
// null when it cannot be read.
QImage imagePdf(const QString& chemin, int page, int points);
// The fonts of a PDF file, one line of pdffonts each: name, type, encoding, then whether
// it is embedded, a subset, mapped to Unicode.
QStringList policesPdf(const QString& chemin);

QByteArray contenu(const QString& chemin);

// The cells of the first sheet of an .xlsx workbook, row by row (a missing cell is empty; a
// number as written), read through unzip; `xml` receives the sheet's XML.
QList<QStringList> feuilleXlsx(const QString& chemin, QString* xml = nullptr);
// Whether every member of a ZIP archive decompresses to its checksum (unzip -t).
bool archiveSaine(const QString& chemin);
// The records of a CSV file with ";" between fields and quoted fields.
QList<QStringList> lireCsv(const QString& texte);

} // namespace DonneesRapports
