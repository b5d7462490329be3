// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the anomaly files window that need no window: kinds and patterns, the
// listing of the folder, the search, the words of the operations, the copy.
#include "anomalies/filtre.h"
#include "soutien.h"
#include "anomalies/listefichiers.h"
#include "anomalies/operations.h"
#include "common/contexte.h"
#include "pannes_fichiers.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

// Tests the rules behind the anomaly files window, without building the window. They cover the
// file-type entries and name patterns built from a number and two extensions, the sorted listing
// of a folder, the search by typed text, and the progress and end texts of each operation. They
// also cover the copy of one file and the copy or move done by TraitementFichiers, including a
// stop midway and injected disk faults. Soutien::debutTest and Soutien::finTest wrap every test
// function, and the messages the code would show are read back through Scripts::messages().
Q_DECLARE_METATYPE(Operation)

namespace {
// Writes the file whole, creating or truncating it. A failed open is reported with the path, and
// only this helper returns early; the calling test goes on.
void creer(const QString& chemin, const QByteArray& contenu = QByteArray())
{
    QFile fichier(chemin);
    QVERIFY2(fichier.open(QIODevice::WriteOnly), qPrintable(chemin));
    fichier.write(contenu);
}

// Returns "<absent>" when the file cannot be opened, so a comparison with expected content fails
// visibly instead of matching an empty file.
QByteArray lire(const QString& chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray("<absent>");
}
} // namespace

// Each private slot is a Qt test function; a slot ending in _data supplies the rows that its
// namesake reads with QFETCH.
class TestLogique : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs init before and cleanup after every test function, and once per data row for
    // data-driven ones.
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    // Each row gives the two extensions, the typed number and the chosen type index, then the
    // expected type list, the written pattern, the names that must match and the names that must
    // not.
    void typesEtMotifs_data()
    {
        QTest::addColumn<QString>("ouvrir");
        QTest::addColumn<QString>("imprimer");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("motif");
        QTest::addColumn<QStringList>("retenus");
        QTest::addColumn<QStringList>("ecartes");

        const QStringList un{QStringLiteral("Tous les fichiers d'anomalies (*.pdf)")};
        // With differing extensions the list holds three entries in this order: all, opening,
        // printing. The type indices 0, 1 and 2 in the rows below follow it.
        const QStringList trois{QStringLiteral("Tous les fichiers d'anomalies (*.pdf;*.doc)"),
                                QStringLiteral("Fichier d'anomalies [ouverture (*.doc)]"),
                                QStringLiteral("Fichier d'anomalies [impression (*.pdf)]")};
        // The rejected names show the matching rules: "35238-00001.pdf.bak" fails because the
        // whole name must match, "x35238…" fails because the number must start the name, and
        // "352380-00001.pdf" passes because the number is only a prefix. "35238-00002.PDF" passes
        // because letter case is ignored.
        QTest::newRow("mêmes extensions")
            << "pdf" << "pdf" << "35238" << 0 << un << "35238*.pdf"
            << QStringList{"35238-00001.pdf", "35238-00002.PDF", "35238.pdf", "352380-00001.pdf"}
            << QStringList{"35239-00001.pdf", "x35238-00001.pdf", "35238-00001.pdf.bak",
                           "35238-00001.doc", "3523.pdf"};
        // Extensions differing only by case count as one type, so a single entry and pattern are
        // expected.
        QTest::newRow("casse seule différente")
            << "pdf" << "PDF" << "35238" << 0
            << QStringList{QStringLiteral("Tous les fichiers d'anomalies (*.pdf)")} << "35238*.pdf"
            << QStringList{"35238-00001.pdf"} << QStringList{"35238-00001.doc"};
        QTest::newRow("différentes, tous") << "doc" << "pdf" << "35238" << 0 << trois
                                           << "35238*.pdf;35238*.doc"
                                           << QStringList{"35238-00001.pdf", "35238-00001.DOC"}
                                           << QStringList{"35238-00001.txt", "44109-00001.pdf"};
        QTest::newRow("différentes, ouverture") << "doc" << "pdf" << "35238" << 1 << trois
                                                << "35238*.doc" << QStringList{"35238-00001.doc"}
                                                << QStringList{"35238-00001.pdf"};
        QTest::newRow("différentes, impression") << "doc" << "pdf" << "35238" << 2 << trois
                                                 << "35238*.pdf" << QStringList{"35238-00001.pdf"}
                                                 << QStringList{"35238-00001.doc"};
        // An empty number drops the prefix, so the pattern is just "*.pdf" and any number matches.
        QTest::newRow("pas de commune") << "pdf" << "pdf" << "" << 0 << un << "*.pdf"
                                        << QStringList{"35238-00001.pdf", "2A004-00003.pdf"}
                                        << QStringList{"35238-00001.doc"};
        // With identical extensions only index 0 exists, so index 1 falls back to the pattern that
        // matches nothing, not even "a.vwxyz".
        QTest::newRow("type inconnu") << "pdf" << "pdf" << "35238" << 1 << un << "*.vwxyz"
                                      << QStringList{} << QStringList{"35238-00001.pdf", "a.vwxyz"};
        // A number holding the desktop's wildcard characters is taken literally.
        QTest::newRow("jokers littéraux") << "pdf" << "pdf" << "3*?" << 0 << un << "3*?*.pdf"
                                          << QStringList{"3*?-00001.pdf"}
                                          << QStringList{"35238-00001.pdf", "3ab.pdf"};
    }

    void typesEtMotifs()
    {
        QFETCH(QString, ouvrir);
        QFETCH(QString, imprimer);
        QFETCH(QString, numero);
        QFETCH(int, type);
        QFETCH(QStringList, types);
        QFETCH(QString, motif);
        QFETCH(QStringList, retenus);
        QFETCH(QStringList, ecartes);
        // The type list depends only on the two extensions, never on the number or the index.
        QCOMPARE(typesFichiers(ouvrir, imprimer), types);
        const MotifFichiers m = MotifFichiers::pour(numero, type, ouvrir, imprimer);
        QCOMPARE(m.texte(), motif);
        for (const QString& nom : retenus)
            QVERIFY2(m.correspond(nom), qPrintable(nom));
        for (const QString& nom : ecartes)
            QVERIFY2(!m.correspond(nom), qPrintable(nom));
    }

    // The written text of the no-match pattern is a real glob, so the test checks that correspond
    // refuses even a name that glob would accept.
    void aucunMotif()
    {
        const MotifFichiers m = MotifFichiers::aucun();
        QCOMPARE(m.texte(), QStringLiteral("*.vwxyz"));
        // Not even a file that the written pattern would match.
        QVERIFY(!m.correspond(QStringLiteral("a.vwxyz")));
    }

    void listage()
    {
        // The temporary folder is removed when it goes out of scope, unless removed earlier as
        // below.
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        const QStringList noms{"35238-00002.pdf", "35238-00001.PDF", "35238 l'été [1].pdf",
                               "35238-Ωμέγα.pdf", "35238-\"x\".pdf", "35238-a.pdf", "35238-B.pdf",
                               "-35238.pdf", "44109-00001.pdf"};
        for (const QString& nom : noms)
            creer(dossier.filePath(nom));
        // A hidden file and a folder both fit the pattern by name, so they show that only visible
        // regular files are listed.
        creer(dossier.filePath(QStringLiteral(".35238-cache.pdf")));
        QVERIFY(QDir(dossier.path()).mkdir(QStringLiteral("35238-dossier.pdf")));

        const MotifFichiers motif = MotifFichiers::pour(QStringLiteral("35238"), 0,
                                                        QStringLiteral("pdf"), QStringLiteral("pdf"));
        // Files only, names whole, by name with letter case ignored.
        QCOMPARE(::textes(listerFichiers(dossier.path(), motif)),
                 (QStringList{"35238 l'été [1].pdf", "35238-\"x\".pdf", "35238-00001.PDF",
                              "35238-00002.pdf", "35238-a.pdf", "35238-B.pdf", "35238-Ωμέγα.pdf"}));
        // The no-match pattern yields an empty list even from a folder full of candidates.
        QCOMPARE(::textes(listerFichiers(dossier.path(), MotifFichiers::aucun())), QStringList());

        // A folder that vanished lists nothing.
        const QString chemin = dossier.path();
        // The path is kept before removal so the listing is asked for a folder that no longer
        // exists; an empty path is checked the same way.
        QVERIFY(dossier.remove());
        QCOMPARE(::textes(listerFichiers(chemin, motif)), QStringList());
        QCOMPARE(::textes(listerFichiers(QString(), motif)), QStringList());
    }

    // Each row gives the list in display order, the typed text and the expected row index, with -1
    // for no match.
    void recherche_data()
    {
        QTest::addColumn<QStringList>("noms");
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<int>("ligne");
        const QStringList liste{"44109A.pdf", "44101B.pdf"};
        // "4410" starts both names, and the first row in list order wins.
        QTest::newRow("premier dans l'ordre de la liste") << liste << "4410" << 0;
        QTest::newRow("capitales") << QStringList{"44109a.pdf", "44101b.pdf"} << "44101B" << 1;
        QTest::newRow("blancs autour") << liste << "  44101b " << 1;
        // "9" occurs inside "44109A.pdf" yet gives -1, so the typed text is matched from the start
        // of the name.
        QTest::newRow("aucun") << liste << "9" << -1;
        // Text made only of blanks is empty once trimmed and matches nothing.
        QTest::newRow("vide") << liste << "  " << -1;
        // The case is folded for Greek letters too: "ΩΜ" finds "Ωμ".
        QTest::newRow("lettres non latines") << QStringList{"35238-Ωμέγα.pdf"} << "35238-ΩΜ" << 0;
    }

    void recherche()
    {
        QFETCH(QStringList, noms);
        QFETCH(QString, saisie);
        QFETCH(int, ligne);
        QCOMPARE(rechercherFichier(noms, saisie), ligne);
    }

    // The texts pin singular and plural: counts 0 and 1 take the singular ("0 fichier copié"), 2
    // and more take the plural. An end message for one file names its path; for several files it
    // stays generic.
    void textes_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("compte");
        QTest::addColumn<QString>("progression");
        QTest::addColumn<QString>("fin");
        const QString chemin = QStringLiteral("/anomalies/35238-00001.pdf");
        QTest::newRow("ouvrir, 1") << Operation::Ouvrir << 1 << "Veuillez patienter...(1 fichier ouvert)"
                                   << "OUVERTURE DU FICHIER D'ANOMALIE\n\nLe fichier [" + chemin +
                                          "]\na été envoyé à l'application associée.";
        QTest::newRow("imprimer, 2")
            << Operation::Imprimer << 2 << "Veuillez patienter...(2 fichiers imprimés)"
            << "IMPRESSION DES FICHIERS D'ANOMALIE\n\nLes fichiers sélectionnés ont été envoyés à "
               "l'application associée.";
        // With nothing done, the end message is the empty string.
        QTest::newRow("copier, 0") << Operation::Copier << 0 << "Veuillez patienter...(0 fichier copié)"
                                   << "";
        QTest::newRow("copier, 1") << Operation::Copier << 1 << "Veuillez patienter...(1 fichier copié)"
                                   << "COPIE DU FICHIER D'ANOMALIE\n\nLe fichier [" + chemin +
                                          "]\na été copié.";
        QTest::newRow("déplacer, 3")
            << Operation::Deplacer << 3 << "Veuillez patienter...(3 fichiers déplacés)"
            << "DEPLACEMENT DES FICHIERS D'ANOMALIE\n\nLes fichiers sélectionnés ont été déplacés.";
        QTest::newRow("supprimer, 1")
            << Operation::Supprimer << 1 << "Veuillez patienter...(1 fichier supprimé)"
            << "SUPPRESSION DU FICHIER D'ANOMALIE\n\nLe fichier [" + chemin + "]\na été supprimé.";
    }

    void textes()
    {
        QFETCH(Operation, operation);
        QFETCH(int, compte);
        QFETCH(QString, progression);
        QFETCH(QString, fin);
        // The same path is passed to messageFin in every row; only rows with a count of 1 show it.
        QCOMPARE(texteProgression(operation, compte), progression);
        QCOMPARE(messageFin(operation, compte, QStringLiteral("/anomalies/35238-00001.pdf")), fin);
    }

    // copierFichier returns an Ecriture<> that tests true on success and carries an error text on
    // failure.
    void copie()
    {
        QTemporaryDir source;
        QTemporaryDir cible;
        const QString a = source.filePath(QStringLiteral("35238-00001.pdf"));
        const QString b = cible.filePath(QStringLiteral("35238-00001.pdf"));
        creer(a, "nouveau");
        creer(b, "ancien contenu");
        // An existing file of that name is replaced.
        QVERIFY(copierFichier(a, b));
        QCOMPARE(lire(b), QByteArray("nouveau"));
        QCOMPARE(lire(a), QByteArray("nouveau"));
        // Onto itself, also through a link to its folder: refused, the file untouched.
        QCOMPARE(copierFichier(a, a).erreur(),
                 QStringLiteral("La copie remplacerait le fichier par lui-même."));
        // The link makes a second path to the source folder, so the self-copy check has to compare
        // the real files rather than the path strings.
        const QString lien = cible.filePath(QStringLiteral("lien"));
        QVERIFY(QFile::link(source.path(), lien));
        QVERIFY(!copierFichier(a, lien + QStringLiteral("/35238-00001.pdf")));
        QCOMPARE(lire(a), QByteArray("nouveau"));
        // A source gone: refused, the file in place kept.
        const Ecriture<> partie = copierFichier(source.filePath(QStringLiteral("parti.pdf")), b);
        QVERIFY(partie.estEchec());
        QVERIFY2(partie.erreur().startsWith(QStringLiteral("Le fichier ne peut pas être lu: ")),
                 qPrintable(partie.erreur()));
        QCOMPARE(lire(b), QByteArray("nouveau"));
        // A long copy tells that it goes on, block after block.
        creer(a, QByteArray(3 * 1024 * 1024 + 1, 'x'));
        int blocs = 0;
        QVERIFY(copierFichier(a, b, [&blocs] { ++blocs; }));
        QCOMPARE(blocs, 4);
        QCOMPARE(QFileInfo(b).size(), 3 * 1024 * 1024 + 1);
        // A folder where the copy should go: refused.
        QVERIFY(QDir(cible.path()).mkdir(QStringLiteral("35238-00002.pdf")));
        QVERIFY(!copierFichier(a, cible.filePath(QStringLiteral("35238-00002.pdf"))));
    }

    // Runs the same checks once for a copy and once for a move.
    void dateEtDroitsGardes_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("copie") << Operation::Copier;
        QTest::newRow("déplacement") << Operation::Deplacer;
    }

    // The copy or the moved file keeps the anomaly file's modification time and
    // permissions, also over an older file of that name.
    void dateEtDroitsGardes()
    {
        // The target already holds an older file of the same name, so the kept time and
        // permissions must survive replacing it.
        QFETCH(Operation, operation);
        QTemporaryDir source;
        QTemporaryDir cible;
        const QString nom = QStringLiteral("35238-00001.pdf");
        creer(source.filePath(nom), "anomalie");
        creer(cible.filePath(nom), "ancienne copie");
        const QDateTime date(QDate(2019, 3, 14), QTime(15, 9, 26), Qt::UTC);
        {
            // The file is opened only to set its modification time, and the scope closes it before
            // the permissions change.
            QFile fichier(source.filePath(nom));
            QVERIFY(fichier.open(QIODevice::ReadWrite));
            QVERIFY(fichier.setFileTime(date, QFileDevice::FileModificationTime));
        }
        const QFileDevice::Permissions droits =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(source.filePath(nom), droits));

        // A default Configuration is passed, and the first argument of executer is left null.
        TraitementFichiers traitement(operation, source.path(), cible.path(), Configuration{});
        // complet is true only if every listed file went through.
        QVERIFY(traitement.executer(nullptr, QStringList{nom}).complet);
        const QFileInfo copie(cible.filePath(nom));
        QCOMPARE(lire(copie.filePath()), QByteArray("anomalie"));
        QCOMPARE(copie.lastModified().toUTC(), date);
        // Owner, group and others (the "user" bits repeat the owner's for the running user).
        QCOMPARE(QFile::permissions(copie.filePath()) & 0x7077, droits & 0x7077);
        // The anomaly file stays after a copy and is gone after a move.
        QCOMPARE(QFile::exists(source.filePath(nom)), operation == Operation::Copier);
    }

    // A folder named like the second file blocks its move. The run must stop there, leave the
    // second and third files in the source, and report one critical message naming the second
    // file.
    void deplacementInterrompu()
    {
        QTemporaryDir source;
        QTemporaryDir cible;
        const QStringList noms{"35238-00001.pdf", "35238-00002.pdf", "35238-00003.pdf"};
        for (const QString& nom : noms)
            creer(source.filePath(nom), nom.toUtf8());
        // The second cannot be written there.
        QVERIFY(QDir(cible.path()).mkdir(noms[1]));

        QList<QPair<int, QString>> etapes;
        // The target path is given with a trailing separator, so that form is accepted as well.
        TraitementFichiers traitement(Operation::Deplacer, source.path(), cible.path() + "/",
                                      Configuration{});
        // avant is called with a count and the source path before each file is handled; it ran for
        // the first two files and never for the third.
        traitement.avant = [&etapes](qint32 compte, const QString& chemin) {
            etapes.append({compte, chemin});
        };
        const Bilan bilan = traitement.executer(nullptr, noms);
        QVERIFY(!bilan.complet);
        // The count is 2 although only the first file moved: it matches the number of avant calls,
        // including the file that failed.
        QCOMPARE(bilan.compte, 2);
        QCOMPARE(etapes.size(), 2);
        QCOMPARE(etapes[1].second, source.filePath(noms[1]));
        QCOMPARE(lire(cible.filePath(noms[0])), noms[0].toUtf8());
        QVERIFY(!QFile::exists(source.filePath(noms[0])));
        QCOMPARE(lire(source.filePath(noms[1])), noms[1].toUtf8());
        QCOMPARE(lire(source.filePath(noms[2])), noms[2].toUtf8());
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
        // The file it stopped at is named.
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Une erreur est intervenue lors du déplacement d'un fichier.\n\n"
                                "Le fichier [") +
                     QDir::toNativeSeparators(source.filePath(noms[1])) + QLatin1Char(']') +
                     QStringLiteral("\nLa copie n'a pas pu prendre la place du fichier de destination: ") +
                     QString::fromLocal8Bit(std::strerror(EISDIR)));
    }

    // A copy or a move over an older file meets a full disk, a failing write or a failing
    // read at each of its calls: the older file and the anomaly file stay as they were,
    // nothing else is left, the operation's message is shown, and the same operation goes
    // through once the fault is gone.
    void pannes_data()
    {
        // One row per fault kind from PannesFichiers::genres(), for each of copy and move, each
        // with the expected start of the error message.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<PannesFichiers::Genre>("genre");
        QTest::addColumn<QString>("message");
        const QString copie = QStringLiteral("Une erreur est intervenue lors de la copie d'un fichier.");
        const QString deplacement =
            QStringLiteral("Une erreur est intervenue lors du déplacement d'un fichier.");
        for (const PannesFichiers::GenreNomme& g : PannesFichiers::genres()) {
            QTest::addRow("copie, %s", g.nom) << Operation::Copier << g.genre << copie;
            QTest::addRow("déplacement, %s", g.nom) << Operation::Deplacer << g.genre << deplacement;
        }
    }

    // PannesFichiers::essayer runs the scenario with faults of the row's kind: preparer builds the
    // folders, faire runs the operation and returns whether it completed, and debutMessage gives
    // the expected message start.
    void pannes()
    {
        QFETCH(Operation, operation);
        QFETCH(PannesFichiers::Genre, genre);
        QFETCH(QString, message);
        QTemporaryDir racine;
        const QString nom = QStringLiteral("35238-00001.pdf");
        // The target already holds "ancienne copie", so an interrupted operation must leave that
        // older file intact.
        PannesFichiers::Ecriture ecriture;
        ecriture.preparer = [&nom](const QString& dossier) {
            QVERIFY(QDir(dossier).mkdir(QStringLiteral("anomalies")));
            QVERIFY(QDir(dossier).mkdir(QStringLiteral("copie")));
            // Larger than one block of the copy.
            creer(dossier + QStringLiteral("/anomalies/") + nom, QByteArray(1500 * 1024, 'n'));
            creer(dossier + QStringLiteral("/copie/") + nom, "ancienne copie");
        };
        // The messages are cleared first so that only this run's message is captured, and texte is
        // written only when a message was shown.
        ecriture.faire = [&](const QString& dossier, QString* texte) {
            Scripts::messages().effacer();
            TraitementFichiers traitement(operation, dossier + QStringLiteral("/anomalies"),
                                          dossier + QStringLiteral("/copie/"), Configuration{});
            const bool complet = traitement.executer(nullptr, {nom}).complet;
            if (!Scripts::messages().demandes().isEmpty())
                *texte = Scripts::messages().derniere().texte;
            return complet;
        };
        ecriture.debutMessage = message;
        const int n = PannesFichiers::essayer(ecriture, genre, racine.path());
        // At least one fault must have been injected; n counts them.
        QVERIFY(n > 0);
        qInfo("Pannes injectées: %d, données perdues: 0", n);
    }
};

// Runs every test function of TestLogique; QTest::qExec returns nonzero when any test fails.
int lancerTestLogique(int argc, char** argv)
{
    TestLogique test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logique.moc"
