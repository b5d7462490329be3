// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hold a checker takes on a plan while verifying it (BaseDonnees::commencerVerification):
// one row of the verifications table per plan, so that two checkers sharing a database never
// number anomalies for the same plan at once. Whether its holder still runs is judged by the
// database, never by a clock of another computer: on a server, the holder's session keeps a
// lock for as long as it lives; on a file, the holder renews a heartbeat in its row, which
// the one who finds the row watches on its own steady clock. A hold whose holder is gone may
// be taken over, after the checker has been asked.

#include <QDateTime>
#include <QString>
#include <functional>

struct Detention {
    QString plan;
    QString verificateur;
    QDateTime depuis;      // shown only, in local time
    QString poste;         // computer name
    qint64 processus = 0;  // its process id on that computer (shown only)
    QString jeton;         // the open base that holds it
};

// What a program knows of the computer it runs on: its name, its clock (for what is shown)
// and a steady clock in milliseconds (for the watching of other holds). Tests put another
// computer in its place (BaseDonnees::definirPoste).
struct Ordinateur {
    QString nom;
    std::function<QDateTime()> heure;
    std::function<qint64()> monotone;

    static Ordinateur local();
};

namespace Detentions
{

// On a file, a holder renews its heartbeat this often (ms)...
constexpr int BattementMs = 20000;
// ... and a hold whose heartbeat has not moved for this long, as another program saw it
// (every beat of its own, and when asked for the plan), is gone.
constexpr qint64 SilenceMs = 100000;

// Key space of the server locks that keep holds alive (distinct from the writes' locks).
constexpr int EspaceDetentions = 0x504c44; // "PLD"

} // namespace Detentions
