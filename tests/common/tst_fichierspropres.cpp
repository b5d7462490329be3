// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own files refused as targets, whatever path leads to them ("@" stands for
// a temporary folder holding them).

#include "common/contexte.h"
#include "common/fichierspropres.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// Checks two guards on output paths. refusFichierPropre returns an empty string or a refusal
// message naming the path. cibleEcriture returns a CibleEcriture whose refus holds that message
// and whose chemin() is the file to write when permise() is true. initTestCase fills m_racine once
// with the program's database, a journal, its settings, a Pacific database and links to them, and
// configuration() points a Configuration at those files. detours instead builds a fresh tree of
// linked folders for each row, writes through each permitted path, and checks that the protected
// files kept their contents.
class TestFichiersPropres : public QObject
{
    Q_OBJECT

private:
    // Every "@" becomes the fixture folder's path, so "@/sous/../planorama.mdb" turns into that
    // folder followed by "/sous/../planorama.mdb"; the rows stay independent of where the
    // temporary folder was made.
    QString remplacer(QString chemin) const { return chemin.replace(QLatin1Char('@'), m_racine.path()); }

    // Builds a fresh Configuration on each call, so a test that changes its copy, as sansFichier
    // does, leaves the others untouched.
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
        // Each file is written with its own name, leaving it non-empty; "sous/planorama.mdb"
        // shares the base's name in another folder and "autre.htm" is unrelated, and both are
        // expected to be accepted.
        for (const char* nom : {"planorama.mdb", "planorama.mdb-journal", "planorama.ini",
                                "pacific/assemb.mdb", "sous/planorama.mdb", "autre.htm"}) {
            QFile f(racine.filePath(QString::fromLatin1(nom)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(nom) > 0);
        }
        // QFile::link makes a symbolic link named by its second argument: lien.htm leads to the
        // base under another name.
        QVERIFY(QFile::link(racine.filePath(QStringLiteral("planorama.mdb")),
                            racine.filePath(QStringLiteral("lien.htm"))));
        // "sous/retour" leads back to the fixture folder itself, so "sous/retour/planorama.mdb"
        // reaches the base through a loop of folders.
        QVERIFY(QFile::link(m_racine.path(), racine.filePath(QStringLiteral("sous/retour"))));
        // A link to a journal not yet there: writing through it would create the journal.
        QVERIFY(QFile::link(racine.filePath(QStringLiteral("planorama.mdb-wal")),
                            racine.filePath(QStringLiteral("pendant.txt"))));
    }

    void refus_data()
    {
        QTest::addColumn<QString>("cible");
        QTest::addColumn<QString>("raison"); // empty: the file may be written

        // Only the reason is given here; refus builds the full message with the path in front.
        const QString base = "c'est la base de données du programme, en cours d'utilisation.";
        const QString journal = "c'est un journal de la base de données du programme, en cours "
                                "d'utilisation.";
        QTest::newRow("la base") << "@/planorama.mdb" << base;
        QTest::newRow("par ..") << "@/sous/../planorama.mdb" << base;
        QTest::newRow("lien vers la base") << "@/lien.htm" << base;
        QTest::newRow("dossier lié") << "@/sous/retour/planorama.mdb" << base;
        // A journal is refused both when present, as here, and when only its name matches, as in
        // the wal and shm rows where no such file exists.
        QTest::newRow("journal présent") << "@/planorama.mdb-journal" << journal;
        QTest::newRow("wal à venir") << "@/planorama.mdb-wal" << journal;
        // Reached through the looping link and written in capitals, yet still refused, so the name
        // is matched without regard to case.
        QTest::newRow("shm à venir, casse") << "@/sous/retour/PLANORAMA.MDB-SHM" << journal;
        QTest::newRow("lien vers un journal à venir") << "@/pendant.txt" << journal;
        QTest::newRow("paramètres") << "@/sous/../planorama.ini"
                                    << "c'est le fichier de paramètres du programme, en cours "
                                       "d'utilisation.";
        // Accepted although it starts with the settings file's name: the whole name must match, so
        // the ".bak" suffix makes it another file.
        QTest::newRow("paramètres, casse") << "@/PLANORAMA.INI.bak" << "";
        QTest::newRow("Pacific") << "@/pacific/assemb.mdb"
                                 << "c'est la base de données de Pacific, en cours d'utilisation.";
        QTest::newRow("journal de Pacific") << "@/pacific/ASSEMB.mdb-journal"
                                            << "c'est un journal de la base de données de "
                                               "Pacific, en cours d'utilisation.";
        QTest::newRow("même nom ailleurs") << "@/sous/planorama.mdb" << "";
        QTest::newRow("fichier sans rapport") << "@/autre.htm" << "";
        QTest::newRow("fichier à créer") << "@/resultat.htm" << "";
        // An empty target yields no message at all.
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
            // The expected text puts the path in native separators before the reason.
            QCOMPARE(message, QStringLiteral("Le fichier %1 ne peut pas être remplacé: %2")
                                  .arg(QDir::toNativeSeparators(chemin), raison));
            // The overload taking the path's encoded bytes must give the very same message.
            QCOMPARE(refusFichierPropre(QFile::encodeName(chemin), configuration()), message);
        }
    }

    // A database on a server is no file; empty settings protect nothing.
    void sansFichier()
    {
        Configuration config = configuration();
        // With the base set to a server address, the fixture's planorama.mdb is no longer the base
        // and must be accepted.
        config.cheminBase = QStringLiteral("postgresql://serveur/planorama");
        QCOMPARE(refusFichierPropre(m_racine.filePath(QStringLiteral("planorama.mdb")), config),
                 QString());
        // A default Configuration names no file, so nothing is refused.
        QCOMPARE(refusFichierPropre(m_racine.filePath(QStringLiteral("planorama.mdb")),
                                    Configuration{}),
                 QString());
    }

    // Paths that lead through a linked folder and "..": "C/partage" is a link to
    // "autre/profond", so that the system reads "C/partage/.." as "autre" where the text
    // says "C". A path is refused when either reading reaches one of the program's files;
    // otherwise the file to write is the one the system reaches.
    void detours_data()
    {
        QTest::addColumn<QString>("cible"); // in the folder of this test
        QTest::addColumn<QString>("refus"); // %1: the target as given; empty: written
        QTest::addColumn<QString>("resolue"); // the file written, when it may be

        const QString remplace = QStringLiteral("Le fichier %1 ne peut pas être remplacé: ");
        const QString base = remplace + "c'est la base de données du programme, en cours d'utilisation.";
        const QString journal = remplace + "c'est un journal de la base de données du programme, "
                                           "en cours d'utilisation.";
        const QString ini = remplace + "c'est le fichier de paramètres du programme, en cours "
                                       "d'utilisation.";
        // Read as text, "C/partage/.." is "C", giving the base; the system goes to "autre/app",
        // which does not exist. The textual reading alone is enough to refuse.
        QTest::newRow("dossier lié puis ..") << "C/partage/../app/planorama.mdb" << base << "";
        // x.pdf holds "../app/planorama.mdb": read from "C/partage" it reaches the base, read from
        // the real folder "autre/profond" it reaches a missing "autre/app".
        QTest::newRow("lien relatif dans un dossier lié") << "C/partage/x.pdf" << base << "";
        QTest::newRow("autre casse") << "C/partage/../app/PLANORAMA.MDB" << base << "";
        // dur.pdf is the base itself under another name and folder, so the check goes by the file,
        // not only by its path.
        QTest::newRow("lien dur") << "C/partage/dur.pdf" << base << "";
        QTest::newRow("paramètres") << "C/partage/ini.pdf" << ini << "";
        QTest::newRow("journal") << "C/partage/../app/planorama.mdb-journal" << journal << "";
        QTest::newRow("wal à venir par un lien") << "C/partage/wal.pdf" << journal << "";
        // "autre/vers-journaux" leads to "C/app/journaux", so the system reads ".." as "C/app" and
        // finds the base, while the text says "autre/planorama.mdb".
        QTest::newRow("par le système seul") << "autre/vers-journaux/../planorama.mdb" << base << "";
        QTest::newRow("nouveau dans le dossier lié") << "C/partage/nouveau.pdf" << ""
                                                    << "autre/profond/nouveau.pdf";
        // The text says "C/nouveau.pdf" and the system "autre/nouveau.pdf"; neither is protected,
        // and the file lands where the system says.
        QTest::newRow(".. après le dossier lié") << "C/partage/../nouveau.pdf" << ""
                                                << "autre/nouveau.pdf";
        QTest::newRow(".. par le système") << "autre/vers-journaux/../nouveau.pdf" << ""
                                          << "C/app/nouveau.pdf";
        // neuf.pdf links to a file not yet there, so the write lands at the link's target
        // "autre/sortie/neuf.pdf".
        QTest::newRow("lien vers un fichier à venir") << "C/partage/neuf.pdf" << ""
                                                     << "autre/sortie/neuf.pdf";
        // The text gives "C/app/rapport.pdf", whose folder exists, but the system's "autre/app"
        // does not, so the path is refused with the text of ENOENT.
        QTest::newRow("dossier introuvable pour le système")
            << "C/partage/../app/rapport.pdf"
            << QStringLiteral("Le fichier %1 ne peut pas être écrit: ") +
                   QString::fromLocal8Bit(std::strerror(ENOENT))
            << "";
    }

    void detours()
    {
        QFETCH(QString, cible);
        QFETCH(QString, refus);
        QFETCH(QString, resolue);
        // A fresh tree for each row, so a file written by one row cannot affect the next.
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        const QDir d(dossier.path());
        for (const char* sous : {"C/app/journaux", "autre/profond", "autre/sortie"})
            QVERIFY(d.mkpath(QString::fromLatin1(sous)));
        for (const char* nom : {"C/app/planorama.mdb", "C/app/planorama.mdb-journal",
                                "C/app/planorama.ini"}) {
            QFile f(d.filePath(QString::fromLatin1(nom)));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(nom) > 0);
        }
        // ::symlink stores the target text exactly as given, so a relative target such as
        // "../app/planorama.mdb" is resolved from the link's own folder.
        const auto lien = [&d](const char* vers, const char* nom) {
            return ::symlink(vers, QFile::encodeName(d.filePath(QString::fromLatin1(nom))).constData()) == 0;
        };
        QVERIFY(lien(QFile::encodeName(d.filePath(QStringLiteral("autre/profond"))).constData(),
                     "C/partage"));
        QVERIFY(lien("../app/planorama.mdb", "autre/profond/x.pdf"));
        QVERIFY(lien("../app/planorama.ini", "autre/profond/ini.pdf"));
        QVERIFY(lien("../app/planorama.mdb-wal", "autre/profond/wal.pdf"));
        QVERIFY(lien("../sortie/neuf.pdf", "autre/profond/neuf.pdf"));
        QVERIFY(lien("../C/app/journaux", "autre/vers-journaux"));
        // A hard link: "dur.pdf" and the base are one file.
        QVERIFY(::link(QFile::encodeName(d.filePath(QStringLiteral("C/app/planorama.mdb"))).constData(),
                       QFile::encodeName(d.filePath(QStringLiteral("autre/profond/dur.pdf"))).constData()) == 0);

        Configuration config;
        config.cheminBase = d.filePath(QStringLiteral("C/app/planorama.mdb"));
        config.cheminIni = d.filePath(QStringLiteral("C/app/planorama.ini"));
        // Reads the base and the settings file, with an empty string for one that cannot be
        // opened; compared at the end to show that neither the check nor the write changed them.
        const auto avant = [&d] {
            QStringList contenus;
            for (const char* nom : {"C/app/planorama.mdb", "C/app/planorama.ini"}) {
                QFile f(d.filePath(QString::fromLatin1(nom)));
                contenus << (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString());
            }
            return contenus;
        };
        const QStringList propres = avant();

        const QString chemin = d.filePath(cible);
        const CibleEcriture resultat = cibleEcriture(chemin, config);
        // %1 receives the target exactly as built, ".." and links included, in native separators.
        QCOMPARE(resultat.refus, refus.isEmpty() ? QString() : refus.arg(QDir::toNativeSeparators(chemin)));
        QCOMPARE(resultat.permise(), refus.isEmpty());
        if (resultat.permise()) {
            // For "C/partage/nouveau.pdf" the expected folder is "autre/profond", fully resolved
            // by canonicalFilePath, links in the temporary folder's own path included; the
            // returned folder must match it while the file name stays as given.
            const QString attendu = QFileInfo(d.filePath(resolue)).absolutePath();
            QCOMPARE(QFileInfo(resultat.chemin()).absolutePath(),
                     QFileInfo(attendu).canonicalFilePath());
            QCOMPARE(QFileInfo(resultat.chemin()).fileName(), QFileInfo(resolue).fileName());
            // Handed to a writer, the path lands where the system said.
            QSaveFile fichier(resultat.chemin());
            QVERIFY(fichier.open(QIODevice::WriteOnly));
            fichier.write("écrit");
            QVERIFY(fichier.commit());
            // Read back through the row's expected path, not the returned one, so both must name
            // the same file.
            QFile relu(d.filePath(resolue));
            QVERIFY(relu.open(QIODevice::ReadOnly));
            QCOMPARE(relu.readAll(), QByteArray("écrit"));
        }
        // This holds for refused rows as well: a refusal must leave the protected files as they
        // were.
        QCOMPARE(avant(), propres);
    }

    // A folder that is not there: named plainly, handed to the writer, which says it
    // cannot write there; with "..", refused, as Qt and the system would read it apart.
    void dossierAbsent()
    {
        // "absent" does not exist, and with no ".." or link the path comes back unchanged.
        const QString simple = m_racine.filePath(QStringLiteral("absent/resultat.pdf"));
        const CibleEcriture cible = cibleEcriture(simple, configuration());
        QVERIFY(cible.permise());
        QCOMPARE(cible.chemin(), simple);
        // Here "..", read as text, gives the fixture folder, while the system needs "absent"
        // first; the guard refuses with ENOENT's text.
        const QString detour = m_racine.filePath(QStringLiteral("absent/../resultat.pdf"));
        QCOMPARE(cibleEcriture(detour, configuration()).refus,
                 QStringLiteral("Le fichier %1 ne peut pas être écrit: %2")
                     .arg(QDir::toNativeSeparators(detour), QString::fromLocal8Bit(std::strerror(ENOENT))));
    }

private:
    // Created with the test object; initTestCase fills it once for every test function.
    QTemporaryDir m_racine;
};

QObject* creerTestFichiersPropres()
{
    return new TestFichiersPropres;
}
#include "tst_fichierspropres.moc"
