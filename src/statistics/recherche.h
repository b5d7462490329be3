// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search of the statistics window, without widgets: a datum of the anomalies kept in the
// Pacific database (table Ano_Descr), an operator and a value, turned into a selection that
// the Pacific report's readers count or list.

#include "data/lecture.h"
#include "data/lecturesrapports.h"

#include <QString>
#include <QStringList>

namespace Recherche {

// The entries of the data list, in its order.
enum class Donnee {
    Description,
    Classe,
    SousClasse,
    Reseau,
    Plan,
    CreeeLe,
    CreeePar,
    CorrigeeLe,
    CorrigeePar,
    Statut,
    PlansFormat,
    PlansReseauBT,
    PlansReseauHTA,
    PlansReseauGAZ,
};

// The entries of the operator list, in its order.
enum class Operateur { EstComme, EstDifferent, CommencePar, Contient, FiniPar };

QStringList donnees();
QStringList operateurs();

// What a search becomes before anything is read.
struct Preparation {
    enum class Issue {
        Prete,         // `filtre` selects the rows
        SansColonne,   // the datum is not kept in Ano_Descr: `message` says so
        ValeurRefusee, // the value does not suit the datum: `message` says why
    };
    Issue issue = Issue::Prete;
    FiltreLignes filtre;
    QString valeur;  // the value as the result shows it (a date rewritten dd/mm/yyyy)
    QString message;
};

Preparation preparer(Donnee donnee, Operateur operateur, const QString& valeur);

// "Nombre d'anomalies dont la classe est comme « 2 » : 5".
QString resultat(Donnee donnee, Operateur operateur, const QString& valeur, qint64 nombre);
// The subtitle of the list: "(anomalies dont la classe est comme « 2 »)".
QString sousTitre(Donnee donnee, Operateur operateur, const QString& valeur);

// The number of rows of Ano_Descr the filter selects, in the Pacific file (Access, or SQLite
// of the program's kind). A failure carries the Pacific report's message.
Lecture<qint64> compter(const QString& cheminPacific, const FiltreLignes& filtre);

} // namespace Recherche
