// SPDX-License-Identifier: GPL-3.0-or-later
#include "environnement.h"
#include "pilote.h"
#include "soutien.h"

#include "app/demarrage.h"
#include "app/frmfolio.h"
#include "app/frmintro.h"
#include "common/version.h"
#include "platform/bureau.h"
#include "common/partage.h"
#include "data/basedonnees.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "settings/fichierini.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <unistd.h>

// Makes the file the INI file names as the database; what keeps the case from being made
// on this machine, else an empty text.
using FauxFichier = std::function<QString(const QString& chemin)>;
// Registering both function types as metatypes lets them be QTest data columns.
Q_DECLARE_METATYPE(FauxFichier)
using Preparation = std::function<void(Environnement&, Contexte&)>;
Q_DECLARE_METATYPE(Preparation)
namespace {

// The program installed in <env>/usr, run by a user whose home is <env>/home/ana (not made
// yet) and who has no XDG variables; everything is put back when the object goes.
class Installation
{
public:
    // Saves HOME and both XDG variables, then builds <env>/usr/bin and the share/planorama data
    // folder. It creates an empty database and copies the help page into that folder. Finally it
    // points HOME at a home not yet made, unsets the XDG variables and gives the program <usr>/bin
    // as its application path.
    explicit Installation(const Environnement& env)
        : m_home(env.chemin(QStringLiteral("home/ana")))
        , m_prefixe(env.chemin(QStringLiteral("usr")))
    {
        // An unset variable is kept as a null QByteArray, which the destructor reads as "unset it
        // again" rather than "set it to empty".
        for (const char* nom : Noms)
            m_valeurs << (qEnvironmentVariableIsSet(nom) ? qgetenv(nom) : QByteArray());
        QDir().mkpath(m_prefixe + QStringLiteral("/bin"));
        QDir().mkpath(partage());
        const Ecriture<> creee = BaseDonnees::creer(partage() + QStringLiteral("/planorama.mdb"));
        // qFatal stops the whole run, since none of the installed cases can go on without the data
        // folder's database.
        if (!creee)
            qFatal("%s", qPrintable(creee.erreur()));
        // This is the help page that premierDemarrageInstalle later expects F1 to open from the
        // data folder.
        QFile::copy(QStringLiteral(PLANORAMA_RESOURCES "/aide.htm"),
                    partage() + QStringLiteral("/aide.htm"));
        qputenv("HOME", m_home.toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        DefinirCheminApplication(m_prefixe + QStringLiteral("/bin"));
    }
    ~Installation()
    {
        // Restores the three variables in the order of Noms, which is also the order m_valeurs was
        // filled in.
        for (int i = 0; i < 3; ++i)
            if (m_valeurs[i].isNull())
                qunsetenv(Noms[i]);
            else
                qputenv(Noms[i], m_valeurs[i]);
    }

    const QString& home() const { return m_home; }
    QString partage() const { return m_prefixe + QStringLiteral("/share/planorama"); }
    QString bin() const { return m_prefixe + QStringLiteral("/bin"); }

private:
    // The order here is the order of m_valeurs, and the destructor's count of 3 is this array's
    // size.
    static constexpr const char* Noms[3] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    QString m_home;
    QString m_prefixe;
    QList<QByteArray> m_valeurs;
};

} // namespace

class TestDemarrage : public QObject
{
    Q_OBJECT

private:
    // Two ticks of the splash timer.
    static void deuxTics(Demarrage& demarrage)
    {
        // The first tick leaves the splash visible and opens no main window. The second hides the
        // splash, and the main window appears after it.
        demarrage.intro()->Timer1_Timer();
        QVERIFY(demarrage.intro()->isVisible());
        QVERIFY(!demarrage.fenetrePrincipale());
        demarrage.intro()->Timer1_Timer();
        QVERIFY(!demarrage.intro()->isVisible());
    }

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void premierDemarrage()
    {
        Environnement env;
        const QString base = env.creerBase({{QStringLiteral("35238"), QStringLiteral("Rennes")}});
        Contexte contexte;
        // The settings window saves the database path, as the user would.
        env.action = [&](QDialog&) {
            env.ecrire(QStringLiteral("bdd"), base);
            contexte.config.cheminBase = base;
        };
        Demarrage demarrage(contexte, env.chemin(QStringLiteral("verrou")));

        // No first start is recorded before lancer(); lancer() records it.
        QVERIFY(!Bureau::premierDemarrageEnregistre());
        QVERIFY(demarrage.lancer());
        QVERIFY(Bureau::premierDemarrageEnregistre());
        // Exactly one message is asked before the settings window: the first-use notice, with an
        // Information icon.
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Certains paramètres du programme doivent être définis lors de la "
                                "première utilisation.\nLa fenêtre suivante va vous permettre de "
                                "renseigner ceux-ci."));
        QCOMPARE(env.fenetresOuvertes, QStringList{QStringLiteral("frmParametres")});
        QCOMPARE(contexte.config.cheminIni, env.ini());
        // The first start writes a default comparison type of "*.*" into the new INI file.
        QCOMPARE(env.lire(QStringLiteral("type comparaison")), QStringLiteral("*.*"));
        QVERIFY(demarrage.intro()->isVisible());
        QCOMPARE(Soutien::controle<QLabel>(demarrage.intro(), QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Version ") + versionProgramme());
        // After lancer() the splash is up and its timer runs; the main window comes only with the
        // ticks.
        QVERIFY(demarrage.intro()->Timer1->isActive());

        deuxTics(demarrage);
        frmFolio* folio = demarrage.fenetrePrincipale();
        QVERIFY(folio);
        QVERIFY(folio->isVisible());
        QVERIFY(!demarrage.termine());
        auto* communes = Soutien::controle<QComboBox>(folio, QStringLiteral("cboCommunes"));
        // The commune list shows the one commune of the database, by its name.
        QCOMPARE(communes->count(), 1);
        QCOMPARE(communes->itemText(0), QStringLiteral("Rennes"));
        // Still one message, so the ticks and the opening of the main window asked nothing more.
        QCOMPARE(Scripts::messages().demandes().size(), 1);

        // An ordinary start afterwards asks nothing.
        Scripts::messages().effacer();
        env.fenetresOuvertes.clear();
        // The queued Oui answers the question asked on closing, so close() succeeds and the start
        // reports itself finished.
        Scripts::messages().ajouter(Reponse::Oui);
        QVERIFY(folio->close());
        QVERIFY(demarrage.termine());
        Scripts::messages().effacer();
        Contexte autre;
        // A fresh Contexte and another lock path. Since the first start is now recorded, this
        // start opens no settings window and asks nothing.
        Demarrage suivant(autre, env.chemin(QStringLiteral("verrou2")));
        QVERIFY(suivant.lancer());
        QVERIFY(env.fenetresOuvertes.isEmpty());
        QVERIFY(Scripts::messages().demandes().isEmpty());
    }

    // A new user of a copy whose INI file was prepared for the office: the file keeps every
    // byte, and the first-use window shows its values, proposing only what it leaves empty.
    void premierDemarrageFichierPrepare()
    {
        Environnement env;
        // A server address stands as the database path, so the test does not depend on any file
        // existing.
        const QString serveur = QStringLiteral("postgresql://verif@serveur.bureau/planorama");
        env.creerIni(serveur);
        env.ecrire(QStringLiteral("ouvrir"), QStringLiteral("doc"));
        QFile fichier(env.ini());
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        // The file's exact bytes before the start, compared again at the end.
        const QByteArray avant = fichier.readAll();
        fichier.close();
        QMap<QString, QString> vus;
        // Reads the three fields as the settings window shows them, before any saving.
        env.action = [&](QDialog& fenetre) {
            for (const char* nom : {"txtBDD_0", "txtOuvrir", "txtImprimer"})
                vus[QString::fromLatin1(nom)] =
                    Soutien::controle<QLineEdit>(&fenetre, QString::fromLatin1(nom))->text();
        };
        Contexte contexte;
        Demarrage demarrage(contexte, env.chemin(QStringLiteral("verrou")));
        QVERIFY(demarrage.lancer());
        QCOMPARE(env.fenetresOuvertes, QStringList{QStringLiteral("frmParametres")});
        QCOMPARE(vus.value(QStringLiteral("txtBDD_0")), serveur);
        QCOMPARE(vus.value(QStringLiteral("txtOuvrir")), QStringLiteral("doc"));
        // The file leaves the print field empty, so the window proposes "pdf" there. The two
        // fields the file sets are shown unchanged.
        QCOMPARE(vus.value(QStringLiteral("txtImprimer")), QStringLiteral("pdf"));
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        // The file is byte for byte what it was, although the first-use window was opened on it.
        QCOMPARE(fichier.readAll(), avant);
    }

    // Installed, a new user: the INI file and a copy of the empty database in the user's
    // folders, that copy proposed, the help pages read from the installed data folder.
    void premierDemarrageInstalle()
    {
        Environnement env;
        const Installation installation(env);
        // With XDG_CONFIG_HOME and XDG_DATA_HOME unset, the expected places are home/.config and
        // home/.local/share.
        const QString ini = installation.home() + QStringLiteral("/.config/planorama/planorama.ini");
        const QString base = installation.home() + QStringLiteral("/.local/share/planorama/planorama.mdb");
        Contexte contexte;
        QString propose;
        env.action = [&](QDialog& fenetre) {
            propose = Soutien::controle<QLineEdit>(&fenetre, QStringLiteral("txtBDD_0"))->text();
            // Clicking Bouton_1 saves the settings, which leads to the "Les parametres ont été
            // enregistrés." message checked below.
            Soutien::controle<QPushButton>(&fenetre, QStringLiteral("Bouton_1"))->click();
        };
        Demarrage demarrage(contexte, env.chemin(QStringLiteral("verrou")));
        QVERIFY(demarrage.lancer());

        QCOMPARE(env.fenetresOuvertes, QStringList{QStringLiteral("frmParametres")});
        // The proposed database is the user's own copy, not the one in the installed data folder.
        QCOMPARE(propose, base);
        QCOMPARE(contexte.config.cheminIni, ini);
        QCOMPARE(Ini::lireCle(ini, QString::fromLatin1(Ini::Section), QStringLiteral("bdd")), base);
        QVERIFY(Scripts::messages().derniere().texte.startsWith(
            QStringLiteral("Les parametres ont été enregistrés.")));
        // Nothing written beside the executable, and the user's copy is a database.
        QVERIFY(QDir(installation.bin()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(!QFileInfo::exists(env.ini()));
        deuxTics(demarrage);
        frmFolio* folio = demarrage.fenetrePrincipale();
        QVERIFY(folio);

        Scripts::messages().effacer();
        // One shell result is queued for the single help request that F1 should make.
        Scripts::shell().ajouter(ResultatShell::Reussi);
        folio->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(folio));
        QTest::keyClick(folio, Qt::Key_F1);
        // Help opens through the shell, with no message.
        QVERIFY(Scripts::messages().demandes().isEmpty());
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        // The shell opens the help page from the installed data folder.
        QCOMPARE(Scripts::shell().demandes().constFirst().cible, installation.partage() + QStringLiteral("/aide.htm"));
    }

    // Without a place to write in, the program says which folder it could not make and
    // ends before anything is shown or recorded.
    void dossierPersonnelInaccessible()
    {
        Environnement env;
        const Installation installation(env);
        // A plain file is made where the home folder should be, so <home>/.config/planorama cannot
        // be made under it.
        QFile fichier(installation.home());
        QVERIFY(QDir().mkpath(env.chemin(QStringLiteral("home"))));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.close();
        Contexte contexte;
        Demarrage demarrage(contexte, env.chemin(QStringLiteral("verrou")));

        // The start fails and is finished at once, with no splash made.
        QVERIFY(!demarrage.lancer());
        QVERIFY(demarrage.termine());
        QVERIFY(!demarrage.intro());
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Exclamation);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Impossible de créer le dossier:\n<") + installation.home() +
                     QStringLiteral("/.config/planorama>\nVérifiez que votre dossier personnel "
                                    "existe et que vous pouvez y écrire.\n\nFIN DU PROGRAMME"));
        QVERIFY(env.fenetresOuvertes.isEmpty());
        // Nothing is recorded, not even the first start.
        QVERIFY(!Bureau::premierDemarrageEnregistre());
    }

    void cheminBaseAbsent_data()
    {
        QTest::addColumn<bool>("saisi");
        QTest::newRow("laissé vide") << false;
        QTest::newRow("saisi dans les paramètres") << true;
    }

    // The INI file has an empty database path, and the first start is already marked, so no
    // first-use notice comes. The settings window opens only after the splash ticks.
    void cheminBaseAbsent()
    {
        QFETCH(bool, saisi);
        Environnement env;
        const QString base = env.creerBase({});
        env.marquerPremierDemarrage();
        env.creerIni();
        Contexte contexte;
        env.action = [&](QDialog&) {
            if (saisi)
                contexte.config.cheminBase = base;
        };
        Demarrage demarrage(contexte, env.chemin(QStringLiteral("verrou")));
        QVERIFY(demarrage.lancer());
        // Nothing opens during lancer(); the missing path is handled after the splash.
        QVERIFY(env.fenetresOuvertes.isEmpty());
        deuxTics(demarrage);

        QCOMPARE(env.fenetresOuvertes, QStringList{QStringLiteral("frmParametres")});
        const QList<MessageAffiche> messages = Scripts::messages().demandes();
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.first().icone, IconeMessage::Information);
        QCOMPARE(messages.first().texte,
                 QStringLiteral("Le chemin d'accès au fichier de données n'a pas été renseigné.\n"
                                "Saisissez celui-ci dans la fenêtre suivante."));
        // With the path entered, the main window opens after the one notice. Left empty, a second
        // message follows with the empty path shown as "<>", and the program ends.
        if (saisi) {
            QCOMPARE(messages.size(), 1);
            QVERIFY(demarrage.fenetrePrincipale());
            QVERIFY(!demarrage.termine());
        } else {
            QCOMPARE(messages.size(), 2);
            QCOMPARE(messages.last().icone, IconeMessage::Exclamation);
            QCOMPARE(messages.last().texte,
                     QStringLiteral("Le fichier de donnée n'a pas été trouvé.\n<>\n\nFIN DU PROGRAMME"));
            QVERIFY(!demarrage.fenetrePrincipale());
            QVERIFY(demarrage.termine());
        }
    }

    void fichierBaseAbsent()
    {
        Environnement env;
        env.marquerPremierDemarrage();
        const QString absent = env.chemin(QStringLiteral("absente.mdb"));
        // The INI file names a database file that does not exist.
        env.creerIni(absent);
        Contexte contexte;
        Demarrage demarrage(contexte, env.chemin(QStringLiteral("verrou")));
        QVERIFY(demarrage.lancer());
        deuxTics(demarrage);

        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Exclamation);
        QCOMPARE(Scripts::messages().derniere().texte, QStringLiteral("Le fichier de donnée n'a pas été "
                                                               "trouvé.\n<") +
                                                    absent + QStringLiteral(">\n\nFIN DU PROGRAMME"));
        // A missing file ends the program without offering the settings window.
        QVERIFY(env.fenetresOuvertes.isEmpty());
        QVERIFY(!demarrage.fenetrePrincipale());
        QVERIFY(demarrage.termine());
    }

    void baseInvalide_data()
    {
        QTest::addColumn<FauxFichier>("creer");
        // Writes the whole content or reports the failure through Soutien::verifier. A failed step
        // is caught in baseInvalide by QTest::currentTestFailed().
        const auto fichier = [](const QString& chemin, const QByteArray& contenu) {
            QFile f(chemin);
            return Soutien::verifier(f.open(QIODevice::WriteOnly) &&
                                         f.write(contenu) == contenu.size(),
                                     "writing the file");
        };
        const QByteArray texte = "Ceci n'est pas une base de données.\r\n";
        // Four ways for the named path to be no usable database: a folder, a text file, an empty
        // file, and a file its owner may only write. The last row is skipped when running as root,
        // since root can read it anyway.
        QTest::newRow("dossier") << FauxFichier([](const QString& chemin) {
            Soutien::verifier(QDir().mkpath(chemin), "making the folder");
            return QString();
        });
        QTest::newRow("texte") << FauxFichier([=](const QString& chemin) {
            fichier(chemin, texte);
            return QString();
        });
        QTest::newRow("vide") << FauxFichier([=](const QString& chemin) {
            fichier(chemin, QByteArray());
            return QString();
        });
        QTest::newRow("illisible") << FauxFichier([=](const QString& chemin) {
            if (geteuid() == 0)
                return QStringLiteral("root reads every file");
            if (fichier(chemin, texte))
                Soutien::verifier(QFile::setPermissions(chemin, QFileDevice::WriteOwner),
                                  "making the file unreadable");
            return QString();
        });
    }

    void baseInvalide()
    {
        QFETCH(FauxFichier, creer);
        Environnement env;
        env.marquerPremierDemarrage();
        const QString chemin = env.chemin(QStringLiteral("donnees.mdb"));
        // A non-empty reason means the case cannot be made here, and the row is skipped.
        const QString empechement = creer(chemin);
        if (!empechement.isEmpty())
            QSKIP(qPrintable(empechement));
        // A failed preparation step ends the row before the start runs on a half-made file.
        if (QTest::currentTestFailed())
            return;
        env.creerIni(chemin);
        Contexte contexte;
        Demarrage demarrage(contexte, env.chemin(QStringLiteral("verrou")));
        QVERIFY(demarrage.lancer());
        deuxTics(demarrage);

        QCOMPARE(Scripts::messages().demandes().size(), 1);
        const MessageAffiche message = Scripts::messages().derniere();
        QCOMPARE(message.icone, IconeMessage::Exclamation);
        // The message names the file, but it is not the "not found" text, because the file exists
        // and cannot be used.
        QVERIFY2(message.texte.contains(QStringLiteral("donnees.mdb")), qPrintable(message.texte));
        QVERIFY(!message.texte.startsWith(QStringLiteral("Le fichier de donnée n'a pas été trouvé")));
        QVERIFY(message.texte.endsWith(QStringLiteral("\n\nFIN DU PROGRAMME")));
        QVERIFY(!demarrage.fenetrePrincipale());
        QVERIFY(demarrage.termine());
    }

    void restesDuFichierIni()
    {
        // A copy killed while writing its INI file left a temporary file beside it.
        Environnement env;
        env.marquerPremierDemarrage();
        env.creerIni(env.creerBase({}));
        // The leftover sits beside the INI file under its name plus a suffix, and holds a cut-off
        // content.
        const QString reste = env.ini() + QStringLiteral(".qWeRtY");
        QFile fichier(reste);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write("[PARAMETRES]\r\nvil");
        fichier.close();

        // Not while another copy runs: that copy may be writing it.
        const QString verrou = env.chemin(QStringLiteral("verrou"));
        {
            // While another holder has the lock, the start fails and the leftover stays untouched.
            Bureau::InstanceUnique premiere(verrou);
            QVERIFY(premiere.acquerir());
            Contexte contexte;
            Demarrage demarrage(contexte, verrou);
            QVERIFY(!demarrage.lancer());
            QVERIFY(QFile::exists(reste));
        }
        Scripts::messages().effacer();
        Contexte contexte;
        Demarrage demarrage(contexte, verrou);
        // With the lock free, the start removes the leftover and keeps the INI file itself.
        QVERIFY(demarrage.lancer());
        QVERIFY(!QFile::exists(reste));
        QVERIFY(QFile::exists(env.ini()));
    }

    void splashDerriereLesMessages_data()
    {
        // The second column is the number of messages each case asks in all.
        QTest::addColumn<Preparation>("preparer");
        QTest::addColumn<int>("messages");
        QTest::newRow("premier démarrage") << Preparation([](Environnement& env, Contexte& c) {
            const QString base = env.creerBase({});
            // env and c are captured by reference, as both outlive the start in the test body;
            // base is captured by value, since it is local to this lambda.
            env.action = [&env, &c, base](QDialog&) {
                env.ecrire(QStringLiteral("bdd"), base);
                c.config.cheminBase = base;
            };
        }) << 1;
        QTest::newRow("chemin de la base vide") << Preparation([](Environnement& env, Contexte&) {
            env.marquerPremierDemarrage();
            env.creerIni();
        }) << 2;
        QTest::newRow("base introuvable") << Preparation([](Environnement& env, Contexte&) {
            env.marquerPremierDemarrage();
            env.creerIni(env.chemin(QStringLiteral("absente.mdb")));
        }) << 1;
        QTest::newRow("base illisible") << Preparation([](Environnement& env, Contexte&) {
            env.marquerPremierDemarrage();
            QFile fichier(env.chemin(QStringLiteral("donnees.mdb")));
            QVERIFY(fichier.open(QIODevice::WriteOnly));
            fichier.write("Ceci n'est pas une base de données.\r\n");
            fichier.close();
            env.creerIni(fichier.fileName());
        }) << 1;
        QTest::newRow("dernière commune invalide") << Preparation([](Environnement& env, Contexte&) {
            env.marquerPremierDemarrage();
            env.creerIni(env.creerBase({}));
            env.ecrire(QStringLiteral("ville"), QStringLiteral("35A23"));
        }) << 1;
    }

    void splashDerriereLesMessages()
    {
        // The splash stays above every window: it must be gone, or not yet there, whenever
        // a message or a window of the start asks the user something.
        QFETCH(Preparation, preparer);
        QFETCH(int, messages);
        Environnement env;
        Contexte contexte;
        preparer(env, contexte);
        Demarrage demarrage(contexte, env.chemin(QStringLiteral("verrou")));
        QStringList cache;
        // Records what was being asked whenever the splash is visible and kept on top at that
        // moment.
        auto regarder = [&](const QString& quoi) {
            const frmIntro* intro = demarrage.intro();
            if (intro && intro->isVisible() && intro->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                cache << quoi;
        };
        // The hook is called for each message as it is asked.
        Scripts::messages().definirTemoin([&](const MessageAffiche& m) { regarder(m.texte); });
        // The row's own action, if any, still runs after the check.
        const auto action = env.action;
        env.action = [&](QDialog& fenetre) {
            regarder(QString::fromLatin1(fenetre.metaObject()->className()));
            if (action)
                action(fenetre);
        };
        QVERIFY(demarrage.lancer());
        QVERIFY(demarrage.intro()->isVisible());
        demarrage.intro()->Timer1_Timer();
        demarrage.intro()->Timer1_Timer();
        // The hook is cleared before the locals it captures by reference go away.
        Scripts::messages().definirTemoin({});
        QCOMPARE(Scripts::messages().demandes().size(), messages);
        QCOMPARE(cache, QStringList());
    }

    void deuxiemeCopie()
    {
        Environnement env;
        const QString verrou = env.chemin(QStringLiteral("verrou"));
        Bureau::InstanceUnique premiere(verrou);
        QVERIFY(premiere.acquerir());

        Contexte contexte;
        {
            Demarrage demarrage(contexte, verrou);
            // A second copy fails at once, with one Information message and no splash.
            QVERIFY(!demarrage.lancer());
            QVERIFY(!demarrage.intro());
            QCOMPARE(Scripts::messages().demandes().size(), 1);
            QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
            QCOMPARE(Scripts::messages().derniere().texte, QStringLiteral("Le programme est déjà en cours."));
            QVERIFY(env.fenetresOuvertes.isEmpty());
            // Nor is the first start recorded by the copy that did not run.
            QVERIFY(!Bureau::premierDemarrageEnregistre());
        }
        // The first copy still holds its lock.
        Bureau::InstanceUnique troisieme(verrou);
        // The first copy's lock survives the second copy's end, so a third copy is refused too.
        QVERIFY(!troisieme.acquerir());
    }

    void deuxiemeCopieAmeneLaPremiere_data()
    {
        QTest::addColumn<bool>("reduite");
        QTest::addColumn<bool>("modale");
        QTest::addColumn<bool>("gardeeAuDessus"); // the modal window, as the statistics window
        QTest::newRow("fenêtre couverte") << false << false << false;
        QTest::newRow("fenêtre réduite") << true << false << false;
        QTest::newRow("fenêtre modale ouverte") << false << true << false;
        QTest::newRow("fenêtre modale gardée au-dessus") << false << true << true;
    }

    void deuxiemeCopieAmeneLaPremiere()
    {
        // Two copies in this process: the first runs with its main window, under another
        // window, minimised, or under a modal window of its own; the second brings it
        // forward (the modal window staying above it), and the first says so above its
        // window in front, once, kept above every window.
        QFETCH(bool, reduite);
        QFETCH(bool, modale);
        QFETCH(bool, gardeeAuDessus);
        Environnement env;
        env.marquerPremierDemarrage();
        env.creerIni(env.creerBase({}));
        const QString verrou = env.chemin(QStringLiteral("verrou"));
        Contexte contexte;
        Demarrage premiere(contexte, verrou);
        QVERIFY(premiere.lancer());
        deuxTics(premiere);
        frmFolio* principale = premiere.fenetrePrincipale();
        QVERIFY(principale && principale->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(principale));

        // Another active window covers the main window in every row.
        QWidget autre;
        autre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&autre));
        autre.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&autre));
        // The dialog is a child of the main window, but it is shown only in the modal rows.
        QDialog dialogue(principale);
        if (reduite)
            principale->showMinimized();
        if (modale) {
            dialogue.setModal(true);
            Bureau::garderAuDessus(&dialogue, gardeeAuDessus);
            dialogue.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialogue));
            // The other window is made active again, so the modal dialog is shown but not active
            // either.
            autre.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&autre));
        }

        QStringList auMoment;
        // Records at each message whether the main window was still minimised. The expected single
        // "rétablie" means it was restored before the message was asked.
        Scripts::messages().definirTemoin([&](const MessageAffiche&) {
            auMoment << (principale->isMinimized() ? QStringLiteral("réduite") : QStringLiteral("rétablie"));
        });
        Contexte autreContexte;
        Demarrage seconde(autreContexte, verrou);
        QVERIFY(!seconde.lancer());
        QVERIFY(!seconde.intro());
        // Both copies are in this process, so the first one's message arrives through the event
        // loop; QTRY_COMPARE waits for it.
        QTRY_COMPARE(Scripts::messages().demandes().size(), 1);
        // A short wait lets any second message arrive; the count staying at 1 shows it is asked
        // once.
        QTest::qWait(50);
        Scripts::messages().definirTemoin({});
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(auMoment, QStringList{QStringLiteral("rétablie")});
        QCOMPARE(Scripts::messages().derniere().texte, QStringLiteral("Le programme est déjà en cours."));
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QVERIFY(Scripts::messages().derniere().auDessus);
        // The window in front is the modal dialog when one is open, else the main window. The
        // message belongs to it and that window ends up active.
        QWidget* devant = modale ? static_cast<QWidget*>(&dialogue) : principale;
        QCOMPARE(Scripts::messages().derniere().parent, devant);
        QTRY_VERIFY(devant->isActiveWindow());
    }
};

QObject* creerTestDemarrage()
{
    // The caller owns the returned object; main holds it in a unique_ptr.
    return new TestDemarrage;
}

#include "tst_demarrage.moc"
