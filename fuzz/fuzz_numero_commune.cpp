// The commune-number rule on any text typed or pasted as a commune number.
#include "app/verification.h"
#include "commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    const QString texte =
        QString::fromUtf8(reinterpret_cast<const char*>(octets), qsizetype(taille));
    const bool accepte = Verification::numeroCommuneAcceptable(texte);
    const QString numero = texte.trimmed();
    if (accepte) {
        // Five characters at least: a Corsican "2A"/"2B" prefix, or digits only.
        FUZZ_VERIFIER(numero.size() >= 5);
        const bool corse = numero.startsWith(QLatin1String("2A"), Qt::CaseInsensitive) ||
                           numero.startsWith(QLatin1String("2B"), Qt::CaseInsensitive);
        if (!corse)
            for (const QChar c : numero)
                FUZZ_VERIFIER(c >= u'0' && c <= u'9');
    }
    // Blanks around the number change nothing.
    FUZZ_VERIFIER(Verification::numeroCommuneAcceptable(numero) == accepte);
    FUZZ_VERIFIER(Verification::numeroCommuneAcceptable(QLatin1Char(' ') + texte + u'\t') ==
                  accepte);
    return 0;
}
