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

void Impression::effacer()
{
    EtatTest& e = etat();
    e.reponses.clear();
    e.configurations = 0;
    e.textes.clear();
}
