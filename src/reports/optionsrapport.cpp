// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/optionsrapport.h"

// Each mode maps to the report of the same name; the return after the switch is reached only by a
// value outside the three enumerators.
GenreRapport genreRapport(ModeListe mode)
{
    switch (mode) {
    case ModeListe::Communes:
        return GenreRapport::Communes;
    case ModeListe::Anomalies:
        return GenreRapport::Anomalies;
    case ModeListe::Pacific:
        return GenreRapport::Pacific;
    }
    return GenreRapport::Communes;
}

QString litteralFormule(const QString& texte)
{
    // A quote inside is doubled before the outer quotes are added, so l'eau becomes 'l''eau' and
    // the formula reads back the same text.
    QString double_ = texte;
    double_.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + double_ + QLatin1Char('\'');
}

QString formuleCommune(ModeListe mode, const QString& numero)
{
    QString champ;
    // The field compared depends on the mode's table; startswith keeps every row whose number
    // begins with the given text, so a shorter number matches several communes.
    switch (mode) {
    case ModeListe::Communes:
        champ = QStringLiteral("{villes.numero}");
        break;
    case ModeListe::Anomalies:
        champ = QStringLiteral("{anomalies.numero}");
        break;
    case ModeListe::Pacific:
        champ = QStringLiteral("{Ano_Descr.IDENTIFIANT}");
        break;
    }
    return champ + QStringLiteral(" startswith ") + litteralFormule(numero);
}

QString sousTitreCommune(const QString& nom, const QString& numero)
{
    return nom + QStringLiteral(" (") + numero + QLatin1Char(')');
}

namespace {
QString dateFormule(QDate date)
{
    // The year is padded to four digits and the month and day to two, always at midnight: month 3
    // is written 03.
    return QStringLiteral("DateTime (%1, %2, %3, 00, 00, 00)")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}
} // namespace

QString formulePeriode(QDate debut, QDate fin)
{
    return QStringLiteral("{plans.date} in ") + dateFormule(debut) + QStringLiteral(" to ") +
           dateFormule(fin);
}

QString sousTitrePeriode(QDate debut, QDate fin)
{
    return QStringLiteral("(plans vérifiés entre le ") + texteDate(debut) +
           QStringLiteral(" et le ") + texteDate(fin) + QLatin1Char(')');
}
