#pragma once
// Printer set-up and plain-text printing on the chosen (default) printer.

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

class Impression
{
public:
    // The printer every printout of the program goes to; the set-up dialog changes it.
    static QPrinter& imprimante();
    // Shows the printer set-up dialog; false when cancelled or failed (callers stay silent).
    static bool configurer(QWidget* parent);
    // Prints plain text; false on failure.
    static bool imprimerTexte(const QString& texte);

    // Test hooks: in test mode nothing is shown nor printed; configurer() answers the next
    // scripted value (with none left the request is reported (ModeTest) and answers false);
    // printed texts are recorded.
    static void activerModeTest(bool actif);
    static void ajouterReponseConfiguration(bool accepte);
    static int nombreConfigurations();
    static QStringList textesImprimes();
    static void effacer();
    static int reponsesRestantes();
};
