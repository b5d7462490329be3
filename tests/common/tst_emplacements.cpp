// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's files live, as a table of installations and users laid out in a
// temporary folder ("@" stands for it).

#include "common/emplacements.h"
#include "common/partage.h"
#include "pannes_fichiers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <unistd.h>

namespace {

// Lays out the folders and files of a case under the temporary folder.
using Preparation = std::function<void(const QDir&)>;

// The parent folders are made first, so a case can place a file deep in the temporary tree.
// Success also requires the whole content to be written. If a file sits where a parent folder
// should be, mkpath fails and false is returned.
bool creerFichier(const QString& chemin, const QByteArray& contenu = QByteArray())
{
    QFile fichier(chemin);
    return QDir().mkpath(QFileInfo(chemin).path()) && fichier.open(QIODevice::WriteOnly) &&
           fichier.write(contenu) == contenu.size();
}

Preparation dossiers(const QStringList& noms)
{
    // The names are copied into the lambda so the Preparation stays usable after the list is gone.
    // A failing QVERIFY inside a void lambda only returns from the lambda, which is why choix
    // checks currentTestFailed after preparing.
    return [noms](const QDir& racine) {
        for (const QString& nom : noms)
            QVERIFY(racine.mkpath(nom));
    };
}

// A program installed in @/usr, plus what `autre` lays out.
Preparation installe(const Preparation& autre = {})
{
    // usr/bin beside usr/share plus the program's folder is the layout that the rows expect to be
    // reported as installed. autre runs afterwards so it can add to that layout, and an empty
    // autre is skipped.
    return [autre](const QDir& racine) {
        QVERIFY(racine.mkpath(QStringLiteral("usr/bin")));
        QVERIFY(racine.mkpath(QStringLiteral("usr/share/planorama")));
        if (autre)
            autre(racine);
    };
}

// A file where the home folder should be: nothing can be made under it, even by root.
Preparation homeFichier(const QString& nom)
{
    // A plain file at this path makes every mkpath beneath it fail.
    return [nom](const QDir& racine) { QVERIFY(creerFichier(racine.filePath(nom))); };
}

Preparation homeLectureSeule()
{
    // Read and execute only for the owner: the folder can be entered, but nothing can be created
    // in it except by root, a case that choix skips.
    return [](const QDir& racine) {
        QVERIFY(racine.mkpath(QStringLiteral("home/ana")));
        QVERIFY(QFile::setPermissions(racine.filePath(QStringLiteral("home/ana")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    };
}

// Puts the XDG variables back as they were.
class VariablesSauvees
{
public:
    VariablesSauvees()
    {
        // An unset variable is recorded as a null QByteArray, and the destructor answers that with
        // qunsetenv instead of setting an empty value.
        for (const char* nom : Noms)
            m_valeurs << (qEnvironmentVariableIsSet(nom) ? qgetenv(nom) : QByteArray());
    }
    ~VariablesSauvees()
    {
        // The count 3 matches Noms, and m_valeurs was filled in the same order.
        for (int i = 0; i < 3; ++i)
            if (m_valeurs[i].isNull())
                qunsetenv(Noms[i]);
            else
                qputenv(Noms[i], m_valeurs[i]);
    }

private:
    static constexpr const char* Noms[3] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    QList<QByteArray> m_valeurs;
};

} // namespace

Q_DECLARE_METATYPE(Preparation)

class TestEmplacements : public QObject
{
    Q_OBJECT

private:
    QString remplacer(QString chemin) const
    {
        // Every "@" becomes the temporary root, so table rows can name paths before the folder
        // exists. The argument is taken by value, and an empty string stays empty, which keeps
        // unset XDG values empty.
        return chemin.replace(QLatin1Char('@'), m_racine->path());
    }

private slots:
    void init()
    {
        // A fresh root for each test keeps one row's folders from reaching the next.
        m_racine = std::make_unique<QTemporaryDir>();
        QVERIFY(m_racine->isValid());
    }
    void cleanup()
    {
        // A read-only folder would stop the removal of the temporary folder.
        const QString home = m_racine->filePath(QStringLiteral("home/ana"));
        if (QFileInfo(home).isDir())
            QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
        m_racine.reset();
        // This clears the application path that courants sets, so it does not carry into later
        // tests.
        DefinirCheminApplication(QString());
    }

    void choix_data()
    {
        QTest::addColumn<Preparation>("preparation");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<bool>("installeAttendu");
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("donnees");
        QTest::addColumn<QString>("aide");
        // enEchec names the folder that CreerDossiers is expected to report when it fails; an
        // empty value means creation must succeed.
        QTest::addColumn<QString>("enEchec");

        // Run from its own folder: everything beside the executable, whatever the user.
        QTest::newRow("dossier de compilation")
            << dossiers({QStringLiteral("build/bin"), QStringLiteral("home/ana")})
            << "@/build/bin" << "@/home/ana" << "@/xdg/conf" << "@/xdg/donnees" << false
            << "@/build/bin/" << "@/build/bin/" << "@/build/bin/" << "";
        QTest::newRow("dossier copié, un share à côté")
            << dossiers({QStringLiteral("cle/PLANORAMA"), QStringLiteral("cle/share/planorama")})
            << "@/cle/PLANORAMA/" << "@/home/ana" << "" << "" << false << "@/cle/PLANORAMA/"
            << "@/cle/PLANORAMA/" << "@/cle/PLANORAMA/" << "";
        QTest::newRow("dossier copié nommé bin")
            << dossiers({QStringLiteral("outils/bin")}) << "@/outils/bin" << "@/home/ana" << ""
            << "" << false << "@/outils/bin/" << "@/outils/bin/" << "@/outils/bin/" << "";
        QTest::newRow("dossier copié, personnel inaccessible")
            << Preparation([](const QDir& racine) {
                   dossiers({QStringLiteral("cle/PLANORAMA")})(racine);
                   homeFichier(QStringLiteral("home/ana"))(racine);
               })
            << "@/cle/PLANORAMA" << "@/home/ana" << "" << "" << false << "@/cle/PLANORAMA/"
            << "@/cle/PLANORAMA/" << "@/cle/PLANORAMA/" << "";

        // Installed: the user's folders, the shipped files from share/planorama.
        QTest::newRow("installé, XDG absents")
            << installe(dossiers({QStringLiteral("home/ana")})) << "@/usr/bin" << "@/home/ana"
            << "" << "" << true << "@/home/ana/.config/planorama/"
            << "@/home/ana/.local/share/planorama/" << "@/usr/share/planorama/" << "";
        QTest::newRow("installé, XDG définis")
            << installe() << "@/usr/bin/" << "@/home/ana" << "@/xdg/conf" << "@/xdg/donnees/"
            << true << "@/xdg/conf/planorama/" << "@/xdg/donnees/planorama/"
            << "@/usr/share/planorama/" << "";
        QTest::newRow("installé, XDG relatifs ignorés")
            << installe() << "@/usr/bin" << "@/home/ana" << "conf" << "donnees" << true
            << "@/home/ana/.config/planorama/" << "@/home/ana/.local/share/planorama/"
            << "@/usr/share/planorama/" << "";
        // Each failing row expects the first folder that cannot be made to be the one named: the
        // configuration folder when home is a file or read-only, and the data folder when only
        // XDG_DATA_HOME is blocked.
        QTest::newRow("installé, personnel est un fichier")
            << installe(homeFichier(QStringLiteral("home/ana"))) << "@/usr/bin" << "@/home/ana"
            << "" << "" << true << "@/home/ana/.config/planorama/"
            << "@/home/ana/.local/share/planorama/" << "@/usr/share/planorama/"
            << "@/home/ana/.config/planorama/";
        QTest::newRow("installé, personnel en lecture seule")
            << installe(homeLectureSeule()) << "@/usr/bin" << "@/home/ana" << "" << "" << true
            << "@/home/ana/.config/planorama/" << "@/home/ana/.local/share/planorama/"
            << "@/usr/share/planorama/" << "@/home/ana/.config/planorama/";
        QTest::newRow("installé, données impossibles")
            << installe(homeFichier(QStringLiteral("bloque"))) << "@/usr/bin" << "@/home/ana"
            << "" << "@/bloque/donnees" << true << "@/home/ana/.config/planorama/"
            << "@/bloque/donnees/planorama/" << "@/usr/share/planorama/"
            << "@/bloque/donnees/planorama/";
    }

    void choix()
    {
        QFETCH(Preparation, preparation);
        QFETCH(QString, executable);
        QFETCH(QString, home);
        QFETCH(QString, configHome);
        QFETCH(QString, dataHome);
        QFETCH(bool, installeAttendu);
        QFETCH(QString, configuration);
        QFETCH(QString, donnees);
        QFETCH(QString, aide);
        QFETCH(QString, enEchec);

        const QDir racine(m_racine->path());
        preparation(racine);
        // The test stops here if any QVERIFY inside the preparation failed, since that failure
        // only left the lambda.
        if (QTest::currentTestFailed())
            return;
        const EnvironnementUtilisateur utilisateur{remplacer(home), remplacer(configHome),
                                                   remplacer(dataHome)};
        const Emplacements lieux = Emplacements::pour(remplacer(executable), utilisateur);

        QCOMPARE(lieux.installe, installeAttendu);
        QCOMPARE(lieux.dossierConfiguration, remplacer(configuration));
        // The file paths are expected to be fixed names appended to their folders, which is why
        // every expected folder ends in a slash.
        QCOMPARE(lieux.fichierIni, remplacer(configuration) + QStringLiteral("planorama.ini"));
        QCOMPARE(lieux.dossierDonnees, remplacer(donnees));
        QCOMPARE(lieux.baseProposee(), remplacer(donnees) + QStringLiteral("planorama.mdb"));
        QCOMPARE(lieux.dossierAide, remplacer(aide));
        QCOMPARE(lieux.baseVide, remplacer(aide) + QStringLiteral("planorama.mdb"));

        // Root writes into a read-only folder: only another user sees that refusal.
        const QString ana = racine.filePath(QStringLiteral("home/ana"));
        // Root can write without the owner's write bit, so the read-only row would not fail as
        // expected. The location checks above have still run before the skip.
        if (geteuid() == 0 && QFileInfo(ana).isDir() &&
            !(QFile::permissions(ana) & QFileDevice::WriteOwner))
            QSKIP("root writes into a read-only folder");

        const Ecriture<> crees = CreerDossiers(lieux);
        QCOMPARE(crees.estReussie(), enEchec.isEmpty());
        if (crees) {
            QVERIFY(crees.erreur().isEmpty());
            QVERIFY(QFileInfo(lieux.dossierConfiguration).isDir());
            QVERIFY(QFileInfo(lieux.dossierDonnees).isDir());
        } else {
            // The folder that could not be made is named, and only that one.
            const QString attendu = QDir::toNativeSeparators(QDir::cleanPath(remplacer(enEchec)));
            QVERIFY2(crees.erreur().contains(QLatin1Char('<') + attendu + QLatin1Char('>')),
                     qPrintable(crees.erreur()));
        }
    }

    void copieBase_data()
    {
        QTest::addColumn<bool>("installeCas");
        QTest::addColumn<bool>("livree");
        QTest::addColumn<bool>("dejaLa");
        QTest::addColumn<bool>("reussite");
        QTest::addColumn<QByteArray>("contenuFinal");
        // The rows cover a first copy, keeping a database the user already has (its content "à
        // moi" survives), a missing shipped file (failure and no database), and running from the
        // program's folder. An empty contenuFinal means no database may exist.
        QTest::newRow("installé, première copie") << true << true << false << true << QByteArray("vide");
        QTest::newRow("installé, base de l'utilisateur gardée")
            << true << true << true << true << QByteArray("à moi");
        QTest::newRow("installé, base livrée absente") << true << false << false << false << QByteArray();
        // Run from its own folder, the shipped and the proposed database are the same file beside
        // the executable, so the copy succeeds and leaves the content "vide".
        QTest::newRow("dossier du programme") << false << true << false << true << QByteArray("vide");
    }

    void copieBase()
    {
        QFETCH(bool, installeCas);
        QFETCH(bool, livree);
        QFETCH(bool, dejaLa);
        QFETCH(bool, reussite);
        QFETCH(QByteArray, contenuFinal);

        const QDir racine(m_racine->path());
        const QString executable = racine.filePath(installeCas ? QStringLiteral("usr/bin")
                                                               : QStringLiteral("cle/PLANORAMA"));
        QVERIFY(QDir().mkpath(executable));
        QVERIFY(racine.mkpath(QStringLiteral("home/ana")));
        if (installeCas)
            QVERIFY(racine.mkpath(QStringLiteral("usr/share/planorama")));
        const EnvironnementUtilisateur ana{racine.filePath(QStringLiteral("home/ana")), QString(),
                                           QString()};
        const Emplacements lieux = Emplacements::pour(executable, ana);
        QCOMPARE(lieux.installe, installeCas);
        if (livree) {
            QVERIFY(creerFichier(lieux.baseVide, "vide"));
            // Installed files are read-only for the user.
            QVERIFY(QFile::setPermissions(lieux.baseVide, QFileDevice::ReadOwner |
                                                              QFileDevice::ReadGroup |
                                                              QFileDevice::ReadOther));
        }
        // The folders must exist before the user's own database can be placed in the data folder.
        QVERIFY(CreerDossiers(lieux));
        if (dejaLa)
            QVERIFY(creerFichier(lieux.baseProposee(), QByteArray("à moi")));

        QCOMPARE(CopierBaseVide(lieux).estReussie(), reussite);
        QFile base(lieux.baseProposee());
        QCOMPARE(base.exists(), !contenuFinal.isEmpty());
        if (base.exists()) {
            QVERIFY(base.open(QIODevice::ReadOnly));
            QCOMPARE(base.readAll(), contenuFinal);
            if (installeCas)
                QVERIFY(base.permissions() & QFileDevice::WriteOwner);
        }
    }

    // The first start's copy of the empty database meets a full disk, a failing write or a
    // failing read of the shipped file at each of its calls: no partial database is left to
    // be taken for the user's, and the next start copies it whole.
    void copieBasePannes_data() { PannesFichiers::lignesDeGenres(); }

    void copieBasePannes()
    {
        QFETCH(PannesFichiers::Genre, genre);
        PannesFichiers::Ecriture ecriture;
        // preparer lays out a 200 KiB shipped database and an empty data folder. faire runs
        // CopierBaseVide on locations set by hand with installe true, so the installed copy is
        // exercised without a whole installation. essayer gives back the number of faults
        // injected, which must be positive for the row to have tested anything.
        ecriture.preparer = [](const QString& dossier) {
            QVERIFY(QDir(dossier).mkpath(QStringLiteral("livree")));
            QVERIFY(QDir(dossier).mkpath(QStringLiteral("donnees")));
            QVERIFY(creerFichier(dossier + QStringLiteral("/livree/planorama.mdb"),
                                 QByteArray(200 * 1024, 'v')));
        };
        ecriture.faire = [](const QString& dossier, QString*) {
            Emplacements lieux;
            lieux.installe = true;
            lieux.baseVide = dossier + QStringLiteral("/livree/planorama.mdb");
            lieux.dossierDonnees = dossier + QStringLiteral("/donnees/");
            return CopierBaseVide(lieux).estReussie();
        };
        const int n = PannesFichiers::essayer(ecriture, genre, m_racine->path());
        QVERIFY(n > 0);
        qInfo("Pannes injectées: %d, données perdues: 0", n);
    }

    // The running program asks with its application folder and the process environment.
    void courants()
    {
        // sauvees puts HOME and the XDG variables back when the test ends, whatever its outcome.
        const VariablesSauvees sauvees;
        const QDir racine(m_racine->path());
        installe()(racine);
        // HOME and XDG_DATA_HOME point into the root and XDG_CONFIG_HOME is unset, so the
        // configuration falls back under HOME while the data follows XDG_DATA_HOME.
        qputenv("HOME", racine.filePath(QStringLiteral("home/ana")).toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", racine.filePath(QStringLiteral("donnees")).toLocal8Bit());
        DefinirCheminApplication(racine.filePath(QStringLiteral("usr/bin")));

        const Emplacements lieux = EmplacementsCourants();
        QVERIFY(lieux.installe);
        QCOMPARE(lieux.fichierIni, remplacer(QStringLiteral("@/home/ana/.config/planorama/planorama.ini")));
        QCOMPARE(DossierDonnees(), remplacer(QStringLiteral("@/donnees/planorama/")));
        QCOMPARE(lieux.dossierAide, remplacer(QStringLiteral("@/usr/share/planorama/")));

        // usr/share is not an installed layout, so DossierDonnees becomes the application folder
        // itself. This shows that it follows the current application path on every call.
        DefinirCheminApplication(racine.filePath(QStringLiteral("usr/share")));
        QCOMPARE(DossierDonnees(), remplacer(QStringLiteral("@/usr/share/")));
    }

private:
    // The unique_ptr lets init make a new folder for each test and lets cleanup delete it, which
    // removes the tree, after restoring permissions.
    std::unique_ptr<QTemporaryDir> m_racine;
};

QObject* creerTestEmplacements()
{
    // main owns the returned object through a unique_ptr and hands it to Soutien::executer.
    return new TestEmplacements;
}
#include "tst_emplacements.moc"
