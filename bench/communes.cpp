// SPDX-License-Identifier: GPL-3.0-or-later
// The import of the official list of communes on a generated national file (35,000
// communes, 2,600 delegated or associated ones, 45 districts), in CPU time against the
// SQLite shell's `.import --csv` of the same file into a database in memory:
//   reading:   the file read and the import window showing its départements;
//   importing: every commune of France added to an empty database from the window.
// The last line is the worse of the two ratios.
#include "mesure.h"

#include "common/contexte.h"
#include "communes/frmimportcommunes.h"
#include "communes/listeofficielle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using Mesure::cpuEnfants;
using Mesure::cpuProcessus;
using Mesure::mediane;

namespace {

// Five tours, each timing sqlite3, the reading and the import once; the medians are what gets
// printed.
constexpr int Tours = 5;

// The départements of the official file: 01 to 95 with 2A and 2B for 20, then 971 to 976.
QStringList departements()
{
    // 20 is replaced by 2A and 2B, so the metropolitan part has 96 entries.
    QStringList d;
    for (int i = 1; i <= 95; ++i) {
        if (i == 20)
            d << QStringLiteral("2A") << QStringLiteral("2B");
        else
            d << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    // 975 is skipped, which leaves five overseas entries; fichierNational's "deps.size() - 5"
    // relies on that count.
    for (int i = 971; i <= 976; ++i)
        if (i != 975)
            d << QString::number(i);
    return d;
}

// The official layout, names of every kind: accents, apostrophes, quotes, long ones.
QByteArray fichierNational(int* communes)
{
    // Builds the CSV text and sets *communes to the number of COM rows written. Delegated,
    // associated and district rows are not counted.
    const QStringList deps = departements();
    QByteArray texte("TYPECOM,COM,REG,DEP,CTCD,ARR,TNCC,NCC,NCCENR,LIBELLE,CAN,COMPARENT\n");
    texte.reserve(3'000'000);
    // Overseas numbers have 2 digits after their 3-character département.
    constexpr int OutreMer = 30;
    // With 101 départements this is 34850 / 96 + 1 = 364 communes for each metropolitan one,
    // 34,944 in all. Because the loop stops at 35,000 communes, 971 then gets its 30, 972 gets 26,
    // and the remaining overseas départements get none.
    const int parDepartement = (35000 - 5 * OutreMer) / int(deps.size() - 5) + 1;
    int total = 0;
    int deleguees = 0;
    for (const QString& dep : deps) {
        // A three-character code marks an overseas département, whose communes are numbered with
        // two digits.
        const int nombre = dep.size() == 3 ? OutreMer : parDepartement;
        for (int i = 1; i <= nombre && total < 35000; ++i, ++total) {
            // Examples: "35" with i = 5 gives "35005", "2A" gives "2A005", and "971" with i = 5
            // gives "97105".
            const QString numero = dep.size() == 3
                                       ? QStringLiteral("%1%2").arg(dep).arg(i, 2, 10, QLatin1Char('0'))
                                       : QStringLiteral("%1%2").arg(dep).arg(i, 3, 10, QLatin1Char('0'));
            const QString ncc = QStringLiteral("SAINT ETIENNE DE LA COMMUNE %1").arg(total);
            // total % 7 is tested first, so 77 gets the apostrophe form. Otherwise every eleventh
            // name is a quoted CSV field holding a comma and doubled quotes. All other names are
            // long accented ones.
            QString libelle = total % 7 == 0 ? QStringLiteral("L'Étang-Saint-Ours-%1").arg(total)
                              : total % 11 == 0
                                  ? QStringLiteral("\"Bourg, \"\"le Vieux\"\" %1\"").arg(total)
                                  : QStringLiteral("Saint-Étienne-de-la-Commune-%1").arg(total);
            const QString ligne = QStringLiteral("COM,%1,53,%2,%2D,%21,0,%3,%4,%4,%2%5,\n")
                                      .arg(numero, dep, ncc, libelle)
                                      .arg(i % 40, 2, 10, QLatin1Char('0'));
            texte += ligne.toUtf8();
            // Every thirteenth commune of a département gets one dependent row pointing to it in
            // the last column. At 28 per metropolitan département, the cap of 2,600 is reached
            // before the list ends. Every fifth dependent row is COMA; the others are COMD.
            if (deleguees < 2600 && i % 13 == 0) {
                ++deleguees;
                texte += QStringLiteral("%1,%2,53,%3,%3D,%31,0,ANCIENNE %4,Ancienne %4,Ancienne "
                                        "%4,%3%5,%2\n")
                             .arg(deleguees % 5 ? QStringLiteral("COMD") : QStringLiteral("COMA"),
                                  numero, dep)
                             .arg(deleguees)
                             .arg(i % 40, 2, 10, QLatin1Char('0'))
                             .toUtf8();
            }
        }
    }
    // The 45 district rows are numbered 75101 to 75145, all with 75056 as parent.
    for (int i = 1; i <= 45; ++i)
        texte += QStringLiteral("ARM,%1,11,75,75C,751,0,ARRONDISSEMENT %2,Arrondissement %2,"
                                "Arrondissement %2,7599,75056\n")
                     .arg(75100 + i)
                     .arg(i)
                     .toUtf8();
    *communes = total;
    return texte;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QTemporaryDir racine;
    if (!racine.isValid())
        return 1;
    int nombreCommunes = 0;
    const QByteArray contenu = fichierNational(&nombreCommunes);
    const QString fichier = racine.filePath(QStringLiteral("v_commune_2025.csv"));
    {
        QFile f(fichier);
        if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
            return 1;
    }
    // The header takes one line, so the row count is the number of newlines minus one.
    std::printf("file: %lld rows, %lld bytes\n", qlonglong(contenu.count('\n') - 1),
                qlonglong(contenu.size()));

    QList<double> reference, referenceMur, lecture, lectureMur, import, importMur;
    for (int tour = 0; tour < Tours; ++tour) {
        // The SQLite shell's import of the same file.
        QProcess sqlite;
        QElapsedTimer mur;
        // RUSAGE_CHILDREN counts only children that have been waited for. So the figure is read
        // before the start and again after waitForFinished.
        double enfants = cpuEnfants();
        mur.start();
        sqlite.start(QStringLiteral("sqlite3"),
                     {QStringLiteral(":memory:"), QStringLiteral(".import --csv %1 t").arg(fichier)});
        if (!sqlite.waitForFinished(60000) || sqlite.exitCode() != 0) {
            std::printf("sqlite3 failed: %s\n", sqlite.readAllStandardError().constData());
            return 1;
        }
        referenceMur << mur.nsecsElapsed() / 1e6;
        reference << cpuEnfants() - enfants;

        // The file read, the window built and shown with its départements.
        Contexte contexte;
        // Each tour gets a database file of its own, so every import starts from an empty
        // database.
        const QString base = racine.filePath(QStringLiteral("planorama%1.mdb").arg(tour));
        if (!BaseDonnees::creer(base) || !contexte.base.ouvrir(base))
            return 1;
        double debut = cpuProcessus();
        mur.restart();
        ListeOfficielle liste;
        if (!liste.lire(fichier)) {
            std::printf("%s\n", qPrintable(liste.erreur()));
            return 1;
        }
        // This timing covers reading the list, building the window, showing it, and one pass of
        // the event loop to lay it out.
        frmImportCommunes fenetre(contexte, liste, fichier, QString());
        fenetre.show();
        QCoreApplication::processEvents();
        lectureMur << mur.nsecsElapsed() / 1e6;
        lecture << cpuProcessus() - debut;
        auto* lst = fenetre.findChild<QListWidget*>(QStringLiteral("lstDepartements"));
        if (tour == 0)
            std::printf("communes read: %lld, départements: %d, rows left out: %lld\n",
                        qlonglong(liste.communes().size()), lst->count(),
                        qlonglong(liste.ecartees().size()));

        // Every département ticked, then the import into the empty database.
        fenetre.findChild<QPushButton*>(QStringLiteral("cmdToutCocher"))->click();
        qsizetype ajoutees = 0;
        // The counter is connected after the tick-all click, so it counts only the communes added
        // by the import.
        QObject::connect(&fenetre, &frmImportCommunes::communeAjoutee, [&ajoutees] { ++ajoutees; });
        debut = cpuProcessus();
        mur.restart();
        fenetre.findChild<QPushButton*>(QStringLiteral("cmdImporter"))->click();
        importMur << mur.nsecsElapsed() / 1e6;
        import << cpuProcessus() - debut;
        // Both the signal count and the database's own count must equal the COM rows written, so
        // the dependent and district rows must not be added.
        if (ajoutees != nombreCommunes || contexte.base.communes()->size() != nombreCommunes) {
            std::printf("import: %lld communes added, %d expected\n", qlonglong(ajoutees),
                        nombreCommunes);
            return 1;
        }
    }

    const double ref = mediane(reference);
    const double rLecture = mediane(lecture) / ref;
    const double rImport = mediane(import) / ref;
    std::printf("sqlite3 .import --csv into memory: %.1f ms CPU (wall %.1f), median of %d\n", ref,
                mediane(referenceMur), Tours);
    std::printf("reading and showing the départements: %.1f ms CPU (wall %.1f), ratio %.2f\n",
                mediane(lecture), mediane(lectureMur), rLecture);
    std::printf("importing %d communes into an empty database: %.1f ms CPU (wall %.1f), ratio %.2f\n",
                nombreCommunes, mediane(import), mediane(importMur), rImport);
    // The program reports the worse ratio of the two, so both the reading and the import have to
    // meet the target.
    std::printf("communes: ratio %.2f (target <= 3)\n", std::max(rLecture, rImport));
    return 0;
}
