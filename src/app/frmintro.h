// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The splash window: name and version of the program for two ticks of its timer.

#include <QWidget>
#include <memory>

class QTimer;

namespace Ui {
class frmIntro;
}

class frmIntro : public QWidget
{
    Q_OBJECT

public:
    explicit frmIntro(QWidget* parent = nullptr);
    ~frmIntro() override;

    const std::unique_ptr<QTimer> Timer1;
    qint16 compteur() const { return m_compteur; }

public slots:
    // One tick of Timer1: the window closes at the second.
    void Timer1_Timer();

signals:
    // The window has closed: the main window takes over.
    void fermee();

protected:
    void closeEvent(QCloseEvent* evenement) override;

private:
    const std::unique_ptr<Ui::frmIntro> ui;
    qint16 m_compteur = 0;
    bool m_fermee = false;
};
