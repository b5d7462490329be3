// SPDX-License-Identifier: GPL-3.0-or-later
// The commune-number rule on any text typed or pasted as a commune number, against a
// plain reading of the rule: digits only, or "2A"/"2B" (any case) followed by digits, the
// whole text; worth looking up once trimmed and 5 characters long at least.
#include "app/verification.h"
#include "commun.h"
#include "data/regles.h"

namespace
{

bool chiffres(QStringView texte)
{
    if (texte.isEmpty())
        return false;
    for (const QChar c : texte)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool regle(const QString& texte)
{
    if (chiffres(texte))
        return true;
    return texte.size() >= 3 && texte[0] == u'2' &&
           (texte[1] == u'A' || texte[1] == u'B' || texte[1] == u'a' || texte[1] == u'b') &&
           chiffres(QStringView(texte).sliced(2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    const QString texte =
        QString::fromUtf8(reinterpret_cast<const char*>(octets), qsizetype(taille));
    FUZZ_VERIFIER(Regles::numeroCommuneValide(texte) == regle(texte));
    const QString numero = texte.trimmed();
    const bool accepte = Verification::numeroCommuneAcceptable(texte);
    FUZZ_VERIFIER(accepte == (numero.size() >= 5 && regle(numero)));
    // Blanks around the number change nothing.
    FUZZ_VERIFIER(Verification::numeroCommuneAcceptable(QLatin1Char(' ') + texte + u'\t') ==
                  accepte);
    return 0;
}
