// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window driven through its real widgets, on a temporary application
// folder, INI file and database file.

#include "pilote.h"
#include "soutien.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "data/basedonnees.h"
#include "platform/dlgcom.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "settings/fichierini.h"
#include "settingswindow/frmparametres.h"
#include "pannes_fichiers.h"
#include "serveur.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const QString MessageBddVide = QStringLiteral(
    "Le chemin d'accès au fichier de données du programme <planorama.mdb> est obligatoire.\n"
    "Veuillez saisir celui-ci.");
const QString MessageBddIncorrect = QStringLiteral(
    "Le chemin d'accès au fichier de données du programme <planorama.mdb> est incorrect.\n"
    "Le fichier n'existe pas à cet emplacement. Veuillez saisir celui-ci.");
const QString MessagePacificIncorrect = QStringLiteral(
    "Le chemin d'accès au fichier de données de Pacific <assemb.mdb> est incorrect.\n"
    "Le fichier n'existe pas à cet emplacement. Veuillez saisir celui-ci.");
const QString MessageDossierIncorrect = QStringLiteral(
    "Le chemin d'accès au dossier des fichiers d'anomalies du programme Pacific est "
    "incorrect.\nCe dossier n'existe pas à cet emplacement. Veuillez saisir celui-ci.");
const QString Remarque = QStringLiteral(
    "Remarque: si vous avez changé le chemin d'accès aux fichiers de données, vous devez "
    "redémarrer le programme.\n");

struct Champs {
    QString bdd, pacific, dossier, ouvrir, imprimer;
};

bool ecrireFichier(const QString& chemin, const QByteArray& contenu)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(contenu) == contenu.size();
}

QByteArray lireFichier(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Champs)

// What a row changes before the copy (the source database, the destination file, the
// folder outside the application folder); what keeps the case from being made on this
// machine, else an empty text. A change that fails fails the test.
using Preparation = std::function<QString(const QString& source, const QString& destination,
                                          const QString& ext)>;
Q_DECLARE_METATYPE(Preparation)


class TestFrmParametres : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusEnregistrement_data();
    void refusEnregistrement();
    void refusBaseIlisible();
    void enregistrementComplet_data();
    void enregistrementComplet();
    void enregistrementBaseSeule();
    void enregistrementDisquePlein();
    void enregistrementImpossible_data();
    void enregistrementImpossible();
    void ouvertureNormaleEtPremiereUtilisation();
    void parcourirBase();
    void parcourirDossierGardeSeparateur();
    void copieBase();
    void copieBaseEchec_data();
    void copieBaseEchec();
    void copieSurBaseEnUsage_data();
    void copieSurBaseEnUsage();
    void copieBasePannes_data();
    void copieBasePannes();
    void touchesFenetre();
    void serveurRefuse_data();
    void serveurRefuse();
    void serveurVideEtCopie();

private:
    // "@app/", "@ext/" stand for the application folder and a folder outside it
    // ("@app", "@ext" for the same without the closing separator).
    QString chemin(QString modele) const;
    std::unique_ptr<frmParametres> ouvrir(bool premiereUtilisation = false);
    QLineEdit* champ(const QString& nom) const;
    void remplir(const Champs& c);
    void cliquer(const QString& bouton);
    QString cle(const QString& nom) const;

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_app;
    QString m_ext;
    Contexte m_contexte;
    frmParametres* m_fenetre = nullptr;
};

void TestFrmParametres::init()
{
    Soutien::debutTest();
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_app = m_temp->path() + QStringLiteral("/app/");
    m_ext = m_temp->path() + QStringLiteral("/ext/");
    QVERIFY(QDir().mkpath(m_app));
    QVERIFY(QDir().mkpath(m_ext + QStringLiteral("anomalies")));
    QVERIFY(ecrireFichier(m_app + QStringLiteral("planorama.mdb"), "base du programme"));
    QVERIFY(ecrireFichier(m_ext + QStringLiteral("assemb.mdb"), "base de pacific"));
    DefinirCheminApplication(m_app);

    m_contexte.config = Configuration{};
    m_contexte.config.cheminIni = m_app + QStringLiteral("planorama.ini");
}

void TestFrmParametres::cleanup()
{
    m_fenetre = nullptr;
    if (m_temp)
        QFile::setPermissions(m_ext, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_temp.reset();
    Soutien::finTest();
}

QString TestFrmParametres::chemin(QString modele) const
{
    return modele.replace(QStringLiteral("@app/"), m_app)
        .replace(QStringLiteral("@ext/"), m_ext)
        .replace(QStringLiteral("@app"), m_app.chopped(1))
        .replace(QStringLiteral("@ext"), m_ext.chopped(1));
}

std::unique_ptr<frmParametres> TestFrmParametres::ouvrir(bool premiereUtilisation)
{
    auto fenetre = std::make_unique<frmParametres>(m_contexte, premiereUtilisation);
    fenetre->show();
    fenetre->activateWindow();
    if (!QTest::qWaitForWindowActive(fenetre.get()))
        qWarning("settings window not active");
    m_fenetre = fenetre.get();
    return fenetre;
}

QLineEdit* TestFrmParametres::champ(const QString& nom) const
{
    return Soutien::champ(m_fenetre, nom);
}

void TestFrmParametres::remplir(const Champs& c)
{
    champ(QStringLiteral("txtBDD_0"))->setText(chemin(c.bdd));
    champ(QStringLiteral("txtBDD_1"))->setText(chemin(c.pacific));
    champ(QStringLiteral("txtBDD_2"))->setText(chemin(c.dossier));
    champ(QStringLiteral("txtOuvrir"))->setText(c.ouvrir);
    champ(QStringLiteral("txtImprimer"))->setText(c.imprimer);
}

void TestFrmParametres::cliquer(const QString& bouton)
{
    Soutien::cliquer(m_fenetre, bouton);
}

QString TestFrmParametres::cle(const QString& nom) const
{
    return Ini::lireCle(m_contexte.config.cheminIni, QString::fromLatin1(Ini::Section), nom);
}

void TestFrmParametres::refusEnregistrement_data()
{
    QTest::addColumn<Champs>("champs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("champFautif");

    const QString base = QStringLiteral("@app/planorama.mdb");
    const QString pacific = QStringLiteral("@ext/assemb.mdb");
    const QString dossier = QStringLiteral("@ext/anomalies");
    // Each row breaks one field and every field after it: the first check wins.
    QTest::newRow("base vide") << Champs{"   ", "@ext/absent.mdb", "@ext/absent", "pdf", "pdf"}
                               << MessageBddVide << "txtBDD_0";
    QTest::newRow("base absente")
        << Champs{"@app/absent.mdb", "@ext/absent.mdb", "@ext/absent", "pdf", "pdf"}
        << MessageBddIncorrect << "txtBDD_0";
    QTest::newRow("base est un dossier")
        << Champs{"@ext/anomalies", pacific, dossier, "pdf", "pdf"} << MessageBddIncorrect
        << "txtBDD_0";
    QTest::newRow("pacific absent")
        << Champs{base, "@ext/absent.mdb", "@ext/absent", "pdf", "pdf"}
        << MessagePacificIncorrect << "txtBDD_1";
    QTest::newRow("pacific est un dossier")
        << Champs{base, "@ext/anomalies", dossier, "pdf", "pdf"} << MessagePacificIncorrect
        << "txtBDD_1";
    QTest::newRow("dossier absent") << Champs{base, pacific, "@ext/absent/", "pdf", "pdf"}
                                    << MessageDossierIncorrect << "txtBDD_2";
    QTest::newRow("dossier est un fichier") << Champs{base, pacific, pacific, "pdf", "pdf"}
                                            << MessageDossierIncorrect << "txtBDD_2";
}

void TestFrmParametres::refusEnregistrement()
{
    QFETCH(Champs, champs);
    QFETCH(QString, message);
    QFETCH(QString, champFautif);

    auto fenetre = ouvrir();
    QSignalSpy enregistre(fenetre.get(), &frmParametres::parametresEnregistres);
    remplir(champs);
    champ(QStringLiteral("txtOuvrir"))->setFocus();
    cliquer(QStringLiteral("Bouton_1"));

    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().texte, message);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(fenetre->focusWidget(), champ(champFautif));
    QVERIFY(fenetre->isVisible());
    QVERIFY(!QFile::exists(m_contexte.config.cheminIni));
    QVERIFY(m_contexte.config.cheminBase.isEmpty());
    QCOMPARE(enregistre.count(), 0);
}

void TestFrmParametres::refusBaseIlisible()
{
    const QString base = m_app + QStringLiteral("planorama.mdb");
    QVERIFY(QFile::setPermissions(base, QFileDevice::WriteOwner));
    if (QFileInfo(base).isReadable())
        QSKIP("the file stays readable for this user (root)");

    auto fenetre = ouvrir();
    remplir(Champs{base, {}, {}, {}, {}});
    cliquer(QStringLiteral("Bouton_1"));

    QCOMPARE(Scripts::messages().derniere().texte, MessageBddIncorrect);
    QCOMPARE(fenetre->focusWidget(), champ(QStringLiteral("txtBDD_0")));
    QVERIFY(!QFile::exists(m_contexte.config.cheminIni));
}

void TestFrmParametres::enregistrementComplet_data()
{
    QTest::addColumn<QString>("dossierSaisi");
    QTest::newRow("sans séparateur") << "@ext/anomalies";
    QTest::newRow("avec /") << " @ext/anomalies/ ";
    QTest::newRow("avec \\") << "@ext/anomalies\\";
}

void TestFrmParametres::enregistrementComplet()
{
    QFETCH(QString, dossierSaisi);
    const QString base = m_app + QStringLiteral("planorama.mdb");
    const QString pacific = m_ext + QStringLiteral("assemb.mdb");
    const QString dossier = m_ext + QStringLiteral("anomalies");

    auto fenetre = ouvrir();
    QSignalSpy enregistre(fenetre.get(), &frmParametres::parametresEnregistres);
    remplir(Champs{QStringLiteral(" ") + base, pacific + QStringLiteral("  "), dossierSaisi,
                   QStringLiteral(" pdf "), QStringLiteral("*.pdf")});
    cliquer(QStringLiteral("Bouton_1"));

    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Les parametres ont été enregistrés.\n\nInformation(s):\n\n") +
                 Remarque);
    QCOMPARE(enregistre.count(), 1);
    QVERIFY(fenetre->isVisible());

    // The missing INI file was created with its default text first.
    QCOMPARE(cle(QStringLiteral("type comparaison")), QStringLiteral("*.*"));
    QCOMPARE(cle(QStringLiteral("bdd")), base);
    QCOMPARE(cle(QStringLiteral("bdd_pacific")), pacific);
    QCOMPARE(cle(QStringLiteral("dossier_anomalies")), dossier);
    QCOMPARE(cle(QStringLiteral("ouvrir")), QStringLiteral("pdf"));
    QCOMPARE(cle(QStringLiteral("imprimer")), QStringLiteral("*.pdf"));

    const Configuration& config = m_contexte.config;
    QCOMPARE(config.cheminBase, base);
    QCOMPARE(config.cheminPacific, pacific);
    QCOMPARE(config.dossierAnomalies, dossier);
    QCOMPARE(config.extensionOuvrir, QStringLiteral("pdf"));
    QCOMPARE(config.extensionImprimer, QStringLiteral("*.pdf"));
    QCOMPARE(champ(QStringLiteral("txtBDD_2"))->text(), dossier);
}

void TestFrmParametres::enregistrementBaseSeule()
{
    const QString base = m_app + QStringLiteral("planorama.mdb");
    QVERIFY(Ini::creerFichierDefaut(m_contexte.config.cheminIni, QSize(19200, 14400),
                                    QSize(3690, 2610)));
    QVERIFY(Ini::ecrireCle(QString::fromLatin1(Ini::Section), QStringLiteral("ouvrir"),
                           QStringLiteral("doc"), m_contexte.config.cheminIni));
    m_contexte.config.extensionOuvrir = QStringLiteral("doc");

    auto fenetre = ouvrir();
    QCOMPARE(champ(QStringLiteral("txtOuvrir"))->text(), QStringLiteral("doc"));
    remplir(Champs{base, {}, QStringLiteral("  "), {}, {}});
    cliquer(QStringLiteral("Bouton_1"));

    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral(
                 "Les parametres ont été enregistrés.\n\nInformation(s):\n"
                 "- Vous ne pourrez pas afficher de rapport détaillé des anomalies car, vous "
                 "n'avez pas spécifié le chemin d'accès à la base de données du programme "
                 "Pacific.\n"
                 "- Vous ne pourrez pas ouvrir ou imprimer de fichiers d'anomalies car, vous "
                 "n'avez pas spécifié le chemin d'accès au dossier de ces fichiers.\n"
                 "- Vous ne pourrez pas ouvrir de fichiers d'anomalies car, vous n'avez pas "
                 "spécifié l'extension de ces fichiers.\n"
                 "- Vous ne pourrez pas imprimer de fichiers d'anomalies car, vous n'avez pas "
                 "spécifié l'extension de ces fichiers.\n"
                 "\n") +
                 Remarque);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(cle(QStringLiteral("bdd")), base);
    QCOMPARE(cle(QStringLiteral("ouvrir")), QString());
    QCOMPARE(m_contexte.config.extensionOuvrir, QString());
    QVERIFY(lireFichier(m_contexte.config.cheminIni).contains("\r\nouvrir=\r\n"));
    // The comment lines of the existing file are kept.
    QVERIFY(lireFichier(m_contexte.config.cheminIni).startsWith(";***** PLANORAMA *****\r\n"));
}

// A full disk when the settings are saved: the message says so, the file and the settings
// in memory stay as they were, the window stays open, and once there is room again the
// same click saves them.
void TestFrmParametres::enregistrementDisquePlein()
{
    const QString ini = m_contexte.config.cheminIni;
    const QString ancienne = m_ext + QStringLiteral("ancienne.mdb");
    QVERIFY(Ini::creerFichierDefaut(ini, QSize(19200, 14400), QSize(3690, 2610)));
    QVERIFY(Ini::ecrireCle(QString::fromLatin1(Ini::Section), QStringLiteral("bdd"), ancienne, ini));
    const QByteArray avant = lireFichier(ini);
    m_contexte.config.cheminBase = ancienne;

    auto fenetre = ouvrir();
    QSignalSpy enregistre(fenetre.get(), &frmParametres::parametresEnregistres);
    const QString base = m_app + QStringLiteral("planorama.mdb");
    remplir(Champs{base, {}, {}, QStringLiteral("pdf"), QStringLiteral("pdf")});
    PannesFichiers::armer(PannesFichiers::Genre::DisquePlein, 1, m_app);
    cliquer(QStringLiteral("Bouton_1"));
    const int pannes = PannesFichiers::declenchees();
    PannesFichiers::desarmer();

    QVERIFY(pannes > 0);
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Les paramètres n'ont pas pu être enregistrés dans le fichier:\n") +
                 QDir::toNativeSeparators(ini) +
                 QStringLiteral("\n\nParamètres non enregistrés: bdd, bdd_pacific, "
                                "dossier_anomalies, ouvrir, imprimer\n\nVérifiez que ce fichier "
                                "n'est pas en lecture seule et que vous pouvez y écrire."));
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Exclamation);
    QCOMPARE(lireFichier(ini), avant);
    QCOMPARE(enregistre.count(), 0);
    QCOMPARE(m_contexte.config.cheminBase, ancienne);
    QCOMPARE(m_contexte.config.extensionOuvrir, QString());
    QVERIFY(fenetre->isVisible());

    cliquer(QStringLiteral("Bouton_1"));
    QCOMPARE(Scripts::messages().demandes().size(), 2);
    QVERIFY(Scripts::messages().derniere().texte.startsWith(
        QStringLiteral("Les parametres ont été enregistrés.")));
    QCOMPARE(enregistre.count(), 1);
    QCOMPARE(cle(QStringLiteral("bdd")), base);
    QCOMPARE(cle(QStringLiteral("ouvrir")), QStringLiteral("pdf"));
    QCOMPARE(m_contexte.config.cheminBase, base);
}

void TestFrmParametres::enregistrementImpossible_data()
{
    // Read-only as Windows means it: no write bit stops even the super-user.
    QTest::addColumn<int>("mode");
    QTest::newRow("lecture seule") << int(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QTest::newRow("mode 000") << 0;
}

void TestFrmParametres::enregistrementImpossible()
{
    QFETCH(int, mode);
    const QString ini = m_contexte.config.cheminIni;
    QVERIFY(Ini::creerFichierDefaut(ini, QSize(19200, 14400), QSize(3690, 2610)));
    const QByteArray avant = lireFichier(ini);
    QVERIFY(QFile::setPermissions(ini, QFileDevice::Permissions(mode)));
    m_contexte.config.extensionOuvrir = QStringLiteral("doc");

    auto fenetre = ouvrir();
    QSignalSpy enregistre(fenetre.get(), &frmParametres::parametresEnregistres);
    remplir(Champs{QStringLiteral("@app/planorama.mdb"), {}, QStringLiteral("@ext/anomalies"),
                   QStringLiteral("pdf"), QStringLiteral("pdf")});
    cliquer(QStringLiteral("Bouton_1"));
    QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // Not the success message: what was not written, and where.
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Exclamation);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Les paramètres n'ont pas pu être enregistrés dans le fichier:\n") +
                 QDir::toNativeSeparators(ini) +
                 QStringLiteral("\n\nParamètres non enregistrés: bdd, bdd_pacific, "
                                "dossier_anomalies, ouvrir, imprimer\n\nVérifiez que ce fichier "
                                "n'est pas en lecture seule et que vous pouvez y écrire."));
    QCOMPARE(enregistre.count(), 0);
    QVERIFY(fenetre->isVisible());
    QCOMPARE(lireFichier(ini), avant);
    // Memory holds what the file holds.
    QVERIFY(m_contexte.config.cheminBase.isEmpty());
    QVERIFY(m_contexte.config.dossierAnomalies.isEmpty());
    QCOMPARE(m_contexte.config.extensionOuvrir, QStringLiteral("doc"));

    // Writable again, the same save succeeds.
    Scripts::messages().effacer();
    cliquer(QStringLiteral("Bouton_1"));
    QVERIFY(Scripts::messages().derniere().texte.startsWith(
        QStringLiteral("Les parametres ont été enregistrés.")));
    QCOMPARE(cle(QStringLiteral("ouvrir")), QStringLiteral("pdf"));
    QCOMPARE(m_contexte.config.extensionOuvrir, QStringLiteral("pdf"));
    QCOMPARE(enregistre.count(), 1);
}

void TestFrmParametres::ouvertureNormaleEtPremiereUtilisation()
{
    const QString ini = m_contexte.config.cheminIni;
    const QString section = QString::fromLatin1(Ini::Section);
    QVERIFY(Ini::ecrireCle(section, QStringLiteral("bdd"), QStringLiteral("/srv/planorama.mdb"), ini));
    QVERIFY(Ini::ecrireCle(section, QStringLiteral("bdd_pacific"), QStringLiteral("/srv/assemb.mdb"), ini));
    QVERIFY(Ini::ecrireCle(section, QStringLiteral("dossier_anomalies"), QStringLiteral("/srv/out"), ini));
    QVERIFY(Ini::ecrireCle(section, QStringLiteral("ouvrir"), QStringLiteral("doc"), ini));
    QVERIFY(Ini::ecrireCle(section, QStringLiteral("imprimer"), QStringLiteral("txt"), ini));
    const QByteArray avant = lireFichier(ini);

    {
        auto fenetre = ouvrir(false);
        QCOMPARE(champ(QStringLiteral("txtBDD_0"))->text(), QStringLiteral("/srv/planorama.mdb"));
        QCOMPARE(champ(QStringLiteral("txtBDD_1"))->text(), QStringLiteral("/srv/assemb.mdb"));
        QCOMPARE(champ(QStringLiteral("txtBDD_2"))->text(), QStringLiteral("/srv/out"));
        QCOMPARE(champ(QStringLiteral("txtOuvrir"))->text(), QStringLiteral("doc"));
        QCOMPARE(champ(QStringLiteral("txtImprimer"))->text(), QStringLiteral("txt"));
    }

    // The first use over a file that holds values shows them.
    {
        auto fenetre = ouvrir(true);
        QCOMPARE(champ(QStringLiteral("txtBDD_0"))->text(), QStringLiteral("/srv/planorama.mdb"));
        QCOMPARE(champ(QStringLiteral("txtBDD_1"))->text(), QStringLiteral("/srv/assemb.mdb"));
        QCOMPARE(champ(QStringLiteral("txtImprimer"))->text(), QStringLiteral("txt"));
    }
    QCOMPARE(lireFichier(ini), avant);

    // Over the default file it proposes; no Pacific installation on this machine: its
    // fields stay empty.
    for (const char* cle : {"bdd", "bdd_pacific", "dossier_anomalies", "ouvrir", "imprimer"})
        QVERIFY(Ini::ecrireCle(section, QString::fromLatin1(cle), QString(), ini));
    const QByteArray vide = lireFichier(ini);
    auto fenetre = ouvrir(true);
    QCOMPARE(fenetre->windowTitle(), QStringLiteral("Paramètres"));
    QCOMPARE(champ(QStringLiteral("txtBDD_0"))->text(), m_app + QStringLiteral("planorama.mdb"));
    QCOMPARE(champ(QStringLiteral("txtBDD_1"))->text(), QString());
    QCOMPARE(champ(QStringLiteral("txtBDD_2"))->text(), QString());
    QCOMPARE(champ(QStringLiteral("txtOuvrir"))->text(), QStringLiteral("pdf"));
    QCOMPARE(champ(QStringLiteral("txtImprimer"))->text(), QStringLiteral("pdf"));
    fenetre.reset();
    QCOMPARE(lireFichier(ini), vide);
    QVERIFY(Scripts::messages().demandes().isEmpty());
}

void TestFrmParametres::parcourirBase()
{
    const QString titre = QStringLiteral(
        "Sélectionnez le dossier dans lequel doit se trouver le fichier de données du "
        "programme <planorama.mdb>:");
    auto fenetre = ouvrir();
    QLineEdit* base = champ(QStringLiteral("txtBDD_0"));
    base->setText(QStringLiteral("ancien"));

    Scripts::dialogues().ajouter(m_ext + QStringLiteral("anomalies"));
    cliquer(QStringLiteral("cmdParcourir_0"));
    QCOMPARE(Scripts::dialogues().derniere().genre, cDlgCom::Demande::Dossier);
    QCOMPARE(Scripts::dialogues().derniere().titre, titre);
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Le dossier sélectionné ne contient pas le fichier de données du "
                            "programme <planorama.mdb>"));
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(base->text(), QStringLiteral("ancien"));

    Scripts::dialogues().ajouter(QString()); // cancelled
    cliquer(QStringLiteral("cmdParcourir_0"));
    QCOMPARE(base->text(), QStringLiteral("ancien"));

    Scripts::dialogues().ajouter(m_temp->path() + QStringLiteral("/app"));
    cliquer(QStringLiteral("cmdParcourir_0"));
    QCOMPARE(base->text(), m_app + QStringLiteral("planorama.mdb"));
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QVERIFY(!QFile::exists(m_contexte.config.cheminIni));
}

void TestFrmParametres::parcourirDossierGardeSeparateur()
{
    const QString dossier = m_ext + QStringLiteral("anomalies");
    auto fenetre = ouvrir();
    champ(QStringLiteral("txtBDD_0"))->setText(m_app + QStringLiteral("planorama.mdb"));

    Scripts::dialogues().ajouter(dossier);
    cliquer(QStringLiteral("cmdParcourir_2"));
    QCOMPARE(Scripts::dialogues().derniere().titre,
             QStringLiteral("Selectionnez le dossier dans lequel sont stockées les fichiers "
                            "d'anomalies de Pacific:"));
    QCOMPARE(champ(QStringLiteral("txtBDD_2"))->text(), dossier + QLatin1Char('/'));

    cliquer(QStringLiteral("Bouton_1"));
    QCOMPARE(champ(QStringLiteral("txtBDD_2"))->text(), dossier);
    QCOMPARE(cle(QStringLiteral("dossier_anomalies")), dossier);
    QCOMPARE(m_contexte.config.dossierAnomalies, dossier);
}

void TestFrmParametres::copieBase()
{
    // An older copy at the destination is replaced by the application's database.
    const QString destination = m_ext + QStringLiteral("planorama.mdb");
    QVERIFY(ecrireFichier(destination, "ancienne copie, plus longue que la base"));

    auto fenetre = ouvrir();
    QLineEdit* base = champ(QStringLiteral("txtBDD_0"));
    Scripts::dialogues().ajouter(m_ext);
    cliquer(QStringLiteral("cmdCopier"));

    QCOMPARE(Scripts::dialogues().derniere().titre,
             QStringLiteral("Sélectionnez le dossier dans lequel doit être copié le fichier de "
                            "données du programme:"));
    QVERIFY(Scripts::messages().demandes().isEmpty());
    QCOMPARE(lireFichier(destination), QByteArray("base du programme"));
    QCOMPARE(base->text(), destination);
    QCOMPARE(QDir(m_ext).entryList(QDir::Files), QStringList({"assemb.mdb", "planorama.mdb"}));
    QVERIFY(!QFile::exists(m_contexte.config.cheminIni));
}

void TestFrmParametres::copieBaseEchec_data()
{
    QTest::addColumn<QString>("dossier");
    QTest::addColumn<QString>("debutMessage");
    QTest::addColumn<Preparation>("preparer");

    const QString impossible =
        QStringLiteral("Impossible de copier le fichier de données du programme.\n");
    const QString echec = QStringLiteral("Impossible de copier le fichier de données du "
                                         "programme dans le dossier sélectionné.\n");
    const Preparation rien = [](const QString&, const QString&, const QString&) {
        return QString();
    };
    QTest::newRow("sur elle-même") << "@app/" << impossible << rien;
    QTest::newRow("sur elle-même sans séparateur") << "@app" << impossible << rien;
    QTest::newRow("dossier protégé")
        << "@ext" << echec << Preparation([](const QString&, const QString&, const QString& ext) {
               Soutien::verifier(QFile::setPermissions(ext, QFile::ReadOwner | QFile::ExeOwner),
                        "protecting the folder");
               QFile essai(ext + QStringLiteral("essai"));
               return essai.open(QIODevice::WriteOnly)
                          ? QStringLiteral("the folder stays writable for this user (root)")
                          : QString();
           });
    QTest::newRow("destination est un dossier")
        << "@ext" << echec
        << Preparation([](const QString&, const QString& destination, const QString&) {
               Soutien::verifier(QDir().mkpath(destination), "making the destination a folder");
               return QString();
           });
    QTest::newRow("base introuvable")
        << "@ext" << impossible + QStringLiteral("Celui-ci est introuvable.")
        << Preparation([](const QString& source, const QString&, const QString&) {
               Soutien::verifier(QFile::remove(source), "removing the database");
               return QString();
           });
}

void TestFrmParametres::copieBasePannes_data()
{
    QTest::addColumn<PannesFichiers::Genre>("genre");
    QTest::newRow("disque plein") << PannesFichiers::Genre::DisquePlein;
    QTest::newRow("erreur d'écriture") << PannesFichiers::Genre::Ecriture;
}

// The copy of the database over an older copy meets a full disk or a failing write at each
// of its calls: the older copy stays whole, nothing else is left, the message says the copy
// failed, the field keeps its text, and the same click copies once the fault is gone.
void TestFrmParametres::copieBasePannes()
{
    QFETCH(PannesFichiers::Genre, genre);
    PannesFichiers::Ecriture ecriture;
    ecriture.preparer = [](const QString& dossier) {
        QVERIFY(ecrireFichier(dossier + QStringLiteral("/planorama.mdb"), "ancienne copie"));
    };
    ecriture.faire = [this](const QString& dossier, QString* message) {
        Scripts::messages().effacer();
        auto fenetre = ouvrir();
        champ(QStringLiteral("txtBDD_0"))->setText(QStringLiteral("avant"));
        Scripts::dialogues().ajouter(dossier);
        cliquer(QStringLiteral("cmdCopier"));
        if (!Scripts::messages().demandes().isEmpty())
            *message = Scripts::messages().derniere().texte;
        const QString texte = champ(QStringLiteral("txtBDD_0"))->text();
        return texte == dossier + QStringLiteral("/planorama.mdb") && message->isEmpty();
    };
    ecriture.debutMessage = QStringLiteral("Impossible de copier le fichier de données du "
                                           "programme dans le dossier sélectionné.\n");
    const int n = PannesFichiers::essayer(ecriture, genre, m_ext);
    QVERIFY(n > 0);
    qInfo("Pannes injectées: %d, données perdues: 0", n);
}

void TestFrmParametres::copieBaseEchec()
{
    QFETCH(QString, dossier);
    QFETCH(QString, debutMessage);

    const QString source = m_app + QStringLiteral("planorama.mdb");
    const QString destination = m_ext + QStringLiteral("planorama.mdb");
    QFETCH(Preparation, preparer);
    const QString empechement = preparer(source, destination, m_ext);
    if (QTest::currentTestFailed())
        return;
    if (!empechement.isEmpty())
        QSKIP(qPrintable(empechement));

    auto fenetre = ouvrir();
    QLineEdit* base = champ(QStringLiteral("txtBDD_0"));
    base->setText(QStringLiteral("/srv/planorama.mdb"));
    Scripts::dialogues().ajouter(chemin(dossier));
    cliquer(QStringLiteral("cmdCopier"));

    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Exclamation);
    QVERIFY2(Scripts::messages().derniere().texte.startsWith(debutMessage),
             qPrintable(Scripts::messages().derniere().texte));
    QCOMPARE(base->text(), QStringLiteral("/srv/planorama.mdb"));
    if (QFile::exists(source))
        QCOMPARE(lireFichier(source), QByteArray("base du programme"));
    // No copy and no temporary file left behind.
    QCOMPARE(QDir(m_ext).entryList(QDir::Files | QDir::Hidden), QStringList({"assemb.mdb"}));
}

void TestFrmParametres::copieSurBaseEnUsage_data()
{
    QTest::addColumn<QString>("dossier");
    QTest::newRow("le dossier de la base") << "@ext";
    QTest::newRow("par un lien") << "@app/lien";
    QTest::newRow("par ..") << "@app/../ext/";
}

// The database in use lies where the copy would go: refused before anything is written.
void TestFrmParametres::copieSurBaseEnUsage()
{
    QFETCH(QString, dossier);
    const QString enUsage = m_ext + QStringLiteral("planorama.mdb");
    QVERIFY(ecrireFichier(enUsage, "base en usage"));
    QVERIFY(QFile::link(m_ext, m_app + QStringLiteral("lien")));
    m_contexte.config.cheminBase = enUsage;

    auto fenetre = ouvrir();
    QLineEdit* base = champ(QStringLiteral("txtBDD_0"));
    base->setText(QStringLiteral("avant"));
    Scripts::dialogues().ajouter(chemin(dossier));
    cliquer(QStringLiteral("cmdCopier"));

    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Exclamation);
    QVERIFY2(Scripts::messages().derniere().texte.endsWith(
                 QStringLiteral(" ne peut pas être remplacé: c'est la base de données du "
                                "programme, en cours d'utilisation.")),
             qPrintable(Scripts::messages().derniere().texte));
    QCOMPARE(lireFichier(enUsage), QByteArray("base en usage"));
    QCOMPARE(base->text(), QStringLiteral("avant"));
    QCOMPARE(QDir(m_ext).entryList(QDir::Files | QDir::Hidden),
             QStringList({"assemb.mdb", "planorama.mdb"}));
}

void TestFrmParametres::touchesFenetre()
{
    QVERIFY(ecrireFichier(m_app + QStringLiteral("parametres.htm"), "<html></html>"));
    auto fenetre = ouvrir();
    champ(QStringLiteral("txtBDD_1"))->setFocus();

    Scripts::shell().ajouter(ResultatShell::Reussi);
    Scripts::shell().ajouter(ResultatShell::Reussi);
    QTest::keyClick(champ(QStringLiteral("txtBDD_1")), Qt::Key_F1);
    cliquer(QStringLiteral("Bouton_0"));
    QCOMPARE(Scripts::shell().demandes().size(), 2);
    for (const Shell::Appel& appel : Scripts::shell().demandes())
        QCOMPARE(appel.cible, m_app + QStringLiteral("parametres.htm"));

    QTest::keyClick(champ(QStringLiteral("txtBDD_1")), Qt::Key_Escape);
    QVERIFY(!fenetre->isVisible());
    fenetre->show();
    cliquer(QStringLiteral("Bouton_2"));
    QVERIFY(!fenetre->isVisible());
    QVERIFY(Scripts::messages().demandes().isEmpty());
}

void TestFrmParametres::serveurRefuse_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("attendu");
    QTest::addColumn<QString>("secret");
    QTest::newRow("mot de passe")
        << "postgresql://alice:s3cr3t@serveur.bureau/planorama"
        << "Indiquez le mot de passe dans le fichier ~/.pgpass, dans la variable "
           "d'environnement PGPASSWORD"
        << "s3cr3t";
    QTest::newRow("connexion refusée") << "postgresql:///planorama?host=@ext"
                                       << "le serveur refuse la connexion" << "";
}

// A server address is tried before anything is written; its password is never kept.
void TestFrmParametres::serveurRefuse()
{
    QFETCH(QString, uri);
    QFETCH(QString, attendu);
    QFETCH(QString, secret);
    auto fenetre = ouvrir();
    remplir(Champs{uri, {}, {}, "pdf", "pdf"});
    cliquer(QStringLiteral("Bouton_1"));
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QVERIFY2(Scripts::messages().derniere().texte.contains(attendu),
             qPrintable(Scripts::messages().derniere().texte));
    if (secret.isEmpty())
        QVERIFY(Scripts::messages().derniere().texte.contains(chemin(uri)));
    else
        QVERIFY(!Scripts::messages().derniere().texte.contains(secret));
    QCOMPARE(fenetre->focusWidget(), champ(QStringLiteral("txtBDD_0")));
    QVERIFY(!QFile::exists(m_contexte.config.cheminIni));

    // "Copier" with an address copies to it, and refuses the same way.
    Scripts::messages().effacer();
    cliquer(QStringLiteral("cmdCopier"));
    QCOMPARE(Scripts::dialogues().nombre(), 0);
    QVERIFY(!Scripts::messages().demandes().isEmpty());
    if (!secret.isEmpty())
        QVERIFY(!Scripts::messages().derniere().texte.contains(secret));
}

// An empty server database takes the tables after a question; "Copier" fills it from the
// file database in use.
void TestFrmParametres::serveurVideEtCopie()
{
    const QString uri = Serveur::adresse();
    if (uri.isEmpty())
        QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
    QVERIFY(Serveur::vider(uri));
    auto fenetre = ouvrir();
    remplir(Champs{uri, {}, {}, "pdf", "pdf"});

    Scripts::messages().ajouter(Reponse::Non);
    cliquer(QStringLiteral("Bouton_1"));
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Question);
    QVERIFY(!QFile::exists(m_contexte.config.cheminIni));
    QCOMPARE(BaseDonnees::verifier(uri).etat(), EtatEcriture::Vide);

    Scripts::messages().effacer();
    Scripts::messages().ajouter(Reponse::Oui);
    cliquer(QStringLiteral("Bouton_1"));
    QVERIFY2(Scripts::messages().derniere().texte.startsWith(QStringLiteral("Les parametres ont été "
                                                                     "enregistrés.")),
             qPrintable(Scripts::messages().derniere().texte));
    QCOMPARE(cle(QStringLiteral("bdd")), uri);
    QVERIFY(BaseDonnees::verifier(uri));

    // The file in use, copied to the server.
    const QString fichier = m_ext + QStringLiteral("verif.mdb");
    QVERIFY(BaseDonnees::creer(fichier));
    {
        BaseDonnees source;
        QVERIFY(source.ouvrir(fichier));
        QVERIFY(source.ajouterCommune(QStringLiteral("35238"), QStringLiteral("L'Hermitage")));
    }
    m_contexte.config.cheminBase = fichier;
    Scripts::messages().effacer();
    Scripts::messages().ajouter(Reponse::Oui);
    cliquer(QStringLiteral("cmdCopier"));
    QVERIFY2(Scripts::messages().derniere().texte.startsWith(
                 QStringLiteral("La copie est terminée: 1 commune, 0 plan et 0 anomalie copiés")),
             qPrintable(Scripts::messages().derniere().texte));
    QCOMPARE(Scripts::dialogues().nombre(), 0);
    QVERIFY(Serveur::vider(uri));
}

#include "tst_frmparametres.moc"

QObject* creerTestFrmParametres()
{
    return new TestFrmParametres;
}
