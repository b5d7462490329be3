// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings window: paths of the two databases, folder and extensions of the
// anomaly files. Reads and writes the INI file and the values held in memory.

#include "common/rangee.h"

#include <QDialog>
#include <memory>

struct Contexte;
class QLineEdit;
class QPushButton;

namespace Ui {
class frmParametres;
}

// The paths of the window, the same index for a field (txtBDD) and its button (cmdParcourir).
enum class CheminParametres { Base = 0, Pacific = 1, Anomalies = 2 };
// The entries of the row of buttons at the bottom.
enum class BoutonParametres { Aide = 0, Enregistrer = 1, Annuler = 2 };

class frmParametres : public QDialog
{
    Q_OBJECT

public:
    // `premiereUtilisation`: propose values instead of reading the INI file.
    frmParametres(Contexte& contexte, bool premiereUtilisation, QWidget* parent = nullptr);
    ~frmParametres() override;

    // Where the Pacific program installs itself on the machines it runs on.
    static const QString CheminPacificPropose;
    static const QString DossierPacificPropose;

signals:
    void parametresEnregistres();

private:
    // Asks for the folder of a path.
    void parcourir(CheminParametres chemin);
    // Copies the program's empty database where the user chooses (or to a server).
    void copierBaseVide();
    void clicBouton(BoutonParametres bouton);
    void lireParametres();
    void proposerParametres();
    bool enregistrer();
    bool accepterServeur(const QString& uri);
    void copierVersServeur(const QString& uri);
    void refuser(QLineEdit* champ, const QString& texte);

    const std::unique_ptr<Ui::frmParametres> ui;
    Contexte& m_contexte;
    Rangee<CheminParametres, QLineEdit*, 3> txtBDD{};
    Rangee<CheminParametres, QPushButton*, 3> cmdParcourir{};
    Rangee<BoutonParametres, QPushButton*, 3> Bouton{};
};
