// SPDX-License-Identifier: GPL-3.0-or-later
// The run's temporary folder: one per run, whatever the number of needs, and nothing left
// of it at the end but what its links led to.

#include "common/temporaires.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

class TestTemporaires : public QObject
{
    Q_OBJECT

private slots:
    void unDossierParLancement()
    {
        QTemporaryDir systeme;
        QTemporaryDir ailleurs;
        QVERIFY(systeme.isValid() && ailleurs.isValid());
        const bool avait = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray ancien = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(systeme.path()));
        const auto retour = qScopeGuard([&] {
            if (avait)
                qputenv("TMPDIR", ancien);
            else
                qunsetenv("TMPDIR");
        });
        Temporaires::supprimer();

        // A file with a name that is not text, as the launchers are handed it: a link.
        const QByteArray fichier = QFile::encodeName(ailleurs.path()) + "/35238-\xe9t\xe9.pdf";
        QVERIFY(::close(::creat(fichier.constData(), 0644)) == 0);
        QList<QByteArray> dossiers;
        for (int i = 0; i < 3; ++i) {
            const QByteArray dossier = Temporaires::nouveauDossier();
            QVERIFY(!dossier.isEmpty());
            QVERIFY(!dossiers.contains(dossier));
            QVERIFY(::symlink(fichier.constData(), (dossier + "/35238-?t?.pdf").constData()) == 0);
            dossiers << dossier;
        }
        const QStringList lancement = QDir(systeme.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(lancement.size(), 1);
        QVERIFY(lancement.first().startsWith(QStringLiteral("planorama-")));

        Temporaires::supprimer();
        QCOMPARE(QDir(systeme.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(::access(fichier.constData(), F_OK) == 0);

        // The next need after it makes a new one, removed in its turn.
        QVERIFY(!Temporaires::nouveauDossier().isEmpty());
        QCOMPARE(QDir(systeme.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
        Temporaires::supprimer();
        QCOMPARE(QDir(systeme.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // Qt cannot name it to remove it.
        QVERIFY(::unlink(fichier.constData()) == 0);
    }
};

QObject* creerTestTemporaires()
{
    return new TestTemporaires;
}
#include "tst_temporaires.moc"
