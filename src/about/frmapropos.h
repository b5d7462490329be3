#pragma once
// The About window: product, version, description, maker's addresses, system information.

#include <QDialog>

class QLabel;

namespace Ui {
class frmApropos;
}

class frmApropos : public QDialog
{
    Q_OBJECT

public:
    // Makes F2 of every window open this window.
    static void installer();
    explicit frmApropos(QWidget* parent = nullptr);
    ~frmApropos() override;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void mouseMoveEvent(QMouseEvent* evenement) override;
    void showEvent(QShowEvent* evenement) override;

private slots:
    void on_cmdOK_clicked();
    void on_cmdSysInfo_clicked();

private:
    // Handles a key for the whole window; true when it was taken.
    bool toucheFenetre(QKeyEvent* evenement);
    void ouvrirLien(int index);
    void souligner(QLabel* label);

    Ui::frmApropos* ui;
    QList<QLabel*> lblUrl;
};
