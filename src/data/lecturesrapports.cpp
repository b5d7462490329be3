// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/lecturesrapports.h"
#include "data/erreursql.h"

#include "data/adresse.h"
#include "data/dates.h"
#include "data/datessql.h"
#include "data/valeurs.h"
#include "data/lecteuraccess.h"
#include "data/connexion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace
{

const QString Pilote = QStringLiteral("QSQLITE");

// A file's native path, or a server's address without any password.
QString natif(const QString& chemin)
{
    return Adresse::nomAffichable(chemin);
}

QString texteErreur(const QSqlError& erreur)
{
    return texteErreurSql(erreur);
}

// A name of our own definitions, quoted for SQL all the same.
QString identifiant(const QString& nom)
{
    // Doubling embedded quotes keeps the name a single identifier: a"b becomes "a""b", so the name
    // cannot end the quoting early.
    QString n = nom;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Joins quoted names for a SELECT or sum list: Nom and Date give "Nom", "Date".
QString liste(const QStringList& noms)
{
    QStringList cites;
    for (const QString& nom : noms)
        cites << identifiant(nom);
    return cites.join(QStringLiteral(", "));
}

// A LIKE pattern for `texte`, with "%" before and after it as asked: "%", "_" and the
// escape character itself are plain characters of the text.
QString motifLike(const QString& texte, bool avant, bool apres)
{
    // Example: texte 10%_x with avant and apres true gives %10\%\_x%. The ESCAPE '\' clauses below
    // read that as the literal text 10%_x anywhere in the value.
    QString motif;
    if (avant)
        motif += QLatin1Char('%');
    for (const QChar c : texte) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            motif += QLatin1Char('\\');
        motif += c;
    }
    if (apres)
        motif += QLatin1Char('%');
    return motif;
}

// A starts-with pattern: AB gives AB%.
QString motifPrefixe(const QString& prefixe)
{
    return motifLike(prefixe, false, true);
}

// ISO text sorts in day order, which the period filter and the day comparisons rely on.
QString dateIso(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The condition of a Comparaison filter and its values.
QString clauseComparaison(const FiltreLignes& filtre, QVariantList* valeurs, bool serveur)
{
    using Op = FiltreLignes::Operateur;
    using Nature = FiltreLignes::Nature;
    // Each branch appends exactly the values its own ? marks need, in order. The list must stay
    // aligned with the placeholders of the whole statement.
    const QString colonne = identifiant(filtre.colonne);
    const Op op = filtre.operateur;
    const bool egalite = op == Op::Egal || op == Op::Different;
    // Used by Different: SQL's <> is never true against NULL. This prefix keeps rows whose column
    // is null, since they differ from any value.
    const QString nul = QStringLiteral("%1 IS NULL OR ").arg(colonne);

    // Integer equality compares numbers, so a stored 007 matches 7. A filter value that does not
    // parse, such as abc, binds 0. The server gets CAST(? AS BIGINT) so PostgreSQL knows the
    // parameter's type.
    if (filtre.nature == Nature::Entier && egalite) {
        valeurs->append(filtre.valeur.trimmed().toLongLong());
        const QString nombre = serveur ? QStringLiteral("CAST(? AS BIGINT)") : QStringLiteral("?");
        return op == Op::Egal
                   ? QStringLiteral("CAST(%1 AS INTEGER) = %2").arg(colonne, nombre)
                   : QStringLiteral("(%1CAST(%2 AS INTEGER) <> %3)").arg(nul, colonne, nombre);
    }
    // Day equality takes the day from filtre.debut, not filtre.valeur. It compares jourStockeSql's
    // expression of the column with that day as ISO text.
    if (filtre.nature == Nature::Jour && egalite) {
        valeurs->append(dateIso(filtre.debut));
        const QString jour = jourStockeSql(colonne, serveur);
        const QString valeur = serveur ? QStringLiteral("CAST(? AS TEXT)") : QStringLiteral("?");
        return op == Op::Egal ? QStringLiteral("%1 = %2").arg(jour, valeur)
                              : QStringLiteral("(%1%2 <> %3)").arg(nul, jour, valeur);
    }

    // Everything else compares texts: the column's own, a number's digits, a day as shown.
    QString texte;
    QString valeur = filtre.valeur;
    switch (filtre.nature) {
    case Nature::Texte:
        texte = serveur ? QStringLiteral("CAST(%1 AS TEXT)").arg(colonne) : colonne;
        break;
    case Nature::Entier:
        // Both sides become a number's digits. A filter of 0042 becomes 42 through toLongLong, and
        // the column is cast to INTEGER then TEXT, so leading zeros on either side do not matter.
        texte = QStringLiteral("CAST(CAST(%1 AS INTEGER) AS TEXT)").arg(colonne);
        valeur = QString::number(filtre.valeur.trimmed().toLongLong());
        break;
    case Nature::Jour:
        texte = jourAfficheSql(colonne, serveur);
        break;
    }
    // A null column counts as empty text. It then differs from any non-empty value instead of
    // making the whole condition NULL and dropping the row.
    texte = QStringLiteral("COALESCE(%1, '')").arg(texte);
    if (egalite) {
        valeurs->append(valeur);
        const QString comparaison = op == Op::Egal ? QStringLiteral("=") : QStringLiteral("<>");
        // Letter case is ignored both ways: lower() on both sides on the server, the NOCASE
        // collation on the file. SQLite's NOCASE folds only ASCII letters.
        return serveur ? QStringLiteral("lower(%1) %2 lower(CAST(? AS TEXT))").arg(texte, comparaison)
                       : QStringLiteral("%1 %2 ? COLLATE NOCASE").arg(texte, comparaison);
    }
    // CommencePar drops the leading %, FinitPar drops the trailing %, and any other operator keeps
    // both, as a contains test.
    valeurs->append(motifLike(valeur, op != Op::CommencePar, op != Op::FinitPar));
    return serveur ? QStringLiteral("lower(%1) LIKE lower(CAST(? AS TEXT)) ESCAPE '\\'").arg(texte)
                   : QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(texte);
}

// The WHERE clause of the filter and its values: LIKE on a prefix (the table's indexes stay
// usable), and a half-open range of ISO dates over the date read in either stored form
// (the day after the last day excluded, so that a stored time of day on the last day
// still counts).
// On a server, the same rules as the file's columns (declared NOCASE) are spelled out:
// the prefix and the order ignore letter case, and dates compare byte for byte.
QString clauseFiltre(const FiltreLignes& filtre, QVariantList* valeurs, bool serveur)
{
    // Toutes adds neither a clause nor a value. Prefixe adds one value and Periode adds two, in
    // the order of their ? marks.
    switch (filtre.genre) {
    case FiltreLignes::Genre::Toutes:
        return {};
    case FiltreLignes::Genre::Prefixe:
        valeurs->append(motifPrefixe(filtre.prefixe));
        return (serveur ? QStringLiteral(" WHERE lower(%1) LIKE lower(?) ESCAPE '\\'")
                        : QStringLiteral(" WHERE %1 LIKE ? ESCAPE '\\'"))
            .arg(identifiant(filtre.colonne));
    case FiltreLignes::Genre::Periode:
        // A period ending on day D binds D+1 as an exclusive bound. A value stored as D with a
        // time of day still sorts below that bound and counts.
        valeurs->append(dateIso(filtre.debut));
        valeurs->append(dateIso(filtre.fin.addDays(1)));
        return (serveur ? QStringLiteral(" WHERE %1 COLLATE \"C\" >= ? AND %1 COLLATE \"C\" < ?")
                        : QStringLiteral(" WHERE %1 >= ? AND %1 < ?"))
            .arg(expressionDateIso(identifiant(filtre.colonne), serveur));
    case FiltreLignes::Genre::Comparaison:
        // clauseComparaison returns only the condition, so the WHERE is added here.
        return QStringLiteral(" WHERE ") + clauseComparaison(filtre, valeurs, serveur);
    }
    // Reached only for a genre outside the listed cases. It gives no filter.
    return {};
}

QString clauseTri(const RequeteRapport& requete, bool serveur)
{
    // With no sort columns, rows come in the database's own order. Paging with LIMIT and OFFSET
    // then has no guaranteed order.
    if (requete.tri.isEmpty())
        return {};
    // Dates in order of days, whichever form each is stored in.
    QStringList cles;
    for (const QString& colonne : requete.tri) {
        // A column sorts as a date when requete.dates names it, in any letter case.
        const bool date = requete.dates.contains(colonne, Qt::CaseInsensitive);
        if (date)
            cles << expressionDateIso(identifiant(colonne), serveur) +
                        (serveur ? QStringLiteral(" COLLATE \"C\"") : QString());
        else if (serveur)
            cles << QStringLiteral("lower(CAST(%1 AS TEXT)) COLLATE \"C\"").arg(identifiant(colonne));
        else
            cles << identifiant(colonne);
    }
    return QStringLiteral(" ORDER BY ") + cles.join(QStringLiteral(", "));
}

// Values of an Access row as SQLite stores them: dates as ISO text.
QVariant valeurMemoire(const QVariant& valeur)
{
    // A valid QDateTime at midnight becomes yyyy-MM-dd, and any other time yyyy-MM-dd HH:mm:ss. An
    // invalid one becomes a null string variant, stored as SQL NULL. A bool becomes 1 or 0.
    if (valeur.metaType() == QMetaType::fromType<QDateTime>()) {
        const QDateTime moment = valeur.toDateTime();
        if (!moment.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return moment.time() == QTime(0, 0)
                   ? moment.toString(QStringLiteral("yyyy-MM-dd"))
                   : moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (valeur.metaType() == QMetaType::fromType<QDate>())
        return dateIso(valeur.toDate());
    if (valeur.metaType() == QMetaType::fromType<bool>())
        return valeur.toBool() ? 1 : 0;
    return valeur;
}

bool preparerEtExecuter(QSqlQuery& requete, const QString& texte, const QVariantList& valeurs)
{
    // Forward-only lets the driver hand out rows without caching them. Every caller reads each row
    // once with next().
    requete.setForwardOnly(true);
    if (!requete.prepare(texte))
        return false;
    // Positional binding: values must follow the order of the ? marks in texte.
    for (const QVariant& v : valeurs)
        requete.addBindValue(v);
    return requete.exec();
}

// The size is checked before next(), so the cursor never moves past the last wanted row and a
// later call continues from the following one. A short result means the rows ran out or an error
// occurred; callers tell these apart with lastError().
LignesRapport lireLignes(QSqlQuery& requete, int colonnes, int nombre)
{
    LignesRapport lignes;
    while (lignes.size() < nombre && requete.next()) {
        QVariantList ligne;
        ligne.reserve(colonnes);
        for (int i = 0; i < colonnes; ++i)
            ligne << requete.value(i);
        lignes << ligne;
    }
    return lignes;
}

// A text answered from the connection's thread (a failure when it is busy).
struct ReponseTexte {
    // A non-empty texte is a failure message. parcourir hands it to ParcoursSql, which then fails
    // every call to suivantes with it.
    QString texte;
    static ReponseTexte echec(QString message) { return {std::move(message)}; }
};

// Runs one query across many calls. The statement is prepared and executed on the first suivantes,
// and each later call takes the next batch from the same open cursor, so the OFFSET is applied
// only once.
class ParcoursSql : public ParcoursRapport
{
public:
    ParcoursSql(Connexion& connexion, QString texte, QVariantList valeurs, int colonnes,
                QString erreur, QString chemin)
        : m_c(connexion)
        , m_texte(std::move(texte))
        , m_valeurs(std::move(valeurs))
        , m_colonnes(colonnes)
        , m_erreur(std::move(erreur))
        , m_chemin(std::move(chemin))
    {
    }

    // Releases the query inside garder. m_c is a reference, so the Connexion must still be alive
    // when this object is destroyed.
    ~ParcoursSql() override
    {
        // The query lives in the connection's thread.
        m_c.garder([&] { m_requete.reset(); });
    }

    // A stored error, from verifier at creation or from an earlier failed read, makes this call
    // fail with that message without touching the database.
    Lecture<LignesRapport> suivantes(int nombre) override
    {
        if (!m_erreur.isEmpty())
            return Lecture<LignesRapport>::echec(m_erreur);
        return m_c.garder([&]() -> Lecture<LignesRapport> { return lire(nombre); });
    }

private:
    // Stores the message in m_erreur, so every later call fails the same way.
    QString echec(const QSqlQuery& q)
    {
        m_erreur = QStringLiteral("Impossible de lire les lignes du rapport dans le fichier %1: %2")
                       .arg(natif(m_chemin), texteErreur(q.lastError()));
        return m_erreur;
    }

    Lecture<LignesRapport> lire(int nombre)
    {
        if (!m_requete) {
            // On the first call only, the query is built on the connection's database. This
            // happens here, inside garder, not in the constructor.
            m_requete.emplace(m_c.base());
            if (!preparerEtExecuter(*m_requete, m_texte, m_valeurs))
                return Lecture<LignesRapport>::echec(echec(*m_requete));
        }
        LignesRapport lignes = lireLignes(*m_requete, m_colonnes, nombre);
        if (m_requete->lastError().isValid())
            return Lecture<LignesRapport>::echec(echec(*m_requete));
        // A batch shorter than asked means the cursor is exhausted. finish() releases the
        // statement now rather than when the object is destroyed.
        if (lignes.size() < nombre)
            m_requete->finish(); // the end: the read lock goes at once
        return Lecture<LignesRapport>::trouve(std::move(lignes));
    }

    Connexion& m_c;
    std::optional<QSqlQuery> m_requete;
    QString m_texte;
    QVariantList m_valeurs;
    int m_colonnes;
    QString m_erreur;
    QString m_chemin;
};

} // namespace

// Holds the connection and the two caches. fermer empties both caches and closes the connection.
struct SourceRapport::Prive {
    Connexion c;
    QString chemin;
    // Chooses the PostgreSQL spellings in every clause builder.
    bool serveur = false; // the program's database on a PostgreSQL server
    std::unique_ptr<LecteurAccess> access; // set when the file is an Access file
    // Keys are lowercased, so Clients and CLIENTS load only once.
    QSet<QString> tablesChargees;          // Access tables copied into memory
    // A different set of columns on the same table makes a new key and is checked again.
    QSet<QString> tablesVerifiees;         // "table\ncolumn\n..." already checked

    QSqlDatabase base() const { return c.base(); }

    void retirer() { c.fermer(); }

    // Copies an Access table into the memory database, once.
    QString chargerAccess(const QString& table)
    {
        // SQLite table names ignore case, so loading the same table again under another case would
        // make CREATE TABLE fail on the existing table.
        if (tablesChargees.contains(table.toLower()))
            return {};
        // The whole table is read before any SQL runs. A read failure creates nothing.
        const Lecture<TableAccess> lue = access->lireTable(table);
        if (lue.estEchec())
            return lue.erreur();
        const QList<QVariantList>& lignes = lue->lignes;
        const QStringList& noms = lue->colonnes;
        QSqlDatabase b = base();
        QStringList definitions;
        // The columns have no declared type, so SQLite keeps each value as bound: integer, real or
        // text. NOCASE makes text comparisons and sorts ignore ASCII case.
        for (const QString& nom : noms)
            definitions << identifiant(nom) + QStringLiteral(" COLLATE NOCASE");
        QSqlQuery creation(b);
        if (!creation.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                               .arg(identifiant(table), definitions.join(QStringLiteral(", ")))))
            return QStringLiteral("La table « %1 » du fichier %2 ne peut pas être lue: %3")
                .arg(table, natif(chemin), texteErreur(creation.lastError()));
        // One ? per column, because an INSERT with no column list needs a value for every column,
        // in order.
        QStringList marques;
        for (qsizetype i = 0; i < noms.size(); ++i)
            marques << QStringLiteral("?");
        // One transaction for the whole table, started before the first row.
        QString detail;
        const QString operation = QStringLiteral("de lire la table « %1 »").arg(table);
        // All inserts share one transaction instead of SQLite committing each row on its own.
        const bool chargee = c.transaction(operation, QString(), [&](Transaction& t) {
            QList<ReponseSql> debut;
            if (!t.lire(operation, {}, debut))
                return false;
            QSqlQuery insertion(b);
            insertion.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                  .arg(identifiant(table), marques.join(QStringLiteral(", "))));
            for (const QVariantList& ligne : lignes) {
                // A row shorter than the column list is padded with nulls. Values beyond the last
                // column are ignored.
                for (qsizetype i = 0; i < noms.size(); ++i)
                    insertion.bindValue(int(i), valeurMemoire(i < ligne.size() ? ligne.at(i)
                                                                                : QVariant()));
                if (!insertion.exec()) {
                    detail = texteErreur(insertion.lastError());
                    return false;
                }
            }
            return true;
        });
        if (!chargee)
            return QStringLiteral("La table « %1 » du fichier %2 ne peut pas être lue: %3")
                .arg(table, natif(chemin), detail.isEmpty() ? c.erreur() : detail);
        tablesChargees.insert(table.toLower());
        return {};
    }

    // The table exists and holds the columns: the message naming what is missing, or empty.
    QString verifier(const RequeteRapport& requete)
    {
        if (!c.estOuverte())
            return QStringLiteral("Aucun fichier n'est ouvert pour ce rapport.");
        // The checked columns are the shown, sorted and summed ones, plus the filter's column
        // unless the filter keeps every row. The key lists them in that order.
        QStringList utiles = requete.colonnes;
        utiles << requete.tri << requete.sommes;
        if (requete.filtre.genre != FiltreLignes::Genre::Toutes)
            utiles << requete.filtre.colonne;
        const QString cle = requete.table + QLatin1Char('\n') + utiles.join(QLatin1Char('\n'));
        if (tablesVerifiees.contains(cle))
            return {};
        // An Access table is first copied into memory, so the column query below sees it like any
        // other table.
        if (access) {
            const QString message = chargerAccess(requete.table);
            if (!message.isEmpty())
                return message;
        }
        QSqlQuery q(base());
        const QString colonnes =
            serveur ? QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                     "table_schema = current_schema() AND table_name = lower(?)")
                    : QStringLiteral("SELECT name FROM pragma_table_info(?)");
        if (!preparerEtExecuter(q, colonnes, {requete.table}))
            return QStringLiteral("Le fichier %1 ne peut pas être lu: %2")
                .arg(natif(chemin), texteErreur(q.lastError()));
        QStringList presentes;
        while (q.next())
            presentes << q.value(0).toString();
        // Both queries return no rows for a table that does not exist, so an empty list means the
        // table is missing.
        if (presentes.isEmpty())
            return QStringLiteral("La table « %1 » n'existe pas dans le fichier %2.")
                .arg(requete.table, natif(chemin));
        for (const QString& colonne : utiles) {
            if (!presentes.contains(colonne, Qt::CaseInsensitive))
                return QStringLiteral("La colonne « %1 » de la table « %2 » n'existe pas dans "
                                      "le fichier %3.")
                    .arg(colonne, requete.table, natif(chemin));
        }
        // Only a successful check is cached. A failure is checked again on the next call.
        tablesVerifiees.insert(cle);
        return {};
    }

    // The file in place, read only: the reason of a failure, or empty.
    QString ouvrirSqlite(const QString& fichier)
    {
        return c.ouvrir(fichier, Connexion::Ouverture::LectureSeule).erreur();
    }

    // The server's database, in read-only transactions: the reason of a failure, or empty.
    QString ouvrirServeur(const QString& adresse)
    {
        return c.ouvrir(adresse, Connexion::Ouverture::LectureSeule).erreur();
    }

    // The memory database that receives the tables of an Access file.
    QString ouvrirMemoire()
    {
        // ":memory:" is SQLite's private in-memory database, lost when the connection closes.
        // Closing therefore drops every copied table, and fermer clears tablesChargees along with
        // it.
        const Ecriture<> ouverte = c.ouvrir(QStringLiteral(":memory:"), Connexion::Ouverture::Brute);
        if (!ouverte)
            return QStringLiteral("Le fichier %1 ne peut pas être lu: %2").arg(natif(chemin), ouverte.erreur());
        return {};
    }

    QString erreurLecture(const QSqlQuery& q) const
    {
        return QStringLiteral("Impossible de lire les lignes du rapport dans le fichier %1: %2")
            .arg(natif(chemin), texteErreur(q.lastError()));
    }
};

SourceRapport::SourceRapport() : d(std::make_unique<Prive>()) {}

// Closes the connection while Prive and its members still exist.
SourceRapport::~SourceRapport()
{
    fermer();
}

Lecture<bool> SourceRapport::ouvrir(const QString& chemin, bool accessPermis)
{
    // Closes any earlier source first. Each failure goes through echec, which closes again, so a
    // failed opening leaves no connection, Access reader or cached check.
    fermer();
    const auto echec = [this](const QString& message) {
        fermer();
        return Lecture<bool>::echec(message);
    };
    if (chemin.trimmed().isEmpty())
        return echec(QStringLiteral("Aucun fichier de base de données n'est indiqué."));
    // A server address skips every file check below.
    if (Adresse::estServeur(chemin)) {
        d->chemin = chemin;
        d->serveur = true;
        const QString probleme = d->ouvrirServeur(chemin);
        if (!probleme.isEmpty())
            return echec(probleme);
        return Lecture<bool>::trouve(true);
    }
    const QFileInfo info(chemin);
    if (!info.exists())
        return echec(QStringLiteral("Le fichier %1 n'existe pas.").arg(natif(chemin)));
    if (info.isDir())
        return echec(QStringLiteral("%1 est un dossier et non un fichier de base de données.")
                         .arg(natif(chemin)));
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return echec(QStringLiteral("Le fichier %1 ne peut pas être lu: %2")
                         .arg(natif(chemin), fichier.errorString()));
    // Only the first 16 bytes are read. The SQLite header string with its trailing NUL marks a
    // SQLite file. Any other file is tried as Access only when accessPermis is set.
    const QByteArray entete = fichier.read(16);
    fichier.close();

    // chemin is set before opening, so the messages built in Prive name the file.
    d->chemin = chemin;
    QString probleme;
    if (entete == QByteArray("SQLite format 3\0", 16)) {
        probleme = d->ouvrirSqlite(chemin);
    } else if (!accessPermis) {
        probleme = QStringLiteral("Le fichier %1 n'est pas une base de données PLANORAMA.")
                       .arg(natif(chemin));
    } else {
        d->access = std::make_unique<LecteurAccess>();
        const Lecture<QStringList> ouvert = d->access->ouvrir(chemin);
        // The Access table list is not kept; only a failure counts. Tables are then copied one at
        // a time, on demand, into the memory database.
        probleme = ouvert.estEchec() ? ouvert.erreur() : d->ouvrirMemoire();
    }
    if (!probleme.isEmpty())
        return echec(probleme);
    return Lecture<bool>::trouve(true);
}

// Called by ouvrir, by its failures and by the destructor. d->chemin is left unchanged.
void SourceRapport::fermer()
{
    d->retirer();
    d->serveur = false;
    d->access.reset();
    d->tablesChargees.clear();
    d->tablesVerifiees.clear();
}

// totaux and lignes run their *Ici work inside garder, on the connection's side.
Lecture<TotauxRapport> SourceRapport::totaux(const RequeteRapport& requete)
{
    return d->c.garder([&] { return totauxIci(requete); });
}

Lecture<TotauxRapport> SourceRapport::totauxIci(const RequeteRapport& requete)
{
    const QString probleme = d->verifier(requete);
    if (!probleme.isEmpty())
        return Lecture<TotauxRapport>::echec(probleme);
    QVariantList valeurs;
    // The filter is built once. Its values are bound to both the count query and the sum query,
    // whose WHERE clauses are the same text.
    const QString filtre = clauseFiltre(requete.filtre, &valeurs, d->serveur);
    QSqlQuery q(d->base());
    if (!preparerEtExecuter(q,
                            QStringLiteral("SELECT COUNT(*) FROM %1").arg(identifiant(requete.table)) +
                                filtre,
                            valeurs) ||
        !q.next())
        return Lecture<TotauxRapport>::echec(d->erreurLecture(q));
    TotauxRapport totaux;
    totaux.lignes = q.value(0).toLongLong();
    // One zero per summed column, in requete.sommes order, so an empty result still gives a sum
    // for each.
    totaux.sommes.fill(0, requete.sommes.size());
    if (requete.sommes.isEmpty())
        return Lecture<TotauxRapport>::trouve(totaux);
    // The sums add the counters as the rows show them (valeurCompteur: "1 2" is 12, 2.5 is
    // 2), which no SQL cast does.
    QSqlQuery lignes(d->base());
    if (!preparerEtExecuter(lignes,
                            QStringLiteral("SELECT %1 FROM %2")
                                    .arg(liste(requete.sommes), identifiant(requete.table)) +
                                filtre,
                            valeurs))
        return Lecture<TotauxRapport>::echec(d->erreurLecture(lignes));
    // Every filtered row is read and added in C++, so the cost grows with the number of matching
    // rows.
    while (lignes.next()) {
        for (qsizetype i = 0; i < requete.sommes.size(); ++i)
            totaux.sommes[i] += valeurCompteur(lignes.value(int(i)));
    }
    // next() returns false both at the end and on an error. lastError() tells the two apart.
    if (lignes.lastError().isValid())
        return Lecture<TotauxRapport>::echec(d->erreurLecture(lignes));
    return Lecture<TotauxRapport>::trouve(totaux);
}

Lecture<LignesRapport> SourceRapport::lignes(const RequeteRapport& requete, qint64 debut,
                                             int nombre)
{
    return d->c.garder([&] { return lignesIci(requete, debut, nombre); });
}

Lecture<LignesRapport> SourceRapport::lignesIci(const RequeteRapport& requete, qint64 debut,
                                                int nombre)
{
    const QString probleme = d->verifier(requete);
    if (!probleme.isEmpty())
        return Lecture<LignesRapport>::echec(probleme);
    QVariantList valeurs;
    QString texte = QStringLiteral("SELECT %1 FROM %2")
                        .arg(liste(requete.colonnes), identifiant(requete.table)) +
                    clauseFiltre(requete.filtre, &valeurs, d->serveur) +
                    clauseTri(requete, d->serveur) + QStringLiteral(" LIMIT ? OFFSET ?");
    // LIMIT and OFFSET are bound last, matching their ? marks at the end of texte. Negative inputs
    // become 0: nombre -5 reads no rows, and debut -3 starts at the first row.
    valeurs << qMax(0, nombre) << qMax<qint64>(0, debut);
    QSqlQuery q(d->base());
    if (!preparerEtExecuter(q, texte, valeurs))
        return Lecture<LignesRapport>::echec(d->erreurLecture(q));
    LignesRapport lignes = lireLignes(q, int(requete.colonnes.size()), qMax(0, nombre));
    if (q.lastError().isValid())
        return Lecture<LignesRapport>::echec(d->erreurLecture(q));
    return Lecture<LignesRapport>::trouve(std::move(lignes));
}

std::unique_ptr<ParcoursRapport> SourceRapport::parcourir(const RequeteRapport& requete,
                                                          qint64 debut)
{
    // A failure from verifier does not stop construction. The statement is still built, and the
    // returned ParcoursSql reports the message on its first suivantes.
    const QString probleme = d->c.garder([&] { return ReponseTexte{d->verifier(requete)}; }).texte;
    QVariantList valeurs;
    const QString texte = QStringLiteral("SELECT %1 FROM %2")
                              .arg(liste(requete.colonnes), identifiant(requete.table)) +
                          clauseFiltre(requete.filtre, &valeurs, d->serveur) +
                          clauseTri(requete, d->serveur) +
                          (d->serveur ? QStringLiteral(" OFFSET ?")
                                      : QStringLiteral(" LIMIT -1 OFFSET ?"));
    valeurs << qMax<qint64>(0, debut);
    // The cursor keeps a reference to d->c, so this SourceRapport must outlive it.
    return std::make_unique<ParcoursSql>(d->c, texte, valeurs, int(requete.colonnes.size()),
                                         probleme, d->chemin);
}
