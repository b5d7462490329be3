#pragma once
// Message boxes of the program: caption "PLANORAMA", French buttons.
// Tests script the answers instead of showing anything (see the test hooks).

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

enum class IconeMessage { Information, Question, Exclamation, Critique };
enum class Reponse { Ok, Oui, Non, Annuler };

struct MessageAffiche {
    IconeMessage icone;
    QString titre;
    QString texte;
    QList<Reponse> boutons;
    Reponse defaut;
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
    // Question icon, Yes and No; `defaut` is the button that Enter presses.
    static Reponse question(QWidget* parent, const QString& texte, Reponse defaut = Reponse::Oui);
    // Question icon, Yes, No and Cancel.
    static Reponse questionAnnuler(QWidget* parent, const QString& texte,
                                   Reponse defaut = Reponse::Oui);

    static constexpr const char* Titre = "PLANORAMA";

    // The box every message shows (caption, icon, standard buttons, default button), not
    // yet shown. The buttons speak French once Traduction::installerFrancais has run.
    static std::unique_ptr<QMessageBox> construire(QWidget* parent, IconeMessage icone,
                                                   const QString& texte,
                                                   const QList<Reponse>& boutons,
                                                   Reponse defaut);

    // Test hooks. In test mode nothing is shown and every message is recorded. A question
    // takes the next scripted answer; with none left it is reported (ModeTest) and answers
    // Cancel, else No. The messages with OK alone (information, exclamation, critique)
    // take no scripted answer.
    static void activerModeTest(bool actif);
    static void ajouterReponse(Reponse reponse);
    // Runs at each message recorded, when it is "shown", so that a test can look at the
    // screen as the user would see it then (an empty function removes it).
    static void definirTemoin(std::function<void(const MessageAffiche&)> temoin);
    static QList<MessageAffiche> messages();
    static MessageAffiche dernier();
    static void effacer();
    // Scripted answers not taken yet.
    static int reponsesRestantes();
};
