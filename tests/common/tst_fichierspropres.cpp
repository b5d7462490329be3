// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own files refused as targets, whatever path leads to them ("@" stands for
// a temporary folder holding them).

#include "common/contexte.h"
#include "common/fichierspropres.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFichiersPropres : public QObject
{
    Q_OBJECT

private:
    QString remplacer(QString chemin) const { return chemin.replace(QLatin1Char('@'), m_racine.path()); }

    Configuration configuration() const
    {
        Configuration config;
        config.cheminBase = m_racine.filePath(QStringLiteral("planorama.mdb"));
        config.cheminPacific = m_racine.filePath(QStringLiteral("pacific/assemb.mdb"));
        config.cheminIni = m_racine.filePath(QStringLiteral("planorama.ini"));
        return config;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_racine.isValid());
        const QDir racine(m_racine.path());
        QVERIFY(racine.mkpath(QStringLiteral("sous")));
        QVERIFY(racine.mkpath(QStringLiteral("pacific")));
        for (const char* nom : {"planorama.mdb", "planorama.mdb-journal", "planorama.ini",
                                "pacific/assemb.mdb", "sous/planorama.mdb", "autre.htm"}) {
            QFile f(racine.filePath(QString::fromLatin1(nom)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(nom) > 0);
        }
        QVERIFY(QFile::link(racine.filePath(QStringLiteral("planorama.mdb")),
                            racine.filePath(QStringLiteral("lien.htm"))));
        QVERIFY(QFile::link(m_racine.path(), racine.filePath(QStringLiteral("sous/retour"))));
        // A link to a journal not yet there: writing through it would create the journal.
        QVERIFY(QFile::link(racine.filePath(QStringLiteral("planorama.mdb-wal")),
                            racine.filePath(QStringLiteral("pendant.txt"))));
    }

    void refus_data()
    {
        QTest::addColumn<QString>("cible");
        QTest::addColumn<QString>("raison"); // empty: the file may be written

        const QString base = "c'est la base de données du programme, en cours d'utilisation.";
        const QString journal = "c'est un journal de la base de données du programme, en cours "
                                "d'utilisation.";
        QTest::newRow("la base") << "@/planorama.mdb" << base;
        QTest::newRow("par ..") << "@/sous/../planorama.mdb" << base;
        QTest::newRow("lien vers la base") << "@/lien.htm" << base;
        QTest::newRow("dossier lié") << "@/sous/retour/planorama.mdb" << base;
        QTest::newRow("journal présent") << "@/planorama.mdb-journal" << journal;
        QTest::newRow("wal à venir") << "@/planorama.mdb-wal" << journal;
        QTest::newRow("shm à venir, casse") << "@/sous/retour/PLANORAMA.MDB-SHM" << journal;
        QTest::newRow("lien vers un journal à venir") << "@/pendant.txt" << journal;
        QTest::newRow("paramètres") << "@/sous/../planorama.ini"
                                    << "c'est le fichier de paramètres du programme, en cours "
                                       "d'utilisation.";
        QTest::newRow("paramètres, casse") << "@/PLANORAMA.INI.bak" << "";
        QTest::newRow("Pacific") << "@/pacific/assemb.mdb"
                                 << "c'est la base de données de Pacific, en cours d'utilisation.";
        QTest::newRow("journal de Pacific") << "@/pacific/ASSEMB.mdb-journal"
                                            << "c'est un journal de la base de données de "
                                               "Pacific, en cours d'utilisation.";
        QTest::newRow("même nom ailleurs") << "@/sous/planorama.mdb" << "";
        QTest::newRow("fichier sans rapport") << "@/autre.htm" << "";
        QTest::newRow("fichier à créer") << "@/resultat.htm" << "";
        QTest::newRow("vide") << "" << "";
    }

    void refus()
    {
        QFETCH(QString, cible);
        QFETCH(QString, raison);
        const QString chemin = remplacer(cible);
        const QString message = refusFichierPropre(chemin, configuration());
        if (raison.isEmpty()) {
            QCOMPARE(message, QString());
        } else {
            QCOMPARE(message, QStringLiteral("Le fichier %1 ne peut pas être remplacé: %2")
                                  .arg(QDir::toNativeSeparators(chemin), raison));
            QCOMPARE(refusFichierPropre(QFile::encodeName(chemin), configuration()), message);
        }
    }

    // A database on a server is no file; empty settings protect nothing.
    void sansFichier()
    {
        Configuration config = configuration();
        config.cheminBase = QStringLiteral("postgresql://serveur/planorama");
        QCOMPARE(refusFichierPropre(m_racine.filePath(QStringLiteral("planorama.mdb")), config),
                 QString());
        QCOMPARE(refusFichierPropre(m_racine.filePath(QStringLiteral("planorama.mdb")),
                                    Configuration{}),
                 QString());
    }

private:
    QTemporaryDir m_racine;
};

QObject* creerTestFichiersPropres()
{
    return new TestFichiersPropres;
}
#include "tst_fichierspropres.moc"
