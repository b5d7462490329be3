// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as the database's address, and a password set in it in each form a user may
// type (after "user:" in a URI, as a password parameter in any letter case, as a libpq
// key=value pair, quoted or not): the address as shown never holds the password, the
// address is known to hold one, and taking the password out twice changes nothing.
#include "commun.h"
#include "data/adresse.h"

#include <QStringList>

namespace
{

QString sans(QString texte, const QString& caracteres)
{
    for (const QChar c : caracteres)
        texte.remove(c);
    return texte;
}

// "password" with the letter case chosen by the bits of `casse`.
QString cle(unsigned casse)
{
    QString mot = QStringLiteral("password");
    for (int i = 0; i < mot.size(); ++i)
        if (casse & (1u << i))
            mot[i] = mot[i].toUpper();
    return mot;
}

// A server's scheme as a user may mistype it: either name, two slashes, one or none, the
// letter case chosen by the bits of `casse`.
QString schema(unsigned choix, unsigned casse)
{
    static const char* const schemas[] = {"postgresql://", "postgres://", "postgresql:/",
                                          "postgres:/",    "postgresql:", "postgres:"};
    QString s = QString::fromLatin1(schemas[choix % 6]);
    for (int i = 0; i < s.size(); ++i)
        if (casse & (1u << (i % 8)))
            s[i] = s[i].toUpper();
    return s;
}

// Begins like a server's address: never taken for a file's path.
bool commeServeur(const QString& texte)
{
    const QString t = texte.trimmed();
    return t.startsWith(QLatin1String("postgresql:"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("postgres:"), Qt::CaseInsensitive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    Fuzz::initialiser();
    if (taille < 2)
        return 0;
    const unsigned forme = octets[0] % 4;
    const unsigned choixSchema = octets[0] / 4;
    const unsigned casse = octets[1];
    const QString texte =
        QString::fromUtf8(reinterpret_cast<const char*>(octets + 2), qsizetype(taille - 2));

    // Any text: shown without crashing, its password taken out once for all.
    const QString une = Adresse::sansMotDePasse(texte);
    FUZZ_VERIFIER(Adresse::sansMotDePasse(une) == une);
    const QString affiche = Adresse::nomAffichable(texte);
    // What begins like a server's address is one, and is shown without any password.
    if (commeServeur(texte)) {
        FUZZ_VERIFIER(Adresse::estServeur(texte));
        FUZZ_VERIFIER(!Adresse::contientMotDePasse(affiche));
    }

    // The text cut in three: what comes before the password, the password, what follows.
    const QStringList parts = texte.split(QChar(1));
    if (parts.size() < 3)
        return 0;
    // The password ends with a mark nothing else writes, looked for in what is shown: the
    // rest of the password could be spelt by the address or the message around it.
    const QString marque = QStringLiteral("\u00a7secret\u00a7");
    QString avant = parts.at(0), secret = parts.at(1) + marque, apres = parts.at(2);
    QString adresse;
    switch (forme) {
    case 0: // postgresql://user:secret@host..., or a mistyped scheme
        avant = sans(avant, QStringLiteral("@:/?#"));
        secret = sans(secret, QStringLiteral("?"));
        apres = sans(apres, QStringLiteral("@"));
        adresse = schema(choixSchema, casse) + avant + QLatin1Char(':') + secret +
                  QLatin1Char('@') + apres;
        break;
    case 1: // postgresql://host/db?...&Password=secret&..., or a mistyped scheme
        avant = sans(avant, QStringLiteral("?#"));
        secret = sans(secret, QStringLiteral("&#"));
        apres = sans(apres, QStringLiteral("#"));
        adresse = schema(choixSchema, casse) + avant + QLatin1Char('?') + cle(casse) +
                  QLatin1Char('=') + secret + QLatin1Char('&') + apres;
        break;
    case 2: { // host=h password = 'sec\'ret' dbname=db
        QString cite = secret;
        cite.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        cite.replace(QLatin1Char('\''), QLatin1String("\\'"));
        avant = sans(avant, QStringLiteral(":"));
        adresse = avant + QStringLiteral(" ") + cle(casse) + QStringLiteral(" = '") + cite +
                  QStringLiteral("' ") + apres;
        break;
    }
    default: // host=h password=secret dbname=db
        avant = sans(avant, QStringLiteral(":"));
        secret = secret.simplified().remove(QLatin1Char(' ')).remove(QLatin1Char('\''));
        adresse = avant + QStringLiteral(" ") + cle(casse) + QLatin1Char('=') + secret +
                  QLatin1Char(' ') + apres;
        break;
    }
    if (avant.contains(marque) || apres.contains(marque))
        return 0;
    FUZZ_VERIFIER(Adresse::contientMotDePasse(adresse));
    FUZZ_VERIFIER(!Adresse::nomAffichable(adresse).contains(marque));
    const QString sansSecret = Adresse::sansMotDePasse(adresse);
    FUZZ_VERIFIER(!sansSecret.contains(marque));
    FUZZ_VERIFIER(Adresse::sansMotDePasse(sansSecret) == sansSecret);
    if (Adresse::estServeur(adresse)) {
        // Refused before anything reads it, the message naming the address without it.
        const Ecriture<> preparee = Adresse::preparerConnexion(adresse, QStringLiteral("fuzz"));
        FUZZ_VERIFIER(!preparee && !preparee.erreur().contains(marque));
    }
    return 0;
}
