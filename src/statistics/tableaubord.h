// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dashboard's logic, without widgets: the default period, the bars of the plans chart
// (months, or weeks for a period under three months), the checkers and communes charted, the
// figures as the window writes them, and the model of the communes' table.

#include "data/tableau.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>

namespace TableauBord {

// This year, from 1 January to 31 December.
DemandeTableau anneeDe(QDate aujourdhui);

// True when the period is charted by week: it covers less than three months.
bool parSemaine(QDate debut, QDate fin);

struct Barre {
    QString libelle;
    qint64 sansAnomalie = 0;
    qint64 avecAnomalies = 0;
};

// One bar per month (or per week, from its Monday) of the period, empty ones included.
QList<Barre> barresPlans(QDate debut, QDate fin, const QList<JourTableau>& jours);

// The checkers with the most anomalies, the others gathered in one last bar "Autres";
// a checker without a name is "(sans nom)". Values are the anomalies.
struct Valeur {
    QString libelle;
    qint64 valeur = 0;
};
QList<Valeur> barresVerificateurs(const QList<VerificateurTableau>& verificateurs, int nombre);

// The title of the communes' chart, by the number charted out of those of the period.
QString titreCommunes(qsizetype chartees, qsizetype total);

// The plans of the period whose stored day is no day of the calendar (30/02/2026): the
// totals count them, no bar of a month or week can.
qint64 plansSansJour(const DonneesTableau& donnees);

// The whole-number ticks of a value axis from 0: its top and the step between two ticks,
// at most `traits` steps of 1, 2 or 5 times a power of ten.
struct Graduation {
    qint64 haut = 1;
    qint64 pas = 1;
    int intervalles() const { return int(haut / pas); }
};
Graduation graduation(qint64 maximum, int traits = 5);

// "Rennes", or the number for a commune no longer in the register.
QString nomCourt(const CommuneTableau& commune);

// Figures in French: "1 234", "12,5 %", "1,25".
QString entier(qint64 n);
QString part(qint64 partie, qint64 tout);
QString moyenne(qint64 somme, qint64 nombre);

// Every commune of the period with its figures, sortable by any column.
class ModeleCommunes : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Colonne { Numero, Libelle, Plans, PlansAnomalies, Part, Anomalies, NombreColonnes };

    explicit ModeleCommunes(QObject* parent = nullptr);
    void definir(QList<CommuneTableau> communes);
    const QList<CommuneTableau>& communes() const { return m_communes; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int colonne, Qt::SortOrder ordre) override;

private:
    QList<CommuneTableau> m_communes;
};

} // namespace TableauBord
