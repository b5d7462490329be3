// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening and printing a file (or a web or mail address) with the user's application:
// xdg-open to open, lp to print on the printer chosen in the set-up. Neither is waited for.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class VerbeShell { Ouvrir, Imprimer };

enum class ResultatShell {
    Reussi,            // the launcher has started
    AucuneApplication, // no application associated with the file type (or no launcher)
    Echec              // any other failure
};

class Shell
{
public:
    // Runs once, on the user-interface thread, when a launcher that had started ends in
    // failure: AucuneApplication when it found no application after all, Echec otherwise.
    // Never runs for a launcher that succeeds or still runs when the program ends.
    using SuiteEchec = std::function<void(ResultatShell)>;

    // Whether an application will take the file is decided before anything starts, from
    // the desktop's own association (xdg-mime: the file's type, then that type's default
    // application); then the launcher is started and left to run.
    static ResultatShell ouvrir(const QString& cible, SuiteEchec siEchec = {});
    static ResultatShell imprimer(const QString& fichier, SuiteEchec siEchec = {});

    // A launch: what was asked, the command line that does it (the program's name, as
    // looked for on the PATH, and its arguments), and what to do if it fails later.
    struct Appel {
        VerbeShell verbe = VerbeShell::Ouvrir;
        QString cible;
        QString programme;
        QStringList arguments;
        SuiteEchec siEchec;
    };
    // Test hook: every launch goes to this function instead of the association check and
    // the process; its return is the result, and a test may call the Appel's siEchec to
    // play a launcher failing later (an empty function brings back the real launch).
    using Gestionnaire = std::function<ResultatShell(const Appel&)>;
    static void definirGestionnaire(Gestionnaire gestionnaire);
};
