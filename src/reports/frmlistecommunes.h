// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Options of the communes, anomalies and Pacific anomalies reports: all communes, or one
// chosen in the list. The window stays open under the report it opens.

#include "common/rangee.h"
#include "reports/optionsrapport.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QRadioButton;
struct Contexte;

namespace Ui {
class frmListeCommunes;
}

// The three lists (cboCommunes) and the two choices (optCommune), by their index in the form.
enum class ListeCommunes { Affichee = 0, Numeros = 1, Noms = 2 };
enum class OptionCommunes { Toutes = 0, Une = 1 };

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

private:
    void remplir(const QString& numeroCourant, const QString& nomCourant);
    // The hidden lists follow the visible one.
    void suivreChoix(int index);
    // The list is open to a choice only for one commune.
    void suivreOption();
    void afficherRapport();

    const std::unique_ptr<Ui::frmListeCommunes> ui;
    Contexte& m_contexte;
    const ModeListe m_mode;
    // The visible list shows "numéro - nom"; the two hidden lists hold the number and the
    // name of the same commune at the same position.
    Rangee<ListeCommunes, QComboBox*, 3> cboCommunes{};
    Rangee<OptionCommunes, QRadioButton*, 2> optCommune{};
};
