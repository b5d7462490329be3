// SPDX-License-Identifier: GPL-3.0-or-later
#include "statistics/tableaubord.h"

#include <QLocale>
#include <QMap>
#include <algorithm>
#include <limits>

namespace TableauBord {

namespace {

// Built on each call. Every figure helper below formats through it.
QLocale francais()
{
    return QLocale(QLocale::French, QLocale::France);
}

// Month abbreviations, read by month − 1. They label bars only when the period lies within one
// year.
const QStringList Mois = {QStringLiteral("janv."), QStringLiteral("févr."),
                          QStringLiteral("mars"),  QStringLiteral("avr."),
                          QStringLiteral("mai"),   QStringLiteral("juin"),
                          QStringLiteral("juil."), QStringLiteral("août"),
                          QStringLiteral("sept."), QStringLiteral("oct."),
                          QStringLiteral("nov."),  QStringLiteral("déc.")};

// A whole of zero or less gives 0: a commune with no plans shows "0,0 %" and sorts as 0 by its
// share.
double ratio(qint64 partie, qint64 tout)
{
    return tout > 0 ? double(partie) / double(tout) : 0.0;
}

} // namespace

// Only the two dates are set; every other field of the request keeps its default.
DemandeTableau anneeDe(QDate aujourdhui)
{
    DemandeTableau demande;
    demande.debut = QDate(aujourdhui.year(), 1, 1);
    demande.fin = QDate(aujourdhui.year(), 12, 31);
    return demande;
}

// Example: 1 January to 30 March gives 31 March < 1 April, so the period is charted by week.
bool parSemaine(QDate debut, QDate fin)
{
    // 1 January to 31 March covers three months: by month.
    return fin.addDays(1) < debut.addMonths(3);
}

QList<Barre> barresPlans(QDate debut, QDate fin, const QList<JourTableau>& jours)
{
    QList<Barre> barres;
    // An invalid or reversed period gives no bars at all.
    if (!debut.isValid() || !fin.isValid() || fin < debut)
        return barres;
    const bool semaines = parSemaine(debut, fin);
    const bool plusieursAnnees = debut.year() != fin.year();
    // The first day of each bar, in order.
    QList<QDate> debuts;
    // Weeks start on the Monday of the first day's week (a Wednesday 15 goes back to Monday 13),
    // and months on the 1st, so the first bar may start before `debut`. Bars are added until a
    // start passes `fin`.
    for (QDate d = semaines ? debut.addDays(1 - debut.dayOfWeek()) : QDate(debut.year(), debut.month(), 1);
         d <= fin; d = semaines ? d.addDays(7) : d.addMonths(1)) {
        debuts << d;
        Barre barre;
        if (semaines)
            barre.libelle = d.toString(QStringLiteral("dd/MM"));
        else
            barre.libelle = plusieursAnnees ? d.toString(QStringLiteral("MM/yyyy"))
                                            : Mois.at(d.month() - 1);
        barres << barre;
    }
    for (const JourTableau& jour : jours) {
        // The first bar start after the day; the bar just before it holds the day. Example: with
        // starts 1 Jan and 1 Feb, 10 Feb lands in bar 1. Days before the first start are skipped,
        // and days after the last start count in the last bar.
        const auto apres = std::upper_bound(debuts.cbegin(), debuts.cend(), jour.jour);
        if (apres == debuts.cbegin())
            continue;
        Barre& barre = barres[std::distance(debuts.cbegin(), apres) - 1];
        barre.avecAnomalies += jour.chiffres.plansAnomalies;
        barre.sansAnomalie += jour.chiffres.plans - jour.chiffres.plansAnomalies;
    }
    return barres;
}

QList<Valeur> barresVerificateurs(const QList<VerificateurTableau>& verificateurs, int nombre)
{
    // Names that read the same ("" and null, blanks around) are one checker.
    QMap<QString, qint64> parNom;
    // The QMap alone would order names alphabetically. `ordre` keeps their first appearance, and
    // the stable sort then leaves checkers with equal totals in that order.
    QStringList ordre;
    for (const VerificateurTableau& v : verificateurs) {
        QString nom = v.nom.trimmed();
        if (nom.isEmpty())
            nom = QStringLiteral("(sans nom)");
        if (!parNom.contains(nom))
            ordre << nom;
        parNom[nom] += v.chiffres.anomalies;
    }
    QList<Valeur> valeurs;
    for (const QString& nom : ordre)
        valeurs << Valeur{nom, parNom.value(nom)};
    std::stable_sort(valeurs.begin(), valeurs.end(),
                     [](const Valeur& a, const Valeur& b) { return a.valeur > b.valeur; });
    // Example: nombre 5 with 8 checkers keeps the top 4, and "Autres" sums the entries at indices
    // 4 to 7. With `nombre` of 1 or less, or few checkers, every checker is kept and there is no
    // "Autres".
    if (nombre > 1 && valeurs.size() > nombre) {
        Valeur autres{QStringLiteral("Autres"), 0};
        for (qsizetype i = nombre - 1; i < valeurs.size(); ++i)
            autres.valeur += valeurs.at(i).valeur;
        valeurs.resize(nombre - 1);
        valeurs << autres;
    }
    return valeurs;
}

// Order of the cases: none, some out of more, a single one, then all of them.
QString titreCommunes(qsizetype chartees, qsizetype total)
{
    if (chartees <= 0)
        return QStringLiteral("Aucune commune vérifiée");
    if (chartees < total)
        return QStringLiteral("Les %1 communes les plus vérifiées").arg(entier(chartees));
    if (chartees == 1)
        return QStringLiteral("La commune vérifiée");
    return QStringLiteral("Les %1 communes vérifiées").arg(entier(chartees));
}

qint64 plansSansJour(const DonneesTableau& donnees)
{
    qint64 dates = 0;
    for (const JourTableau& jour : donnees.jours)
        dates += jour.chiffres.plans;
    // Clamped at 0, so days that add up to more than the total give 0 rather than a negative
    // count.
    return qMax<qint64>(0, donnees.total.plans - dates);
}

// Tries steps 1, 2, 5, 10, 20, 50… and keeps the first that needs no more than `traits` intervals.
// Example: maximum 37 with 5 traits: 1→37, 2→19, 5→8, 10→4, so the step is 10 and the top 40. A
// maximum of 0 or less keeps the default top 1 and step 1.
Graduation graduation(qint64 maximum, int traits)
{
    Graduation g;
    traits = qMax(1, traits);
    if (maximum <= 0)
        return g;
    for (qint64 puissance = 1;; puissance *= 10) {
        for (const qint64 facteur : {1, 2, 5}) {
            const qint64 pas = facteur * puissance;
            const qint64 intervalles = (maximum + pas - 1) / pas;
            if (intervalles <= traits) {
                g.pas = pas;
                g.haut = intervalles * pas;
                return g;
            }
        }
        // Stops while ten times the power, times 5, still fits in qint64. Past that the axis has a
        // single step equal to the maximum.
        if (puissance > std::numeric_limits<qint64>::max() / 100)
            break;
    }
    g.haut = maximum;
    g.pas = maximum;
    return g;
}

// A blank label falls back to the number, and an empty number to "?".
QString nomCourt(const CommuneTableau& commune)
{
    if (!commune.libelle.trimmed().isEmpty())
        return commune.libelle.trimmed();
    return commune.numero.isEmpty() ? QStringLiteral("?") : commune.numero;
}

QString entier(qint64 n)
{
    return francais().toString(n);
}

QString part(qint64 partie, qint64 tout)
{
    return francais().toString(100.0 * ratio(partie, tout), 'f', 1) + QStringLiteral(" %");
}

QString moyenne(qint64 somme, qint64 nombre)
{
    return francais().toString(ratio(somme, nombre), 'f', 2);
}

ModeleCommunes::ModeleCommunes(QObject* parent) : QAbstractTableModel(parent) {}

// A full reset, so views read every row and column again.
void ModeleCommunes::definir(QList<CommuneTableau> communes)
{
    beginResetModel();
    m_communes = std::move(communes);
    endResetModel();
}

int ModeleCommunes::rowCount(const QModelIndex& parent) const
{
    // A flat table: no row has children.
    return parent.isValid() ? 0 : int(m_communes.size());
}

int ModeleCommunes::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : NombreColonnes;
}

QVariant ModeleCommunes::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_communes.size())
        return {};
    const CommuneTableau& c = m_communes.at(index.row());
    // Columns from Plans onward hold figures and are right-aligned; the number and name are
    // left-aligned.
    if (role == Qt::TextAlignmentRole)
        return index.column() >= Plans ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Numero:
        return c.numero;
    case Libelle:
        return c.libelle;
    case Plans:
        // Figures are given as French text, so sorting cannot use them. `sort` reads the numbers
        // themselves.
        return entier(c.chiffres.plans);
    case PlansAnomalies:
        return entier(c.chiffres.plansAnomalies);
    case Part:
        return part(c.chiffres.plansAnomalies, c.chiffres.plans);
    case Anomalies:
        return entier(c.chiffres.anomalies);
    default:
        return {};
    }
}

QVariant ModeleCommunes::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Numero:
        return QStringLiteral("N° commune");
    case Libelle:
        return QStringLiteral("Commune");
    case Plans:
        return QStringLiteral("Plans vérifiés");
    case PlansAnomalies:
        return QStringLiteral("Plans avec anomalies");
    case Part:
        return QStringLiteral("Part avec anomalies");
    case Anomalies:
        return QStringLiteral("Anomalies");
    default:
        return {};
    }
}

// Each figure column sorts by a number. Part sorts by its ratio, so a commune with no plans sorts
// as 0.
void ModeleCommunes::sort(int colonne, Qt::SortOrder ordre)
{
    const auto cle = [colonne](const CommuneTableau& c) -> double {
        switch (colonne) {
        case Plans:
            return double(c.chiffres.plans);
        case PlansAnomalies:
            return double(c.chiffres.plansAnomalies);
        case Part:
            return ratio(c.chiffres.plansAnomalies, c.chiffres.plans);
        case Anomalies:
            return double(c.chiffres.anomalies);
        default:
            return 0.0;
        }
    };
    const auto avant = [&](const CommuneTableau& a, const CommuneTableau& b) {
        int comparaison = 0;
        // Numbers are compared as text, without case: "10" comes before "9". Names are compared by
        // the locale's rules.
        if (colonne == Numero)
            comparaison = a.numero.compare(b.numero, Qt::CaseInsensitive);
        else if (colonne == Libelle)
            comparaison = QString::localeAwareCompare(a.libelle, b.libelle);
        else
            comparaison = cle(a) < cle(b) ? -1 : (cle(b) < cle(a) ? 1 : 0);
        // Equal rows are never "before" in either order, so the stable sort keeps their previous
        // order: sorting by name, then by plans, keeps names in order within equal counts.
        return ordre == Qt::AscendingOrder ? comparaison < 0 : comparaison > 0;
    };
    // A reset rather than a layout change: no index of the old order is kept by anyone.
    beginResetModel();
    std::stable_sort(m_communes.begin(), m_communes.end(), avant);
    endResetModel();
}

} // namespace TableauBord
