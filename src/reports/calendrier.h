// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The month calendar's arithmetic: one day of one month, the 6 x 7 grid that shows it
// (weeks start on Monday) and the moves of the arrows. No widget, no localised name.

#include <QDate>
#include <QString>

class Calendrier
{
public:
    static constexpr int AnneeMinimum = 1900;
    static constexpr int AnneeMaximum = 2100;
    static constexpr int NombreCases = 42;

    // Opens on this date; a year outside the calendar's range is brought to its bound.
    explicit Calendrier(QDate date = QDate::currentDate());

    int jour() const { return m_jour; }
    int mois() const { return m_mois; }
    int annee() const { return m_annee; }

    // Gregorian rule: 2000 is a leap year, 1900 and 2100 are not.
    static bool estBissextile(int annee);
    static int nombreJours(int mois, int annee);
    // 0 for Monday up to 6 for Sunday.
    static int jourSemaine(int jour, int mois, int annee);
    // "Janvier" to "Décembre".
    static QString nomMois(int mois);
    // Cells of the Saturday and Sunday columns.
    static bool finDeSemaine(int indexCase) { return indexCase % 7 >= 5; }

    int nombreJours() const { return nombreJours(m_mois, m_annee); }
    // Cell of the first of the month.
    int premiereCase() const { return jourSemaine(1, m_mois, m_annee); }
    // Day shown in a cell, 0 for an empty cell.
    int jourDeCase(int indexCase) const;
    // Cell of the selected day.
    int caseChoisie() const { return premiereCase() + m_jour - 1; }

    // The month arrows wrap from December to January (and back) without changing the year;
    // the year arrows stop at the bounds. The day is kept, clamped to the month's length.
    void moisPrecedent();
    void moisSuivant();
    void anneePrecedente();
    void anneeSuivante();
    // False, and nothing changes, for a day outside the month.
    bool choisirJour(int jour);

    // "dd/mm/yyyy".
    QString dateChoisie() const;

private:
    void limiterJour();

    int m_jour = 1;
    int m_mois = 1;
    int m_annee = AnneeMinimum;
};
