// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop seams: message boxes, input box, file and folder dialogs, shell open/print,
// printing, single instance, first-start record, keep-above, French translation.
#include "pilote.h"
#include "soutien.h"

#include "platform/attente.h"
#include "platform/bureau.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/saisie.h"
#include "platform/shell.h"
#include "platform/traduction.h"

#include <QPushButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Registers these types with Qt's meta-type system so QVariant, and through it QTest data columns
// and QFETCH, can carry them. The data functions below hold lists of Reponse and std::function
// requests in their columns.
Q_DECLARE_METATYPE(IconeMessage)
Q_DECLARE_METATYPE(Reponse)
Q_DECLARE_METATYPE(std::function<QString()>)

class TestPlateforme : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs every private slot as a test, except these special names. initTestCase runs once
    // before all tests. init and cleanup run around each test function, and again around each row
    // of a data-driven one.
    void initTestCase();
    void init();
    void cleanup();

    // Message boxes and the input box, answered from scripted queues instead of being shown.
    void messageEnregistre();
    void questionReponses();
    void boiteReelleEnFrancais();
    void saisie();
    // Each _data slot fills rows for the slot of the same name without the suffix, and QtTest runs
    // that slot once per row.
    void attenteSansGel_data();
    void attenteSansGel();
    void messageDurantAttente_data();
    void messageDurantAttente();
    void abandonParLaFenetre();
    void abandonApresLaFin();
    void fermetureDurantAttente();

    // File and folder dialogs: the scripted record of each request, the filter conversions and the
    // real Qt dialogs.
    void filtreVideParDefaut();
    void deuxFiltres();
    void fichierChoisi_data();
    void fichierChoisi();
    void fichierAnnule();
    void extensionDuFiltre_data();
    void extensionDuFiltre();
    void filtreChoisi();
    void enregistrementReel_data();
    void enregistrementReel();
    void dossier();
    void navigateurDeDossiers();

    // The shell tests start real processes, with fake launchers placed first on PATH.
    void shellOuvreEtImprime();
    void shellAucuneApplication();
    void shellLanceurQuiDure();

    void impressionTexte();
    void configurationImprimante();
    void dialogueConfiguration();
    void requeteNonScriptee_data();
    void requeteNonScriptee();
    void reponsesEnTrop();
    void instanceUnique();
    void appelDeLaCopieSuivante();
    void verrouAbandonne();
    void premierDemarrage();
    void garderAuDessus();

private:
    // Writes an executable sh script `nom` in `dossier`.
    static void ecrireScript(const QString& dossier, const QString& nom, const QString& corps);
    // A fake xdg-mime in `dossier`: `type` for any file, `application` as the default of
    // any type; each question is appended to the file `journal`.
    static void ecrireXdgMime(const QString& dossier, const QString& type,
                              const QString& application, const QString& journal);
    // Returns a file's lines without the final newline, or the single line "<absent>" when the
    // file cannot be opened. The QTRY_ comparisons can therefore poll for output that does not
    // exist yet.
    static QStringList lignes(const QString& chemin);

    // PATH as it was before any test. The shell tests prepend a folder of fake launchers, and
    // cleanup writes this value back after each test.
    QByteArray m_path;
    // Whether Qt's French translation loaded. Tests that check button texts either require it or
    // pick their expected text from it.
    bool m_francais = false;
};

void TestPlateforme::initTestCase()
{
    // Qt's test mode sends QStandardPaths locations to test folders, so nothing here reads or
    // writes the user's real configuration.
    QStandardPaths::setTestModeEnabled(true);
    // The result is kept instead of failing here, so only tests that need French texts fail when
    // the translation file is absent.
    m_francais = Traduction::installerFrancais(*qApp);
    // Read once, before any test changes PATH.
    m_path = qgetenv("PATH");
}

void TestPlateforme::init()
{
    Soutien::debutTest();
}

void TestPlateforme::cleanup()
{
    // Several tests shorten the wait's question delay. Each test therefore starts from 15000 ms,
    // which is restored before finTest runs.
    Attente::definirDelai(15000);
    // finTest fails the test when scripted answers are left unused, as reponsesEnTrop shows.
    // cleanup also puts back the failure report that requeteNonScriptee replaces.
    Soutien::finTest();
    // Removes any fake launcher folder a shell test put in front of PATH.
    qputenv("PATH", m_path);
}

// ---- Message boxes

void TestPlateforme::messageEnregistre()
{
    Scripts::messages().ajouter(Reponse::Non); // not taken by a message with OK alone
    BoiteMessage::exclamation(nullptr, QStringLiteral("Le fichier de donnée n'a pas été trouvé."));
    // derniere gives the most recent request recorded by the message seam.
    const MessageAffiche m = Scripts::messages().derniere();
    // The caller gives no title, yet the box is titled with the program's name.
    QCOMPARE(m.titre, QStringLiteral("PLANORAMA"));
    QCOMPARE(m.icone, IconeMessage::Exclamation);
    QCOMPARE(m.texte, QStringLiteral("Le fichier de donnée n'a pas été trouvé."));
    QCOMPARE(m.boutons, QList<Reponse>{Reponse::Ok});
    QCOMPARE(m.defaut, Reponse::Ok);

    BoiteMessage::information(nullptr, QStringLiteral("a"));
    BoiteMessage::critique(nullptr, QStringLiteral("b"));
    // Three requests are recorded while the one scripted answer is still queued. A box whose only
    // button is OK takes no answer from the script.
    QCOMPARE(Scripts::messages().demandes().size(), 3);
    QCOMPARE(Scripts::messages().demandes().at(1).icone, IconeMessage::Information);
    QCOMPARE(Scripts::messages().demandes().at(2).icone, IconeMessage::Critique);
    // The scripted answer is still there for the next question.
    QCOMPARE(BoiteMessage::question(nullptr, QStringLiteral("c")), Reponse::Non);
}

void TestPlateforme::questionReponses()
{
    // Answers are queued before the questions and taken in order, one per question that offers
    // them.
    Scripts::messages().ajouter(Reponse::Oui);
    Scripts::messages().ajouter(Reponse::Oui);
    QCOMPARE(BoiteMessage::question(nullptr, QStringLiteral("q1")), Reponse::Oui);
    // The third argument only chooses the default button, recorded below as Non. The answer still
    // comes from the script, here Oui.
    QCOMPARE(BoiteMessage::question(nullptr, QStringLiteral("q2"), Reponse::Non), Reponse::Oui);
    Scripts::messages().ajouter(Reponse::Non);
    Scripts::messages().ajouter(Reponse::Annuler);
    QCOMPARE(BoiteMessage::question(nullptr, QStringLiteral("q3")), Reponse::Non);
    // questionAnnuler adds a Cancel button, so Annuler is an answer it can return.
    QCOMPARE(BoiteMessage::questionAnnuler(nullptr, QStringLiteral("q4")), Reponse::Annuler);

    const MessageAffiche m = Scripts::messages().derniere();
    QCOMPARE(m.icone, IconeMessage::Question);
    QCOMPARE(m.texte, QStringLiteral("q4"));
    QCOMPARE(m.boutons, (QList<Reponse>{Reponse::Oui, Reponse::Non, Reponse::Annuler}));
    // Without a default argument, the default button is Oui even when three buttons are offered.
    QCOMPARE(m.defaut, Reponse::Oui);
    QCOMPARE(Scripts::messages().demandes().at(1).defaut, Reponse::Non);

    // Yes and No under another icon.
    Scripts::messages().ajouter(Reponse::Non);
    // ouiNon offers the same two buttons as question, under the icon the caller gives.
    QCOMPARE(BoiteMessage::ouiNon(nullptr, IconeMessage::Information, QStringLiteral("q5")),
             Reponse::Non);
    const MessageAffiche avis = Scripts::messages().derniere();
    QCOMPARE(avis.icone, IconeMessage::Information);
    QCOMPARE(avis.boutons, (QList<Reponse>{Reponse::Oui, Reponse::Non}));
    QCOMPARE(avis.defaut, Reponse::Oui);
}

void TestPlateforme::boiteReelleEnFrancais()
{
    // Fails with a hint that names the missing translation file, instead of failing later on an
    // English button text.
    QVERIFY2(m_francais, "qtbase_fr.qm not found (package qt6-translations-l10n)");
    // construire builds the real QMessageBox without running it and returns an owning pointer, so
    // its properties can be read directly.
    const auto boite = BoiteMessage::construire(nullptr, IconeMessage::Question,
                                                QStringLiteral("Êtes-vous sûr(e) ?"),
                                                {Reponse::Oui, Reponse::Non}, Reponse::Non);
    QCOMPARE(boite->windowTitle(), QStringLiteral("PLANORAMA"));
    QCOMPARE(boite->icon(), QMessageBox::Question);
    QCOMPARE(boite->text(), QStringLiteral("Êtes-vous sûr(e) ?"));
    QCOMPARE(boite->buttons().size(), 2);
    // "&Oui" comes from Qt's French translation of the standard Yes button. The ampersand marks
    // the keyboard mnemonic.
    QCOMPARE(boite->button(QMessageBox::Yes)->text(), QStringLiteral("&Oui"));
    QCOMPARE(boite->button(QMessageBox::No)->text(), QStringLiteral("&Non"));
    // The cast gives both sides the same pointer type. defaultButton returns QPushButton* and
    // button returns QAbstractButton*, and QCOMPARE needs matching types.
    QCOMPARE(static_cast<QAbstractButton*>(boite->defaultButton()), boite->button(QMessageBox::No));

    const auto alerte = BoiteMessage::construire(nullptr, IconeMessage::Exclamation,
                                                 QStringLiteral("x"), {Reponse::Ok}, Reponse::Ok);
    // The seam's Exclamation icon maps to Qt's Warning icon.
    QCOMPARE(alerte->icon(), QMessageBox::Warning);
    QVERIFY(alerte->button(QMessageBox::Ok));
}

void TestPlateforme::saisie()
{
    bool ok = false;
    // The input seam queues optional strings. A value is typed and accepted, and std::nullopt
    // stands for a cancel.
    Scripts::saisies().ajouter(QStringLiteral("pdf"));
    // The arguments are parent, prompt, title, default text and an acceptance flag. An empty title
    // is replaced by the program's name, as the next checks show.
    QCOMPARE(BoiteSaisie::demander(nullptr, QStringLiteral("Extension ?"), QString(),
                                   QStringLiteral("pdf"), &ok),
             QStringLiteral("pdf"));
    QVERIFY(ok);
    QCOMPARE(Scripts::saisies().derniere().titre, QStringLiteral("PLANORAMA"));
    QCOMPARE(Scripts::saisies().derniere().valeurDefaut, QStringLiteral("pdf"));
    Scripts::saisies().ajouter(QStringLiteral("doc"));
    // The cancel answer makes demander return an empty string and set ok to false, as the third
    // call below shows.
    Scripts::saisies().ajouter(std::nullopt);
    QCOMPARE(BoiteSaisie::demander(nullptr, QStringLiteral("a"), QStringLiteral("T"), {}, &ok),
             QStringLiteral("doc"));
    QVERIFY(ok);
    QCOMPARE(BoiteSaisie::demander(nullptr, QStringLiteral("b"), QStringLiteral("T"), {}, &ok),
             QString());
    QVERIFY(!ok);
    QCOMPARE(Scripts::saisies().derniere().invite, QStringLiteral("b"));
    // All three calls are recorded, the cancelled one included.
    QCOMPARE(Scripts::saisies().nombre(), 3);
}

// ---- cDlgCom

// ---- A wait for another thread

void TestPlateforme::attenteSansGel_data()
{
    // duree 0 makes the worker thread run until the flag libere is set. A positive value ends the
    // work on its own after that many milliseconds.
    QTest::addColumn<int>("duree");                  // of the work (ms); 0: until released
    QTest::addColumn<QList<Reponse>>("reponses");    // to the questions, in order
    QTest::addColumn<bool>("abandonLibere");         // giving up ends the work
    // The value attendre() is expected to return: true when the user gave up.
    QTest::addColumn<bool>("abandon");
    // The work ends at 100 ms. That is under the 2000 ms delay used for timed rows, so no question
    // is asked and the waiting window never shows.
    QTest::newRow("réponse rapide") << 100 << QList<Reponse>{} << false << false;
    // The single Oui answer is also the last one, so the témoin releases the work while that
    // question is asked.
    QTest::newRow("attendre, puis la fin") << 0 << QList<Reponse>{Reponse::Oui} << false << false;
    // Non calls the give-up callback, which here releases the work, so attendre returns true after
    // one question.
    QTest::newRow("abandonner") << 0 << QList<Reponse>{Reponse::Non} << true << true;
    // The first Non calls the callback but releases nothing. The question comes back after another
    // delay, and its Oui releases the work. attendre still reports the earlier give-up.
    QTest::newRow("abandon sans effet, puis attendre")
        << 0 << QList<Reponse>{Reponse::Non, Reponse::Oui} << false << true;
    // The témoin releases only at the third request. The question must therefore come again after
    // each 150 ms delay, and all three Oui answers are used.
    QTest::newRow("la question revient")
        << 0 << QList<Reponse>{Reponse::Oui, Reponse::Oui, Reponse::Oui} << false << false;
}

// The program's events go on while another thread works (timers tick), the user's clicks
// and keys never reach the other windows (set aside first, then blocked by the modal
// waiting window, which a quick end never shows), the question comes after the delay and
// again after each further delay.
void TestPlateforme::attenteSansGel()
{
    QFETCH(int, duree);
    QFETCH(QList<Reponse>, reponses);
    QFETCH(bool, abandonLibere);
    QFETCH(bool, abandon);
    // Timed rows get 2000 ms, so the 100 ms work ends before any question. Released rows get 150
    // ms, so their questions come quickly.
    Attente::definirDelai(duree ? 2000 : 150);
    // Atomic because the worker thread polls it while callbacks on the GUI thread set it.
    std::atomic<bool> libere{false};
    int abandons = 0;
    // Attente takes a function that builds the question text from the elapsed seconds, and a
    // callback run for each Non answer.
    Attente attente([](int secondes) { return QStringLiteral("depuis %1 s").arg(secondes); },
                    [&] {
                        ++abandons;
                        if (abandonLibere)
                            libere = true;
                    });
    // Answers queued in the order the questions will take them.
    for (Reponse r : reponses)
        Scripts::messages().ajouter(r);
    bool fenetreVue = false;
    // Records whether the waiting window, found by its object name, was ever the active modal
    // widget at a moment this lambda ran.
    const auto regarder = [&] {
        const QWidget* modale = QApplication::activeModalWidget();
        fenetreVue = fenetreVue || (modale && modale->objectName() == Attente::NomFenetre);
    };
    // The témoin runs at each question, once the request is recorded. When the request count
    // reaches the row's answer count and the last answer is Oui, the work is released so that
    // answer ends the wait.
    Scripts::messages().definirTemoin([&](const MessageAffiche&) {
        regarder(); // the question is asked from the waiting window
        if (Scripts::messages().nombre() == reponses.size() && reponses.last() == Reponse::Oui)
            libere = true;
    });
    // The worker polls every 5 ms until its end condition holds, with a 5 s cap so a mistaken row
    // cannot hang the test. It then calls terminer from its own thread.
    std::thread travail([&] {
        using namespace std::chrono;
        const auto debut = steady_clock::now();
        while (steady_clock::now() - debut < seconds(5) &&
               !(duree ? steady_clock::now() - debut >= milliseconds(duree) : libere.load()))
            std::this_thread::sleep_for(milliseconds(5));
        attente.terminer();
    });

    // A real window to aim clicks and keys at. The clics counter below shows whether any reached
    // it while the wait ran.
    QPushButton bouton(QStringLiteral("Plan &Vérifié"));
    bouton.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bouton));
    bouton.activateWindow();
    bouton.setFocus();
    int clics = 0;
    connect(&bouton, &QPushButton::clicked, this, [&] { ++clics; });
    int battements = 0;
    QTimer horloge;
    // As the window system brings them, so that Qt's modality applies.
    QWindow* fenetre = bouton.windowHandle();
    // Every 10 ms, counts a tick, checks for the waiting window, then clicks the button and
    // presses Space on its window. Any input that got through would raise clics.
    connect(&horloge, &QTimer::timeout, this, [&] {
        ++battements;
        regarder();
        QTest::mouseClick(fenetre, Qt::LeftButton, {}, bouton.rect().center());
        QTest::keyClick(fenetre, Qt::Key_Space);
    });
    horloge.start(10);
    // attendre keeps the GUI thread's events running until terminer is called from the worker,
    // then returns whether the user gave up.
    const bool abandonne = attente.attendre();
    horloge.stop();
    travail.join();
    // The waiting window is seen only in the released rows. In the 100 ms row the work ends before
    // the window appears.
    QCOMPARE(fenetreVue, duree == 0);
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(abandonne, abandon);
    QCOMPARE(Scripts::messages().nombre(), int(reponses.size()));
    // The give-up callback runs once per Non answer and never for Oui.
    QCOMPARE(abandons, int(reponses.count(Reponse::Non)));
    for (const MessageAffiche& m : Scripts::messages().demandes()) {
        QCOMPARE(m.icone, IconeMessage::Question);
        QCOMPARE(m.boutons, (QList<Reponse>{Reponse::Oui, Reponse::Non}));
    }
    // At one tick per 10 ms, even the 100 ms row gives several ticks. Three or more prove the
    // event loop ran while the other thread worked.
    QVERIFY2(battements >= 3, qPrintable(QString::number(battements)));
    // Zero shows that none of the simulated clicks or Space presses reached the button during the
    // wait.
    QCOMPARE(clics, 0);
    // Once the wait is over, the button takes clicks again.
    QTest::mouseClick(fenetre, Qt::LeftButton, {}, bouton.rect().center());
    QCOMPARE(clics, 1);
}

void TestPlateforme::messageDurantAttente_data()
{
    // The message is opened by a GUI-thread timer this many milliseconds after the wait starts.
    QTest::addColumn<int>("ouverture"); // of the message, in ms from the start of the wait
    // At 50 ms, before the waiting window appears.
    QTest::newRow("avant la fenêtre d'attente") << 50;
    // 300 ms after the waiting window's own delay, so that window is already up when the message
    // opens.
    QTest::newRow("au-dessus de la fenêtre d'attente") << Attente::DelaiFenetre + 300;
}

// A message that opens during the wait (a launcher failing while a statement runs) is the
// window on top, takes the user's click, and the wait goes on after it until its end.
void TestPlateforme::messageDurantAttente()
{
    QFETCH(int, ouverture);
    // With a 400 ms question delay, questions would come while the message is open.
    // questionsSousLaBoite checks that none does.
    Attente::definirDelai(400); // the question waits for the message to be answered
    std::atomic<bool> libere{false};
    // The give-up callback does nothing, so only the témoin's release ends this work.
    Attente attente([](int) { return QStringLiteral("Toujours là ?"); }, [] {});
    std::thread travail([&] {
        while (!libere.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        attente.terminer();
    });

    QWidget principale;
    principale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&principale));
    bool auDessus = false, attenteDessous = false, cliquee = false, boiteOuverte = false;
    int questionsSousLaBoite = 0;
    int resultat = -1;
    // Answers for any question that comes before or after the message. effacer removes the unused
    // ones at the end, so finTest does not report them.
    for (int i = 0; i < 3; ++i)
        Scripts::messages().ajouter(Reponse::Oui); // the questions
    // Every recorded message passes here. Those that are not the exclamation are the wait's
    // questions, counted when they arrive while the box is open.
    Scripts::messages().definirTemoin([&](const MessageAffiche& m) {
        if (m.icone != IconeMessage::Exclamation) {
            questionsSousLaBoite += boiteOuverte ? 1 : 0;
            return;
        }
        // The user's real box, with the scripted record.
        const auto boite = BoiteMessage::construire(&principale, m.icone, m.texte, m.boutons,
                                                    m.defaut);
        QMessageBox* b = boite.get();
        // When this fires, the waiting window has passed its own delay in both rows. It records
        // whether that window is visible, checks the box is the top modal widget, and clicks OK
        // through the box's window. Parenting the timer to the box drops it if the box goes first.
        QTimer::singleShot(Attente::DelaiFenetre + 300, b, [&, b] {
            for (QWidget* w : QApplication::topLevelWidgets())
                attenteDessous = attenteDessous ||
                                 (w->objectName() == Attente::NomFenetre && w->isVisible());
            auDessus = QApplication::activeModalWidget() == b;
            QAbstractButton* ok = b->button(QMessageBox::Ok);
            QTest::mouseClick(b->windowHandle(), Qt::LeftButton, {},
                              ok->mapTo(b, ok->rect().center()));
            cliquee = true;
        });
        // Should the click not reach it, the box is closed so that the test ends.
        QTimer::singleShot(5000, b, [b] { b->done(-2); });
        boiteOuverte = true;
        // exec runs a nested event loop inside the témoin. It returns QMessageBox::Ok after the
        // click, or -2 from the fallback timer.
        resultat = b->exec();
        boiteOuverte = false;
        // The work is released only once the box is closed, so the wait continues past the message
        // until its end.
        libere = true;
    });
    // The message is raised from a GUI-thread timer while attendre is running.
    QTimer::singleShot(ouverture, this, [] {
        BoiteMessage::exclamation(nullptr, QStringLiteral("Impossible de lancer le programme."));
    });
    QElapsedTimer chrono;
    chrono.start();
    // No give-up happened, so attendre returns false.
    QVERIFY(!attente.attendre());
    travail.join();
    QVERIFY(cliquee);
    QVERIFY(auDessus);
    // The waiting window is visible beneath the box only in the row where the message opens after
    // that window has appeared.
    QCOMPARE(attenteDessous, ouverture > Attente::DelaiFenetre);
    QCOMPARE(resultat, int(QMessageBox::Ok));
    QCOMPARE(questionsSousLaBoite, 0);
    // Well under the 5000 ms fallback, which shows the real click closed the box.
    QVERIFY2(chrono.elapsed() < 4000, qPrintable(QString::number(chrono.elapsed())));
    // Drops the scripted Oui answers no question used.
    Scripts::messages().effacer();
    QVERIFY(!QApplication::activeModalWidget());
}

// The waiting window's button gives up at once, without a question.
void TestPlateforme::abandonParLaFenetre()
{
    // Set by the give-up callback. The worker waits on it alone, so only a give-up ends this work.
    std::atomic<bool> libere{false};
    int abandons = 0;
    Attente attente([](int) { return QStringLiteral("Toujours là ?"); }, [&] {
        ++abandons;
        libere = true;
    });
    std::thread travail([&] {
        while (!libere.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        attente.terminer();
    });
    // No answer is scripted and the question delay is left as it is. A give-up can therefore only
    // come from the waiting window's own button.
    QTimer horloge;
    connect(&horloge, &QTimer::timeout, this, [&] {
        // Does nothing until the waiting window is the modal widget and its give-up button is
        // enabled, then clicks that button through the window's handle.
        QWidget* modale = QApplication::activeModalWidget();
        if (!modale || modale->objectName() != Attente::NomFenetre)
            return;
        auto* bouton = modale->findChild<QPushButton*>(QString::fromLatin1(Attente::NomAbandon));
        QVERIFY(bouton);
        if (!bouton->isEnabled())
            return;
        // The button's French caption.
        QCOMPARE(bouton->text(), QStringLiteral("Abandonner"));
        QTest::mouseClick(modale->windowHandle(), Qt::LeftButton, {},
                          bouton->mapTo(modale, bouton->rect().center()));
    });
    horloge.start(20);
    QElapsedTimer chrono;
    chrono.start();
    QVERIFY(attente.attendre());
    horloge.stop();
    travail.join();
    // The callback runs exactly once, though the timer could tick again before the wait returns.
    QCOMPARE(abandons, 1);
    QVERIFY2(chrono.elapsed() < 3000, qPrintable(QString::number(chrono.elapsed())));
    // No request recorded: the button gave up without asking a question.
    QCOMPARE(Scripts::messages().nombre(), 0);
}

// "Non" that comes once the work has ended gives up nothing: its outcome stands.
void TestPlateforme::abandonApresLaFin()
{
    // The question comes after 150 ms. The work is released only from inside that question.
    Attente::definirDelai(150);
    std::atomic<bool> libere{false};
    int abandons = 0;
    // The callback only counts, so a Non that did give up would show as a count of one.
    Attente attente([](int) { return QStringLiteral("Toujours là ?"); }, [&] { ++abandons; });
    std::thread travail([&] {
        while (!libere.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        attente.terminer();
    });
    Scripts::messages().ajouter(Reponse::Non);
    // Runs while the question is being asked, before its Non is handled. It releases the work and
    // joins the thread, so terminer has completed before the answer arrives.
    Scripts::messages().definirTemoin([&](const MessageAffiche&) {
        // The answer comes while the question is up.
        libere = true;
        travail.join();
    });
    // The work ended first, so the late Non gives up nothing: attendre returns false and the
    // callback is not called.
    QVERIFY(!attente.attendre());
    QCOMPARE(abandons, 0);
    QCOMPARE(Scripts::messages().nombre(), 1);
}

// A window asked to close while the work goes on stays open, and brings the question at once.
void TestPlateforme::fermetureDurantAttente()
{
    std::atomic<bool> libere{false};
    // A Non answer releases the work through this callback.
    Attente attente([](int) { return QStringLiteral("Toujours là ?"); }, [&] { libere = true; });
    std::thread travail([&] {
        while (!libere.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        attente.terminer();
    });
    QWidget principale;
    principale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&principale));
    // The answer to the question the close request brings.
    Scripts::messages().ajouter(Reponse::Non);
    bool acceptee = true;
    // After 50 ms, a spontaneous close event is delivered to the main window during the wait.
    // Whether it was accepted is kept for the check below.
    QTimer::singleShot(50, this, [&] {
        QCloseEvent fermeture;
        QSpontaneKeyEvent::setSpontaneous(&fermeture); // as the window system asks it
        // Going through QApplication::notify lets event filters installed on the application see
        // the event before the widget does.
        qApp->notify(&principale, &fermeture);
        acceptee = fermeture.isAccepted();
    });
    QElapsedTimer chrono;
    chrono.start();
    // true because the question's Non gave up. Finishing under 3 s shows the question came from
    // the close request, not from the 15000 ms delay cleanup restores.
    QVERIFY(attente.attendre());
    travail.join();
    QVERIFY2(chrono.elapsed() < 3000, qPrintable(QString::number(chrono.elapsed())));
    // The close was refused, so the window stays visible.
    QVERIFY(!acceptee);
    QVERIFY(principale.isVisible());
    QCOMPARE(Scripts::messages().nombre(), 1);
}

void TestPlateforme::filtreVideParDefaut()
{
    // A dialog with no filter set.
    cDlgCom dlg;
    Scripts::dialogues().ajouter(QString()); // cancel
    // The empty scripted path is a cancel, so ShowOpen returns false.
    QVERIFY(!dlg.ShowOpen());
    // Without a filter, the dialog reports one "Tous" entry in its pipe form, with a 1-based index
    // of 1.
    QCOMPARE(dlg.Filter(), QStringLiteral("Tous(*.*)|*.*"));
    QCOMPARE(dlg.FilterIndex(), 1);
    const cDlgCom::Demande d = Scripts::dialogues().derniere();
    QCOMPARE(d.genre, cDlgCom::Demande::Ouvrir);
    // The recorded request carries the filters in Qt's "name (patterns)" form and a 0-based index.
    QCOMPARE(d.filtres, QStringList{QStringLiteral("Tous(*.*)")});
    QCOMPARE(d.filtreChoisi, 0);
    QCOMPARE(d.titre, QString()); // the dialog's own caption
}

void TestPlateforme::deuxFiltres()
{
    cDlgCom dlg;
    // Pairs of name and pattern separated by '|'. Several patterns for one name are separated by
    // ';'.
    dlg.setFilter(QStringLiteral("Texte|*.txt|Pages|*.htm;*.html|Tous|*.*"));
    // 1-based. The recorded request below shows it as 0-based index 1.
    dlg.setFilterIndex(2);
    dlg.setDialogTitle(QStringLiteral("Exporter"));
    dlg.setDefaultEx(QStringLiteral("txt"));
    dlg.setInitDir(QStringLiteral("/tmp"));
    Scripts::dialogues().ajouter(QString());
    QVERIFY(!dlg.ShowSave());
    const cDlgCom::Demande d = Scripts::dialogues().derniere();
    QCOMPARE(d.genre, cDlgCom::Demande::Enregistrer);
    // Each pair becomes "name (patterns)" with a space before the bracket, and ';' becomes a
    // space: "*.htm;*.html" is passed as "*.htm *.html".
    QCOMPARE(d.filtres, (QStringList{QStringLiteral("Texte (*.txt)"),
                                     QStringLiteral("Pages (*.htm *.html)"),
                                     QStringLiteral("Tous (*.*)")}));
    QCOMPARE(d.filtreChoisi, 1);
    QCOMPARE(d.titre, QStringLiteral("Exporter"));
    QCOMPARE(d.extensionDefaut, QStringLiteral("txt"));
    QCOMPARE(d.dossierInitial, QStringLiteral("/tmp"));
    // After a cancel, Filter still returns the pipe form as set, and FilterIndex keeps its value.
    QCOMPARE(dlg.Filter(), QStringLiteral("Texte|*.txt|Pages|*.htm;*.html|Tous|*.*"));
    QCOMPARE(dlg.FilterIndex(), 2);
}

void TestPlateforme::fichierChoisi_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("dossier");
    // Folder is the path without its last component.
    QTest::newRow("dossier") << "/home/u/plans/rapport.txt" << "rapport.txt" << "/home/u/plans";
    // A file at the root gives an empty folder, not "/".
    QTest::newRow("racine") << "/a.txt" << "a.txt" << "";
    // Spaces and an apostrophe pass through the name, title and folder unchanged.
    QTest::newRow("espace et apostrophe") << "/tmp/l'Hermitage 2/a b.rtf" << "a b.rtf"
                                          << "/tmp/l'Hermitage 2";
}

void TestPlateforme::fichierChoisi()
{
    QFETCH(QString, chemin);
    QFETCH(QString, titre);
    QFETCH(QString, dossier);
    cDlgCom dlg;
    // The bits combine to 0x80026. The request and Flags then hold 0x6, so 0x20 and 0x80000 are
    // both dropped and only 0x2 and 0x4 remain.
    dlg.setFlags(0x20 | 0x2 | 0x4 | 0x80000); // hook bit, overwrite prompt, hide read-only
    // Passed to the dialog as the proposed name, nomPropose in the request.
    dlg.setFileName(QStringLiteral("propose.txt"));
    Scripts::dialogues().ajouter(chemin);
    QVERIFY(dlg.ShowOpen());
    QCOMPARE(Scripts::dialogues().derniere().flags, quint32(0x6)); // hook bit removed
    QCOMPARE(Scripts::dialogues().derniere().nomPropose, QStringLiteral("propose.txt"));
    QCOMPARE(dlg.FileName(), chemin);
    QCOMPARE(dlg.FileTitle(), titre);
    QCOMPARE(dlg.Folder(), dossier);
    QCOMPARE(dlg.Flags(), quint32(0x6));
}

void TestPlateforme::fichierAnnule()
{
    cDlgCom dlg;
    // A first successful save sets Folder to "/tmp/plans".
    Scripts::dialogues().ajouter(QStringLiteral("/tmp/plans/a.txt"));
    QVERIFY(dlg.ShowSave());
    dlg.setFlags(0x2);
    Scripts::dialogues().ajouter(QString()); // cancel
    // A cancel clears FileName, FileTitle and Flags, but leaves the folder of the last success.
    QVERIFY(!dlg.ShowSave());
    QCOMPARE(dlg.FileName(), QString());
    QCOMPARE(dlg.FileTitle(), QString());
    QCOMPARE(dlg.Flags(), quint32(0));
    QCOMPARE(dlg.Folder(), QStringLiteral("/tmp/plans")); // untouched
    QCOMPARE(Scripts::dialogues().nombre(), 2);
}

void TestPlateforme::extensionDuFiltre_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("filtre");
    QTest::addColumn<QString>("attendu");
    // With no extension, the name takes the chosen filter's: index 2 is the CSV filter, so ".csv"
    // is added.
    QTest::newRow("sans extension") << "/tmp/sansext" << 2 << "/tmp/sansext.csv";
    // An extension belonging to another filter, here pdf, is kept even though the CSV filter is
    // chosen.
    QTest::newRow("celle d'un autre filtre") << "/tmp/a.pdf" << 2 << "/tmp/a.pdf";
    // "XLSX" matches the Excel filter despite its case, so nothing is added even with the PDF
    // filter chosen.
    QTest::newRow("capitales") << "/tmp/a.XLSX" << 0 << "/tmp/a.XLSX";
    // "12.03" is not taken as an extension, so the Excel filter's ".xlsx" is added after it.
    QTest::newRow("un point dans le nom") << "/tmp/relevé 12.03" << 1 << "/tmp/relevé 12.03.xlsx";
    // A trailing dot is not doubled: "a." becomes "a.pdf".
    QTest::newRow("point au bout") << "/tmp/a." << 0 << "/tmp/a.pdf";
    // A dot in a folder name does not count. Only the last component is looked at.
    QTest::newRow("dossier à point") << "/tmp/v1.2/rapport" << 0 << "/tmp/v1.2/rapport.pdf";
    // A filter with several patterns gives its first, so "*.htm" adds ".htm".
    QTest::newRow("plusieurs motifs") << "/tmp/page" << 3 << "/tmp/page.htm";
    // The "Tous (*.*)" filter has no extension of its own, so the default pdf is used.
    QTest::newRow("tous, sans extension") << "/tmp/a" << 4 << "/tmp/a.pdf";
    // Under "Tous", any extension already present stays.
    QTest::newRow("tous, une extension") << "/tmp/a.txt" << 4 << "/tmp/a.txt";
    // ".mdb" belongs to no filter, yet it is kept. The numeric suffixes in the dotted rows are
    // not.
    QTest::newRow("extension d'aucun filtre") << "/tmp/planorama.mdb" << 0 << "/tmp/planorama.mdb";
    // "13.12.2026" is treated like "12.03": ".csv" is appended after it.
    QTest::newRow("date") << "/tmp/relevé 13.12.2026" << 2 << "/tmp/relevé 13.12.2026.csv";
    // An index outside the list falls back to the default extension.
    QTest::newRow("filtre inconnu") << "/tmp/a" << -1 << "/tmp/a.pdf";
}

void TestPlateforme::extensionDuFiltre()
{
    QFETCH(QString, nom);
    QFETCH(int, filtre);
    QFETCH(QString, attendu);
    const QStringList filtres{QStringLiteral("Document PDF (*.pdf)"),
                              QStringLiteral("Classeur Excel (*.xlsx)"),
                              QStringLiteral("CSV sans types (un tableur ôte les zéros en tête) (*.csv)"),
                              QStringLiteral("Pages (*.htm *.html)"), QStringLiteral("Tous (*.*)")};
    // nomAvecExtension takes the Qt-form filters, a 0-based index and the default extension.
    QCOMPARE(cDlgCom::nomAvecExtension(nom, filtres, filtre, QStringLiteral("pdf")), attendu);
}

void TestPlateforme::filtreChoisi()
{
    // A test scripts the file name and the filter chosen: the name takes its extension,
    // FilterIndex tells the filter.
    cDlgCom dlg;
    dlg.setFilter(QStringLiteral("Document PDF|*.pdf|CSV|*.csv"));
    dlg.setDefaultEx(QStringLiteral("pdf"));
    // A scripted answer can pair the path with a 0-based filter index. Index 1 is CSV, so
    // FilterIndex becomes 2 and ".csv" is added.
    Scripts::dialogues().ajouter({QStringLiteral("/tmp/sansext"), 1});
    QVERIFY(dlg.ShowSave());
    QCOMPARE(dlg.FileName(), QStringLiteral("/tmp/sansext.csv"));
    QCOMPARE(dlg.FileTitle(), QStringLiteral("sansext.csv"));
    QCOMPARE(dlg.FilterIndex(), 2);
    // The filter offered when the script names none.
    Scripts::dialogues().ajouter(QStringLiteral("/tmp/autre"));
    QVERIFY(dlg.ShowSave());
    QCOMPARE(dlg.FileName(), QStringLiteral("/tmp/autre.csv"));
    QCOMPARE(dlg.FilterIndex(), 2);
    // An open dialog leaves the name as chosen.
    Scripts::dialogues().ajouter({QStringLiteral("/tmp/lu"), 0});
    QVERIFY(dlg.ShowOpen());
    QCOMPARE(dlg.FileName(), QStringLiteral("/tmp/lu"));
    QCOMPARE(dlg.FilterIndex(), 1);
}

void TestPlateforme::enregistrementReel_data()
{
    QTest::addColumn<QString>("tape");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("sans extension") << "sansext" << "sansext.csv";
    QTest::newRow("un point dans le nom") << "relevé 12.03" << "relevé 12.03.csv";
    QTest::newRow("extension d'un autre filtre") << "tape.pdf" << "tape.pdf";
}

void TestPlateforme::enregistrementReel()
{
    // The real save dialog: the filter changed by the user, a name typed, Enregistrer.
    QFETCH(QString, tape);
    QFETCH(QString, attendu);
    // An empty handler makes the real Qt dialog run instead of the scripted queue.
    cDlgCom::definirGestionnaire({});
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    cDlgCom dlg;
    dlg.setFilter(QStringLiteral("Document PDF|*.pdf|Classeur Excel|*.xlsx|CSV|*.csv"));
    dlg.setDefaultEx(QStringLiteral("pdf"));
    dlg.setInitDir(dossier.path());
    dlg.setFileName(QStringLiteral("Liste des communes.pdf"));
    bool vu = false;
    // A zero-delay timer fires once the dialog's modal event loop is running, so the dialog is the
    // active modal widget by then.
    QTimer::singleShot(0, [&] {
        // Closed whatever happens below, so that a failure does not hang the test.
        const auto fermer = qScopeGuard([] {
            if (QWidget* modale = QApplication::activeModalWidget())
                modale->close();
        });
        // The child names "fileTypeCombo" and "fileNameEdit" belong to Qt's own widget-based
        // QFileDialog, so they are found only when that dialog is used.
        auto* dialogue = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialogue);
        auto* types = dialogue->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* nom = dialogue->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(types && nom);
        // The dialog opens on the first filter, PDF.
        QCOMPARE(types->currentIndex(), 0);
        types->setFocus();
        // Two Down keys move the type list from PDF to the third entry, CSV.
        QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(dialogue->selectedNameFilter(), QStringLiteral("CSV (*.csv)"));
        nom->setText(tape);
        vu = true;
        // accept stands for the user's save button, without searching the dialog for that button.
        static_cast<QDialog*>(dialogue)->accept(); // the button "Enregistrer"
    });
    const bool choisi = dlg.ShowSave();
    QVERIFY(vu);
    QVERIFY(choisi);
    // The typed name gets the CSV extension, or keeps another filter's. Native separators are
    // converted first so the comparison holds on any platform.
    QCOMPARE(QDir::fromNativeSeparators(dlg.FileName()), QDir(dossier.path()).filePath(attendu));
    // The filter changed in the dialog comes back as 1-based index 3.
    QCOMPARE(dlg.FilterIndex(), 3);
}

void TestPlateforme::dossier()
{
    cDlgCom frais;
    frais.setDialogTitle(QStringLiteral("Sélectionnez le dossier des plans"));
    Scripts::dialogues().ajouter(QString());
    // Cancelling on a fresh dialog leaves Folder empty.
    QVERIFY(!frais.ShowOpenFolder());
    QCOMPARE(frais.Folder(), QString());
    QCOMPARE(Scripts::dialogues().derniere().genre, cDlgCom::Demande::Dossier);
    QCOMPARE(Scripts::dialogues().derniere().titre, QStringLiteral("Sélectionnez le dossier des plans"));

    Scripts::dialogues().ajouter(QStringLiteral("/srv/plans"));
    QVERIFY(frais.ShowOpenFolder());
    QCOMPARE(frais.Folder(), QStringLiteral("/srv/plans"));
    Scripts::dialogues().ajouter(QString());
    // A later cancel keeps the folder from the last choice.
    QVERIFY(!frais.ShowOpenFolder());
    QCOMPARE(frais.Folder(), QStringLiteral("/srv/plans"));
}

void TestPlateforme::navigateurDeDossiers()
{
    // The real browser, not executed: the instruction whole above the folder tree.
    const QString instruction = QStringLiteral(
        "Selectionnez le dossier dans lequel se trouve le fichier de données de Pacific "
        "<assemb.mdb>. Généralement, il s'agit du dossier [c:\\program files\\pacific\\base]:");
    QTemporaryDir racine;
    QVERIFY(QDir(racine.path()).mkdir(QStringLiteral("plans")));
    // Builds the folder browser window without running it and returns an owning pointer, so its
    // parts can be checked and driven directly.
    const auto fenetre = cDlgCom::navigateurDossiers(nullptr, instruction);
    QCOMPARE(fenetre->windowTitle(), QStringLiteral("Rechercher un dossier"));
    auto* texte = Soutien::controle<QLabel>(fenetre.get(), QStringLiteral("lblInstruction"));
    auto* arbre = Soutien::controle<QFileDialog>(fenetre.get(), QStringLiteral("dlgDossiers"));
    QVERIFY(texte && arbre);
    // Points the inner dialog at a temporary folder, so the folder shown does not depend on the
    // machine.
    arbre->setDirectory(racine.path());
    fenetre->show();
    QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));

    QCOMPARE(texte->text(), instruction);
    QVERIFY(texte->isVisible());
    QVERIFY(texte->wordWrap());
    // Whole: the label is as tall as its wrapped text needs, and not wider than the window.
    QVERIFY(texte->height() >= texte->heightForWidth(texte->width()));
    QVERIFY(texte->geometry().right() <= fenetre->contentsRect().right());
    // Above the folder tree and its buttons.
    QVERIFY(arbre->isVisible());
    // Widget geometry is in the parent's coordinates, so the label's bottom above the tree's top
    // means they do not overlap.
    QVERIFY(texte->geometry().bottom() < arbre->geometry().top());
    QCOMPARE(arbre->fileMode(), QFileDialog::Directory);
    QVERIFY(arbre->testOption(QFileDialog::ShowDirsOnly));

    // Choosing a folder closes the window with it; cancelling closes it with nothing.
    arbre->setDirectory(racine.filePath(QStringLiteral("plans")));
    // Accepting the inner dialog closes the outer window as Accepted and stores the chosen folder
    // in its "dossier" property.
    static_cast<QDialog*>(arbre)->accept(); // the button "Choisir"
    QCOMPARE(fenetre->result(), int(QDialog::Accepted));
    QVERIFY(!fenetre->isVisible());
    // Canonical paths compare equal even when the temporary folder is reached through a symbolic
    // link.
    QCOMPARE(QFileInfo(fenetre->property("dossier").toString()).canonicalFilePath(),
             QFileInfo(racine.filePath(QStringLiteral("plans"))).canonicalFilePath());

    const auto annule = cDlgCom::navigateurDossiers(nullptr, QString());
    // With no instruction, the label is hidden instead of left empty.
    QVERIFY(Soutien::controle<QLabel>(annule.get(), QStringLiteral("lblInstruction"))->isHidden());
    annule->show();
    QVERIFY(QTest::qWaitForWindowExposed(annule.get()));
    // Rejecting the inner dialog closes the outer window as Rejected.
    Soutien::controle<QFileDialog>(annule.get(), QStringLiteral("dlgDossiers"))->reject();
    QCOMPARE(annule->result(), int(QDialog::Rejected));
    QVERIFY(!annule->isVisible());
}

// ---- Shell: real processes, fake launchers on PATH

void TestPlateforme::ecrireScript(const QString& dossier, const QString& nom,
                                  const QString& corps)
{
    // The script is written as dossier/nom.
    QFile f(dossier + QLatin1Char('/') + nom);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A shebang line, the body, then a final newline.
    f.write("#!/bin/sh\n" + corps.toUtf8() + "\n");
    f.close();
    // The owner's execute bit lets the shell find and run the script by name on PATH.
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QStringList TestPlateforme::lignes(const QString& chemin)
{
    QFile f(chemin);
    // "<absent>" is a value no real output file holds, so a comparison against it fails until the
    // file appears.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<absent>")};
    QString texte = QString::fromUtf8(f.readAll());
    // Dropping the final newline keeps split from adding an empty last line. An empty file gives
    // one empty line.
    if (texte.endsWith(QLatin1Char('\n')))
        texte.chop(1);
    return texte.split(QLatin1Char('\n'));
}

void TestPlateforme::ecrireXdgMime(const QString& dossier, const QString& type,
                                   const QString& application, const QString& journal)
{
    // Answers as xdg-mime does, and notes each question.
    ecrireScript(dossier, QStringLiteral("xdg-mime"),
                 QStringLiteral("echo \"$@\" >> '%1'\n"
                                "case \"$2\" in\n"
                                "filetype) echo '%2';;\n"
                                "default) echo '%3';;\n"
                                "esac")
                     .arg(journal, type, application));
}

void TestPlateforme::shellOuvreEtImprime()
{
    // An empty handler makes Shell start real processes instead of the scripts.
    Shell::definirGestionnaire({});
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString bin = tmp.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString sortieOuvrir = tmp.filePath(QStringLiteral("ouvrir.txt"));
    const QString sortieImprimer = tmp.filePath(QStringLiteral("imprimer.txt"));
    const QString questions = tmp.filePath(QStringLiteral("questions.txt"));
    // The fake xdg-open writes each argument on its own line to a temporary file, then renames it.
    // The output appears whole, so polling never reads it half-written.
    ecrireScript(bin, QStringLiteral("xdg-open"),
                 QStringLiteral("printf '%s\\n' \"$@\" > '%1.tmp'; mv '%1.tmp' '%1'").arg(sortieOuvrir));
    ecrireScript(bin, QStringLiteral("lp"),
                 QStringLiteral("printf '%s\\n' \"$@\" > '%1.tmp'; mv '%1.tmp' '%1'").arg(sortieImprimer));
    // The reported type carries a parameter. The question below shows the default lookup uses
    // "application/pdf" without it.
    ecrireXdgMime(bin, QStringLiteral("application/pdf; charset=binary"),
                  QStringLiteral("org.gnome.Evince.desktop"), questions);
    // The fake launchers come first on PATH, before the real ones.
    qputenv("PATH", (bin + QLatin1Char(':')).toLocal8Bit() + m_path);

    // An apostrophe and spaces in the name check that the path reaches the launcher as a single
    // argument.
    const QString fichier = tmp.filePath(QStringLiteral("l'anomalie 2A004-00001.pdf"));
    QFile(fichier).open(QIODevice::WriteOnly);

    // Started, not waited for: its work shows a moment later.
    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::Reussi);
    // ouvrir returns once the launcher is started, so its output is polled for.
    QTRY_COMPARE(lignes(sortieOuvrir), QStringList{fichier});
    QCOMPARE(Shell::imprimer(fichier), ResultatShell::Reussi);
    // lp receives "--" before the file, so the file is never read as an option.
    QTRY_COMPARE(lignes(sortieImprimer), (QStringList{QStringLiteral("--"), fichier}));
    // The type without its parameters; its application asked once for a run of files.
    QCOMPARE(lignes(questions), (QStringList{QStringLiteral("query filetype ") + fichier,
                                             QStringLiteral("query default application/pdf")}));

    // A name beginning with "-" is never an option: absolute for xdg-open, after "--" for lp.
    const QString tiret = QStringLiteral("-d imprimante.pdf");
    QFile::remove(sortieOuvrir);
    QFile::remove(sortieImprimer);
    QCOMPARE(Shell::ouvrir(tiret), ResultatShell::Reussi);
    // A relative name is made absolute against the current folder, so it starts with '/' and not
    // '-'.
    QTRY_COMPARE(lignes(sortieOuvrir), QStringList{QDir::current().absoluteFilePath(tiret)});
    QCOMPARE(Shell::imprimer(tiret), ResultatShell::Reussi);
    // lp keeps the name as given, protected by the "--" before it.
    QTRY_COMPARE(lignes(sortieImprimer), (QStringList{QStringLiteral("--"), tiret}));
    // A file of the same kind right after: nothing asked again.
    QCOMPARE(lignes(questions).size(), 2);

    // The printer chosen in the set-up receives the files.
    QFile::remove(sortieImprimer);
    // The printer set here is passed to lp with "-d".
    Impression::choisirImprimante(QStringLiteral("atelier-2"));
    QCOMPARE(Shell::imprimer(fichier), ResultatShell::Reussi);
    QTRY_COMPARE(lignes(sortieImprimer), (QStringList{QStringLiteral("-d"), QStringLiteral("atelier-2"),
                                                      QStringLiteral("--"), fichier}));
    // Reset so that later tests print without "-d".
    Impression::choisirImprimante(QString());

    // An address goes as it is; its application is the one of its scheme.
    QFile::remove(sortieOuvrir);
    // A scheme-prefixed target is passed to xdg-open unchanged.
    QCOMPARE(Shell::ouvrir(QStringLiteral("mailto:contact@example.org")), ResultatShell::Reussi);
    QTRY_COMPARE(lignes(sortieOuvrir), QStringList{QStringLiteral("mailto:contact@example.org")});
    // A scheme's application is looked up under "x-scheme-handler/" followed by the scheme.
    QVERIFY(lignes(questions).contains(QStringLiteral("query default x-scheme-handler/mailto")));

    // lp refusing the file: told later, as a failure, not as "no application".
    ecrireScript(bin, QStringLiteral("lp"), QStringLiteral("exit 1"));
    QList<ResultatShell> plusTard;
    // The call returns Reussi because lp started. The callback later receives Echec when lp exits
    // with a failure.
    QCOMPARE(Shell::imprimer(fichier, [&plusTard](ResultatShell r) { plusTard << r; }),
             ResultatShell::Reussi);
    QTRY_COMPARE(plusTard, QList<ResultatShell>{ResultatShell::Echec});
}

void TestPlateforme::shellAucuneApplication()
{
    Shell::definirGestionnaire({});
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString fichier = tmp.filePath(QStringLiteral("a.xyz"));
    QFile(fichier).open(QIODevice::WriteOnly);
    const QString lance = tmp.filePath(QStringLiteral("lance"));
    const QString questions = tmp.filePath(QStringLiteral("questions.txt"));

    // No launcher on PATH (the scripts below use no other program).
    qputenv("PATH", tmp.path().toLocal8Bit());
    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::AucuneApplication);
    QCOMPARE(Shell::imprimer(fichier), ResultatShell::AucuneApplication);

    // The desktop has no application for the type: said at once, nothing started.
    ecrireScript(tmp.path(), QStringLiteral("xdg-open"), QStringLiteral("echo > '%1'").arg(lance));
    // The type has no default application, since the fake xdg-mime prints an empty line.
    ecrireXdgMime(tmp.path(), QStringLiteral("application/x-xyz"), QString(), questions);
    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::AucuneApplication);
    QCOMPARE(lignes(questions), (QStringList{QStringLiteral("query filetype ") + fichier,
                                             QStringLiteral("query default application/x-xyz")}));
    // Gives a wrongly started launcher time to leave its trace before the check.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(lance));

    // It has one, but the launcher finds none after all (3, 4) or fails (other codes): told
    // when the launcher ends.
    const QString autre = tmp.filePath(QStringLiteral("b.abc"));
    QFile(autre).open(QIODevice::WriteOnly);
    // Rewrites xdg-open with the given body and opens the second file with a callback. It returns
    // the later reports, an empty list after 5 s without one, or {Reussi} when the call itself did
    // not return Reussi.
    const auto plusTard = [this, &tmp, &autre](const QString& corps) {
        ecrireScript(tmp.path(), QStringLiteral("xdg-open"), corps);
        QList<ResultatShell> resultats;
        if (Shell::ouvrir(autre, [&resultats](ResultatShell r) { resultats << r; }) !=
            ResultatShell::Reussi)
            return QList<ResultatShell>{ResultatShell::Reussi}; // never a later report then
        if (!QTest::qWaitFor([&resultats] { return !resultats.isEmpty(); }, 5000))
            return QList<ResultatShell>();
        return resultats;
    };
    ecrireXdgMime(tmp.path(), QStringLiteral("application/x-abc"), QStringLiteral("abc.desktop"),
                  questions);
    // Exit statuses 3 and 4 are reported as AucuneApplication.
    QCOMPARE(plusTard(QStringLiteral("exit 3")), QList<ResultatShell>{ResultatShell::AucuneApplication});
    QCOMPARE(plusTard(QStringLiteral("exit 4")), QList<ResultatShell>{ResultatShell::AucuneApplication});
    // Any other failing status, here 2, is reported as Echec.
    QCOMPARE(plusTard(QStringLiteral("exit 2")), QList<ResultatShell>{ResultatShell::Echec});

    // Without xdg-mime the launcher decides, and says so when it ends.
    QVERIFY(QFile::remove(tmp.filePath(QStringLiteral("xdg-mime"))));
    // The call still starts the launcher and returns Reussi. Its exit status 3 then arrives later
    // as AucuneApplication.
    QCOMPARE(plusTard(QStringLiteral("exit 3")), QList<ResultatShell>{ResultatShell::AucuneApplication});

    // Scripted: nothing starts, the call goes to the hook with its command line.
    Scripts::installer();
    // Scripted results are returned in order, one per call.
    Scripts::shell().ajouter(ResultatShell::AucuneApplication);
    Scripts::shell().ajouter(ResultatShell::Reussi);
    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::AucuneApplication);
    QCOMPARE(Shell::imprimer(fichier), ResultatShell::Reussi);
    // The scripted path records each request with its verb, target and the command line it would
    // have run.
    QCOMPARE(Scripts::shell().demandes().size(), 2);
    QCOMPARE(Scripts::shell().demandes().at(0).verbe, VerbeShell::Ouvrir);
    QCOMPARE(Scripts::shell().demandes().at(1).verbe, VerbeShell::Imprimer);
    QCOMPARE(Scripts::shell().demandes().at(1).cible, fichier);
    QCOMPARE(Scripts::shell().demandes().at(0).programme, QStringLiteral("xdg-open"));
    QCOMPARE(Scripts::shell().demandes().at(0).arguments, QStringList{fichier});
    QCOMPARE(Scripts::shell().demandes().at(1).programme, QStringLiteral("lp"));
    // No "-d" here, since no printer is chosen.
    QCOMPARE(Scripts::shell().demandes().at(1).arguments, (QStringList{QStringLiteral("--"), fichier}));
}

void TestPlateforme::shellLanceurQuiDure()
{
    // Launchers that run as long as their application (xdg-open on a desktop it does not
    // know): five files are handed over at once, and each launcher is left to finish (not
    // killed); what it says at its end is told then.
    Shell::definirGestionnaire({});
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString bin = tmp.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // Each fake launcher runs 3 s, marks its file as done, then exits with status 3.
    ecrireScript(bin, QStringLiteral("xdg-open"),
                 QStringLiteral("sleep 3; echo > \"$1.fini\"; exit 3"));
    ecrireXdgMime(bin, QStringLiteral("application/pdf"), QStringLiteral("evince.desktop"),
                  tmp.filePath(QStringLiteral("questions.txt")));
    qputenv("PATH", (bin + QLatin1Char(':')).toLocal8Bit() + m_path);

    QList<ResultatShell> plusTard;
    QElapsedTimer duree;
    duree.start();
    // Five files are handed over in a row. Each call returns Reussi as soon as its launcher
    // starts.
    for (int i = 0; i < 5; ++i) {
        const QString fichier = tmp.filePath(QStringLiteral("%1.pdf").arg(i));
        QFile(fichier).open(QIODevice::WriteOnly);
        QCOMPARE(Shell::ouvrir(fichier, [&plusTard](ResultatShell r) { plusTard << r; }),
                 ResultatShell::Reussi);
    }
    // Waiting for the launchers one after another would take about 15 s, so under 2500 ms shows
    // none was waited for.
    QVERIFY2(duree.elapsed() < 2500, qPrintable(QString::number(duree.elapsed())));
    // The first launcher has not reached its end yet.
    QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("0.pdf.fini"))));
    // Running side by side, all five end after about 3 s. The 8 s timeout allows for a slow
    // machine.
    QTRY_COMPARE_WITH_TIMEOUT(plusTard.size(), 5, 8000);
    // Each exit status 3 is reported as AucuneApplication.
    QCOMPARE(plusTard, QList<ResultatShell>(5, ResultatShell::AucuneApplication));
    for (int i = 0; i < 5; ++i)
        QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("%1.pdf.fini").arg(i))));

    // An association that does not answer is not waited for long: the launcher decides.
    ecrireScript(bin, QStringLiteral("xdg-mime"), QStringLiteral("sleep 10"));
    ecrireScript(bin, QStringLiteral("xdg-open"), QStringLiteral("echo > \"$1.fini\""));
    const QString lent = tmp.filePath(QStringLiteral("lent.pdf"));
    QFile(lent).open(QIODevice::WriteOnly);
    duree.start();
    QCOMPARE(Shell::ouvrir(lent), ResultatShell::Reussi);
    // Returning under 7 s, before xdg-mime could answer, shows the lookup is given up and the
    // launcher started anyway.
    QVERIFY2(duree.elapsed() < 7000, qPrintable(QString::number(duree.elapsed())));
    QTRY_VERIFY(QFile::exists(lent + QStringLiteral(".fini")));
}

// ---- Printing

void TestPlateforme::impressionTexte()
{
    // Scripted printer set-ups: the first accepted, the second cancelled.
    Scripts::impression().ajouter({true});
    Scripts::impression().ajouter({false});
    QVERIFY(Impression::configurer(nullptr));
    QVERIFY(!Impression::configurer(nullptr));
    // Both set-ups are counted, the cancelled one too.
    QCOMPARE(Scripts::nombreImpressions(Impression::Demande::Configuration), 2);
    // Scripted text printing records the text instead of printing it.
    QVERIFY(Impression::imprimerTexte(QStringLiteral("Plans: 3")));
    QCOMPARE(Scripts::textesImprimes(), QStringList{QStringLiteral("Plans: 3")});

    // The real path, on the shared printer turned into a PDF file.
    Impression::definirGestionnaire({});
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("sortie.pdf"));
    // The shared printer is turned into a PDF writer for this print only.
    QPrinter& imprimante = Impression::imprimante();
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(pdf);
    const bool imprime = Impression::imprimerTexte(QStringLiteral("Commune: l'Hermitage\nPlans: 3"));
    // Cleared right away, so later prints do not write into a folder that is about to be removed.
    imprimante.setOutputFileName(QString());
    QVERIFY(imprime);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Every PDF file starts with "%PDF-", so these bytes prove a PDF was written.
    QVERIFY(f.read(5) == "%PDF-");
}

void TestPlateforme::configurationImprimante()
{
    // The printer chosen in the set-up is kept for the run, and every request says where
    // it goes; a cancel changes nothing.
    Scripts::impression().ajouter({true, 0, 0, QStringLiteral("atelier")});
    // A cancelled set-up whose printer choice must be ignored.
    Scripts::impression().ajouter({false, 0, 0, QStringLiteral("bureau")});
    QVERIFY(Impression::configurer(nullptr));
    QCOMPARE(Impression::nomImprimante(), QStringLiteral("atelier"));
    QVERIFY(!Impression::configurer(nullptr));
    QCOMPARE(Impression::nomImprimante(), QStringLiteral("atelier"));
    // The second set-up opened on the printer chosen by the first.
    QCOMPARE(Scripts::impression().derniere().imprimante, QStringLiteral("atelier"));
    QVERIFY(Impression::imprimerTexte(QStringLiteral("Plans: 3")));
    QCOMPARE(Scripts::impression().derniere().genre, Impression::Demande::Texte);
    QCOMPARE(Scripts::impression().derniere().imprimante, QStringLiteral("atelier"));
    // The reports' print dialog opens on it too.
    Scripts::impression().ajouter({false});
    int premiere = 0;
    int derniere = 0;
    // Cancelling returns false.
    QVERIFY(!Impression::choisirPages(nullptr, 3, &premiere, &derniere));
    QCOMPARE(Scripts::impression().derniere().genre, Impression::Demande::Pages);
    QCOMPARE(Scripts::impression().derniere().imprimante, QStringLiteral("atelier"));
    // The scripted shell answer lets this check read the lp arguments, which carry the chosen
    // printer.
    Scripts::shell().ajouter(ResultatShell::Reussi);
    QCOMPARE(Shell::imprimer(QStringLiteral("/tmp/35238-00001.pdf")), ResultatShell::Reussi);
    QCOMPARE(Scripts::shell().derniere().arguments,
             (QStringList{QStringLiteral("-d"), QStringLiteral("atelier"), QStringLiteral("--"),
                          QStringLiteral("/tmp/35238-00001.pdf")}));
    // Clears the chosen printer so later tests start without one.
    Impression::choisirImprimante(QString());
    QCOMPARE(Impression::nomImprimante(), QString());
}

void TestPlateforme::dialogueConfiguration()
{
    // A set-up, not a print dialog: its title, the printer list, OK and Annuler.
    const auto dialogue = Impression::dialogueConfiguration(
        nullptr, {QStringLiteral("bureau"), QStringLiteral("atelier")}, QStringLiteral("atelier"));
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Configuration de l'impression"));
    auto* imprimantes = Soutien::controle<QComboBox>(dialogue.get(), QStringLiteral("cboImprimante"));
    QCOMPARE(imprimantes->currentText(), QStringLiteral("atelier"));
    QStringList boutons;
    // Button texts are collected and sorted, so the check does not depend on button order.
    for (const QPushButton* bouton : dialogue->findChildren<QPushButton*>())
        boutons << bouton->text();
    boutons.sort();
    // The Cancel text is French only when Qt's translation loaded.
    QCOMPARE(boutons, (QStringList{m_francais ? QStringLiteral("Annuler") : QStringLiteral("&Cancel"),
                                   QStringLiteral("OK")}));
    // At least one paper size is offered.
    QVERIFY(Soutien::controle<QComboBox>(dialogue.get(), QStringLiteral("cboPapier"))->count() > 0);

    // Index 0 is "bureau", the first printer in the list given.
    imprimantes->setCurrentIndex(0);
    Soutien::controle<QRadioButton>(dialogue.get(), QStringLiteral("optPaysage"))->setChecked(true);
    // accept stores the choices in the dialog's properties, read back below.
    dialogue->accept();
    QCOMPARE(dialogue->property("imprimante").toString(), QStringLiteral("bureau"));
    // The orientation is stored as the int of Qt's QPageLayout orientation.
    QCOMPARE(dialogue->property("orientation").toInt(), int(QPageLayout::Landscape));
    QVERIFY(dialogue->property("papier").value<QPageSize>().isValid());

    // No printer on the system: nothing to choose, and said.
    const auto vide = Impression::dialogueConfiguration(nullptr, {}, QString());
    const auto* boite = vide->findChild<QDialogButtonBox*>();
    QVERIFY(boite);
    QVERIFY(!boite->button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(Soutien::controle<QLabel>(vide.get(), QStringLiteral("lblEtat"))->text(),
             QStringLiteral("Aucune imprimante n'est installée."));
}

// ---- A request no test scripted

using Requete = std::function<QString()>;

void TestPlateforme::requeteNonScriptee_data()
{
    // Each row holds a request made with nothing scripted, the start of the report it must raise,
    // and the result it must return.
    QTest::addColumn<Requete>("requete");
    QTest::addColumn<QString>("debutMessage");
    QTest::addColumn<QString>("reponse");

    // An unscripted question is reported and answered Non.
    QTest::newRow("question") << Requete([] {
        return QString::number(int(BoiteMessage::question(nullptr, QStringLiteral("Quitter ?"))));
    }) << "BoiteMessage: question with no scripted answer: \"Quitter ?\""
       << QString::number(int(Reponse::Non));
    // With a Cancel button offered, the unscripted answer is Annuler.
    QTest::newRow("question avec annuler") << Requete([] {
        return QString::number(int(BoiteMessage::questionAnnuler(nullptr, QStringLiteral("Q"))));
    }) << "BoiteMessage: question" << QString::number(int(Reponse::Annuler));
    QTest::newRow("saisie") << Requete([] {
        // ok starts true, so the "/annulé" result proves demander set it to false and returned
        // empty text.
        bool ok = true;
        const QString texte = BoiteSaisie::demander(nullptr, QStringLiteral("Extension ?"),
                                                    QString(), QStringLiteral("pdf"), &ok);
        return texte + (ok ? QStringLiteral("/accepté") : QStringLiteral("/annulé"));
    }) << "BoiteSaisie: input box with no scripted answer: \"Extension ?\"" << "/annulé";
    // Unscripted file and folder dialogs are reported and act as cancelled.
    QTest::newRow("fichier") << Requete([] {
        cDlgCom dlg;
        dlg.setDialogTitle(QStringLiteral("Ouvrir un plan"));
        return dlg.ShowOpen() ? dlg.FileName() : QStringLiteral("annulé");
    }) << "cDlgCom: open dialog with no scripted path (title \"Ouvrir un plan\")" << "annulé";
    QTest::newRow("dossier") << Requete([] {
        cDlgCom dlg;
        return dlg.ShowOpenFolder() ? dlg.Folder() : QStringLiteral("annulé");
    }) << "cDlgCom: folder dialog" << "annulé";
    // An unscripted printer set-up is reported and refused.
    QTest::newRow("configuration de l'imprimante") << Requete([] {
        return Impression::configurer(nullptr) ? QStringLiteral("acceptée") : QStringLiteral("refusée");
    }) << "Impression: printer set-up" << "refusée";
    // An unscripted shell request is reported and returns Echec.
    QTest::newRow("ouverture") << Requete([] {
        return QString::number(int(Shell::ouvrir(QStringLiteral("/tmp/a.pdf"))));
    }) << "Shell: opening \"/tmp/a.pdf\"" << QString::number(int(ResultatShell::Echec));
}

void TestPlateforme::requeteNonScriptee()
{
    QFETCH(Requete, requete);
    QFETCH(QString, debutMessage);
    QFETCH(QString, reponse);

    // Caught here instead of failing this test; cleanup() puts the failing report back.
    QStringList signales;
    // The collector replaces the failing report for this test only.
    Soutien::definirSignalement([&signales](const QString& message) { signales << message; });
    QCOMPARE(requete(), reponse);
    // Exactly one report per unscripted request.
    QCOMPARE(signales.size(), 1);
    // Only the message's start is compared. On failure, the whole message is printed.
    QVERIFY2(signales.constFirst().startsWith(debutMessage), qPrintable(signales.constFirst()));
}

void TestPlateforme::reponsesEnTrop()
{
    // Answers nobody asked for are named, seam by seam, for finTest to fail the test.
    Scripts::messages().ajouter(Reponse::Oui);
    Scripts::dialogues().ajouter(QStringLiteral("/tmp/a.txt"));
    Scripts::dialogues().ajouter(QString());
    Scripts::impression().ajouter({true});
    // restes lists one entry per seam with unused answers, in the order shown, and omits seams
    // with none.
    QCOMPARE(Scripts::restes(), (QStringList{QStringLiteral("1 BoiteMessage answer(s)"),
                                             QStringLiteral("2 cDlgCom path(s)"),
                                             QStringLiteral("1 Impression answer(s)")}));
    cDlgCom dlg;
    // The open dialog takes the first path and the save dialog takes the empty one, a cancel, so
    // both dialog answers are used.
    QVERIFY(dlg.ShowOpen());
    QVERIFY(!dlg.ShowSave());
    QCOMPARE(Scripts::restes(), (QStringList{QStringLiteral("1 BoiteMessage answer(s)"),
                                             QStringLiteral("1 Impression answer(s)")}));
    // Clears the remaining answers, so finTest does not fail this test.
    Scripts::installer();
    QVERIFY(Scripts::restes().isEmpty());
}

// ---- Desktop services

void TestPlateforme::instanceUnique()
{
    QTemporaryDir tmp;
    const QString verrou = tmp.filePath(QStringLiteral("planorama.lock"));
    {
        // Two objects on the same lock path stand for two running copies.
        Bureau::InstanceUnique premiere(verrou);
        QVERIFY(premiere.acquerir());
        // Asking again while already holding the lock still succeeds.
        QVERIFY(premiere.acquerir()); // already held
        Bureau::InstanceUnique seconde(verrou);
        // A second holder is refused while the first one lives.
        QVERIFY(!seconde.acquerir());
    }
    // The first object's lifetime has ended, releasing its lock, so a new one can take it.
    Bureau::InstanceUnique apres(verrou);
    QVERIFY(apres.acquerir());
    // The default lock path ends with the program's lock file name.
    QVERIFY(Bureau::InstanceUnique::cheminParDefaut().endsWith(QStringLiteral("/planorama.lock")));
}

void TestPlateforme::appelDeLaCopieSuivante()
{
    // The running copy listens beside its lock; a later copy's call reaches it and is
    // answered. Without a running copy listening, the call fails at once.
    QTemporaryDir tmp;
    const QString verrou = tmp.filePath(QStringLiteral("planorama.lock"));
    // The call socket sits beside the lock, with ".socket" in place of ".lock".
    QCOMPARE(Bureau::InstanceUnique::cheminAppel(verrou), tmp.filePath(QStringLiteral("planorama.socket")));
    Bureau::InstanceUnique suivante(verrou);
    QElapsedTimer duree;
    duree.start();
    // With no copy listening, the call fails quickly, well under a second.
    QVERIFY(!suivante.appelerCopieEnCours());
    QVERIFY(duree.elapsed() < 1000);

    int appels = 0;
    {
        Bureau::InstanceUnique premiere(verrou);
        // Listening is refused before the lock is held.
        QVERIFY(!premiere.ecouter([&appels] { ++appels; })); // not without the lock
        QVERIFY(premiere.acquerir());
        // A socket left by a copy that ended without closing it is taken over.
        QFile reste(Bureau::InstanceUnique::cheminAppel(verrou));
        QVERIFY(reste.open(QIODevice::WriteOnly));
        reste.close();
        // Listening succeeds even though a plain file already sits at the socket path.
        QVERIFY(premiere.ecouter([&appels] { ++appels; }));
        QVERIFY(!suivante.acquerir());
        // Each call returns true and runs the listener's callback exactly once.
        QVERIFY(suivante.appelerCopieEnCours());
        QCOMPARE(appels, 1);
        QVERIFY(suivante.appelerCopieEnCours());
        QCOMPARE(appels, 2);

        // Anything else on the socket is not a call.
        QLocalSocket intrus;
        intrus.connectToServer(Bureau::InstanceUnique::cheminAppel(verrou));
        QVERIFY(intrus.waitForConnected(1000));
        // 64 'x' bytes and a newline are sent, which the listener does not count as a call.
        intrus.write(QByteArray(64, 'x') + "\n");
        intrus.flush();
        // Gives the listener time to read and drop the stray data.
        QTest::qWait(200);
        QCOMPARE(appels, 2);
    }
    // The copy has ended: its socket with it.
    QVERIFY(!suivante.appelerCopieEnCours());
    QVERIFY(suivante.acquerir());
}

void TestPlateforme::verrouAbandonne()
{
    // A copy that died without releasing its lock does not block the next start.
    QTemporaryDir tmp;
    const QString verrou = tmp.filePath(QStringLiteral("planorama.lock"));
    QProcess p;
    // The shell prints its own process id and exits, leaving an id with no running process.
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    QVERIFY(p.waitForFinished());
    const QByteArray pid = p.readAllStandardOutput().trimmed();
    QVERIFY(!pid.isEmpty());
    QFile f(verrou);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A lock file naming that ended process, a name line and this machine's host name, as a copy
    // that died would leave it.
    f.write(pid + "\nplanorama\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();
    Bureau::InstanceUnique instance(verrou);
    // The lock held by the ended process is taken over.
    QVERIFY(instance.acquerir());
}

void TestPlateforme::premierDemarrage()
{
    QTemporaryDir tmp;
    const QString fichier = tmp.filePath(QStringLiteral("utilisateur.ini"));
    // Points the user settings at a temporary file instead of the default one.
    Bureau::definirFichierUtilisateur(fichier);
    QVERIFY(!Bureau::premierDemarrageEnregistre());
    // Records the first start with the application folder given.
    Bureau::enregistrerPremierDemarrage(QStringLiteral("/opt/planorama/"));
    QVERIFY(Bureau::premierDemarrageEnregistre());
    // The record is read back as keys of an INI file.
    QSettings lu(fichier, QSettings::IniFormat);
    QCOMPARE(lu.value(QStringLiteral("dossierApplication")).toString(),
             QStringLiteral("/opt/planorama/"));
    QVERIFY(lu.contains(QStringLiteral("premierDemarrage")));
    // Back to the default file, so later tests do not write to the temporary one.
    Bureau::definirFichierUtilisateur(QString());
}

void TestPlateforme::garderAuDessus()
{
    QWidget fenetre;
    // A fixed geometry that must survive the flag changes below.
    fenetre.setGeometry(120, 80, 246, 174);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    const QRect avant = fenetre.geometry();
    // Changing window flags on a shown QWidget hides it. The checks below show the window is
    // visible again at the same place and size.
    Bureau::garderAuDessus(&fenetre, true);
    QVERIFY(fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(fenetre.isVisible());
    QCOMPARE(fenetre.geometry(), avant);
    // Removing the flag follows the same rules as setting it.
    Bureau::garderAuDessus(&fenetre, false);
    QVERIFY(!fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(fenetre.isVisible());
    QCOMPARE(fenetre.geometry(), avant);

    QWidget cachee; // not shown yet: stays hidden
    // The flag is set on a hidden window without showing it.
    Bureau::garderAuDessus(&cachee, true);
    QVERIFY(cachee.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!cachee.isVisible());
}

PLANORAMA_TEST_MAIN(TestPlateforme)
#include "tst_platform.moc"
