// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's settings menu on a temporary INI file: what the file refuses is told
// and not kept in memory; once the file takes it, file and memory hold the new value.

#include "soutien.h"

#include "common/contexte.h"
#include "platform/messages.h"
#include "settings/fichierini.h"
#include "settings/parametres.h"
#include "settingswindow/menuparametres.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty array, which then
// compares unequal to the saved contents instead of stopping the test.
QByteArray lireFichier(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The value of the configuration in memory an entry changes.
struct Champ {
    // Pointer to one QString member of Configuration, used as config.*champ.membre so one test
    // body reads and writes whichever field the row names; it stays null until a row sets it.
    QString Configuration::*membre = nullptr;
};

} // namespace

// Registers the entry and field types with Qt's metatype system, which QTest::addColumn and QFETCH
// need for these columns.
Q_DECLARE_METATYPE(EntreeParametres)
Q_DECLARE_METATYPE(Champ)

class TestMenuParametres : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after every data row, so each row begins and ends
    // through Soutien's per-test calls.
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    // Rows differ in how the answer arrives and in what is stored: for the opening extension the
    // reply " .PDF" must reach memory as "PDF" but the file as "pdf", so memory and file are
    // compared against separate columns; for the database folder the answered folder must become
    // the assemb.mdb path inside it in both.
    void ecritureRefusee_data()
    {
        QTest::addColumn<EntreeParametres>("entree");
        QTest::addColumn<QString>("cle");
        QTest::addColumn<Champ>("champ");
        QTest::addColumn<bool>("saisie");    // the input box answers; otherwise a folder dialog
        QTest::addColumn<QString>("reponse"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("memoire"); // once written
        QTest::addColumn<QString>("fichier");
        QTest::newRow("dossier des anomalies")
            << EntreeParametres::DossierAnomalies << "dossier_anomalies"
            << Champ{&Configuration::dossierAnomalies} << false << "@/Anomalies" << "@/Anomalies"
            << "@/Anomalies";
        QTest::newRow("extension à ouvrir")
            << EntreeParametres::ExtensionOuvrir << "ouvrir" << Champ{&Configuration::extensionOuvrir}
            << true << " .PDF" << "PDF" << "pdf";
        QTest::newRow("extension à imprimer")
            << EntreeParametres::ExtensionImprimer << "imprimer"
            << Champ{&Configuration::extensionImprimer} << true << "tif" << "tif" << "tif";
        QTest::newRow("base de Pacific")
            << EntreeParametres::DossierPacific << "bdd_pacific" << Champ{&Configuration::cheminPacific}
            << false << "@/pacific" << "@/pacific/assemb.mdb" << "@/pacific/assemb.mdb";
    }

    void ecritureRefusee()
    {
        QFETCH(EntreeParametres, entree);
        QFETCH(QString, cle);
        QFETCH(Champ, champ);
        QFETCH(bool, saisie);
        QFETCH(QString, reponse);
        QFETCH(QString, memoire);
        QFETCH(QString, fichier);
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        // Turns a row's pattern into a real path: every '@' becomes the temporary folder, then
        // separators become native, so "@/pacific" gives that folder's path with backslashes on
        // Windows; modele is taken by value so replace leaves the row's string alone.
        const auto chemin = [&](QString modele) {
            return QDir::toNativeSeparators(modele.replace(QLatin1Char('@'), dossier.path()));
        };
        // Both answered folders, and a non-empty assemb.mdb under pacific, are made before any
        // choice, so every folder a row answers exists when the menu receives it.
        QVERIFY(QDir(dossier.path()).mkpath(QStringLiteral("Anomalies")));
        QVERIFY(QDir(dossier.path()).mkpath(QStringLiteral("pacific")));
        QFile pacific(dossier.filePath(QStringLiteral("pacific/assemb.mdb")));
        QVERIFY(pacific.open(QIODevice::WriteOnly) && pacific.write("base de pacific") > 0);
        pacific.close();

        const QString ini = dossier.filePath(QStringLiteral("planorama.ini"));
        // The INI starts from its default content, then the entry's key is set to "avant"; avant
        // keeps the exact bytes so a refused write can be shown to have left the file untouched.
        QVERIFY(Ini::creerFichierDefaut(ini, QSize(19200, 14400), QSize(3690, 2610)));
        QVERIFY(Ini::ecrireCle(QString::fromLatin1(Ini::Section), cle, QStringLiteral("avant"), ini));
        const QByteArray avant = lireFichier(ini);
        Parametres parametres(ini);
        Configuration config;
        config.cheminIni = ini;
        // Memory holds the same "avant", so after the refusal the field can be checked unchanged.
        config.*champ.membre = QStringLiteral("avant");

        // Queues the one answer the choice will consume, the typed text for input-box entries or
        // the resolved path for folder entries, then runs the menu; its result is ignored because
        // file, memory and messages are what the test checks.
        const auto choisir = [&] {
            if (saisie)
                Scripts::saisies().ajouter(reponse);
            else
                Scripts::dialogues().ajouter(chemin(reponse));
            (void)MenuParametres::choisir(nullptr, entree, parametres, config);
        };

        // Read-only as Windows means it: no write bit, which stops even the super-user.
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        choisir();
        // Write permission comes back straight after the call and before any comparison, since a
        // failing QCOMPARE returns at once and would otherwise leave the INI read-only while the
        // temporary folder is removed.
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The refusal yields exactly one exclamation message naming the file in native form and
        // the key that was not written.
        QCOMPARE(Scripts::messages().nombre(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Exclamation);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Les paramètres n'ont pas pu être enregistrés dans le fichier:\n") +
                     QDir::toNativeSeparators(ini) + QStringLiteral("\n\nParamètres non enregistrés: ") +
                     cle +
                     QStringLiteral("\n\nVérifiez que ce fichier n'est pas en lecture seule et "
                                    "que vous pouvez y écrire."));
        QCOMPARE(lireFichier(ini), avant);
        QCOMPARE(config.*champ.membre, QStringLiteral("avant"));

        // Writable again: the same choice goes to the file and to memory.
        choisir();
        // Still one message: the accepted second choice adds none.
        QCOMPARE(Scripts::messages().nombre(), 1);
        // The key is read back from the file through Parametres, passed as Latin-1 bytes, and must
        // equal the row's file column with '@' resolved.
        QCOMPARE(parametres.lire(cle.toLatin1().constData()), chemin(fichier));
        QCOMPARE(config.*champ.membre, chemin(memoire));
    }
};

QObject* creerTestMenuParametres()
{
    return new TestMenuParametres;
}

#include "tst_menuparametres.moc"
