// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmintro.h"
#include "ui_frmintro.h"

#include "common/partage.h"
#include "common/version.h"

#include <QCloseEvent>
#include <QTimer>

frmIntro::frmIntro(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , Timer1(std::make_unique<QTimer>())
    , ui(new Ui::frmIntro)
{
    ui->setupUi(this);
    setFixedSize(size());
    Timer1->setInterval(1000);
    connect(Timer1.get(), &QTimer::timeout, this, &frmIntro::Timer1_Timer);
    ui->lblVersion->setText(QStringLiteral("Version ") + versionProgramme());
    CentrerAuPremierAffichage(this);
}

frmIntro::~frmIntro() = default;

void frmIntro::Timer1_Timer()
{
    ++m_compteur;
    if (m_compteur == 2) {
        Timer1->stop();
        close();
    }
}

void frmIntro::closeEvent(QCloseEvent* evenement)
{
    Timer1->stop();
    evenement->accept();
    if (!m_fermee) {
        m_fermee = true;
        // Off the screen before the main window loads: kept above every window, it would
        // hide the messages of that loading.
        hide();
        emit fermee();
    }
}
