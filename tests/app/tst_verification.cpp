// SPDX-License-Identifier: GPL-3.0-or-later
#include "relais.h"
#include "serveur.h"
#include "soutien.h"

#include "app/verification.h"
#include "platform/attente.h"
#include "settingswindow/menuparametres.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Verification;

class TestVerification : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after every test slot, so each case starts with
    // Soutien::debutTest and ends with Soutien::finTest, even when a QCOMPARE has left the slot
    // early.
    void init() { Soutien::debutTest(); }
    void cleanup()
    {
        // The two server tests shorten the wait with Attente::definirDelai(300). Setting it back
        // here, before finTest, keeps any later test from inheriting the short wait, whether or
        // not the test passed.
        Attente::definirDelai(15000);
        Soutien::finTest();
    }

    void dates_data();
    void dates();
    void regleActivation_data();
    void regleActivation();
    void numerosCommune_data();
    void numerosCommune();
    void numerotation();
    void nomsFichiers();
    void fichierTrouveSansCasse();
    void extensions_data();
    void extensions();
    void deuxVerificateurs();
    void coupuresAuMomentDEnregistrer();
    void numeroRedonneApresUnCommitPerdu();
};

void TestVerification::dates_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("etat");
    // The rows cover every EtatDate outcome. An empty text gives Vide, impossible calendar dates
    // or words give Invalide, "1/2/2003" (8 characters) gives Longueur, and separators other than
    // "/" or a leading blank give Caracteres. The two 29 February rows show that leap years are
    // checked: 2004 passes and 2003 fails.
    QTest::newRow("valide") << "12/05/2003" << int(EtatDate::Valide);
    QTest::newRow("29 février bissextile") << "29/02/2004" << int(EtatDate::Valide);
    QTest::newRow("vide") << "" << int(EtatDate::Vide);
    QTest::newRow("31 février") << "31/02/2003" << int(EtatDate::Invalide);
    QTest::newRow("29 février non bissextile") << "29/02/2003" << int(EtatDate::Invalide);
    QTest::newRow("mois 13") << "01/13/2003" << int(EtatDate::Invalide);
    QTest::newRow("texte") << "demain" << int(EtatDate::Invalide);
    QTest::newRow("court") << "1/2/2003" << int(EtatDate::Longueur);
    QTest::newRow("tirets") << "12-05-2003" << int(EtatDate::Caracteres);
    QTest::newRow("points") << "12.05.2003" << int(EtatDate::Caracteres);
    // " 1/05/2003" has ten characters like a valid date, so only its blank can be faulted; it is
    // expected as Caracteres rather than Longueur.
    QTest::newRow("blanc devant") << " 1/05/2003" << int(EtatDate::Caracteres);
}

void TestVerification::dates()
{
    QFETCH(QString, texte);
    QFETCH(int, etat);
    // The enum is compared as int so that the data column stays a plain int and QCOMPARE needs no
    // printer for EtatDate.
    QCOMPARE(int(verifierDate(texte)), etat);
}

void TestVerification::regleActivation_data()
{
    QTest::addColumn<bool>("choisie");
    QTest::addColumn<QString>("insee");
    QTest::addColumn<QString>("folio");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("actif");
    // In these rows, selectionComplete needs a chosen commune, a non-empty number, date and name,
    // and a folio of six characters. "AB12  " passes because its trailing blanks count toward the
    // six, while "AB123" fails with five.
    QTest::newRow("complet") << true << "35238" << "AB1234" << "01/01/2026" << "Jean" << true;
    QTest::newRow("5 caractères") << true << "35238" << "AB123" << "01/01/2026" << "Jean" << false;
    QTest::newRow("blancs comptés") << true << "35238" << "AB12  " << "01/01/2026" << "Jean" << true;
    QTest::newRow("sans commune") << false << "35238" << "AB1234" << "01/01/2026" << "Jean" << false;
    QTest::newRow("sans insee") << true << "" << "AB1234" << "01/01/2026" << "Jean" << false;
    QTest::newRow("sans date") << true << "35238" << "AB1234" << "" << "Jean" << false;
    QTest::newRow("sans nom") << true << "35238" << "AB1234" << "01/01/2026" << "" << false;
}

void TestVerification::regleActivation()
{
    QFETCH(bool, choisie);
    QFETCH(QString, insee);
    QFETCH(QString, folio);
    QFETCH(QString, date);
    QFETCH(QString, nom);
    QFETCH(bool, actif);
    QCOMPARE(selectionComplete(choisie, insee, folio, date, nom), actif);
}

void TestVerification::numerosCommune_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("accepte");
    // numeroCommuneAcceptable is expected to take five or six digits, a Corsican 2A or 2B prefix
    // in either case, and blanks around the number. It refuses a letter anywhere else and a
    // four-digit number.
    QTest::newRow("5 chiffres") << "35238" << true;
    QTest::newRow("6 chiffres") << "971101" << true;
    QTest::newRow("Corse 2A") << "2A004" << true;
    QTest::newRow("Corse 2b") << "2b004" << true;
    QTest::newRow("lettre ailleurs") << "35A23" << false;
    QTest::newRow("trop court") << "3523" << false;
    QTest::newRow("blancs autour") << " 35238 " << true;
}

void TestVerification::numerosCommune()
{
    QFETCH(QString, numero);
    QFETCH(bool, accepte);
    QCOMPARE(numeroCommuneAcceptable(numero), accepte);
}

void TestVerification::numerotation()
{
    // formatNumero pads to five digits and leaves longer numbers whole (123456 stays six digits).
    // identifiantAnomalie joins the commune and the padded number with a hyphen. valeurNumerique
    // reads "00013" back as 13 and gives 0 for a null string.
    QCOMPARE(formatNumero(13), QStringLiteral("00013"));
    QCOMPARE(formatNumero(0), QStringLiteral("00000"));
    QCOMPARE(formatNumero(123456), QStringLiteral("123456"));
    QCOMPARE(identifiantAnomalie(QStringLiteral("35238"), 13), QStringLiteral("35238-00013"));
    QCOMPARE(valeurNumerique(QStringLiteral("00013")), 13);
    QCOMPARE(valeurNumerique(QString()), 0);
}

void TestVerification::nomsFichiers()
{
    // fichierAnomalie must put exactly one slash between folder and name, whether or not the
    // folder ends in one; the root "/" must not become "//".
    const QString attendu = QStringLiteral("/anomalies/35238-00013.pdf");
    QCOMPARE(fichierAnomalie("/anomalies", "35238", "00013", "pdf"), attendu);
    QCOMPARE(fichierAnomalie("/anomalies/", "35238", "00013", "pdf"), attendu);
    QCOMPARE(fichierAnomalie("/", "35238", "00013", "pdf"), QStringLiteral("/35238-00013.pdf"));
}

void TestVerification::fichierTrouveSansCasse()
{
    QTemporaryDir dossier;
    // The file is created with an upper-case extension so that the lookups below, made with "pdf",
    // can only succeed by ignoring case.
    QFile f(dossier.filePath("35238-00013.PDF"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // f.fileName() keeps the on-disk capitals, so the comparison also shows that the real file
    // name is returned, not one rebuilt from the extension asked for. A trailing slash on the
    // folder changes nothing.
    QCOMPARE(trouverFichierAnomalie(dossier.path(), "35238", "00013", "pdf"), f.fileName());
    QCOMPARE(trouverFichierAnomalie(dossier.path() + "/", "35238", "00013", "pdf"), f.fileName());
    // Another number, another extension, or a folder that does not exist must each give an empty
    // string rather than a path.
    QVERIFY(trouverFichierAnomalie(dossier.path(), "35238", "00014", "pdf").isEmpty());
    QVERIFY(trouverFichierAnomalie(dossier.path(), "35238", "00013", "doc").isEmpty());
    QVERIFY(trouverFichierAnomalie(dossier.filePath("absent"), "35238", "00013", "pdf").isEmpty());
}

void TestVerification::extensions_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QString>("extension");
    // nettoyerExtension is expected to trim blanks, remove every dot wherever it sits, keep the
    // case, and keep other characters such as "*".
    QTest::newRow("point et majuscules") << ".PDF" << "PDF";
    QTest::newRow("blancs") << "  pdf " << "pdf";
    QTest::newRow("points partout") << "p.d.f." << "pdf";
    QTest::newRow("étoile gardée") << "*.pdf" << "*pdf";
}

void TestVerification::extensions()
{
    QFETCH(QString, saisie);
    QFETCH(QString, extension);
    QCOMPARE(MenuParametres::nettoyerExtension(saisie), extension);
}


namespace
{

// The checker's choice of a plan of L'Hermitage.
VerificationEnCours::Selection selection(const char* folio, const char* nom)
{
    // Every selection uses the same commune number and date, so two checkers passing the same
    // folio meet on one plan. The plan key used later is the commune number followed by the folio,
    // for example "35238ZZ0002".
    return VerificationEnCours::Selection{QStringLiteral("35238"), QString::fromLatin1(folio),
                                          QStringLiteral("13/12/2026"), QString::fromLatin1(nom),
                                          QStringLiteral("L'Hermitage")};
}

// What a program that takes no hold leaves: no row in the holds' table.
bool supprimerDetentions(const QString& chemin)
{
    // The inner block destroys the QSqlDatabase handle before removeDatabase is called, which Qt
    // needs to drop a named connection cleanly. The function returns false if the file fails to
    // open or the DELETE fails.
    bool fait = false;
    {
        // A dedicated connection name keeps this short-lived connection apart from Qt's default
        // connection.
        QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sans-detention"));
        b.setDatabaseName(chemin);
        fait = b.open() && QSqlQuery(b).exec(QStringLiteral("DELETE FROM verifications"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sans-detention"));
    return fait;
}

} // namespace

// Two checkers sharing one database: the plan belongs to the first until recorded or left.
void TestVerification::deuxVerificateurs()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("partagee.mdb"));
    // Both BaseDonnees objects open the same file, so a hold taken through one is seen through the
    // other.
    QVERIFY(BaseDonnees::creer(chemin));
    BaseDonnees baseA, baseB;
    QVERIFY(baseA.ouvrir(chemin));
    QVERIFY(baseB.ouvrir(chemin));
    QVERIFY(baseA.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
    VerificationEnCours a(baseA), b(baseB);
    using Debut = VerificationEnCours::Debut;

    // The first checker takes the plan and creates one anomaly. This anomaly is the one that the
    // commune count at the end of the test still shows.
    QCOMPARE(a.commencer(selection("ZZ0001", "Alain Durand")), Debut::Commencee);
    QCOMPARE(a.creerAnomalie(), VerificationEnCours::Creation::Creee);
    // The lower-case folio runs into the same hold, so folios are matched without regard to case.
    // detenteur then names the checker who holds the plan.
    QCOMPARE(b.commencer(selection("zz0001", "Claire Martin")), Debut::PlanTenu);
    QCOMPARE(b.detenteur().verificateur, QStringLiteral("Alain Durand"));
    // Passing true does not take a plan whose holder is still active. The refused checker stays in
    // plan selection.
    QCOMPARE(b.commencer(selection("ZZ0001", "Claire Martin"), true), Debut::PlanTenu);
    QCOMPARE(b.mode(), VerificationEnCours::Mode::SelectionPlan);
    QCOMPARE(a.enregistrer(), VerificationEnCours::Enregistrement::Enregistre);
    // Once the plan is recorded, a new start reports it as already verified instead of held.
    QCOMPARE(b.commencer(selection("ZZ0001", "Claire Martin")), Debut::DejaVerifie);

    // Left without recording: the other checker may take it.
    QCOMPARE(a.commencer(selection("ZZ0002", "Alain Durand")), Debut::Commencee);
    // abandonner releases the hold without recording, which is why the second checker can then
    // start the same plan.
    QVERIFY(a.abandonner());
    QCOMPARE(b.commencer(selection("ZZ0002", "Claire Martin")), Debut::Commencee);

    // Taken over while its holder looked gone (its heartbeat still for the silence): the
    // first checker's writes find it another's, write nothing and end that verification.
    qint64 horloge = 0;
    // The first connection's monotone clock is replaced by a counter moved by hand, so the
    // holder's silence is reached without waiting. The second connection keeps the real clock.
    Ordinateur ici = Ordinateur::local();
    ici.monotone = [&horloge] { return horloge; };
    baseA.definirPoste(ici);
    // At counter 0 the hold is fresh, giving PlanTenu. After the counter moves by
    // Detentions::SilenceMs, the holder counts as silent and PlanDelaisse is returned. Only the
    // confirmed call with true then takes the plan over.
    QCOMPARE(a.commencer(selection("ZZ0002", "Alain Durand")), Debut::PlanTenu);
    horloge += Detentions::SilenceMs;
    QCOMPARE(a.commencer(selection("ZZ0002", "Alain Durand")), Debut::PlanDelaisse);
    QCOMPARE(a.commencer(selection("ZZ0002", "Alain Durand"), true), Debut::Commencee);
    // The displaced checker's next write finds the plan held by someone else. It returns
    // PlanPerdu, names the new holder in erreur, and drops back to plan selection. The anomaly
    // list read through baseB proves that nothing was written.
    QCOMPARE(b.creerAnomalie(), VerificationEnCours::Creation::PlanPerdu);
    QVERIFY2(b.erreur().contains(QStringLiteral("maintenant en cours de vérification par Alain Durand")),
             qPrintable(b.erreur()));
    QCOMPARE(b.mode(), VerificationEnCours::Mode::SelectionPlan);
    QVERIFY(baseB.anomaliesDuPlan(QStringLiteral("35238ZZ0002"))->isEmpty());
    QVERIFY(a.abandonner());
    QCOMPARE(b.commencer(selection("ZZ0002", "Claire Martin")), Debut::Commencee);

    // Recorded under a checker's feet by a program that takes no hold: no anomaly joins
    // it, the count stays right.
    QVERIFY(supprimerDetentions(chemin));
    QVERIFY(baseA.enregistrerPlan(Plan{QStringLiteral("35238ZZ0002"), QDate(2026, 12, 13),
                                       QStringLiteral("35238"), QStringLiteral("Alain Durand"), 0}));
    // creerAnomalie must see the plan as recorded and refuse. The plan keeps 0 anomalies and an
    // empty list, and the commune still counts only the 1 anomaly from the first plan.
    QCOMPARE(b.creerAnomalie(), VerificationEnCours::Creation::DejaVerifie);
    QCOMPARE(baseB.planParCle(QStringLiteral("35238ZZ0002"))->anomalies, qint16(0));
    QVERIFY(baseB.anomaliesDuPlan(QStringLiteral("35238ZZ0002"))->isEmpty());
    QCOMPARE(baseB.communeParNumero(QStringLiteral("35238"))->anomalies, qint16(1));
}

// A link cut, or gone silent, just as an anomaly or the plan is recorded: each outcome is
// checked on the server, the verification counts each anomaly once, and the commune's
// counters grow once.
void TestVerification::coupuresAuMomentDEnregistrer()
{
    const QString serveur = Serveur::adresse();
    // The two server tests need a live server whose address Serveur::adresse gives; without one
    // they are skipped rather than failed. Serveur::vider followed by creer gives a fresh schema
    // on every run.
    if (serveur.isEmpty())
        QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
    QVERIFY(Serveur::vider(serveur));
    QVERIFY(BaseDonnees::creer(serveur));
    Relais relais(Relais::socketDe(serveur));
    BaseDonnees base;
    // Only this connection goes through relais. Its guetter arms a cut or a silence at the next
    // "COMMIT", either before or after that statement reaches the server.
    QVERIFY(base.ouvrir(Relais::adresseParRelais(serveur, relais.port())));
    QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
    VerificationEnCours verification(base);
    QCOMPARE(verification.commencer(selection("ZZ0001", "Alain Durand")),
             VerificationEnCours::Debut::Commencee);
    using Creation = VerificationEnCours::Creation;
    using M = Relais::Moment;
    using C = Relais::Maniere;
    // The short wait makes a silent link be given up quickly; cleanup restores the longer one.
    Attente::definirDelai(300);

    // Cut before the server got the COMMIT: nothing stored, the number is free again.
    relais.guetter("COMMIT", M::Avant, C::Coupure);
    // With the cut before the COMMIT, the call returns Echec with a message that nothing was
    // stored. The retry then gets 00001, because the lost attempt never used that number, and avis
    // stays empty because there is nothing to report about the earlier attempt.
    QCOMPARE(verification.creerAnomalie(), Creation::Echec);
    QVERIFY2(verification.erreur().contains(QStringLiteral("rien n'a été enregistré")),
             qPrintable(verification.erreur()));
    QCOMPARE(verification.creerAnomalie(), Creation::Creee);
    QCOMPARE(verification.derniereAnomalie(), QStringLiteral("35238-00001"));
    QVERIFY(verification.avis().isEmpty());

    // Silent once the server had it, the checker giving up: not known until the next try,
    // which finds the anomaly stored and hands it back instead of numbering another.
    Scripts::messages().ajouter(Reponse::Non);
    relais.guetter("COMMIT", M::Apres, C::Silence);
    QCOMPARE(verification.creerAnomalie(), Creation::Echec);
    QVERIFY2(verification.erreur().contains(QStringLiteral("l'on ne sait pas encore")),
             qPrintable(verification.erreur()));
    QCOMPARE(verification.anomaliesPlan(), 1);
    QCOMPARE(verification.creerAnomalie(), Creation::Creee);
    QCOMPARE(verification.derniereAnomalie(), QStringLiteral("35238-00002"));
    QVERIFY2(verification.avis().contains(QStringLiteral("il a bien été fait, une seule fois")),
             qPrintable(verification.avis()));
    QCOMPARE(verification.anomaliesPlan(), 2);

    // The recording cut once the server had it: found recorded at once.
    relais.guetter("COMMIT", M::Apres, C::Coupure);
    // A cut after the plan's COMMIT reaches the server is found recorded at once. The commune
    // shows 2 anomalies, 1 folio, and 1 folio with anomalies, so neither retry counted anything
    // twice.
    QCOMPARE(verification.enregistrer(), VerificationEnCours::Enregistrement::Enregistre);
    QVERIFY(!verification.avis().isEmpty());
    QCOMPARE(verification.anomaliesPlan(), 2);
    const Lecture<Commune> commune = base.communeParNumero(QStringLiteral("35238"));
    QVERIFY(commune.estTrouve());
    QCOMPARE(commune->anomalies, qint16(2));
    QCOMPARE(commune->nombreFolios, qint16(1));
    QCOMPARE(commune->foliosAnomalies, 1);
    QCOMPARE(base.anomalies()->size(), 2);
}

// A COMMIT swallowed on the way, the checker giving up, the server rolling the write back;
// another checker is then given the same number on another plan. The first checker's next
// try looks for its own write, not for the number: not found, a new number is given, and no
// anomaly is lost or counted for the wrong plan.
void TestVerification::numeroRedonneApresUnCommitPerdu()
{
    const QString serveur = Serveur::adresse();
    if (serveur.isEmpty())
        QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
    QVERIFY(Serveur::vider(serveur));
    QVERIFY(BaseDonnees::creer(serveur));
    Relais relais(Relais::socketDe(serveur));
    BaseDonnees baseA, baseB;
    QVERIFY(baseA.ouvrir(Relais::adresseParRelais(serveur, relais.port())));
    // baseB opens the server directly, so the armed silence affects only the first checker.
    QVERIFY(baseB.ouvrir(serveur));
    QVERIFY(baseA.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
    VerificationEnCours alice(baseA), bob(baseB);
    using Creation = VerificationEnCours::Creation;
    QCOMPARE(alice.commencer(selection("ZZ0001", "Alice")), VerificationEnCours::Debut::Commencee);
    QCOMPARE(bob.commencer(selection("ZZ0002", "Bob")), VerificationEnCours::Debut::Commencee);
    // The first anomaly on plan ZZ0001 takes number 00001 normally.
    QCOMPARE(alice.creerAnomalie(), Creation::Creee);

    Attente::definirDelai(300);
    Scripts::messages().ajouter(Reponse::Non);
    // The silence comes before the COMMIT, so the server never commits. The transaction stays open
    // while the scripted Non gives up the wait, and erreur says the outcome is not yet known.
    relais.guetter("COMMIT", Relais::Moment::Avant, Relais::Maniere::Silence);
    QCOMPARE(alice.creerAnomalie(), Creation::Echec);
    QVERIFY2(alice.erreur().contains(QStringLiteral("l'on ne sait pas encore")), qPrintable(alice.erreur()));
    // The server ends the transaction left open (its idle time-out).
    QVERIFY(Serveur::executer(serveur, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                      "WHERE state LIKE 'idle in transaction%'")));
    QCOMPARE(bob.creerAnomalie(), Creation::Creee);
    QCOMPARE(bob.derniereAnomalie(), QStringLiteral("35238-00002"));

    // The first checker's retry looks for its own lost write, finds none, and takes 00003 with no
    // notice. Its plan counts 2 anomalies both before and after recording.
    QCOMPARE(alice.creerAnomalie(), Creation::Creee);
    QCOMPARE(alice.derniereAnomalie(), QStringLiteral("35238-00003"));
    QVERIFY2(alice.avis().isEmpty(), qPrintable(alice.avis()));
    QCOMPARE(alice.anomaliesPlan(), 2);
    QCOMPARE(alice.enregistrer(), VerificationEnCours::Enregistrement::Enregistre);
    QCOMPARE(alice.anomaliesPlan(), 2);
    QStringList numeros;
    // Reading through the direct connection keeps the relay out of the final check. Plan ZZ0001
    // must hold 00001 and 00003, and plan ZZ0002 only its one anomaly.
    const Lecture<QList<Anomalie>> lues = baseB.anomaliesDuPlan(QStringLiteral("35238ZZ0001"));
    for (const Anomalie& a : *lues)
        numeros << a.numero;
    QCOMPARE(numeros, (QStringList{QStringLiteral("35238-00001"), QStringLiteral("35238-00003")}));
    QCOMPARE(baseB.anomaliesDuPlan(QStringLiteral("35238ZZ0002"))->size(), 1);
}

#include "tst_verification.moc"

QObject* creerTestVerification()
{
    // The test class is declared only in this file, so a runner gets its object through this
    // function and owns what is returned.
    return new TestVerification;
}
