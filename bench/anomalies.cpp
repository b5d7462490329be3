// SPDX-License-Identifier: GPL-3.0-or-later
// The anomaly files window on a folder of 100,000 names (100 communes, two extensions):
// the time the window takes to list and filter one commune's files, against
// `find FOLDER -maxdepth 1 -name PATTERN | sort` on the same folder.

#include "mesure.h"

#include "anomalies/frmanomalies.h"
#include "common/contexte.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using Mesure::mediane;

namespace {

// 100 communes, 500 anomalies each and two extensions give the 100,000 files of the folder.
constexpr int Communes = 100;
constexpr int AnomaliesParCommune = 500;
constexpr int Tours = 9;

// Index i gives a five-character number: i = 0 gives "35001" and i = 99 gives "35100".
QString numeroCommune(int i)
{
    return QStringLiteral("35%1").arg(i + 1, 3, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is forced only when none is set, so the window can be built without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QTemporaryDir racine;
    if (!racine.isValid())
        return 1;
    const QString dossier = racine.filePath(QStringLiteral("anomalies"));
    QDir().mkpath(dossier);

    Contexte contexte;
    const QString base = racine.filePath(QStringLiteral("planorama.mdb"));
    // The database is created empty, then opened; a failure at either step ends the program with
    // code 1.
    if (!BaseDonnees::creer(base) || !contexte.base.ouvrir(base))
        return 1;
    for (int c = 0; c < Communes; ++c) {
        if (!contexte.base.ajouterCommune(numeroCommune(c), QStringLiteral("Commune %1").arg(c + 1)))
            return 1;
        for (int a = 1; a <= AnomaliesParCommune; ++a)
            for (const char* extension : {"pdf", "doc"}) {
                // Names look like "35001-00001.pdf": the commune, a five-digit anomaly number,
                // then the extension. The files stay empty, since only their names are listed.
                QFile fichier(dossier + QStringLiteral("/%1-%2.%3")
                                            .arg(numeroCommune(c))
                                            .arg(a, 5, 10, QLatin1Char('0'))
                                            .arg(QLatin1String(extension)));
                // Opening for writing creates the file, and the QFile closes it when it goes out
                // of scope.
                if (!fichier.open(QIODevice::WriteOnly))
                    return 1;
            }
    }
    contexte.config.dossierAnomalies = dossier;
    contexte.config.extensionOuvrir = QStringLiteral("doc");
    contexte.config.extensionImprimer = QStringLiteral("pdf");
    std::printf("folder: %d files\n", Communes * AnomaliesParCommune * 2);

    // The combo boxes are found by object name, so those names must match the ones frmAnomalies
    // gives them.
    frmAnomalies fenetre(contexte, numeroCommune(0));
    auto* communes = fenetre.findChild<QComboBox*>(QStringLiteral("cboInsee_0"));
    auto* types = fenetre.findChild<QComboBox*>(QStringLiteral("cboType"));
    // The print files alone: one pattern, as find takes it.
    types->setCurrentIndex(2);

    QList<double> tempsFenetre;
    QList<double> tempsFind;
    qsizetype nombreFenetre = 0;
    qsizetype nombreFind = 0;
    for (int tour = 0; tour < Tours; ++tour) {
        // Tours 0 to 8 pick indexes 10, 17, ..., 66. These all lie within the 100 communes, and
        // each differs from the index before it, so every change of selection makes the window
        // list again.
        const int commune = 10 + tour * 7;
        QElapsedTimer chrono;
        chrono.start();
        // Only the change of commune is timed, since that is when the window lists the folder and
        // filters it.
        communes->setCurrentIndex(commune);
        tempsFenetre << chrono.nsecsElapsed() / 1e6;
        nombreFenetre = fenetre.fichiers().size();

        // The pattern uses the same index as the combo box: index 10 gives "35011*.pdf".
        const QString motif = numeroCommune(commune) + QStringLiteral("*.pdf");
        QProcess find;
        chrono.restart();
        // The folder and the pattern reach the shell as $1 and $2, so neither is parsed as shell
        // text; the extra "sh" fills $0.
        find.start(QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("find \"$1\" -maxdepth 1 -name \"$2\" | sort"),
                    QStringLiteral("sh"), dossier, motif});
        if (!find.waitForFinished(60000))
            return 1;
        const QByteArray sortie = find.readAllStandardOutput();
        tempsFind << chrono.nsecsElapsed() / 1e6;
        // find prints one path per line, so the line count is the number of files found.
        nombreFind = sortie.count('\n');
    }
    // Only the last tour's counts are compared; with this data each should be 500 print files.
    if (nombreFenetre != nombreFind) {
        std::printf("different counts: window %lld, find %lld\n", qlonglong(nombreFenetre),
                    qlonglong(nombreFind));
        return 1;
    }
    const double fenetreMs = mediane(tempsFenetre);
    const double findMs = mediane(tempsFind);
    std::printf("window: listing and filtering of one commune (%lld files): %.1f ms (median of %d)\n",
                qlonglong(nombreFenetre), fenetreMs, Tours);
    std::printf("find | sort on the same folder: %.1f ms (median of %d)\n", findMs, Tours);
    std::printf("anomalies: ratio %.2f (target <= 2)\n", fenetreMs / findMs);
    return 0;
}
