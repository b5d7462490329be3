// SPDX-License-Identifier: GPL-3.0-or-later
// Crash safety of the verification: a child process runs verifications on a database file
// (anomalies created, plans recorded, plans corrected) and is killed with SIGKILL at random
// points, then started again. Afterwards no anomaly number was handed out twice, every
// stored anomaly is whole, the communes' counters agree with the rows as the rules say,
// and SQLite finds the file sound.

#include "app/verification.h"
#include "data/basedonnees.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {

const char* const VariableTravailleur = "PLANORAMA_TRAVAILLEUR_VERIFICATION";
const QString Verificateur = QStringLiteral("D'Arc");
const QString DateSaisie = QStringLiteral("12/05/2003");

struct CommuneTestee {
    const char* numero;
    const char* libelle;
};
const CommuneTestee Communes[] = {{"35238", "L'Hermitage"}, {"2A004", "Ajaccio"}};

// One line to the parent, whole: what the child is about to do or has done.
void dire(const QByteArray& ligne)
{
    const QByteArray texte = ligne + '\n';
    (void)!::write(STDOUT_FILENO, texte.constData(), size_t(texte.size()));
}

} // namespace

bool estTravailleurVerification()
{
    return qEnvironmentVariableIsSet(VariableTravailleur);
}

// The child: verifications without end until it is killed. Before each write it says which
// one it starts ("a", "p", "c"); after each it says what it got ("A <number>", "P <plan>",
// "C <plan>").
int travailleurVerification(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    BaseDonnees base;
    const Ecriture<> ouverte = base.ouvrir(qEnvironmentVariable(VariableTravailleur));
    if (!ouverte) {
        dire("E " + ouverte.erreur().toUtf8());
        return 2;
    }
    QRandomGenerator hasard{quint32(::getpid())};
    dire("PRET");
    for (;;) {
        const CommuneTestee& commune = Communes[hasard.bounded(int(std::size(Communes)))];
        if (hasard.bounded(4) == 0) {
            const Lecture<QList<Plan>> plans = base.plans();
            if (plans.estTrouve() && !plans->isEmpty()) {
                const Plan& plan = plans->at(hasard.bounded(int(plans->size())));
                dire("c");
                if (base.corrigerPlan(plan.nom, plan.commune))
                    dire("C " + plan.nom.toUtf8());
            }
            continue;
        }
        VerificationEnCours verification(base);
        VerificationEnCours::Selection selection;
        selection.insee = QString::fromLatin1(commune.numero);
        selection.libelle = QString::fromUtf8(commune.libelle);
        selection.folio = QStringLiteral("AB%1").arg(hasard.bounded(1000, 10000));
        selection.date = DateSaisie;
        selection.utilisateur = Verificateur;
        if (verification.commencer(selection) != VerificationEnCours::Debut::Commencee)
            continue;
        const int anomalies = hasard.bounded(4);
        for (int i = 0; i < anomalies; ++i) {
            dire("a");
            if (verification.creerAnomalie() == VerificationEnCours::Creation::Creee)
                dire("A " + verification.derniereAnomalie().toUtf8());
        }
        dire("p");
        if (verification.enregistrer() == VerificationEnCours::Enregistrement::Enregistre)
            dire("P " + verification.cle().toUtf8());
    }
}

class TestArretBrutal : public QObject
{
    Q_OBJECT

    QTemporaryDir dossier;

    // Rows of a statement, each as its values joined by "|".
    static QStringList lignes(QSqlDatabase& base, const QString& requete)
    {
        QStringList resultat;
        QSqlQuery q(base);
        if (!q.exec(requete)) {
            resultat << QStringLiteral("échec: ") + q.lastError().text();
            return resultat;
        }
        while (q.next()) {
            QStringList valeurs;
            for (int i = 0; q.value(i).isValid(); ++i)
                valeurs << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            resultat << valeurs.join(QLatin1Char('|'));
        }
        return resultat;
    }

private slots:
    void centArretsBrutaux()
    {
        QVERIFY(dossier.isValid());
        const QString fichier = dossier.filePath(QStringLiteral("arrets.mdb"));
        {
            QVERIFY(BaseDonnees::creer(fichier));
            BaseDonnees base;
            QVERIFY(base.ouvrir(fichier));
            for (const CommuneTestee& c : Communes)
                QVERIFY(base.ajouterCommune(QString::fromLatin1(c.numero),
                                            QString::fromUtf8(c.libelle)));
        }

        QRandomGenerator hasard(20261213);
        QMap<QByteArray, int> arretsPendant; // what the child was doing when killed
        QMap<QByteArray, int> donnes;        // anomaly numbers handed out, and how often
        int arrets = 0;
        for (int tour = 0; tour < 100; ++tour) {
            QProcess enfant;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(VariableTravailleur), fichier);
            enfant.setProcessEnvironment(env);
            enfant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            enfant.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY2(enfant.waitForStarted(10000), qPrintable(enfant.errorString()));
            QByteArray sortie;
            QElapsedTimer attente;
            attente.start();
            while (!sortie.contains("PRET\n")) {
                QVERIFY2(enfant.state() == QProcess::Running, sortie.constData());
                QVERIFY2(attente.elapsed() < 30000, "the child never got ready");
                enfant.waitForReadyRead(100);
                sortie += enfant.readAllStandardOutput();
            }
            // A random moment of its work: from at once to a tenth of a second.
            QTest::qWait(int(hasard.bounded(100)));
            ::kill(pid_t(enfant.processId()), SIGKILL);
            QVERIFY(enfant.waitForFinished(10000));
            QCOMPARE(enfant.exitStatus(), QProcess::CrashExit);
            ++arrets;
            sortie += enfant.readAllStandardOutput();
            QByteArray derniere = "rien";
            for (const QByteArray& ligne : sortie.split('\n')) {
                if (ligne.startsWith("A "))
                    ++donnes[ligne.mid(2)];
                if (ligne == "a" || ligne == "p" || ligne == "c")
                    derniere = ligne;
                else if (ligne.startsWith("A ") || ligne.startsWith("P ") || ligne.startsWith("C "))
                    derniere = "entre deux";
            }
            ++arretsPendant[derniere];
        }
        int deuxFois = 0;
        for (auto it = donnes.cbegin(); it != donnes.cend(); ++it)
            if (it.value() > 1)
                ++deuxFois;
        qInfo("Arrêts brutaux: %d (pendant une création d'anomalie: %d, un enregistrement: %d, "
              "une correction: %d, entre deux: %d); numéros donnés: %d, donnés deux fois: %d",
              arrets, arretsPendant.value("a"), arretsPendant.value("p"), arretsPendant.value("c"),
              arretsPendant.value("entre deux") + arretsPendant.value("rien"), int(donnes.size()),
              deuxFois);
        QCOMPARE(deuxFois, 0);
        QVERIFY(donnes.size() > 10);

        verifierBase(fichier);
        QSqlDatabase::removeDatabase(QStringLiteral("arrets"));
    }

private:
    void verifierBase(const QString& fichier)
    {
        QSqlDatabase base =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("arrets"));
        base.setDatabaseName(fichier);
        QVERIFY(base.open());
        QCOMPARE(lignes(base, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        // Every stored anomaly is whole: its number, its commune, its plan, its checker.
        static const QRegularExpression forme(QStringLiteral("^(35238|2A004)-\\d{5}$"));
        for (const QString& ligne :
             lignes(base, QStringLiteral("SELECT numero, commune, plan, date, verificateur, "
                                         "insee FROM anomalies"))) {
            const QStringList v = ligne.split(QLatin1Char('|'));
            QCOMPARE(v.size(), 6);
            QVERIFY2(forme.match(v[0]).hasMatch(), qPrintable(ligne));
            QCOMPARE(v[5], v[0].left(5));
            QVERIFY2(v[2].startsWith(v[5]), qPrintable(ligne));
            QCOMPARE(v[1], v[5] == QLatin1String("35238") ? QStringLiteral("L'Hermitage")
                                                           : QStringLiteral("Ajaccio"));
            QCOMPARE(v[3], QStringLiteral("2003-05-12"));
            QCOMPARE(v[4], Verificateur);
        }
        // A recorded plan counts its anomaly rows.
        QCOMPARE(lignes(base, QStringLiteral(
                                  "SELECT p.nom FROM plans p WHERE p.anomalies <> (SELECT "
                                  "count(*) FROM anomalies a WHERE a.plan = p.nom)")),
                 QStringList());
        // A commune's counters are its recorded plans, those with anomalies, and their
        // anomaly rows.
        QCOMPARE(lignes(base, QStringLiteral(
                                  "SELECT v.numero FROM villes v WHERE "
                                  "coalesce(v.nombrefolios, 0) <> (SELECT count(*) FROM plans p "
                                  "WHERE p.commune = v.numero) OR "
                                  "coalesce(v.foliosanomalies, 0) <> (SELECT count(*) FROM plans "
                                  "p WHERE p.commune = v.numero AND p.anomalies > 0) OR "
                                  "coalesce(v.anomalies, 0) <> (SELECT coalesce(sum(p.anomalies), "
                                  "0) FROM plans p WHERE p.commune = v.numero)")),
                 QStringList());
        base.close();
    }
};

QObject* creerTestArretBrutal()
{
    return new TestArretBrutal;
}

#include "tst_arret_brutal.moc"
