// SPDX-License-Identifier: GPL-3.0-or-later
#include "environnement.h"
#include "pilote.h"
#include "soutien.h"

#include "about/frmapropos.h"
#include "app/frmfolio.h"
#include "reports/frmetat.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using Mode = frmFolio::Mode;
// Registering frmFolio::Mode (and Reponse below) with the meta-type system lets QTest::addColumn
// and QFETCH store these enums in data rows; without it the data-driven tests do not compile.
Q_DECLARE_METATYPE(frmFolio::Mode)
Q_DECLARE_METATYPE(Reponse)

namespace {

// Default commune table: one purely numeric INSEE number and one Corsican number with "2A", listed
// in the order Rennes then Ajaccio so the name sorting of the list can be seen.
const QList<QPair<QString, QString>> DeuxCommunes = {
    {QStringLiteral("35238"), QStringLiteral("Rennes")},
    {QStringLiteral("2A004"), QStringLiteral("Ajaccio")},
};

// A main window loaded on its own database and INI file.
struct Fenetre {
    // Builds a database from the given communes and writes the INI file from what creerBase
    // returns. It then lets the caller edit that environment, so those writes are what charger
    // reads. Only then does it build, load and show the window. A failed charger stops the whole
    // run through qFatal instead of failing one test.
    explicit Fenetre(const QList<QPair<QString, QString>>& communes = DeuxCommunes,
                     const std::function<void(Environnement&)>& preparer = {})
    {
        // The base must exist first, since the INI file is written from the result of creerBase.
        env.creerIni(env.creerBase(communes));
        // preparer is empty by default and is only called when a caller supplies one.
        if (preparer)
            preparer(env);
        // The window gets the contexte member, which is declared before folio and therefore still
        // alive while folio is destroyed.
        folio = std::make_unique<frmFolio>(contexte);
        if (!folio->charger())
            qFatal("loading failed");
        folio->show();
        // Messages raised while loading are dropped here, so a test counting messages sees only
        // those its own actions cause.
        Scripts::messages().effacer();
    }
    // Finds a child of the main window by object name through Soutien::controle, as a QWidget
    // unless another type is asked for.
    template<typename T = QWidget>
    T* controle(const char* nom) const
    {
        return Soutien::controle<T>(folio.get(), QString::fromLatin1(nom));
    }
    QLineEdit* champ(const char* nom) const { return controle<QLineEdit>(nom); }
    QPushButton* bouton(const char* nom) const { return controle<QPushButton>(nom); }
    QComboBox* communes() const { return controle<QComboBox>("cboCommunes"); }
    // findText gives -1 for a label that is not in the list, and setCurrentIndex(-1) then leaves
    // the list with no selection.
    void choisir(const QString& libelle) const
    {
        communes()->setCurrentIndex(communes()->findText(libelle));
    }

    // Temporary database, INI file and scripted dialog behaviour shared by the window and the test
    // body.
    Environnement env;
    Contexte contexte;
    // Declared last so it is destroyed first, before the contexte and environment it was built on.
    std::unique_ptr<frmFolio> folio;
};

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot of the same
// name, and init and cleanup wrap every test, data rows included.
class TestFolio : public QObject
{
    Q_OBJECT

private slots:
    // Installed at start-up, which these tests skip.
    void initTestCase() { frmApropos::installer(); }
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    // A commune whose name is only spaces is left out, so three rows give two items. The items
    // come sorted by name, Ajaccio before Rennes, even though Rennes was stored first. Nothing is
    // selected at start, and the date field shows today as dd/MM/yyyy.
    void listeDesCommunes()
    {
        Fenetre f({{QStringLiteral("35238"), QStringLiteral("Rennes")},
                   {QStringLiteral("35001"), QStringLiteral("   ")},
                   {QStringLiteral("2A004"), QStringLiteral("Ajaccio")}});
        QCOMPARE(f.communes()->count(), 2);
        QCOMPARE(f.communes()->itemText(0), QStringLiteral("Ajaccio"));
        QCOMPARE(f.communes()->itemText(1), QStringLiteral("Rennes"));
        QCOMPARE(f.communes()->currentIndex(), -1);
        QVERIFY(f.champ("txtInsee")->text().isEmpty());
        QCOMPARE(f.folio->windowTitle(), QStringLiteral("Verification de plans"));
        QCOMPARE(f.controle<QLabel>("lblAide")->text(), QString::fromUtf8(frmFolio::TexteAide));
        QCOMPARE(f.champ("TXTDate")->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(f.folio->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // With a non-empty commune list every one of these five buttons starts enabled.
        for (const char* nom : {"Bouton_2", "cmdComparaison", "cmdAnomalies", "cmdGestionVilles",
                                "cmdParametres"})
            QVERIFY2(f.bouton(nom)->isEnabled(), nom);

        // Choosing a name shows its number; the number finds the name back.
        f.choisir(QStringLiteral("Rennes"));
        QCOMPARE(f.champ("txtInsee")->text(), QStringLiteral("35238"));
        // Clearing the selection also empties the INSEE field.
        f.communes()->setCurrentIndex(-1);
        QVERIFY(f.champ("txtInsee")->text().isEmpty());
        // A lowercase number typed by hand is matched once Command1 is clicked: "2a004" selects
        // Ajaccio and the field is rewritten as "2A004".
        f.champ("txtInsee")->setText(QStringLiteral("2a004"));
        f.bouton("Command1")->click();
        QCOMPARE(f.communes()->currentText(), QStringLiteral("Ajaccio"));
        QCOMPARE(f.champ("txtInsee")->text(), QStringLiteral("2A004"));
    }

    // With no communes, the three buttons that work on a commune are disabled. Commune management
    // and settings stay enabled, so communes can still be added.
    void tableDesCommunesVide()
    {
        Fenetre f(QList<QPair<QString, QString>>{});
        QCOMPARE(f.communes()->count(), 0);
        for (const char* nom : {"Bouton_2", "cmdComparaison", "cmdAnomalies"})
            QVERIFY2(!f.bouton(nom)->isEnabled(), nom);
        for (const char* nom : {"cmdGestionVilles", "cmdParametres"})
            QVERIFY2(f.bouton(nom)->isEnabled(), nom);
    }

    // ville is the last commune written to the INI file and libelle the selection expected after
    // loading. message says whether loading warns. A well-formed but unknown number selects
    // nothing and stays silent, while a non-numeric or too short number selects nothing and warns
    // once.
    void derniereCommune_data()
    {
        QTest::addColumn<QString>("ville");
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<bool>("message");
        QTest::newRow("connue") << QStringLiteral("35238") << QStringLiteral("Rennes") << false;
        QTest::newRow("inconnue") << QStringLiteral("35999") << QString() << false;
        QTest::newRow("non numérique") << QStringLiteral("35A23") << QString() << true;
        QTest::newRow("trop courte") << QStringLiteral("352") << QString() << true;
    }

    // Builds the window by hand instead of through Fenetre, because Fenetre clears the messages
    // that charger raises and those are what this test counts.
    void derniereCommune()
    {
        QFETCH(QString, ville);
        QFETCH(QString, libelle);
        QFETCH(bool, message);
        Environnement env;
        env.creerIni(env.creerBase(DeuxCommunes));
        env.ecrire(QStringLiteral("ville"), ville);
        Contexte contexte;
        frmFolio folio(contexte);
        QVERIFY(folio.charger());
        QCOMPARE(Soutien::controle<QComboBox>(&folio, QStringLiteral("cboCommunes"))->currentText(), libelle);
        // In every row the INSEE field keeps the stored value as written, even when it matches no
        // commune or is rejected.
        QCOMPARE(Soutien::controle<QLineEdit>(&folio, QStringLiteral("txtInsee"))->text(), ville);
        QCOMPARE(Scripts::messages().demandes().size(), message ? 1 : 0);
        if (message)
            QCOMPARE(Scripts::messages().derniere().texte,
                     QStringLiteral("Saisissez un numéro de commune valide: département + insee."));
    }

    // The Pacific path points to assemb.mdb in the temporary folder, and that file is never
    // created. After loading, the setting is emptied both in memory and in the INI file. The
    // existing anomaly folder is kept and shown in txtDossier.
    void pacificDisparu()
    {
        Fenetre f(DeuxCommunes, [](Environnement& env) {
            env.ecrire(QStringLiteral("bdd_pacific"), env.chemin(QStringLiteral("assemb.mdb")));
            env.ecrire(QStringLiteral("dossier_anomalies"), env.dossier.path());
        });
        QVERIFY(f.contexte.config.cheminPacific.isEmpty());
        QVERIFY(f.env.lire(QStringLiteral("bdd_pacific")).isEmpty());
        QCOMPARE(f.champ("txtDossier")->text(), f.env.dossier.path());
    }

    // The folio field uppercases what is typed. With "AB12C" both validate and correct stay
    // disabled, and Return does not click validate. One more letter, giving "AB12CD", enables
    // both, and Return then clicks validate exactly once.
    void regleDeSelection()
    {
        Fenetre f;
        f.champ("txtUtilisateur")->setText(QStringLiteral("Martin"));
        QPushButton* valider = f.bouton("cmdValiderFolio");
        QPushButton* corriger = f.bouton("cmdCorrigerFolio");
        f.choisir(QStringLiteral("Rennes"));
        QTest::keyClicks(f.champ("txtFolio"), QStringLiteral("ab12c"));
        QCOMPARE(f.champ("txtFolio")->text(), QStringLiteral("AB12C"));
        QVERIFY(!valider->isEnabled());
        QVERIFY(!corriger->isEnabled());

        QSignalSpy clics(valider, &QPushButton::clicked);
        QTest::keyClick(f.champ("txtFolio"), Qt::Key_Return);
        QCOMPARE(clics.size(), 0);

        QTest::keyClicks(f.champ("txtFolio"), QStringLiteral("d"));
        QVERIFY(valider->isEnabled());
        QVERIFY(corriger->isEnabled());
        QTest::keyClick(f.champ("txtFolio"), Qt::Key_Return);
        QCOMPARE(clics.size(), 1);

        // An empty user name disables validate. With a user name back in place, an empty date
        // disables correct.
        f.champ("txtUtilisateur")->clear();
        QVERIFY(!valider->isEnabled());
        f.champ("txtUtilisateur")->setText(QStringLiteral("M"));
        f.champ("TXTDate")->clear();
        QVERIFY(!corriger->isEnabled());
    }

    // ß uppercases to the two letters "SS", so the text grows and the cursor moves two places per
    // ß. For example, in "AB12" with the cursor at 2, typing "ßx" inserts "SSX" to give "ABSSX12",
    // with the cursor at 2 + 3 = 5. Likewise "ßaß" gives "SSASS" and a cursor at 5.
    void majusculesDuPlan_data()
    {
        QTest::addColumn<QString>("avant");
        QTest::addColumn<int>("curseur");
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<int>("curseurFinal");
        QTest::newRow("minuscules") << "" << 0 << "ab12c" << "AB12C" << 5;
        QTest::newRow("ß puis lettres") << "" << 0 << QStringLiteral("abßcd") << "ABSSCD" << 6;
        QTest::newRow("ß au milieu") << "AB12" << 2 << QStringLiteral("ßx") << "ABSSX12" << 5;
        QTest::newRow("deux ß") << "" << 0 << QStringLiteral("ßaß") << "SSASS" << 5;
    }

    // The starting text and cursor are set before typing, so each row checks insertion in the
    // middle as well as at the end.
    void majusculesDuPlan()
    {
        QFETCH(QString, avant);
        QFETCH(int, curseur);
        QFETCH(QString, tape);
        QFETCH(QString, attendu);
        QFETCH(int, curseurFinal);
        Fenetre f;
        QLineEdit* folio = f.champ("txtFolio");
        folio->setText(avant);
        folio->setCursorPosition(curseur);
        QTest::keyClicks(folio, tape);
        QCOMPARE(folio->text(), attendu);
        QCOMPARE(folio->cursorPosition(), curseurFinal);
    }

    // Asking to correct a plan that was never saved shows an information message and opens no
    // window.
    void correctionDUnPlanNonVerifie()
    {
        Fenetre f;
        f.choisir(QStringLiteral("Rennes"));
        f.champ("txtFolio")->setText(QStringLiteral("AB1234"));
        f.champ("txtUtilisateur")->setText(QStringLiteral("Martin"));
        f.bouton("cmdCorrigerFolio")->click();
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Le folio que vous désirez corriger, soit n'existe pas\nou bien "
                                "n'a pas encore été vérifié."));
    }

    // corrige chooses whether the correction window is rejected, as with Escape, or carried
    // through with its correct button.
    void focusApresLaCorrection_data()
    {
        QTest::addColumn<bool>("corrige");
        QTest::newRow("Échap") << false;
        QTest::newRow("plan corrigé") << true;
    }

    // Waiting for the window to become active matters because QApplication::focusWidget only
    // reports focus inside the active window.
    void focusApresLaCorrection()
    {
        QFETCH(bool, corrige);
        Fenetre f;
        QVERIFY(QTest::qWaitForWindowActive(f.folio.get()));
        Plan plan;
        // The stored plan name is the commune number followed by the folio, which is what the
        // window looks up from the selected commune and txtFolio.
        plan.nom = QStringLiteral("35238AB1234");
        plan.commune = QStringLiteral("35238");
        plan.date = QDate(2024, 3, 5);
        plan.verificateur = QStringLiteral("Martin");
        QCOMPARE(f.contexte.base.enregistrerPlan(plan).etat(), EtatEcriture::Reussie);
        f.choisir(QStringLiteral("Rennes"));
        f.champ("txtFolio")->setText(QStringLiteral("AB1234"));
        f.champ("txtUtilisateur")->setText(QStringLiteral("Martin"));
        f.champ("txtUtilisateur")->setFocus();
        // The environment hands each dialog that opens to this action, so the test drives the
        // correction window from inside its modal run.
        f.env.action = [corrige](QDialog& fenetre) {
            if (!corrige) {
                fenetre.reject();
                return;
            }
            // The Oui is queued first, so it answers the question raised by clicking cmdCorriger.
            Scripts::messages().ajouter(Reponse::Oui);
            Soutien::controle<QPushButton>(&fenetre, QStringLiteral("cmdCorriger"))->click();
        };
        f.bouton("cmdCorrigerFolio")->click();
        QCOMPARE(f.env.fenetresOuvertes, QStringList{QStringLiteral("frmCorrection")});
        // Carrying out the correction removes the plan, while rejecting the window leaves it in
        // place.
        QCOMPARE(f.contexte.base.planExiste(plan.nom).valeur(), !corrige);
        // Focus goes back to the user field, where it was, after a rejection, and moves to the
        // folio field after a correction.
        QCOMPARE(QApplication::focusWidget(), corrige ? f.champ("txtFolio") : f.champ("txtUtilisateur"));
    }

    // attendu holds one character per control, in the order listed above. For example,
    // "11011000111" for an empty list has 0 at Bouton_2, cmdComparaison and cmdAnomalies, as in
    // tableDesCommunesVide. Verification leaves only Bouton_0, cmdAutreFolio and Bouton_1 enabled,
    // and anomaly entry only Bouton_0.
    void modes_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("liste");
        // Enabled state of: TXTDate, txtUtilisateur, Bouton_0, cmdAutreFolio, Bouton_1,
        // Bouton_2, cmdComparaison, cmdAnomalies, cmdGestionVilles, cmdParametres, cmdRecherche.
        QTest::addColumn<QString>("attendu");
        QTest::newRow("sélection") << Mode::SelectionPlan << true << "11011111111";
        QTest::newRow("sélection, liste vide") << Mode::SelectionPlan << false << "11011000111";
        QTest::newRow("vérification") << Mode::Verification << true << "00111000000";
        QTest::newRow("vérification, anomalie") << Mode::VerificationAnomalie << true << "00100000000";
    }

    // Etat_Controles is called directly on the window to set the enabled state and visible frame
    // for a mode.
    void modes()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, liste);
        QFETCH(QString, attendu);
        Fenetre f(liste ? DeuxCommunes : QList<QPair<QString, QString>>{});
        // Go through another mode first so that every state is really set.
        f.folio->Etat_Controles(mode == Mode::SelectionPlan ? Mode::VerificationAnomalie
                                                            : Mode::SelectionPlan);
        f.folio->Etat_Controles(mode);
        const char* noms[] = {"TXTDate", "txtUtilisateur", "Bouton_0", "cmdAutreFolio", "Bouton_1",
                              "Bouton_2", "cmdComparaison", "cmdAnomalies", "cmdGestionVilles",
                              "cmdParametres", "cmdRecherche"};
        // 11 must match both the length of noms and the length of each attendu string.
        for (int i = 0; i < 11; ++i)
            QVERIFY2(f.controle(noms[i])->isEnabled() == (attendu.at(i) == QLatin1Char('1')), noms[i]);
        const bool selection = mode == Mode::SelectionPlan;
        // Only one of the two frames is visible at a time, and they share one rectangle, so
        // switching modes swaps them in place.
        QCOMPARE(f.controle("fraFolio")->isVisible(), selection);
        QCOMPARE(f.controle("fraAnomalie")->isVisible(), !selection);
        QCOMPARE(f.controle("fraFolio")->geometry(), f.controle("fraAnomalie")->geometry());
        // The menu bar follows the buttons that lead to the same places.
        QCOMPARE(Soutien::controle<QMenu>(f.folio.get(), "mnuRapport")->menuAction()->isEnabled(),
                 attendu.at(5) == QLatin1Char('1'));
        QCOMPARE(Soutien::controle<QMenu>(f.folio.get(), "mnuParametres")->menuAction()->isEnabled(),
                 attendu.at(9) == QLatin1Char('1'));
    }

    // Sends an Enter event straight to each control instead of moving the mouse, then reads the
    // help label that the window updates.
    void aidesAuSurvol()
    {
        Fenetre f;
        auto survoler = [&](const char* nom) {
            QEvent entree(QEvent::Enter);
            QCoreApplication::sendEvent(f.controle(nom), &entree);
            return f.controle<QLabel>("lblAide")->text();
        };
        QCOMPARE(survoler("cmdComparaison"), QStringLiteral("Comparer les plans existants / traités"));
        QCOMPARE(survoler("txtInsee"), QStringLiteral("Numéro INSEE de la commune selectionnée"));
        // Entering the frame or the central widget puts the default help text back.
        QCOMPARE(survoler("fraFolio"), QString::fromUtf8(frmFolio::TexteAide));
        QCOMPARE(survoler("cmdParametres"), QStringLiteral("Règlage des paramètres"));
        QCOMPARE(survoler("centralwidget"), QString::fromUtf8(frmFolio::TexteAide));
        QCOMPARE(f.bouton("cmdAide")->toolTip(), QStringLiteral("Affiche l'aide (F1)"));
    }

    // An empty aide.htm is created in the environment folder so that F1 finds a page to open.
    void touches()
    {
        Fenetre f;
        QFile page(f.env.chemin(QStringLiteral("aide.htm")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        // Keys reach the window that has the focus.
        f.folio->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.folio.get()));
        // One scripted shell success is consumed by F1, which opens the page through the shell
        // with the file's own path.
        Scripts::shell().ajouter(ResultatShell::Reussi);
        QTest::keyClick(f.champ("txtFolio"), Qt::Key_F1);
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(Scripts::shell().demandes().first().cible, page.fileName());
        QTest::keyClick(f.communes(), Qt::Key_F2);
        QCOMPARE(f.env.fenetresOuvertes, QStringList{QStringLiteral("frmApropos")});
        // Escape asks whether to quit. Answering Non keeps the window open.
        Scripts::messages().ajouter(Reponse::Non);
        QTest::keyClick(f.champ("TXTDate"), Qt::Key_Escape);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Question);
        QVERIFY(f.folio->isVisible());
    }

    // Return and keypad Enter (KeypadModifier) each press the focused button once, so the windows
    // opened are recorded in press order.
    void entreeSurUnBouton()
    {
        // Enter presses the focused button; in a text box it presses nothing.
        Fenetre f;
        QVERIFY(QTest::qWaitForWindowActive(f.folio.get()));
        f.bouton("cmdParametres")->setFocus();
        QTest::keyClick(f.bouton("cmdParametres"), Qt::Key_Return);
        QCOMPARE(f.env.fenetresOuvertes, QStringList{QStringLiteral("frmParametres")});
        f.bouton("cmdGestionVilles")->setFocus();
        QTest::keyClick(f.bouton("cmdGestionVilles"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(f.env.fenetresOuvertes,
                 (QStringList{QStringLiteral("frmParametres"), QStringLiteral("frmCommunes")}));
        // Return in a text box opens nothing and asks nothing, so the list stays at two windows.
        QTest::keyClick(f.champ("txtUtilisateur"), Qt::Key_Return);
        QCOMPARE(f.env.fenetresOuvertes.size(), 2);
        QVERIFY(Scripts::messages().demandes().isEmpty());
    }

    void toucheDansLeMenu()
    {
        // Escape in the open report menu closes the menu, not the program.
        Fenetre f;
        // The menu is opened as a popup inside the window and waited for until exposed, so Escape
        // reaches the menu itself.
        auto* menu = Soutien::controle<QMenu>(f.folio.get(), QStringLiteral("mnuRapport"));
        QVERIFY(menu);
        menu->popup(f.folio->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(Scripts::messages().demandes().isEmpty());
        QVERIFY(!menu->isVisible());
    }

    void toucheDansLaListe()
    {
        // Escape in the open commune list closes the list, not the program.
        Fenetre f;
        QVERIFY(QTest::qWaitForWindowActive(f.folio.get()));
        f.communes()->setFocus();
        f.communes()->showPopup();
        // activePopupWidget is the open drop-down container. The key goes to the widget focused
        // inside it when there is one, otherwise to the container.
        QWidget* deroulante = QApplication::activePopupWidget();
        QVERIFY(deroulante);
        QVERIFY(QTest::qWaitForWindowExposed(deroulante));
        QTest::keyClick(deroulante->focusWidget() ? deroulante->focusWidget() : deroulante,
                        Qt::Key_Escape);
        // QTRY_VERIFY polls, letting events run until the popup is hidden.
        QTRY_VERIFY(!deroulante->isVisible());
        QVERIFY(Scripts::messages().demandes().isEmpty());
        QVERIFY(f.folio->isVisible());
    }

    // fenetresOuvertes records windows in the order the buttons were clicked.
    void boutonsDeFenetres()
    {
        Fenetre f;
        f.bouton("cmdParametres")->click();
        f.bouton("cmdApropos")->click();
        f.bouton("cmdRecherche")->click();
        QCOMPARE(f.env.fenetresOuvertes, (QStringList{QStringLiteral("frmParametres"),
                                                      QStringLiteral("frmApropos"),
                                                      QStringLiteral("frmStatistiques")}));
        QVERIFY(!f.bouton("cmdRecherche")->isHidden());
        // One scripted printing answer is consumed by the printer setup, counted as a
        // Configuration request, with no message.
        Scripts::impression().ajouter({false});
        f.bouton("cmdImprimante")->click();
        QCOMPARE(Scripts::nombreImpressions(Impression::Demande::Configuration), 1);
        QVERIFY(Scripts::messages().demandes().isEmpty());
        // No help page beside the program: the message names it.
        f.bouton("cmdAide")->click();
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
        QVERIFY(Scripts::messages().derniere().texte.startsWith(QStringLiteral("Fichier d'aide [aide.htm] introuvable.")));
        QVERIFY(f.bouton("Command1")->isHidden());

        // cmdPlan_0 and cmdPlan_1 turn the stays-on-top flag off and on, and each hides itself
        // while showing the other.
        f.bouton("cmdPlan_0")->click();
        QVERIFY(!f.folio->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(f.bouton("cmdPlan_0")->isHidden());
        QVERIFY(!f.bouton("cmdPlan_1")->isHidden());
        f.bouton("cmdPlan_1")->click();
        QVERIFY(f.folio->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!f.bouton("cmdPlan_0")->isHidden());

        // The menu bar holds exactly these two top menus, in this order.
        const QStringList menus = {QStringLiteral("&Rapport"), QStringLiteral("&Paramètres")};
        QStringList titres;
        for (QAction* menu : f.folio->menuBar()->actions())
            titres << menu->text();
        QCOMPARE(titres, menus);
    }

    // The rows are checked in order: the opening extension, the printing extension, an empty
    // folder, a folder that does not exist. Each row fills in one more setting than the one
    // before, so each question appears only once everything earlier is set. "." stands for the
    // temporary folder, filled in by the test.
    void questionsDesAnomalies_data()
    {
        QTest::addColumn<QString>("ouvrir");
        QTest::addColumn<QString>("imprimer");
        QTest::addColumn<QString>("dossier");
        QTest::addColumn<QString>("question");
        const QString debut = QStringLiteral("Impossible d'afficher les fichiers d'anomalies. ");
        QTest::newRow("tout manque") << "" << "" << "" << debut + QStringLiteral(
            "L'extension pour ouvrir ces fichiers n'a pas encore été définie. Voulez-vous la définir "
            "maintenant ?");
        QTest::newRow("imprimer") << "pdf" << "" << "" << debut + QStringLiteral(
            "L'extension pour imprimer ces fichiers n'a pas encore été définie. Voulez-vous la "
            "définir maintenant ?");
        QTest::newRow("dossier vide") << "pdf" << "pdf" << "" << debut + QStringLiteral(
            "Le dossier de stockage n'a pas été encore défini. Voulez-vous en selectionner un "
            "maintenant ?");
        QTest::newRow("dossier absent") << "pdf" << "pdf" << "/nulle/part" << debut + QStringLiteral(
            "Le dossier de stockage de celles-ci n'est pas un dossier valide. Voulez-vous le "
            "redéfinir maintenant ?");
        QTest::newRow("complet") << "pdf" << "pdf" << "." << QString();
    }

    // Each answer gets a fresh window. An answer is queued only when a question is expected, so an
    // unexpected question would find nothing queued.
    void questionsDesAnomalies()
    {
        QFETCH(QString, ouvrir);
        QFETCH(QString, imprimer);
        QFETCH(QString, dossier);
        QFETCH(QString, question);
        for (const Reponse reponse : {Reponse::Oui, Reponse::Non}) {
            Fenetre f;
            f.contexte.config.extensionOuvrir = ouvrir;
            f.contexte.config.extensionImprimer = imprimer;
            f.contexte.config.dossierAnomalies =
                dossier == QLatin1String(".") ? f.env.dossier.path() : dossier;
            if (!question.isEmpty())
                Scripts::messages().ajouter(reponse);
            f.bouton("cmdAnomalies")->click();
            // With every setting complete, no question is asked and the anomaly files window opens
            // straight away. Both answers run this branch the same way.
            if (question.isEmpty()) {
                // The anomaly files window opens on the main window's commune.
                f.choisir(QStringLiteral("Ajaccio"));
                QString commune;
                f.env.action = [&commune](QDialog& fenetre) {
                    commune = Soutien::controle<QComboBox>(&fenetre, QStringLiteral("cboInsee_0"))
                                  ->currentText();
                };
                f.bouton("cmdAnomalies")->click();
                QVERIFY(Scripts::messages().demandes().isEmpty());
                QCOMPARE(f.env.fenetresOuvertes, (QStringList{QStringLiteral("frmAnomalies"),
                                                              QStringLiteral("frmAnomalies")}));
                // The anomaly window shows the main window's commune as "number - name".
                QCOMPARE(commune, QStringLiteral("2A004 - Ajaccio"));
                continue;
            }
            QCOMPARE(Scripts::messages().demandes().size(), 1);
            QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Question);
            QCOMPARE(Scripts::messages().derniere().texte, question);
            // Oui leads to exactly one window, the one for fixing the setting. Non opens none.
            QCOMPARE(f.env.fenetresOuvertes.size(), reponse == Reponse::Oui ? 1 : 0);
        }
    }

    void rapportPacific_data()
    {
        QTest::addColumn<bool>("renseigne");
        QTest::newRow("non défini") << false;
        QTest::newRow("fichier disparu") << true;
    }

    // assemb.mdb is never created here, so a filled-in path always points to a missing file and
    // gets the longer message quoting that path.
    void rapportPacific()
    {
        QFETCH(bool, renseigne);
        Fenetre f;
        const QString chemin = f.env.chemin(QStringLiteral("assemb.mdb"));
        if (renseigne)
            f.contexte.config.cheminPacific = chemin;
        const QString attendu =
            renseigne ? QStringLiteral("Impossible d'afficher le rapport des anomalies de la base "
                                       "Pacific.\nLe fichier de données de Pacific <assemb.mdb> "
                                       "doit normalement se trouver dans le dossier:\n") +
                            chemin + QStringLiteral("\n\nDésirez-vous le redéfinir maintenant ?")
                      : QStringLiteral("L'accès au fichier de données de Pacific <assemb.mdb> n'a "
                                       "pas été défini.\nDésirez-vous le définir maintenant ?");
        QAction* entree = Soutien::controle<QAction>(f.folio.get(), QStringLiteral("mnuDeRapport_4"));
        // Non leaves everything closed. The second trigger, answered Oui, opens the settings.
        Scripts::messages().ajouter(Reponse::Non);
        entree->trigger();
        QCOMPARE(Scripts::messages().derniere().texte, attendu);
        QVERIFY(f.env.fenetresOuvertes.isEmpty());
        Scripts::messages().ajouter(Reponse::Oui);
        entree->trigger();
        QCOMPARE(f.env.fenetresOuvertes, QStringList{QStringLiteral("frmParametres")});
    }

    void entreesDuMenuRapport()
    {
        // Each entry opens its option window, the list on the main window's commune.
        Fenetre f;
        // An empty assemb.mdb is created so that entry 4 passes the file check that rapportPacific
        // shows failing.
        const QString pacific = f.env.chemin(QStringLiteral("assemb.mdb"));
        QFile fichier(pacific);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.close();
        f.contexte.config.cheminPacific = pacific;
        f.choisir(QStringLiteral("Rennes"));
        QStringList titres;
        QStringList boutons;
        QStringList choisies;
        f.env.action = [&](QDialog& d) {
            titres << d.windowTitle();
            boutons << Soutien::controle<QPushButton>(&d, QStringLiteral("cmdAfficher"))->text();
            // Only the list windows have cboCommunes_0. findChild returns null for the plans
            // window, so three selections are collected for four entries.
            if (auto* liste = d.findChild<QComboBox*>(QStringLiteral("cboCommunes_0")))
                choisies << liste->currentText();
        };
        for (int i : {0, 1, 2, 4})
            Soutien::controle<QAction>(f.folio.get(), QStringLiteral("mnuDeRapport_%1").arg(i))->trigger();
        const QString liste = QStringLiteral("frmListeCommunes");
        QCOMPARE(f.env.fenetresOuvertes,
                 (QStringList{QStringLiteral("frmDatePlans"), liste, liste, liste}));
        QCOMPARE(titres, (QStringList{QStringLiteral("Rapport sur les plans"),
                                      QStringLiteral("Rapport sur les communes"),
                                      QStringLiteral("Rapport sur les anomalies"),
                                      QStringLiteral("Rapport sur les anomalies")}));
        // Entries 2 and 4 share a title. Only the last button names Pacific.
        QCOMPARE(boutons.last(), QStringLiteral("&Afficher le rapport sur les anomalies (Pacific)"));
        QCOMPARE(choisies, QStringList(3, QStringLiteral("35238 - Rennes")));
    }

    // A plan held by another checker: refused with its name and time while that checker is
    // at work; taken over after a question once its heartbeat has been still for the
    // silence, on this computer's steady clock; never while it beats.
    void planTenuParUnAutre_data()
    {
        QTest::addColumn<bool>("delaisse");
        QTest::addColumn<Reponse>("reponse");
        QTest::addColumn<Mode>("mode");
        QTest::newRow("au travail") << false << Reponse::Non << Mode::SelectionPlan;
        QTest::newRow("parti, repris") << true << Reponse::Oui << Mode::Verification;
        QTest::newRow("parti, laissé") << true << Reponse::Non << Mode::SelectionPlan;
    }

    void planTenuParUnAutre()
    {
        QFETCH(bool, delaisse);
        QFETCH(Reponse, reponse);
        QFETCH(Mode, mode);
        Fenetre f;
        // The computer's steady clock is replaced by horloge, starting at 1000, so the test moves
        // time by hand.
        qint64 horloge = 1000;
        Ordinateur ici = Ordinateur::local();
        ici.monotone = [&horloge] { return horloge; };
        f.contexte.base.definirPoste(ici);
        // A second connection to the same database file plays the other checker's program.
        BaseDonnees autre;
        QVERIFY(autre.ouvrir(f.contexte.base.chemin()));
        const Ecriture<Detention> prise =
            autre.prendrePlan(QStringLiteral("35238ZZ0001"), QStringLiteral("Claire Martin"));
        QVERIFY(prise);
        // The hold's start time, formatted like the window's message, is quoted in both texts.
        const QString quand = prise->depuis.toString(QStringLiteral("'le 'dd/MM/yyyy' à 'HH:mm"));
        const QString tenu = QStringLiteral("Le plan ZZ0001 est en cours de vérification par "
                                            "Claire Martin depuis %1.\nSi le programme de ce "
                                            "vérificateur a été arrêté, la reprise de sa "
                                            "vérification vous sera proposée dans deux minutes "
                                            "au plus.")
                                 .arg(quand);
        // The plan name held above is commune 35238 followed by folio ZZ0001. The message shows
        // the folio alone.
        f.choisir(QStringLiteral("Rennes"));
        f.champ("txtFolio")->setText(QStringLiteral("ZZ0001"));
        f.champ("txtUtilisateur")->setText(QStringLiteral("Alain Durand"));
        // Seen for the first time: still at work, for all this program knows.
        f.bouton("cmdValiderFolio")->click();
        QCOMPARE(Scripts::messages().derniere().texte, tenu);

        // Exactly one silence passes. If the other program beats through entretenirDetentions, the
        // hold is still active and the same refusal comes back. Otherwise a question is asked and
        // the queued answer decides.
        horloge += Detentions::SilenceMs;
        if (delaisse)
            Scripts::messages().ajouter(reponse);
        else
            autre.entretenirDetentions();
        f.bouton("cmdValiderFolio")->click();
        // One message per click: the first refusal, then either the refusal again or the takeover
        // question.
        QCOMPARE(Scripts::messages().demandes().size(), 2);
        QCOMPARE(Scripts::messages().derniere().texte,
                 delaisse ? QStringLiteral("Le plan ZZ0001 était en cours de vérification par "
                                           "Claire Martin depuis %1, mais cette vérification "
                                           "semble avoir été abandonnée.\n\nVoulez-vous la "
                                           "reprendre ?")
                                .arg(quand)
                          : tenu);
        // Taking over starts verification. Declining or being refused leaves selection mode.
        QCOMPARE(f.folio->mode(), mode);
    }

    void statistiquesEtTableauDeBord()
    {
        // The search lists its rows in the Pacific viewer; the dashboard opens from the
        // statistics window and from the report menu; a missing Pacific file leads to the
        // settings over the statistics window.
        Fenetre f;
        // Writes an SQLite file under the Pacific name, holding two anomalies, one on network BT
        // and one on HTA.
        const QString pacific = f.env.chemin(QStringLiteral("assemb.mdb"));
        {
            QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                          QStringLiteral("test-pacific"));
            base.setDatabaseName(pacific);
            QVERIFY(base.open());
            QSqlQuery q(base);
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE Ano_Descr (IDENTIFIANT TEXT, CLASSE INTEGER, SOUS_CLASSE TEXT, "
                "IDENT_GE TEXT, STATUT INTEGER, CREATION_DATE TEXT, CREATION_AUTEUR TEXT, "
                "CORRECTION_DATE TEXT, CORRECTION_AUTEUR TEXT, INFO TEXT, RESEAU TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Ano_Descr VALUES ('35238P1', 1, 'A', 'G', 1, "
                                          "'2004-05-06', 'Martin', NULL, NULL, 'Poteau', 'BT'), "
                                          "('35238P2', 2, 'B', 'H', 1, '2004-05-07', 'Martin', "
                                          "NULL, NULL, 'Câble', 'HTA')")));
        }
        // The database and query objects are destroyed at the end of the block above. Qt's
        // removeDatabase needs no live object still using the connection.
        QSqlDatabase::removeDatabase(QStringLiteral("test-pacific"));
        f.contexte.config.cheminPacific = pacific;

        QString sousTitre;
        // Starts at -1 so a report that never opens is seen as a mismatch, not as zero rows.
        qint64 lignes = -1;
        QWidget* parentParametres = nullptr;
        QWidget* statistiques = nullptr;
        // Dialogs opened from within this action come back to it, nested, so the statistics window
        // drives the report, the dashboard and the settings in turn.
        f.env.action = [&](QDialog& d) {
            const QString classe = QString::fromLatin1(d.metaObject()->className());
            if (classe == QLatin1String("frmStatistiques")) {
                statistiques = &d;
                Soutien::controle<QListWidget>(&d, QStringLiteral("lstDonnee"))->setCurrentRow(3);
                Soutien::controle<QLineEdit>(&d, QStringLiteral("txtValeur"))->setText(QStringLiteral("bt"));
                Soutien::controle<QPushButton>(&d, QStringLiteral("cmdLister"))->click();
                Soutien::controle<QPushButton>(&d, QStringLiteral("cmdTableau"))->click();
                // The Pacific path is switched to a file that does not exist before Bouton_2 is
                // pressed, so the queued Oui leads to the settings.
                f.contexte.config.cheminPacific = f.env.chemin(QStringLiteral("disparu.mdb"));
                Scripts::messages().ajouter(Reponse::Oui);
                Soutien::controle<QPushButton>(&d, QStringLiteral("Bouton_2"))->click();
            } else if (classe == QLatin1String("frmEtat")) {
                sousTitre = d.property("sousTitre").toString();
                lignes = static_cast<frmEtat&>(d).rapport().totaux().lignes;
            } else if (classe == QLatin1String("frmParametres")) {
                parentParametres = d.parentWidget();
            }
        };
        f.bouton("cmdRecherche")->click();
        QCOMPARE(f.env.fenetresOuvertes,
                 (QStringList{"frmStatistiques", "frmEtat", "frmTableauBord", "frmParametres"}));
        QCOMPARE(sousTitre, QStringLiteral("(anomalies sur le réseau est comme « bt »)"));
        // Only the BT row of the two matches the value "bt".
        QCOMPARE(lignes, 1);
        // The settings window opened from the statistics window has that window as its parent.
        QCOMPARE(parentParametres, statistiques);

        // Cleared so the last check counts only the menu entry's window.
        f.env.fenetresOuvertes.clear();
        Soutien::controle<QAction>(f.folio.get(), QStringLiteral("mnuDeRapport_6"))->trigger();
        QCOMPARE(f.env.fenetresOuvertes, QStringList{QStringLiteral("frmTableauBord")});
    }

    // Validating a folio and then creating an anomaly enters the anomaly mode, in which quitting
    // is refused.
    void fermetureRefuseePendantUneAnomalie()
    {
        Fenetre f;
        f.choisir(f.communes()->itemText(0));
        f.champ("txtFolio")->setText(QStringLiteral("AB1234"));
        f.champ("txtUtilisateur")->setText(QStringLiteral("Martin"));
        f.bouton("cmdValiderFolio")->click();
        f.bouton("cmdCreerAnomalie")->click();
        QCOMPARE(f.folio->mode(), Mode::VerificationAnomalie);
        // The messages from validating are dropped so that only the two refusals are counted.
        Scripts::messages().effacer();
        const QString refus = QStringLiteral("Impossible de quitter le programme. Un folio est en "
                                             "cours de vérification.");
        // close() and Escape are each refused with the same information message, and nothing is
        // written to the INI file.
        QVERIFY(!f.folio->close());
        f.folio->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.folio.get()));
        QTest::keyClick(f.folio.get(), Qt::Key_Escape);
        QCOMPARE(Scripts::messages().demandes().size(), 2);
        for (const MessageAffiche& message : Scripts::messages().demandes()) {
            QCOMPARE(message.icone, IconeMessage::Information);
            QCOMPARE(message.texte, refus);
        }
        QVERIFY(f.folio->isVisible());
        QVERIFY(f.env.lire(QStringLiteral("utilisateur")).isEmpty());
    }

    // Bouton_1 asks whether to quit. Non keeps the window, the database and the INI file as they
    // were, and programmeTermine is not emitted.
    void fermetureNon()
    {
        Fenetre f;
        QSignalSpy fin(f.folio.get(), &frmFolio::programmeTermine);
        Scripts::messages().ajouter(Reponse::Non);
        f.bouton("Bouton_1")->click();
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Êtes-vous sûr(e) de vouloir quitter le programme ?"));
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Question);
        QVERIFY(f.folio->isVisible());
        QCOMPARE(fin.size(), 0);
        QVERIFY(f.contexte.base.estOuverte());
        QVERIFY(f.env.lire(QStringLiteral("utilisateur")).isEmpty());
    }

    // The anomaly number is written padded to five digits: empty gives 00000 and 42 gives 00042. A
    // negative value keeps the previous INI entry, set by the preparer.
    void fermetureOui_data()
    {
        QTest::addColumn<QString>("anomalie");
        QTest::addColumn<QString>("ecrite");
        QTest::newRow("vide") << "" << "00000";
        QTest::newRow("nombre") << "42" << "00042";
        QTest::newRow("négatif") << "-3" << "précédente";
    }

    void fermetureOui()
    {
        QFETCH(QString, anomalie);
        QFETCH(QString, ecrite);
        Fenetre f(DeuxCommunes, [](Environnement& env) {
            env.ecrire(QStringLiteral("anomalie"), QStringLiteral("précédente"));
        });
        QSignalSpy fin(f.folio.get(), &frmFolio::programmeTermine);
        f.choisir(QStringLiteral("Ajaccio"));
        // Leading and trailing spaces are trimmed from the folio and the user before saving.
        f.champ("txtFolio")->setText(QStringLiteral(" AB1234 "));
        f.champ("txtUtilisateur")->setText(QStringLiteral("  Martin "));
        f.champ("txtAnomalie")->setText(anomalie);
        // The position is saved at fifteen times its pixel value: 100 becomes 1500 and 50 becomes
        // 750.
        f.folio->move(100, 50);
        Scripts::messages().ajouter(Reponse::Oui);
        QVERIFY(f.folio->close());
        QCOMPARE(fin.size(), 1);
        QVERIFY(!f.contexte.base.estOuverte());
        QCOMPARE(f.env.lire(QStringLiteral("ville")), QStringLiteral("2A004"));
        QCOMPARE(f.env.lire(QStringLiteral("gauche")), QStringLiteral("1500"));
        QCOMPARE(f.env.lire(QStringLiteral("haut")), QStringLiteral("750"));
        QCOMPARE(f.env.lire(QStringLiteral("anomalie")), ecrite);
        QCOMPARE(f.env.lire(QStringLiteral("folio")), QStringLiteral("AB1234"));
        QCOMPARE(f.env.lire(QStringLiteral("utilisateur")), QStringLiteral("Martin"));
    }

    // The stored values use the same fifteen-fold unit. For example, 1234 / 15 is 82.27, read as
    // 82 pixels and written back as 1230, and 567 / 15 is 37.8, read as 38 and written back as
    // 570. An empty expectation means only that the window must fit the screen and stay where it
    // lands.
    void cinqDemarrages_data()
    {
        QTest::addColumn<QString>("gauche");
        QTest::addColumn<QString>("haut");
        QTest::addColumn<QString>("gaucheEcrite");
        QTest::addColumn<QString>("hautEcrit");
        QTest::newRow("sur l'écran") << "3000" << "1500" << "3000" << "1500";
        QTest::newRow("au pixel près") << "1234" << "567" << "1230" << "570";
        QTest::newRow("hors de tout écran") << "-30000" << "-30000" << "" << "";
        // Kept on a larger screen: its title bar alone would show on this one.
        QTest::newRow("en partie hors de l'écran") << "10500" << "7500" << "" << "";
        QTest::newRow("nombre démesuré") << "99999999999999999999" << "-99999999999999999999"
                                         << "" << "";
    }

    void cinqDemarrages()
    {
        // Each start places the window where the last one left it: it never drifts.
        QFETCH(QString, gauche);
        QFETCH(QString, haut);
        QFETCH(QString, gaucheEcrite);
        QFETCH(QString, hautEcrit);
        Environnement env;
        env.creerIni(env.creerBase(DeuxCommunes));
        env.ecrire(QStringLiteral("gauche"), gauche);
        env.ecrire(QStringLiteral("haut"), haut);
        QString premiere;
        // Each pass builds a new window that reads the INI file written by the previous close. The
        // queued Oui answers each close question.
        for (int i = 0; i < 5; ++i) {
            Contexte contexte;
            frmFolio folio(contexte);
            QVERIFY(folio.charger());
            folio.show();
            QVERIFY(QTest::qWaitForWindowExposed(&folio));
            const QRect ecran = folio.screen()->availableGeometry();
            // The whole frame, title bar included, must lie within the screen's available area on
            // every start.
            QVERIFY(ecran.contains(folio.frameGeometry()));
            Scripts::messages().ajouter(Reponse::Oui);
            QVERIFY(folio.close());
            const QString position = env.lire(QStringLiteral("gauche")) + QLatin1Char(',') +
                                     env.lire(QStringLiteral("haut"));
            if (i == 0)
                premiere = position;
            QCOMPARE(position, premiere);
        }
        if (!gaucheEcrite.isEmpty())
            QCOMPARE(premiere, gaucheEcrite + QLatin1Char(',') + hautEcrit);
    }

    void fermetureReduite()
    {
        Fenetre f(DeuxCommunes, [](Environnement& env) {
            env.ecrire(QStringLiteral("gauche"), QStringLiteral("1234"));
            env.ecrire(QStringLiteral("haut"), QStringLiteral("567"));
        });
        // 1234 and 567 are read as 82 and 38 pixels, as in the "au pixel près" row.
        QCOMPARE(f.folio->pos(), QPoint(82, 38));
        f.folio->showMinimized();
        QVERIFY(f.folio->isMinimized());
        Scripts::messages().ajouter(Reponse::Oui);
        QVERIFY(f.folio->close());
        // Closing while minimized keeps the stored position rather than saving the minimized one,
        // while the empty anomaly field is still written as 00000.
        QCOMPARE(f.env.lire(QStringLiteral("gauche")), QStringLiteral("1234"));
        QCOMPARE(f.env.lire(QStringLiteral("haut")), QStringLiteral("567"));
        QCOMPARE(f.env.lire(QStringLiteral("anomalie")), QStringLiteral("00000"));
    }
};

// Returns a new TestFolio on the heap. Nothing in this file deletes it.
QObject* creerTestFolio()
{
    return new TestFolio;
}

#include "tst_folio.moc"
