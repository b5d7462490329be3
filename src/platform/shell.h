#pragma once
// Opening and printing a file (or a web or mail address) with the user's application:
// xdg-open to open, lp to print.

#include <QList>
#include <QString>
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

    struct Appel {
        VerbeShell verbe;
        QString cible;
    };
    // Test hooks: in test mode no process starts; each call is recorded and answered by
    // the next scripted result; with none left the call is reported (ModeTest) and fails.
    static void activerModeTest(bool actif);
    static void ajouterResultat(ResultatShell resultat);
    static QList<Appel> appels();
    static void effacer();
    static int resultatsRestants();
};
