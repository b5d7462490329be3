// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printer set-up, the print dialog, and plain-text printing on the chosen (default) printer.

#include <QString>
#include <functional>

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

    // What is asked of the printer: its set-up dialog, a text to print, or the print dialog
    // for a document of `pages` pages.
    struct Demande {
        enum Genre { Configuration, Texte, Pages } genre = Configuration;
        QString texte;
        int pages = 0;
    };
    // The answer: dialog accepted (text printed); for the print dialog the pages chosen,
    // from 1, 0 for the first or the last page of the document.
    struct Choix {
        bool accepte = false;
        int premiere = 0;
        int derniere = 0;
    };
    // Test hook: every request goes to this function instead of a dialog or a printer; its
    // return is the answer (an empty function brings back the real printer).
    using Gestionnaire = std::function<Choix(const Demande&)>;
    static void definirGestionnaire(Gestionnaire gestionnaire);
};
