// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's files live. Run from its own folder (the build folder, a folder
// copied to a share or a USB key), everything stays beside the executable. Installed,
// that is the executable in <prefix>/bin beside <prefix>/share/planorama, what the
// program ships is read from <prefix>/share/planorama and what it writes goes to the
// user's own folders ($XDG_CONFIG_HOME/planorama, $XDG_DATA_HOME/planorama), whoever
// runs it, root included.

#include "data/ecriture.h"

#include <QString>

// The parts of a user's environment that decide the per-user folders.
struct EnvironnementUtilisateur {
    QString home;          // HOME
    QString configHome;    // XDG_CONFIG_HOME; empty or relative: HOME/.config
    QString dataHome;      // XDG_DATA_HOME; empty or relative: HOME/.local/share

    // The running user's: HOME, else the home folder of the account.
    static EnvironnementUtilisateur courant();
};

// Every folder below ends with a separator.
struct Emplacements {
    // The INI file's name, in whichever folder holds it.
    static constexpr const char* NomFichierIni = "planorama.ini";

    bool installe = false;
    QString dossierConfiguration; // the INI file's folder
    QString fichierIni;           // planorama.ini
    QString dossierDonnees;       // the database proposed at first use, "rapport.rtf", other written files
    QString dossierAide;          // the help pages and their stylesheet
    QString baseVide;             // the empty database shipped with the program

    // The database proposed at first use: planorama.mdb in the data folder.
    QString baseProposee() const;

    // The places of a program whose executable stands in `dossierExecutable`.
    static Emplacements pour(const QString& dossierExecutable,
                             const EnvironnementUtilisateur& utilisateur);
};

// The places of the running program (its application folder, the current user).
Emplacements EmplacementsCourants();
// Folder where the program writes its files, ending with a separator.
QString DossierDonnees();

// Creates the configuration and data folders when missing. A failure names the folder
// that cannot be made.
Ecriture<> CreerDossiers(const Emplacements& lieux);
// Installed: copies the empty database into the data folder, unless a database already
// stands there. Run from its own folder the two are the same file and nothing is done.
// A failure names the two places.
Ecriture<> CopierBaseVide(const Emplacements& lieux);
