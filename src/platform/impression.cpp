#include "platform/impression.h"

#include "platform/modetest.h"

#include <QList>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {

struct EtatTest {
    bool actif = false;
    QList<bool> reponses;
    int configurations = 0;
    QStringList textes;
    struct Choix {
        bool accepte;
        int premiere;
        int derniere;
    };
    QList<Choix> choix;
    QString sortie;
    int pages = 0;
};

EtatTest& etat()
{
    static EtatTest e;
    return e;
}

} // namespace

QPrinter& Impression::imprimante()
{
    static QPrinter imprimante(QPrinter::HighResolution);
    return imprimante;
}

bool Impression::configurer(QWidget* parent)
{
    EtatTest& e = etat();
    if (e.actif) {
        ++e.configurations;
        if (!e.reponses.isEmpty())
            return e.reponses.takeFirst();
        ModeTest::nonScripte(QStringLiteral("Impression: printer set-up with no scripted answer"));
        return false;
    }
    QPrintDialog dialogue(&imprimante(), parent);
    return dialogue.exec() == QDialog::Accepted;
}

bool Impression::imprimerTexte(const QString& texte)
{
    EtatTest& e = etat();
    if (e.actif) {
        e.textes.append(texte);
        return true;
    }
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
    EtatTest& e = etat();
    if (e.actif) {
        e.pages = pages;
        if (e.choix.isEmpty() || e.sortie.isEmpty())
            return false;
        const EtatTest::Choix choix = e.choix.takeFirst();
        if (!choix.accepte)
            return false;
        imprimante().setOutputFormat(QPrinter::PdfFormat);
        imprimante().setOutputFileName(e.sortie);
        *premiere = choix.premiere > 0 ? qMin(choix.premiere, pages) : 1;
        *derniere = choix.derniere > 0 ? qBound(*premiere, choix.derniere, pages) : pages;
        return true;
    }
    QPrinter& imprimante = Impression::imprimante();
    QPrintDialog dialogue(&imprimante, parent);
    dialogue.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialogue.setMinMax(1, pages);
    imprimante.setPrintRange(QPrinter::AllPages);
    imprimante.setFromTo(1, pages);
    if (dialogue.exec() != QDialog::Accepted)
        return false;
    if (imprimante.printRange() == QPrinter::PageRange && imprimante.fromPage() > 0) {
        *premiere = qBound(1, imprimante.fromPage(), pages);
        *derniere = qBound(*premiere, imprimante.toPage() > 0 ? imprimante.toPage() : pages,
                           pages);
    } else {
        *premiere = 1;
        *derniere = pages;
    }
    return true;
}

void Impression::activerModeTest(bool actif)
{
    etat().actif = actif;
}

void Impression::ajouterReponseConfiguration(bool accepte)
{
    etat().reponses.append(accepte);
}

int Impression::nombreConfigurations()
{
    return etat().configurations;
}

QStringList Impression::textesImprimes()
{
    return etat().textes;
}

int Impression::reponsesRestantes()
{
    return int(etat().reponses.size());
}

void Impression::ajouterReponsePages(bool accepte, int premiere, int derniere)
{
    etat().choix.append({accepte, premiere, derniere});
}

void Impression::definirSortieTest(const QString& cheminPdf)
{
    etat().sortie = cheminPdf;
}

int Impression::dernierNombrePages()
{
    return etat().pages;
}

void Impression::effacer()
{
    EtatTest& e = etat();
    e.choix.clear();
    e.sortie.clear();
    e.pages = 0;
    e.reponses.clear();
    e.configurations = 0;
    e.textes.clear();
}
