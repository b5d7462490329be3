// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/calendrier.h"

#include <QtGlobal>
#include <array>

// An invalid date opens on 1 January 1900. A year outside 1900–2100 is clamped while the month and
// day are kept, then the day is clamped to the month. For example, 29/02/2104 becomes 29/02/2100,
// then 28/02/2100, since 2100 is not a leap year.
Calendrier::Calendrier(QDate date)
{
    if (!date.isValid())
        date = QDate(AnneeMinimum, 1, 1);
    m_annee = qBound(AnneeMinimum, date.year(), AnneeMaximum);
    m_mois = date.month();
    m_jour = date.day();
    limiterJour();
}

bool Calendrier::estBissextile(int annee)
{
    return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
}

namespace {
// The months whose length is not 31 days.
enum Mois { Fevrier = 2, Avril = 4, Juin = 6, Septembre = 9, Novembre = 11 };
} // namespace

int Calendrier::nombreJours(int mois, int annee)
{
    switch (mois) {
    case Avril:
    case Juin:
    case Septembre:
    case Novembre:
        return 30;
    case Fevrier:
        return estBissextile(annee) ? 29 : 28;
    default:
        return 31;
    }
}

// Counting January and February with the previous year puts the leap day at the end of that year.
// For 1 January 2024: the year becomes 2023, 2023 + 505 − 20 + 5 + 0 + 1 = 2514, and 2514 % 7 = 1
// (Monday counted from Sunday), which gives (1 + 6) % 7 = 0, Monday.
int Calendrier::jourSemaine(int jour, int mois, int annee)
{
    // Sakamoto's method: 0 for Sunday; shifted so that the week starts on Monday.
    static constexpr std::array<int, 12> decalage = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (mois < 3)
        --annee;
    const int dimanche = (annee + annee / 4 - annee / 100 + annee / 400 +
                          decalage[static_cast<size_t>(mois - 1)] + jour) % 7;
    return (dimanche + 6) % 7;
}

QString Calendrier::nomMois(int mois)
{
    static const std::array<QString, 12> noms = {
        QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),
        QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
        QStringLiteral("Juillet"), QStringLiteral("Août"),     QStringLiteral("Septembre"),
        QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
    // An out-of-range month gives an empty string instead of indexing outside the array.
    if (mois < 1 || mois > 12)
        return QString();
    return noms[static_cast<size_t>(mois - 1)];
}

// For a month starting on Wednesday, premiereCase is 2: cell 2 shows day 1, cells 0 and 1 show 0,
// and any cell past the last day shows 0.
int Calendrier::jourDeCase(int indexCase) const
{
    const int jour = indexCase - premiereCase() + 1;
    return jour >= 1 && jour <= nombreJours() ? jour : 0;
}

void Calendrier::moisPrecedent()
{
    m_mois = m_mois == 1 ? 12 : m_mois - 1;
    limiterJour();
}

void Calendrier::moisSuivant()
{
    m_mois = m_mois == 12 ? 1 : m_mois + 1;
    limiterJour();
}

void Calendrier::anneePrecedente()
{
    if (m_annee > AnneeMinimum)
        --m_annee;
    // Still needed when the year changes: 29/02/2000 with the previous-year arrow becomes
    // 28/02/1999.
    limiterJour();
}

void Calendrier::anneeSuivante()
{
    if (m_annee < AnneeMaximum)
        ++m_annee;
    limiterJour();
}

// No clamping is needed afterwards, since the check already keeps the day within the month.
bool Calendrier::choisirJour(int jour)
{
    if (jour < 1 || jour > nombreJours())
        return false;
    m_jour = jour;
    return true;
}

QString Calendrier::dateChoisie() const
{
    // The year is always four digits within 1900–2100; the day and month are zero-padded, as in
    // 05/03/2024.
    return QStringLiteral("%1/%2/%3")
        .arg(m_jour, 2, 10, QLatin1Char('0'))
        .arg(m_mois, 2, 10, QLatin1Char('0'))
        .arg(m_annee, 4, 10, QLatin1Char('0'));
}

// Every change of month or year ends here. It only lowers the day, so 31 January 2023 followed by
// the next-month arrow gives 28 February, and a second press gives 28 March, not 31.
void Calendrier::limiterJour()
{
    m_jour = qMin(m_jour, nombreJours());
}
