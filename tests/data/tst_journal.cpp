// SPDX-License-Identifier: GPL-3.0-or-later
// The journal and the copies of a file database: the table made at opening (on a file, and
// on a server when one is started), its pages newest first and its filters, the day's copy
// made once and the daily copies kept to 14, a truncated file given back whole by its
// newest sound copy, and a restore that keeps the current database first.
#include "serveur.h"
#include "soutien.h"

#include "data/basedonnees.h"
#include "data/journal.h"
#include "data/sauvegardes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// Lets QTest data columns and QFETCH carry a FiltreJournal, as pagesEtFiltres_data does.
Q_DECLARE_METATYPE(FiltreJournal)

namespace
{

// A Monday passed as the current moment to the copy functions, so file names and days are known in
// advance: Lundi.addDays(15) gives the name planorama_2026-12-22_08-30-00.mdb.
const QDateTime Lundi(QDate(2026, 12, 7), QTime(8, 30));

// Statements on a file or a server through a connection of the test's own.
bool executer(const QString& base, const QString& texte, const QVariantList& valeurs = {},
              QVariant* resultat = nullptr)
{
    const QString nom = QStringLiteral("test-journal-direct");
    bool ok = true;
    {
        QSqlDatabase b;
        // A server address goes through the program's own connection setup; a file is opened with
        // the SQLite driver directly.
        if (BaseDonnees::estServeur(base)) {
            ok = BaseDonnees::preparerConnexion(base, nom).estReussie();
            // Fetched without opening, so the open below is the only one and its failure is caught
            // in ok.
            b = QSqlDatabase::database(nom, false);
        } else {
            b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
            b.setDatabaseName(base);
        }
        // Each step runs only if every earlier one succeeded, so a failed open skips the statement
        // and the warning reports it.
        ok = ok && b.open();
        QSqlQuery q(b);
        if (valeurs.isEmpty()) {
            ok = ok && q.exec(texte);
        } else {
            // Values are bound by position in list order, matching the ? placeholders of the text.
            ok = ok && q.prepare(texte);
            for (const QVariant& v : valeurs)
                q.addBindValue(v);
            ok = ok && q.exec();
        }
        if (!ok)
            qWarning("%s: %s", qPrintable(texte), qPrintable(q.lastError().text()));
        // resultat is left untouched when the statement returns no row.
        if (ok && resultat && q.next())
            *resultat = q.value(0);
    }
    // The block above ends every handle on the connection before it is removed.
    QSqlDatabase::removeDatabase(nom);
    return ok;
}

qint64 entier(const QString& base, const QString& texte)
{
    QVariant v;
    // -1 when the statement fails; a statement that succeeds with no row leaves v null, which
    // reads as 0.
    return executer(base, texte, {}, &v) ? v.toLongLong() : -1;
}

bool ajouter(const QString& base, const EntreeJournal& e)
{
    // Writes the entry with the text and values Journal::insertion builds for it, bound in order
    // by executer.
    const InstructionJournal i = Journal::insertion(e);
    return executer(base, i.texte, i.valeurs);
}

EntreeJournal entree(ActionJournal action, const QString& verificateur, const QString& commune,
                     const QString& plan = QString())
{
    // Only action, verificateur, commune and plan are set; id and the moment come from the
    // database when the row is written.
    EntreeJournal e;
    e.action = action;
    e.verificateur = verificateur;
    e.commune = commune;
    e.plan = plan;
    return e;
}

// A file database of `plans` plans with two anomalies each.
QString creerBase(const QString& chemin, int plans)
{
    // An empty result tells the caller the database could not be made.
    if (!Soutien::verifier(BaseDonnees::creer(chemin).estReussie(), "database created"))
        return {};
    // One commune, 35238, with all three counters at 0.
    executer(chemin, QStringLiteral("INSERT INTO villes VALUES ('35238', 'Rennes', 0, 0, 0)"));
    // The recursive query yields i from 0 to the bound value minus one: with 3 it yields 0, 1, 2;
    // SELECT 0 always yields a row, so a bound of 0 or 1 yields just 0.
    const QString suite =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) ");
    // Plans 35238AB0000 onward, four digits zero-padded, each with 2 as its last column.
    executer(chemin,
             suite + QStringLiteral("INSERT INTO plans SELECT '35238AB' || printf('%04d', i), "
                                    "'2026-12-01', '35238', 'Dupont', 2 FROM n"),
             {plans});
    // Twice as many anomalies as plans, anomaly i on plan i / 2: with 300 plans, 600 anomalies,
    // two on each plan.
    executer(chemin,
             suite + QStringLiteral("INSERT INTO anomalies SELECT '35238-' || printf('%05d', i), "
                                    "'Rennes', '35238AB' || printf('%04d', i / 2), '2026-12-01', "
                                    "'Dupont', '35238' FROM n"),
             {plans * 2});
    return chemin;
}

// The filters and the rows each keeps, on one engine.
void lignesFiltres(bool serveur)
{
    // Prefixes each row name with its engine and puts serveur first, so both engines share the
    // same filter rows.
    const auto newRow = [serveur](const char* nom) -> QTestData& {
        return QTest::addRow("%s %s", serveur ? "serveur" : "fichier", nom) << serveur;
    };
    // Ids 1 to 7 are the seven entries pagesEtFiltres adds in order; every list is newest first.
    newRow("tout") << FiltreJournal{} << QList<qint64>{7, 6, 5, 4, 3, 2, 1};
    FiltreJournal f;
    // Lower case still matches Dupont (rows 1 and 3) and DUPONT (row 5).
    f.verificateur = QStringLiteral("dupont");
    newRow("vérificateur, casse ignorée") << f << QList<qint64>{5, 3, 1};
    f = {};
    // Matches the 2A004 rows, 2 and 7, whatever the case.
    f.commune = QStringLiteral("2a004");
    newRow("commune") << f << QList<qint64>{7, 2};
    f = {};
    f.action = ActionJournal::PlanRetire;
    newRow("action") << f << QList<qint64>{6, 4};
    f = {};
    // Row 2 at 00:00 on the 2nd and row 5 at 23:59:59 on the 3rd are kept; row 1 on the 1st and
    // row 6 at 00:00 on the 4th are not.
    f.debut = QDate(2026, 12, 2);
    f.fin = QDate(2026, 12, 3);
    newRow("période, bornes comprises") << f << QList<qint64>{5, 4, 3, 2};
    // The period stays; among rows 2 to 5, only row 2 is Martin's and a PlanEnregistre.
    f.verificateur = QStringLiteral("Martin");
    f.action = ActionJournal::PlanEnregistre;
    newRow("tout à la fois") << f << QList<qint64>{2};
    f = {};
    // Taken as a wildcard, % would match Dupont; no row shows it is taken as a plain character.
    f.verificateur = QStringLiteral("D%");
    newRow("% est un caractère") << f << QList<qint64>{};
}

// The test's database: a file in `dossier`, or the server's; empty when no server runs.
QString baseDuTest(bool serveur, const QTemporaryDir& dossier)
{
    // Empty when serveur is set and no server address is known; callers skip on that.
    return serveur ? Serveur::adresse() : dossier.filePath(QStringLiteral("planorama.mdb"));
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void tableFaiteALOuverture_data()
    {
        QTest::addColumn<bool>("serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }
    void tableFaiteALOuverture()
    {
        QFETCH(bool, serveur);
        QTemporaryDir dossier;
        // Server runs use one shared database, so each is emptied before and after.
        const QString base = baseDuTest(serveur, dossier);
        if (base.isEmpty())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        QVERIFY(!serveur || Serveur::vider(base));
        QVERIFY(BaseDonnees::creer(base).estReussie());
        // A database made before the journal: its table is added at the first opening.
        executer(base, QStringLiteral("DROP TABLE IF EXISTS journal"));
        {
            // The block closes b before the test writes through its own connection.
            BaseDonnees b;
            const Ecriture<> ouverte = b.ouvrir(base);
            QVERIFY2(ouverte.estReussie(), qPrintable(ouverte.erreur()));
        }
        QVERIFY(ajouter(base, entree(ActionJournal::CommuneAjoutee, QStringLiteral("Dupont"),
                                     QStringLiteral("35238"))));
        LectureJournal lecture;
        QVERIFY(lecture.ouvrir(base).reussie());
        // No filter, no previous entry, at most 10 rows.
        const Lecture<QList<EntreeJournal>> page = lecture.page({}, nullptr, 10);
        QVERIFY2(page.reussie(), qPrintable(page.erreur()));
        QCOMPARE(page->size(), 1);
        const EntreeJournal& e = page->first();
        QCOMPARE(e.action, ActionJournal::CommuneAjoutee);
        // The station recorded is the one Journal reports for this machine.
        QCOMPARE(e.poste, Journal::posteCourant());
        // The database's clock, read back as local time.
        QVERIFY2(qAbs(e.quand.secsTo(QDateTime::currentDateTime())) < 120,
                 qPrintable(e.quand.toString(Qt::ISODate)));
        lecture.fermer();
        if (serveur)
            QVERIFY(Serveur::vider(base));
    }

    // A database made before the writes carried their mark and the holds their heartbeat:
    // the columns are added at the first opening, and the work goes on.
    void colonnesFaitesALOuverture_data() { tableFaiteALOuverture_data(); }
    void colonnesFaitesALOuverture()
    {
        QFETCH(bool, serveur);
        QTemporaryDir dossier;
        const QString base = baseDuTest(serveur, dossier);
        if (base.isEmpty())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        QVERIFY(!serveur || Serveur::vider(base));
        // Opened once so the full schema exists before parts of it are dropped.
        QVERIFY(BaseDonnees::creer(base).estReussie());
        {
            BaseDonnees b;
            QVERIFY(b.ouvrir(base));
        }
        // The index goes first, as SQLite refuses to drop a column an index uses.
        QVERIFY(executer(base, QStringLiteral("DROP INDEX journal_jeton")));
        QVERIFY(executer(base, QStringLiteral("ALTER TABLE journal DROP COLUMN jeton")));
        if (!serveur)
            QVERIFY(executer(base, QStringLiteral("ALTER TABLE verifications DROP COLUMN battement")));
        // The first pass reopens the cut database and works on it; the second pass only checks
        // that it opens again.
        for (int fois = 0; fois < 2; ++fois) {
            BaseDonnees b;
            const Ecriture<> ouverte = b.ouvrir(base);
            QVERIFY2(ouverte, qPrintable(ouverte.erreur()));
            if (fois == 1)
                continue;
            QVERIFY(b.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
            QVERIFY(b.prendrePlan(QStringLiteral("35238AB0001"), QStringLiteral("Dupont")));
            // Runs the hold upkeep on the reopened database, just after taking a hold.
            b.entretenirDetentions();
            Anomalie a;
            a.insee = QStringLiteral("35238");
            a.plan = QStringLiteral("35238AB0001");
            a.verificateur = QStringLiteral("Dupont");
            QVERIFY(b.creerAnomalie(a));
            // Plan fields in order: name, date, commune, checker, anomaly count.
            QCOMPARE(*b.enregistrerPlan({QStringLiteral("35238AB0001"), QDate(2026, 12, 13),
                                         QStringLiteral("35238"), QStringLiteral("Dupont"), 0}),
                     1);
        }
        QVariant marquees;
        QVERIFY(executer(base, QStringLiteral("SELECT count(*) FROM journal WHERE jeton IS NOT NULL"),
                         {}, &marquees));
        // Two of the journal rows from the first pass carry a mark.
        QCOMPARE(marquees.toInt(), 2);
        if (serveur)
            QVERIFY(Serveur::vider(base));
    }

    // A day's work tells itself, in the transactions of its writes: who, what, and for the
    // correction and the deletion the rows withdrawn; a write refused adds nothing.
    void journeeDeTravail_data() { tableFaiteALOuverture_data(); }
    void journeeDeTravail()
    {
        QFETCH(bool, serveur);
        QTemporaryDir dossier;
        const QString base = baseDuTest(serveur, dossier);
        if (base.isEmpty())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        QVERIFY(!serveur || Serveur::vider(base));
        QVERIFY(BaseDonnees::creer(base).estReussie());
        {
            BaseDonnees b;
            QVERIFY(b.ouvrir(base).estReussie());
            QVERIFY(b.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
            QVERIFY(b.ajouterCommune(QStringLiteral("2A004"), QStringLiteral("Ajaccio")));
            // A duplicate commune is refused and adds no journal row: only two CommuneAjoutee
            // appear below.
            QVERIFY(!b.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
            // Each plan: verification started, one anomaly, plan saved; starting a verification
            // adds no journal row in the list below.
            for (const char* plan : {"35238AB0001", "35238AB0002"}) {
                QVERIFY(b.commencerVerification(QStringLiteral("35238"), QString::fromLatin1(plan),
                                                QStringLiteral("Alice")));
                Anomalie a;
                a.commune = QStringLiteral("Rennes");
                a.plan = QString::fromLatin1(plan);
                a.date = QDate(2026, 12, 13);
                a.verificateur = QStringLiteral("Alice");
                a.insee = QStringLiteral("35238");
                QVERIFY(b.creerAnomalie(a));
                Plan p;
                p.nom = QString::fromLatin1(plan);
                p.date = QDate(2026, 12, 13);
                p.commune = QStringLiteral("35238");
                p.verificateur = QStringLiteral("Alice");
                QVERIFY(b.enregistrerPlan(p));
            }
            // Correcting gives PlanRetire and deleting gives CommuneSupprimee, the last two
            // entries.
            QVERIFY(b.corrigerPlan(QStringLiteral("35238AB0002"), QStringLiteral("35238")));
            QVERIFY(b.supprimerCommune(QStringLiteral("2A004")));
        }
        LectureJournal lecture;
        QVERIFY(lecture.ouvrir(base).reussie());
        // Rows come newest first; prepending puts actions back in the order they were done.
        const Lecture<QList<EntreeJournal>> page = lecture.page({}, nullptr, 100);
        QVERIFY2(page.reussie(), qPrintable(page.erreur()));
        QList<ActionJournal> actions;
        for (const EntreeJournal& e : *page)
            actions.prepend(e.action);
        using A = ActionJournal;
        QCOMPARE(actions, (QList<A>{A::CommuneAjoutee, A::CommuneAjoutee, A::AnomalieCreee,
                                    A::PlanEnregistre, A::AnomalieCreee, A::PlanEnregistre,
                                    A::PlanRetire, A::CommuneSupprimee}));
        // Newest first: 0 CommuneSupprimee, 1 PlanRetire, 2 PlanEnregistre, 3 the second
        // AnomalieCreee.
        const EntreeJournal& retrait = page->at(1);
        QCOMPARE(retrait.plan, QStringLiteral("35238AB0002"));
        // The withdrawn rows name their table and hold anomaly 35238-00002, the one made on plan
        // 35238AB0002.
        QVERIFY2(retrait.details.contains(QLatin1String("\"table\":\"plans\"")) &&
                     retrait.details.contains(QLatin1String("35238-00002")),
                 qPrintable(retrait.details));
        // The deletion's details keep the commune's name.
        QVERIFY(page->first().details.contains(QLatin1String("Ajaccio")));
        QCOMPARE(page->at(3).verificateur, QStringLiteral("Alice"));
        QCOMPARE(page->at(3).anomalie, QStringLiteral("35238-00002"));
        lecture.fermer();
        if (serveur)
            QVERIFY(Serveur::vider(base));
    }

    // Every row once, newest first, whatever the page size; each filter keeps its rows.
    void pagesEtFiltres_data()
    {
        QTest::addColumn<bool>("serveur");
        QTest::addColumn<FiltreJournal>("filtre");
        QTest::addColumn<QList<qint64>>("attendus");
        for (bool serveur : {false, true})
            lignesFiltres(serveur);
    }
    void pagesEtFiltres()
    {
        QFETCH(bool, serveur);
        QFETCH(FiltreJournal, filtre);
        QFETCH(QList<qint64>, attendus);
        QTemporaryDir dossier;
        const QString base = baseDuTest(serveur, dossier);
        if (base.isEmpty())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        QVERIFY(!serveur || Serveur::vider(base));
        QVERIFY(BaseDonnees::creer(base).estReussie());
        {
            BaseDonnees b;
            QVERIFY(b.ouvrir(base).estReussie());
        }
        using A = ActionJournal;
        // Added in this order into a new or emptied table, so ids run 1 to 7 as the filter rows
        // expect.
        const QList<EntreeJournal> lignes = {
            entree(A::PlanEnregistre, QStringLiteral("Dupont"), QStringLiteral("35238")),
            entree(A::PlanEnregistre, QStringLiteral("Martin"), QStringLiteral("2A004")),
            entree(A::AnomalieCreee, QStringLiteral("Dupont"), QStringLiteral("35238")),
            entree(A::PlanRetire, QStringLiteral("Martin"), QStringLiteral("35238")),
            entree(A::PlanEnregistre, QStringLiteral("DUPONT"), QStringLiteral("35238")),
            entree(A::PlanRetire, QStringLiteral("Martin"), QStringLiteral("35238")),
            entree(A::CommuneSupprimee, QStringLiteral("Martin"), QStringLiteral("2A004")),
        };
        for (const EntreeJournal& e : lignes)
            QVERIFY(ajouter(base, e));
        // Days in local time: rows 1 to 7 on the 1st to the 4th of December, two a day, the
        // 4th's as late as a day goes.
        const QList<QDateTime> moments = {
            {QDate(2026, 12, 1), QTime(9, 0)},  {QDate(2026, 12, 2), QTime(0, 0)},
            {QDate(2026, 12, 2), QTime(17, 0)}, {QDate(2026, 12, 3), QTime(8, 0)},
            {QDate(2026, 12, 3), QTime(23, 59, 59)}, {QDate(2026, 12, 4), QTime(0, 0)},
            {QDate(2026, 12, 4), QTime(23, 59, 59)}};
        for (int i = 0; i < moments.size(); ++i) {
            // Local moments are stored as UTC text: the server casts it with +00 to a timestamp
            // with zone, the file keeps the text; row i + 1 gets moments[i].
            const QString utc = moments.at(i).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QVERIFY(serveur ? executer(base,
                                       QStringLiteral("UPDATE journal SET quand = CAST(? AS "
                                                      "TIMESTAMPTZ) WHERE id = CAST(? AS BIGINT)"),
                                       {utc + QStringLiteral("+00"), i + 1})
                            : executer(base, QStringLiteral("UPDATE journal SET quand = ? WHERE id = ?"),
                                       {utc, i + 1}));
        }

        LectureJournal lecture;
        QVERIFY(lecture.ouvrir(base).reussie());
        // Paging by the last entry seen: with size 1, seven rows take eight calls, the last one
        // empty; with 100, one call.
        for (int taille : {1, 2, 3, 100}) {
            QList<qint64> lus;
            std::optional<EntreeJournal> derniere;
            // At most 20 calls, so paging that never shrinks cannot loop forever.
            for (int garde = 0; garde < 20; ++garde) {
                const Lecture<QList<EntreeJournal>> page =
                    lecture.page(filtre, derniere ? &*derniere : nullptr, taille);
                QVERIFY2(page.reussie(), qPrintable(page.erreur()));
                for (const EntreeJournal& e : page.valeur())
                    lus << e.id;
                // A short page is the last; a full page may still be followed by an empty one.
                if (page->size() < taille)
                    break;
                derniere = page->last();
            }
            QCOMPARE(lus, attendus);
        }
        // The count agrees with the rows the pages returned.
        QCOMPARE(lecture.compter(filtre).valeur(), qint64(attendus.size()));
        // The export reads the same rows, the action by its label.
        const auto parcours = lecture.parcourir(filtre);
        LignesRapport toutes;
        for (;;) {
            // Lots of two until an empty lot ends the export.
            const Lecture<LignesRapport> lot = parcours->suivantes(2);
            QVERIFY(lot.reussie());
            if (lot->isEmpty())
                break;
            toutes += lot.valeur();
        }
        QCOMPARE(toutes.size(), attendus.size());
        if (!attendus.isEmpty())
            QCOMPARE(toutes.first().at(3).toString(),
                     Journal::libelleAction(lignes.at(attendus.first() - 1).action));
        lecture.fermer();
        if (serveur)
            QVERIFY(Serveur::vider(base));
    }

    void detailsDesLignesSupprimees()
    {
        Plan plan;
        plan.nom = QStringLiteral("35238AB0001");
        plan.date = QDate(2026, 12, 1);
        plan.commune = QStringLiteral("35238");
        // Quotes in the checker's name must come back escaped.
        plan.verificateur = QStringLiteral("D'Arc \"Jeanne\"");
        plan.anomalies = 1;
        Anomalie a;
        a.numero = QStringLiteral("35238-00001");
        // A newline inside a text must not split the row's line.
        a.commune = QStringLiteral("Rennes\nNord");
        a.plan = plan.nom;
        a.date = plan.date;
        a.insee = QStringLiteral("35238");
        const QString details =
            Journal::lignesDetails({Journal::ligneDetails(plan), Journal::ligneDetails(a)});
        // One line per row, whatever the texts hold.
        const QStringList lignes = details.split(QLatin1Char('\n'));
        // Two rows, two lines: the newline in the commune is written as \n and quotes as \".
        QCOMPARE(lignes.size(), 2);
        QVERIFY(lignes.at(0).contains(QStringLiteral("\"table\":\"plans\"")));
        QVERIFY(lignes.at(0).contains(QStringLiteral("\"verificateur\":\"D'Arc \\\"Jeanne\\\"\"")));
        QVERIFY(lignes.at(1).contains(QStringLiteral("\"commune\":\"Rennes\\nNord\"")));
        // Dates are written in ISO form.
        QVERIFY(lignes.at(1).contains(QStringLiteral("\"date\":\"2026-12-01\"")));
    }

    void actionsEtLibelles()
    {
        QSet<QString> codes;
        for (ActionJournal a : Journal::actions()) {
            codes << Journal::codeAction(a);
            // Each code reads back to its action, so codes and actions map one to one.
            QCOMPARE(Journal::actionDuCode(Journal::codeAction(a)), std::optional(a));
            QVERIFY(!Journal::libelleAction(a).isEmpty());
        }
        // Nine distinct codes: no two actions share one.
        QCOMPARE(codes.size(), 9);
        QCOMPARE(Journal::libelleAction(ActionJournal::PlanRetire),
                 QStringLiteral("Plan retiré par la correction"));
    }

    // The first start of a day copies the base; the next starts that day do not; the daily
    // copies beyond the last 14 go.
    void copieDuJourEtElagage()
    {
        QTemporaryDir dossier;
        const QString base = creerBase(dossier.filePath(QStringLiteral("planorama.mdb")), 2);
        const QString secours = dossier.filePath(QStringLiteral("utilisateur"));
        const QString copies = dossier.filePath(QStringLiteral("sauvegardes"));
        // Sixteen days, each with a first start that copies and a second an hour later that
        // returns an empty path and copies nothing.
        for (int jour = 0; jour < 16; ++jour) {
            const QDateTime moment = Lundi.addDays(jour);
            const Ecriture<QString> premiere = Sauvegardes::copieDuJour(base, secours, moment);
            QVERIFY2(premiere.estReussie(), qPrintable(premiere.erreur()));
            // The folder beside a writable database is used, not the user's.
            QVERIFY(QFileInfo(premiere.valeur()).absolutePath() == QDir(copies).absolutePath());
            const Ecriture<QString> seconde =
                Sauvegardes::copieDuJour(base, secours, moment.addSecs(3600));
            QVERIFY(seconde.estReussie());
            QVERIFY(seconde.valeur().isEmpty());
        }
        // A copy made before a restore is kept whatever the count.
        QVERIFY(Sauvegardes::copier(base, copies, false, Lundi.addDays(-30)).estReussie());
        const QList<CopieBase> liste = Sauvegardes::copies(base, secours);
        // CopiesQuotidiennes daily copies plus the one above.
        QCOMPARE(liste.size(), Sauvegardes::CopiesQuotidiennes + 1);
        // Newest first: day 15 leads; day 2 is the last daily kept, so days 0 and 1 were removed.
        QCOMPARE(liste.first().quand, Lundi.addDays(15));
        QCOMPARE(liste.at(Sauvegardes::CopiesQuotidiennes - 1).quand, Lundi.addDays(2));
        // The oldest, the non-daily copy, ends the list.
        QVERIFY(!liste.last().quotidienne);
        QCOMPARE(QFileInfo(liste.first().chemin).fileName(),
                 QStringLiteral("planorama_2026-12-22_08-30-00.mdb"));
        const Lecture<ContenuBase> contenu = Sauvegardes::compter(liste.first().chemin);
        QVERIFY(contenu.reussie());
        // The copy holds the two plans and four anomalies creerBase wrote.
        QCOMPARE(contenu->plans, 2);
        QCOMPARE(contenu->anomalies, 4);
        // Each copy made is told by the journal.
        QCOMPARE(entier(base, QStringLiteral("SELECT count(*) FROM journal WHERE action = 'base_copiee'")),
                 16);
    }

    // Beside a database that cannot be written, the copies go to the user's folder.
    void dossierDeSecours()
    {
        // Root ignores folder permissions, so the fallback would never be needed.
        if (::geteuid() == 0)
            QSKIP("root writes in any folder");
        QTemporaryDir dossier;
        const QString base = creerBase(dossier.filePath(QStringLiteral("planorama.mdb")), 1);
        const QString adjacent = dossier.filePath(QStringLiteral("sauvegardes"));
        QVERIFY(QDir().mkpath(adjacent));
        // The folder beside the database is made read-only, so copies must go elsewhere.
        QFile::setPermissions(adjacent, QFile::ReadOwner | QFile::ExeOwner);
        const QString secours = dossier.filePath(QStringLiteral("utilisateur"));
        QCOMPARE(Sauvegardes::dossier(base, secours), QDir(secours).filePath(QStringLiteral("sauvegardes")));
        // Write permission is given back so the temporary folder can be removed.
        QFile::setPermissions(adjacent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void copieImpossible()
    {
        QTemporaryDir dossier;
        const QString base = creerBase(dossier.filePath(QStringLiteral("planorama.mdb")), 1);
        // A file where the folder should be.
        const QString bloque = dossier.filePath(QStringLiteral("bloque"));
        QFile f(bloque);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The target folder cannot be made where a file already stands; the error names the path
        // in native form.
        const Ecriture<QString> copie = Sauvegardes::copier(base, bloque, true);
        QVERIFY(copie.estEchec());
        QVERIFY2(copie.erreur().contains(QDir::toNativeSeparators(bloque)), qPrintable(copie.erreur()));
        // No database file named: nothing is copied, and no folder is made.
        const QString vide = dossier.filePath(QStringLiteral("vide"));
        QVERIFY(QDir().mkpath(vide));
        const QString courant = QDir::currentPath();
        // Run from an empty folder, so anything made relative to the current folder would show.
        QVERIFY(QDir::setCurrent(vide));
        const Ecriture<QString> aucune = Sauvegardes::copieDuJour(QString(), QString());
        // The current folder is restored before any check can stop the test.
        QDir::setCurrent(courant);
        QVERIFY(aucune.estReussie());
        QVERIFY(aucune.valeur().isEmpty());
        QVERIFY(QDir(vide).isEmpty());
        // A missing database file is a failure, not an empty success.
        QVERIFY(Sauvegardes::copier(dossier.filePath(QStringLiteral("absente.mdb")), vide, true).estEchec());
    }

    // A file cut to 4096 bytes while the program is closed: the newest sound copy is found
    // (a damaged newer one passed over), puts every row back, and the damaged file stays.
    void fichierTronque()
    {
        QTemporaryDir dossier;
        const QString base = creerBase(dossier.filePath(QStringLiteral("planorama.mdb")), 300);
        const QString secours = dossier.filePath(QStringLiteral("utilisateur"));
        // A sound database shows no fault.
        QVERIFY(Sauvegardes::defaut(base).isEmpty());
        // Copy of Lundi: the sound copy found later.
        QVERIFY(Sauvegardes::copieDuJour(base, secours, Lundi).estReussie());
        // A newer copy, itself damaged.
        const Ecriture<QString> abimee =
            Sauvegardes::copier(base, dossier.filePath(QStringLiteral("sauvegardes")), true,
                                Lundi.addDays(1));
        QVERIFY(abimee.estReussie());
        // The newer copy is cut to 4096 bytes, so it must be passed over.
        QVERIFY(QFile::resize(abimee.valeur(), 4096));
        QVERIFY(QFile::resize(base, 4096));

        // Told at once, without reading every page.
        QVERIFY(Sauvegardes::defaut(base, false).contains(QStringLiteral("tronqué")));
        QVERIFY(!Sauvegardes::defaut(base).isEmpty());
        // A damaged base is never copied: its copies stay as they were.
        const Ecriture<QString> refusee = Sauvegardes::copieDuJour(base, secours, Lundi.addDays(2));
        // A damaged database gives the Vide state and no copy: two copies remain.
        QCOMPARE(refusee.etat(), EtatEcriture::Vide);
        QCOMPARE(Sauvegardes::copies(base, secours).size(), 2);
        const auto saine = Sauvegardes::copieSaine(base, secours);
        QVERIFY(saine.has_value());
        // The damaged day-1 copy is skipped; Lundi's copy is chosen with its 300 plans and 600
        // anomalies.
        QCOMPARE(saine->first.quand, Lundi);
        QCOMPARE(saine->second.plans, 300);
        QCOMPARE(saine->second.anomalies, 600);

        // The damaged file is renamed with the given moment, day 2, and the sound copy takes its
        // place.
        const Ecriture<QString> remplacee = Sauvegardes::remplacerEndommagee(base, saine->first.chemin, Lundi.addDays(2));
        QVERIFY2(remplacee.estReussie(), qPrintable(remplacee.erreur()));
        // The returned path is the damaged file kept at its cut size.
        QCOMPARE(QFileInfo(remplacee.valeur()).size(), 4096);
        QCOMPARE(QFileInfo(remplacee.valeur()).fileName(),
                 QStringLiteral("planorama.mdb.endommagee-2026-12-09_08-30-00"));
        QVERIFY(Sauvegardes::defaut(base).isEmpty());
        BaseDonnees b;
        QVERIFY(b.ouvrir(base).estReussie());
        // All 300 plans and 600 anomalies are back.
        QCOMPARE(b.nombrePlans().valeur(), 300);
        QCOMPARE(b.anomalies()->size(), 600);
    }

    void pasUneBase_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        // Plain text, an empty file, and the 16-byte SQLite header alone.
        QTest::newRow("texte") << QByteArray("ceci n'est pas une base\n");
        QTest::newRow("vide") << QByteArray();
        QTest::newRow("entête seule") << QByteArray("SQLite format 3\0", 16);
    }
    void pasUneBase()
    {
        QFETCH(QByteArray, contenu);
        QTemporaryDir dossier;
        const QString fichier = dossier.filePath(QStringLiteral("planorama.mdb"));
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenu);
        f.close();
        // Both the full and the quick check report a fault for each.
        QVERIFY(!Sauvegardes::defaut(fichier).isEmpty());
        QVERIFY(!Sauvegardes::defaut(fichier, false).isEmpty());
        // Nothing is judged of a file that is not there.
        QVERIFY(Sauvegardes::defaut(dossier.filePath(QStringLiteral("absent.mdb"))).isEmpty());
    }

    // A restore keeps the current database as a copy, brings back the copy's rows and
    // tells the journal.
    void restauration()
    {
        QTemporaryDir dossier;
        // Three plans and six anomalies.
        const QString base = creerBase(dossier.filePath(QStringLiteral("planorama.mdb")), 3);
        const QString secours = dossier.filePath(QStringLiteral("utilisateur"));
        // The copy taken before the changes below.
        const Ecriture<QString> hier = Sauvegardes::copieDuJour(base, secours, Lundi);
        QVERIFY(hier.estReussie());
        QVERIFY(executer(base, QStringLiteral("DELETE FROM anomalies")));
        // The database now holds four plans and no anomalies.
        QVERIFY(executer(base, QStringLiteral("INSERT INTO plans VALUES ('35238AB9999', '2026-12-08', '35238', 'Martin', 0)")));

        const Ecriture<QString> restauree = Sauvegardes::restaurer(base, hier.valeur(), secours,
                                                                   QStringLiteral("Martin"),
                                                                   Lundi.addDays(1));
        // The restore succeeds with no notice.
        QVERIFY2(restauree.estReussie(), qPrintable(restauree.erreur()));
        QVERIFY(restauree.avis().isEmpty());
        QCOMPARE(entier(base, QStringLiteral("SELECT count(*) FROM plans")), 3);
        QCOMPARE(entier(base, QStringLiteral("SELECT count(*) FROM anomalies")), 6);
        // What was there before is a copy of its own.
        const Lecture<ContenuBase> avant = Sauvegardes::compter(restauree.valeur());
        // The returned path is the database as it was just before the restore: four plans, no
        // anomalies.
        QCOMPARE(avant->plans, 4);
        QCOMPARE(avant->anomalies, 0);
        QVERIFY(restauree.valeur().contains(QStringLiteral("avant-restauration")));
        // One journal row records the restore and the checker who made it.
        QCOMPARE(entier(base, QStringLiteral("SELECT count(*) FROM journal WHERE action = "
                                             "'base_restauree' AND verificateur = 'Martin'")),
                 1);
    }
};

// Makes a new instance for the test runner.
QObject* creerTestJournal()
{
    return new TestJournal;
}

#include "tst_journal.moc"
