#pragma once
// Options of the verified plans report: every plan, or those verified between two dates
// typed or picked in the calendar.

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;
struct Contexte;

namespace Ui {
class frmDatePlans;
}

class frmDatePlans : public QDialog
{
    Q_OBJECT

public:
    explicit frmDatePlans(Contexte& contexte, QWidget* parent = nullptr);
    ~frmDatePlans() override;

    // Where the calendar opened for the date box `indexDate` is placed.
    QPoint positionCalendrier(int indexDate) const;

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    void optDate_Click();
    void TXTDate_Change(int index);
    void cmdCalendrier_Click(int index);
    void cmdAfficher_Click();
    // Shows a refusal, then gives the date box the focus with its text selected.
    void refuser(const QString& texte, int index);

    Ui::frmDatePlans* ui;
    Contexte& m_contexte;
    std::array<QRadioButton*, 2> optDate{};
    std::array<QLineEdit*, 2> TXTDate{};
    std::array<QPushButton*, 2> cmdCalendrier{};
    bool m_centree = false;
};
