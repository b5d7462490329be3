#pragma once
// Options of the communes, anomalies and Pacific anomalies reports: all communes, or one
// chosen in the list. The window stays open under the report it opens.

#include "reports/optionsrapport.h"

#include <QDialog>
#include <array>

class QComboBox;
class QRadioButton;
struct Contexte;

namespace Ui {
class frmListeCommunes;
}

class frmListeCommunes : public QDialog
{
    Q_OBJECT

public:
    // The list opens on the commune of this number and name (the main window's), none
    // when both are empty.
    frmListeCommunes(Contexte& contexte, ModeListe mode, const QString& numeroCourant,
                     const QString& nomCourant, QWidget* parent = nullptr);
    ~frmListeCommunes() override;

    ModeListe mode() const { return m_mode; }

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    void remplir(const QString& numeroCourant, const QString& nomCourant);
    void cboCommunes_Click(int index);
    void optCommune_Click();
    void cmdAfficher_Click();

    Ui::frmListeCommunes* ui;
    Contexte& m_contexte;
    const ModeListe m_mode;
    // The visible list shows "numéro - nom"; the two hidden lists hold the number and the
    // name of the same commune at the same position.
    std::array<QComboBox*, 3> cboCommunes{};
    std::array<QRadioButton*, 2> optCommune{};
    bool m_centree = false;
};
