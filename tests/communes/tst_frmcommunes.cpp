// SPDX-License-Identifier: GPL-3.0-or-later
#include "pilote.h"
#include "soutien.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "communes/frmcommunes.h"
#include "platform/messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// Each test drives one frmCommunes window through its buttons and line edits over a database
// created for that test. It then checks the window's state, the signals it emits, the rows stored
// and the message requests kept by Scripts::messages().
class TestFrmCommunes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valider_data();
    void valider();
    void numeroColleAvecSautDeLigne();
    void baseRefusantLAjout();
    void suppressionRefuseeSousPlan();
    void suppressionBaseIllisible();
    void suppression_data();
    void suppression();
    void supprimerDevientPossibleApresPremierAjout();
    void positions();
    void touches();

private:
    void ouvrirBase();
    frmCommunes* fenetre();
    QToolButton* bouton(int index);
    QLineEdit* champ(const char* nom);
    QString legende();
    Plan plan(const QString& commune, const QString& numero, int anomalies = 0);

    // Members are destroyed in reverse order: the window first, then the context, then the folder
    // holding the database file. cleanup resets them explicitly in that same order.
    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<Contexte> m_contexte;
    std::unique_ptr<frmCommunes> m_fenetre;
};

void TestFrmCommunes::init()
{
    // Paired with Soutien::finTest at the end of cleanup; QtTest runs init and cleanup around each
    // test function.
    Soutien::debutTest();
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_contexte = std::make_unique<Contexte>();
    const QString chemin = m_dossier->filePath(QStringLiteral("planorama.mdb"));
    // The file is created in the temporary folder and then opened, so each test starts on an empty
    // base.
    QVERIFY(BaseDonnees::creer(chemin));
    QVERIFY(m_contexte->base.ouvrir(chemin));
}

void TestFrmCommunes::cleanup()
{
    // The window is built from *m_contexte, so it goes before the context, and the context goes
    // before the folder holding its file.
    m_fenetre.reset();
    m_contexte.reset();
    m_dossier.reset();
    Soutien::finTest();
}

frmCommunes* TestFrmCommunes::fenetre()
{
    // Built on first use, so a test can fill the base first: in positions, the three communes
    // added beforehand already show as "Commune: 1 / 3" on the first call.
    if (!m_fenetre)
        m_fenetre = std::make_unique<frmCommunes>(*m_contexte);
    return m_fenetre.get();
}

QToolButton* TestFrmCommunes::bouton(int index)
{
    // Buttons are found as Boutons_0 to Boutons_3; the tests use 0 to start an addition, 1 to
    // delete, 2 to validate and 3 to cancel.
    return Soutien::controle<QToolButton>(fenetre(), QStringLiteral("Boutons_%1").arg(index));
}

QLineEdit* TestFrmCommunes::champ(const char* nom)
{
    return Soutien::champ(fenetre(), QLatin1String(nom));
}

// Reads "Commune: position / count" while browsing and "Ajout d'une nouvelle commune..." while
// adding.
QString TestFrmCommunes::legende()
{
    return Soutien::controle<QLabel>(fenetre(), QStringLiteral("lblAdodc1"))->text();
}

// The name joins commune and numero, so plan("35238", "005501") is named "35238005501"; anomalies
// is narrowed to qint16.
Plan TestFrmCommunes::plan(const QString& commune, const QString& numero, int anomalies)
{
    Plan p;
    p.nom = commune + numero;
    p.commune = commune;
    p.date = QDate(2024, 3, 5);
    p.verificateur = QStringLiteral("Martin");
    p.anomalies = qint16(anomalies);
    return p;
}

void TestFrmCommunes::valider_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<QString>("champRefus"); // box that gets the focus back
    QTest::addColumn<QString>("stocke");     // number stored when accepted
    QTest::addColumn<QString>("nomStocke");  // name stored when accepted

    const QString court = QStringLiteral("Saisissez un numéro de commune (département + No insee).");
    const QString sansNom = QStringLiteral("Saisissez un nom de commune.");
    const QString nonNumerique = QStringLiteral(
        "Saisissez un numéro de commune (département + No insee) valide et numérique.");
    const QString insee = QStringLiteral("txtInsee");

    // The length of the number is checked before the name: with four characters the empty name is
    // not what gets reported.
    QTest::newRow("4 caractères, nom vide") << "3523" << "" << court << insee << "" << "";
    QTest::newRow("5 caractères, nom vide") << "35238" << "" << sansNom << "txtLibelle" << "" << "";
    QTest::newRow("nom de blancs") << "35238" << "   " << sansNom << "txtLibelle" << "" << "";
    // A letter or a dot in the number gives the same message; 2C004 is refused with it, while the
    // 2A and 2b rows below are accepted.
    QTest::newRow("lettre dans le numéro") << "35a38" << "Rennes" << nonNumerique << insee << "" << "";
    QTest::newRow("décimal") << "352.8" << "Rennes" << nonNumerique << insee << "" << "";
    QTest::newRow("2C refusé") << "2C004" << "Nulle part" << nonNumerique << insee << "" << "";
    QTest::newRow("2A accepté") << "2A004" << "Ajaccio" << "" << "" << "2A004" << "Ajaccio";
    // Its anomaly files are named in capitals: a lower-case number would not find them.
    QTest::newRow("2b en capitales") << "2b033" << "Bastia" << "" << "" << "2B033" << "Bastia";
    // More than five digits passes: 971101 is stored unchanged.
    QTest::newRow("6 chiffres") << "971101" << "Les Abymes" << "" << "" << "971101" << "Les Abymes";
    // The main window finds a commune by its name without blanks around it.
    QTest::newRow("nom rogné") << "35238" << "  Rennes  " << "" << "" << "35238" << "Rennes";
    // Only the ends are trimmed: " La  Roche " is stored as "La  Roche", inner blanks kept.
    QTest::newRow("blancs intérieurs gardés") << "56260" << " La  Roche " << "" << ""
                                              << "56260" << "La  Roche";
}

// Types the row's number and name into a new addition, presses Valider, then checks either the
// refusal or the stored commune.
void TestFrmCommunes::valider()
{
    QFETCH(QString, numero);
    QFETCH(QString, libelle);
    QFETCH(QString, message);
    QFETCH(QString, champRefus);
    QFETCH(QString, stocke);
    QFETCH(QString, nomStocke);

    // Brest is stored first, so a refusal can be seen to leave one commune and a success to make
    // two.
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("29019"), QStringLiteral("Brest")));
    QSignalSpy ajouts(fenetre(), &frmCommunes::communeAjoutee);

    bouton(0)->click();
    QVERIFY(fenetre()->enAjout());
    QTest::keyClicks(champ("txtInsee"), numero);
    QTest::keyClicks(champ("txtLibelle"), libelle);
    bouton(2)->click();

    // On refusal there is exactly one Information message and the window stays in adding mode. The
    // refused box gets the focus with all its text selected, so the user can type over it.
    if (!message.isEmpty()) {
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().texte, message);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QVERIFY(fenetre()->enAjout());
        // champ takes a const char*, hence the conversion of the row's box name.
        QLineEdit* boite = champ(champRefus.toLatin1().constData());
        QCOMPARE(fenetre()->focusWidget(), boite);
        QCOMPARE(boite->selectedText(), boite->text());
        QCOMPARE(champ("txtInsee")->text(), numero);
        QCOMPARE(champ("txtLibelle")->text(), libelle);
        QCOMPARE(ajouts.size(), 0);
        QCOMPARE(m_contexte->base.communes().valeur().size(), 1);
        return;
    }

    // On success there is no message; the window leaves adding mode and emits once with the stored
    // values, e.g. "2b033" is passed on as "2B033".
    QVERIFY(Scripts::messages().demandes().isEmpty());
    QVERIFY(!fenetre()->enAjout());
    QCOMPARE(ajouts.size(), 1);
    QCOMPARE(ajouts.first().at(0).toString(), stocke);
    QCOMPARE(ajouts.first().at(1).toString(), nomStocke);
    const auto commune = m_contexte->base.communeParNumero(stocke);
    QVERIFY(commune.estTrouve());
    QCOMPARE(commune->numero, stocke);
    QCOMPARE(commune->libelle, nomStocke);
    // The look-up by name uses the trimmed name, so "  Rennes  " is found as "Rennes".
    QCOMPARE(m_contexte->base.communeParLibelle(nomStocke)->numero, stocke);
    QCOMPARE(fenetre()->nombreCommunes(), 2);
}

void TestFrmCommunes::numeroColleAvecSautDeLigne()
{
    // A pasted "3523" and its line break pass the length test; trimmed, it would be 4 characters.
    QSignalSpy ajouts(fenetre(), &frmCommunes::communeAjoutee);
    bouton(0)->click();
    // insert puts the text in as a paste would, line break included; the next line checks that it
    // counts 5 characters.
    champ("txtInsee")->insert(QStringLiteral("3523\n"));
    QCOMPARE(champ("txtInsee")->text().size(), 5);
    QTest::keyClicks(champ("txtLibelle"), QStringLiteral("Rennes"));
    bouton(2)->click();
    // The length test passes, so the refusal comes from the numeric test, and nothing is stored.
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Saisissez un numéro de commune (département + No insee) valide et "
                            "numérique."));
    QVERIFY(fenetre()->enAjout());
    QCOMPARE(ajouts.size(), 0);
    QVERIFY(m_contexte->base.communes().valeur().isEmpty());
}

void TestFrmCommunes::baseRefusantLAjout()
{
    // An existing number: refused, and the window goes back to browsing.
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
    QSignalSpy ajouts(fenetre(), &frmCommunes::communeAjoutee);
    bouton(0)->click();
    QTest::keyClicks(champ("txtInsee"), QStringLiteral("35238"));
    QTest::keyClicks(champ("txtLibelle"), QStringLiteral("Autre nom"));
    bouton(2)->click();
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Impossible d'ajouter la commune. Une commune de ce numéro existe déjà."));
    // After the duplicate the window is back to browsing: Valider and the name box are disabled,
    // and the box shows the stored "Rennes" rather than the typed "Autre nom".
    QVERIFY(!fenetre()->enAjout());
    QVERIFY(!bouton(2)->isEnabled());
    QVERIFY(!champ("txtLibelle")->isEnabled());
    QCOMPARE(champ("txtLibelle")->text(), QStringLiteral("Rennes"));
    // A second press on the disabled Valider must leave the stored name as it was.
    bouton(2)->click();
    QCOMPARE(m_contexte->base.communeParNumero(QStringLiteral("35238"))->libelle,
             QStringLiteral("Rennes"));
    QCOMPARE(ajouts.size(), 0);

    // The database itself refuses: its reason is shown and nothing is passed on.
    Scripts::messages().effacer();
    bouton(0)->click();
    QTest::keyClicks(champ("txtInsee"), QStringLiteral("29019"));
    QTest::keyClicks(champ("txtLibelle"), QStringLiteral("Brest"));
    // The base is closed after the boxes are filled, so the failure comes from the database at
    // validation.
    m_contexte->base.fermer();
    bouton(2)->click();
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(Scripts::messages().derniere().texte.startsWith(QStringLiteral("Impossible d'ajouter la commune.\n")));
    // The closed base refuses the look-up before the write: its reason is the one shown.
    const QString refus = m_contexte->base.communeParNumero(QStringLiteral("29019")).erreur();
    QVERIFY(!refus.isEmpty());
    QVERIFY(Scripts::messages().derniere().texte.endsWith(refus));
    // Unlike the duplicate case, the window stays in adding mode after this refusal.
    QVERIFY(fenetre()->enAjout());
    QCOMPARE(ajouts.size(), 0);
}

void TestFrmCommunes::suppressionRefuseeSousPlan()
{
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
    // One plan whose commune is 35238 is enough to block its deletion.
    QVERIFY(m_contexte->base.enregistrerPlan(plan(QStringLiteral("35238"), QStringLiteral("005501"))));
    QSignalSpy suppressions(fenetre(), &frmCommunes::communeSupprimee);
    // Deletes the current commune, here 35238, the only one stored.
    bouton(1)->click();
    QCOMPARE(Scripts::messages().demandes().size(), 1); // no confirmation asked
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Impossible de supprimer la commune selectionnée. Un ou plusieurs "
                            "plans existent sous cette commune."));
    // The commune is still stored and no signal is emitted.
    QVERIFY(m_contexte->base.communeParNumero(QStringLiteral("35238")).estTrouve());
    QCOMPARE(suppressions.size(), 0);
}

void TestFrmCommunes::suppressionBaseIllisible()
{
    // The plans cannot be looked up: the commune stays, and the reason given is the database's.
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
    QSignalSpy suppressions(fenetre(), &frmCommunes::communeSupprimee);
    // Closed after the window is built, so the failure comes at the plan look-up made by the
    // delete button.
    m_contexte->base.fermer();
    bouton(1)->click();
    QCOMPARE(Scripts::messages().demandes().size(), 1); // no confirmation asked
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(Scripts::messages().derniere().texte.startsWith(
        QStringLiteral("Impossible de supprimer la commune.\n")));
    // The text ends with the same error that communeAPlans gives on the closed base.
    QVERIFY(Scripts::messages().derniere().texte.endsWith(
        m_contexte->base.communeAPlans(QStringLiteral("35238")).erreur()));
    QCOMPARE(suppressions.size(), 0);
}

void TestFrmCommunes::suppression_data()
{
    QTest::addColumn<bool>("supprimee"); // the answer is Yes
    QTest::newRow("oui") << true;
    QTest::newRow("non") << false;
}

// Both rows check the confirmation question, then whether 35238 is gone, according to the queued
// answer.
void TestFrmCommunes::suppression()
{
    QFETCH(bool, supprimee);
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("29019"), QStringLiteral("Brest")));
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
    // A plan of another commune whose key begins with this number does not count.
    QVERIFY(m_contexte->base.enregistrerPlan(plan(QStringLiteral("29019"), QStringLiteral("352380"))));
    QSignalSpy suppressions(fenetre(), &frmCommunes::communeSupprimee);
    // cmdDernier goes to the last commune by number: 35238 comes after 29019.
    Soutien::controle<QToolButton>(fenetre(), QStringLiteral("cmdDernier"))->click();
    QCOMPARE(champ("txtInsee")->text(), QStringLiteral("35238"));

    // The answer is queued before the click, for the question the delete button asks.
    Scripts::messages().ajouter(supprimee ? Reponse::Oui : Reponse::Non);
    bouton(1)->click();
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Question);
    QCOMPARE(Scripts::messages().derniere().defaut, Reponse::Oui);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Êtes-vous sûr(e) de vouloir supprimer la commune selectionnée ?"));
    QCOMPARE(m_contexte->base.communeParNumero(QStringLiteral("35238")).estTrouve(), !supprimee);
    QCOMPARE(suppressions.size(), supprimee ? 1 : 0);
    if (supprimee) {
        QCOMPARE(suppressions.first().at(0).toString(), QStringLiteral("35238"));
        QCOMPARE(suppressions.first().at(1).toString(), QStringLiteral("Rennes"));
        // After the deletion the legend counts the one commune left, at position 1.
        QCOMPARE(legende(), QStringLiteral("Commune: 1 / 1"));
    }
}

void TestFrmCommunes::supprimerDevientPossibleApresPremierAjout()
{
    // Over the empty base, delete is disabled and the legend reads 0 / 0.
    QVERIFY(!bouton(1)->isEnabled());
    QCOMPARE(legende(), QStringLiteral("Commune: 0 / 0"));
    bouton(0)->click();
    QTest::keyClicks(champ("txtInsee"), QStringLiteral("35238"));
    QTest::keyClicks(champ("txtLibelle"), QStringLiteral("Rennes"));
    bouton(2)->click();
    QVERIFY(bouton(1)->isEnabled());

    Scripts::messages().ajouter(Reponse::Oui);
    bouton(1)->click();
    QVERIFY(m_contexte->base.communes().valeur().isEmpty());
    // Deleting the last commune disables the button again.
    QVERIFY(!bouton(1)->isEnabled());
    QCOMPARE(legende(), QStringLiteral("Commune: 0 / 0"));
}

// Added out of number order; the window lists them by number: 29019 Brest, 35238 Rennes, 56260
// Vannes.
void TestFrmCommunes::positions()
{
    for (const auto& [numero, libelle] :
         {std::pair{"35238", "Rennes"}, std::pair{"29019", "Brest"}, std::pair{"56260", "Vannes"}})
        QVERIFY(m_contexte->base.ajouterCommune(QLatin1String(numero), QLatin1String(libelle)));
    // Clicks a navigation button by name and returns the legend it leaves.
    auto nav = [this](const char* nom) {
        Soutien::controle<QToolButton>(fenetre(), QLatin1String(nom))->click();
        return legende();
    };

    QCOMPARE(legende(), QStringLiteral("Commune: 1 / 3"));
    QCOMPARE(champ("txtInsee")->text(), QStringLiteral("29019")); // by number
    QCOMPARE(nav("cmdSuivant"), QStringLiteral("Commune: 2 / 3"));
    QCOMPARE(champ("txtLibelle")->text(), QStringLiteral("Rennes"));
    QCOMPARE(nav("cmdDernier"), QStringLiteral("Commune: 3 / 3"));
    // Next from the last goes past the end to position 0 with empty boxes, and a further Next
    // stays at 0.
    QCOMPARE(nav("cmdSuivant"), QStringLiteral("Commune: 0 / 3"));
    QVERIFY(champ("txtInsee")->text().isEmpty());
    QCOMPARE(nav("cmdSuivant"), QStringLiteral("Commune: 0 / 3"));
    // Previous from position 0 returns to the last.
    QCOMPARE(nav("cmdPrecedent"), QStringLiteral("Commune: 3 / 3"));
    QCOMPARE(nav("cmdPremier"), QStringLiteral("Commune: 1 / 3"));
    // Previous from the first also gives 0, but from there Next returns to the first.
    QCOMPARE(nav("cmdPrecedent"), QStringLiteral("Commune: 0 / 3"));
    QCOMPARE(nav("cmdSuivant"), QStringLiteral("Commune: 1 / 3"));

    // Adding leaves the navigation unusable until Annuler.
    nav("cmdSuivant");
    bouton(0)->click();
    QCOMPARE(legende(), QStringLiteral("Ajout d'une nouvelle commune..."));
    QVERIFY(!Soutien::controle(fenetre(), QStringLiteral("Adodc1"))->isEnabled());
    QVERIFY(!bouton(0)->isEnabled() && !bouton(1)->isEnabled());
    QVERIFY(bouton(2)->isEnabled() && bouton(3)->isEnabled());
    QVERIFY(champ("txtInsee")->text().isEmpty());
    bouton(3)->click();
    QCOMPARE(legende(), QStringLiteral("Commune: 1 / 3"));
    QVERIFY(Soutien::controle(fenetre(), QStringLiteral("Adodc1"))->isEnabled());
    QVERIFY(bouton(0)->isEnabled() && bouton(1)->isEnabled());
    QVERIFY(!bouton(2)->isEnabled() && !bouton(3)->isEnabled());
    // After Annuler the boxes are disabled again and nothing was stored: the count stays 3.
    QVERIFY(!champ("txtInsee")->isEnabled());
    QCOMPARE(m_contexte->base.communes().valeur().size(), 3);
}

// The window must be shown and active for focus and key events to behave as they do for a user.
void TestFrmCommunes::touches()
{
    fenetre()->show();
    QVERIFY(QTest::qWaitForWindowActive(fenetre()));
    bouton(0)->click();
    QCOMPARE(fenetre()->focusWidget(), champ("txtInsee"));
    QTest::keyClicks(champ("txtInsee"), QStringLiteral("35238"));
    // Return in the number box moves to the name box without validating.
    QTest::keyClick(champ("txtInsee"), Qt::Key_Return);
    QCOMPARE(fenetre()->focusWidget(), champ("txtLibelle"));
    QTest::keyClicks(champ("txtLibelle"), QStringLiteral("Rennes"));
    // Keypad Enter in the name box moves to Valider, still without storing anything or showing a
    // message.
    QTest::keyClick(champ("txtLibelle"), Qt::Key_Enter);
    QCOMPARE(fenetre()->focusWidget(), bouton(2));
    QVERIFY(m_contexte->base.communes().valeur().isEmpty()); // nothing pressed
    QVERIFY(Scripts::messages().demandes().isEmpty());
    // Enter once more presses Valider: number, Enter, name, Enter, Enter adds the commune.
    QSignalSpy ajouts(fenetre(), &frmCommunes::communeAjoutee);
    QTest::keyClick(bouton(2), Qt::Key_Return);
    QCOMPARE(ajouts.size(), 1);
    QCOMPARE(m_contexte->base.communeParNumero(QStringLiteral("35238"))->libelle,
             QStringLiteral("Rennes"));
    QVERIFY(!fenetre()->enAjout());
    // After the addition the focus goes back to Ajouter.
    QCOMPARE(fenetre()->focusWidget(), bouton(0));
    QVERIFY(Scripts::messages().demandes().isEmpty());
    // Enter on Ajouter starts the next one.
    QTest::keyClick(bouton(0), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(fenetre()->enAjout());
    QCOMPARE(fenetre()->focusWidget(), champ("txtInsee"));

    // The application path is set to the temporary folder, which holds only the database file, so
    // F1 finds no help file and reports it.
    DefinirCheminApplication(m_dossier->path());
    QTest::keyClick(champ("txtLibelle"), Qt::Key_F1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(Scripts::messages().derniere().texte.startsWith(
        QStringLiteral("Fichier d'aide [communes.htm] introuvable.")));

    // Escape closes the dialog as rejected.
    QTest::keyClick(champ("txtLibelle"), Qt::Key_Escape);
    QVERIFY(!fenetre()->isVisible());
    QCOMPARE(fenetre()->result(), int(QDialog::Rejected));
}

// main takes the returned object into a unique_ptr and needs only this function's declaration.
QObject* creerTestFrmCommunes()
{
    return new TestFrmCommunes;
}
#include "tst_frmcommunes.moc"
