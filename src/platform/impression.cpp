// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/impression.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {

Impression::Gestionnaire& gestionnaireCourant()
{
    static Impression::Gestionnaire gestionnaire;
    return gestionnaire;
}

} // namespace

QPrinter& Impression::imprimante()
{
    static QPrinter imprimante(QPrinter::HighResolution);
    return imprimante;
}

bool Impression::configurer(QWidget* parent)
{
    if (gestionnaireCourant())
        return gestionnaireCourant()({Demande::Configuration, {}, 0}).accepte;
    QPrintDialog dialogue(&imprimante(), parent);
    return dialogue.exec() == QDialog::Accepted;
}

bool Impression::imprimerTexte(const QString& texte)
{
    if (gestionnaireCourant())
        return gestionnaireCourant()({Demande::Texte, texte, 0}).accepte;
    QPrinter& imprimante = Impression::imprimante();
    if (!imprimante.isValid())
        return false;
    QTextDocument document;
    document.setPlainText(texte);
    document.print(&imprimante);
    return imprimante.printerState() != QPrinter::Error;
}

bool Impression::choisirPages(QWidget* parent, int pages, int* premiere, int* derniere)
{
    pages = qMax(1, pages);
    Choix choix;
    if (gestionnaireCourant()) {
        choix = gestionnaireCourant()({Demande::Pages, {}, pages});
    } else {
        QPrinter& imprimante = Impression::imprimante();
        QPrintDialog dialogue(&imprimante, parent);
        dialogue.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialogue.setMinMax(1, pages);
        imprimante.setPrintRange(QPrinter::AllPages);
        imprimante.setFromTo(1, pages);
        choix.accepte = dialogue.exec() == QDialog::Accepted;
        if (imprimante.printRange() == QPrinter::PageRange && imprimante.fromPage() > 0) {
            choix.premiere = imprimante.fromPage();
            choix.derniere = imprimante.toPage();
        }
    }
    if (!choix.accepte)
        return false;
    *premiere = choix.premiere > 0 ? qMin(choix.premiere, pages) : 1;
    *derniere = choix.derniere > 0 ? qBound(*premiere, choix.derniere, pages) : pages;
    return true;
}

void Impression::definirGestionnaire(Gestionnaire gestionnaire)
{
    gestionnaireCourant() = std::move(gestionnaire);
}
