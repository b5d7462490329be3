#pragma once
// Printer set-up, the print dialog, and plain-text printing on the chosen (default) printer.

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
    // Shows the print dialog for a document of `pages` pages, a page range included. On OK,
    // `premiere` and `derniere` hold the pages to print (from 1) and imprimante() the
    // chosen printer; false when cancelled.
    static bool choisirPages(QWidget* parent, int pages, int* premiere, int* derniere);

    // Test hooks: in test mode nothing is shown nor printed; configurer() answers the next
    // scripted value (with none left the request is reported (ModeTest) and answers false);
    // printed texts are recorded.
    static void activerModeTest(bool actif);
    static void ajouterReponseConfiguration(bool accepte);
    static int nombreConfigurations();
    static QStringList textesImprimes();
    // choisirPages() answers the next scripted choice (0 for `premiere` and `derniere`: every
    // page), else false. An accepted choice sends the pages to the PDF file of
    // definirSortieTest() instead of a printer; without one the answer is false.
    static void ajouterReponsePages(bool accepte, int premiere = 0, int derniere = 0);
    static void definirSortieTest(const QString& cheminPdf);
    // Number of pages offered to the last print dialog (0 when none was asked for).
    static int dernierNombrePages();
    static void effacer();
    static int reponsesRestantes();
};
