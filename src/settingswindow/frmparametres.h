#pragma once
// The settings window: paths of the two databases, folder and extensions of the
// anomaly files. Reads and writes the INI file and the values held in memory.

#include <QDialog>
#include <array>

struct Contexte;
class QLineEdit;
class QPushButton;

namespace Ui {
class frmParametres;
}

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

private slots:
    void cmdParcourir_Click(int index);
    void cmdCopier_Click();
    void Bouton_Click(int index);

private:
    void lireParametres();
    void proposerParametres();
    bool enregistrer();
    bool accepterServeur(const QString& uri);
    void copierVersServeur(const QString& uri);
    void refuser(QLineEdit* champ, const QString& texte);

    Ui::frmParametres* ui;
    Contexte& m_contexte;
    std::array<QLineEdit*, 3> txtBDD{};
    std::array<QPushButton*, 3> cmdParcourir{};
    std::array<QPushButton*, 3> Bouton{};
};
