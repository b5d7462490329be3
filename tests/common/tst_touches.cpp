// SPDX-License-Identifier: GPL-3.0-or-later
// The keys every secondary window shares: F1 opens its own help page, F2 the About
// window, Escape closes it, Enter presses the focused command button.
#include "pilote.h"
#include "soutien.h"

#include "about/frmapropos.h"
#include "anomalies/frmanomalies.h"
#include "common/contexte.h"
#include "common/modal.h"
#include "common/partage.h"
#include "communes/frmcommunes.h"
#include "comparison/frmcomparaison.h"
#include "correction/frmcorrection.h"
#include "platform/dlgcom.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "reports/frmdateplans.h"
#include "reports/frmetat.h"
#include "reports/frmlistecommunes.h"
#include "settingswindow/frmparametres.h"
#include "statistics/frmstatistiques.h"
#include "statistics/frmtableaubord.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using Fabrique = std::function<QDialog*(Contexte&)>;
// Registers std::function<QDialog*(Contexte&)> as a meta-type, which QTest::addColumn and QFETCH
// need in order to carry a window factory as row data.
Q_DECLARE_METATYPE(Fabrique)

class TestFenetres : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }
    void touches_data();
    void touches();
    void echapListeOuverte_data();
    void echapListeOuverte();
    void fenetreNonScriptee();
    void entreeSurLesBoutons_data();
    void entreeSurLesBoutons();
    void entreeHorsDesBoutons();
    void positionAtteignable_data();
    void positionAtteignable();

private:
    // Declared before m_contexte, so it is removed only after the context holding the open base is
    // destroyed.
    QTemporaryDir m_dossier;
    // One context shared by every test function and row, so the plan saved in initTestCase is
    // still there when entreeSurLesBoutons checks it.
    Contexte m_contexte;
};

void TestFenetres::initTestCase()
{
    QVERIFY(m_dossier.isValid());
    // Called before any window is made; the F2 check in touches expects a frmApropos dialog to
    // open.
    frmApropos::installer();
    const QString base = m_dossier.filePath(QStringLiteral("planorama.mdb"));
    QVERIFY(BaseDonnees::creer(base));
    QVERIFY(m_contexte.base.ouvrir(base));
    // Points into the temporary folder; this test creates no file there.
    m_contexte.config.cheminIni = m_dossier.filePath(QStringLiteral("planorama.ini"));
    m_contexte.config.cheminBase = base;
    // A plan to correct, so that the correction's button is enabled.
    QVERIFY(m_contexte.base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
    Plan plan;
    plan.nom = QStringLiteral("35238AB1234");
    plan.commune = QStringLiteral("35238");
    plan.date = QDate(2024, 3, 5);
    plan.verificateur = QStringLiteral("Martin");
    // The plan must be written with the state Reussie; entreeSurLesBoutons ends by checking that
    // it still exists.
    QCOMPARE(m_contexte.base.enregistrerPlan(plan).etat(), EtatEcriture::Reussie);
}

// Each row pairs a factory, which builds one secondary window from the shared context, with the
// help file name that F1 must open; several windows share a page, e.g. both statistics windows
// open "recherche.htm".
void TestFenetres::touches_data()
{
    QTest::addColumn<Fabrique>("fabrique");
    QTest::addColumn<QString>("page");
    QTest::newRow("paramètres") << Fabrique([](Contexte& c) {
        return new frmParametres(c, false);
    }) << "parametres.htm";
    QTest::newRow("communes") << Fabrique([](Contexte& c) { return new frmCommunes(c); })
                              << "communes.htm";
    QTest::newRow("correction") << Fabrique([](Contexte& c) {
        return new frmCorrection(c, QStringLiteral("35238"), QStringLiteral("AB1234"),
                                 QStringLiteral("Rennes"));
    }) << "correction.htm";
    QTest::newRow("comparaison") << Fabrique([](Contexte& c) {
        return new frmComparaison(c, QStringLiteral("35238"));
    }) << "comparaison.htm";
    QTest::newRow("statistiques") << Fabrique([](Contexte& c) {
        return new frmStatistiques(c.config);
    }) << "recherche.htm";
    QTest::newRow("tableau de bord") << Fabrique([](Contexte& c) {
        return new frmTableauBord(c, {});
    }) << "recherche.htm";
    QTest::newRow("liste des communes") << Fabrique([](Contexte& c) {
        return new frmListeCommunes(c, ModeListe::Communes, QString(), QString());
    }) << "rapports.htm";
    QTest::newRow("dates des plans") << Fabrique([](Contexte& c) { return new frmDatePlans(c); })
                                     << "rapports.htm";
    QTest::newRow("rapport") << Fabrique([](Contexte& c) {
        auto* fenetre = new frmEtat(c, GenreRapport::Communes, QString(),
                                    QStringLiteral("(Toutes les communes)"));
        // This window is opened with ouvrir() before being returned, unlike the others.
        fenetre->ouvrir();
        return fenetre;
    }) << "rapports.htm";
    QTest::newRow("anomalies") << Fabrique([](Contexte& c) {
        return new frmAnomalies(c, QStringLiteral("35238"));
    }) << "anomalies.htm";
}

void TestFenetres::touches()
{
    QFETCH(Fabrique, fabrique);
    QFETCH(QString, page);

    // The help pages as the build puts them beside the program.
    DefinirCheminApplication(QStringLiteral(PLANORAMA_RESOURCES));
    // Owned here so the window is destroyed at the end of each row, even when a check fails and
    // returns early.
    std::unique_ptr<QDialog> fenetre(fabrique(m_contexte));
    fenetre->show();
    QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
    fenetre->activateWindow();

    // Both scripted queues are emptied, then one successful shell result is queued for the single
    // request that F1 should make.
    Scripts::messages().effacer();
    Scripts::shell().effacer();
    Scripts::shell().ajouter(ResultatShell::Reussi);
    QTest::keyClick(fenetre.get(), Qt::Key_F1);
    // F1 must go straight to the shell with no message box, asking for exactly one page whose file
    // exists in the resources folder.
    QCOMPARE(Scripts::messages().demandes().size(), 0);
    QCOMPARE(Scripts::shell().demandes().size(), 1);
    QCOMPARE(QFileInfo(Scripts::shell().demandes().first().cible).fileName(), page);
    QVERIFY(QFileInfo::exists(Scripts::shell().demandes().first().cible));

    QStringList ouvertes;
    // Every modal dialog is recorded by its class name and rejected at once, so F2's dialog
    // returns without waiting for a user.
    Modal::definirGestionnaire([&ouvertes](QDialog& d) {
        ouvertes << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    QTest::keyClick(fenetre.get(), Qt::Key_F2);
    Soutien::refuserFenetresModales();
    // Exactly one dialog, the About window, must have opened, and the secondary window stays open
    // behind it.
    QCOMPARE(ouvertes, QStringList{QStringLiteral("frmApropos")});
    QVERIFY(fenetre->isVisible());

    QTest::keyClick(fenetre.get(), Qt::Key_Escape);
    // Escape hides the window; the unique_ptr then deletes it.
    QVERIFY(!fenetre->isVisible());
}

void TestFenetres::echapListeOuverte_data()
{
    // Same windows as touches; the page column is simply not fetched.
    touches_data();
}

void TestFenetres::echapListeOuverte()
{
    // Escape in an open drop-down list closes the list alone; the next one closes the
    // window.
    QFETCH(Fabrique, fabrique);
    std::unique_ptr<QDialog> fenetre(fabrique(m_contexte));
    fenetre->show();
    QVERIFY(QTest::qWaitForWindowActive(fenetre.get()));
    QList<QComboBox*> listes;
    // Only lists a user could reach: visible within this window and enabled.
    for (QComboBox* liste : fenetre->findChildren<QComboBox*>())
        if (liste->isVisibleTo(fenetre.get()) && liste->isEnabled())
            listes << liste;
    if (listes.isEmpty())
        QSKIP("no drop-down list in this window");
    for (QComboBox* liste : listes) {
        liste->setFocus();
        liste->showPopup();
        // showPopup makes the list's drop-down the active popup; a null one fails the row with the
        // list's object name.
        QWidget* deroulante = QApplication::activePopupWidget();
        QVERIFY2(deroulante, qPrintable(liste->objectName()));
        QVERIFY(QTest::qWaitForWindowExposed(deroulante));
        // Escape goes where a real key press would: to the popup's focused child, or to the popup
        // itself when it has none.
        QTest::keyClick(deroulante->focusWidget() ? deroulante->focusWidget() : deroulante,
                        Qt::Key_Escape);
        // QTRY_VERIFY2 retries until the popup is hidden or the time runs out; after each list
        // closes, the window must still be open.
        QTRY_VERIFY2(!deroulante->isVisible(), qPrintable(liste->objectName()));
        QVERIFY2(fenetre->isVisible(), qPrintable(liste->objectName()));
    }
    // With every list closed, one Escape closes the window.
    QTest::keyClick(fenetre.get(), Qt::Key_Escape);
    QVERIFY(!fenetre->isVisible());
}

void TestFenetres::fenetreNonScriptee()
{
    // A window asked for with no script is refused at once, and reported.
    QStringList signales;
    Soutien::definirSignalement([&signales](const QString& message) { signales << message; });
    frmParametres fenetre(m_contexte, false);
    // With no script for it, running the dialog must give Rejected straight away and report
    // exactly one message naming the window's class.
    QCOMPARE(Modal::executer(fenetre), int(QDialog::Rejected));
    QCOMPARE(signales.size(), 1);
    QVERIFY2(signales.constFirst().startsWith(QStringLiteral("Modal: window frmParametres")),
             qPrintable(signales.constFirst()));
}


void TestFenetres::entreeSurLesBoutons_data()
{
    touches_data();
}

void TestFenetres::entreeSurLesBoutons()
{
    QFETCH(Fabrique, fabrique);
    // Every question is answered No and every dialog cancelled: nothing is changed. Which
    // button asks what is not this test's business: unscripted requests are let through.
    Modal::definirGestionnaire([](QDialog&) { return int(QDialog::Rejected); });
    Soutien::definirSignalement([](const QString&) {});

    std::unique_ptr<QDialog> fenetre(fabrique(m_contexte));
    QList<QAbstractButton*> boutons;
    // Only push and tool buttons; check boxes and radio buttons are left out.
    for (QAbstractButton* bouton : fenetre->findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(bouton) || qobject_cast<QToolButton*>(bouton))
            boutons << bouton;
    QVERIFY(!boutons.isEmpty());
    int presses = 0;
    for (QAbstractButton* bouton : boutons) {
        // A pressed button may have closed the window, so it is shown and activated again before
        // the next press.
        if (!fenetre->isVisible()) {
            fenetre->show();
            QVERIFY(QTest::qWaitForWindowActive(fenetre.get()));
        }
        if (!bouton->isEnabled() || !bouton->isVisibleTo(fenetre.get()))
            continue;
        // Three No answers are queued before each press, for a button that asks up to three
        // questions; unused answers pile up and are cleared after the loop.
        for (int i = 0; i < 3; ++i)
            Scripts::messages().ajouter(Reponse::Non);
        bouton->setFocus();
        // The button must hold the application's focus, not just receive the key event.
        QCOMPARE(QApplication::focusWidget(), bouton);
        QSignalSpy clics(bouton, &QAbstractButton::clicked);
        // Alternates the two keys: press 0 uses Return, press 1 uses Enter, and so on.
        QTest::keyClick(bouton, presses % 2 ? Qt::Key_Enter : Qt::Key_Return);
        // Each key press must give exactly one click.
        QVERIFY2(clics.size() == 1, qPrintable(bouton->objectName()));
        ++presses;
    }
    QVERIFY(presses > 0);
    // Clears the handler set above before the next test.
    Modal::definirGestionnaire({});
    Scripts::messages().effacer();
    // Every question was answered No and every dialog rejected, so the plan saved in initTestCase
    // must still exist.
    QVERIFY(m_contexte.base.planExiste(QStringLiteral("35238AB1234")).valeur());
}

void TestFenetres::entreeHorsDesBoutons()
{
    // Enter held down, with a modifier, or on a disabled button presses nothing.
    frmStatistiques fenetre(m_contexte.config);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowActive(&fenetre));
    // Found by object name; the test presses it as the search button.
    auto* rechercher = Soutien::controle<QPushButton>(&fenetre, QStringLiteral("Bouton_2"));
    rechercher->setFocus();
    QSignalSpy clics(rechercher, &QAbstractButton::clicked);
    // Shift+Return is a modified Enter and must not click.
    QTest::keyClick(rechercher, Qt::Key_Return, Qt::ShiftModifier);
    // The last argument marks the event as auto-repeated, as when the key is held down.
    QKeyEvent repetee(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(rechercher, &repetee);
    QCOMPARE(clics.size(), 0);
    // The search asks for the Pacific database, which is not set.
    Scripts::messages().ajouter(Reponse::Non);
    // Enter from the keypad carries KeypadModifier and still counts as Enter, so this press clicks
    // once.
    QTest::keyClick(rechercher, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clics.size(), 1);
    // Once disabled, the button takes no click from Return.
    rechercher->setEnabled(false);
    QTest::keyClick(rechercher, Qt::Key_Return);
    QCOMPARE(clics.size(), 1);
    Scripts::messages().effacer();
}

// Each row gives a frame, the screens and the expected top-left corner. A frame inside the screens
// taken together is kept; otherwise it is centred, e.g. 240 x 200 on 1280 x 1024 gives
// ((1280-240)/2, (1024-200)/2) = (520, 412), and the scaled row's 246 x 210 on 640 x 512 gives
// (197, 151).
void TestFenetres::positionAtteignable_data()
{
    QTest::addColumn<QRect>("cadre");
    QTest::addColumn<QList<QRect>>("ecrans");
    QTest::addColumn<QPoint>("attendue");
    const QList<QRect> un = {QRect(0, 0, 1280, 1024)};
    // A second screen to the left of the primary one.
    const QList<QRect> deux = {QRect(0, 0, 1280, 1024), QRect(-1920, 0, 1920, 1080)};
    QTest::newRow("sur l'écran") << QRect(200, 200, 240, 200) << un << QPoint(200, 200);
    QTest::newRow("coin de l'écran") << QRect(0, 0, 240, 200) << un << QPoint(0, 0);
    QTest::newRow("réduite (-30000)") << QRect(-30000, -30000, 240, 200) << un << QPoint(520, 412);
    // Only 15 pixels above the top, yet centred: the whole frame, title bar included, must lie on
    // a screen.
    QTest::newRow("barre de titre au-dessus de l'écran") << QRect(100, -15, 240, 200) << un
                                                         << QPoint(520, 412);
    // 1040 + 240 = 1280 ends exactly on the right edge and is kept; at 1230 or 1231 it sticks out
    // and is centred.
    QTest::newRow("entière au bord droit") << QRect(1040, 500, 240, 200) << un << QPoint(1040, 500);
    QTest::newRow("presque sortie à droite") << QRect(1230, 500, 240, 200) << un << QPoint(520, 412);
    // 825 + 200 = 1025, one pixel past the bottom edge at 1024, so the frame is centred.
    QTest::newRow("dépasse d'un pixel en bas") << QRect(200, 825, 240, 200) << un << QPoint(520, 412);
    QTest::newRow("sortie à droite") << QRect(1231, 500, 240, 200) << un << QPoint(520, 412);
    QTest::newRow("sous l'écran") << QRect(200, 1020, 240, 200) << un << QPoint(520, 412);
    QTest::newRow("sur le second écran") << QRect(-1500, 100, 240, 200) << deux << QPoint(-1500, 100);
    // Running from -100 to 140, it spans both screens, which together hold it, so it is kept.
    QTest::newRow("à cheval sur les deux écrans") << QRect(-100, 100, 240, 200) << deux
                                                 << QPoint(-100, 100);
    // The place kept on a 1280 x 1024 screen, started again with the display scaled twice.
    QTest::newRow("écran mis à l'échelle") << QRect(517, 425, 246, 210)
                                          << QList<QRect>{QRect(0, 0, 640, 512)} << QPoint(197, 151);
    // 800 x 600 cannot fit in 640 x 512; centring would give (640-800)/2 = -80, and the expected
    // corner is the screen's origin.
    QTest::newRow("plus grande que l'écran") << QRect(50, 50, 800, 600)
                                            << QList<QRect>{QRect(0, 0, 640, 512)} << QPoint(0, 0);
    // The screen begins at y = 30: 30 + (994 - 200) / 2 = 427, with x still 520.
    QTest::newRow("écran au tableau de bord en haut") << QRect(200, 0, 240, 200)
                                                     << QList<QRect>{QRect(0, 30, 1280, 994)}
                                                     << QPoint(520, 427);
    QTest::newRow("second écran débranché") << QRect(-1500, 100, 240, 200) << un << QPoint(520, 412);
    // With no screen known, the frame's corner comes back unchanged.
    QTest::newRow("aucun écran connu") << QRect(-30000, -30000, 240, 200) << QList<QRect>{}
                                       << QPoint(-30000, -30000);
}

void TestFenetres::positionAtteignable()
{
    QFETCH(QRect, cadre);
    QFETCH(QList<QRect>, ecrans);
    QFETCH(QPoint, attendue);
    // Called directly with the row's screens, so no real display is involved.
    QCOMPARE(PositionAtteignable(cadre, ecrans), attendue);
}


QObject* creerTestFenetres()
{
    return new TestFenetres;
}
#include "tst_touches.moc"
