// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of an anomaly file: any bytes, under any of the names an anomaly file may
// carry, are read and drawn or refused with a reason; never a crash, a hang or a page
// larger than asked.
//
// Input: the first byte chooses the file's extension, the rest is the file.
#include "commun.h"
#include "anomalies/apercu.h"

#include <QGuiApplication>

namespace {
const char* const Extensions[] = {"pdf", "png", "jpg", "tif", "txt", "doc", ""};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    if (taille == 0)
        return 0;
    const char* extension = Extensions[octets[0] % std::size(Extensions)];
    QString nom = QStringLiteral("35238-00001");
    if (*extension)
        nom += QLatin1Char('.') + QLatin1String(extension);
    const QString chemin = Fuzz::fichier(nom, octets + 1, taille - 1);

    // No time given: a file just written is judged as it stands.
    const DocumentApercu::Ouverture ouverture =
        DocumentApercu::ouvrir(QFile::encodeName(chemin), {}, QDateTime());
    FUZZ_VERIFIER(ouverture.refus != RefusApercu::Annule);
    FUZZ_VERIFIER(ouverture.refus != RefusApercu::EnEcriture);
    FUZZ_VERIFIER((ouverture.refus == RefusApercu::Aucun) == bool(ouverture.document));
    if (!ouverture.document) {
        FUZZ_VERIFIER(!ouverture.message().isEmpty());
        FUZZ_VERIFIER(taille > 1 || ouverture.refus == RefusApercu::Vide);
        return 0;
    }
    const DocumentApercu& document = *ouverture.document;
    FUZZ_VERIFIER(document.nombrePages() >= 1);
    if (document.genre() == GenreApercu::Texte) {
        FUZZ_VERIFIER(document.texte().size() <= DocumentApercu::TexteMax);
        return 0;
    }
    const QSize cadre(96, 72);
    for (const int page : {0, document.nombrePages() - 1}) {
        for (const ZoomApercu zoom : {ZoomApercu::Page, ZoomApercu::Largeur}) {
            const DessinApercu dessin = document.dessiner(page, cadre, zoom);
            FUZZ_VERIFIER(dessin.image.isNull() != dessin.message.isEmpty());
            if (dessin.image.isNull())
                continue;
            FUZZ_VERIFIER(dessin.image.width() <= cadre.width());
            if (zoom == ZoomApercu::Page)
                FUZZ_VERIFIER(dessin.image.height() <= cadre.height());
            FUZZ_VERIFIER(qMax(dessin.image.width(), dessin.image.height()) <=
                          DocumentApercu::CoteMax);
        }
    }
    return 0;
}
