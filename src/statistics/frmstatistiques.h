#pragma once
// Entry form for detailed searches: a datum, an operator and a value.

#include "common/rangee.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QPushButton;

namespace Ui {
class frmStatistiques;
}

// The entries of the row of buttons, by their index in the form.
enum class BoutonStatistiques { Aide = 0, Fermer = 1, Rechercher = 2 };

class frmStatistiques : public QDialog
{
    Q_OBJECT

public:
    explicit frmStatistiques(QWidget* parent = nullptr);
    ~frmStatistiques() override;

    // The fourteen data and the text operators, in the order of the lists.
    static QStringList donnees();
    static QStringList operateurs();

private:
    void clicBouton(BoutonStatistiques bouton);
    void afficherResultat();

    const std::unique_ptr<Ui::frmStatistiques> ui;
    QList<QComboBox*> cboOperateur;
    Rangee<BoutonStatistiques, QPushButton*, 3> Bouton{};
};
