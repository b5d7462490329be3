// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/dates.h"

#include <QDateTime>

namespace
{

// The number written by `n` digits at `debut`, or -1.
int chiffres(const QString& texte, int debut, int n)
{
    int valeur = 0;
    for (int i = debut; i < debut + n; ++i) {
        const char16_t c = texte.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        valeur = valeur * 10 + (c - u'0');
    }
    return valeur;
}

QDate jour(int annee, int mois, int j)
{
    return annee > 0 && mois > 0 && j > 0 ? QDate(annee, mois, j) : QDate();
}

// The day alone, or a time of day after it: " hh:mm" or "Thh:mm", then whatever a driver
// writes after the minutes (seconds, their fraction, a zone).
bool finDeJour(const QString& texte)
{
    if (texte.size() == 10)
        return true;
    return texte.size() >= 16 &&
           (texte.at(10) == QLatin1Char(' ') || texte.at(10) == QLatin1Char('T')) &&
           chiffres(texte, 11, 2) >= 0 && texte.at(13) == QLatin1Char(':') &&
           chiffres(texte, 14, 2) >= 0;
}

} // namespace

QDate dateStockee(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.isNull())
        return {};
    if (valeur.metaType() == QMetaType::fromType<QDate>())
        return valeur.toDate();
    if (valeur.metaType() == QMetaType::fromType<QDateTime>())
        return valeur.toDateTime().date();
    const QString texte = valeur.toString().trimmed();
    if (texte.size() < 10 || !finDeJour(texte))
        return {};
    if (texte.at(4) == QLatin1Char('-') && texte.at(7) == QLatin1Char('-'))
        return jour(chiffres(texte, 0, 4), chiffres(texte, 5, 2), chiffres(texte, 8, 2));
    if (texte.at(2) == QLatin1Char('/') && texte.at(5) == QLatin1Char('/'))
        return jour(chiffres(texte, 6, 4), chiffres(texte, 3, 2), chiffres(texte, 0, 2));
    return {};
}

QString expressionDateIso(const QString& colonne, bool serveur)
{
    // The blanks QString::trimmed() takes off in C++, but for those beyond ASCII.
    const QString t =
        serveur ? QStringLiteral("btrim(CAST(%1 AS TEXT), ' ' || chr(9) || chr(10) || chr(11) "
                                 "|| chr(12) || chr(13))")
                      .arg(colonne)
                : QStringLiteral("trim(%1, ' ' || char(9, 10, 11, 12, 13))").arg(colonne);
    // The forms dateStockee() takes: the day alone or followed by " hh:mm" or "Thh:mm".
    const auto forme = [&](const QString& jour) {
        if (serveur)
            return QStringLiteral("%1 ~ '^%2([ T][0-9]{2}:[0-9]{2}.*)?$'")
                .arg(t, QString(jour)
                            .replace(QLatin1String("D4"), QLatin1String("[0-9]{4}"))
                            .replace(QLatin1String("D2"), QLatin1String("[0-9]{2}")));
        const QString glob = QString(jour)
                                 .replace(QLatin1String("D4"), QLatin1String("[0-9][0-9][0-9][0-9]"))
                                 .replace(QLatin1String("D2"), QLatin1String("[0-9][0-9]"));
        return QStringLiteral("(%1 GLOB '%2' OR %1 GLOB '%2[ T][0-9][0-9]:[0-9][0-9]*')")
            .arg(t, glob);
    };
    // A day the calendar has, from the positions of its year, month and day in the text.
    const auto existe = [&](int an, int mois, int jour) {
        const QString a = QStringLiteral("CAST(substr(%1, %2, 4) AS INTEGER)").arg(t).arg(an);
        const QString m = QStringLiteral("CAST(substr(%1, %2, 2) AS INTEGER)").arg(t).arg(mois);
        const QString j = QStringLiteral("CAST(substr(%1, %2, 2) AS INTEGER)").arg(t).arg(jour);
        return QStringLiteral("%1 > 0 AND %2 BETWEEN 1 AND 12 AND %3 BETWEEN 1 AND (CASE WHEN %2 = 2 "
                              "THEN (CASE WHEN (%1 % 4 = 0 AND %1 % 100 <> 0) OR %1 % 400 = 0 "
                              "THEN 29 ELSE 28 END) WHEN %2 IN (4, 6, 9, 11) THEN 30 ELSE 31 END)")
            .arg(a, m, j);
    };
    const QString francais = QStringLiteral("substr(%1, 7, 4) || '-' || substr(%1, 4, 2) || '-' || "
                                            "substr(%1, 1, 2)")
                                 .arg(t);
    // Nested so that a server converts digits only once the form is known. What is no
    // date gives the empty text: in no period, equal to no day, first in order.
    return QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL "
                          "WHEN %2 THEN (CASE WHEN %3 THEN %1 ELSE '' END) "
                          "WHEN %4 THEN (CASE WHEN %5 THEN %6 ELSE '' END) ELSE '' END)")
        .arg(t, forme(QStringLiteral("D4-D2-D2")), existe(1, 6, 9), forme(QStringLiteral("D2/D2/D4")),
             existe(7, 4, 1), francais);
}
