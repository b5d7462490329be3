// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard's aggregates on a small database, on a file and on a server: a period, one
// commune, all communes, an empty database, and a read that fails.
#include "serveur.h"
#include "soutien.h"

#include "data/basedonnees.h"
#include "data/tableau.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Plans of 2026 (one stored dd/mm/yyyy, one commune number in lower case, one commune no
// longer in the register, one checker without a name) and one plan of 2025.
bool remplir(const QString& bdd, bool avecPlans)
{
    // BaseDonnees::creer receives whatever bdd holds, a file path or a server address; if creation
    // fails, no connection is prepared and the function returns false.
    if (!BaseDonnees::creer(bdd))
        return false;
    const QString nom = QStringLiteral("test-tableau");
    // ok gathers the outcome of every step: once it is false, the lambda skips each later prepare
    // and exec, so a single failed insert makes remplir return false.
    bool ok = BaseDonnees::preparerConnexion(bdd, nom).estReussie();
    {
        QSqlDatabase base = QSqlDatabase::database(nom);
        const auto inserer = [&](const QString& texte, const QVariantList& valeurs) {
            QSqlQuery q(base);
            ok = ok && q.prepare(texte);
            for (const QVariant& v : valeurs)
                q.addBindValue(v);
            ok = ok && q.exec();
        };
        // Commune rows: number, name, then three columns set to zero.
        const QString ville = QStringLiteral("INSERT INTO villes VALUES (?, ?, 0, 0, 0)");
        inserer(ville, {"35238", "Rennes"});
        inserer(ville, {"35001", "Acigné"});
        inserer(ville, {"2A004", "Ajaccio"});
        // Plan rows: plan name, date, commune number, checker, anomaly count. The expected figures
        // show the fifth value is summed as anomalies, and a plan counts among the plans with
        // anomalies only when that value is above zero.
        const QString plan = QStringLiteral("INSERT INTO plans VALUES (?, ?, ?, ?, ?)");
        // With avecPlans false the database holds only the three communes, which gives the
        // empty-database rows.
        if (avecPlans) {
            inserer(plan, {"35238AB0001", "2026-01-05", "35238", "Durand", 2});
            // The only date stored as dd/mm/yyyy; the expected day "2026-01-10" means the reader
            // must understand this form as well.
            inserer(plan, {"35238AB0002", "10/01/2026", "35238", "Martin", 0});
            inserer(plan, {"35238AB0003", "2026-02-14", "35238", "Durand", 1});
            inserer(plan, {"35001CD0001", "2026-02-20", "35001", "Martin", 3});
            // Commune number stored in lower case: the "2A004" filter must still find it, and the
            // communes helper upper-cases the number before comparing.
            inserer(plan, {"2a004XY0001", "2026-03-01", "2a004", "Colonna", 0});
            // Commune 99999 has no row in villes and the checker is empty, so the expected lines
            // are "99999 :1/1/1" and ":1/1".
            inserer(plan, {"99999ZZ0001", "2026-01-07", "99999", "", 1});
            // The one plan of 2025: it shows up only in the period case, which starts on
            // 2025-12-31.
            inserer(plan, {"35238AB0004", "2025-12-31", "35238", "Durand", 5});
        }
    }
    QSqlDatabase::removeDatabase(nom);
    return ok;
}

// Turns each day into "date:plans/plans with anomalies/anomalies", keeping the order of d.jours,
// so QCOMPARE checks the order of the days as well as their figures.
QStringList jours(const DonneesTableau& d)
{
    QStringList l;
    for (const JourTableau& j : d.jours)
        l << QStringLiteral("%1:%2/%3/%4")
                 .arg(j.jour.toString(Qt::ISODate))
                 .arg(j.chiffres.plans)
                 .arg(j.chiffres.plansAnomalies)
                 .arg(j.chiffres.anomalies);
    return l;
}

// One "name:plans/anomalies" string per checker, in the order they were read.
QStringList verificateurs(const DonneesTableau& d)
{
    QStringList l;
    for (const VerificateurTableau& v : d.verificateurs)
        l << QStringLiteral("%1:%2/%3").arg(v.nom).arg(v.chiffres.plans).arg(v.chiffres.anomalies);
    return l;
}

// The commune number is upper-cased here, so a number read back as "2a004" still matches the
// expected "2A004".
QStringList communes(const DonneesTableau& d)
{
    QStringList l;
    for (const CommuneTableau& c : d.communes)
        l << QStringLiteral("%1 %2:%3/%4/%5")
                 .arg(c.numero.toUpper(), c.libelle)
                 .arg(c.chiffres.plans)
                 .arg(c.chiffres.plansAnomalies)
                 .arg(c.chiffres.anomalies);
    return l;
}

} // namespace

class TestTableau : public QObject
{
    Q_OBJECT

private slots:
    // Soutien::debutTest and finTest bracket every test function, the data-driven rows included.
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void chiffres_data()
    {
        QTest::addColumn<bool>("serveur");
        QTest::addColumn<bool>("avecPlans");
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QDate>("fin");
        QTest::addColumn<QString>("commune");
        QTest::addColumn<QList<qint64>>("total"); // plans, with anomalies, anomalies
        QTest::addColumn<QStringList>("jours");
        QTest::addColumn<QStringList>("verificateurs");
        QTest::addColumn<QStringList>("communes");

        const QDate debut2026(2026, 1, 1);
        const QDate fin2026(2026, 3, 31);
        // Every case is added twice, once for a database file and once for the server, under a
        // "fichier: " or "serveur: " prefix.
        for (const bool serveur : {false, true}) {
            const QString moteur = serveur ? QStringLiteral("serveur: ") : QStringLiteral("fichier: ");
            // Worked totals for 2026: six plans (the 2025 plan is left out); four of them have
            // anomalies (AB0002 and XY0001 have zero); anomalies 2+0+1+3+0+1 = 7. The expected
            // lists also pin the order of days, checkers and communes.
            QTest::newRow(qPrintable(moteur + "toutes les communes"))
                << serveur << true << debut2026 << fin2026 << QString()
                << QList<qint64>{6, 4, 7}
                << QStringList{"2026-01-05:1/1/2", "2026-01-07:1/1/1", "2026-01-10:1/0/0",
                               "2026-02-14:1/1/1", "2026-02-20:1/1/3", "2026-03-01:1/0/0"}
                << QStringList{"Durand:2/3", "Martin:2/3", ":1/1", "Colonna:1/0"}
                << QStringList{"35238 Rennes:3/2/3", "2A004 Ajaccio:1/0/0",
                               "35001 Acigné:1/1/3", "99999 :1/1/1"};
            // Only the three 2026 plans of 35238 remain: anomalies 2+0+1 = 3, and Martin keeps
            // only AB0002, which has none.
            QTest::newRow(qPrintable(moteur + "une commune"))
                << serveur << true << debut2026 << fin2026 << QStringLiteral("35238")
                << QList<qint64>{3, 2, 3}
                << QStringList{"2026-01-05:1/1/2", "2026-01-10:1/0/0", "2026-02-14:1/1/1"}
                << QStringList{"Durand:2/3", "Martin:1/0"}
                << QStringList{"35238 Rennes:3/2/3"};
            // The filter is given in upper case while the database stores "2a004", so the match
            // has to ignore case.
            QTest::newRow(qPrintable(moteur + "commune en minuscules"))
                << serveur << true << debut2026 << fin2026 << QStringLiteral("2A004")
                << QList<qint64>{1, 0, 0} << QStringList{"2026-03-01:1/0/0"}
                << QStringList{"Colonna:1/0"} << QStringList{"2A004 Ajaccio:1/0/0"};
            // The period includes both of its ends: 2025-12-31 (5 anomalies) and 2026-01-05 (2)
            // are in, and the 2026-01-07 plan is out, which gives 2 plans and 7 anomalies.
            QTest::newRow(qPrintable(moteur + "une période"))
                << serveur << true << QDate(2025, 12, 31) << QDate(2026, 1, 5) << QString()
                << QList<qint64>{2, 2, 7} << QStringList{"2025-12-31:1/1/5", "2026-01-05:1/1/2"}
                << QStringList{"Durand:2/7"} << QStringList{"35238 Rennes:2/2/7"};
            // A commune with no plan gives zero totals and empty lists, not a failure.
            QTest::newRow(qPrintable(moteur + "commune sans plan"))
                << serveur << true << debut2026 << fin2026 << QStringLiteral("12345")
                << QList<qint64>{0, 0, 0} << QStringList() << QStringList() << QStringList();
            // The empty database has no plans at all and must still read as found, with zero
            // totals.
            QTest::newRow(qPrintable(moteur + "base vide"))
                << serveur << false << debut2026 << fin2026 << QString()
                << QList<qint64>{0, 0, 0} << QStringList() << QStringList() << QStringList();
        }
    }

    void chiffres()
    {
        QFETCH(bool, serveur);
        QFETCH(bool, avecPlans);
        QFETCH(QDate, debut);
        QFETCH(QDate, fin);
        QFETCH(QString, commune);
        QFETCH(QList<qint64>, total);
        QFETCH(QStringList, jours);
        QFETCH(QStringList, verificateurs);
        QFETCH(QStringList, communes);

        // By default the database is a file in the temporary folder; the server branch replaces
        // this path with the server address.
        QString bdd = m_dossier.filePath(QStringLiteral("tableau.mdb"));
        if (serveur) {
            bdd = Serveur::adresse();
            // With no server address, only the file rows run and the server rows are skipped.
            if (bdd.isEmpty())
                QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
            // The server is emptied and the file is removed, so remplir always starts from a new
            // database.
            QVERIFY(Serveur::vider(bdd));
        } else {
            QFile::remove(bdd);
        }
        QVERIFY(remplir(bdd, avecPlans));

        SourceTableau source;
        // ouvrir has to succeed before lire is called; its error text is printed when it fails.
        const Lecture<bool> ouverte = source.ouvrir(bdd);
        QVERIFY2(!ouverte.estEchec(), qPrintable(ouverte.erreur()));
        const Lecture<DonneesTableau> lues = source.lire({debut, fin, commune});
        // estTrouve is required even when the result is empty, so zero figures count as a found
        // reading.
        QVERIFY2(lues.estTrouve(), qPrintable(lues.erreur()));
        const DonneesTableau& d = lues.valeur();
        // The three totals are put in the same order as the "total" column: plans, plans with
        // anomalies, anomalies.
        QCOMPARE((QList<qint64>{d.total.plans, d.total.plansAnomalies, d.total.anomalies}), total);
        QCOMPARE(::jours(d), jours);
        QCOMPARE(::verificateurs(d), verificateurs);
        QCOMPARE(::communes(d), communes);
    }

    void lectureEchouee_data()
    {
        QTest::addColumn<QString>("contenu"); // empty: no file at all
        QTest::addColumn<QString>("message");
        QTest::newRow("fichier absent") << QString() << "n'existe pas";
        QTest::newRow("pas une base") << "du texte" << "ne peut pas être lu";
        // "sqlite" is a marker, not file content: it builds a real SQLite file whose only table is
        // "autre".
        QTest::newRow("sans table plans") << "sqlite" << "Impossible de lire les chiffres du tableau de bord";
    }

    void lectureEchouee()
    {
        QFETCH(QString, contenu);
        QFETCH(QString, message);
        const QString chemin = m_dossier.filePath(QStringLiteral("autre.mdb"));
        QFile::remove(chemin);
        if (contenu == QLatin1String("sqlite")) {
            {
                QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                              QStringLiteral("test-autre"));
                base.setDatabaseName(chemin);
                QVERIFY(base.open());
                QVERIFY(QSqlQuery(base).exec(QStringLiteral("CREATE TABLE autre (x)")));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("test-autre"));
        } else if (!contenu.isEmpty()) {
            QFile fichier(chemin);
            QVERIFY(fichier.open(QIODevice::WriteOnly));
            // The text repeated 100 times makes a non-empty file that is not a database.
            fichier.write(contenu.toUtf8().repeated(100));
        }
        SourceTableau source;
        QString erreur;
        const Lecture<bool> ouverte = source.ouvrir(chemin);
        // The failure may come from ouvrir or from lire; the message is taken from whichever step
        // failed, and lire must fail whenever ouvrir succeeds.
        if (!ouverte.estEchec()) {
            const Lecture<DonneesTableau> lues = source.lire({QDate(2026, 1, 1), QDate(2026, 12, 31), {}});
            QVERIFY(lues.estEchec());
            erreur = lues.erreur();
        } else {
            erreur = ouverte.erreur();
        }
        QVERIFY2(erreur.contains(message), qPrintable(erreur));
        // Every error message must also name the file, written with the platform's native
        // separators.
        QVERIFY2(erreur.contains(QDir::toNativeSeparators(chemin)), qPrintable(erreur));
    }

private:
    // Temporary folder shared by every row; each row first deletes its own file in it.
    QTemporaryDir m_dossier;
};

// Returns a new test object that the caller then owns.
QObject* creerTestTableau()
{
    return new TestTableau;
}

#include "tst_tableau.moc"
