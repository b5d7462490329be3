// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record-selection formulas the report option windows build, read into a selection:
//   (empty)                                   every row
//   {table.champ} startswith 'texte'          the field begins with the text
//   {table.champ} in DateTime (a, m, j, 00, 00, 00) to DateTime (a, m, j, 00, 00, 00)
//                                             the field's day lies in the period, both days in
// Keywords ignore letter case. A literal is in single or double quotes; a doubled quote
// stands for one, and a quote inside it that is not the last character is part of it.

#include <QDate>
#include <QString>

struct Selection {
    enum class Genre { Toutes, Prefixe, Periode };
    Genre genre = Genre::Toutes;
    QString table;
    QString champ;
    QString prefixe;
    QDate debut;
    QDate fin;
};

struct FormuleLue {
    bool valide = false;
    Selection selection;
    QString erreur; // why the formula cannot be read, in French
};

FormuleLue lireFormule(const QString& formule);
