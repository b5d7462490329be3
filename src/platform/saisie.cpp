#include "platform/saisie.h"

#include "platform/messages.h"
#include "platform/modetest.h"

#include <QInputDialog>
#include <QList>
#include <utility>

namespace {

struct EtatTest {
    bool actif = false;
    QList<std::pair<QString, bool>> reponses;
    QString derniereInvite;
    QString dernierTitre;
    int nombre = 0;
};

EtatTest& etat()
{
    static EtatTest e;
    return e;
}

} // namespace

QString BoiteSaisie::demander(QWidget* parent, const QString& invite, const QString& titre,
                              const QString& valeurDefaut, bool* ok)
{
    // As the input box of the system: an empty title shows the program's name.
    const QString legende = titre.isEmpty() ? QString::fromUtf8(BoiteMessage::Titre) : titre;
    EtatTest& e = etat();
    bool accepte = true;
    QString texte;
    if (e.actif) {
        ++e.nombre;
        e.derniereInvite = invite;
        e.dernierTitre = legende;
        if (e.reponses.isEmpty()) {
            ModeTest::nonScripte(
                QStringLiteral("BoiteSaisie: input box with no scripted answer: \"%1\"").arg(invite));
            accepte = false;
        } else {
            const auto reponse = e.reponses.takeFirst();
            texte = reponse.first;
            accepte = reponse.second;
        }
    } else {
        QInputDialog boite(parent);
        boite.setWindowTitle(legende);
        boite.setLabelText(invite);
        boite.setInputMode(QInputDialog::TextInput);
        boite.setTextValue(valeurDefaut);
        accepte = boite.exec() == QDialog::Accepted;
        texte = boite.textValue();
    }
    if (!accepte)
        texte.clear();
    if (ok)
        *ok = accepte;
    return texte;
}

void BoiteSaisie::activerModeTest(bool actif)
{
    etat().actif = actif;
}

void BoiteSaisie::ajouterReponse(const QString& texte, bool accepte)
{
    etat().reponses.append({texte, accepte});
}

QString BoiteSaisie::derniereInvite()
{
    return etat().derniereInvite;
}

QString BoiteSaisie::dernierTitre()
{
    return etat().dernierTitre;
}

int BoiteSaisie::nombreDemandes()
{
    return etat().nombre;
}

int BoiteSaisie::reponsesRestantes()
{
    return int(etat().reponses.size());
}

void BoiteSaisie::effacer()
{
    EtatTest& e = etat();
    e.reponses.clear();
    e.derniereInvite.clear();
    e.dernierTitre.clear();
    e.nombre = 0;
}
