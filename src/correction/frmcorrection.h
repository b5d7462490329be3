// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Withdraws a verified plan and its anomalies so that the plan can be verified again.

#include "data/basedonnees.h"

#include <QDialog>
#include <QList>
#include <optional>
#include <memory>

class QLabel;
struct Contexte;

namespace Ui {
class frmCorrection;
}

class frmCorrection : public QDialog
{
    Q_OBJECT

public:
    // Loads the plan whose key is the commune number followed by the plan number.
    frmCorrection(Contexte& contexte, const QString& numeroCommune, const QString& numeroPlan,
                  const QString& nomCommune, QWidget* parent = nullptr);
    ~frmCorrection() override;

    bool planTrouve() const { return m_plan.has_value(); }
    // The plan could not be read: erreurLecture() says why (the plan is then not found).
    bool lectureEchouee() const { return !m_erreurLecture.isEmpty(); }
    QString erreurLecture() const { return m_erreurLecture; }

signals:
    // The plan, its anomalies and the commune's counters are corrected in the database.
    void planCorrige();

private:
    // Withdraws the plan once the user confirms.
    void corriger();
    const std::unique_ptr<Ui::frmCorrection> ui;
    Contexte& m_contexte;
    QList<QLabel*> lblInfo;
    QString m_numeroCommune;
    std::optional<Plan> m_plan;
    QString m_erreurLecture;
};
