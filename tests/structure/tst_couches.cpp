// SPDX-License-Identifier: GPL-3.0-or-later
// The layers of src/: every #include "..." is checked against the table of what a folder
// may include, so that dependencies keep pointing down.

#include "soutien.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What each lower folder may include besides itself. Any other folder is a window
// folder: it may include these four and never another window folder; `app` alone
// includes anything.
const QHash<QString, QStringList> Permis = {
    {QStringLiteral("platform"), {}},
    {QStringLiteral("data"), {QStringLiteral("platform")}},
    {QStringLiteral("common"), {QStringLiteral("platform"), QStringLiteral("data")}},
    {QStringLiteral("settings"),
     {QStringLiteral("platform"), QStringLiteral("data"), QStringLiteral("common")}},
};
const QStringList PermisFenetre = {QStringLiteral("platform"), QStringLiteral("data"),
                                   QStringLiteral("common"), QStringLiteral("settings")};
const QString App = QStringLiteral("app");

bool permis(const QString& dossier, const QString& cible)
{
    if (dossier == cible || dossier == App)
        return true;
    if (Permis.contains(dossier))
        return Permis.value(dossier).contains(cible);
    return PermisFenetre.contains(cible);
}

// Every include that breaks the table, as "file:line: includes \"x/y.h\"", paths relative
// to `racine` (the src folder).
QStringList breches(const QString& racine)
{
    static const QRegularExpression inclusion(
        QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QStringList trouvees;
    const QDir base(racine);
    QDirIterator it(racine, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString chemin = it.next();
        const QString relatif = base.relativeFilePath(chemin);
        const QString dossier = relatif.section(QLatin1Char('/'), 0, 0);
        QFile fichier(chemin);
        if (!fichier.open(QIODevice::ReadOnly)) {
            trouvees << relatif + QStringLiteral(": unreadable");
            continue;
        }
        int ligne = 0;
        while (!fichier.atEnd()) {
            const QString texte = QString::fromUtf8(fichier.readLine());
            ++ligne;
            const auto m = inclusion.match(texte);
            if (!m.hasMatch())
                continue;
            const QString inclus = m.captured(1);
            // A name without a folder is a neighbour or a generated form of the same folder.
            if (!inclus.contains(QLatin1Char('/')))
                continue;
            const QString cible = inclus.section(QLatin1Char('/'), 0, 0);
            if (!permis(dossier, cible))
                trouvees << QStringLiteral("%1:%2: includes \"%3\"").arg(relatif).arg(ligne).arg(inclus);
        }
    }
    trouvees.sort();
    return trouvees;
}

void ecrire(const QString& racine, const QString& relatif, const QByteArray& texte)
{
    const QString chemin = racine + QLatin1Char('/') + relatif;
    QDir().mkpath(QFileInfo(chemin).path());
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.write(texte);
}

} // namespace

class TestCouches : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void lesSourcesRespectentLesCouches()
    {
        const QStringList trouvees = breches(QStringLiteral(PLANORAMA_SOURCE_DIR "/src"));
        if (!trouvees.isEmpty())
            QFAIL(qPrintable(QStringLiteral("includes against the layers:\n") + trouvees.join(u'\n')));
    }

    // The check itself, on a small tree: what it must report and what it must let pass.
    void laVerificationTrouveLesBreches_data()
    {
        QTest::addColumn<QString>("fichier");
        QTest::addColumn<QString>("inclus");
        QTest::addColumn<bool>("breche");
        QTest::newRow("platform includes data") << "platform/a.cpp" << "data/b.h" << true;
        QTest::newRow("data includes platform") << "data/a.cpp" << "platform/b.h" << false;
        QTest::newRow("data includes common") << "data/a.h" << "common/b.h" << true;
        QTest::newRow("common includes settings") << "common/a.cpp" << "settings/b.h" << true;
        QTest::newRow("settings includes common") << "settings/a.cpp" << "common/b.h" << false;
        QTest::newRow("settings includes a window") << "settings/a.cpp" << "reports/b.h" << true;
        QTest::newRow("window includes settings") << "reports/a.cpp" << "settings/b.h" << false;
        QTest::newRow("window includes another") << "reports/a.cpp" << "communes/b.h" << true;
        QTest::newRow("window includes app") << "communes/a.cpp" << "app/b.h" << true;
        QTest::newRow("app includes a window") << "app/a.cpp" << "communes/b.h" << false;
        QTest::newRow("own folder") << "communes/a.cpp" << "communes/b.h" << false;
        QTest::newRow("neighbour without folder") << "platform/a.cpp" << "ui_a.h" << false;
    }

    void laVerificationTrouveLesBreches()
    {
        QFETCH(QString, fichier);
        QFETCH(QString, inclus);
        QFETCH(bool, breche);
        QTemporaryDir racine;
        QVERIFY(racine.isValid());
        ecrire(racine.path(), fichier,
               "#pragma once\n#include <QString>\n  #  include \"" + inclus.toUtf8() + "\"\n");
        const QStringList trouvees = breches(racine.path());
        QCOMPARE(trouvees.size(), breche ? 1 : 0);
        if (breche)
            QCOMPARE(trouvees.first(), QStringLiteral("%1:3: includes \"%2\"").arg(fichier, inclus));
    }
};

PLANORAMA_TEST_MAIN(TestCouches)
#include "tst_couches.moc"
