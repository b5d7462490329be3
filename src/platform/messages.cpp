// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

// Function-local static shared by every box in this file and by definirGestionnaire; empty until a
// test sets it.
BoiteMessage::Gestionnaire& gestionnaireCourant()
{
    static BoiteMessage::Gestionnaire gestionnaire;
    return gestionnaire;
}

// Exclamation is shown with Qt's Warning icon; a value outside the four gives NoIcon.
QMessageBox::Icon iconeQt(IconeMessage icone)
{
    switch (icone) {
    case IconeMessage::Information:
        return QMessageBox::Information;
    case IconeMessage::Question:
        return QMessageBox::Question;
    case IconeMessage::Exclamation:
        return QMessageBox::Warning;
    case IconeMessage::Critique:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton boutonQt(Reponse reponse)
{
    switch (reponse) {
    case Reponse::Ok:
        return QMessageBox::Ok;
    case Reponse::Oui:
        return QMessageBox::Yes;
    case Reponse::Non:
        return QMessageBox::No;
    case Reponse::Annuler:
        return QMessageBox::Cancel;
    }
    return QMessageBox::NoButton;
}

// Maps the code that exec returns back to a Reponse; any other code, such as the result of a box
// closed without a button, gives `repli`.
Reponse reponseDe(int bouton, Reponse repli)
{
    switch (bouton) {
    case QMessageBox::Ok:
        return Reponse::Ok;
    case QMessageBox::Yes:
        return Reponse::Oui;
    case QMessageBox::No:
        return Reponse::Non;
    case QMessageBox::Cancel:
        return Reponse::Annuler;
    default:
        return repli;
    }
}

Reponse afficher(QWidget* parent, IconeMessage icone, const QString& texte,
                 const QList<Reponse>& boutons, Reponse defaut, bool auDessus = false)
{
    // With a hook set, no box is built: the hook gets the caption, text, buttons, default, the
    // above-all flag and the parent, and its answer is returned as is.
    if (gestionnaireCourant())
        return gestionnaireCourant()({icone, QString::fromUtf8(BoiteMessage::Titre), texte,
                                      boutons, defaut, auDessus, parent});
    const auto boite = BoiteMessage::construire(parent, icone, texte, boutons, defaut);
    // The flag is set before exec so the box is created on top; raising and activating run from a
    // zero-delay timer, which fires only once exec's event loop has shown the box.
    if (auDessus) {
        boite->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        QMessageBox* b = boite.get();
        QTimer::singleShot(0, b, [b] {
            b->raise();
            b->activateWindow();
        });
    }
    // Blocks in a local event loop until a button or a close. Fallback example: question's {Oui,
    // Non} falls back to Non, the last button; questionAnnuler's buttons fall back to Annuler.
    const int resultat = boite->exec();
    // Closing the box (Escape, close box) gives its escape button: No or Cancel.
    return reponseDe(resultat, boutons.contains(Reponse::Annuler) ? Reponse::Annuler
                                                                   : boutons.last());
}

} // namespace

std::unique_ptr<QMessageBox> BoiteMessage::construire(QWidget* parent, IconeMessage icone,
                                                      const QString& texte,
                                                      const QList<Reponse>& boutons,
                                                      Reponse defaut)
{
    // Each Reponse is ORed into one flag set, so a duplicate in `boutons` adds no second button.
    QMessageBox::StandardButtons standard;
    for (Reponse r : boutons)
        standard |= boutonQt(r);
    auto boite = std::make_unique<QMessageBox>(iconeQt(icone), QString::fromUtf8(Titre), texte,
                                               standard, parent);
    // Plain text, so any '<' or '&' in the message is shown as typed and never read as markup.
    boite->setTextFormat(Qt::PlainText);
    boite->setDefaultButton(boutonQt(defaut));
    return boite;
}

void BoiteMessage::information(QWidget* parent, const QString& texte)
{
    afficher(parent, IconeMessage::Information, texte, {Reponse::Ok}, Reponse::Ok);
}

void BoiteMessage::exclamation(QWidget* parent, const QString& texte)
{
    afficher(parent, IconeMessage::Exclamation, texte, {Reponse::Ok}, Reponse::Ok);
}

void BoiteMessage::critique(QWidget* parent, const QString& texte)
{
    afficher(parent, IconeMessage::Critique, texte, {Reponse::Ok}, Reponse::Ok);
}

void BoiteMessage::informationAuDessus(const QString& texte, QWidget* devant)
{
    // `devant` becomes the parent, so a null one leaves the box without a parent.
    afficher(devant, IconeMessage::Information, texte, {Reponse::Ok}, Reponse::Ok, true);
}

Reponse BoiteMessage::question(QWidget* parent, const QString& texte, Reponse defaut)
{
    return afficher(parent, IconeMessage::Question, texte, {Reponse::Oui, Reponse::Non}, defaut);
}

Reponse BoiteMessage::ouiNon(QWidget* parent, IconeMessage icone, const QString& texte,
                             Reponse defaut)
{
    return afficher(parent, icone, texte, {Reponse::Oui, Reponse::Non}, defaut);
}

Reponse BoiteMessage::questionAnnuler(QWidget* parent, const QString& texte, Reponse defaut)
{
    return afficher(parent, IconeMessage::Question, texte,
                    {Reponse::Oui, Reponse::Non, Reponse::Annuler}, defaut);
}

Reponse BoiteMessage::questionRetirable(QWidget* parent, const QString& texte,
                                        const std::function<bool()>& reglee, Reponse defaut)
{
    const QList<Reponse> boutons = {Reponse::Oui, Reponse::Non};
    if (gestionnaireCourant())
        return gestionnaireCourant()({IconeMessage::Question, QString::fromUtf8(Titre), texte,
                                      boutons, defaut});
    const auto boite = construire(parent ? parent : QApplication::activeWindow(),
                                  IconeMessage::Question, texte, boutons, defaut);
    // The timer lives on this stack frame while exec runs and is stopped when the function
    // returns. Every 100 ms it asks `reglee`; once true, the box ends with Cancel, which reponseDe
    // turns into Annuler although Annuler is not among the buttons.
    QTimer veille;
    QObject::connect(&veille, &QTimer::timeout, boite.get(), [&] {
        if (reglee())
            boite->done(QMessageBox::Cancel);
    });
    veille.start(100);
    // Any result that is not Yes, No or Cancel counts as Non.
    return reponseDe(boite->exec(), Reponse::Non);
}

void BoiteMessage::definirGestionnaire(Gestionnaire gestionnaire)
{
    gestionnaireCourant() = std::move(gestionnaire);
}
