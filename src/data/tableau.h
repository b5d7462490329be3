// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures of the dashboard, read from the program's database (a SQLite file or a
// PostgreSQL server) by a few aggregate statements: plans verified per day, per checker and
// per commune over a period, for one commune or all. Only totals cross to the window, never
// the rows themselves. The database is opened read only (read-only transactions on a
// server), for the dashboard alone.
//
// The anomalies counted are those of the verified plans (plans.anomalies), so that the
// anomalies per plan and the plans with anomalies speak of the same plans.

#include "data/lecture.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>

struct DemandeTableau {
    QDate debut; // both days included
    QDate fin;
    QString commune; // a commune number, letter case ignored; empty for all communes
};

struct ChiffresTableau {
    qint64 plans = 0;
    qint64 plansAnomalies = 0; // plans with at least one anomaly
    qint64 anomalies = 0;
};

struct JourTableau {
    QDate jour;
    ChiffresTableau chiffres;
};

struct VerificateurTableau {
    QString nom; // as stored; empty when the plan names none
    ChiffresTableau chiffres;
};

struct CommuneTableau {
    QString numero;  // as the plans give it
    QString libelle; // from villes, empty when the commune is no longer there
    ChiffresTableau chiffres;
};

struct DonneesTableau {
    QList<JourTableau> jours;                 // days with plans, in order
    QList<VerificateurTableau> verificateurs; // most anomalies first, then by name
    QList<CommuneTableau> communes;           // most plans first, then by number
    ChiffresTableau total;
};

// One statement of the dashboard and its values, in the order of the `?`.
struct RequeteTableau {
    QString texte;
    QVariantList valeurs;
};

class SourceTableau
{
public:
    SourceTableau();
    ~SourceTableau();
    SourceTableau(const SourceTableau&) = delete;
    SourceTableau& operator=(const SourceTableau&) = delete;

    // Opens the file read only, or the server a postgresql:// address names. A failure
    // carries a French message naming the file (or the server) and the problem.
    Lecture<bool> ouvrir(const QString& chemin);
    void fermer();

    // The figures of the period. A database without plans gives empty lists and zeros.
    Lecture<DonneesTableau> lire(const DemandeTableau& demande);

    // The statements lire() sends for an engine: per day, per checker, per commune.
    static QList<RequeteTableau> requetes(const DemandeTableau& demande, bool serveur);

private:
    struct Prive;
    std::unique_ptr<Prive> d;
};
