// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A month calendar: a double click on a day gives that date as "dd/mm/yyyy" and closes it.

#include "reports/calendrier.h"

#include <QDialog>
#include <array>
#include <memory>

class QLabel;

namespace Ui {
class frmCalendrier;
}

class frmCalendrier : public QDialog
{
    Q_OBJECT

public:
    // Opens on `aujourdhui`, that day selected.
    explicit frmCalendrier(QWidget* parent = nullptr, QDate aujourdhui = QDate::currentDate());
    ~frmCalendrier() override;

    const Calendrier& calendrier() const { return m_calendrier; }
    // The day double-clicked, empty when the calendar was closed otherwise.
    QString dateRetenue() const { return m_dateRetenue; }

    static const QColor CouleurFinDeSemaine;
    static const QColor CouleurSelection;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    // Repaints the grid for the month and selects its day.
    void AfficherMois();
    // A click on a cell of the grid (0 to 41) chooses its day; a double click keeps it.
    void choisirCase(int index);
    void retenirCase(int index);
    // A click on an arrow: the month or the year before or after.
    void suivreFleche(QLabel* fleche);
    void peindreCase(int index, bool choisie);

    const std::unique_ptr<Ui::frmCalendrier> ui;
    Calendrier m_calendrier;
    std::array<QLabel*, Calendrier::NombreCases> lblJourSemaine{};
    std::array<QLabel*, 4> m_fleches{};
    QString m_dateRetenue;
};
