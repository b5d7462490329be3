// SPDX-License-Identifier: GPL-3.0-or-later
// The named operations on the verification database, each over the base's one connection
// (data/connexion.h). Writes that belong together are one transaction: their reads go out
// together with its start, their writes together with its COMMIT.
#include "data/basedonnees.h"
#include "data/basedonnees_p.h"
#include "data/journal.h"
#include "data/schema.h"
#include "data/valeurs.h"

#include <QVariant>
#include <limits>
#include <optional>

using namespace BaseInterne;

namespace
{
// Column order that lireCommune reads by position (numero 0, libelle 1, anomalies 2, nombrefolios
// 3, foliosanomalies 4); reordering it without changing lireCommune would put values in the wrong
// fields.
const QString ColonnesVilles =
    QStringLiteral("numero, libelle, anomalies, nombrefolios, foliosanomalies");
// Order shared by lirePlan and the five-placeholder INSERT in enregistrerPlan, whose bound values
// follow the same sequence.
const QString ColonnesPlans = QStringLiteral("nom, date, commune, verificateur, anomalies");
// Order shared by lireAnomalie, InsertionAnomalie's six placeholders and valeursAnomalie; all
// three must change together.
const QString ColonnesAnomalies = QStringLiteral("numero, commune, plan, date, verificateur, insee");

using Ligne = QVariantList;

// Turns one row selected with ColonnesVilles into a Commune by position; a shorter row yields
// default QVariants for the missing indexes.
Commune lireCommune(const Ligne& l)
{
    Commune c;
    c.numero = valeurTexte(l.value(0));
    c.libelle = valeurTexte(l.value(1));
    c.anomalies = valeurCompteur16(l.value(2));
    c.nombreFolios = valeurCompteur16(l.value(3));
    // The third counter goes through valeurCompteur, not valeurCompteur16, in step with
    // compteurRefuse giving foliosanomalies a qint32 ceiling instead of CompteurMaximum.
    c.foliosAnomalies = valeurCompteur(l.value(4));
    return c;
}

// Reads a row in ColonnesPlans order; corrigerPlan passes row.mid(1) because its query puts a raw
// anomalies column in front.
Plan lirePlan(const Ligne& l)
{
    Plan p;
    p.nom = valeurTexte(l.value(0));
    p.date = valeurDate(l.value(1));
    p.commune = valeurTexte(l.value(2));
    p.verificateur = valeurTexte(l.value(3));
    p.anomalies = valeurCompteur16(l.value(4));
    return p;
}

// Reads a row in ColonnesAnomalies order, as returned by every anomaly query here.
Anomalie lireAnomalie(const Ligne& l)
{
    Anomalie a;
    a.numero = valeurTexte(l.value(0));
    a.commune = valeurTexte(l.value(1));
    a.plan = valeurTexte(l.value(2));
    a.date = valeurDate(l.value(3));
    a.verificateur = valeurTexte(l.value(4));
    a.insee = valeurTexte(l.value(5));
    return a;
}

// Reads the three-column "anomalies, nombrefolios, foliosanomalies" select used by enregistrerPlan
// and corrigerPlan; the braces rely on Compteurs declaring its members in that same order.
Compteurs lireCompteurs(const Ligne& l)
{
    return {valeurCompteur(l.value(0)), valeurCompteur(l.value(1)), valeurCompteur(l.value(2))};
}

// The reads that give the highest number handed out in a commune: the kept high mark, the
// commune's counter and the numbers still stored.
QList<Instruction> lecturesDernierNumero(const QString& insee)
{
    // All three lookups compare the insee without regard to ASCII letter case, so "2a004" and
    // "2A004" count as one commune.
    return {
        {QStringLiteral("SELECT dernier FROM numerotation WHERE insee = ? COLLATE NOCASE"), {insee}},
        {QStringLiteral("SELECT anomalies FROM villes WHERE numero = ? COLLATE NOCASE"), {insee}},
        {QStringLiteral("SELECT numero FROM anomalies WHERE insee = ? COLLATE NOCASE"), {insee}},
    };
}

// From the three results of lecturesDernierNumero(), in order from `debut`.
qint64 dernierNumero(const QList<ReponseSql>& r, qsizetype debut)
{
    // Each source starts at 0, so a commune with no rows anywhere gives 0. Example: a kept mark of
    // 12, a villes counter of 10 and stored numbers whose highest sequence is 15 give 15.
    qint64 marque = 0, compteur = 0, stocke = 0;
    for (const Ligne& l : r[debut].lignes)
        marque = qMax(marque, l.value(0).toLongLong());
    for (const Ligne& l : r[debut + 1].lignes)
        compteur = qMax(compteur, qint64(valeurCompteur(l.value(0))));
    // Every stored number of the commune is scanned, and Regles::sequenceAnomalie extracts the
    // sequence part that is compared.
    for (const Ligne& l : r[debut + 2].lignes)
        stocke = qMax(stocke, Regles::sequenceAnomalie(valeurTexte(l.value(0))));
    return std::max({marque, compteur, stocke});
}

// Built once from ColonnesAnomalies and shared by creerAnomalie and insererAnomalie.
const QString InsertionAnomalie =
    QStringLiteral("INSERT INTO anomalies (%1) VALUES (?, ?, ?, ?, ?, ?)").arg(ColonnesAnomalies);

// The number is bound as given; every other field goes through texteStocke or dateStockee, in the
// column order of InsertionAnomalie.
QVariantList valeursAnomalie(const Anomalie& a)
{
    return {a.numero, texteStocke(a.commune), texteStocke(a.plan), dateStockee(a.date),
            texteStocke(a.verificateur), texteStocke(a.insee)};
}

// Bound as anomalies, nombrefolios, foliosanomalies, then the commune number; a touched-row count
// of 0 means no commune matched, which ecrireCompteurs reports.
const QString EcritureCompteurs =
    QStringLiteral("UPDATE villes SET anomalies = ?, nombrefolios = ?, foliosanomalies = ? "
                   "WHERE numero = ? COLLATE NOCASE");

// A counter refused before it is written: negative, or past its column's limit.
QString compteurRefuse(const QString& numero, const Compteurs& c)
{
    // One entry per counter with its ceiling; foliosanomalies may reach the qint32 maximum, the
    // other two only BaseDonnees::CompteurMaximum.
    const struct {
        const char* colonne;
        qint64 valeur, maximum;
    } colonnes[] = {
        {"anomalies", c.anomalies, BaseDonnees::CompteurMaximum},
        {"nombrefolios", c.nombreFolios, BaseDonnees::CompteurMaximum},
        {"foliosanomalies", c.foliosAnomalies, std::numeric_limits<qint32>::max()},
    };
    // Columns are checked in table order and the first bad one is reported; for each, negativity
    // is tested before the ceiling. Example: anomalies = -1 gives "… serait négatif (-1)." and the
    // later columns are not examined.
    for (const auto& col : colonnes) {
        if (col.valeur < 0)
            return QStringLiteral("le compteur « %1 » de la commune %2 serait négatif (%3).")
                .arg(QLatin1String(col.colonne), numero)
                .arg(col.valeur);
        if (col.valeur > col.maximum)
            return QStringLiteral("le compteur « %1 » de la commune %2 dépasserait %3.")
                .arg(QLatin1String(col.colonne), numero)
                .arg(col.maximum);
    }
    // An empty text means all three counters may be written; callers test isEmpty().
    return {};
}

QString communeAbsente(const QString& numero)
{
    return QStringLiteral("la commune %1 n'existe pas dans la base.").arg(numero);
}

} // namespace

namespace BaseInterne
{

// Builds a log entry and queues its insertion into the same transaction as the change it
// describes, so both are committed together. The token is what resoudreAnomalie and resoudrePlan
// later look for in the journal.
void journaliser(Transaction& t, ActionJournal action, const QString& verificateur,
                 const QString& commune, const QString& plan, const QString& anomalie,
                 const QString& details, const QString& jeton)
{
    EntreeJournal e;
    e.jeton = jeton;
    e.action = action;
    e.verificateur = verificateur;
    e.commune = commune;
    e.plan = plan;
    e.anomalie = anomalie;
    e.details = details;
    const InstructionJournal i = Journal::insertion(e);
    t.ecrire(i.texte, i.valeurs);
}


// Results come back in this order: the commune row, the plan's stored anomalies sorted by number,
// then the three lecturesDernierNumero reads; lireDebut relies on these offsets from its
// `premier`.
QList<Instruction> lecturesDebut(const QString& insee, const QString& cle)
{
    QList<Instruction> lectures{
        {QStringLiteral("SELECT %1 FROM villes WHERE numero = ? COLLATE NOCASE").arg(ColonnesVilles), {insee}},
        {QStringLiteral("SELECT %1 FROM anomalies WHERE plan = ? COLLATE NOCASE ORDER BY numero COLLATE NOCASE")
             .arg(ColonnesAnomalies),
         {cle}}};
    return lectures + lecturesDernierNumero(insee);
}

// Fills `debut` from the replies of lecturesDebut starting at `premier`; false when the commune is
// missing or its counters leave no room for a verification.
bool lireDebut(const QList<ReponseSql>& r, qsizetype premier, DebutVerification& debut)
{
    // No commune row: nothing is filled and the verification cannot start.
    if (r[premier].lignes.isEmpty())
        return false;
    debut.commune = lireCommune(r[premier].lignes.first());
    const Compteurs actuels{debut.commune->anomalies, debut.commune->nombreFolios,
                            debut.commune->foliosAnomalies};
    // Refused either when Regles reports a limit already reached, or when recording a plan with
    // zero anomalies would already be refused by apresEnregistrement.
    if (Regles::limiteAvantVerification(actuels) != Regles::Limite::Aucune ||
        !Regles::apresEnregistrement(actuels, 0))
        return false;
    // Anomalies already stored under this plan key, kept so that the verification can carry on
    // from them.
    for (const Ligne& l : r[premier + 1].lignes)
        debut.reprises << lireAnomalie(l);
    // Clamped to Regles::Maximum32 before narrowing, so a larger stored number cannot wrap to a
    // negative qint32.
    debut.dernier = qint32(qMin<qint64>(dernierNumero(r, premier + 2), Regles::Maximum32));
    return true;
}

} // namespace BaseInterne

BaseDonnees::BaseDonnees() : d(std::make_unique<Prive>()) {}

// Closing here means a destroyed base also removes its own verification hold, as fermer does.
BaseDonnees::~BaseDonnees()
{
    fermer();
}

Ecriture<> BaseDonnees::creer(const QString& chemin)
{
    return Schema::creer(chemin);
}

// Opens a local connection in verification mode; the base's own connection and state are left
// untouched.
Ecriture<> BaseDonnees::verifier(const QString& chemin)
{
    Connexion c;
    return c.ouvrir(chemin, Connexion::Ouverture::Verification);
}

// The current base is closed first so its holds are removed before another database is opened;
// hold tracking is started whatever the outcome of the opening.
Ecriture<> BaseDonnees::ouvrir(const QString& chemin)
{
    fermer();
    const Ecriture<> ouverte = d->c.ouvrir(chemin);
    suivreDetentions();
    return ouverte;
}

void BaseDonnees::fermer()
{
    // The lambda runs through the connection's fermer and deletes only rows carrying this base's
    // token; the outcome of the DELETE is ignored.
    d->c.fermer([&] {
        // A hold left here would be taken for a checker at work until the program ends.
        // Looked for first: a base that held nothing does not wait for the write lock.
        QList<QVariantList> tenues;
        const QString operation = QStringLiteral("de fermer la base");
        // If this lookup fails or finds nothing, no DELETE is attempted.
        if (d->c.lignes(operation,
                        {QStringLiteral("SELECT 1 FROM verifications WHERE jeton = ? LIMIT 1"), {d->jeton}},
                        tenues) &&
            !tenues.isEmpty()) {
            ReponseSql r;
            (void)d->c.executer(operation,
                                {QStringLiteral("DELETE FROM verifications WHERE jeton = ?"), {d->jeton}}, r);
        }
    });
    // All per-base state is cleared so a later ouvrir starts with no pending unknown outcome, no
    // held plans, no views and no heartbeat.
    d->incertain = {};
    d->tenus.clear();
    d->vues.clear();
    d->battement.reset();
}

bool BaseDonnees::estOuverte() const
{
    // A lost server connection is still this base: the next operation reopens it.
    return d->c.estOuverte();
}

// The connection's target, as it was given to ouvrir.
QString BaseDonnees::chemin() const
{
    return d->c.cible();
}

// --- reads ---

namespace
{

// A list read: every row, or the failure.
template <typename T, typename Convertir>
Lecture<QList<T>> liste(Connexion& c, const QString& operation, const Instruction& i, Convertir convertir)
{
    // Runs inside the connection's garder; a failure of either debut or the query returns the
    // connection's current error. No rows gives a found empty list, not an absent one.
    return c.garder([&]() -> Lecture<QList<T>> {
        QList<Ligne> lignes;
        if (!c.debut(operation) || !c.lignes(operation, i, lignes))
            return Lecture<QList<T>>::echec(c.erreur());
        QList<T> resultat;
        resultat.reserve(lignes.size());
        for (const Ligne& l : lignes)
            resultat << convertir(l);
        return Lecture<QList<T>>::trouve(resultat);
    });
}

// A one-row read: the first row, absent, or the failure.
template <typename T, typename Convertir>
Lecture<T> une(Connexion& c, const QString& operation, const Instruction& i, Convertir convertir)
{
    // Reads every row the query yields and keeps the first; queries that may match several rows
    // rely on their own ORDER BY and LIMIT to decide which one.
    Lecture<QList<T>> l = liste<T>(c, operation, i, convertir);
    if (l.estEchec())
        return Lecture<T>::echec(l.erreur());
    if (l->isEmpty())
        return Lecture<T>::absent();
    return Lecture<T>::trouve(l->first());
}

// Each row is mapped to 1 only to tell presence; an absent row becomes found(false), so callers
// see either true, false or a failure.
Lecture<bool> existe(Connexion& c, const QString& operation, const Instruction& i)
{
    const Lecture<int> l = une<int>(c, operation, i, [](const Ligne&) { return 1; });
    if (l.estEchec())
        return Lecture<bool>::echec(l.erreur());
    return Lecture<bool>::trouve(l.estTrouve());
}

} // namespace

// Sorted by number, then label, both without regard to ASCII case.
Lecture<QList<Commune>> BaseDonnees::communes()
{
    return liste<Commune>(d->c, QStringLiteral("de lire la liste des communes"),
                          {QStringLiteral("SELECT %1 FROM villes ORDER BY numero COLLATE NOCASE, "
                                          "libelle COLLATE NOCASE")
                               .arg(ColonnesVilles),
                           {}},
                          lireCommune);
}

Lecture<Commune> BaseDonnees::communeParNumero(const QString& numero)
{
    return une<Commune>(d->c, QStringLiteral("de lire la commune %1").arg(numero),
                        {QStringLiteral("SELECT %1 FROM villes WHERE numero = ? COLLATE NOCASE")
                             .arg(ColonnesVilles),
                         {numero}},
                        lireCommune);
}

// Exact match first, with the lowest number winning among duplicates; only an absent result falls
// back to the full scan, while a failure is returned at once.
Lecture<Commune> BaseDonnees::communeParLibelle(const QString& libelle)
{
    const QString operation = QStringLiteral("de lire la commune « %1 »").arg(libelle);
    Lecture<Commune> trouvee =
        une<Commune>(d->c, operation,
                     {QStringLiteral("SELECT %1 FROM villes WHERE libelle = ? COLLATE NOCASE "
                                     "ORDER BY numero COLLATE NOCASE LIMIT 1")
                          .arg(ColonnesVilles),
                      {libelle}},
                     lireCommune);
    if (!trouvee.estAbsent())
        return trouvee;
    // SQLite folds the case of ASCII letters only: "ÉVRY" finds "Évry" here.
    const Lecture<QList<Commune>> toutes = communes();
    if (toutes.estEchec())
        return Lecture<Commune>::echec(toutes.erreur());
    // The scan follows communes() order, so the first match again has the lowest number.
    for (const Commune& c : *toutes)
        if (c.libelle.compare(libelle, Qt::CaseInsensitive) == 0)
            return Lecture<Commune>::trouve(c);
    return Lecture<Commune>::absent();
}

Lecture<Plan> BaseDonnees::planParCle(const QString& cle)
{
    return une<Plan>(d->c, QStringLiteral("de lire le plan %1").arg(cle),
                     {QStringLiteral("SELECT %1 FROM plans WHERE nom = ? COLLATE NOCASE").arg(ColonnesPlans),
                      {cle}},
                     lirePlan);
}

Lecture<bool> BaseDonnees::planExiste(const QString& cle)
{
    return existe(d->c, QStringLiteral("de rechercher le plan %1").arg(cle),
                  {QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"), {cle}});
}

// Both placeholders receive the same number: its length cuts the prefix of each plan name and
// lower() folds both sides. Example: "ab" matches plans "AB12" and "ab_x" but not "xab".
Lecture<QList<Plan>> BaseDonnees::plansDeCommune(const QString& numeroCommune)
{
    // The prefix is compared as text: "%" and "_" in it are plain characters.
    return liste<Plan>(d->c, QStringLiteral("de lire les plans de la commune %1").arg(numeroCommune),
                       {QStringLiteral("SELECT %1 FROM plans WHERE lower(substr(nom, 1, "
                                       "length(CAST(? AS TEXT)))) = lower(CAST(? AS TEXT)) "
                                       "ORDER BY nom COLLATE NOCASE")
                            .arg(ColonnesPlans),
                        {numeroCommune, numeroCommune}},
                       lirePlan);
}

// Unlike plansDeCommune, this tests the plan's commune column, not the prefix of its name.
Lecture<bool> BaseDonnees::communeAPlans(const QString& numeroCommune)
{
    return existe(d->c, QStringLiteral("de rechercher les plans de la commune %1").arg(numeroCommune),
                  {QStringLiteral("SELECT 1 FROM plans WHERE commune = ? COLLATE NOCASE LIMIT 1"),
                   {numeroCommune}});
}

Lecture<QList<Plan>> BaseDonnees::plans()
{
    return liste<Plan>(d->c, QStringLiteral("de lire la liste des plans"),
                       {QStringLiteral("SELECT %1 FROM plans ORDER BY nom COLLATE NOCASE").arg(ColonnesPlans), {}},
                       lirePlan);
}

Lecture<int> BaseDonnees::nombrePlans()
{
    // COUNT(*) returns one row even on an empty table; the absent case is still mapped to 0 below.
    const Lecture<int> l = une<int>(d->c, QStringLiteral("de compter les plans vérifiés"),
                                    {QStringLiteral("SELECT COUNT(*) FROM plans"), {}},
                                    [](const Ligne& ligne) { return ligne.value(0).toInt(); });
    return l.estAbsent() ? Lecture<int>::trouve(0) : l;
}

Lecture<QList<Anomalie>> BaseDonnees::anomalies()
{
    return liste<Anomalie>(d->c, QStringLiteral("de lire la liste des anomalies"),
                           {QStringLiteral("SELECT %1 FROM anomalies ORDER BY numero COLLATE NOCASE")
                                .arg(ColonnesAnomalies),
                            {}},
                           lireAnomalie);
}

Lecture<QList<Anomalie>> BaseDonnees::anomaliesDuPlan(const QString& cle)
{
    return liste<Anomalie>(d->c, QStringLiteral("de lire les anomalies du plan %1").arg(cle),
                           {QStringLiteral("SELECT %1 FROM anomalies WHERE plan = ? COLLATE NOCASE "
                                           "ORDER BY numero COLLATE NOCASE")
                                .arg(ColonnesAnomalies),
                            {cle}},
                           lireAnomalie);
}

// The same three reads as lecturesDernierNumero, sent as one batch and clamped to Maximum32 like
// lireDebut.
Lecture<qint32> BaseDonnees::dernierNumeroAnomalie(const QString& numeroCommune)
{
    Connexion& c = d->c;
    return c.garder([&]() -> Lecture<qint32> {
        const QString operation =
            QStringLiteral("de lire les anomalies de la commune %1").arg(numeroCommune);
        QList<ReponseSql> r;
        if (!c.debut(operation) || !c.lot(operation, lecturesDernierNumero(numeroCommune), r))
            return Lecture<qint32>::echec(c.erreur());
        return Lecture<qint32>::trouve(qint32(qMin<qint64>(dernierNumero(r, 0), Regles::Maximum32)));
    });
}

// --- single writes ---

Ecriture<> BaseDonnees::ajouterCommune(const QString& numero, const QString& libelle)
{
    Connexion& c = d->c;
    return c.garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("d'ajouter la commune %1").arg(numero);
        // No transaction is attempted when the connection cannot be started; d->issue(false) turns
        // the connection's state into the result.
        if (!c.debut(operation))
            return d->issue(false);
        // The transaction is keyed by the commune number, so the existence check and the INSERT
        // happen under that commune's lock and two concurrent additions of the same number cannot
        // both pass.
        return d->issue(c.transaction(operation, numero, [&](Transaction& t) {
            QList<ReponseSql> r;
            if (!t.lire(operation, {{QStringLiteral("SELECT 1 FROM villes WHERE numero = ? COLLATE NOCASE"), {numero}}}, r))
                return false;
            // The check is case-insensitive: "2a004" is refused when "2A004" exists.
            if (!r[0].lignes.isEmpty())
                return c.echec(operation, QStringLiteral("une commune de ce numéro existe déjà."));
            t.ecrire(QStringLiteral("INSERT INTO villes (numero, libelle) VALUES (?, ?)"),
                     {numero, texteStocke(libelle)});
            // The label goes in the log's details field; no checker is recorded for this action.
            journaliser(t, ActionJournal::CommuneAjoutee, QString(), numero, {}, {}, libelle);
            return true;
        }));
    });
}

Ecriture<> BaseDonnees::supprimerCommune(const QString& numero)
{
    Connexion& c = d->c;
    return c.garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("de supprimer la commune %1").arg(numero);
        if (!c.debut(operation))
            return d->issue(false);
        return d->issue(c.transaction(operation, numero, [&](Transaction& t) {
            QList<ReponseSql> r;
            // Under the commune's lock, which recording a plan or an anomaly takes too: what
            // appeared since the question was asked is seen here.
            if (!t.lire(operation,
                        {{QStringLiteral("SELECT %1 FROM villes WHERE numero = ? COLLATE NOCASE").arg(ColonnesVilles),
                          {numero}},
                         {QStringLiteral("SELECT 1 FROM plans WHERE commune = ? COLLATE NOCASE LIMIT 1"), {numero}},
                         {QStringLiteral("SELECT 1 FROM anomalies WHERE insee = ? COLLATE NOCASE LIMIT 1"), {numero}}},
                        r))
                return false;
            // A commune removed concurrently is reported as absent rather than deleted twice.
            if (r[0].lignes.isEmpty())
                return c.echec(operation, QStringLiteral("elle n'existe pas dans la base."));
            if (!r[1].lignes.isEmpty() || !r[2].lignes.isEmpty()) {
                // The refusal state marks the commune as still in use, separately from the
                // message.
                c.refuser(EtatEcriture::Occupee);
                return c.echec(operation, QStringLiteral("un ou plusieurs plans existent sous cette commune."));
            }
            t.ecrire(QStringLiteral("DELETE FROM villes WHERE numero = ? COLLATE NOCASE"), {numero});
            QStringList lignes;
            // Each deleted commune row is written to the log so that its values can be read again
            // later.
            for (const Ligne& l : r[0].lignes)
                lignes << Journal::ligneDetails(lireCommune(l));
            journaliser(t, ActionJournal::CommuneSupprimee, QString(), numero, {}, {},
                        Journal::lignesDetails(lignes));
            return true;
        }));
    });
}

Ecriture<> BaseDonnees::ecrireCompteurs(const QString& numero, const Compteurs& compteurs)
{
    Connexion& c = d->c;
    return c.garder([&]() -> Ecriture<> {
        const QString operation =
            QStringLiteral("d'enregistrer les compteurs de la commune %1").arg(numero);
        if (!c.debut(operation))
            return d->issue(false);
        // Counters are validated before anything is sent, so a refused value never reaches the
        // database.
        const QString refus = compteurRefuse(numero, compteurs);
        if (!refus.isEmpty())
            return d->issue(c.echec(operation, refus));
        ReponseSql r;
        // A single UPDATE with no transaction, no read and no log entry.
        if (!c.executer(operation,
                        {EcritureCompteurs,
                         {compteurs.anomalies, compteurs.nombreFolios, compteurs.foliosAnomalies, numero}},
                        r))
            return d->issue(false);
        // No row updated means no commune has this number, whatever the counter values.
        if (r.touchees == 0)
            return d->issue(c.echec(operation, communeAbsente(numero)));
        return d->issue(true);
    });
}

// Inserts the anomaly with the number it already carries: no numbering, no transaction, no log
// entry.
Ecriture<> BaseDonnees::insererAnomalie(const Anomalie& a)
{
    Connexion& c = d->c;
    return c.garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("d'enregistrer l'anomalie %1").arg(a.numero);
        ReponseSql r;
        return d->issue(c.debut(operation) &&
                        c.executer(operation, {InsertionAnomalie, valeursAnomalie(a)}, r));
    });
}

// --- writes that belong together ---

Ecriture<Anomalie> BaseDonnees::creerAnomalie(const Anomalie& modele)
{
    Connexion& c = d->c;
    return c.garder([&]() -> Ecriture<Anomalie> {
        const QString operation =
            QStringLiteral("de créer une anomalie de la commune %1").arg(modele.insee);
        if (!c.debut(operation))
            return d->issue<Anomalie>(false);
        using Genre = Prive::Incertain::Genre;
        // An anomaly of this plan whose recording is not known yet: if the server holds it, it
        // is the one asked for now.
        if (d->incertain.genre == Genre::Anomalie &&
            d->incertain.plan.compare(modele.plan, Qt::CaseInsensitive) == 0) {
            // An earlier attempt on this plan left an unknown outcome; if the server has it, it is
            // returned instead of creating a second anomaly. A nullopt means it was not recorded
            // and a new one is created below.
            const std::optional<Ecriture<Anomalie>> connue = resoudreAnomalie(operation);
            if (connue)
                return *connue;
        }
        Anomalie a = modele;
        // A fresh token for each attempt, written with the log entry so that this precise write
        // can be found after a lost COMMIT.
        const QString jeton = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Plan keys are compared lowercased, matching the keys kept in d->tenus.
        const bool tenu = d->tenus.contains(modele.plan.toLower());
        const bool reussi = c.transaction(operation, modele.insee, [&](Transaction& t) {
            // Read under the commune's lock, as the recording writes it: no row joins a plan
            // once its count is stored.
            QList<Instruction> lectures{
                {QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"), {modele.plan}}};
            // Result indexes: 0 is the plan check, 1 to 3 the numbering reads, and from
            // `detention` on the hold reads.
            lectures += lecturesDernierNumero(modele.insee);
            const qsizetype detention = lectures.size();
            lectures += lecturesDetention(c.estServeur(), modele.plan, d->jeton, tenu);
            QList<ReponseSql> r;
            if (!t.lire(operation, lectures, r))
                return false;
            if (!r[0].lignes.isEmpty()) {
                c.refuser(EtatEcriture::DejaVerifie);
                return c.echec(operation, QStringLiteral("le plan %1 est déjà enregistré.").arg(modele.plan));
            }
            // Another checker's plan now: its anomalies are not mixed with these.
            if (!detentionGardee(c, operation, r[detention], modele.plan, d->jeton, tenu))
                return false;
            // A nullopt from prochainNumero means the commune has no number left; the message
            // quotes Regles::Maximum16.
            const std::optional<qint32> numero = Regles::prochainNumero(dernierNumero(r, 1), 0, 0);
            if (!numero) {
                c.refuser(EtatEcriture::Limite);
                return c.echec(operation, QStringLiteral("la commune a atteint le nombre maximum "
                                                         "d'anomalies (%1).")
                                              .arg(Regles::Maximum16));
            }
            // The commune code, a dash, and the sequence padded to five digits. Example: insee
            // "12345" and sequence 7 give "12345-00007".
            a.numero = modele.insee + QLatin1Char('-') +
                       QStringLiteral("%1").arg(*numero, 5, 10, QLatin1Char('0'));
            t.ecrire(InsertionAnomalie, valeursAnomalie(a));
            journaliser(t, ActionJournal::AnomalieCreee, a.verificateur, a.insee, a.plan, a.numero,
                        {}, jeton);
            // r[1] is the numerotation read: no row means the first mark is inserted, otherwise it
            // is raised. Since corrigerPlan deletes anomalies but leaves this mark, a withdrawn
            // number is still counted by dernierNumero.
            if (r[1].lignes.isEmpty())
                t.ecrire(QStringLiteral("INSERT INTO numerotation (insee, dernier) VALUES (?, ?)"),
                         {modele.insee, *numero});
            else
                t.ecrire(QStringLiteral("UPDATE numerotation SET dernier = ? WHERE insee = ? COLLATE NOCASE"),
                         {*numero, modele.insee});
            return true;
        });
        // The COMMIT got no answer: the attempt is remembered with its number and token, then
        // checked at once. Found gives success with a notice, absent gives the "nothing recorded"
        // message, and a check that fails keeps the record for the next call.
        if (!reussi && c.issueInconnue()) {
            d->incertain = {Genre::Anomalie, modele.insee, modele.plan, a, jeton};
            const std::optional<Ecriture<Anomalie>> connue = resoudreAnomalie(operation);
            return connue ? *connue : Ecriture<Anomalie>::echec(rienEnregistre(operation));
        }
        return d->issue(reussi, a);
    });
}

Ecriture<qint32> BaseDonnees::enregistrerPlan(const Plan& plan)
{
    Connexion& c = d->c;
    return c.garder([&]() -> Ecriture<qint32> {
        const QString operation = QStringLiteral("d'enregistrer le plan %1").arg(plan.nom);
        if (!c.debut(operation))
            return d->issue<qint32>(false);
        using Genre = Prive::Incertain::Genre;
        // A recording of this plan whose outcome is not known yet: the server says first.
        if (d->incertain.genre == Genre::Plan &&
            d->incertain.plan.compare(plan.nom, Qt::CaseInsensitive) == 0) {
            const std::optional<Ecriture<qint32>> connue = resoudrePlan(operation);
            if (connue)
                return *connue;
        }
        qint32 comptees = 0;
        const QString jeton = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const bool tenu = d->tenus.contains(plan.nom.toLower());
        // Keyed by the plan's commune, the lock under which anomalies of that commune are
        // numbered, so no anomaly can join the plan between the count and the INSERT.
        const bool reussi = c.transaction(operation, plan.commune, [&](Transaction& t) {
            // Result indexes: 0 plan already recorded, 1 its stored anomaly count, 2 the commune's
            // counters, 3 the hold reads.
            QList<Instruction> lectures{
                {QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"), {plan.nom}},
                {QStringLiteral("SELECT count(*) FROM anomalies WHERE plan = ? COLLATE NOCASE"), {plan.nom}},
                {QStringLiteral("SELECT anomalies, nombrefolios, foliosanomalies FROM villes "
                                "WHERE numero = ? COLLATE NOCASE"),
                 {plan.commune}}};
            lectures += lecturesDetention(c.estServeur(), plan.nom, d->jeton, tenu);
            QList<ReponseSql> r;
            if (!t.lire(operation, lectures, r))
                return false;
            if (!r[0].lignes.isEmpty()) {
                c.refuser(EtatEcriture::DejaVerifie);
                return c.echec(operation, QStringLiteral("ce plan est déjà enregistré."));
            }
            // Another checker's plan now: its anomalies are not this verification's to count.
            if (!detentionGardee(c, operation, r[3], plan.nom, d->jeton, tenu))
                return false;
            if (r[2].lignes.isEmpty())
                return c.echec(operation, communeAbsente(plan.commune));
            // COUNT yields one row; the nested value() calls still fall back to 0 if it is
            // missing.
            const qint64 lignes = r[1].lignes.value(0).value(0).toLongLong();
            const std::optional<Compteurs> apres =
                Regles::apresEnregistrement(lireCompteurs(r[2].lignes.first()), lignes);
            // Refused when the counters after recording would break a rule, or when the plan alone
            // holds more anomalies than Regles::Maximum16, which also keeps the narrowing to
            // qint32 below exact.
            if (!apres || lignes > Regles::Maximum16) {
                c.refuser(EtatEcriture::Limite);
                return c.echec(operation, QStringLiteral("un compteur de la commune %1 dépasserait "
                                                         "sa limite.")
                                              .arg(plan.commune));
            }
            comptees = qint32(lignes);
            t.ecrire(QStringLiteral("INSERT INTO plans (%1) VALUES (?, ?, ?, ?, ?)").arg(ColonnesPlans),
                     {plan.nom, dateStockee(plan.date), texteStocke(plan.commune),
                      texteStocke(plan.verificateur), comptees});
            // Every hold on this plan is removed, whoever took it, since the plan is now recorded.
            t.ecrire(QStringLiteral("DELETE FROM verifications WHERE plan = ? COLLATE NOCASE"), {plan.nom});
            if (c.estServeur()) {
                const Instruction liberation = liberationVerrou(plan.nom);
                t.ecrire(liberation.texte, liberation.valeurs);
            }
            t.ecrire(EcritureCompteurs, {apres->anomalies, apres->nombreFolios, apres->foliosAnomalies,
                                         plan.commune});
            journaliser(t, ActionJournal::PlanEnregistre, plan.verificateur, plan.commune, plan.nom,
                        {}, QStringLiteral("%1 anomalie%2").arg(comptees).arg(comptees > 1 ? "s" : ""),
                        jeton);
            return true;
        });
        // As in creerAnomalie, but the plan is remembered without an anomaly and its count is
        // taken from the server's row.
        if (!reussi && c.issueInconnue()) {
            d->incertain = {Genre::Plan, plan.commune, plan.nom, {}, jeton};
            const std::optional<Ecriture<qint32>> connue = resoudrePlan(operation);
            return connue ? *connue : Ecriture<qint32>::echec(rienEnregistre(operation));
        }
        // Only a confirmed recording drops the local hold; a failed one keeps it.
        if (reussi)
            oublierDetention(plan.nom);
        return d->issue(reussi, comptees);
    });
}

Ecriture<> BaseDonnees::corrigerPlan(const QString& cle, const QString& numeroCommune,
                                     const std::optional<Plan>& vu)
{
    Connexion& c = d->c;
    return c.garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("de corriger le plan %1").arg(cle);
        if (!c.debut(operation))
            return d->issue(false);
        return d->issue(c.transaction(operation, numeroCommune, [&](Transaction& t) {
            QList<ReponseSql> r;
            if (!t.lire(operation,
                        {{QStringLiteral("SELECT anomalies, %1 FROM plans WHERE nom = ? COLLATE NOCASE").arg(ColonnesPlans), {cle}},
                         {QStringLiteral("SELECT %1 FROM anomalies WHERE plan = ? COLLATE NOCASE ORDER BY numero COLLATE NOCASE")
                              .arg(ColonnesAnomalies),
                          {cle}},
                         {QStringLiteral("SELECT anomalies, nombrefolios, foliosanomalies FROM villes "
                                         "WHERE numero = ? COLLATE NOCASE"),
                          {numeroCommune}}},
                        r))
                return false;
            if (r[0].lignes.isEmpty())
                return c.echec(operation, QStringLiteral("le plan %1 n'existe pas dans la base.").arg(cle));
            if (r[2].lignes.isEmpty())
                return c.echec(operation, communeAbsente(numeroCommune));
            // What the question showed is what is withdrawn, or nothing is.
            if (vu) {
                // Only the checker, count and date are compared, so a plan withdrawn and checked
                // again in between is caught even with the same key.
                const Plan stocke = lirePlan(r[0].lignes.first().mid(1));
                if (stocke.verificateur != vu->verificateur || stocke.anomalies != vu->anomalies ||
                    stocke.date != vu->date) {
                    c.refuser(EtatEcriture::Occupee);
                    return c.echec(operation,
                                   QStringLiteral("il a été retiré puis vérifié de nouveau depuis "
                                                  "son affichage (par %1, %2 anomalie(s)). Rien "
                                                  "n'a été corrigé: ouvrez de nouveau la "
                                                  "correction de ce plan pour voir ce qui sera "
                                                  "retiré.")
                                       .arg(stocke.verificateur)
                                       .arg(stocke.anomalies));
                }
            }
            // Read from the raw leading column, the value the counter correction below is based
            // on.
            const qint64 anomaliesPlan = valeurCompteur(r[0].lignes.first().value(0));
            // The rows actually deleted, which may differ from the count stored on the plan.
            const qint64 supprimees = r[1].lignes.size();
            t.ecrire(QStringLiteral("DELETE FROM plans WHERE nom = ? COLLATE NOCASE"), {cle});
            t.ecrire(QStringLiteral("DELETE FROM anomalies WHERE plan = ? COLLATE NOCASE"), {cle});
            // What was withdrawn, row by row, so that it can be told again.
            QStringList lignes;
            for (const Ligne& l : r[0].lignes)
                lignes << Journal::ligneDetails(lirePlan(l.mid(1)));
            for (const Ligne& l : r[1].lignes)
                lignes << Journal::ligneDetails(lireAnomalie(l));
            journaliser(t, ActionJournal::PlanRetire, QString(), numeroCommune, cle, {},
                        Journal::lignesDetails(lignes));
            // A negative count on the plan's row cannot be trusted: the counters stay as they are.
            if (anomaliesPlan >= 0) {
                // Regles::apresCorrection takes both the rows removed and the count recorded on
                // the plan; both are read in this transaction, before the deletions are committed.
                const Compteurs apres =
                    Regles::apresCorrection(lireCompteurs(r[2].lignes.first()), supprimees, anomaliesPlan);
                t.ecrire(EcritureCompteurs,
                         {apres.anomalies, apres.nombreFolios, apres.foliosAnomalies, numeroCommune});
            }
            return true;
        }));
    });
}

// --- a write whose COMMIT got no answer ---

// What the server holds for the write left without an answer, read under the commune's
// lock, which the broken transaction held until its end: the first column of the row
// `texte` finds; absent when there is none; a failure when the server cannot be asked now.
Lecture<QVariant> BaseDonnees::constater(const QString& operation, const Instruction& lecture)
{
    Connexion& c = d->c;
    // A wait the user abandoned is not retried; that case and a failed start both return the
    // connection's error.
    if (c.abandonne() || !c.debut(operation))
        return Lecture<QVariant>::echec(c.erreur());
    std::optional<QVariant> valeur;
    // Run under the lock of the commune recorded with the unknown write, so the read comes after
    // that transaction has ended.
    if (!c.transaction(operation, d->incertain.commune, [&](Transaction& t) {
            QList<ReponseSql> r;
            if (!t.lire(operation, {lecture}, r))
                return false;
            // Only the first column of the first row is kept; no row leaves `valeur` empty and
            // gives absent.
            if (!r[0].lignes.isEmpty())
                valeur = r[0].lignes.first().value(0);
            return true;
        }))
        return Lecture<QVariant>::echec(c.erreur());
    return valeur ? Lecture<QVariant>::trouve(*valeur) : Lecture<QVariant>::absent();
}

// The anomaly left without an answer: held by the server (done), absent (no value: it may be
// numbered again), or not known yet (a failure, still to be checked).
std::optional<Ecriture<Anomalie>> BaseDonnees::resoudreAnomalie(const QString& operation)
{
    // Copied before d->incertain is cleared below.
    const Anomalie a = d->incertain.anomalie;
    // Its own mark, not its number: another checker may have been given the same number
    // once this write was rolled back.
    const Lecture<QVariant> lue =
        constater(operation, {QStringLiteral("SELECT 1 FROM journal WHERE jeton = ?"), {d->incertain.jeton}});
    // The unknown outcome is kept, so the next creation for this plan checks again before
    // numbering.
    if (lue.estEchec())
        return Ecriture<Anomalie>::echec(issueAVerifier(operation));
    // Cleared as soon as the server has answered, whether or not the write is there.
    d->incertain = {};
    if (lue.estAbsent())
        return std::nullopt;
    return Ecriture<Anomalie>::reussieAvecAvis(
        a, bienEnregistre(QStringLiteral("de l'anomalie %1").arg(a.numero)));
}

// The plan left without an answer, as resoudreAnomalie(); its anomalies as the server counted.
std::optional<Ecriture<qint32>> BaseDonnees::resoudrePlan(const QString& operation)
{
    // The plan row counts only if the journal also holds this attempt's token, so a plan of the
    // same name recorded by another write is not taken for this one.
    const QString cle = d->incertain.plan;
    const Lecture<QVariant> lue =
        constater(operation, {QStringLiteral("SELECT anomalies FROM plans WHERE nom = ? COLLATE NOCASE "
                                             "AND EXISTS (SELECT 1 FROM journal WHERE jeton = ?)"),
                              {cle, d->incertain.jeton}});
    if (lue.estEchec())
        return Ecriture<qint32>::echec(issueAVerifier(operation));
    d->incertain = {};
    if (lue.estAbsent())
        return std::nullopt;
    // The recording is confirmed, so this plan's local hold is dropped as after a direct success.
    oublierDetention(cle);
    return Ecriture<qint32>::reussieAvecAvis(valeurCompteur(*lue),
                                             bienEnregistre(QStringLiteral("du plan %1").arg(cle)));
}

QString BaseDonnees::issueAVerifier(const QString& operation) const
{
    // The wording depends on whether the user abandoned the wait or the connection was cut; the
    // rest of the message is the same.
    return (d->c.abandonne()
                ? QStringLiteral("Impossible %1: vous avez abandonné l'attente du serveur %2 "
                                 "au moment de l'enregistrement")
                : QStringLiteral("Impossible %1: la connexion au serveur %2 a été coupée au "
                                 "moment de l'enregistrement"))
               .arg(operation, d->c.affiche()) +
           QStringLiteral(", et l'on ne sait pas encore s'il a été fait. Recommencez quand le "
                          "serveur répondra: PLANORAMA vérifiera d'abord ce qu'il a "
                          "enregistré, sans rien compter deux fois.");
}

// Used when the check after reconnection found nothing recorded.
QString BaseDonnees::rienEnregistre(const QString& operation) const
{
    return QStringLiteral("Impossible %1: la connexion au serveur %2 a été coupée au moment "
                          "de l'enregistrement. Vérification faite après reconnexion, rien "
                          "n'a été enregistré: vous pouvez recommencer.")
        .arg(operation, d->c.affiche());
}

// Used when the check after reconnection found the write, which is then reported as done once.
QString BaseDonnees::bienEnregistre(const QString& quoi) const
{
    return QStringLiteral("La connexion au serveur %1 a été coupée pendant l'enregistrement "
                          "%2. Vérification faite après reconnexion, il a bien été fait, "
                          "une seule fois.")
        .arg(d->c.affiche(), quoi);
}
