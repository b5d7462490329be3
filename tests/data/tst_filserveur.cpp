// SPDX-License-Identifier: GPL-3.0-or-later
// The server's thread: giving up while connecting stops the connecting at once and the next
// action connects again; "Non" that lands once the answer came keeps the answer and the
// connection. Through the tests' relay; skipped without PLANORAMA_PG_URI
// (tools/serveur_pg.sh).
#include "relais.h"
#include "scripts.h"
#include "serveur.h"
#include "soutien.h"

#include "data/filserveur.h"
#include "platform/attente.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <libpq-fe.h>
#include <thread>

namespace
{

// libpq's parameters for the relay's address, with a time-out far beyond the test's wait.
struct Parametres {
    QList<QByteArray> cles, valeurs;
    std::vector<const char*> c, v;

    explicit Parametres(const QString& adresse)
    {
        const QUrl url(adresse);
        const QUrlQuery requete(url);
        ajouter("host", url.host().toUtf8());
        ajouter("port", QByteArray::number(url.port()));
        ajouter("dbname", url.path().mid(1).toUtf8());
        if (requete.hasQueryItem(QStringLiteral("user")))
            ajouter("user", requete.queryItemValue(QStringLiteral("user")).toUtf8());
        ajouter("connect_timeout", "60");
        // The startup message is then the first one.
        ajouter("sslmode", "disable");
        ajouter("gssencmode", "disable");
        for (qsizetype i = 0; i < cles.size(); ++i) {
            c.push_back(cles[i].constData());
            v.push_back(valeurs[i].constData());
        }
        c.push_back(nullptr);
        v.push_back(nullptr);
    }

    void ajouter(const char* cle, const QByteArray& valeur)
    {
        cles.append(cle);
        valeurs.append(valeur);
    }
};

// The first column of the first row of `instruction`, empty on failure.
QByteArray valeur(PGconn* connexion, const char* instruction)
{
    PGresult* resultat = PQexec(connexion, instruction);
    QByteArray texte;
    if (PQresultStatus(resultat) == PGRES_TUPLES_OK && PQntuples(resultat) > 0)
        texte = PQgetvalue(resultat, 0, 0);
    PQclear(resultat);
    return texte;
}

} // namespace

class TestFilServeur : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Soutien::debutTest();
    }

    void cleanup()
    {
        Attente::definirDelai(15000);
        Soutien::finTest();
    }

    // A server that never answers the connecting: "Non" ends it at once, and the next action
    // connects.
    void abandonEnConnexion()
    {
        const QString uri = Serveur::adresse();
        if (uri.isEmpty())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        Relais relais(Relais::socketDe(uri));
        QVERIFY(relais.port() > 0);
        const Parametres parametres(Relais::adresseParRelais(uri, relais.port()));
        relais.guetter(parametres.valeurs[2], Relais::Moment::Avant, Relais::Maniere::Silence);

        Attente::definirDelai(300);
        QStringList questions;
        Scripts::messages().definirTemoin(
            [&](const MessageAffiche& m) { questions.append(m.texte); });
        Scripts::messages().ajouter(Reponse::Non);
        FilServeur fil;
        PGconn* connexion = nullptr;
        QString erreur = QStringLiteral("?");
        QElapsedTimer chrono;
        chrono.start();
        QVERIFY(fil.executer(
            [&] { connexion = fil.connecter(parametres.c.data(), parametres.v.data(), &erreur); },
            QStringLiteral("essai")));
        QVERIFY2(chrono.elapsed() < 3000, qPrintable(QString::number(chrono.elapsed())));
        QVERIFY(relais.declenche());
        QVERIFY(!connexion);
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        QVERIFY(fil.abandonne());
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].startsWith(QStringLiteral("Le serveur essai ne répond pas depuis ")),
                 qPrintable(questions[0]));

        // The next action: a new connection, which the relay passes on.
        QByteArray lu;
        QVERIFY(!fil.executer(
            [&] {
                connexion = fil.connecter(parametres.c.data(), parametres.v.data(), &erreur);
                if (!connexion)
                    return;
                lu = valeur(connexion, "SELECT 6 * 7");
                fil.oublier();
                PQfinish(connexion);
            },
            QStringLiteral("essai")));
        QVERIFY2(connexion, qPrintable(erreur));
        QCOMPARE(lu, QByteArray("42"));
        QVERIFY(!fil.abandonne());
        QCOMPARE(questions.size(), 1);
    }

    // A connecting that fails says libpq's words, and gives nothing up.
    void connexionRefusee()
    {
        Relais relais(QStringLiteral("/nonexistent/.s.PGSQL.5432"));
        QVERIFY(relais.port() > 0);
        const Parametres parametres(
            QStringLiteral("postgresql://127.0.0.1:%1/planorama").arg(relais.port()));
        FilServeur fil;
        PGconn* connexion = nullptr;
        QString erreur;
        QVERIFY(!fil.executer(
            [&] { connexion = fil.connecter(parametres.c.data(), parametres.v.data(), &erreur); },
            QStringLiteral("essai")));
        QVERIFY(!connexion);
        QVERIFY(!erreur.isEmpty());
        QVERIFY(!fil.abandonne());
    }

    // "Non" that lands once the task has its answer: the answer stands, and the connection
    // still serves.
    void abandonApresLaReponse()
    {
        const QString uri = Serveur::adresse();
        if (uri.isEmpty())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        Relais relais(Relais::socketDe(uri));
        const Parametres parametres(Relais::adresseParRelais(uri, relais.port()));
        FilServeur fil;
        PGconn* connexion = nullptr;
        QString erreur;
        QVERIFY(!fil.executer(
            [&] { connexion = fil.connecter(parametres.c.data(), parametres.v.data(), &erreur); },
            QStringLiteral("essai")));
        QVERIFY2(connexion, qPrintable(erreur));

        Attente::definirDelai(150);
        std::atomic<bool> libere{false}, repondu{false};
        Scripts::messages().ajouter(Reponse::Non);
        Scripts::messages().definirTemoin([&](const MessageAffiche&) {
            // The answer arrives while the question is up; "Non" comes just after.
            libere = true;
            while (!repondu.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        QByteArray lu;
        const bool abandon = fil.executer(
            [&] {
                while (!libere.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                lu = valeur(connexion, "SELECT 6 * 7");
                repondu = true;
            },
            QStringLiteral("essai"));
        QCOMPARE(Scripts::messages().nombre(), 1);
        QVERIFY(!abandon);
        QVERIFY(!fil.abandonne());
        QCOMPARE(lu, QByteArray("42"));

        // The socket was left whole.
        QVERIFY(!fil.executer([&] { lu = valeur(connexion, "SELECT 2 + 3"); },
                              QStringLiteral("essai")));
        QCOMPARE(lu, QByteArray("5"));
        fil.executer(
            [&] {
                fil.oublier();
                PQfinish(connexion);
            },
            QStringLiteral("essai"));
    }
};

QObject* creerTestFilServeur()
{
    return new TestFilServeur;
}

#include "tst_filserveur.moc"
