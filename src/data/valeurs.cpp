// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/valeurs.h"

#include "data/dates.h"

#include <QDateTime>
#include <cmath>
#include <limits>

QString valeurTexte(const QVariant& valeur)
{
    // Both a Null value and an invalid QVariant give the null QString.
    if (valeur.isNull() || !valeur.isValid())
        return QString();
    return valeur.toString();
}

qint32 valeurCompteur(const QVariant& valeur)
{
    if (valeur.isNull() || !valeur.isValid())
        return 0;
    double nombre = 0;
    // Numeric types convert directly, and Bool gives 1 or 0. Every other type, text included, goes
    // through the reading of its leading number.
    switch (valeur.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        nombre = valeur.toDouble();
        break;
    default: {
        // The leading number: blanks anywhere in it, one sign in front, digits and one
        // decimal point; it ends at the first other character.
        const QString texte = valeur.toString();
        QString chiffres;
        bool signe = false, point = false, chiffre = false;
        for (const QChar c : texte) {
            if (c.isSpace())
                continue;
            // A sign counts only before any digit or point. For "+-3", the '-' ends the reading
            // with no digit seen, so the result is 0.
            if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !signe && !point && !chiffre) {
                signe = true;
                chiffres += c;
            } else if (c == QLatin1Char('.') && !point) {
                point = true;
                chiffres += c;
            } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                chiffre = true;
                chiffres += c;
            } else {
                // Example: " - 1 2.7x" skips the blanks, keeps "-12.7" and stops at 'x'. Rounding
                // then gives -13.
                break;
            }
        }
        if (!chiffre)
            return 0;
        // "5." is read as "5", and a lone "." never reaches here because no digit was seen.
        if (chiffres.endsWith(QLatin1Char('.')))
            chiffres.chop(1);
        bool ok = false;
        nombre = chiffres.toDouble(&ok);
        if (!ok)
            return 0;
    }
    }
    // A double holding NaN gives 0. Infinities fall into the clamps below.
    if (std::isnan(nombre))
        return 0;
    // Half to even, as the counters written by other programs were rounded.
    nombre = std::nearbyint(nombre);
    // Out-of-range values saturate rather than overflow: 3e9 gives 2147483647.
    if (nombre >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (nombre <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(nombre);
}

qint16 valeurCompteur16(const QVariant& valeur)
{
    const qint32 n = valeurCompteur(valeur);
    // Clamped the same way: 40000 gives 32767 and -40000 gives -32768.
    return static_cast<qint16>(qBound(qint32(std::numeric_limits<qint16>::min()), n,
                                      qint32(std::numeric_limits<qint16>::max())));
}

QDate valeurDate(const QVariant& valeur)
{
    return dateStockee(valeur);
}

QVariant texteStocke(const QString& texte)
{
    // A null QString stays a Null of text type, while an empty but non-null QString is stored as
    // empty text.
    return texte.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texte);
}

QVariant dateStockee(const QDate& date)
{
    // An invalid date is stored as a Null of text type. A valid one is stored as yyyy-MM-dd.
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd")))
                          : QVariant(QMetaType::fromType<QString>());
}
