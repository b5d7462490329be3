// SPDX-License-Identifier: GPL-3.0-or-later
// The office server: a password typed in an address never shown, the driver's words for the
// common failures in French first, the rights checked when a base opens, a server that falls
// silent under a write, and a COMMIT whose answer never came. The server tests need
// PLANORAMA_PG_URI (tools/serveur_pg.sh) and are skipped without it.
#include "relais.h"
#include "serveur.h"
#include "soutien.h"

#include "data/basedonnees.h"
#include "data/erreursql.h"
#include "platform/attente.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

namespace
{

const QString NumeroCommune = QStringLiteral("35238");
const QString Cle = QStringLiteral("35238AB0001");
const QString Role = QStringLiteral("planorama_essai");

// Statements run on the tests' server as its owner, through a connection of the test's own;
// the first column of the last statement's first row goes to `resultat`.
bool executerSql(const QString& uri, const QStringList& instructions, QVariant* resultat = nullptr)
{
    const QString nom = QStringLiteral("test-serveur-direct");
    bool ok = BaseDonnees::preparerConnexion(uri, nom).estReussie();
    {
        QSqlDatabase base = QSqlDatabase::database(nom, false);
        ok = ok && base.open();
        for (const QString& instruction : instructions) {
            QSqlQuery requete(base);
            if (ok && !requete.exec(instruction)) {
                qWarning("%s: %s", qPrintable(instruction), qPrintable(requete.lastError().text()));
                ok = false;
            }
            if (ok && resultat && requete.isSelect() && requete.next())
                *resultat = requete.value(0);
        }
    }
    QSqlDatabase::removeDatabase(nom);
    return ok;
}

qint64 entier(const QString& uri, const QString& instruction)
{
    QVariant valeur;
    return executerSql(uri, {instruction}, &valeur) ? valeur.toLongLong() : -1;
}

// The same database, under another user.
QString sousRole(const QString& uri, const QString& role)
{
    QUrl url(uri);
    QUrlQuery requete(url);
    requete.removeAllQueryItems(QStringLiteral("user"));
    requete.addQueryItem(QStringLiteral("user"), role);
    url.setQuery(requete);
    return url.toString();
}

Anomalie anomalie()
{
    Anomalie a;
    a.commune = QStringLiteral("L'Hermitage");
    a.plan = Cle;
    a.date = QDate(2003, 5, 12);
    a.verificateur = QStringLiteral("D'Arc");
    a.insee = NumeroCommune;
    return a;
}

Plan plan()
{
    Plan p;
    p.nom = Cle;
    p.commune = NumeroCommune;
    p.date = QDate(2003, 5, 12);
    p.verificateur = QStringLiteral("D'Arc");
    return p;
}

QSqlError erreurPilote(const QString& mots, const QString& code)
{
    return QSqlError(QString(), mots, QSqlError::StatementError, code);
}

// What the user reads after a COMMIT whose answer never came.
enum class Issue {
    Faite,      // checked on the server: done, with a notice
    Rien,       // checked on the server: nothing stored
    Inconnue,   // not checked yet: it will be at the next try
};

} // namespace

Q_DECLARE_METATYPE(Relais::Moment)
Q_DECLARE_METATYPE(Relais::Maniere)
Q_DECLARE_METATYPE(Issue)
Q_DECLARE_METATYPE(QSqlError)
Q_DECLARE_METATYPE(Reponse)

class TestServeur : public QObject
{
    Q_OBJECT

    QString m_uri; // the tests' server, the program's tables made afresh; empty without one
    bool m_role = false; // the test made the role Role

    // A server for the test, with the program's tables and the commune; skipped without one.
    bool preparerServeur()
    {
        m_uri = Serveur::adresse();
        if (m_uri.isEmpty())
            return false;
        return Soutien::verifier(Serveur::vider(m_uri), "server emptied") &&
               Soutien::verifier(BaseDonnees::creer(m_uri).estReussie(), "tables made");
    }

private slots:
    void init()
    {
        Soutien::debutTest();
    }

    void cleanup()
    {
        Attente::definirDelai(15000);
        if (m_role)
            QVERIFY(executerSql(m_uri, {QStringLiteral("GRANT USAGE ON SCHEMA public TO PUBLIC"),
                                        QStringLiteral("DROP OWNED BY %1").arg(Role),
                                        QStringLiteral("DROP ROLE %1").arg(Role)}));
        m_role = false;
        m_uri.clear();
        Soutien::finTest();
    }

    // --- addresses ---

    void motDePasseJamaisMontre_data()
    {
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<QString>("affichee");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("motCle"); // in the refusal; empty: not tried
        const QString motDePasse = QStringLiteral("l'adresse contient un mot de passe");
        QTest::newRow("mal formée, mot de passe de l'utilisateur")
            << "postgresql://verif:S3cretPw@127.0.0.1:54329/planorama?sslmode=require&"
               "application_name=poste 12"
            << "postgresql://verif@127.0.0.1:54329/planorama?sslmode=require&application_name=poste 12"
            << QStringList{"S3cretPw"} << motDePasse;
        QTest::newRow("paramètre Password")
            << "postgresql://127.0.0.1/planorama?Password=S3cretPw&sslmode=require"
            << "postgresql://127.0.0.1/planorama?sslmode=require" << QStringList{"S3cretPw"}
            << motDePasse;
        QTest::newRow("paramètre encodé")
            << "postgres://h/planorama?PASS%77ORD=S3cretPw" << "postgres://h/planorama"
            << QStringList{"S3cretPw"} << motDePasse;
        QTest::newRow("sslpassword")
            << "postgresql://h/planorama?sslpassword=S3cretPw&user=verif"
            << "postgresql://h/planorama?user=verif" << QStringList{"S3cretPw"} << motDePasse;
        QTest::newRow("@ et / dans le mot de passe")
            << "postgresql://verif:S3c@r/et@h:5432/planorama" << "postgresql://verif@h:5432/planorama"
            << QStringList{"S3c", "r/et"} << motDePasse;
        QTest::newRow("& et = dans le mot de passe")
            << "postgresql://verif:p&w=S3cret@h/planorama" << "postgresql://verif@h/planorama"
            << QStringList{"p&w", "S3cret"} << motDePasse;
        QTest::newRow("? et = dans le mot de passe")
            << "postgresql://verif:a?b=S3cret@h/planorama" << "postgresql://verif@h/planorama"
            << QStringList{"a?b", "S3cret"} << motDePasse;
        QTest::newRow("mot de passe en chiffres puis /")
            << "postgresql://verif:2024/S3cret@h/planorama" << "postgresql://verif@h/planorama"
            << QStringList{"2024", "S3cret"} << motDePasse;
        QTest::newRow("adresse suivie d'une paire")
            << "postgresql://h/planorama password=S3cretPw" << "postgresql://h/planorama"
            << QStringList{"S3cretPw"} << motDePasse;
        QTest::newRow("forme clé=valeur")
            << "host=h dbname=planorama password=S3cretPw user=verif"
            << "host=h dbname=planorama user=verif" << QStringList{"S3cretPw"} << "n'existe pas";
        QTest::newRow("clé=valeur entre apostrophes")
            << "host=h PassWord = 'S3c ret\\'Pw' dbname=planorama" << "host=h dbname=planorama"
            << QStringList{"S3c", "ret"} << "n'existe pas";
        QTest::newRow("mal formée sans mot de passe")
            << "postgresql://verif@127.0.0.1:54329/planorama?application_name=poste 12"
            << "postgresql://verif@127.0.0.1:54329/planorama?application_name=poste 12"
            << QStringList{} << "le caractère espace n'y est pas permis (écrivez %20 à sa place)";
        QTest::newRow("@ dans un paramètre")
            << "postgresql://h:5432/planorama?application_name=poste@bureau"
            << "postgresql://h:5432/planorama?application_name=poste@bureau" << QStringList{}
            << "";
        QTest::newRow("utilisateur seul") << "postgresql://verif@h/planorama"
                                          << "postgresql://verif@h/planorama" << QStringList{}
                                          << "";
        // Mistyped server addresses are server addresses all the same, never file paths.
        const QString malFormee = QStringLiteral("l'adresse du serveur est mal formée");
        QTest::newRow("une barre oblique")
            << "postgresql:/verifb:s3cr3tA@127.0.0.1:55500/planorama"
            << "postgresql:/verifb@127.0.0.1:55500/planorama" << QStringList{"s3cr3tA"}
            << motDePasse;
        QTest::newRow("sans barre oblique")
            << "postgresql:verifb:s3cr3tB@127.0.0.1:55500/planorama"
            << "postgresql:verifb@127.0.0.1:55500/planorama" << QStringList{"s3cr3tB"}
            << motDePasse;
        QTest::newRow("postgres: en majuscules, une barre")
            << " POSTGRES:/verifb:s3cr3tC@h/planorama" << "POSTGRES:/verifb@h/planorama"
            << QStringList{"s3cr3tC"} << motDePasse;
        QTest::newRow("paramètre, sans barre")
            << "Postgres:h/planorama?password=s3cr3tD" << "Postgres:h/planorama"
            << QStringList{"s3cr3tD"} << motDePasse;
        QTest::newRow("une barre, sans mot de passe")
            << "postgresql:/verifb@127.0.0.1:55500/planorama"
            << "postgresql:/verifb@127.0.0.1:55500/planorama" << QStringList{} << malFormee;
        QTest::newRow("sans barre ni mot de passe")
            << "PostgreSQL:verifb@h/planorama" << "PostgreSQL:verifb@h/planorama"
            << QStringList{} << malFormee;
    }

    void motDePasseJamaisMontre()
    {
        QFETCH(QString, adresse);
        QFETCH(QString, affichee);
        QFETCH(QStringList, secrets);
        QFETCH(QString, motCle);
        QCOMPARE(BaseDonnees::nomAffichable(adresse), affichee);
        QCOMPARE(BaseDonnees::contientMotDePasse(adresse), !secrets.isEmpty());
        QCOMPARE(BaseDonnees::estServeur(adresse),
                 adresse.trimmed().startsWith(QLatin1String("postgres"), Qt::CaseInsensitive));
        if (motCle.isEmpty())
            return;
        const Ecriture<> verifiee = BaseDonnees::verifier(adresse);
        QVERIFY(!verifiee);
        BaseDonnees base;
        const Ecriture<> ouverte = base.ouvrir(adresse);
        QVERIFY(!ouverte);
        for (const QString& message : {verifiee.erreur(), ouverte.erreur()}) {
            QVERIFY2(message.contains(motCle), qPrintable(message));
            QVERIFY2(message.contains(affichee), qPrintable(message));
            for (const QString& secret : secrets)
                QVERIFY2(!message.contains(secret), qPrintable(message));
            // The parser's own words quote the address.
            QVERIFY2(!message.contains(QLatin1String("source was")), qPrintable(message));
        }
    }

    // --- the driver's words ---

    void erreursEnFrancais_data()
    {
        QTest::addColumn<QSqlError>("erreur");
        QTest::addColumn<QString>("debut"); // empty: the driver's words alone
        const QString verrou = QStringLiteral("la base de données est verrouillée");
        const QString lecture = QStringLiteral("la base de données est en lecture seule");
        const QString disque = QStringLiteral("le disque qui contient la base de données est plein");
        const QString droit = QStringLiteral("vous n'avez pas le droit de faire cette opération");
        QTest::newRow("SQLite verrouillée") << erreurPilote("database is locked", "5") << verrou;
        QTest::newRow("SQLite code étendu") << erreurPilote("database is locked", "517") << verrou;
        QTest::newRow("SQLite lecture seule")
            << erreurPilote("attempt to write a readonly database", "8") << lecture;
        QTest::newRow("SQLite disque plein")
            << erreurPilote("database or disk is full", "13") << disque;
        QTest::newRow("PostgreSQL droit")
            << erreurPilote("ERROR:  permission denied for table anomalies", "42501") << droit;
        QTest::newRow("PostgreSQL lecture seule")
            << erreurPilote("ERROR:  cannot execute INSERT in a read-only transaction", "25006")
            << lecture;
        QTest::newRow("PostgreSQL disque plein")
            << erreurPilote("ERROR:  could not extend file: No space left on device", "53100")
            << disque;
        QTest::newRow("sans code")
            << QSqlError(QStringLiteral("database is locked"), QString(),
                         QSqlError::TransactionError)
            << verrou;
        QTest::newRow("autre erreur")
            << erreurPilote("ERROR:  syntax error at or near \"FROM\"", "42601") << QString();
        QTest::newRow("mots du pilote de PostgreSQL")
            << erreurPilote("ERROR:  permission denied for table anomalies\n(42501)", "42501")
            << droit;
    }

    void erreursEnFrancais()
    {
        QFETCH(QSqlError, erreur);
        QFETCH(QString, debut);
        const QString mots = motsDuPilote(erreur);
        const QString texte = texteErreurSql(erreur);
        // On one line, without the code Qt's driver adds.
        QVERIFY2(!mots.contains(QLatin1Char('\n')) && !mots.endsWith(QLatin1Char(')')),
                 qPrintable(mots));
        if (debut.isEmpty()) {
            QCOMPARE(texte, mots);
            return;
        }
        QVERIFY2(texte.startsWith(debut), qPrintable(texte));
        // What to do, then the driver's own words.
        QVERIFY2(texte.contains(QLatin1String("recommencez")), qPrintable(texte));
        QVERIFY2(texte.endsWith(QStringLiteral(" (") + mots + QLatin1Char(')')), qPrintable(texte));
    }

    // --- rights ---

    void droitsVerifiesALOuverture_data()
    {
        QTest::addColumn<QStringList>("instructions"); // %1: the user's role
        QTest::addColumn<QStringList>("motsCles");     // of the refusal; empty: it opens
        const QString tout = QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON villes, plans, "
                                            "anomalies, numerotation, verifications, journal TO %1");
        QTest::newRow("lecture seule")
            << QStringList{"GRANT SELECT ON villes, plans, anomalies, numerotation, verifications "
                           "TO %1"}
            << QStringList{"Vous n'avez pas le droit de lire et de modifier la table « villes »",
                           "INSERT, UPDATE et DELETE"};
        QTest::newRow("rien sur la numérotation")
            << QStringList{"GRANT SELECT, INSERT, UPDATE, DELETE ON villes, plans, anomalies, "
                           "verifications TO %1"}
            << QStringList{"Vous n'avez pas le droit de lire et de modifier la table "
                           "« numerotation »",
                           "SELECT, INSERT et UPDATE"};
        QTest::newRow("anomalies sans suppression")
            << QStringList{tout, "REVOKE DELETE ON anomalies FROM %1"}
            << QStringList{"table « anomalies »", "(droits manquants: DELETE)"};
        QTest::newRow("numérotation à créer sans droit")
            << QStringList{"DROP TABLE numerotation",
                           "GRANT SELECT, INSERT, UPDATE, DELETE ON villes, plans, anomalies, "
                           "verifications TO %1"}
            << QStringList{"La table « numerotation » manque", "pas le droit de la créer"};
        QTest::newRow("schéma interdit")
            << QStringList{tout, "REVOKE USAGE ON SCHEMA public FROM PUBLIC"}
            << QStringList{"le droit d'utiliser le schéma « public »"};
        QTest::newRow("tous les droits") << QStringList{tout} << QStringList{};
    }

    void droitsVerifiesALOuverture()
    {
        QFETCH(QStringList, instructions);
        QFETCH(QStringList, motsCles);
        if (!preparerServeur())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        QStringList sql{QStringLiteral("CREATE ROLE %1 LOGIN").arg(Role)};
        for (QString instruction : instructions)
            sql << instruction.replace(QLatin1String("%1"), Role);
        QVERIFY(executerSql(m_uri, sql));
        m_role = true;
        const QString uri = sousRole(m_uri, Role);

        const Ecriture<> verifiee = BaseDonnees::verifier(uri);
        BaseDonnees base;
        const Ecriture<> ouverte = base.ouvrir(uri);
        if (motsCles.isEmpty()) {
            QVERIFY2(verifiee, qPrintable(verifiee.erreur()));
            QVERIFY2(ouverte, qPrintable(ouverte.erreur()));
            QVERIFY(base.ajouterCommune(NumeroCommune, QStringLiteral("L'Hermitage")));
            QVERIFY(base.creerAnomalie(anomalie()));
            return;
        }
        QVERIFY(!verifiee);
        QVERIFY(!ouverte);
        QCOMPARE(ouverte.erreur(), verifiee.erreur());
        QVERIFY(!base.estOuverte());
        for (const QString& mot : motsCles)
            QVERIFY2(verifiee.erreur().contains(mot), qPrintable(verifiee.erreur()));
        QVERIFY2(verifiee.erreur().contains(BaseDonnees::nomAffichable(uri)),
                 qPrintable(verifiee.erreur()));
        QVERIFY2(!verifiee.erreur().contains(QLatin1String("ERROR")), qPrintable(verifiee.erreur()));
    }

    // --- a server gone silent ---

    // A link that stops passing bytes in the middle of the numbering of an anomaly: the
    // question comes after the delay while the program's events go on; giving up ends the
    // write (the server rolls it back), and the next one works on a new connection.
    void serveurSilencieux_data()
    {
        QTest::addColumn<Reponse>("reponse");
        QTest::newRow("abandon") << Reponse::Non;
        QTest::newRow("attendre la reprise") << Reponse::Oui;
    }

    void serveurSilencieux()
    {
        QFETCH(Reponse, reponse);
        if (!preparerServeur())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        Relais relais(Relais::socketDe(m_uri));
        QVERIFY(relais.port() > 0);
        const QString uri = Relais::adresseParRelais(m_uri, relais.port());
        BaseDonnees base;
        const Ecriture<> ouverte = base.ouvrir(uri);
        QVERIFY2(ouverte, qPrintable(ouverte.erreur()));
        QVERIFY(base.ajouterCommune(NumeroCommune, QStringLiteral("L'Hermitage")));
        QVERIFY(base.prendrePlan(Cle, QStringLiteral("D'Arc")));
        QVERIFY(base.creerAnomalie(anomalie()));

        Attente::definirDelai(300);
        int battements = 0;
        QTimer horloge;
        connect(&horloge, &QTimer::timeout, this, [&] { ++battements; });
        horloge.start(20);
        int battementsALaQuestion = -1;
        QString question;
        Scripts::messages().definirTemoin([&](const MessageAffiche& m) {
            battementsALaQuestion = battements;
            question = m.texte;
            if (reponse == Reponse::Oui)
                relais.reprendre();
        });
        Scripts::messages().ajouter(reponse);
        // Silent once the new row is prepared on the server, inside the transaction.
        relais.guetter("INSERT INTO anomalies", Relais::Moment::Apres, Relais::Maniere::Silence);
        QElapsedTimer chrono;
        chrono.start();
        const Ecriture<Anomalie> creee = base.creerAnomalie(anomalie());
        QVERIFY(relais.declenche());
        QVERIFY2(chrono.elapsed() < 5000, qPrintable(QString::number(chrono.elapsed())));
        QCOMPARE(Scripts::messages().nombre(), 1);
        QVERIFY2(battementsALaQuestion >= 5, qPrintable(QString::number(battementsALaQuestion)));
        QVERIFY2(question.contains(QStringLiteral("Le serveur %1 ne répond pas").arg(uri)),
                 qPrintable(question));

        if (reponse == Reponse::Oui) {
            QVERIFY2(creee, qPrintable(creee.erreur()));
            QCOMPARE(creee->numero, QStringLiteral("35238-00002"));
        } else {
            QVERIFY(creee.estEchec());
            QVERIFY2(creee.erreur().contains(QStringLiteral("vous avez abandonné l'attente")) &&
                         creee.erreur().contains(uri),
                     qPrintable(creee.erreur()));
            // The next write reconnects; the first transaction's server process is ended, so
            // its lock on the commune does not stand in the way.
            const Ecriture<Anomalie> suivante = base.creerAnomalie(anomalie());
            QVERIFY2(suivante, qPrintable(suivante.erreur()));
            QCOMPARE(suivante->numero, QStringLiteral("35238-00002"));
        }
        QCOMPARE(entier(m_uri, QStringLiteral("SELECT count(*) FROM anomalies")), 2);
        QCOMPARE(entier(m_uri, QStringLiteral("SELECT dernier FROM numerotation")), 2);
        QCOMPARE(entier(m_uri, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state "
                                              "LIKE 'idle in transaction%'")),
                 0);
        QCOMPARE(Scripts::messages().nombre(), 1);
    }

    // --- a COMMIT without an answer ---

    void commitSansReponse_data()
    {
        QTest::addColumn<bool>("enregistrement"); // the plan's recording, else an anomaly
        QTest::addColumn<Relais::Moment>("moment");
        QTest::addColumn<Relais::Maniere>("maniere");
        QTest::addColumn<Issue>("issue");
        using M = Relais::Moment;
        using C = Relais::Maniere;
        for (const bool enregistrement : {true, false}) {
            const char* quoi = enregistrement ? "plan" : "anomalie";
            QTest::addRow("%s, coupure après le COMMIT", quoi)
                << enregistrement << M::Apres << C::Coupure << Issue::Faite;
            QTest::addRow("%s, coupure avant le COMMIT", quoi)
                << enregistrement << M::Avant << C::Coupure << Issue::Rien;
            QTest::addRow("%s, silence après le COMMIT", quoi)
                << enregistrement << M::Apres << C::Silence << Issue::Inconnue;
            QTest::addRow("%s, silence avant le COMMIT", quoi)
                << enregistrement << M::Avant << C::Silence << Issue::Inconnue;
        }
    }

    void commitSansReponse()
    {
        QFETCH(bool, enregistrement);
        QFETCH(Relais::Moment, moment);
        QFETCH(Relais::Maniere, maniere);
        QFETCH(Issue, issue);
        if (!preparerServeur())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        Relais relais(Relais::socketDe(m_uri));
        const QString uri = Relais::adresseParRelais(m_uri, relais.port());
        BaseDonnees base;
        QVERIFY(base.ouvrir(uri));
        QVERIFY(base.ajouterCommune(NumeroCommune, QStringLiteral("L'Hermitage")));
        QVERIFY(base.prendrePlan(Cle, QStringLiteral("D'Arc")));
        if (enregistrement)
            QVERIFY(base.creerAnomalie(anomalie()));

        Attente::definirDelai(300);
        if (maniere == Relais::Maniere::Silence)
            Scripts::messages().ajouter(Reponse::Non);
        relais.guetter("COMMIT", moment, maniere);
        const auto ecrire = [&]() -> std::pair<EtatEcriture, QString> {
            if (enregistrement) {
                const Ecriture<qint32> e = base.enregistrerPlan(plan());
                return {e.etat(), e.estReussie() ? e.avis() : e.erreur()};
            }
            const Ecriture<Anomalie> e = base.creerAnomalie(anomalie());
            if (e)
                return {e.etat(), e->numero + QLatin1Char(' ') + e.avis()};
            return {e.etat(), e.erreur()};
        };
        const auto [etat, texte] = ecrire();
        QVERIFY(relais.declenche());
        switch (issue) {
        case Issue::Faite:
            QCOMPARE(etat, EtatEcriture::Reussie);
            QVERIFY2(texte.contains(QStringLiteral("il a bien été fait, une seule fois")),
                     qPrintable(texte));
            break;
        case Issue::Rien:
            QCOMPARE(etat, EtatEcriture::Echec);
            QVERIFY2(texte.contains(QStringLiteral("rien n'a été enregistré")), qPrintable(texte));
            break;
        case Issue::Inconnue:
            QCOMPARE(etat, EtatEcriture::Echec);
            QVERIFY2(texte.contains(QStringLiteral("l'on ne sait pas encore s'il a été fait")),
                     qPrintable(texte));
            break;
        }
        QVERIFY2(texte.contains(uri), qPrintable(texte));

        if (issue != Issue::Faite) {
            // Tried again: the server says what it holds first; what it recorded is not
            // recorded twice.
            const auto [etatReprise, texteReprise] = ecrire();
            QCOMPARE(etatReprise, EtatEcriture::Reussie);
            const bool faiteAvant = issue == Issue::Inconnue && moment == Relais::Moment::Apres;
            QCOMPARE(texteReprise.contains(QStringLiteral("il a bien été fait")), faiteAvant);
        }
        QCOMPARE(entier(m_uri, QStringLiteral("SELECT count(*) FROM anomalies")), 1);
        QCOMPARE(entier(m_uri, QStringLiteral("SELECT count(*) FROM plans")),
                 enregistrement ? 1 : 0);
        QCOMPARE(entier(m_uri, QStringLiteral("SELECT nombrefolios FROM villes")),
                 enregistrement ? 1 : 0);
        QCOMPARE(entier(m_uri, QStringLiteral("SELECT foliosanomalies FROM villes")),
                 enregistrement ? 1 : 0);
        if (enregistrement)
            QCOMPARE(entier(m_uri, QStringLiteral("SELECT anomalies FROM plans")), 1);
        else
            QCOMPARE(entier(m_uri, QStringLiteral("SELECT dernier FROM numerotation")), 1);
    }

    // The holds reopen a lost connection as every other operation does.
    void detentionApresConnexionPerdue()
    {
        if (!preparerServeur())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        BaseDonnees base;
        QVERIFY(base.ouvrir(m_uri));
        QVERIFY(base.ajouterCommune(NumeroCommune, QStringLiteral("L'Hermitage")));
        const QString couper = QStringLiteral(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
            "current_database() AND pid <> pg_backend_pid()");
        QVERIFY(executerSql(m_uri, {couper}));
        const Ecriture<Detention> perdue = base.prendrePlan(Cle, QStringLiteral("D'Arc"));
        QVERIFY(perdue.estEchec());
        QVERIFY2(perdue.erreur().contains(QStringLiteral("rétablie à la prochaine action")),
                 qPrintable(perdue.erreur()));
        QVERIFY(base.prendrePlan(Cle, QStringLiteral("D'Arc")));
        QVERIFY(executerSql(m_uri, {couper}));
        QVERIFY(base.libererPlan(Cle).estEchec());
        QVERIFY(base.libererPlan(Cle));
        QCOMPARE(entier(m_uri, QStringLiteral("SELECT count(*) FROM verifications")), 0);
    }
};

QObject* creerTestServeur()
{
    return new TestServeur;
}

#include "tst_serveur.moc"
