// SPDX-License-Identifier: GPL-3.0-or-later
// The copy of a file database: the program's online backup of a database of 300,000 plans
// and 1,000,000 anomalies against the sqlite3 shell's ".backup" of the same file, in CPU
// time (wall time shown beside it), and the quick check made at each opening.
//   bench_sauvegarde [--echelle F]   F scales the numbers of rows (0.1: a tenth)
#include "mesure.h"

#include "data/basedonnees.h"
#include "data/sauvegardes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using Mesure::cpuEnfants;
using Mesure::cpuProcessus;
using Mesure::mediane;

namespace
{

bool remplir(const QString& chemin, int plans, int anomalies)
{
    if (!BaseDonnees::creer(chemin))
        return false;
    sqlite3* base = nullptr;
    if (sqlite3_open(QFile::encodeName(chemin).constData(), &base) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(base, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* plan = nullptr;
    sqlite3_stmt* anomalie = nullptr;
    ok = ok && sqlite3_prepare_v2(base, "INSERT INTO plans VALUES (?, '2026-03-14', ?, 'Dupont', 3)",
                                  -1, &plan, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(base,
                                  "INSERT INTO anomalies VALUES (?, 'Saint-Martin-de-Ré', ?, "
                                  "'2026-03-14', 'Dupont', ?)",
                                  -1, &anomalie, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < plans; ++i) {
        const QByteArray commune = QByteArray::number(10000 + i % 3000);
        const QByteArray nom = commune + "A" + QByteArray::number(i).rightJustified(7, '0');
        sqlite3_bind_text(plan, 1, nom.constData(), int(nom.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(plan, 2, commune.constData(), int(commune.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(plan) == SQLITE_DONE;
        sqlite3_reset(plan);
    }
    for (int i = 0; ok && i < anomalies; ++i) {
        const int p = i % qMax(1, plans);
        const QByteArray commune = QByteArray::number(10000 + p % 3000);
        const QByteArray numero = commune + "-" + QByteArray::number(i).rightJustified(7, '0');
        const QByteArray nom = commune + "A" + QByteArray::number(p).rightJustified(7, '0');
        sqlite3_bind_text(anomalie, 1, numero.constData(), int(numero.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(anomalie, 2, nom.constData(), int(nom.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(anomalie, 3, commune.constData(), int(commune.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(anomalie) == SQLITE_DONE;
        sqlite3_reset(anomalie);
    }
    sqlite3_finalize(plan);
    sqlite3_finalize(anomalie);
    ok = ok && sqlite3_exec(base, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(base);
    return ok;
}

struct Temps {
    double cpu;
    double mur;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    double echelle = 1.0;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--echelle") == 0)
            echelle = QByteArray(argv[i + 1]).toDouble();
    if (echelle <= 0)
        echelle = 1.0;
    const int plans = int(300000 * echelle);
    const int anomalies = int(1000000 * echelle);

    QTemporaryDir dossier;
    const QString base = dossier.filePath(QStringLiteral("planorama.mdb"));
    if (!remplir(base, plans, anomalies)) {
        std::fprintf(stderr, "sauvegarde: the database cannot be filled\n");
        return 1;
    }
    std::printf("base: %d plans, %d anomalies, %.1f Mo\n", plans, anomalies,
                QFileInfo(base).size() / 1e6);

    const QString copies = dossier.filePath(QStringLiteral("copies"));
    std::vector<double> programmeCpu, programmeMur, shellCpu, shellMur, controleMur, controleCpu;
    for (int essai = 0; essai < 3; ++essai) {
        QDir(copies).removeRecursively();
        QElapsedTimer montre;
        montre.start();
        double avant = cpuProcessus();
        const Ecriture<QString> copie = Sauvegardes::copier(base, copies, true);
        programmeCpu.push_back(cpuProcessus() - avant);
        programmeMur.push_back(montre.elapsed());
        if (!copie) {
            std::fprintf(stderr, "sauvegarde: %s\n", qPrintable(copie.erreur()));
            return 1;
        }

        const QString sortie = dossier.filePath(QStringLiteral("shell.mdb"));
        QFile::remove(sortie);
        montre.restart();
        avant = cpuEnfants();
        const int code = QProcess::execute(QStringLiteral("sqlite3"),
                                           {base, QStringLiteral(".backup '%1'").arg(sortie)});
        shellCpu.push_back(cpuEnfants() - avant);
        shellMur.push_back(montre.elapsed());
        if (code != 0) {
            std::fprintf(stderr, "sauvegarde: the sqlite3 shell failed\n");
            return 1;
        }

        montre.restart();
        avant = cpuProcessus();
        const QString defaut = Sauvegardes::defaut(base);
        controleCpu.push_back(cpuProcessus() - avant);
        controleMur.push_back(montre.elapsed());
        if (!defaut.isEmpty()) {
            std::fprintf(stderr, "sauvegarde: the check fails: %s\n", qPrintable(defaut));
            return 1;
        }
    }
    const double programme = mediane(programmeCpu);
    const double shell = mediane(shellCpu);
    std::printf("copy of the program: %.0f ms CPU, %.0f ms wall\n", programme, mediane(programmeMur));
    std::printf("sqlite3 .backup:     %.0f ms CPU, %.0f ms wall\n", shell, mediane(shellMur));
    std::printf("quick check at opening: %.0f ms CPU, %.0f ms wall\n", mediane(controleCpu),
                mediane(controleMur));
    std::printf("sauvegarde: ratio %.2f (target <= 1.5)\n", programme / qMax(1.0, shell));
    return 0;
}
