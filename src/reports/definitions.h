// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four reports as data: their window, caption, source, table, columns and totals.
// The viewer, the renderer and the selection read these rows; nothing else tells the
// reports apart.

#include "reports/rapports.h"

#include <QList>
#include <QPageLayout>
#include <QString>

// Compteur: a counter of the program, 0 when null; Entier: a code, blank when null.
enum class FormatChamp { Texte, Compteur, Entier, Date };
enum class SourceDonnees { Bdd, Pacific };

struct ColonneRapport {
    QString champ;   // column of the table
    QString titre;   // heading
    int longueur;    // declared length in characters: the room its column asks for
    FormatChamp format;
    bool somme;      // summed on the total line
};

struct DefinitionRapport {
    GenreRapport genre;
    QString fenetre; // object name of the viewer window
    QString legende; // window caption and report title
    SourceDonnees source;
    QString table;
    QList<ColonneRapport> colonnes;
    QStringList tri;
    QPageLayout::Orientation orientation;
    QString singulier; // what a row is, for the total line: "1 commune", "2 communes"
    QString pluriel;

    // The column of the table named `champ`, letter case ignored; null when none.
    const ColonneRapport* colonne(const QString& champ) const;
    // "1 commune", "0 commune", "2 communes".
    QString nombre(qint64 n) const;
};

const QList<DefinitionRapport>& definitionsRapports();
const DefinitionRapport& definitionRapport(GenreRapport genre);
