// SPDX-License-Identifier: GPL-3.0-or-later
// The verification database on both engines (a SQLite file; the PostgreSQL server named
// by PLANORAMA_PG_URI, skipped without it) and the Access reader (libmdb).
#include "soutien.h"

#include "data/basedonnees.h"
#include "data/journal.h"
#include "data/lecteuraccess.h"
#include "pannes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <functional>

namespace
{

QByteArray contenu(const QString& chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
}

bool ecrire(const QString& chemin, const QByteArray& octets)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           fichier.write(octets) == octets.size();
}

// Runs statements on a file or a server through a connection of the test's own; the
// first column of the last statement's first row goes to `resultat`.
bool executerSql(const QString& chemin, const QStringList& instructions,
                 QVariant* resultat = nullptr)
{
    bool ok = true;
    {
        ok = BaseDonnees::preparerConnexion(chemin, QStringLiteral("test-direct")).estReussie();
        QSqlDatabase base = QSqlDatabase::database(QStringLiteral("test-direct"), false);
        ok = ok && base.open();
        for (const QString& instruction : instructions) {
            QSqlQuery requete(base);
            ok = ok && requete.exec(instruction);
            if (ok && resultat && requete.isSelect() && requete.next())
                *resultat = requete.value(0);
        }
        base.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-direct"));
    return ok;
}

qint64 entierSql(const QString& chemin, const QString& instruction)
{
    QVariant valeur;
    return executerSql(chemin, {instruction}, &valeur) ? valeur.toLongLong() : -1;
}

const QStringList ViderServeur = {
    QStringLiteral("DROP TABLE IF EXISTS villes, plans, anomalies, numerotation, verifications, journal")};

const QString AccessFixture = QStringLiteral(PLANORAMA_FIXTURES "/access/users.mdb");

// Ends the test run when one task outlasts its allowance: a hang fails the test instead
// of blocking it. The allowance is far above what any sound read takes.
class ChienDeGarde
{
public:
    explicit ChienDeGarde(std::chrono::seconds allowance)
        : m_allowance(allowance), m_fil([this] { surveiller(); })
    {
    }
    ~ChienDeGarde()
    {
        {
            std::lock_guard<std::mutex> verrou(m_mutex);
            m_fin = true;
        }
        m_signal.notify_all();
        m_fil.join();
    }
    void tache(const QByteArray& nom)
    {
        std::lock_guard<std::mutex> verrou(m_mutex);
        m_nom = nom;
        m_debut = std::chrono::steady_clock::now();
    }

private:
    void surveiller()
    {
        std::unique_lock<std::mutex> verrou(m_mutex);
        while (!m_signal.wait_for(verrou, std::chrono::milliseconds(200), [this] { return m_fin; })) {
            if (!m_nom.isEmpty() && std::chrono::steady_clock::now() - m_debut > m_allowance) {
                // Straight to the test's output: stderr may be captured or held by the
                // code that hangs.
                const QByteArray message = "FAIL!  : hang: " + m_nom + "\n";
                (void)!::write(STDOUT_FILENO, message.constData(), size_t(message.size()));
                std::abort();
            }
        }
    }

    std::chrono::seconds m_allowance;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    bool m_fin = false;
    QByteArray m_nom;
    std::chrono::steady_clock::time_point m_debut;
    std::thread m_fil;
};

// Sends what is written on the standard error into a file while it lives.
class ErreurCapturee
{
public:
    explicit ErreurCapturee(const QString& chemin)
    {
        std::fflush(stderr);
        m_ancien = ::dup(STDERR_FILENO);
        m_fichier.setFileName(chemin);
        if (m_ancien >= 0 && m_fichier.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ::dup2(m_fichier.handle(), STDERR_FILENO);
    }
    ~ErreurCapturee()
    {
        std::fflush(stderr);
        if (m_ancien >= 0) {
            ::dup2(m_ancien, STDERR_FILENO);
            ::close(m_ancien);
        }
    }
    qint64 taille()
    {
        std::fflush(stderr);
        return QFileInfo(m_fichier.fileName()).size();
    }

private:
    int m_ancien = -1;
    QFile m_fichier;
};

// The fixture with a few bytes changed near the bytes in use (the rest of the file is
// zeros that nothing reads): random values, one bit flipped, or values that mean much.
QByteArray mutant(const QByteArray& fixture, const QList<qsizetype>& utilises, quint32 graine)
{
    QRandomGenerator hasard(graine);
    QByteArray octets = fixture;
    const int changes = 1 + int(hasard.bounded(8));
    for (int i = 0; i < changes; ++i) {
        const qsizetype proche = utilises.at(hasard.bounded(int(utilises.size())));
        const qsizetype position =
            qBound<qsizetype>(0, proche + hasard.bounded(9) - 4, octets.size() - 1);
        switch (hasard.bounded(3)) {
        case 0:
            octets[position] = char(hasard.bounded(256));
            break;
        case 1:
            octets[position] = char(octets.at(position) ^ (1 << hasard.bounded(8)));
            break;
        default: {
            static const char remarquables[] = {0, char(0xff), 0x7f, char(0x80), 1, 2};
            octets[position] = remarquables[hasard.bounded(int(sizeof remarquables))];
        }
        }
    }
    return octets;
}

// Every row of the tables, as text, and SQLite's own check of the file; "absent"
// when there is no file. Read through a connection of the test's own.
QString vider(const QString& chemin)
{
    if (!QFile::exists(chemin))
        return QStringLiteral("absent");
    QStringList texte;
    {
        QSqlDatabase base =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-vidage"));
        base.setDatabaseName(chemin);
        if (!base.open())
            texte << QStringLiteral("non ouverte: ") + base.lastError().text();
        for (const char* requete :
             {"PRAGMA integrity_check", "SELECT * FROM villes ORDER BY numero",
              "SELECT * FROM plans ORDER BY nom", "SELECT * FROM anomalies ORDER BY numero",
              "SELECT * FROM numerotation ORDER BY insee"}) {
            QSqlQuery q(base);
            if (!q.exec(QString::fromLatin1(requete))) {
                texte << QStringLiteral("échec: ") + q.lastError().text();
                continue;
            }
            while (q.next()) {
                QStringList valeurs;
                for (int i = 0; i < q.record().count(); ++i)
                    valeurs << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
                texte << valeurs.join(QLatin1Char('|'));
            }
        }
        base.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-vidage"));
    return texte.join(QLatin1Char('\n'));
}

// A write of the data layer, the start of its message, and what it is given: the open
// database and the file it works on (a new file for creer()).
struct OperationEcriture {
    const char* nom;
    const char* message;
    bool (*faire)(BaseDonnees& base, const QString& fichier, QString* erreur);
    bool nouveauFichier = false;
};

Plan planTeste(const char* nom, qint16 anomalies)
{
    Plan p;
    p.nom = QString::fromLatin1(nom);
    p.commune = QStringLiteral("35238");
    p.date = QDate(2003, 5, 12);
    p.verificateur = QStringLiteral("D'Arc");
    p.anomalies = anomalies;
    return p;
}

Anomalie anomalieTestee()
{
    Anomalie a;
    a.numero = QStringLiteral("35238-00002");
    a.commune = QStringLiteral("L'Hermitage");
    a.plan = QStringLiteral("35238005502");
    a.date = QDate(2003, 5, 12);
    a.verificateur = QStringLiteral("D'Arc");
    a.insee = QStringLiteral("35238");
    return a;
}

Compteurs compteursTestes(qint32 anomalies, qint32 folios, qint32 foliosAnomalies)
{
    Compteurs c;
    c.anomalies = anomalies;
    c.nombreFolios = folios;
    c.foliosAnomalies = foliosAnomalies;
    return c;
}

const OperationEcriture OperationsEcriture[] = {
    {"création", "Impossible de créer la base de données",
     [](BaseDonnees&, const QString& f, QString* e) {
         const Ecriture<> ecriture = BaseDonnees::creer(f);
         *e = ecriture.erreur();
         return ecriture.estReussie();
     }, true},
    {"ajout de commune", "Impossible d'ajouter la commune 35999",
     [](BaseDonnees& b, const QString&, QString* e) {
         const auto ecriture = b.ajouterCommune(QStringLiteral("35999"), QStringLiteral("Nouvelle"));
         *e = ecriture.erreur();
         return ecriture.estReussie();
     }},
    {"suppression de commune", "Impossible de supprimer la commune 35000",
     [](BaseDonnees& b, const QString&, QString* e) {
         const auto ecriture = b.supprimerCommune(QStringLiteral("35000"));
         *e = ecriture.erreur();
         return ecriture.estReussie();
     }},
    {"compteurs", "Impossible d'enregistrer les compteurs de la commune 35238",
     [](BaseDonnees& b, const QString&, QString* e) {
         const auto ecriture = b.ecrireCompteurs(QStringLiteral("35238"), compteursTestes(4, 5, 6));
         *e = ecriture.erreur();
         return ecriture.estReussie();
     }},
    {"anomalie", "Impossible d'enregistrer l'anomalie 35238-00002",
     [](BaseDonnees& b, const QString&, QString* e) {
         const auto ecriture = b.insererAnomalie(anomalieTestee());
         *e = ecriture.erreur();
         return ecriture.estReussie();
     }},
    {"anomalie numérotée", "Impossible de créer une anomalie de la commune 35238",
     [](BaseDonnees& b, const QString&, QString* e) {
         const auto ecriture = b.creerAnomalie(anomalieTestee());
         *e = ecriture.erreur();
         return ecriture.estReussie();
     }},
    {"plan vérifié", "Impossible d'enregistrer le plan 35238005502",
     [](BaseDonnees& b, const QString&, QString* e) {
         const auto ecriture = b.enregistrerPlan(planTeste("35238005502", 1));
         *e = ecriture.erreur();
         return ecriture.estReussie();
     }},
    {"correction", "Impossible de corriger le plan 35238005501",
     [](BaseDonnees& b, const QString&, QString* e) {
         const auto ecriture = b.corrigerPlan(QStringLiteral("35238005501"), QStringLiteral("35238"));
         *e = ecriture.erreur();
         return ecriture.estReussie();
     }},
};

const char* const NomsPannes[] = {"disque plein", "erreur d'écriture", "erreur de lecture"};

// Faults injected in all and rows found changed after one (reported at the end).
int pannesInjectees = 0;
int donneesPerdues = 0;

// Bytes changed in a copy of a file: position and new value.
using Changements = QList<QPair<int, int>>;

// Names of the tables read from a damaged file: the user's and the system's.
const QStringList TablesAccess = {"Users",      "MSysObjects",       "MSysACEs",
                                  "MSysQueries", "MSysRelationships", "MSysAccessObjects"};
// Makes what stands at the path of a database that must be refused, from a sound database
// (`modele`); a lock it takes is kept in `verrou`.
using FauxBase =
    std::function<void(const QString& fichier, const QString& modele, QSqlDatabase& verrou)>;
// Makes what stands at the path of a file the Access reader must refuse, from the Access
// sample's bytes and a PLANORAMA database.
using FauxAccess =
    std::function<void(const QString& fichier, const QByteArray& access, const QString& planorama)>;

} // namespace

Q_DECLARE_METATYPE(FauxBase)
Q_DECLARE_METATYPE(FauxAccess)

class TestData : public QObject
{
    Q_OBJECT

    QTemporaryDir dossier;
    QString chemin; // a fresh database for each test: a file, or the server emptied
    bool serveur = false;
    BaseDonnees base;

    Compteurs compteurs(qint32 anomalies, qint32 folios, qint32 foliosAnomalies)
    {
        Compteurs c;
        c.anomalies = anomalies;
        c.nombreFolios = folios;
        c.foliosAnomalies = foliosAnomalies;
        return c;
    }

    Plan plan(const QString& nom, const QString& commune, qint16 anomalies = 0)
    {
        Plan p;
        p.nom = nom;
        p.commune = commune;
        p.date = QDate(2003, 5, 12);
        p.verificateur = QStringLiteral("D'Arc");
        p.anomalies = anomalies;
        return p;
    }

    Anomalie anomalie(const QString& numero, const QString& planCle, const QString& insee)
    {
        Anomalie a;
        a.numero = numero;
        a.commune = QStringLiteral("L'Hermitage");
        a.plan = planCle;
        a.date = QDate(2003, 5, 12);
        a.verificateur = QStringLiteral("D'Arc");
        a.insee = insee;
        return a;
    }

private slots:
    // Every test runs on each engine.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("surServeur");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }

    void init()
    {
        Soutien::debutTest();
        QVERIFY(dossier.isValid());
        QFETCH_GLOBAL(bool, surServeur);
        serveur = surServeur;
        static int numero = 0;
        chemin = dossier.filePath(QStringLiteral("base%1.mdb").arg(++numero));
        if (serveur) {
            chemin = qEnvironmentVariable("PLANORAMA_PG_URI");
            if (chemin.isEmpty())
                QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
            QVERIFY(executerSql(chemin, ViderServeur));
        }
        const Ecriture<> creee = BaseDonnees::creer(chemin);
        QVERIFY2(creee, qPrintable(creee.erreur()));
        const Ecriture<> ouverte = base.ouvrir(chemin);
        QVERIFY2(ouverte, qPrintable(ouverte.erreur()));
    }

    void cleanup()
    {
        base.fermer();
        Soutien::finTest();
    }

    void creerRefuseUneBaseExistante()
    {
        QVERIFY(BaseDonnees::verifier(chemin));
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        const QByteArray avant = contenu(chemin);
        const Ecriture<> creee = BaseDonnees::creer(chemin);
        const QString erreur = creee.erreur();
        QVERIFY(!creee);
        QVERIFY2(erreur.contains(BaseDonnees::nomAffichable(chemin)), qPrintable(erreur));
        QCOMPARE(contenu(chemin), avant);
        QCOMPARE(base.communes().valeur().size(), 1);
    }

    void verifierRefuse_data()
    {
        QTest::addColumn<FauxBase>("creer");
        QTest::addColumn<QString>("motCle");
        const FauxBase rien = [](const QString&, const QString&, QSqlDatabase&) {};
        QTest::newRow("dossier") << FauxBase([](const QString& fichier, const QString&, QSqlDatabase&) {
            QVERIFY(QDir().mkpath(fichier));
        }) << "dossier";
        QTest::newRow("manquant") << rien << "n'existe pas";
        QTest::newRow("texte") << FauxBase([](const QString& fichier, const QString&, QSqlDatabase&) {
            QVERIFY(ecrire(fichier, "Ceci n'est pas une base.\r\nnumero;libelle\r\n"));
        }) << "n'est pas une base de données PLANORAMA";
        QTest::newRow("vide") << FauxBase([](const QString& fichier, const QString&, QSqlDatabase&) {
            QVERIFY(ecrire(fichier, QByteArray()));
        }) << "n'est pas une base de données PLANORAMA";
        QTest::newRow("lecture seule")
            << FauxBase([](const QString& fichier, const QString& modele, QSqlDatabase&) {
                   QVERIFY(QFile::copy(modele, fichier));
                   QVERIFY(QFile::setPermissions(fichier, QFile::ReadOwner | QFile::ReadGroup |
                                                              QFile::ReadOther));
               })
            << "lecture seule";
        QTest::newRow("table manquante")
            << FauxBase([](const QString& fichier, const QString&, QSqlDatabase&) {
                   QVERIFY(executerSql(
                       fichier, {"CREATE TABLE villes (numero, libelle, anomalies, nombrefolios, "
                                 "foliosanomalies)",
                                 "CREATE TABLE plans (nom, date, commune, verificateur, anomalies)"}));
               })
            << "« anomalies »";
        QTest::newRow("colonne manquante")
            << FauxBase([](const QString& fichier, const QString&, QSqlDatabase&) {
                   QVERIFY(executerSql(
                       fichier, {"CREATE TABLE villes (numero, libelle, anomalies, nombrefolios, "
                                 "foliosanomalies)",
                                 "CREATE TABLE plans (nom, date, commune, anomalies)",
                                 "CREATE TABLE anomalies (numero, commune, plan, date, "
                                 "verificateur, insee)"}));
               })
            << "« verificateur »";
        QTest::newRow("verrouillé")
            << FauxBase([](const QString& fichier, const QString& modele, QSqlDatabase& verrou) {
                   QVERIFY(QFile::copy(modele, fichier));
                   verrou = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                      QStringLiteral("verrou"));
                   verrou.setDatabaseName(fichier);
                   QVERIFY(verrou.open());
                   QSqlQuery(verrou).exec(QStringLiteral("BEGIN EXCLUSIVE"));
               })
            << "verrouillé";
    }

    void verifierRefuse()
    {
        QFETCH(FauxBase, creer);
        QFETCH(QString, motCle);
        if (serveur)
            QSKIP("files only (serveurRefuse covers the server)");
        static int numero = 0;
        const QString fichier = dossier.filePath(QStringLiteral("cas-%1.mdb").arg(++numero));
        QSqlDatabase verrou;
        creer(fichier, chemin, verrou);
        if (QTest::currentTestFailed())
            return;
        const bool existait = QFileInfo::exists(fichier);
        const QByteArray avant = contenu(fichier);

        const Ecriture<> verifiee = BaseDonnees::verifier(fichier);
        const QString erreur = verifiee.erreur();
        QVERIFY(!verifiee);
        QVERIFY2(erreur.contains(QDir::toNativeSeparators(fichier)), qPrintable(erreur));
        QVERIFY2(erreur.contains(motCle), qPrintable(erreur));

        BaseDonnees autre;
        const Ecriture<> ouverte = autre.ouvrir(fichier);
        QVERIFY(!ouverte);
        QVERIFY(!autre.estOuverte());
        QCOMPARE(ouverte.erreur(), erreur);
        QVERIFY(autre.communes().estEchec());

        // Nothing written, nothing created.
        QCOMPARE(QFileInfo::exists(fichier), existait);
        QCOMPARE(contenu(fichier), avant);
        if (verrou.isValid()) {
            verrou.close();
            verrou = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("verrou"));
        }
    }

    void valeurCompteur_data()
    {
        QTest::addColumn<QVariant>("valeur");
        QTest::addColumn<int>("attendu");
        QTest::newRow("Null") << QVariant(QMetaType::fromType<QString>()) << 0;
        QTest::newRow("invalide") << QVariant() << 0;
        QTest::newRow("vide") << QVariant(QString()) << 0;
        QTest::newRow("texte") << QVariant(QStringLiteral("abc")) << 0;
        QTest::newRow("blancs devant") << QVariant(QStringLiteral("  12")) << 12;
        QTest::newRow("suite non numérique") << QVariant(QStringLiteral("12abc")) << 12;
        QTest::newRow("blancs dedans") << QVariant(QStringLiteral(" 1 2")) << 12;
        QTest::newRow("négatif") << QVariant(QStringLiteral("-3")) << -3;
        QTest::newRow("second signe") << QVariant(QStringLiteral("4-2")) << 4;
        QTest::newRow("décimal arrondi") << QVariant(QStringLiteral("7.6")) << 8;
        QTest::newRow("entier") << QVariant(qlonglong(32767)) << 32767;
        QTest::newRow("réel") << QVariant(2.4) << 2;
    }

    void valeurCompteur()
    {
        QFETCH(QVariant, valeur);
        QFETCH(int, attendu);
        QCOMPARE(::valeurCompteur(valeur), attendu);
    }

    void compteursNulsEtTexteNul()
    {
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        const auto commune = base.communeParNumero(QStringLiteral("35238"));
        QVERIFY(commune.estTrouve());
        QCOMPARE(commune->libelle, QStringLiteral("L'Hermitage"));
        QCOMPARE(commune->anomalies, qint16(0));
        QCOMPARE(commune->nombreFolios, qint16(0));
        QCOMPARE(commune->foliosAnomalies, 0);
        QCOMPARE(base.dernierNumeroAnomalie(QStringLiteral("35238")).valeur(), 0);
        QCOMPARE(valeurTexte(QVariant(QMetaType::fromType<QString>())), QString());

        // A date stored by another program as dd/mm/yyyy, a null checker.
        base.fermer();
        QVERIFY(executerSql(chemin, {"INSERT INTO plans VALUES ('35238000001', '25/01/1989', "
                                     "'35238', NULL, NULL)"}));
        QVERIFY(base.ouvrir(chemin));
        const auto p = base.planParCle(QStringLiteral("35238000001"));
        QVERIFY(p.estTrouve());
        QCOMPARE(p->date, QDate(1989, 1, 25));
        QCOMPARE(p->verificateur, QString());
        QCOMPARE(p->anomalies, qint16(0));
    }

    void numerosSansEgardALaCasse()
    {
        QVERIFY(base.ajouterCommune(QStringLiteral("2A004"), QStringLiteral("Ajaccio")));
        QVERIFY(base.ajouterCommune(QStringLiteral("2B033"), QStringLiteral("Bastia")));
        const auto commune = base.communeParNumero(QStringLiteral("2a004"));
        QVERIFY(commune.estTrouve());
        QCOMPARE(commune->numero, QStringLiteral("2A004"));
        QVERIFY(base.communeParNumero(QStringLiteral("2A00")).estAbsent());
        QVERIFY(base.communeParNumero(QStringLiteral("2A00_")).estAbsent());

        const Ecriture<> doublon = base.ajouterCommune(QStringLiteral("2a004"), QStringLiteral("Autre"));
        QVERIFY(!doublon);
        QVERIFY2(doublon.erreur().contains(QStringLiteral("existe déjà")),
                 qPrintable(doublon.erreur()));

        QVERIFY(base.ajouterCommune(QStringLiteral("01001"), QStringLiteral("Évry")));
        QCOMPARE(base.communeParLibelle(QStringLiteral("ÉVRY"))->numero, QStringLiteral("01001"));
        QStringList ordre;
        for (const Commune& c : base.communes().valeur())
            ordre << c.numero;
        QCOMPARE(ordre, QStringList({"01001", "2A004", "2B033"}));

        QVERIFY(base.supprimerCommune(QStringLiteral("2a004")));
        QVERIFY(base.communeParNumero(QStringLiteral("2A004")).estAbsent());
        const Ecriture<> absente = base.supprimerCommune(QStringLiteral("2A004"));
        QVERIFY(!absente);
        QVERIFY(!absente.erreur().isEmpty());
    }

    void apostrophesEtJokers()
    {
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        QVERIFY(base.ajouterCommune(QStringLiteral("35239"), QStringLiteral("Saint-Médard")));
        const QString joker = QStringLiteral("35238AB%");
        QVERIFY(base.insererAnomalie(anomalie(QStringLiteral("35238-00001"), joker, "35238")));
        QVERIFY(base.insererAnomalie(
            anomalie(QStringLiteral("35238-00002"), QStringLiteral("35238ABX1"), "35238")));
        QCOMPARE(base.enregistrerPlan(plan(joker, QStringLiteral("35238"))).etat(), EtatEcriture::Reussie);
        QCOMPARE(base.enregistrerPlan(plan(QStringLiteral("35238ABX1"), QStringLiteral("35238"))).etat(),
                 EtatEcriture::Reussie);
        QCOMPARE(base.enregistrerPlan(plan(QStringLiteral("35239_00001"), QStringLiteral("35239"))).etat(),
                 EtatEcriture::Reussie);

        QVERIFY(base.planExiste(joker).valeur());
        QVERIFY(base.planExiste(QStringLiteral("35238ab%")).valeur());
        QVERIFY(!base.planExiste(QStringLiteral("35238AB_1")).valeur());
        QVERIFY(!base.planExiste(QStringLiteral("35238A%")).valeur());
        QCOMPARE(base.planParCle(QStringLiteral("35238abx1"))->verificateur,
                 QStringLiteral("D'Arc"));
        QCOMPARE(base.planParCle(QStringLiteral("35238abx1"))->date, QDate(2003, 5, 12));
        QCOMPARE(base.communeParLibelle(QStringLiteral("l'hermitage"))->numero,
                 QStringLiteral("35238"));
        QCOMPARE(base.communeParLibelle(QStringLiteral("SAINT-MÉDARD"))->numero,
                 QStringLiteral("35239"));

        // The prefix is taken literally.
        QCOMPARE(base.plansDeCommune(QStringLiteral("35238")).valeur().size(), 2);
        QCOMPARE(base.plansDeCommune(QStringLiteral("35238")).valeur().first().nom, joker);
        QCOMPARE(base.plansDeCommune(joker).valeur().size(), 1);
        QVERIFY(base.plansDeCommune(QStringLiteral("3523_")).valeur().isEmpty());
        QVERIFY(base.plansDeCommune(QStringLiteral("%")).valeur().isEmpty());
        QCOMPARE(base.plansDeCommune(QStringLiteral("35239_")).valeur().size(), 1);
        QVERIFY(base.communeAPlans(QStringLiteral("35238")).valeur());
        QVERIFY(!base.communeAPlans(QStringLiteral("3523%")).valeur());

        // The correction withdraws the "%" plan and its anomaly only.
        const Ecriture<> corrige = base.corrigerPlan(joker, QStringLiteral("35238"));
        QVERIFY2(corrige, qPrintable(corrige.erreur()));
        QVERIFY(!base.planExiste(joker).valeur());
        QVERIFY(base.planExiste(QStringLiteral("35238ABX1")).valeur());
        const QList<Anomalie> restantes = base.anomalies().valeur();
        QCOMPARE(restantes.size(), 1);
        QCOMPARE(restantes.first().plan, QStringLiteral("35238ABX1"));
        QCOMPARE(restantes.first().commune, QStringLiteral("L'Hermitage"));
        QCOMPARE(restantes.first().verificateur, QStringLiteral("D'Arc"));
        const auto commune = base.communeParNumero(QStringLiteral("35238"));
        QCOMPARE(commune->anomalies, qint16(1));
        QCOMPARE(commune->nombreFolios, qint16(1));
        QCOMPARE(commune->foliosAnomalies, 1);

        // A plan that is not there is not "corrected" a second time.
        QCOMPARE(base.corrigerPlan(joker, QStringLiteral("35238")).etat(), EtatEcriture::Echec);
        QCOMPARE(base.communeParNumero(QStringLiteral("35238"))->nombreFolios, qint16(1));
        QCOMPARE(base.corrigerPlan(QStringLiteral("35239_00001"), QStringLiteral("35239")).etat(),
                 EtatEcriture::Reussie);
        QCOMPARE(base.communeParNumero(QStringLiteral("35239"))->nombreFolios, qint16(0));
    }

    void enregistrerPlanEstUneTransaction()
    {
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        // The plan's count is the rows stored for its key, whatever the caller says.
        for (const char* numero : {"35238-00001", "35238-00002", "35238-00003"})
            QVERIFY(base.insererAnomalie(anomalie(QString::fromLatin1(numero), "35238005501", "35238")));
        const Ecriture<qint32> comptees =
            base.enregistrerPlan(plan(QStringLiteral("35238005501"), QStringLiteral("35238"), 1));
        QCOMPARE(comptees.etat(), EtatEcriture::Reussie);
        QCOMPARE(*comptees, 3);
        auto commune = base.communeParNumero(QStringLiteral("35238"));
        QCOMPARE(commune->anomalies, qint16(3));
        QCOMPARE(commune->nombreFolios, qint16(1));
        QCOMPARE(commune->foliosAnomalies, 1);
        const auto enregistre = base.planParCle(QStringLiteral("35238005501"));
        QCOMPARE(enregistre->anomalies, qint16(3));
        QCOMPARE(enregistre->commune, QStringLiteral("35238"));

        // Duplicate key: said as such, counters untouched.
        QCOMPARE(base.enregistrerPlan(plan(QStringLiteral("35238005501"), QStringLiteral("35238"))).etat(),
                 EtatEcriture::DejaVerifie);
        commune = base.communeParNumero(QStringLiteral("35238"));
        QCOMPARE(commune->anomalies, qint16(3));
        QCOMPARE(commune->nombreFolios, qint16(1));

        // Counters of a missing commune: the inserted plan is rolled back.
        QCOMPARE(base.enregistrerPlan(plan(QStringLiteral("99999000001"), QStringLiteral("99999"))).etat(),
                 EtatEcriture::Echec);
        QVERIFY(!base.planExiste(QStringLiteral("99999000001")).valeur());
        QCOMPARE(base.plans().valeur().size(), 1);

        // Anomaly numbers: duplicates refused, highest sequence per commune.
        QVERIFY(base.insererAnomalie(anomalie("35238-00012", "35238005501", "35238")));
        QVERIFY(base.insererAnomalie(anomalie("2a004-00040", "2A004000001", "2a004")));
        const Ecriture<> doublon = base.insererAnomalie(anomalie("35238-00012", "35238005501", "35238"));
        QVERIFY(!doublon);
        QVERIFY2(doublon.erreur().contains(QStringLiteral("35238-00012")),
                 qPrintable(doublon.erreur()));
        QCOMPARE(base.dernierNumeroAnomalie(QStringLiteral("35238")).valeur(), 12);
        QCOMPARE(base.dernierNumeroAnomalie(QStringLiteral("2A004")).valeur(), 40);
    }

    void limiteDesCompteurs()
    {
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        QVERIFY(base.ecrireCompteurs(QStringLiteral("35238"), compteurs(32767, 32767, 40000)));
        QCOMPARE(base.communeParNumero(QStringLiteral("35238"))->anomalies, qint16(32767));

        const Ecriture<> trop = base.ecrireCompteurs(QStringLiteral("35238"), compteurs(32768, 1, 1));
        QVERIFY(!trop);
        QVERIFY2(trop.erreur().contains(QStringLiteral("32767")), qPrintable(trop.erreur()));
        QCOMPARE(base.enregistrerPlan(plan(QStringLiteral("35238000001"), QStringLiteral("35238"))).etat(),
                 EtatEcriture::Limite);
        QVERIFY(!base.planExiste(QStringLiteral("35238000001")).valeur());
        // The next number would pass the 16-bit limit: nothing stored.
        QCOMPARE(base.creerAnomalie(anomalie(QString(), "35238000001", "35238")).etat(),
                 EtatEcriture::Limite);
        QVERIFY(base.anomalies().valeur().isEmpty());
        const auto commune = base.communeParNumero(QStringLiteral("35238"));
        QCOMPARE(commune->anomalies, qint16(32767));
        QCOMPARE(commune->nombreFolios, qint16(32767));
        QCOMPARE(commune->foliosAnomalies, 40000);

        // The 32-bit counter at its limit: refused, not wrapped to a negative count.
        QVERIFY(base.ajouterCommune(QStringLiteral("35239"), QStringLiteral("Autre")));
        QVERIFY(base.ecrireCompteurs(QStringLiteral("35239"), compteurs(0, 0, 2147483647)));
        QVERIFY(base.insererAnomalie(anomalie("35239-00001", "35239000001", "35239")));
        QCOMPARE(base.enregistrerPlan(plan(QStringLiteral("35239000001"), QStringLiteral("35239"))).etat(),
                 EtatEcriture::Limite);
        QCOMPARE(base.communeParNumero(QStringLiteral("35239"))->foliosAnomalies, 2147483647);
    }

    // Numbers are never handed out twice: not after a correction, not to two checkers.
    void numerotation()
    {
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        QVERIFY(base.ecrireCompteurs(QStringLiteral("35238"), compteurs(12, 3, 2)));
        const auto creer = [this](BaseDonnees& b, const char* cle) {
            const Ecriture<Anomalie> a = b.creerAnomalie(anomalie(QString(), cle, "35238"));
            return a ? a->numero : QStringLiteral("échec: ") + a.erreur();
        };
        QCOMPARE(creer(base, "35238AB0001"), QStringLiteral("35238-00013"));
        QCOMPARE(creer(base, "35238AB0001"), QStringLiteral("35238-00014"));
        QCOMPARE(base.enregistrerPlan(plan(QStringLiteral("35238AB0001"), QStringLiteral("35238"))).etat(),
                 EtatEcriture::Reussie);
        QCOMPARE(base.communeParNumero(QStringLiteral("35238"))->anomalies, qint16(14));

        // Withdrawn: its rows go, the counter falls back, the numbers stay used.
        QCOMPARE(base.corrigerPlan(QStringLiteral("35238AB0001"), QStringLiteral("35238")).etat(),
                 EtatEcriture::Reussie);
        const auto apres = base.communeParNumero(QStringLiteral("35238"));
        QCOMPARE(apres->anomalies, qint16(12));
        QCOMPARE(apres->nombreFolios, qint16(3));
        QCOMPARE(apres->foliosAnomalies, 2);
        QCOMPARE(creer(base, "35238AB0002"), QStringLiteral("35238-00015"));

        // A second connection, as a second checker on the same file.
        BaseDonnees autre;
        QVERIFY(autre.ouvrir(chemin));
        QCOMPARE(creer(autre, "35238AB0003"), QStringLiteral("35238-00016"));
        QCOMPARE(creer(base, "35238AB0002"), QStringLiteral("35238-00017"));
        // Both record: the counters grow from what is stored, neither overwrites the other.
        QCOMPARE(autre.enregistrerPlan(plan(QStringLiteral("35238AB0003"), QStringLiteral("35238"))).etat(),
                 EtatEcriture::Reussie);
        QCOMPARE(base.enregistrerPlan(plan(QStringLiteral("35238AB0002"), QStringLiteral("35238"))).etat(),
                 EtatEcriture::Reussie);
        const auto fin = base.communeParNumero(QStringLiteral("35238"));
        QCOMPARE(fin->nombreFolios, qint16(5));
        QCOMPARE(fin->foliosAnomalies, 4);
        QCOMPARE(fin->anomalies, qint16(15));
        QCOMPARE(base.planParCle(QStringLiteral("35238AB0002"))->anomalies, qint16(2));
    }

    // Every write of the data layer meets a full disk, a failing write and a failing read at
    // each of its calls to the file, one after the other: it fails with the message of its
    // operation (or goes through whole), the rows before it stay as they were, and once the
    // fault is gone the same open database does the write.
    // Two checkers on one database: the plan is held by the first until it is recorded,
    // given back or its base closed; no anomaly joins it once recorded.
    void detentionEntreDeuxVerificateurs()
    {
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        BaseDonnees autre;
        QVERIFY(autre.ouvrir(chemin));
        const QString cle = QStringLiteral("35238ZZ0001");
        const Ecriture<Detention> prise = base.prendrePlan(cle, QStringLiteral("Alain Durand"));
        QVERIFY2(prise, qPrintable(prise.erreur()));
        QVERIFY(base.prendrePlan(cle, QStringLiteral("Alain Durand"))); // its own hold, renewed
        const Ecriture<Detention> refusee =
            autre.prendrePlan(QStringLiteral("35238zz0001"), QStringLiteral("Claire Martin"));
        QCOMPARE(refusee.etat(), EtatEcriture::PlanTenu);
        QCOMPARE(refusee->verificateur, QStringLiteral("Alain Durand"));
        QVERIFY(qAbs(refusee->depuis.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(autre.prendrePlan(cle, QStringLiteral("Claire Martin"), true).etat(),
                 EtatEcriture::PlanTenu);

        QVERIFY(base.creerAnomalie(anomalie(QString(), cle, "35238")));
        QVERIFY(base.creerAnomalie(anomalie(QString(), cle, "35238")));
        QCOMPARE(*base.enregistrerPlan(plan(cle, QStringLiteral("35238"))), 2);
        QCOMPARE(entierSql(chemin, QStringLiteral("SELECT count(*) FROM verifications")), 0);
        QCOMPARE(autre.prendrePlan(cle, QStringLiteral("Claire Martin")).etat(),
                 EtatEcriture::DejaVerifie);
        const Ecriture<Anomalie> tardive = autre.creerAnomalie(anomalie(QString(), cle, "35238"));
        QCOMPARE(tardive.etat(), EtatEcriture::DejaVerifie);
        QCOMPARE(base.planParCle(cle)->anomalies, qint16(2));
        QCOMPARE(base.anomaliesDuPlan(cle)->size(), 2);
        QCOMPARE(base.communeParNumero(QStringLiteral("35238"))->anomalies, qint16(2));

        // Given back, or dropped with the base that held it.
        const QString suivant = QStringLiteral("35238ZZ0002");
        QVERIFY(base.prendrePlan(suivant, QStringLiteral("Alain Durand")));
        QVERIFY(autre.libererPlan(suivant)); // not its hold: nothing given back
        QCOMPARE(autre.prendrePlan(suivant, QStringLiteral("Claire Martin")).etat(),
                 EtatEcriture::PlanTenu);
        QVERIFY(base.libererPlan(suivant));
        QVERIFY(autre.prendrePlan(suivant, QStringLiteral("Claire Martin")));
        autre.fermer();
        QVERIFY(base.prendrePlan(suivant, QStringLiteral("Alain Durand")));
        QCOMPARE(entierSql(chemin, QStringLiteral("SELECT count(*) FROM verifications")), 1);
    }

    // Whether the holder of a plan still runs is told by the database: on a file by its
    // heartbeat, as the finder's own steady clock sees it; on a server by its session.
    // Neither the computers' clocks nor their names count. A holder gone is offered (on a
    // file within the silence, on a server at once); one at work never is. Its writes then
    // find the plan another's and write nothing.
    void detentionJugeeParLaBase_data()
    {
        QTest::addColumn<int>("ecartHeures"); // the holder's clock ahead of this one
        QTest::addColumn<bool>("memeNom");
        QTest::addColumn<bool>("bat");
        QTest::newRow("au travail, 11 h d'avance, même nom") << 11 << true << true;
        QTest::newRow("au travail, 11 h de retard") << -11 << false << true;
        QTest::newRow("arrêté, même nom") << 0 << true << false;
        QTest::newRow("arrêté, 11 h d'avance") << 11 << false << false;
    }

    void detentionJugeeParLaBase()
    {
        QFETCH(int, ecartHeures);
        QFETCH(bool, memeNom);
        QFETCH(bool, bat);
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        const QString cle = QStringLiteral("35238ZZ0001");
        qint64 horloge = 5000;
        Ordinateur ici = Ordinateur::local();
        ici.nom = QStringLiteral("poste-a");
        ici.monotone = [&horloge] { return horloge; };
        base.definirPoste(ici);
        BaseDonnees autre;
        QVERIFY(autre.ouvrir(chemin));
        Ordinateur la = Ordinateur::local();
        la.nom = memeNom ? ici.nom : QStringLiteral("poste-b");
        la.heure = [ecartHeures] { return QDateTime::currentDateTime().addSecs(3600 * ecartHeures); };
        la.monotone = [&horloge] { return horloge * 7 + 123; };
        autre.definirPoste(la);
        QVERIFY(autre.prendrePlan(cle, QStringLiteral("Claire Martin")));
        QVERIFY(autre.creerAnomalie(anomalie(QString(), cle, "35238")));
        // A program stopped on a server: its session ends with it (waited for, locks given back).
        if (serveur && !bat)
            QVERIFY(executerSql(chemin, {QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_locks "
                                                        "WHERE locktype = 'advisory' AND classid = %1")
                                             .arg(Detentions::EspaceDetentions)}));

        // Asked every beat for twice the silence.
        qint64 offert = -1;
        for (qint64 ecoule = 0; ecoule <= 2 * Detentions::SilenceMs; ecoule += Detentions::BattementMs) {
            horloge = 5000 + ecoule;
            if (bat)
                autre.entretenirDetentions();
            const Ecriture<Detention> demande = base.prendrePlan(cle, QStringLiteral("Alain Durand"));
            QCOMPARE(demande->verificateur, QStringLiteral("Claire Martin"));
            if (demande.etat() == EtatEcriture::PlanDelaisse && offert < 0)
                offert = ecoule;
            else
                QCOMPARE(demande.etat(), offert < 0 ? EtatEcriture::PlanTenu : EtatEcriture::PlanDelaisse);
        }
        if (bat) {
            QCOMPARE(offert, qint64(-1));
            QCOMPARE(base.prendrePlan(cle, QStringLiteral("Alain Durand"), true).etat(),
                     EtatEcriture::PlanTenu);
            QVERIFY(autre.creerAnomalie(anomalie(QString(), cle, "35238")));
            return;
        }
        QCOMPARE(offert, serveur ? 0 : Detentions::SilenceMs);
        QVERIFY(base.prendrePlan(cle, QStringLiteral("Alain Durand"), true));
        // The stopped session's connection is found lost, then opened again.
        if (serveur)
            QVERIFY(autre.communes().estEchec());
        QCOMPARE(entierSql(chemin, QStringLiteral("SELECT count(*) FROM journal WHERE action = '%1'")
                                       .arg(Journal::codeAction(ActionJournal::PlanRepris))),
                 1);

        // The holder was only asleep: its writes now find the plan another's.
        const Ecriture<Anomalie> tardive = autre.creerAnomalie(anomalie(QString(), cle, "35238"));
        QCOMPARE(tardive.etat(), EtatEcriture::PlanTenu);
        QVERIFY2(tardive.erreur().contains(QStringLiteral("par Alain Durand, sur le poste poste-a. "
                                                          "Rien n'a été enregistré.")),
                 qPrintable(tardive.erreur()));
        QCOMPARE(autre.enregistrerPlan(plan(cle, QStringLiteral("35238"))).etat(), EtatEcriture::PlanTenu);
        QCOMPARE(entierSql(chemin, QStringLiteral("SELECT count(*) FROM anomalies")), 1);
        QCOMPARE(entierSql(chemin, QStringLiteral("SELECT count(*) FROM plans")), 0);
        // Given back by its new holder: still not the first one's to write.
        QVERIFY(base.libererPlan(cle));
        QVERIFY(autre.creerAnomalie(anomalie(QString(), cle, "35238"))
                    .erreur()
                    .contains(QStringLiteral("n'est plus réservée à ce poste")));
        QCOMPARE(entierSql(chemin, QStringLiteral("SELECT count(*) FROM anomalies")), 1);
    }

    // A program that has been watching the file offers a hold left long ago at the first
    // request, and never one whose heartbeat moved meanwhile.
    void detentionSurveillee_data()
    {
        QTest::addColumn<bool>("bat");
        QTest::newRow("arrêté") << false;
        QTest::newRow("au travail") << true;
    }

    void detentionSurveillee()
    {
        QFETCH(bool, bat);
        if (serveur)
            QSKIP("a file's holds beat, a server's live with their session");
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        const QString cle = QStringLiteral("35238ZZ0001");
        qint64 horloge = 0;
        Ordinateur ici = Ordinateur::local();
        ici.monotone = [&horloge] { return horloge; };
        base.definirPoste(ici);
        BaseDonnees autre;
        QVERIFY(autre.ouvrir(chemin));
        QVERIFY(autre.prendrePlan(cle, QStringLiteral("Claire Martin")));
        for (; horloge <= Detentions::SilenceMs; horloge += Detentions::BattementMs) {
            if (bat)
                autre.entretenirDetentions();
            base.entretenirDetentions();
        }
        QCOMPARE(base.prendrePlan(cle, QStringLiteral("Alain Durand")).etat(),
                 bat ? EtatEcriture::PlanTenu : EtatEcriture::PlanDelaisse);
    }

    // The heartbeat never makes the window wait for another program's write: a beat while the
    // file is locked is skipped at once; the checker's own writes still wait for the lock.
    void battementSansAttendre()
    {
        if (serveur)
            QSKIP("a file's holds beat, a server's live with their session");
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        const QString cle = QStringLiteral("35238ZZ0001");
        QVERIFY(base.prendrePlan(cle, QStringLiteral("Alain Durand")));
        std::mutex mutex;
        std::condition_variable signal;
        bool pris = false, lacher = false;
        std::thread autre([&] {
            const QString nom = QStringLiteral("verrou-battement");
            {
                QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
                b.setDatabaseName(chemin);
                QSqlQuery q(b);
                const bool verrou = b.open() && q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                {
                    std::unique_lock<std::mutex> l(mutex);
                    pris = true;
                    signal.notify_all();
                    if (verrou)
                        signal.wait(l, [&] { return lacher; });
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                q.exec(QStringLiteral("ROLLBACK"));
            }
            QSqlDatabase::removeDatabase(nom);
        });
        const auto liberer = qScopeGuard([&] {
            {
                std::lock_guard<std::mutex> l(mutex);
                lacher = true;
            }
            signal.notify_all();
            autre.join();
        });
        {
            std::unique_lock<std::mutex> l(mutex);
            signal.wait(l, [&] { return pris; });
        }
        QElapsedTimer duree;
        duree.start();
        base.entretenirDetentions();
        QVERIFY2(duree.elapsed() < 2000, QByteArray::number(duree.elapsed()));
        {
            std::lock_guard<std::mutex> l(mutex);
            lacher = true;
        }
        signal.notify_all();
        // The lock goes 0.8 s after this write asks for it.
        QVERIFY(base.creerAnomalie(anomalie(QString(), cle, "35238")));
        base.entretenirDetentions();
        QCOMPARE(entierSql(chemin, QStringLiteral("SELECT battement FROM verifications")), 1);
    }

    void pannesDesEcritures_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("genre");
        for (int o = 0; o < int(std::size(OperationsEcriture)); ++o)
            for (int g = 0; g < int(std::size(NomsPannes)); ++g)
                QTest::addRow("%s, %s", OperationsEcriture[o].nom, NomsPannes[g]) << o << g;
    }

    void pannesDesEcritures()
    {
        QFETCH(int, operation);
        QFETCH(int, genre);
        const OperationEcriture& op = OperationsEcriture[operation];
        const QString modele = dossier.filePath(QStringLiteral("modele-pannes.mdb"));
        if (!QFile::exists(modele)) {
            QVERIFY(BaseDonnees::creer(modele));
            QVERIFY(executerSql(
                modele, {"INSERT INTO villes VALUES ('35238', 'L''Hermitage', 1, 1, 1)",
                         "INSERT INTO villes (numero, libelle) VALUES ('35000', 'Vide')",
                         "INSERT INTO plans VALUES ('35238005501', '2003-05-12', '35238', "
                         "'D''Arc', 1)",
                         "INSERT INTO anomalies VALUES ('35238-00001', 'L''Hermitage', "
                         "'35238005501', '2003-05-12', 'D''Arc', '35238')"}));
        }
        static int numero = 0;
        // A fresh copy of the model and the database open on it.
        auto preparer = [&](BaseDonnees& b, QString* fichier, QString* cible) {
            *fichier = dossier.filePath(QStringLiteral("pannes-%1.mdb").arg(++numero));
            if (!QFile::copy(modele, *fichier) || !b.ouvrir(*fichier))
                return false;
            *cible = op.nouveauFichier ? dossier.filePath(QStringLiteral("nouvelle-%1.mdb").arg(numero))
                                       : *fichier;
            return true;
        };

        QString fichier, cible;
        QString attendu;
        {
            BaseDonnees b;
            QVERIFY(preparer(b, &fichier, &cible));
            QString erreur;
            QVERIFY2(op.faire(b, cible, &erreur), qPrintable(erreur));
            attendu = vider(cible);
        }
        Pannes::installer();
        for (int rang = 1;; ++rang) {
            QVERIFY2(rang < 500, "the fault never stops reaching the operation");
            BaseDonnees b;
            QVERIFY(preparer(b, &fichier, &cible));
            const QString avant = vider(cible);
            Pannes::armer(Pannes::Genre(genre), rang, cible);
            QString erreur;
            const bool fait = op.faire(b, cible, &erreur);
            const int pannes = Pannes::declenchees();
            Pannes::desarmer();
            if (pannes == 0) { // past the operation's last call to the file
                QVERIFY2(fait, qPrintable(erreur));
                QCOMPARE(vider(cible), attendu);
                break;
            }
            ++pannesInjectees;
            const QString apres = vider(cible);
            if (fait) {
                QCOMPARE(apres, attendu);
                continue;
            }
            QVERIFY2(erreur.startsWith(QString::fromUtf8(op.message)), qPrintable(erreur));
            if (apres != avant)
                ++donneesPerdues;
            QCOMPARE(apres, avant);
            QVERIFY2(op.faire(b, cible, &erreur), qPrintable(erreur));
            QCOMPARE(vider(cible), attendu);
        }
    }

    void cleanupTestCase()
    {
        qInfo("Pannes injectées: %d, données perdues: %d", pannesInjectees, donneesPerdues);
    }

    // A file left in WAL mode by another program is put back to a rollback journal.
    void ouvrirRemetLeJournalClassique()
    {
        if (serveur)
            QSKIP("a file's journal");
        base.fermer();
        QVERIFY(executerSql(chemin, {"PRAGMA journal_mode = WAL"}));
        const Ecriture<> ouverte = base.ouvrir(chemin);
        QVERIFY2(ouverte, qPrintable(ouverte.erreur()));
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
        base.fermer();
        QCOMPARE(vider(chemin).section(QLatin1Char('\n'), 0, 0), QStringLiteral("ok"));
        QString mode;
        {
            QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                       QStringLiteral("test-journal"));
            b.setDatabaseName(chemin);
            QVERIFY(b.open());
            QSqlQuery q(b);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
            mode = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test-journal"));
        QCOMPARE(mode, QStringLiteral("delete"));
    }

    void deuxBasesOuvertesALaFois()
    {
        BaseDonnees autre;
        QVERIFY(autre.ouvrir(chemin));
        QVERIFY(autre.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        QVERIFY(base.communeParNumero(QStringLiteral("35238")).estTrouve());
        autre.fermer();
        QVERIFY(!autre.estOuverte());
        const Lecture<QList<Commune>> fermee = autre.communes();
        QVERIFY(fermee.estEchec());
        QVERIFY(!fermee.erreur().isEmpty());
        QCOMPARE(base.communes().valeur().size(), 1);
    }

    // The question of the register was answered while another checker recorded a plan of
    // the commune: the deletion sees it in its own transaction and keeps the commune.
    void suppressionApresUnPlanVenuEntreTemps()
    {
        QVERIFY(base.ajouterCommune(QStringLiteral("2A004"), QStringLiteral("Ajaccio")));
        QVERIFY(base.communeAPlans(QStringLiteral("2A004")).estTrouve());
        QVERIFY(!*base.communeAPlans(QStringLiteral("2A004")));
        {
            BaseDonnees bob;
            QVERIFY(bob.ouvrir(chemin));
            QVERIFY(bob.commencerVerification(QStringLiteral("2A004"), QStringLiteral("2A004ZZ0001"),
                                              QStringLiteral("Bob")));
            Anomalie a;
            a.commune = QStringLiteral("Ajaccio");
            a.plan = QStringLiteral("2A004ZZ0001");
            a.verificateur = QStringLiteral("Bob");
            a.insee = QStringLiteral("2A004");
            QVERIFY(bob.creerAnomalie(a));
        }
        const Ecriture<> supprimee = base.supprimerCommune(QStringLiteral("2A004"));
        QCOMPARE(supprimee.etat(), EtatEcriture::Occupee);
        QVERIFY(base.communeParNumero(QStringLiteral("2A004")).estTrouve());
    }

    // --- server ---

    void serveurRefuse_data()
    {
        QTest::addColumn<QStringList>("instructions");
        QTest::addColumn<QString>("motCle");
        QTest::addColumn<bool>("vide");
        QTest::newRow("table manquante")
            << QStringList{"DROP TABLE anomalies"} << "La table « anomalies » manque." << false;
        QTest::newRow("colonne manquante")
            << QStringList{"ALTER TABLE plans DROP COLUMN verificateur"}
            << "La colonne « verificateur » de la table « plans » manque." << false;
        QTest::newRow("base vide") << ViderServeur << "est vide" << true;
    }

    void serveurRefuse()
    {
        QFETCH(QStringList, instructions);
        QFETCH(QString, motCle);
        QFETCH(bool, vide);
        if (!serveur)
            QSKIP("server only");
        base.fermer();
        QVERIFY(executerSql(chemin, instructions));
        const Ecriture<> verifiee = BaseDonnees::verifier(chemin);
        const QString erreur = verifiee.erreur();
        QVERIFY(!verifiee);
        QCOMPARE(verifiee.etat() == EtatEcriture::Vide, vide);
        QVERIFY2(erreur.contains(motCle), qPrintable(erreur));
        QVERIFY2(erreur.contains(BaseDonnees::nomAffichable(chemin)), qPrintable(erreur));
        const Ecriture<> ouverte = base.ouvrir(chemin);
        QVERIFY(!ouverte);
        QCOMPARE(ouverte.erreur(), erreur);
        QCOMPARE(ouverte.etat() == EtatEcriture::Vide, vide);
        // An empty database takes the tables; a damaged one is left as it is.
        QCOMPARE(BaseDonnees::creer(chemin).estReussie(), vide);
        QCOMPARE(base.ouvrir(chemin).estReussie(), vide);
    }

    void serveurInjoignable_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("motCle");
        QTest::addColumn<QString>("secret");
        const QString sansServeur = dossier.path();
        QTest::newRow("connexion refusée")
            << "postgresql:///planorama?host=" + sansServeur << "refuse la connexion" << "";
        QTest::newRow("mot de passe dans l'adresse")
            << "postgresql://alice:s3cr3t@localhost/planorama" << "~/.pgpass" << "s3cr3t";
        QTest::newRow("mot de passe en paramètre")
            << "postgres://localhost/planorama?password=s3cr3t" << "PGPASSWORD" << "s3cr3t";
    }

    void serveurInjoignable()
    {
        QFETCH(QString, uri);
        QFETCH(QString, motCle);
        QFETCH(QString, secret);
        if (serveur)
            QSKIP("no server needed");
        QVERIFY(BaseDonnees::estServeur(uri));
        QCOMPARE(BaseDonnees::contientMotDePasse(uri), !secret.isEmpty());
        const Ecriture<> verifiee = BaseDonnees::verifier(uri);
        const QString erreur = verifiee.erreur();
        QVERIFY(!verifiee);
        QVERIFY2(erreur.contains(motCle), qPrintable(erreur));
        QVERIFY2(erreur.contains(QStringLiteral("postgres")), qPrintable(erreur));
        if (!secret.isEmpty()) {
            QVERIFY2(!erreur.contains(secret), qPrintable(erreur));
            QVERIFY(!BaseDonnees::nomAffichable(uri).contains(secret));
        }
        BaseDonnees autre;
        QVERIFY(!autre.ouvrir(uri));
        QVERIFY(autre.communes().estEchec());
    }

    // A connection cut under the program: the next action says so, the one after reconnects.
    void connexionPerdue()
    {
        if (!serveur)
            QSKIP("server only");
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        QVERIFY(executerSql(chemin, {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND pid <> "
                                     "pg_backend_pid()"}));
        const Ecriture<Anomalie> perdue =
            base.creerAnomalie(anomalie(QString(), "35238AB0001", "35238"));
        QVERIFY(perdue.estEchec());
        QVERIFY2(perdue.erreur().contains(QStringLiteral("connexion au serveur")) &&
                     perdue.erreur().contains(QStringLiteral("rétablie")),
                 qPrintable(perdue.erreur()));
        QVERIFY(base.estOuverte());
        const Ecriture<Anomalie> reprise =
            base.creerAnomalie(anomalie(QString(), "35238AB0001", "35238"));
        QVERIFY2(reprise, qPrintable(reprise.erreur()));
        QCOMPARE(reprise->numero, QStringLiteral("35238-00001"));
        QCOMPARE(base.anomalies().valeur().size(), 1);
    }

    // Eight checkers numbering anomalies of one commune at the same moment.
    void numerotationConcurrente()
    {
        QVERIFY(base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
        base.fermer();
        constexpr int Processus = 8, Chacun = 500;
        QList<QProcess*> processus;
        for (int i = 0; i < Processus; ++i) {
            auto* p = new QProcess(this);
            p->start(QStringLiteral(PLANORAMA_NUMEROTEUR),
                     {chemin, QStringLiteral("35238"), QString::number(Chacun)});
            processus << p;
        }
        for (QProcess* p : processus)
            p->waitForFinished(-1);
        QStringList obtenus;
        for (QProcess* p : std::as_const(processus)) {
            p->deleteLater();
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
            obtenus << QString::fromUtf8(p->readAllStandardOutput()).split(
                QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        QCOMPARE(obtenus.size(), Processus * Chacun);
        QCOMPARE(QSet<QString>(obtenus.begin(), obtenus.end()).size(), obtenus.size());

        QVERIFY(base.ouvrir(chemin));
        QSet<qint64> numeros;
        for (const Anomalie& a : base.anomalies().valeur())
            numeros.insert(Regles::sequenceAnomalie(a.numero));
        QCOMPARE(numeros.size(), Processus * Chacun);
        for (qint64 n = 1; n <= Processus * Chacun; ++n)
            QVERIFY2(numeros.contains(n), qPrintable(QString::number(n)));
        QCOMPARE(entierSql(chemin, QStringLiteral("SELECT dernier FROM numerotation")),
                 qint64(Processus * Chacun));
        QCOMPARE(entierSql(chemin, QStringLiteral("SELECT count(*) FROM anomalies")),
                 qint64(Processus * Chacun));
    }

    // A checker's file, names in every alphabet, copied to the server row for row.
    void copieVersServeur()
    {
        if (!serveur)
            QSKIP("server only");
        const QString fichier = dossier.filePath(QStringLiteral("a-copier.mdb"));
        QFile::remove(fichier);
        QVERIFY(BaseDonnees::creer(fichier));
        {
            BaseDonnees source;
            QVERIFY(source.ouvrir(fichier));
            const QList<QPair<QString, QString>> communes = {
                {"35238", "L'Hermitage"}, {"2A004", "100% Ajaccio_"}, {"01001", "Évry-Ça"},
                {"99101", "Αθήνα"}, {"99102", "Москва"}, {"99103", "北京"}};
            for (const auto& [numero, libelle] : communes) {
                QVERIFY(source.ajouterCommune(numero, libelle));
                Anomalie a = anomalie(QString(), numero + "AB%0001", numero);
                a.commune = libelle;
                a.verificateur = QStringLiteral("D'Arc «Zoé» 张三");
                QVERIFY(source.creerAnomalie(a));
                QVERIFY(source.creerAnomalie(a));
                QCOMPARE(source.enregistrerPlan(plan(numero + "AB%0001", numero)).etat(), EtatEcriture::Reussie);
            }
            QVERIFY(source.ajouterCommune(QStringLiteral("35239"), QString()));
        }
        // Into the empty tables, then into a database without them.
        for (const QStringList& avant : {QStringList(), ViderServeur}) {
            base.fermer();
            QVERIFY(executerSql(chemin, avant + QStringList{"SELECT 1"}));
            const Ecriture<BilanCopie> copiee = BaseDonnees::copierVersServeur(fichier, chemin);
            QVERIFY2(copiee, qPrintable(copiee.erreur()));
            const BilanCopie& bilan = *copiee;
            QCOMPARE(bilan.villes, 7);
            QCOMPARE(bilan.plans, 6);
            QCOMPARE(bilan.anomalies, 12);
            QCOMPARE(bilan.numerotation, 6);

            BaseDonnees source;
            QVERIFY(source.ouvrir(fichier));
            QVERIFY(base.ouvrir(chemin));
            const auto copie = [](const auto& liste) {
                QStringList lignes;
                for (const auto& l : liste)
                    lignes << QStringList{l.numero, l.commune, l.plan,
                                          l.date.toString(Qt::ISODate), l.verificateur, l.insee}
                                  .join(QLatin1Char('|'));
                lignes.sort();
                return lignes;
            };
            QCOMPARE(copie(base.anomalies().valeur()), copie(source.anomalies().valeur()));
            QCOMPARE(base.plans().valeur().size(), 6);
            QCOMPARE(base.planParCle(QStringLiteral("2a004ab%0001"))->anomalies, qint16(2));
            QCOMPARE(base.communeParLibelle(QStringLiteral("москва"))->numero, QStringLiteral("99102"));
            QCOMPARE(base.communeParNumero(QStringLiteral("35239"))->libelle, QString());
            QCOMPARE(base.communeParNumero(QStringLiteral("01001"))->libelle, QStringLiteral("Évry-Ça"));
            QCOMPARE(base.communeParNumero(QStringLiteral("99103"))->anomalies, qint16(2));
            // The numbers go on from the file's.
            QCOMPARE(base.creerAnomalie(anomalie(QString(), "99103AB0002", "99103"))->numero,
                     QStringLiteral("99103-00003"));
            base.fermer();

            // A database holding rows is left as it is.
            const Ecriture<BilanCopie> refusee = BaseDonnees::copierVersServeur(fichier, chemin);
            const QString erreur = refusee.erreur();
            QVERIFY(!refusee);
            QVERIFY2(erreur.contains(QStringLiteral("contient déjà des données")), qPrintable(erreur));
            QCOMPARE(entierSql(chemin, QStringLiteral("SELECT count(*) FROM anomalies")), 13);
        }
    }

    // --- Access reader ---

    void accessLitLaFixture()
    {
        if (serveur)
            QSKIP("the Access reader has no engine");
        LecteurAccess lecteur;
        const Lecture<QStringList> ouvert = lecteur.ouvrir(AccessFixture);
        QVERIFY2(ouvert.estTrouve(), qPrintable(ouvert.erreur()));
        QCOMPARE(*ouvert, QStringList{QStringLiteral("Users")});
        QCOMPARE(lecteur.tables().valeur(), QStringList{QStringLiteral("Users")});
        const QStringList attendues = {"UserId", "UserName", "UserSex", "UserBirthday",
                                       "UserMarried"};
        QCOMPARE(lecteur.colonnes(QStringLiteral("Users")).valeur(), attendues);

        const Lecture<TableAccess> lue = lecteur.lireTable(QStringLiteral("users"));
        QVERIFY(lue.estTrouve());
        const QList<QVariantList>& lignes = lue->lignes;
        QCOMPARE(lue->colonnes, attendues);
        QCOMPARE(lignes.size(), 3);
        const QVariantList& premiere = lignes.at(0);
        QCOMPARE(premiere.at(0).metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(premiere.at(0).toLongLong(), 1);
        QCOMPARE(premiere.at(1).toString(), QStringLiteral("Nuintun"));
        QCOMPARE(premiere.at(2).toString(), QStringLiteral("Male"));
        QCOMPARE(premiere.at(3).toDateTime().date(), QDate(1989, 1, 25));
        QCOMPARE(premiere.at(4).metaType(), QMetaType::fromType<bool>());
        QCOMPARE(premiere.at(4).toBool(), true);
        QCOMPARE(lignes.at(1).at(1).toString(), QStringLiteral("Angela"));
        QCOMPARE(lignes.at(1).at(3).toDateTime().date(), QDate(1988, 12, 18));
        QCOMPARE(lignes.at(1).at(4).toBool(), false);
        QCOMPARE(lignes.at(2).at(0).toLongLong(), 3);
        QCOMPARE(lignes.at(2).at(1).toString(), QStringLiteral("张三"));
        QCOMPARE(lignes.at(2).at(2).toString(), QStringLiteral("男"));
        QCOMPARE(lignes.at(2).at(3).toDateTime().date(), QDate(1986, 12, 18));

        const Lecture<TableAccess> absente = lecteur.lireTable(QStringLiteral("Absente"));
        QVERIFY(absente.estEchec());
        QVERIFY(absente.erreur().contains(QStringLiteral("Absente")));
        QVERIFY(absente->lignes.isEmpty());
    }

    // Nulls: the fixture with the null flags of three values cleared in its data page
    // (page 27; each row ends with its null mask, one bit per column).
    void accessValeursNulles()
    {
        if (serveur)
            QSKIP("the Access reader has no engine");
        QByteArray octets = contenu(AccessFixture);
        const int masqueAngela = 0x1bfd9, masqueZhang = 0x1bfb2;
        QVERIFY(octets.size() > masqueAngela);
        QCOMPARE(quint8(octets.at(masqueAngela)), quint8(0x0f)); // married (bit 4) false
        QCOMPARE(quint8(octets.at(masqueZhang)), quint8(0x1f));
        octets[masqueAngela] = char(0x03); // UserSex and UserBirthday null
        octets[masqueZhang] = char(0x1e);  // UserId null
        const QString fichier = dossier.filePath(QStringLiteral("access-nuls.mdb"));
        QVERIFY(ecrire(fichier, octets));

        LecteurAccess lecteur;
        const Lecture<QStringList> ouvert = lecteur.ouvrir(fichier);
        QVERIFY2(ouvert.estTrouve(), qPrintable(ouvert.erreur()));
        const Lecture<TableAccess> lue = lecteur.lireTable(QStringLiteral("Users"));
        QVERIFY(lue.estTrouve());
        const QList<QVariantList>& lignes = lue->lignes;
        QCOMPARE(lignes.size(), 3);
        QCOMPARE(lignes.at(1).at(1).toString(), QStringLiteral("Angela"));
        QVERIFY(lignes.at(1).at(2).isNull());
        QVERIFY(lignes.at(1).at(3).isNull());
        QCOMPARE(lignes.at(1).at(4).toBool(), false);
        QVERIFY(lignes.at(2).at(0).isNull());
        QCOMPARE(lignes.at(2).at(1).toString(), QStringLiteral("张三"));
        QCOMPARE(lignes.at(2).at(4).toBool(), true);
        QVERIFY(!lignes.at(0).at(2).isNull());
    }

    void accessRefuseLesMauvaisFichiers_data()
    {
        QTest::addColumn<FauxAccess>("creer");
        QTest::newRow("manquant") << FauxAccess([](const QString&, const QByteArray&, const QString&) {});
        QTest::newRow("dossier") << FauxAccess([](const QString& f, const QByteArray&, const QString&) {
            QVERIFY(QDir().mkpath(f));
        });
        QTest::newRow("vide") << FauxAccess([](const QString& f, const QByteArray&, const QString&) {
            QVERIFY(ecrire(f, QByteArray()));
        });
        QTest::newRow("texte renommé")
            << FauxAccess([](const QString& f, const QByteArray&, const QString&) {
                   QVERIFY(ecrire(f, "UserId;UserName\r\n1;Nuintun\r\n"));
               });
        QTest::newRow("base PLANORAMA")
            << FauxAccess([](const QString& f, const QByteArray&, const QString& planorama) {
                   QVERIFY(QFile::copy(planorama, f));
               });
        QTest::newRow("4096 premiers octets")
            << FauxAccess([](const QString& f, const QByteArray& access, const QString&) {
                   QVERIFY(ecrire(f, access.left(4096)));
               });
        QTest::newRow("première moitié")
            << FauxAccess([](const QString& f, const QByteArray& access, const QString&) {
                   QVERIFY(ecrire(f, access.left(access.size() / 2)));
               });
    }

    void accessRefuseLesMauvaisFichiers()
    {
        QFETCH(FauxAccess, creer);
        static int numero = 0;
        const QString fichier = dossier.filePath(QStringLiteral("access-%1.mdb").arg(++numero));
        if (serveur)
            QSKIP("the Access reader has no engine");
        const QByteArray fixture = contenu(AccessFixture);
        QVERIFY(fixture.size() > 8192);
        creer(fichier, fixture, chemin);
        if (QTest::currentTestFailed())
            return;

        LecteurAccess lecteur;
        const Lecture<QStringList> ouvert = lecteur.ouvrir(fichier);
        QVERIFY(ouvert.estEchec());
        QVERIFY2(ouvert.erreur().contains(QDir::toNativeSeparators(fichier)),
                 qPrintable(ouvert.erreur()));
        QVERIFY(lecteur.tables().valeur().isEmpty());
        QVERIFY(lecteur.lireTable(QStringLiteral("Users")).estEchec());
    }

    // Bytes changed in the fixture where the reader once looped for ever (a property block
    // of the catalog whose length no longer moves on) or crashed (a usage map pointer sent
    // to another row): the file is read or refused, quickly and in silence.
    void accessEndommage_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<Changements>("changements");
        QTest::newRow("bloc de propriétés sans fin") << AccessFixture << Changements{{0x1ec4b, 0x20}};
        QTest::newRow("carte d'usage d'une autre ligne")
            << AccessFixture << Changements{{0x3037, 0x20}};
        QTest::newRow("quatre octets") << AccessFixture << Changements{
            {0x3037, 0x20}, {0xa3d0, 0xff}, {0x1d4ad, 0x80}, {0x1d51f, 0x9c}};
        // A file the fuzzer reported slow (catalog rows without end); kept as it was found.
        QTest::newRow("catalogue de l'essai aléatoire")
            << QStringLiteral(PLANORAMA_FIXTURES "/access/fuzz-lent-1.mdb") << Changements{};
    }

    void accessEndommage()
    {
        QFETCH(QString, source);
        QFETCH(Changements, changements);
        QByteArray octets = contenu(source);
        QVERIFY(!octets.isEmpty());
        for (const auto& [position, valeur] : changements)
            octets[position] = char(valeur);
        const QString fichier = dossier.filePath(QStringLiteral("access-endommage.mdb"));
        QVERIFY(ecrire(fichier, octets));
        const QString nomNatif = QDir::toNativeSeparators(fichier);

        ChienDeGarde chien(std::chrono::seconds(60));
        chien.tache(QTest::currentDataTag());
        ErreurCapturee erreur(dossier.filePath(QStringLiteral("stderr.txt")));
        LecteurAccess lecteur;
        const Lecture<QStringList> ouvert = lecteur.ouvrir(fichier);
        if (ouvert.estTrouve()) {
            for (const QString& table : TablesAccess) {
                const Lecture<TableAccess> lue = lecteur.lireTable(table);
                if (lue.estTrouve()) {
                    for (const QVariantList& ligne : lue->lignes)
                        QCOMPARE(ligne.size(), lue->colonnes.size());
                } else {
                    QVERIFY2(lue.erreur().contains(nomNatif), qPrintable(lue.erreur()));
                }
            }
        } else {
            QVERIFY2(ouvert.erreur().contains(nomNatif), qPrintable(ouvert.erreur()));
        }
        QCOMPARE(erreur.taille(), 0);
    }

    // Hundreds of copies of the fixture with a few bytes changed (a fixed seed): each gives
    // its rows or the message of a damaged file naming it. A watchdog ends the run if one
    // hangs; libmdb's warnings stay off the terminal.
    void accessMutantsNeBloquentPas()
    {
        const QByteArray fixture = contenu(AccessFixture);
        QList<qsizetype> utilises;
        for (qsizetype i = 0; i < fixture.size(); ++i)
            if (fixture.at(i) != 0)
                utilises << i;
        QVERIFY(!utilises.isEmpty());
        const QString fichier = dossier.filePath(QStringLiteral("access-mutant.mdb"));
        const QString nomNatif = QDir::toNativeSeparators(fichier);

        ChienDeGarde chien(std::chrono::seconds(60));
        ErreurCapturee erreur(dossier.filePath(QStringLiteral("stderr.txt")));
        int lues = 0, refusees = 0;
        for (quint32 graine = 1; graine <= 300; ++graine) {
            QVERIFY(ecrire(fichier, mutant(fixture, utilises, graine)));
            chien.tache("mutant " + QByteArray::number(graine));
            LecteurAccess lecteur;
            const Lecture<QStringList> ouvert = lecteur.ouvrir(fichier);
            if (ouvert.estEchec()) {
                QVERIFY2(ouvert.erreur().contains(nomNatif), qPrintable(ouvert.erreur()));
                ++refusees;
                continue;
            }
            for (const QString& table : TablesAccess) {
                const Lecture<TableAccess> lue = lecteur.lireTable(table);
                if (lue.estTrouve()) {
                    ++lues;
                    for (const QVariantList& ligne : lue->lignes)
                        QCOMPARE(ligne.size(), lue->colonnes.size());
                } else {
                    QVERIFY2(lue.erreur().contains(nomNatif), qPrintable(lue.erreur()));
                    QVERIFY(lue->lignes.isEmpty());
                    ++refusees;
                }
            }
        }
        chien.tache({});
        // Both outcomes occur: the mutants reach the parts of the file that matter.
        QVERIFY(lues > 0);
        QVERIFY(refusees > 0);
        QVERIFY2(erreur.taille() < 4096, qPrintable(QString::number(erreur.taille())));
    }

    // A copy cut at any page boundary is refused, or its table read whole or refused:
    // never a crash, never a table silently shorter.
    void accessTronqueAuxPages()
    {
        if (serveur)
            QSKIP("the Access reader has no engine");
        const QByteArray fixture = contenu(AccessFixture);
        const QString fichier = dossier.filePath(QStringLiteral("access-pages.mdb"));
        const QString nomNatif = QDir::toNativeSeparators(fichier);
        for (int pages = 1; pages * 4096 < fixture.size(); ++pages) {
            QVERIFY(ecrire(fichier, fixture.left(pages * 4096)));
            LecteurAccess lecteur;
            const Lecture<QStringList> ouvert = lecteur.ouvrir(fichier);
            if (ouvert.estEchec()) {
                QVERIFY(ouvert.erreur().contains(nomNatif));
                continue;
            }
            QCOMPARE(*ouvert, QStringList{QStringLiteral("Users")});
            const Lecture<TableAccess> lue = lecteur.lireTable(QStringLiteral("Users"));
            if (lue.estTrouve())
                QCOMPARE(lue->lignes.size(), 3);
            else
                QVERIFY2(lue.erreur().contains(nomNatif), qPrintable(lue.erreur()));
        }
    }
};

QObject* creerTestData()
{
    return new TestData;
}
#include "tst_data.moc"
