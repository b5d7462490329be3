// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include "common/partage.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The resource folder is fixed at build time by a macro. The slash lets page names be appended
// directly.
QString dossierRessources()
{
    return QStringLiteral(PLANORAMA_RESOURCES "/");
}
} // namespace

class TestAide : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    // Each row gives a page and the window title its text must contain. The comparison row's title
    // is written with HTML entities, as the page encodes its angle brackets.
    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fenetre");
        QTest::newRow("principale") << "aide.htm" << "Verification de plans";
        QTest::newRow("communes") << "communes.htm" << "Gestion des communes";
        QTest::newRow("anomalies") << "anomalies.htm" << "Gestion des fichiers d'anomalies";
        QTest::newRow("correction") << "correction.htm" << "Correction de plan";
        QTest::newRow("comparaison") << "comparaison.htm"
                                     << "Comparaison: plans existants &lt;-&gt; plans traités";
        QTest::newRow("parametres") << "parametres.htm" << "Paramètres";
        QTest::newRow("rapports") << "rapports.htm" << "Rapport sur les plans";
        QTest::newRow("recherche") << "recherche.htm" << "Statistiques";
        QTest::newRow("journal") << "journal.htm" << "Journal et sauvegardes";
    }
    void pages()
    {
        QFETCH(QString, page);
        QFETCH(QString, fenetre);
        QFile fichier(dossierRessources() + page);
        // The page's name is the failure message, so a missing file names itself.
        QVERIFY2(fichier.open(QIODevice::ReadOnly), qPrintable(page));
        const QByteArray octets = fichier.readAll();
        // A decoder is used so that invalid UTF-8 is detected through hasError; fromUtf8 would
        // replace the bad bytes without telling.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString texte = utf8(octets);
        QVERIFY2(!utf8.hasError(), "not valid UTF-8");
        QVERIFY(texte.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QVERIFY(texte.contains(QStringLiteral("<html lang=\"fr\">")));
        QVERIFY(texte.contains(QStringLiteral("href=\"aide.css\"")));
        QVERIFY(texte.contains(QStringLiteral("</html>")));
        QVERIFY2(texte.contains(fenetre), qPrintable(fenetre));
        // Every page tells the three window keys.
        for (const char* touche : {"F1", "F2", "Échap"})
            QVERIFY2(texte.contains(QString::fromUtf8(touche)), touche);
        // The stylesheet every page links to must exist beside the pages.
        QVERIFY(QFile::exists(dossierRessources() + QStringLiteral("aide.css")));
    }

    void numeroDeCommune()
    {
        // The register's page tells what the register accepts and stores.
        QFile fichier(dossierRessources() + QStringLiteral("communes.htm"));
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        // Plain fromUtf8 is enough here: the `pages` rows already check the encoding.
        const QString texte = QString::fromUtf8(fichier.readAll());
        QVERIFY(texte.contains(QStringLiteral("Le numéro doit être numérique")));
        QVERIFY(texte.contains(QStringLiteral("2A et 2B, sont acceptés avec leur lettre, qui est "
                                              "enregistrée en capitale")));
    }

    // An empty application folder: the page is missing, so the shell is never asked. One critical
    // message names the page and the folder in the platform's separators.
    void pageManquante()
    {
        QTemporaryDir dossier;
        DefinirCheminApplication(dossier.path());
        AfficherAide(nullptr, QStringLiteral("recherche.htm"));
        QVERIFY(Scripts::shell().demandes().isEmpty());
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        const MessageAffiche message = Scripts::messages().derniere();
        QCOMPARE(message.icone, IconeMessage::Critique);
        QVERIFY(message.texte.startsWith(QStringLiteral("Fichier d'aide [recherche.htm] introuvable.\n")));
        QVERIFY(message.texte.contains(QDir::toNativeSeparators(dossier.path())));
    }

    // The page is copied into the application folder and the shell is scripted with one success.
    // The help then asks the shell once to open that copy, with no message.
    void pageOuverte()
    {
        QTemporaryDir dossier;
        QVERIFY(QFile::copy(dossierRessources() + QStringLiteral("aide.htm"),
                            dossier.filePath(QStringLiteral("aide.htm"))));
        DefinirCheminApplication(dossier.path());
        Scripts::shell().ajouter(ResultatShell::Reussi);
        AfficherAide(nullptr, QStringLiteral("aide.htm"));
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(Scripts::shell().demandes().constFirst().cible, dossier.filePath(QStringLiteral("aide.htm")));
        QVERIFY(Scripts::messages().demandes().isEmpty());
    }

    // Installed, the pages are read from share/planorama and a missing one names it.
    void pagesInstallees()
    {
        // Layout of an installed tree: the application runs from bin, and the pages are in
        // share/planorama beside it. The help looks in the latter, not beside the binary.
        QTemporaryDir prefixe;
        const QString partage = prefixe.filePath(QStringLiteral("share/planorama"));
        QVERIFY(QDir().mkpath(prefixe.filePath(QStringLiteral("bin"))));
        QVERIFY(QDir().mkpath(partage));
        QVERIFY(QFile::copy(dossierRessources() + QStringLiteral("aide.htm"),
                            partage + QStringLiteral("/aide.htm")));
        DefinirCheminApplication(prefixe.filePath(QStringLiteral("bin")));

        Scripts::shell().ajouter(ResultatShell::Reussi);
        AfficherAide(nullptr, QStringLiteral("aide.htm"));
        QVERIFY2(Scripts::messages().demandes().isEmpty(), qPrintable(Scripts::messages().derniere().texte));
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(Scripts::shell().demandes().constFirst().cible, partage + QStringLiteral("/aide.htm"));

        // A page missing from the installed folder: no further shell request, and the message
        // names share/planorama with a trailing slash.
        AfficherAide(nullptr, QStringLiteral("recherche.htm"));
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Fichier d'aide [recherche.htm] introuvable.\nAssurez-vous que "
                                "celui-ci doit se trouver dans le dossier:\n") +
                     partage + QLatin1Char('/'));
    }
};

#include "tst_aide.moc"

// The caller owns the returned object; main holds it in a unique_ptr.
QObject* creerTestAide()
{
    return new TestAide;
}
