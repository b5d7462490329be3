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

bool finDeJour(const QString& texte)
{
    return texte.size() == 10 || texte.at(10) == QLatin1Char(' ') || texte.at(10) == QLatin1Char('T');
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
    const QString c = serveur ? QStringLiteral("CAST(%1 AS TEXT)").arg(colonne)
                              : QStringLiteral("trim(%1)").arg(colonne);
    const QString t = serveur ? QStringLiteral("btrim(%1)").arg(c) : c;
    return QStringLiteral("(CASE WHEN substr(%1, 3, 1) = '/' AND substr(%1, 6, 1) = '/' "
                          "THEN substr(%1, 7, 4) || '-' || substr(%1, 4, 2) || '-' || "
                          "substr(%1, 1, 2) ELSE %1 END)")
        .arg(t);
}
