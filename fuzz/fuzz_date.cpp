// SPDX-License-Identifier: GPL-3.0-or-later
// The date checks on any text typed as a verification date.
#include "app/verification.h"
#include "commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    const QString texte =
        QString::fromUtf8(reinterpret_cast<const char*>(octets), qsizetype(taille));
    const QDate date = Verification::lireDate(texte);
    const Verification::EtatDate etat = Verification::verifierDate(texte);
    // A date read is a real day; the check agrees with the reader.
    if (date.isValid())
        FUZZ_VERIFIER(etat != Verification::EtatDate::Invalide &&
                      etat != Verification::EtatDate::Vide);
    else
        FUZZ_VERIFIER(etat == Verification::EtatDate::Invalide ||
                      etat == Verification::EtatDate::Vide);
    // An accepted date is exactly dd/mm/yyyy and means the day it shows.
    if (etat == Verification::EtatDate::Valide) {
        FUZZ_VERIFIER(texte.size() == 10);
        FUZZ_VERIFIER(date == QDate::fromString(texte, QStringLiteral("dd/MM/yyyy")));
        FUZZ_VERIFIER(date.toString(QStringLiteral("dd/MM/yyyy")) == texte);
    }
    FUZZ_VERIFIER((etat == Verification::EtatDate::Vide) == texte.isEmpty());
    return 0;
}
