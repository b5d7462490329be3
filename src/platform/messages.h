// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes of the program: caption "PLANORAMA", French buttons.

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

enum class IconeMessage { Information, Question, Exclamation, Critique };
enum class Reponse { Ok, Oui, Non, Annuler };

// A message as the user sees it.
struct MessageAffiche {
    IconeMessage icone = IconeMessage::Information;
    QString titre;
    QString texte;
    QList<Reponse> boutons;
    Reponse defaut = Reponse::Ok;
    bool auDessus = false; // kept above every window, even those kept above the others
    const QWidget* parent = nullptr; // the window it stands on, if any
};

class BoiteMessage
{
public:
    // Information icon, OK.
    static void information(QWidget* parent, const QString& texte);
    // Exclamation icon, OK.
    static void exclamation(QWidget* parent, const QString& texte);
    // Critical-stop icon, OK.
    static void critique(QWidget* parent, const QString& texte);
    // Information icon, OK, kept above every window and made active, so that it is seen
    // whatever covers the screen; the child of `devant` when given (the program's window in
    // front), which the window manager then keeps below it.
    static void informationAuDessus(const QString& texte, QWidget* devant = nullptr);
    // Question icon, Yes and No; `defaut` is the button that Enter presses.
    static Reponse question(QWidget* parent, const QString& texte, Reponse defaut = Reponse::Oui);
    // Yes and No under the icon given: a confirmation worded as a notice.
    static Reponse ouiNon(QWidget* parent, IconeMessage icone, const QString& texte,
                          Reponse defaut = Reponse::Oui);
    // Question icon, Yes, No and Cancel.
    static Reponse questionAnnuler(QWidget* parent, const QString& texte,
                                   Reponse defaut = Reponse::Oui);
    // Question icon, Yes and No, about something that may settle while the box is open: it
    // closes by itself, answering Annuler, once `reglee` turns true (looked at a few times a
    // second). Without a parent the box goes above the active window.
    static Reponse questionRetirable(QWidget* parent, const QString& texte,
                                     const std::function<bool()>& reglee,
                                     Reponse defaut = Reponse::Oui);

    static constexpr const char* Titre = "PLANORAMA";

    // The box every message shows (caption, icon, standard buttons, default button), not
    // yet shown. The buttons speak French once Traduction::installerFrancais has run.
    static std::unique_ptr<QMessageBox> construire(QWidget* parent, IconeMessage icone,
                                                   const QString& texte,
                                                   const QList<Reponse>& boutons,
                                                   Reponse defaut);

    // Test hook: every message goes to this function instead of the screen, and its
    // return is the button pressed (an empty function brings back the real box).
    using Gestionnaire = std::function<Reponse(const MessageAffiche&)>;
    static void definirGestionnaire(Gestionnaire gestionnaire);
};
