// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include "app/lignecommande.h"
#include "common/version.h"

#include <QProcess>
#include <QtTest>

namespace {

// The program's executable, in the folder that PLANORAMA_BIN_DIR names when the test is built.
// programme and sortieImpossible run it as a separate process rather than calling LigneCommande
// directly.
const QString Programme = QStringLiteral(PLANORAMA_BIN_DIR "/planorama");

// Keeps only the first line of an answer, so the help row can be compared by its heading alone. An
// empty optional becomes "(rien)", the same marker the rows use for "no text, the windows open".
// For example, "Utilisation : planorama [--help | --version]\n..." reduces to that first line.
QString premiereLigne(const std::optional<QString>& texte)
{
    return texte ? texte->section(QLatin1Char('\n'), 0, 0) : QStringLiteral("(rien)");
}

} // namespace

class TestLigneCommande : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void reponse_data();
    void reponse();
    void programme_data();
    void programme();
    void sortieImpossible();
};

void TestLigneCommande::reponse_data()
{
    const QString aide = QStringLiteral("Utilisation : planorama [--help | --version]");
    const QString version = QStringLiteral("PLANORAMA ") + versionProgramme();
    const QString fenetres = QStringLiteral("(rien)");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("ligne");
    // The rows set these rules: the first recognised option among the arguments decides, and any
    // other argument is passed over. Matching is exact, so "--HELP", "-h" and "--version=1" all
    // lead to no text.
    QTest::newRow("sans argument") << QStringList() << fenetres;
    QTest::newRow("aide") << QStringList{"--help"} << aide;
    QTest::newRow("version") << QStringList{"--version"} << version;
    QTest::newRow("autres ignorés") << QStringList{"fichier.mdb", "-platform", "xcb"} << fenetres;
    QTest::newRow("parmi d'autres") << QStringList{"x", "--version", "y"} << version;
    QTest::newRow("la première gagne") << QStringList{"--version", "--help"} << version;
    QTest::newRow("casse exacte") << QStringList{"--HELP", "-h", "--version=1"} << fenetres;
}

void TestLigneCommande::reponse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, ligne);
    QCOMPARE(premiereLigne(LigneCommande::reponse(arguments)), ligne);
}

void TestLigneCommande::programme_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("aide") << "--help";
    QTest::newRow("version") << "--version";
}

// The real program answers without a display: with a platform that does not exist, any
// window would end it with an error.
void TestLigneCommande::programme()
{
    QFETCH(QString, option);
    QProcess processus;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An unknown platform name, with both display variables removed, makes any attempt at a window
    // fail rather than show.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("aucune"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    processus.setProcessEnvironment(env);
    processus.start(Programme, {option});
    // The program gets ten seconds at most; waitForFinished returns false if it is still running
    // then.
    QVERIFY(processus.waitForFinished(10000));
    QCOMPARE(processus.exitStatus(), QProcess::NormalExit);
    QCOMPARE(processus.readAllStandardError(), QByteArray());
    QCOMPARE(processus.exitCode(), 0);
    // The dereference relies on the reponse rows, which show that both options give text. Standard
    // output must hold exactly that text, no more and no less.
    QCOMPARE(QString::fromUtf8(processus.readAllStandardOutput()),
             *LigneCommande::reponse({option}));
}

// A text that cannot be written is a failure, not a silent success.
void TestLigneCommande::sortieImpossible()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");
    QProcess processus;
    // Every write to /dev/full fails for lack of space, so printing the version cannot succeed,
    // and exit code 1 is required instead of 0.
    processus.setStandardOutputFile(QStringLiteral("/dev/full"));
    processus.start(Programme, {QStringLiteral("--version")});
    QVERIFY(processus.waitForFinished(10000));
    QCOMPARE(processus.exitStatus(), QProcess::NormalExit);
    QCOMPARE(processus.exitCode(), 1);
}

QObject* creerTestLigneCommande()
{
    // Hands a new instance on the heap to whatever runs the test classes.
    return new TestLigneCommande;
}

#include "tst_lignecommande.moc"
