// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening and printing a file (or a web or mail address) with the user's application:
// xdg-open to open, lp to print.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class VerbeShell { Ouvrir, Imprimer };

enum class ResultatShell {
    Reussi,
    AucuneApplication, // no application associated with the file type (the launcher is
                       // missing or refuses the file)
    Echec              // any other failure
};

class Shell
{
public:
    static ResultatShell ouvrir(const QString& cible);
    static ResultatShell imprimer(const QString& fichier);

    // A launch: what was asked and the command line that does it (the program's name, as
    // looked for on the PATH, and its arguments).
    struct Appel {
        VerbeShell verbe = VerbeShell::Ouvrir;
        QString cible;
        QString programme;
        QStringList arguments;
    };
    // Test hook: every launch goes to this function instead of starting a process; its
    // return is the result (an empty function brings back the real launch).
    using Gestionnaire = std::function<ResultatShell(const Appel&)>;
    static void definirGestionnaire(Gestionnaire gestionnaire);
};
