// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard, in CPU time: opening it on 35,000 communes, 300,000 plans and 1,000,000
// anomalies (figures read, charts and table drawn) against the sqlite3 shell running the same
// aggregate statements on the same file.
#include "mesure.h"

#include "common/contexte.h"
#include "data/basedonnees.h"
#include "data/tableau.h"
#include "statistics/frmtableaubord.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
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

constexpr int Communes = 35000;
constexpr int Plans = 300000;
constexpr int Anomalies = 1000000;

QString numeroCommune(int i)
{
    return QStringLiteral("%1").arg(10000 + i, 5, 10, QLatin1Char('0'));
}

// Plans over this year and the last, one in twenty stored dd/mm/yyyy; a few communes hold
// most of the plans.
bool remplir(const QString& chemin)
{
    if (!BaseDonnees::creer(chemin))
        return false;
    bool ok = true;
    {
        QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                      QStringLiteral("bench"));
        base.setDatabaseName(chemin);
        ok = base.open() && base.transaction();
        QRandomGenerator hasard(20261213);
        QSqlQuery ville(base);
        ok = ok && ville.prepare(QStringLiteral("INSERT INTO villes VALUES (?, ?, 0, 0, 0)"));
        for (int i = 0; ok && i < Communes; ++i) {
            ville.bindValue(0, numeroCommune(i));
            ville.bindValue(1, QStringLiteral("Commune %1").arg(i));
            ok = ville.exec();
        }
        const QDate premier(QDate::currentDate().year() - 1, 1, 1);
        QSqlQuery plan(base);
        ok = ok && plan.prepare(QStringLiteral("INSERT INTO plans VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; ok && i < Plans; ++i) {
            const int r = int(hasard.bounded(Communes));
            const int commune = (r * r) / Communes; // skewed towards the first communes
            const QDate jour = premier.addDays(hasard.bounded(730));
            plan.bindValue(0, numeroCommune(commune) + QStringLiteral("AB%1").arg(i, 7, 10, QLatin1Char('0')));
            plan.bindValue(1, i % 20 == 0 ? jour.toString(QStringLiteral("dd/MM/yyyy"))
                                          : jour.toString(Qt::ISODate));
            plan.bindValue(2, numeroCommune(commune));
            plan.bindValue(3, QStringLiteral("Vérificateur %1").arg(hasard.bounded(40)));
            plan.bindValue(4, int(hasard.bounded(7)) - 3 > 0 ? int(hasard.bounded(8)) : 0);
            ok = plan.exec();
        }
        QSqlQuery anomalie(base);
        ok = ok && anomalie.prepare(QStringLiteral("INSERT INTO anomalies VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; ok && i < Anomalies; ++i) {
            const QString commune = numeroCommune(i % Communes);
            anomalie.bindValue(0, commune + QStringLiteral("-%1").arg(i / Communes + 1, 5, 10, QLatin1Char('0')));
            anomalie.bindValue(1, QStringLiteral("Commune %1").arg(i % Communes));
            anomalie.bindValue(2, commune + QStringLiteral("AB%1").arg(i % Plans, 7, 10, QLatin1Char('0')));
            anomalie.bindValue(3, premier.addDays(i % 730).toString(Qt::ISODate));
            anomalie.bindValue(4, QStringLiteral("Vérificateur %1").arg(i % 40));
            anomalie.bindValue(5, commune);
            ok = anomalie.exec();
        }
        ok = ok && base.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

// The statements of the dashboard with their values written in, for the shell.
QString scriptShell(const DemandeTableau& demande)
{
    QString script;
    for (const RequeteTableau& r : SourceTableau::requetes(demande, false)) {
        QString texte;
        qsizetype valeur = 0;
        for (const QChar c : r.texte) {
            if (c != QLatin1Char('?')) {
                texte += c;
                continue;
            }
            QString v = r.valeurs.value(valeur++).toString();
            v.replace(QLatin1Char('\''), QStringLiteral("''"));
            texte += QLatin1Char('\'') + v + QLatin1Char('\'');
        }
        script += texte + QStringLiteral(";\n");
    }
    return script;
}

double reference(const QString& chemin, const QString& script)
{
    const double avant = cpuEnfants();
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-batch"), chemin});
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0)
        return -1;
    return cpuEnfants() - avant;
}

// The dashboard opened on the file and drawn into an image: what the user waits for.
double tableau(const QString& chemin, qint64* plans)
{
    Contexte contexte;
    contexte.config.cheminBase = chemin;
    if (!contexte.base.ouvrir(chemin))
        return -1;
    const double debut = cpuProcessus();
    frmTableauBord fenetre(contexte, {});
    fenetre.resize(1100, 820);
    QImage image(fenetre.size(), QImage::Format_ARGB32_Premultiplied);
    fenetre.render(&image);
    const double temps = cpuProcessus() - debut;
    *plans = fenetre.donnees().total.plans;
    return temps;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("planorama.mdb"));
    QElapsedTimer chrono;
    chrono.start();
    if (!remplir(chemin)) {
        std::fprintf(stderr, "cannot build the test database\n");
        return 1;
    }
    std::printf("database: %d communes, %d plans, %d anomalies, built in %.1f s\n", Communes,
                Plans, Anomalies, chrono.nsecsElapsed() / 1e9);

    // The dashboard opens on this year for all communes.
    const QString script = scriptShell(TableauBord::anneeDe(QDate::currentDate()));
    qint64 plans = 0;
    // Once each first, so that both read a file the system already holds in memory.
    if (reference(chemin, script) < 0 || tableau(chemin, &plans) < 0) {
        std::fprintf(stderr, "sqlite3 or the dashboard failed\n");
        return 1;
    }
    std::vector<double> shell, fenetre;
    for (int i = 0; i < 5; ++i) {
        shell.push_back(reference(chemin, script));
        fenetre.push_back(tableau(chemin, &plans));
    }
    const double s = mediane(shell), f = mediane(fenetre);
    std::printf("sqlite3, the same aggregates: %.0f ms CPU\n", s);
    std::printf("dashboard opened and drawn (%lld plans this year): %.0f ms CPU\n", plans, f);
    std::printf("tableau: ratio %.2f (target <= 2)\n", f / s);
    return 0;
}
