// SPDX-License-Identifier: GPL-3.0-or-later
// Reports, in CPU time: page 1 of a long report against page 1 of a short one (the pages are laid out
// on demand), and full PDF and .xlsx exports against the SQLite shell's CSV dump of the same
// table.
#include "mesure.h"

#include "common/contexte.h"
#include "common/modal.h"
#include "data/basedonnees.h"
#include "reports/definitions.h"
#include "reports/frmetat.h"
#include "reports/rapport.h"
#include "reports/rendu.h"
#include "reports/tableur.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using Mesure::cpuEnfants;
using Mesure::cpuProcessus;
using Mesure::mediane;

namespace
{

// Creates the database, then inserts the given number of anomaly rows in one transaction, over a
// connection of its own named "bench". It returns false at the first step that fails.
bool remplir(const QString& chemin, int anomalies)
{
    if (!BaseDonnees::creer(chemin))
        return false;
    bool ok = true;
    {
        QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                      QStringLiteral("bench"));
        base.setDatabaseName(chemin);
        ok = base.open() && base.transaction();
        QSqlQuery q(base);
        ok = ok && q.prepare(QStringLiteral("INSERT INTO anomalies VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; ok && i < anomalies; ++i) {
            // Communes cycle through 35000 to 35299: i = 301 gives "35001".
            const QString commune = QStringLiteral("%1").arg(35000 + i % 300, 5, 10,
                                                             QLatin1Char('0'));
            // The identifier joins the commune and i in five digits, such as "35001-00301"; i
            // stays below 100,000, so five digits are enough.
            q.bindValue(0, QStringLiteral("%1-%2").arg(commune).arg(i, 5, 10, QLatin1Char('0')));
            q.bindValue(1, QStringLiteral("Saint-Germain-sur-Ille %1").arg(i % 300));
            q.bindValue(2, commune + QStringLiteral("AB%1").arg(i % 9999, 4, 10, QLatin1Char('0')));
            // Dates start on 2003-01-01, move forward one day per row, and start over every 3,000
            // rows.
            q.bindValue(3, QDate(2003, 1, 1).addDays(i % 3000).toString(Qt::ISODate));
            q.bindValue(4, QStringLiteral("Durand"));
            q.bindValue(5, commune);
            // The loop stops at the first insert that fails, and the commit runs only if every
            // insert succeeded.
            ok = q.exec();
        }
        ok = ok && base.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

// The viewer opened on the file, page 1 drawn into an image: what the user waits for.
double premierePage(const QString& chemin)
{
    // Times the building of the viewer on this database, its opening, and the drawing of its first
    // screen at 1000 by 800.
    Contexte contexte;
    contexte.config.cheminBase = chemin;
    const double debut = cpuProcessus();
    frmEtat fenetre(contexte, GenreRapport::Anomalies, QString(),
                    QStringLiteral("(Toutes les communes)"));
    // The function returns -1 when the report cannot be opened.
    if (!fenetre.ouvrir())
        return -1;
    fenetre.resize(1000, 800);
    QImage image(fenetre.size(), QImage::Format_ARGB32_Premultiplied);
    fenetre.render(&image);
    return cpuProcessus() - debut;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dossier;
    const QString court = dossier.filePath(QStringLiteral("court.mdb"));
    const QString long_ = dossier.filePath(QStringLiteral("long.mdb"));
    // The two databases differ only in row count, 100 against 100,000, so the page 1 ratio shows
    // what length alone costs.
    if (!remplir(court, 100) || !remplir(long_, 100000)) {
        std::fprintf(stderr, "cannot build the test databases\n");
        return 1;
    }

    // Page 1: alternate the two so that both see the same machine.
    std::vector<double> tempsCourt, tempsLong;
    // One run of each, not timed, comes before the measured runs.
    premierePage(court);
    premierePage(long_);
    // The runs alternate, seven of each, and the medians are compared.
    for (int i = 0; i < 7; ++i) {
        tempsCourt.push_back(premierePage(court));
        tempsLong.push_back(premierePage(long_));
    }
    const double c = mediane(tempsCourt), l = mediane(tempsLong);
    std::printf("page 1, 100 anomalies: %.1f ms CPU\n", c);
    std::printf("page 1, 100000 anomalies: %.1f ms CPU\n", l);
    // A ratio near 1 means page 1 costs the same whatever the length of the report.
    std::printf("page 1: ratio %.2f (target <= 2)\n", l / c);

    // Full export against the CSV dump of the same table.
    QElapsedTimer chrono;
    chrono.start();
    const double enfants = cpuEnfants();
    QProcess sqlite;
    // The dump goes straight to a file, so its output is not held in the QProcess buffers.
    sqlite.setStandardOutputFile(dossier.filePath(QStringLiteral("dump.csv")));
    sqlite.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-csv"), long_, QStringLiteral("SELECT * FROM anomalies")});
    if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed\n");
        return 1;
    }
    const double referenceMur = chrono.nsecsElapsed() / 1e6;
    const double reference = cpuEnfants() - enfants;

    // The report is opened before the timing starts, so both exports measure only the output.
    Rapport rapport(definitionRapport(GenreRapport::Anomalies), long_, QString(),
                    QStringLiteral("(Toutes les communes)"));
    if (!rapport.ouvrir()) {
        std::fprintf(stderr, "%s\n", qPrintable(rapport.erreur()));
        return 1;
    }
    chrono.restart();
    const double debut = cpuProcessus();
    const QString pdf = dossier.filePath(QStringLiteral("anomalies.pdf"));
    const ResultatTirage resultat = exporterPdf(pdf, rapport, QDate::currentDate(), {});
    const double export_ = cpuProcessus() - debut;
    const double exportMur = chrono.nsecsElapsed() / 1e6;
    // Any end other than Termine is treated as a failure, and its error text is printed.
    if (resultat.fin != FinTirage::Termine) {
        std::fprintf(stderr, "%s\n", qPrintable(resultat.erreur));
        return 1;
    }
    std::printf("sqlite3 -csv, 100000 anomalies: %.0f ms CPU (%.0f ms elapsed)\n", reference,
                referenceMur);
    std::printf("PDF export, 100000 anomalies: %.0f ms CPU (%.0f ms elapsed), %d pages, "
                "%lld bytes\n",
                export_, exportMur, resultat.pages, QFileInfo(pdf).size());
    // The same rows into a workbook.
    const double debutClasseur = cpuProcessus();
    // The workbook reuses the same opened Rapport, after the PDF export.
    const ResultatTirage classeur = exporterClasseur(
        dossier.filePath(QStringLiteral("anomalies.xlsx")), rapport, {});
    const double tempsClasseur = cpuProcessus() - debutClasseur;
    if (classeur.fin != FinTirage::Termine) {
        std::fprintf(stderr, "%s\n", qPrintable(classeur.erreur));
        return 1;
    }
    std::printf("xlsx export, 100000 anomalies: %.0f ms CPU, %lld bytes\n", tempsClasseur,
                QFileInfo(dossier.filePath(QStringLiteral("anomalies.xlsx"))).size());
    // Both ratios compare this program's CPU time against that of the sqlite3 dump child.
    std::printf("xlsx: ratio %.1f (target <= 5)\n", tempsClasseur / reference);
    std::printf("rapports: ratio %.1f (target <= 20)\n", export_ / reference);
    return 0;
}
