// SPDX-License-Identifier: GPL-3.0-or-later
#include "pilote.h"
#include "soutien.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "correction/frmcorrection.h"
#include "platform/messages.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test starts from an empty database file in a fresh temporary folder, built by init and
// removed by cleanup.
class TestFrmCorrection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void compteurs_data();
    void compteurs();
    void nonNeChangeRien();
    void verifieDeNouveauEntreTemps();
    void clePourcent();
    void planIntrouvable();
    void libelles();
    void communeIllisible();
    void echecDeLaTransaction();
    void touches();

private:
    void commune(const QString& numero, const QString& libelle, int anomalies, int folios,
                 int foliosAnomalies);
    void planAvecAnomalies(const QString& commune, const QString& numeroPlan, int anomalies,
                           int premierNumero = 1);
    std::unique_ptr<frmCorrection> fenetre(const QString& commune, const QString& plan,
                                           const QString& nom = QStringLiteral("Rennes"));
    QString info(frmCorrection* f, int index);

    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<Contexte> m_contexte;
    QString m_chemin;
};

void TestFrmCorrection::init()
{
    // Creates the database file in the temporary folder and opens it through the context the
    // window will use.
    Soutien::debutTest();
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_contexte = std::make_unique<Contexte>();
    m_chemin = m_dossier->filePath(QStringLiteral("planorama.mdb"));
    QVERIFY(BaseDonnees::creer(m_chemin));
    QVERIFY(m_contexte->base.ouvrir(m_chemin));
}

void TestFrmCorrection::cleanup()
{
    // The context goes first, before the folder that holds its database file.
    m_contexte.reset();
    m_dossier.reset();
    Soutien::finTest();
}

// Adds the commune, then writes its counters: anomalies, plans, and plans with anomalies.
void TestFrmCorrection::commune(const QString& numero, const QString& libelle, int anomalies,
                                int folios, int foliosAnomalies)
{
    QVERIFY(m_contexte->base.ajouterCommune(numero, libelle));
    QVERIFY(m_contexte->base.ecrireCompteurs(numero, Compteurs{anomalies, folios, foliosAnomalies}));
}

// Records a plan keyed by commune + number, with `anomalies` anomalies numbered from
// `premierNumero`, so two plans of one commune get distinct numbers.
void TestFrmCorrection::planAvecAnomalies(const QString& commune, const QString& numeroPlan,
                                          int anomalies, int premierNumero)
{
    // The commune is read before anything is written, so its counters can be written back
    // unchanged afterwards.
    const auto ville = m_contexte->base.communeParNumero(commune);
    QVERIFY(ville.estTrouve());
    Plan plan;
    plan.nom = commune + numeroPlan;
    plan.commune = commune;
    plan.date = QDate(2024, 3, 5);
    plan.verificateur = QStringLiteral("D'Arc");
    plan.anomalies = qint16(anomalies);
    for (int i = 0; i < anomalies; ++i) {
        // Numbers are padded to five digits: commune 35238 with premierNumero 20 gives
        // "35238-00020", "35238-00021", and so on.
        Anomalie anomalie{commune + QStringLiteral("-%1").arg(premierNumero + i, 5, 10, QLatin1Char('0')),
                          ville->libelle, plan.nom, plan.date, plan.verificateur, commune};
        QVERIFY(m_contexte->base.insererAnomalie(anomalie));
    }
    // Keeps the commune's counters as they are.
    QCOMPARE(m_contexte->base.enregistrerPlan(plan).etat(), EtatEcriture::Reussie);
    QVERIFY(m_contexte->base.ecrireCompteurs(
        commune, Compteurs{ville->anomalies, ville->nombreFolios, ville->foliosAnomalies}));
}

// The commune name defaults to Rennes; the window reads the plan when it is built.
std::unique_ptr<frmCorrection> TestFrmCorrection::fenetre(const QString& commune,
                                                          const QString& plan, const QString& nom)
{
    return std::make_unique<frmCorrection>(*m_contexte, commune, plan, nom);
}

// Text of the label lblInfo_<index>; 0 holds the plan key, 1 the commune, 2 the checker, 3 the
// anomalies, 4 the date.
QString TestFrmCorrection::info(frmCorrection* f, int index)
{
    return Soutien::controle<QLabel>(f, QStringLiteral("lblInfo_%1").arg(index))->text();
}

void TestFrmCorrection::compteurs_data()
{
    QTest::addColumn<QList<int>>("avant");      // anomalies, plans, plans with anomalies
    QTest::addColumn<int>("anomaliesPlan");
    QTest::addColumn<QList<int>>("apres");
    // Correcting a plan with 4 anomalies: 30 - 4 = 26 anomalies, 12 - 1 = 11 plans, 7 - 1 = 6
    // plans with anomalies.
    QTest::newRow("plan à 4 anomalies") << QList<int>{30, 12, 7} << 4 << QList<int>{26, 11, 6};
    // A plan without anomalies lowers only the plan count; the count of plans with anomalies stays
    // 7.
    QTest::newRow("plan sans anomalie") << QList<int>{30, 12, 7} << 0 << QList<int>{30, 11, 7};
    QTest::newRow("dernier plan") << QList<int>{3, 1, 1} << 3 << QList<int>{0, 0, 0};
}

void TestFrmCorrection::compteurs()
{
    QFETCH(QList<int>, avant);
    QFETCH(int, anomaliesPlan);
    QFETCH(QList<int>, apres);

    commune(QStringLiteral("35238"), QStringLiteral("Rennes"), avant[0], avant[1], avant[2]);
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("005501"), anomaliesPlan);
    // A second plan, numbered from 20, must come through the correction untouched.
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("005502"), 2, 20);

    auto f = fenetre(QStringLiteral("35238"), QStringLiteral("005501"));
    QVERIFY(f->planTrouve());
    QSignalSpy corrige(f.get(), &frmCorrection::planCorrige);
    // Queues the answer for the next message box; the click below asks the confirmation question.
    Scripts::messages().ajouter(Reponse::Oui);
    Soutien::bouton(f.get(), QStringLiteral("cmdCorriger"))->click();

    // Only the confirmation is asked: no other message follows a successful correction.
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Confirmez la correction du plan selectionné en cliquant sur le bouton OUI."));
    // A notice with Yes and No: the information icon, not the question's.
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(Scripts::messages().derniere().boutons, (QList<Reponse>{Reponse::Oui, Reponse::Non}));
    QCOMPARE(Scripts::messages().derniere().defaut, Reponse::Oui);
    QCOMPARE(corrige.size(), 1);
    QCOMPARE(f->result(), int(QDialog::Accepted));

    const auto ville = m_contexte->base.communeParNumero(QStringLiteral("35238"));
    QCOMPARE(ville->anomalies, apres[0]);
    QCOMPARE(ville->nombreFolios, apres[1]);
    QCOMPARE(ville->foliosAnomalies, apres[2]);
    // Only the corrected plan and its anomalies are removed; the other plan keeps its two.
    QVERIFY(!m_contexte->base.planExiste(QStringLiteral("35238005501")).valeur());
    QVERIFY(m_contexte->base.planExiste(QStringLiteral("35238005502")).valeur());
    const auto anomalies = m_contexte->base.anomalies().valeur();
    QCOMPARE(anomalies.size(), 2);
    for (const Anomalie& a : anomalies)
        QCOMPARE(a.plan, QStringLiteral("35238005502"));
}

void TestFrmCorrection::nonNeChangeRien()
{
    commune(QStringLiteral("35238"), QStringLiteral("Rennes"), 30, 12, 7);
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("005501"), 4);
    auto f = fenetre(QStringLiteral("35238"), QStringLiteral("005501"));
    QSignalSpy corrige(f.get(), &frmCorrection::planCorrige);
    // Answering No leaves the window rejected, with no signal and nothing written.
    Scripts::messages().ajouter(Reponse::Non);
    Soutien::bouton(f.get(), QStringLiteral("cmdCorriger"))->click();

    QCOMPARE(corrige.size(), 0);
    QCOMPARE(f->result(), int(QDialog::Rejected));
    QVERIFY(m_contexte->base.planExiste(QStringLiteral("35238005501")).valeur());
    QCOMPARE(m_contexte->base.anomalies().valeur().size(), 4);
    const auto ville = m_contexte->base.communeParNumero(QStringLiteral("35238"));
    QCOMPARE(ville->anomalies, 30);
    QCOMPARE(ville->nombreFolios, 12);
    QCOMPARE(ville->foliosAnomalies, 7);
}

// Withdrawn and recorded again by other checkers while the window was open: the new
// verification is not what the checker was shown, and is kept.
void TestFrmCorrection::verifieDeNouveauEntreTemps()
{
    commune(QStringLiteral("35238"), QStringLiteral("Rennes"), 30, 12, 7);
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("005501"), 4);
    auto f = fenetre(QStringLiteral("35238"), QStringLiteral("005501"));
    // The plan is corrected directly in the base while the window is open, then recorded again
    // with one anomaly, numbered from 40.
    QVERIFY(m_contexte->base.corrigerPlan(QStringLiteral("35238005501"), QStringLiteral("35238")));
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("005501"), 1, 40);
    QSignalSpy corrige(f.get(), &frmCorrection::planCorrige);
    Scripts::messages().ajouter(Reponse::Oui);
    Soutien::bouton(f.get(), QStringLiteral("cmdCorriger"))->click();

    // The correction is refused with a critical message, and the newer record with its single
    // anomaly stays.
    QCOMPARE(corrige.size(), 0);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY2(Scripts::messages().derniere().texte.contains(QStringLiteral("vérifié de nouveau depuis son affichage")),
             qPrintable(Scripts::messages().derniere().texte));
    QCOMPARE(m_contexte->base.planParCle(QStringLiteral("35238005501"))->anomalies, qint16(1));
    QCOMPARE(m_contexte->base.anomalies().valeur().size(), 1);
}

void TestFrmCorrection::clePourcent()
{
    // Three keys that differ only by a character that is a wildcard in SQL LIKE.
    commune(QStringLiteral("35238"), QStringLiteral("Rennes"), 3, 3, 3);
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("AB%001"), 1, 1);
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("AB1001"), 1, 2);
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("AB_001"), 1, 3);

    auto f = fenetre(QStringLiteral("35238"), QStringLiteral("AB%001"));
    QVERIFY(f->planTrouve());
    Scripts::messages().ajouter(Reponse::Oui);
    Soutien::bouton(f.get(), QStringLiteral("cmdCorriger"))->click();

    // Correcting "AB%001" removes that plan alone; "AB1001" and "AB_001" stay with one anomaly
    // each.
    QVERIFY(!m_contexte->base.planExiste(QStringLiteral("35238AB%001")).valeur());
    QVERIFY(m_contexte->base.planExiste(QStringLiteral("35238AB1001")).valeur());
    QVERIFY(m_contexte->base.planExiste(QStringLiteral("35238AB_001")).valeur());
    QCOMPARE(m_contexte->base.anomalies().valeur().size(), 2);
}

void TestFrmCorrection::planIntrouvable()
{
    commune(QStringLiteral("35238"), QStringLiteral("Rennes"), 0, 1, 0);
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("005501"), 0);
    // A wildcard typed by the user is a plain character.
    for (const QString& numero : {QStringLiteral("005502"), QStringLiteral("0055%"),
                                  QStringLiteral("00550_"), QString()}) {
        auto f = fenetre(QStringLiteral("35238"), numero);
        QVERIFY2(!f->planTrouve(), qPrintable(numero));
        // A plan that is not found leaves the key label empty.
        QVERIFY(info(f.get(), 0).isEmpty());
    }
    QVERIFY(m_contexte->base.planExiste(QStringLiteral("35238005501")).valeur());
}

void TestFrmCorrection::libelles()
{
    // The commune number contains a letter, so case matters for it.
    commune(QStringLiteral("2A004"), QStringLiteral("Ajaccio"), 4, 1, 1);
    planAvecAnomalies(QStringLiteral("2A004"), QStringLiteral("AB0001"), 4);
    // Blanks around the main window's fields and a lower-case number still find the plan.
    auto f = fenetre(QStringLiteral(" 2a004 "), QStringLiteral(" ab0001 "), QStringLiteral("  Ajaccio "));
    QVERIFY(f->planTrouve());
    QCOMPARE(f->windowTitle(), QStringLiteral("Correction de plan"));
    QCOMPARE(info(f.get(), 0), QStringLiteral("2A004AB0001"));
    QCOMPARE(info(f.get(), 1), QStringLiteral("Ajaccio"));
    QCOMPARE(info(f.get(), 2), QStringLiteral("D'Arc"));
    QCOMPARE(info(f.get(), 3), QStringLiteral("4"));
    // The date is shown as day/month/year.
    QCOMPARE(info(f.get(), 4), QStringLiteral("05/03/2024"));
}

void TestFrmCorrection::communeIllisible()
{
    commune(QStringLiteral("35238"), QStringLiteral("Rennes"), 30, 12, 7);
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("005501"), 4);
    // The window is built first, so it has already read the commune before the row is deleted.
    auto f = fenetre(QStringLiteral("35238"), QStringLiteral("005501"));
    {
        // Removed by another program: the register refuses a commune with plans.
        QSqlDatabase autre = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test"));
        autre.setDatabaseName(m_chemin);
        QVERIFY(autre.open());
        QVERIFY(QSqlQuery(autre).exec(QStringLiteral("DELETE FROM villes WHERE numero = '35238'")));
        autre.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test"));
    QSignalSpy corrige(f.get(), &frmCorrection::planCorrige);
    Scripts::messages().ajouter(Reponse::Oui);
    Soutien::bouton(f.get(), QStringLiteral("cmdCorriger"))->click();

    // Two messages: the confirmation, then the critical one naming the commune.
    QCOMPARE(Scripts::messages().demandes().size(), 2);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("35238")));
    QCOMPARE(corrige.size(), 0);
    QVERIFY(m_contexte->base.planExiste(QStringLiteral("35238005501")).valeur());
    QCOMPARE(m_contexte->base.anomalies().valeur().size(), 4);
}

void TestFrmCorrection::echecDeLaTransaction()
{
    commune(QStringLiteral("35238"), QStringLiteral("Rennes"), 30, 12, 7);
    // The plan and commune are recorded before the trigger exists, so only the correction meets
    // it.
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("005501"), 4);
    {
        // Another connection makes the deletion of anomalies fail.
        QSqlDatabase autre = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test"));
        autre.setDatabaseName(m_chemin);
        QVERIFY(autre.open());
        QSqlQuery requete(autre);
        // The trigger aborts every deletion from `anomalies`.
        QVERIFY(requete.exec(QStringLiteral(
            "CREATE TRIGGER bloque BEFORE DELETE ON anomalies BEGIN SELECT RAISE(ABORT, 'refus'); END")));
        autre.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test"));

    auto f = fenetre(QStringLiteral("35238"), QStringLiteral("005501"));
    QSignalSpy corrige(f.get(), &frmCorrection::planCorrige);
    Scripts::messages().ajouter(Reponse::Oui);
    Soutien::bouton(f.get(), QStringLiteral("cmdCorriger"))->click();

    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    // The message is a fixed first line followed by the database's error text.
    QVERIFY(Scripts::messages().derniere().texte.startsWith(QStringLiteral("La correction du plan a échoué.\n")));
    // The same correction again meets the same refusal and keeps nothing either.
    QVERIFY(Scripts::messages().derniere().texte.endsWith(
        m_contexte->base.corrigerPlan(QStringLiteral("35238005501"), QStringLiteral("35238")).erreur()));
    QCOMPARE(corrige.size(), 0);
    QCOMPARE(f->result(), int(QDialog::Rejected));
    // Nothing of the correction is kept.
    QVERIFY(m_contexte->base.planExiste(QStringLiteral("35238005501")).valeur());
    QCOMPARE(m_contexte->base.anomalies().valeur().size(), 4);
    // The commune's plan count is also back at 12, so the counter update was not kept either.
    QCOMPARE(m_contexte->base.communeParNumero(QStringLiteral("35238"))->nombreFolios, 12);
}

void TestFrmCorrection::touches()
{
    commune(QStringLiteral("35238"), QStringLiteral("Rennes"), 0, 1, 0);
    planAvecAnomalies(QStringLiteral("35238"), QStringLiteral("005501"), 0);
    auto f = fenetre(QStringLiteral("35238"), QStringLiteral("005501"));
    // Keys reach the window only once it is shown and active.
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    // The application folder is pointed at the temporary folder, which has no help file, so F1
    // reports correction.htm as missing.
    DefinirCheminApplication(m_dossier->path());
    QTest::keyClick(f.get(), Qt::Key_F1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(Scripts::messages().derniere().texte.startsWith(
        QStringLiteral("Fichier d'aide [correction.htm] introuvable.")));
    // Escape closes the window without correcting the plan.
    QTest::keyClick(Soutien::bouton(f.get(), QStringLiteral("cmdCorriger")), Qt::Key_Escape);
    QVERIFY(!f->isVisible());
    QVERIFY(m_contexte->base.planExiste(QStringLiteral("35238005501")).valeur());

    // Enter on the focused Corriger button corrects the plan, after its question.
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    auto* corriger = Soutien::bouton(f.get(), QStringLiteral("cmdCorriger"));
    corriger->setFocus();
    QSignalSpy corrections(f.get(), &frmCorrection::planCorrige);
    Scripts::messages().effacer();
    Scripts::messages().ajouter(Reponse::Oui);
    QTest::keyClick(corriger, Qt::Key_Return);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Confirmez la correction du plan selectionné en cliquant sur le bouton OUI."));
    QCOMPARE(corrections.size(), 1);
    QVERIFY(!m_contexte->base.planExiste(QStringLiteral("35238005501")).valeur());
}

PLANORAMA_TEST_MAIN(TestFrmCorrection)
#include "tst_frmcorrection.moc"
