#pragma once
// Entry form for detailed searches: a datum, an operator and a value.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace Ui {
class frmStatistiques;
}

class frmStatistiques : public QDialog
{
    Q_OBJECT

public:
    explicit frmStatistiques(QWidget* parent = nullptr);
    ~frmStatistiques() override;

    // The fourteen data and the text operators, in the order of the lists.
    static QStringList donnees();
    static QStringList operateurs();

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    void bouton(int index);
    void afficherResultat();

    Ui::frmStatistiques* ui;
    QList<QComboBox*> cboOperateur;
    QList<QPushButton*> Bouton;
};
