// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hold a checker takes on a plan while verifying it (BaseDonnees::prendrePlan): one
// row of the verifications table per plan, so that two checkers sharing a database never
// number anomalies for the same plan at once. A hold whose program is gone may be taken
// over, after the checker has been asked.

#include <QDateTime>
#include <QString>
#include <functional>

struct Detention {
    QString plan;
    QString verificateur;
    QDateTime depuis;
    QString poste;         // computer name
    qint64 processus = 0;  // its process id on that computer
    QString jeton;         // the open base that holds it
};

namespace Detentions
{

// Beyond a working day, a hold is left over, whatever the computer.
constexpr qint64 DureeMaximaleSecondes = 10 * 3600;

// True when the process runs on this computer (a process of another user counts).
bool processusVivant(qint64 pid);

// True when the holder is gone: on this computer (`poste`) with its process no longer
// running, or held for longer than a working day.
bool delaissee(const Detention& detention, const QString& poste, const QDateTime& maintenant,
               const std::function<bool(qint64)>& vivant = processusVivant);

// The name of this computer, as holds record it.
QString posteLocal();

} // namespace Detentions
