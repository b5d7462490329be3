// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About window: product, version, description, maker's addresses, system information.

#include "common/rangee.h"

#include <QDialog>
#include <memory>

class QLabel;

namespace Ui {
class frmApropos;
}

// The two addresses (lblUrl), by their index in the form.
enum class LienApropos { Site = 0, Mail = 1 };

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

private:
    void afficherInfosSysteme();
    // Handles a key for the whole window; true when it was taken.
    bool toucheFenetre(QKeyEvent* evenement);
    void ouvrirLien(LienApropos lien);
    bool estLien(const QLabel* label) const;
    void souligner(QLabel* label);

    const std::unique_ptr<Ui::frmApropos> ui;
    Rangee<LienApropos, QLabel*, 2> lblUrl{};
};
