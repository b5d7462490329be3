// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/nombres.h"

#include <QLocale>

namespace {

bool estChiffre(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

double nombreEnTete(const QString& texte)
{
    const qsizetype n = texte.size();
    qsizetype i = 0;
    while (i < n && (texte[i] == u' ' || texte[i] == u'\t'))
        ++i;
    // Starts as "0" so that each side of the point gets a digit: "-.5" builds "-0.50" and "12."
    // builds "012.0", both read by the C locale whatever the user's.
    QString nombre = QStringLiteral("0");
    if (i < n && (texte[i] == u'+' || texte[i] == u'-'))
        nombre.prepend(texte[i++]);
    qsizetype debut = i;
    while (i < n && estChiffre(texte[i]))
        ++i;
    bool chiffres = i > debut;
    nombre.append(QStringView(texte).sliced(debut, i - debut));
    if (i < n && texte[i] == u'.') {
        debut = ++i;
        while (i < n && estChiffre(texte[i]))
            ++i;
        chiffres = chiffres || i > debut;
        nombre.append(u'.').append(QStringView(texte).sliced(debut, i - debut)).append(u'0');
    }
    // A sign or a point without digits gives 0; reading stops at the first other character, so
    // "1e5" gives 1 and "3,5" gives 3.
    if (!chiffres)
        return 0;
    bool ok = false;
    const double valeur = QLocale::c().toDouble(nombre, &ok);
    return ok ? valeur : 0;
}
