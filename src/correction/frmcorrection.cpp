// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/frmcorrection.h"
#include "ui_frmcorrection.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/messages.h"

#include <QLayout>

frmCorrection::frmCorrection(Contexte& contexte, const QString& numeroCommune,
                             const QString& numeroPlan, const QString& nomCommune, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmCorrection)
    , m_contexte(contexte)
    , m_numeroCommune(numeroCommune.trimmed())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lblInfo = {ui->lblInfo_0, ui->lblInfo_1, ui->lblInfo_2, ui->lblInfo_3, ui->lblInfo_4};
    for (QLabel* label : lblInfo) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMargin(2);
        label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 30);
    }
    // The window takes the size of its contents, so a long name is never cut.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    InstallerTouches(this, QStringLiteral("correction.htm"));

    const Lecture<Plan> plan = m_contexte.base.planParCle(m_numeroCommune + numeroPlan.trimmed());
    if (plan.estTrouve())
        m_plan = plan.valeur();
    else if (plan.estEchec())
        m_erreurLecture = plan.erreur();
    if (m_plan) {
        lblInfo[0]->setText(m_plan->nom);
        lblInfo[1]->setText(nomCommune.trimmed());
        lblInfo[2]->setText(m_plan->verificateur);
        lblInfo[3]->setText(QString::number(m_plan->anomalies));
        lblInfo[4]->setText(m_plan->date.isValid()
                                ? m_plan->date.toString(QStringLiteral("dd/MM/yyyy"))
                                : QString());
    }
    ui->cmdCorriger->setEnabled(m_plan.has_value());
    connect(ui->cmdCorriger, &QAbstractButton::clicked, this, &frmCorrection::corriger);
    CentrerAuPremierAffichage(this);
}

frmCorrection::~frmCorrection() = default;

void frmCorrection::corriger()
{
    if (!m_plan)
        return;
    if (BoiteMessage::ouiNon(
            this, IconeMessage::Information,
            QStringLiteral(
                "Confirmez la correction du plan selectionné en cliquant sur le bouton OUI."),
            Reponse::Oui) != Reponse::Oui)
        return;

    // The counters are taken from the commune's row as it is stored now, inside the
    // correction's own transaction; a commune that cannot be read changes nothing, nor does
    // a plan recorded again since it was shown.
    const Ecriture<> corrige = m_contexte.base.corrigerPlan(m_plan->nom, m_numeroCommune, m_plan);
    if (!corrige) {
        BoiteMessage::critique(this, QStringLiteral("La correction du plan a échoué.\n") +
                                         corrige.erreur());
        return;
    }
    emit planCorrige();
    accept();
}
