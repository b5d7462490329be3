// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start of the program, step by step: one running copy, the splash window, the
// first start, then the main window's loading. main() only runs the event loop.

#include "platform/bureau.h"

#include <QObject>
#include <functional>
#include <memory>

struct Contexte;
class Parametres;
class frmFolio;
class frmIntro;

// What the main window works on, loaded into the context: the INI file (recreated when it
// has gone) into `parametres`, the database that its `bdd` key names (an empty key is first
// asked for in the settings window, an empty server is offered the program's tables), then
// the other settings; a Pacific database that has gone is forgotten. False when the program
// must end; the message has then been shown.
bool ChargerDonnees(Contexte& contexte, Parametres& parametres);

// The file database `base`, found damaged for `defaut`, is offered the newest copy that
// passes the check (its date, its counts); "Oui" runs `avant` (the base closed), puts the
// damaged file aside, renamed, brings the copy back and tells the journal (naming
// `verificateur`). True once the copy is in place; without a copy nothing is asked.
bool ProposerCopie(QWidget* parent, const QString& base, const QString& defaut,
                   const std::function<void()>& avant = {}, const QString& verificateur = {});

class Demarrage : public QObject
{
    Q_OBJECT

public:
    // `cheminVerrou`: the lock of the running copy (empty: the user's default).
    explicit Demarrage(Contexte& contexte, const QString& cheminVerrou = QString(),
                       QObject* parent = nullptr);
    ~Demarrage() override;

    // Refuses a second copy (the running copy is brought forward and shows the message
    // above its windows; this copy shows it when none answers), shows the splash window, handles the first start and starts the splash
    // timer. False: the program ends at once.
    bool lancer();

    frmIntro* intro() const { return m_intro.get(); }
    // Null until the splash has closed, and again when the loading failed.
    frmFolio* fenetrePrincipale() const { return m_folio.get(); }
    bool termine() const { return m_termine; }

signals:
    // The program must end: main window closed, or its loading failed.
    void finProgramme();

private slots:
    void introFermee();
    void terminer();
    // A copy started after this one asks it to come forward and say it is running.
    void appelCopieSuivante();

private:
    Contexte& m_contexte;
    Bureau::InstanceUnique m_instance;
    std::unique_ptr<frmIntro> m_intro;
    std::unique_ptr<frmFolio> m_folio;
    bool m_termine = false;
};
