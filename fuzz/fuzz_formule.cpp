// SPDX-License-Identifier: GPL-3.0-or-later
// The selection formulas of the reports: any text is read or refused with its reason, and
// a formula built for any commune number or any period reads back as what it was built
// from.
#include "commun.h"
#include "reports/formule.h"
#include "reports/optionsrapport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    const QString texte =
        QString::fromUtf8(reinterpret_cast<const char*>(octets), qsizetype(taille));
    const FormuleLue lue = lireFormule(texte);
    FUZZ_VERIFIER(lue.valide == lue.erreur.isEmpty());

    // The input as a commune number typed by the user.
    for (const ModeListe mode : {ModeListe::Communes, ModeListe::Anomalies, ModeListe::Pacific}) {
        const FormuleLue commune = lireFormule(formuleCommune(mode, texte));
        FUZZ_VERIFIER(commune.valide);
        FUZZ_VERIFIER(commune.selection.genre == Selection::Genre::Prefixe);
        FUZZ_VERIFIER(commune.selection.prefixe == texte);
    }

    // The first bytes as a period.
    if (taille >= 6) {
        const QDate debut = QDate(1900, 1, 1).addDays(octets[0] | octets[1] << 8 | (octets[2] & 0x7f) << 16);
        const QDate fin = QDate(1900, 1, 1).addDays(octets[3] | octets[4] << 8 | (octets[5] & 0x7f) << 16);
        if (debut.year() <= 9999 && fin.year() <= 9999) {
            const FormuleLue periode = lireFormule(formulePeriode(debut, fin));
            FUZZ_VERIFIER(periode.valide);
            FUZZ_VERIFIER(periode.selection.genre == Selection::Genre::Periode);
            FUZZ_VERIFIER(periode.selection.debut == debut);
            FUZZ_VERIFIER(periode.selection.fin == fin);
        }
    }
    return 0;
}
