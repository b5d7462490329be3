// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Options of the verified plans report: every plan, or those verified between two dates
// typed or picked in the calendar.

#include "common/rangee.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;
struct Contexte;

namespace Ui {
class frmDatePlans;
}

// The two choices (optDate), and the two dates of a period with their calendar buttons
// (TXTDate, cmdCalendrier), by their index in the form.
enum class ChoixPlans { Tous = 0, Periode = 1 };
enum class BorneDate { Debut = 0, Fin = 1 };

class frmDatePlans : public QDialog
{
    Q_OBJECT

public:
    explicit frmDatePlans(Contexte& contexte, QWidget* parent = nullptr);
    ~frmDatePlans() override;

    // Where the calendar opened for a date box is placed.
    QPoint positionCalendrier(BorneDate borne) const;

private:
    // The dates are typed only for a period.
    void suivreChoixPeriode();
    // A whole date typed: the focus moves on.
    void dateSaisie(BorneDate borne);
    void choisirDansCalendrier(BorneDate borne);
    void afficherRapport();
    // Shows a refusal, then gives the date box the focus with its text selected.
    void refuser(const QString& texte, BorneDate borne);

    const std::unique_ptr<Ui::frmDatePlans> ui;
    Contexte& m_contexte;
    Rangee<ChoixPlans, QRadioButton*, 2> optDate{};
    Rangee<BorneDate, QLineEdit*, 2> TXTDate{};
    Rangee<BorneDate, QPushButton*, 2> cmdCalendrier{};
};
