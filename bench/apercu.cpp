// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's first page of a typical anomaly file (an A3 folio of a network plan: a
// few thousand strokes, a few hundred labels, the anomaly ringed in red, a title block),
// read and drawn at the pane's size, in CPU time against `pdftoppm` drawing the same page
// at the same size.

#include "mesure.h"

#include "anomalies/apercu.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using Mesure::cpuEnfants;
using Mesure::cpuProcessus;
using Mesure::mediane;

namespace {

constexpr int Tours = 9;
// The pane beside the list, as the window opens.
const QSize Cadre(600, 450);

void dessinerFolio(const QString& chemin)
{
    QPdfWriter ecrivain(chemin);
    ecrivain.setPageSize(QPageSize(QPageSize::A3));
    ecrivain.setPageOrientation(QPageLayout::Landscape);
    ecrivain.setResolution(300);
    ecrivain.setTitle(QStringLiteral("35238-00042"));
    QPainter peintre(&ecrivain);
    const QRect page = peintre.viewport();
    QRandomGenerator hasard(35238);
    // Parcels and streets.
    peintre.setPen(QPen(Qt::darkGray, 2));
    for (int i = 0; i < 1500; ++i) {
        const QPoint a(hasard.bounded(page.width()), hasard.bounded(page.height()));
        peintre.drawLine(a, a + QPoint(hasard.bounded(-300, 300), hasard.bounded(-300, 300)));
    }
    // The network: long polylines of a few hundred points.
    peintre.setPen(QPen(QColor(0, 90, 200), 5));
    for (int reseau = 0; reseau < 12; ++reseau) {
        QPainterPath trace(QPointF(hasard.bounded(page.width()), hasard.bounded(page.height())));
        for (int i = 0; i < 150; ++i)
            trace.lineTo(trace.currentPosition() +
                         QPointF(hasard.bounded(-60, 60), hasard.bounded(-60, 60)));
        peintre.drawPath(trace);
    }
    // House numbers and street names.
    QFont police(QStringLiteral("DejaVu Sans"));
    police.setPixelSize(28);
    peintre.setFont(police);
    peintre.setPen(Qt::black);
    for (int i = 0; i < 400; ++i)
        peintre.drawText(QPoint(hasard.bounded(page.width()), hasard.bounded(page.height())),
                         i % 5 ? QString::number(hasard.bounded(1, 200))
                               : QStringLiteral("Rue de la Motte %1").arg(i));
    // The anomaly, ringed and commented.
    peintre.setPen(QPen(Qt::red, 10));
    peintre.drawEllipse(QRect(page.width() / 2, page.height() / 3, 500, 320));
    police.setPixelSize(60);
    peintre.setFont(police);
    peintre.drawText(QPoint(page.width() / 2 + 520, page.height() / 3 + 160),
                     QStringLiteral("Anomalie 35238-00042: cote absente"));
    // The title block.
    peintre.setPen(QPen(Qt::black, 4));
    const QRect cartouche(page.width() - 1400, page.height() - 500, 1350, 450);
    peintre.drawRect(cartouche);
    police.setPixelSize(48);
    peintre.setFont(police);
    peintre.drawText(cartouche, Qt::AlignCenter,
                     QStringLiteral("Commune de Rennes (35238)\nFolio 12 - échelle 1/200"));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    QTemporaryDir dossier;
    if (!dossier.isValid())
        return 1;
    const QString chemin = dossier.filePath(QStringLiteral("35238-00042.pdf"));
    dessinerFolio(chemin);
    const QByteArray natif = QFile::encodeName(chemin);

    // The size the pane draws the page at, which pdftoppm is given too.
    const auto premier = DocumentApercu::ouvrir(natif).document;
    if (!premier)
        return 1;
    const QSize taille = premier->dessiner(0, Cadre, ZoomApercu::Page).image.size();
    std::printf("file: %lld bytes, %d page, drawn at %dx%d\n",
                qlonglong(QFileInfo(chemin).size()), premier->nombrePages(), taille.width(),
                taille.height());

    QList<double> tempsApercu;
    QList<double> tempsPdftoppm;
    for (int tour = 0; tour < Tours; ++tour) {
        double debut = cpuProcessus();
        const auto document = DocumentApercu::ouvrir(natif).document;
        const QImage image = document ? document->dessiner(0, Cadre, ZoomApercu::Page).image
                                      : QImage();
        tempsApercu << cpuProcessus() - debut;
        if (image.size() != taille)
            return 1;

        QProcess pdftoppm;
        debut = cpuEnfants();
        pdftoppm.start(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                        QStringLiteral("1"), QStringLiteral("-scale-to-x"),
                        QString::number(taille.width()), QStringLiteral("-scale-to-y"),
                        QString::number(taille.height()), chemin,
                        dossier.filePath(QStringLiteral("page"))});
        if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0) {
            std::printf("pdftoppm failed: %s\n", pdftoppm.readAllStandardError().constData());
            return 1;
        }
        tempsPdftoppm << cpuEnfants() - debut;
    }
    const double apercuMs = mediane(tempsApercu);
    const double pdftoppmMs = mediane(tempsPdftoppm);
    std::printf("preview: file read and first page drawn: %.1f ms CPU (median of %d)\n",
                apercuMs, Tours);
    std::printf("pdftoppm, the same page at the same size: %.1f ms CPU (median of %d)\n",
                pdftoppmMs, Tours);
    std::printf("apercu: ratio %.2f (target <= 1.5)\n", apercuMs / pdftoppmMs);
    return 0;
}
