// SPDX-License-Identifier: GPL-3.0-or-later
// Adding many communes at once, on both engines (the PostgreSQL server named by
// PLANORAMA_PG_URI; skipped without it).
#include "soutien.h"
#include "serveur.h"

#include "data/basedonnees.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fills only numero and libelle; every other field keeps what a default-constructed Commune holds.
Commune commune(const QString& numero, const QString& libelle)
{
    Commune c;
    c.numero = numero;
    c.libelle = libelle;
    return c;
}

// Keeps the numeros in list order, so comparing with a QStringList checks the order the communes
// come back in, not only which ones.
QStringList numeros(const QList<Commune>& communes)
{
    QStringList n;
    for (const Commune& c : communes)
        n << c.numero;
    return n;
}

// Runs statements through a connection of the test's own; the first value of the last
// one's first row.
QVariant executer(const QString& chemin, const QStringList& instructions)
{
    // Stays null if preparing the connection fails or any statement fails; the loop stops at the
    // first failure and runs no later statement.
    QVariant valeur;
    {
        if (!BaseDonnees::preparerConnexion(chemin, QStringLiteral("test-import")))
            return QVariant();
        // The handles live in the inner block so they are gone before removeDatabase below, since
        // Qt warns when a connection still in use is removed.
        QSqlDatabase base = QSqlDatabase::database(QStringLiteral("test-import"));
        for (const QString& instruction : instructions) {
            QSqlQuery q(base);
            if (!q.exec(instruction)) {
                valeur = QVariant();
                break;
            }
            // Only a SELECT that yields a row replaces valeur, so a later non-SELECT keeps the
            // value of the last such SELECT.
            if (q.isSelect() && q.next())
                valeur = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-import"));
    return valeur;
}

} // namespace

// Each slot runs once per row of initTestCase_data, on a SQLite file and then on the server; init
// opens m_base on a fresh database before each run.
class TestImportCommunes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;
    // A file path in m_dossier for SQLite, or the server address; executer uses it to reach the
    // same database through its own connection.
    QString m_chemin;
    bool m_serveur = false;
    BaseDonnees m_base;

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<bool>("surServeur");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }

    void init()
    {
        Soutien::debutTest();
        QFETCH_GLOBAL(bool, surServeur);
        m_serveur = surServeur;
        // The counter outlives each run, so every test gets a new file (import1.mdb, import2.mdb,
        // ...) and sees no rows of an earlier test.
        static int numero = 0;
        m_chemin = m_dossier.filePath(QStringLiteral("import%1.mdb").arg(++numero));
        if (m_serveur) {
            // The server database is shared by every run, so it is emptied before being created
            // again.
            m_chemin = Serveur::adresse();
            if (m_chemin.isEmpty())
                QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
            QVERIFY(Serveur::vider(m_chemin));
        }
        // Creation comes before opening; a failure of either stops the test with the returned
        // error text.
        const Ecriture<> creee = BaseDonnees::creer(m_chemin);
        QVERIFY2(creee, qPrintable(creee.erreur()));
        const Ecriture<> ouverte = m_base.ouvrir(m_chemin);
        QVERIFY2(ouverte, qPrintable(ouverte.erreur()));
    }

    void cleanup()
    {
        m_base.fermer();
        Soutien::finTest();
    }

    void ajoute()
    {
        // Registered first: 35238 named Rennes, and 2a004 in lower case.
        QVERIFY(m_base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
        QVERIFY(m_base.ajouterCommune(QStringLiteral("2a004"), QStringLiteral("Ajaccio-Ville")));
        const QString long_ = QStringLiteral("Saint-Remy-en-Bouzemont-Saint-Genest-et-Isson");
        QList<qsizetype> progression;
        // Only three of the six are new: 35238 exists, 2A004 matches the lower-case 2a004 already
        // there, and the second 29019 repeats one in the same list; the result lists the new ones
        // in input order.
        const Ecriture<QList<Commune>> ecriture = m_base.ajouterCommunes(
            {commune("35238", "Rennes-bis"), commune("2A004", "Ajaccio"),
             commune("29019", "Brest"), commune("29019", "Brest encore"),
             commune("56260", "L'Île-aux-Moines"), commune("51513", long_)},
            [&progression](qsizetype fait, qsizetype total) {
                // The total is the count of new communes, 3, not the 6 given.
                QCOMPARE(total, 3);
                progression << fait;
            });
        QVERIFY2(ecriture.estReussie(), qPrintable(ecriture.erreur()));
        QCOMPARE(numeros(*ecriture), QStringList({"29019", "56260", "51513"}));
        // One progress call, as three communes fit in a single batch.
        QCOMPARE(progression, QList<qsizetype>{3});

        // The names registered are kept; the new ones are stored whole, counters at 0.
        QCOMPARE(m_base.communeParNumero(QStringLiteral("35238"))->libelle, QStringLiteral("Rennes"));
        QCOMPARE(m_base.communeParNumero(QStringLiteral("2A004"))->libelle,
                 QStringLiteral("Ajaccio-Ville"));
        // Of the two 29019 entries, the first one's name is stored.
        QCOMPARE(m_base.communeParNumero(QStringLiteral("29019"))->libelle, QStringLiteral("Brest"));
        QCOMPARE(m_base.communeParNumero(QStringLiteral("56260"))->libelle,
                 QStringLiteral("L'Île-aux-Moines"));
        QCOMPARE(m_base.communeParNumero(QStringLiteral("51513"))->libelle, long_);
        // Two registered first plus three added.
        QCOMPARE(m_base.communes()->size(), 5);
        QCOMPARE(executer(m_chemin, {QStringLiteral(
                                        "SELECT count(*) FROM villes WHERE anomalies = 0 AND "
                                        "nombrefolios = 0 AND foliosanomalies = 0")})
                     .toInt(),
                 3);
    }

    // Numeros 10001 to 11000; progress comes per batch of 400 and then for the last 200, hence
    // 400, 800, 1000.
    void milleCommunesParPaquets()
    {
        QList<Commune> communes;
        for (int i = 0; i < 1000; ++i)
            communes << commune(QStringLiteral("%1").arg(10001 + i), QStringLiteral("C%1").arg(i));
        QList<qsizetype> progression;
        const auto ecriture = m_base.ajouterCommunes(
            communes, [&progression](qsizetype fait, qsizetype) { progression << fait; });
        QVERIFY2(ecriture.estReussie(), qPrintable(ecriture.erreur()));
        QCOMPARE(ecriture->size(), 1000);
        QCOMPARE(progression, QList<qsizetype>({400, 800, 1000}));
        QCOMPARE(m_base.communes()->size(), 1000);
        // Nothing left to add: a second import writes nothing.
        const auto encore = m_base.ajouterCommunes(communes);
        QVERIFY(encore.estReussie());
        QVERIFY(encore->isEmpty());
    }

    void toutOuRien()
    {
        // The database refuses one row past the first statement: no row stays.
        const QStringList refus =
            m_serveur
                ? QStringList{QStringLiteral(
                                  "CREATE FUNCTION refus() RETURNS trigger AS $$ BEGIN "
                                  "RAISE EXCEPTION 'commune refusée'; END $$ LANGUAGE plpgsql"),
                              QStringLiteral("CREATE TRIGGER refus BEFORE INSERT ON villes FOR "
                                             "EACH ROW WHEN (NEW.numero = '10900') EXECUTE "
                                             "FUNCTION refus()")}
                : QStringList{QStringLiteral("CREATE TRIGGER refus BEFORE INSERT ON villes WHEN "
                                             "NEW.numero = '10900' BEGIN SELECT RAISE(ABORT, "
                                             "'commune refusée'); END")};
        // CASCADE drops the trigger with its function, so one left on the server by an earlier run
        // does not make CREATE FUNCTION fail.
        if (m_serveur)
            executer(m_chemin, {QStringLiteral("DROP FUNCTION IF EXISTS refus() CASCADE")});
        // 10900 is the 900th commune (10001 + 899), in the third batch of 400; the empty list
        // below shows the first 800 rows are not kept either.
        executer(m_chemin, refus);
        QList<Commune> communes;
        for (int i = 0; i < 1000; ++i)
            communes << commune(QStringLiteral("%1").arg(10001 + i), QStringLiteral("C%1").arg(i));
        const auto ecriture = m_base.ajouterCommunes(communes);
        // The error is the program's prefix followed by the trigger's own message.
        QVERIFY(ecriture.estEchec());
        QVERIFY2(ecriture.erreur().startsWith(QStringLiteral("Impossible d'ajouter les communes: ")),
                 qPrintable(ecriture.erreur()));
        QVERIFY2(ecriture.erreur().contains(QStringLiteral("commune refusée")),
                 qPrintable(ecriture.erreur()));
        QVERIFY(m_base.communes()->isEmpty());
        // The base goes on as before.
        QVERIFY(m_base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
        // Dropped again so the trigger cannot refuse an insert in a later run on the same server.
        if (m_serveur)
            executer(m_chemin, {QStringLiteral("DROP FUNCTION IF EXISTS refus() CASCADE")});
    }
};

QObject* creerTestImportCommunes()
{
    return new TestImportCommunes;
}
#include "tst_importcommunes.moc"
