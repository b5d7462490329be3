#include "correction/frmcorrection.h"
#include "ui_frmcorrection.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/messages.h"

#include <QLayout>

std::optional<Compteurs> compteursApresCorrection(const Commune& commune, int anomaliesPlan)
{
    if (anomaliesPlan < 0)
        return std::nullopt;
    // Counts never go below zero, even when the stored counters were already out of step.
    Compteurs compteurs;
    compteurs.nombreFolios = qMax(0, qint32(commune.nombreFolios) - 1);
    if (anomaliesPlan == 0) {
        compteurs.anomalies = commune.anomalies;
        compteurs.foliosAnomalies = commune.foliosAnomalies;
    } else {
        compteurs.anomalies = qMax(0, qint32(commune.anomalies) - anomaliesPlan);
        compteurs.foliosAnomalies = qMax(0, commune.foliosAnomalies - 1);
    }
    return compteurs;
}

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

    m_plan = m_contexte.base.planParCle(m_numeroCommune + numeroPlan.trimmed());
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
}

frmCorrection::~frmCorrection()
{
    delete ui;
}

void frmCorrection::showEvent(QShowEvent* evenement)
{
    QDialog::showEvent(evenement);
    if (!m_centree) {
        m_centree = true;
        CentrerFenetre(this);
    }
}

void frmCorrection::on_cmdCorriger_clicked()
{
    if (!m_plan)
        return;
    if (BoiteMessage::question(
            this,
            QStringLiteral(
                "Confirmez la correction du plan selectionné en cliquant sur le bouton OUI."),
            Reponse::Oui) != Reponse::Oui)
        return;

    // The counters written back must come from the commune's own row.
    const std::optional<Commune> commune = m_contexte.base.communeParNumero(m_numeroCommune);
    if (!commune) {
        BoiteMessage::information(
            this, QStringLiteral("Impossible de lire la commune n° %1 : le plan n'a pas été "
                                 "corrigé et aucune donnée n'a été modifiée.")
                      .arg(m_numeroCommune));
        return;
    }

    const QString cle = m_plan->nom;
    const std::optional<Compteurs> compteurs = compteursApresCorrection(*commune, m_plan->anomalies);
    bool reussi;
    if (!compteurs) {
        // An impossible anomaly count: the plan goes, the counters stay as they are.
        reussi = m_contexte.base.corrigerPlan(
            cle, m_numeroCommune,
            Compteurs{commune->anomalies, commune->nombreFolios, commune->foliosAnomalies});
    } else if (m_plan->anomalies == 0) {
        reussi = m_contexte.base.corrigerPlanNombreFolios(cle, m_numeroCommune,
                                                          compteurs->nombreFolios);
    } else {
        reussi = m_contexte.base.corrigerPlan(cle, m_numeroCommune, *compteurs);
    }

    if (!reussi) {
        BoiteMessage::critique(this, QStringLiteral("La correction du plan a échoué.\n") +
                                         m_contexte.base.derniereErreur());
        return;
    }
    emit planCorrige();
    accept();
}
