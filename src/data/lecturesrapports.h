// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads for the reports: the number of rows and the totals of a selection, and its rows
// a page at a time, from the program's database (a file, or a PostgreSQL server) or from
// an outside file (SQLite, or Access through the Access reader). Files are opened read
// only and the server is read in read-only transactions; nothing is ever written.

#include "data/lecture.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The first line of the message when a report's database cannot be read.
inline const QString ErreurOuvertureBase =
    QStringLiteral("Erreur dans l'ouverture de la base de données.");

// Which rows of the table a report takes.
struct FiltreLignes {
    enum class Genre { Toutes, Prefixe, Periode, Comparaison };
    Genre genre = Genre::Toutes;
    QString colonne;
    // Prefixe: the column begins with this text, letter case ignored; "%" and "_" are
    // plain characters.
    QString prefixe;
    // Periode: the column's date, in either stored form, lies between these two days,
    // both included.
    QDate debut;
    QDate fin;

    // Comparaison: the column against `valeur`, read as its nature says. Texts ignore
    // letter case and take "%", "_" and quotes as plain characters; a null reads as the
    // empty text, so that it differs from any other value. A number (Entier) compares as a
    // whole number, and as its digits for the text operators. A date (Jour) equals or
    // differs from the day `debut`, and meets the text operators as its "dd/mm/yyyy" text.
    enum class Operateur { Egal, Different, CommencePar, Contient, FinitPar };
    enum class Nature { Texte, Entier, Jour };
    Operateur operateur = Operateur::Egal;
    Nature nature = Nature::Texte;
    QString valeur;
};

struct RequeteRapport {
    QString table;
    QStringList colonnes; // the values of a row, in this order
    QStringList tri;      // the order of the rows
    QStringList sommes;   // columns summed in the totals
    FiltreLignes filtre;
    QStringList dates; // columns holding dates, in either stored form (data/dates.h)
};

struct TotauxRapport {
    qint64 lignes = 0;
    QList<qint64> sommes; // in the order of RequeteRapport::sommes
};

using LignesRapport = QList<QVariantList>;

// A forward read of a selection's rows from a given row on, for printing and export.
// It keeps the file's read lock while it lives.
class ParcoursRapport
{
public:
    virtual ~ParcoursRapport() = default;
    // The next rows, at most `nombre`; an empty list at the end.
    virtual Lecture<LignesRapport> suivantes(int nombre) = 0;
};

class SourceRapport
{
public:
    SourceRapport();
    ~SourceRapport();
    SourceRapport(const SourceRapport&) = delete;
    SourceRapport& operator=(const SourceRapport&) = delete;

    // Opens the file read only, or the server a postgresql:// address names. With
    // `accessPermis`, an Access file is read through the Access reader, its table loaded
    // once into memory; a SQLite file is always read in place. A failure, with a French
    // message naming the file (or the server) and the problem.
    Lecture<bool> ouvrir(const QString& chemin, bool accessPermis);
    void fermer();

    // Checks the table and its columns, then counts and sums the selected rows.
    Lecture<TotauxRapport> totaux(const RequeteRapport& requete);
    // The selected rows from row `debut` (0-based), at most `nombre`.
    Lecture<LignesRapport> lignes(const RequeteRapport& requete, qint64 debut, int nombre);
    // A forward read from row `debut`; a failure shows in its first read.
    std::unique_ptr<ParcoursRapport> parcourir(const RequeteRapport& requete, qint64 debut);

private:
    // The same, in the connection's thread.
    Lecture<TotauxRapport> totauxIci(const RequeteRapport& requete);
    Lecture<LignesRapport> lignesIci(const RequeteRapport& requete, qint64 debut, int nombre);

    struct Prive;
    std::unique_ptr<Prive> d;
};
