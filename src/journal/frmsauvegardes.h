// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copies kept of the file database, with their date, size and counts; one of them
// restored after a question, the current database first kept as a copy.

#include "data/sauvegardes.h"

#include <QDialog>
#include <memory>

struct Contexte;

namespace Ui {
class frmSauvegardes;
}

class frmSauvegardes : public QDialog
{
    Q_OBJECT

public:
    // `secours`: the per-user folder that holds the copies when the database's own folder
    // cannot be written; `verificateur`: the checker the journal names.
    frmSauvegardes(Contexte& contexte, QString secours, QString verificateur,
                   QWidget* parent = nullptr);
    ~frmSauvegardes() override;

    const QList<CopieBase>& copies() const { return m_copies; }

    // A phrase naming a copy for the user: "du 13/12/2026 à 18:45 (3 plans, 7 anomalies)".
    static QString decrire(const CopieBase& copie, const std::optional<ContenuBase>& contenu);

signals:
    // The database now holds the copy's rows: what the windows show must be read again.
    void baseRestauree();

private:
    void remplir();
    void restaurer();

    const std::unique_ptr<Ui::frmSauvegardes> ui;
    Contexte& m_contexte;
    QString m_secours;
    QString m_verificateur;
    QList<CopieBase> m_copies;
    QList<std::optional<ContenuBase>> m_contenus;
};
