#pragma once
// The input box.

#include <QString>

class QWidget;

class BoiteSaisie
{
public:
    // Returns the text typed; `ok` false when the user cancelled (the text is then empty).
    // An empty `titre` shows "PLANORAMA".
    static QString demander(QWidget* parent, const QString& invite, const QString& titre,
                            const QString& valeurDefaut = QString(), bool* ok = nullptr);

    // Test hooks: the next answers, in order; an answer with `accepte` false is a cancel.
    // With no scripted answer left, the request is reported (ModeTest) and cancelled.
    static void activerModeTest(bool actif);
    static void ajouterReponse(const QString& texte, bool accepte = true);
    static QString derniereInvite();
    static QString dernierTitre();
    static int nombreDemandes();
    static void effacer();
    static int reponsesRestantes();
};
