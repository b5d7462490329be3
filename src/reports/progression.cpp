// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/progression.h"

#include "platform/messages.h"

#include <QCoreApplication>
#include <QProgressDialog>

ResultatTirage avecProgression(QWidget* parent, const QString& texte,
                               const std::function<ResultatTirage(const Progression&)>& travail)
{
    // A range of 0 to 1 until the work reports its first total.
    QProgressDialog progression(texte, QStringLiteral("Annuler"), 0, 1, parent);
    progression.setWindowTitle(QString::fromLatin1(BoiteMessage::Titre));
    progression.setWindowModality(Qt::WindowModal);
    progression.setMinimumDuration(400);
    // Neither closing nor resetting at the maximum, so the last step does not hide the window
    // before the work returns.
    progression.setAutoClose(false);
    progression.setAutoReset(false);
    progression.setValue(0);
    return travail([&progression](int fait, int total) {
        progression.setMaximum(total);
        progression.setValue(fait);
        // Lets the window paint and notice a click on Annuler between steps.
        QCoreApplication::processEvents();
        return !progression.wasCanceled();
    });
}
