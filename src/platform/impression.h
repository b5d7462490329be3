// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printer set-up, the print dialog, and plain-text printing on the printer chosen.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDialog;
class QPrinter;
class QWidget;

class Impression
{
public:
    // The printer every printout of the program goes to; the set-up dialog changes it.
    static QPrinter& imprimante();
    // The printer chosen in the set-up (or in a print dialog) for the rest of the run: the
    // reports, the printed texts and the files handed to lp all go there. Empty: none
    // chosen yet, the system's default printer.
    static QString nomImprimante();
    static void choisirImprimante(const QString& nom);

    // Shows the printer set-up dialog (printer, paper, orientation; OK and Annuler) and
    // keeps what is chosen; false when cancelled or failed (callers stay silent).
    static bool configurer(QWidget* parent);
    // Prints plain text; false on failure.
    static bool imprimerTexte(const QString& texte);
    // Shows the print dialog for a document of `pages` pages, a page range included. On OK,
    // `premiere` and `derniere` hold the pages to print (from 1) and imprimante() the
    // chosen printer; false when cancelled.
    static bool choisirPages(QWidget* parent, int pages, int* premiere, int* derniere);

    // The set-up dialog that configurer() shows, not yet shown, on the printers the system
    // offers (`imprimantes`; `courante` selected). Accepted, the chosen printer is its
    // property "imprimante", the paper its property "papier" (a QPageSize) and the
    // orientation its property "orientation" (QPageLayout::Orientation as an int).
    static std::unique_ptr<QDialog> dialogueConfiguration(QWidget* parent,
                                                          const QStringList& imprimantes,
                                                          const QString& courante);

    // What is asked of the printer: its set-up dialog, a text to print, or the print dialog
    // for a document of `pages` pages; `imprimante` is the printer chosen at that moment.
    struct Demande {
        enum Genre { Configuration, Texte, Pages } genre = Configuration;
        QString texte;
        int pages = 0;
        QString imprimante;
    };
    // The answer: dialog accepted (text printed); for the print dialog the pages chosen,
    // from 1, 0 for the first or the last page of the document; for the set-up the printer
    // chosen (empty: the one there was).
    struct Choix {
        Choix(bool accepte_ = false, int premiere_ = 0, int derniere_ = 0,
              QString imprimante_ = {})
            : accepte(accepte_), premiere(premiere_), derniere(derniere_),
              imprimante(std::move(imprimante_))
        {
        }
        bool accepte;
        int premiere;
        int derniere;
        QString imprimante;
    };
    // Test hook: every request goes to this function instead of a dialog or a printer; its
    // return is the answer (an empty function brings back the real printer).
    using Gestionnaire = std::function<Choix(const Demande&)>;
    static void definirGestionnaire(Gestionnaire gestionnaire);
};
