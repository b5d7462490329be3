// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/tableau.h"

#include "data/adresse.h"
#include "data/datessql.h"
#include "data/erreursql.h"
#include "data/connexion.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace
{

// The three totals of a group of plans, as the columns n, na and s.
const QString Totaux = QStringLiteral(
    "COUNT(*) AS n, SUM(CASE WHEN CAST(anomalies AS INTEGER) > 0 THEN 1 ELSE 0 END) AS na, "
    "COALESCE(SUM(CAST(anomalies AS INTEGER)), 0) AS s");

// The plans of the period (and of the commune), with its values.
QString clausePlans(const DemandeTableau& demande, bool serveur, QVariantList* valeurs)
{
    // jourStockeSql gives the SQL expression for the stored day of a plan, used both here and as
    // the grouped column in requetes(). On the server, COLLATE "C" compares the ISO texts
    // character by character, so yyyy-mm-dd order is day order, and CAST(? AS TEXT) gives each
    // parameter a type.
    const QString jour = jourStockeSql(QStringLiteral("date"), serveur);
    QString clause = serveur ? QStringLiteral(" WHERE %1 COLLATE \"C\" >= CAST(? AS TEXT) AND "
                                              "%1 COLLATE \"C\" <= CAST(? AS TEXT)")
                                   .arg(jour)
                             : QStringLiteral(" WHERE %1 >= ? AND %1 <= ?").arg(jour);
    *valeurs << demande.debut.toString(Qt::ISODate) << demande.fin.toString(Qt::ISODate);
    // An empty commune adds no test, so the clause then binds only the two dates.
    if (!demande.commune.isEmpty()) {
        // Served by the index of plans.commune on either engine.
        clause += serveur ? QStringLiteral(" AND lower(commune) = lower(CAST(? AS TEXT))")
                          : QStringLiteral(" AND commune = ? COLLATE NOCASE");
        *valeurs << demande.commune;
    }
    return clause;
}

// Reads the three Totaux columns n, na and s, starting at column `premiere`. A column missing from
// the row comes back as an invalid QVariant, which reads as 0.
ChiffresTableau chiffres(const QVariantList& q, int premiere)
{
    ChiffresTableau c;
    c.plans = q.value(premiere).toLongLong();
    c.plansAnomalies = q.value(premiere + 1).toLongLong();
    c.anomalies = q.value(premiere + 2).toLongLong();
    return c;
}

} // namespace

// The order days, checkers, communes is part of the contract: lire() reads the answers by
// position.
QList<RequeteTableau> SourceTableau::requetes(const DemandeTableau& demande, bool serveur)
{
    QList<RequeteTableau> liste;

    RequeteTableau jours;
    // GROUP BY 1 groups on the first selected column, the day expression, so that expression is
    // not written twice.
    jours.texte = QStringLiteral("SELECT %1 AS jour, %2 FROM plans")
                      .arg(jourStockeSql(QStringLiteral("date"), serveur), Totaux) +
                  clausePlans(demande, serveur, &jours.valeurs) + QStringLiteral(" GROUP BY 1");
    liste << jours;

    RequeteTableau verificateurs;
    verificateurs.texte = QStringLiteral("SELECT verificateur, %1 FROM plans").arg(Totaux) +
                          clausePlans(demande, serveur, &verificateurs.valeurs) +
                          QStringLiteral(" GROUP BY verificateur");
    liste << verificateurs;

    // Grouped first, then named: one look-up in villes per commune, not per plan. Numbers
    // are grouped and matched with letter case ignored, as the program stores them.
    RequeteTableau communes;
    // On the server, "2A004" and "2a004" fall into one group. MIN(commune) picks one of the stored
    // spellings to show, and cle carries the lowered key used in the join below. The values bound
    // here belong to the inner query only, because the outer query adds no `?`.
    const QString groupes =
        serveur ? QStringLiteral("SELECT MIN(commune) AS commune, lower(commune) AS cle, %1 "
                                 "FROM plans")
                      .arg(Totaux) +
                      clausePlans(demande, serveur, &communes.valeurs) +
                      QStringLiteral(" GROUP BY lower(commune)")
                : QStringLiteral("SELECT commune, %1 FROM plans").arg(Totaux) +
                      clausePlans(demande, serveur, &communes.valeurs) +
                      QStringLiteral(" GROUP BY commune");
    // The LEFT JOIN keeps a commune that villes no longer holds. Its libelle is then NULL and
    // reads as empty text.
    communes.texte = QStringLiteral("SELECT g.commune, v.libelle, g.n, g.na, g.s FROM (%1) AS g "
                                    "LEFT JOIN villes AS v ON %2")
                         .arg(groupes, serveur ? QStringLiteral("lower(v.numero) = g.cle")
                                               : QStringLiteral("v.numero = g.commune"));
    liste << communes;
    return liste;
}

// The connection, the path as given (kept for messages), and whether it names a server, which
// decides the SQL dialect.
struct SourceTableau::Prive {
    Connexion c;
    QString chemin;
    bool serveur = false;
};

SourceTableau::SourceTableau() : d(std::make_unique<Prive>()) {}

SourceTableau::~SourceTableau()
{
    fermer();
}

Lecture<bool> SourceTableau::ouvrir(const QString& chemin)
{
    // Closing first means a failed open never leaves the previous database open.
    fermer();
    if (chemin.trimmed().isEmpty())
        return Lecture<bool>::echec(
            QStringLiteral("Aucun fichier de base de données n'est indiqué."));
    d->chemin = chemin;
    d->serveur = Adresse::estServeur(chemin);
    // A missing file is reported here with its display name. A server address skips this test.
    if (!d->serveur && !QFileInfo(chemin).isFile())
        return Lecture<bool>::echec(
            QStringLiteral("Le fichier %1 n'existe pas.").arg(Adresse::nomAffichable(chemin)));
    const Ecriture<> ouverte = d->c.ouvrir(chemin, Connexion::Ouverture::LectureSeule);
    if (!ouverte) {
        fermer();
        return Lecture<bool>::echec(ouverte.erreur());
    }
    return Lecture<bool>::trouve(true);
}

void SourceTableau::fermer()
{
    d->c.fermer();
}

Lecture<DonneesTableau> SourceTableau::lire(const DemandeTableau& demande)
{
    if (!d->c.estOuverte())
        return Lecture<DonneesTableau>::echec(
            QStringLiteral("Aucune base de données n'est ouverte."));
    Connexion& c = d->c;
    const QString operation = QStringLiteral("de lire les chiffres du tableau de bord dans %1 %2")
                                  .arg(d->serveur ? QStringLiteral("la base") : QStringLiteral("le fichier"),
                                       Adresse::nomAffichable(d->chemin));
    DonneesTableau donnees;
    // Everything is filled into `donnees` from inside this callable. Sorting waits until it has
    // succeeded.
    const Lecture<bool> lue = c.garder([&]() -> Lecture<bool> {
        QList<Instruction> lot;
        // One snapshot for the three statements, so that their totals agree.
        if (d->serveur)
            lot << Instruction{QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"), {}};
        for (const RequeteTableau& r : requetes(demande, d->serveur))
            lot << Instruction{r.texte, r.valeurs};
        QList<ReponseSql> r;
        if (!c.debut(operation) ||
            !c.transaction(operation, QString(), [&](Transaction& t) { return t.lire(operation, lot, r); }))
            return Lecture<bool>::echec(c.erreur());
        // On the server, the SET statement's answer takes position 0, so the three result sets
        // start at 1.
        const qsizetype premiere = d->serveur ? 1 : 0;
        // Every day row adds to the total, even when its day text does not parse as an ISO date.
        // Only rows with a valid day are listed, so the total can exceed the sum of the listed
        // days.
        for (const QVariantList& q : r[premiere].lignes) {
            JourTableau jour{QDate::fromString(q.value(0).toString(), Qt::ISODate), chiffres(q, 1)};
            donnees.total.plans += jour.chiffres.plans;
            donnees.total.plansAnomalies += jour.chiffres.plansAnomalies;
            donnees.total.anomalies += jour.chiffres.anomalies;
            if (jour.jour.isValid())
                donnees.jours << jour;
        }
        for (const QVariantList& q : r[premiere + 1].lignes)
            donnees.verificateurs << VerificateurTableau{q.value(0).toString(), chiffres(q, 1)};
        for (const QVariantList& q : r[premiere + 2].lignes)
            donnees.communes << CommuneTableau{q.value(0).toString(), q.value(1).toString(),
                                               chiffres(q, 2)};
        return Lecture<bool>::trouve(true);
    });
    if (lue.estEchec())
        return Lecture<DonneesTableau>::echec(lue.erreur());
    // Sorted here rather than in SQL, so both engines give the same order.
    std::sort(donnees.jours.begin(), donnees.jours.end(),
              [](const JourTableau& x, const JourTableau& y) { return x.jour < y.jour; });
    std::sort(donnees.verificateurs.begin(), donnees.verificateurs.end(),
              [](const VerificateurTableau& x, const VerificateurTableau& y) {
                  // Most anomalies first. Ties go by name with letter case ignored, so "dupont"
                  // and "Durand" sort d-u-p before d-u-r.
                  if (x.chiffres.anomalies != y.chiffres.anomalies)
                      return x.chiffres.anomalies > y.chiffres.anomalies;
                  return x.nom.compare(y.nom, Qt::CaseInsensitive) < 0;
              });
    std::sort(donnees.communes.begin(), donnees.communes.end(),
              [](const CommuneTableau& x, const CommuneTableau& y) {
                  // Most plans first. Ties go by commune number, letter case ignored.
                  if (x.chiffres.plans != y.chiffres.plans)
                      return x.chiffres.plans > y.chiffres.plans;
                  return x.numero.compare(y.numero, Qt::CaseInsensitive) < 0;
              });
    return Lecture<DonneesTableau>::trouve(std::move(donnees));
}
