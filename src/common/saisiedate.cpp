// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/saisiedate.h"

#include <QRegularExpression>

std::optional<QDate> lireDateSaisie(const QString& texte)
{
    // The year has one, two or four digits, so "1/2/203" matches nothing; the two separators may
    // differ, as in "1/2.03".
    static const QRegularExpression forme(
        QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{1,2}|\\d{4})$"));
    const QRegularExpressionMatch m = forme.match(texte.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int jour = m.captured(1).toInt();
    const int mois = m.captured(2).toInt();
    int annee = m.captured(3).toInt();
    // Counted on the typed digits, not on the value: "03" becomes 2003 and "45" becomes 1945,
    // while "2003" stays as it is.
    if (m.captured(3).size() <= 2)
        annee += annee < 30 ? 2000 : 1900;
    else if (annee < 100)
        return std::nullopt; // "0003" is no year anybody means
    // QDate checks that the day exists, so 29/02/2003 fails here.
    const QDate date(annee, mois, jour);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString texteDate(QDate date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}
