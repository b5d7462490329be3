#pragma once
// Withdraws a verified plan and its anomalies so that the plan can be verified again.

#include "data/basedonnees.h"

#include <QDialog>
#include <QList>

class QLabel;
struct Contexte;

namespace Ui {
class frmCorrection;
}

// The counters of a commune once one of its plans is withdrawn. Null when the plan's
// anomaly count is negative: the counters are then left as they are.
std::optional<Compteurs> compteursApresCorrection(const Commune& commune, int anomaliesPlan);

class frmCorrection : public QDialog
{
    Q_OBJECT

public:
    // Loads the plan whose key is the commune number followed by the plan number.
    frmCorrection(Contexte& contexte, const QString& numeroCommune, const QString& numeroPlan,
                  const QString& nomCommune, QWidget* parent = nullptr);
    ~frmCorrection() override;

    bool planTrouve() const { return m_plan.has_value(); }

signals:
    // The plan, its anomalies and the commune's counters are corrected in the database.
    void planCorrige();

protected:
    void showEvent(QShowEvent* evenement) override;

private slots:
    void on_cmdCorriger_clicked();

private:
    Ui::frmCorrection* ui;
    Contexte& m_contexte;
    QList<QLabel*> lblInfo;
    QString m_numeroCommune;
    std::optional<Plan> m_plan;
    bool m_centree = false;
};
