// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/schema.h"
#include "data/adresse.h"
#include "data/basedonnees_p.h"
#include "data/connexion.h"
#include "data/erreursql.h"
#include "data/filserveur.h"
#include "data/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <tuple>

using namespace BaseInterne;

namespace
{

// Tables and columns the program relies on, and what it does with each on a server.
struct TableAttendue {
    const char* nom;
    QList<const char*> colonnes;
    QList<const char*> droits;
};

const QList<TableAttendue>& tablesAttendues()
{
    static const QList<TableAttendue> tables = {
        {"villes",
         {"numero", "libelle", "anomalies", "nombrefolios", "foliosanomalies"},
         {"SELECT", "INSERT", "UPDATE", "DELETE"}},
        {"plans", {"nom", "date", "commune", "verificateur", "anomalies"}, {"SELECT", "INSERT", "DELETE"}},
        {"anomalies",
         {"numero", "commune", "plan", "date", "verificateur", "insee"},
         {"SELECT", "INSERT", "DELETE"}},
    };
    return tables;
}

// The tables added since the first ones, made at first use when a database lacks them.
const QList<TableAttendue>& tablesAjoutees()
{
    static const QList<TableAttendue> tables = {
        {"numerotation", {"insee", "dernier"}, {"SELECT", "INSERT", "UPDATE"}},
        {"verifications",
         {"plan", "verificateur", "depuis", "poste", "processus", "jeton"},
         {"SELECT", "INSERT", "DELETE"}},
        {"journal", {"quand", "action", "details"}, {"SELECT", "INSERT"}},
    };
    return tables;
}

// The highest anomaly number ever handed out in each commune. A correction lowers
// villes.anomalies and deletes rows, so neither can say which numbers were already used.
const char* const TableNumerotation =
    "CREATE TABLE IF NOT EXISTS numerotation (insee TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, "
    "dernier INTEGER NOT NULL)";

// Who is verifying which plan, so that two checkers never work on the same one. A row
// names its program (computer, process, token of the open base); on a file, its heartbeat
// (battement), renewed while the program runs, tells a hold still at work from one left.
const char* const TableVerifications =
    "CREATE TABLE IF NOT EXISTS verifications (plan TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, "
    "verificateur TEXT, depuis TEXT, poste TEXT, processus INTEGER, jeton TEXT, "
    "battement INTEGER NOT NULL DEFAULT 0)";
const char* const ColonneBattement =
    "ALTER TABLE verifications ADD COLUMN battement INTEGER NOT NULL DEFAULT 0";

const char* const SchemaFichier[] = {
    "CREATE TABLE villes (numero TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, libelle TEXT, "
    "anomalies INTEGER, nombrefolios INTEGER, foliosanomalies INTEGER)",
    "CREATE INDEX villes_libelle ON villes (libelle COLLATE NOCASE)",
    "CREATE TABLE plans (nom TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, date TEXT, "
    "commune TEXT COLLATE NOCASE, verificateur TEXT, anomalies INTEGER)",
    "CREATE INDEX plans_commune ON plans (commune COLLATE NOCASE)",
    "CREATE TABLE anomalies (numero TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, commune TEXT, "
    "plan TEXT COLLATE NOCASE, date TEXT, verificateur TEXT, insee TEXT COLLATE NOCASE)",
    "CREATE INDEX anomalies_plan ON anomalies (plan COLLATE NOCASE)",
    "CREATE INDEX anomalies_insee ON anomalies (insee COLLATE NOCASE)",
    TableNumerotation,
    TableVerifications,
};

// The same tables on a server. Text keys stay as typed; their case-insensitive uniqueness
// and look-ups are served by indexes on lower(), which the statements compare.
const char* const TableNumerotationServeur =
    "CREATE TABLE numerotation (insee TEXT NOT NULL PRIMARY KEY, dernier INTEGER NOT NULL)";
const char* const IndexNumerotationServeur =
    "CREATE UNIQUE INDEX numerotation_insee ON numerotation (lower(insee))";

const char* const TableVerificationsServeur =
    "CREATE TABLE verifications (plan TEXT NOT NULL PRIMARY KEY, verificateur TEXT, depuis TEXT, "
    "poste TEXT, processus BIGINT, jeton TEXT)";
const char* const IndexVerificationsServeur =
    "CREATE UNIQUE INDEX verifications_plan ON verifications (lower(plan))";

const char* const SchemaServeur[] = {
    "CREATE TABLE villes (numero TEXT NOT NULL PRIMARY KEY, libelle TEXT, anomalies INTEGER, "
    "nombrefolios INTEGER, foliosanomalies INTEGER)",
    "CREATE UNIQUE INDEX villes_numero ON villes (lower(numero))",
    "CREATE INDEX villes_libelle ON villes (lower(libelle))",
    "CREATE TABLE plans (nom TEXT NOT NULL PRIMARY KEY, date TEXT, commune TEXT, "
    "verificateur TEXT, anomalies INTEGER)",
    "CREATE UNIQUE INDEX plans_nom ON plans (lower(nom))",
    "CREATE INDEX plans_commune ON plans (lower(commune))",
    "CREATE TABLE anomalies (numero TEXT NOT NULL PRIMARY KEY, commune TEXT, plan TEXT, "
    "date TEXT, verificateur TEXT, insee TEXT)",
    "CREATE UNIQUE INDEX anomalies_numero ON anomalies (lower(numero))",
    "CREATE INDEX anomalies_plan ON anomalies (lower(plan))",
    "CREATE INDEX anomalies_insee ON anomalies (lower(insee))",
    TableNumerotationServeur,
    IndexNumerotationServeur,
    TableVerificationsServeur,
    IndexVerificationsServeur,
    Journal::TableServeur,
    Journal::IndexServeur,
    Journal::IndexJetonServeur,
};

// The file as it may be shown (a password typed in the setting is never shown).
QString natif(const QString& chemin)
{
    return Adresse::nomAffichable(chemin);
}

QString texteErreur(const QSqlError& erreur)
{
    return texteErreurSql(erreur);
}

QString pasUneBase(const QString& chemin)
{
    return QStringLiteral("Le fichier %1 n'est pas une base de données PLANORAMA.")
        .arg(natif(chemin));
}

QString pasUneBaseServeur(const QString& uri)
{
    return QStringLiteral("La base %1 n'est pas une base de données PLANORAMA.")
        .arg(Adresse::nomAffichable(uri));
}

// Checks the file and opens it under the connection `nom`. Returns the reason of a
// failure (empty on success); nothing is ever written into the file.
QString controler(const QString& chemin, const QString& nom)
{
    if (chemin.trimmed().isEmpty())
        return QStringLiteral("Aucun fichier de base de données n'est indiqué.");
    const QFileInfo info(chemin);
    if (!info.exists())
        return QStringLiteral("Le fichier %1 n'existe pas.").arg(natif(chemin));
    if (info.isDir())
        return QStringLiteral("%1 est un dossier et non un fichier de base de données PLANORAMA.")
            .arg(natif(chemin));
    if (!info.isFile())
        return QStringLiteral("%1 n'est pas un fichier ordinaire.").arg(natif(chemin));

    // The header, before SQLite touches the file.
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return QStringLiteral("Le fichier %1 ne peut pas être lu: %2")
            .arg(natif(chemin), fichier.errorString());
    const QByteArray entete = fichier.read(16);
    fichier.close();
    if (entete != QByteArray("SQLite format 3\0", 16))
        return pasUneBase(chemin);

    // Read-only: no write permission, or no write bit at all (refused even to root, as
    // the read-only attribute is on Windows).
    const QFile::Permissions ecriture = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!info.isWritable() || !(info.permissions() & ecriture))
        return QStringLiteral("Le fichier %1 est en lecture seule: PLANORAMA doit pouvoir y "
                              "enregistrer les plans et les anomalies.")
            .arg(natif(chemin));
    const QFileInfo dossier(info.absolutePath());
    if (!dossier.isWritable())
        return QStringLiteral("Le dossier %1 est en lecture seule: PLANORAMA ne peut pas y "
                              "écrire le journal de la base %2.")
            .arg(natif(info.absolutePath()), natif(chemin));

    QSqlDatabase base = QSqlDatabase::addDatabase(Pilote, nom);
    base.setDatabaseName(chemin);
    base.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(AttenteVerification));
    if (!base.open())
        return QStringLiteral("Le fichier %1 ne peut pas être ouvert: %2")
            .arg(natif(chemin), texteErreur(base.lastError()));

    // Writable and not locked: take the write lock and give it back at once.
    {
        const QSqlError e = Connexion::essayerVerrouEcriture(base);
        if (e.isValid()) {
            switch (codeSqlite(e)) {
            case SqliteNotADb:
                return pasUneBase(chemin);
            case SqliteBusy:
            case SqliteLocked:
                return QStringLiteral("Le fichier %1 est verrouillé par un autre programme (%2).")
                    .arg(natif(chemin), motsDuPilote(e));
            case SqliteReadOnly:
                return QStringLiteral("Le fichier %1 est en lecture seule (%2).")
                    .arg(natif(chemin), motsDuPilote(e));
            default:
                return QStringLiteral("Le fichier %1 ne peut pas être modifié: %2")
                    .arg(natif(chemin), texteErreur(e));
            }
        }
    }

    // The three tables and their columns.
    for (const TableAttendue& table : tablesAttendues()) {
        const QString nomTable = QString::fromLatin1(table.nom);
        QSqlQuery colonnes(base);
        colonnes.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        colonnes.addBindValue(nomTable);
        if (!colonnes.exec()) {
            const QSqlError e = colonnes.lastError();
            if (codeSqlite(e) == SqliteNotADb)
                return pasUneBase(chemin);
            return QStringLiteral("Le fichier %1 ne peut pas être lu: %2")
                .arg(natif(chemin), texteErreur(e));
        }
        QStringList presentes;
        while (colonnes.next())
            presentes << colonnes.value(0).toString();
        if (presentes.isEmpty())
            return pasUneBase(chemin) + QStringLiteral(" La table « %1 » manque.").arg(nomTable);
        for (const char* colonne : table.colonnes) {
            const QString nomColonne = QString::fromLatin1(colonne);
            if (!presentes.contains(nomColonne, Qt::CaseInsensitive))
                return pasUneBase(chemin) +
                       QStringLiteral(" La colonne « %1 » de la table « %2 » manque.")
                           .arg(nomColonne, nomTable);
        }
    }
    return {};
}

QString listeFrancaise(const QStringList& mots)
{
    if (mots.size() < 2)
        return mots.join(QString());
    return mots.mid(0, mots.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" et ") +
           mots.last();
}

QString messageDroits(const QString& table, const QString& affiche, const QStringList& manquants)
{
    return QStringLiteral("Vous n'avez pas le droit de lire et de modifier la table « %1 » de la "
                          "base %2 (droits manquants: %3). Demandez-les à l'administrateur du "
                          "serveur.")
        .arg(table, affiche, listeFrancaise(manquants));
}

// What the catalogs say of a table of the schema in use: they show every table, whatever
// the user's rights on it (information_schema hides what he may not touch).
struct TableVue {
    bool presente = false;
    QStringList colonnes;
    QStringList droits;
};

const QStringList Droits = {QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                            QStringLiteral("UPDATE"), QStringLiteral("DELETE")};

// Every table of the program and the rights on the schema, read in one round trip.
QList<Instruction> lecturesCatalogue()
{
    QStringList noms;
    for (const auto* liste : {&tablesAttendues(), &tablesAjoutees()})
        for (const TableAttendue& t : *liste)
            noms << QString::fromLatin1(t.nom);
    QStringList droits;
    for (const QString& droit : Droits)
        droits << QStringLiteral("COALESCE(has_table_privilege(c.oid, '%1'), false)").arg(droit);
    return {
        // Without the right to use a schema, the server leaves it out of the search path:
        // the tables would look missing.
        {QStringLiteral("SELECT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                        "c.relnamespace WHERE c.relname = 'villes' AND c.relkind IN ('r', 'p') "
                        "AND current_schema() IS NULL AND NOT has_schema_privilege(n.oid, "
                        "'USAGE') ORDER BY n.nspname <> 'public', n.nspname LIMIT 1"),
         {}},
        {QStringLiteral("SELECT t.nom, c.oid IS NOT NULL, COALESCE((SELECT string_agg(a.attname, "
                        "',') FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND "
                        "NOT a.attisdropped), ''), %1, COALESCE(has_schema_privilege("
                        "current_schema(), 'CREATE'), false) FROM unnest(CAST(? AS TEXT[])) "
                        "WITH ORDINALITY AS t(nom, rang) LEFT JOIN pg_class c ON c.relname = "
                        "t.nom AND c.relkind IN ('r', 'p') AND c.relnamespace = (SELECT oid "
                        "FROM pg_namespace WHERE nspname = current_schema()) ORDER BY t.rang")
             .arg(droits.join(QStringLiteral(", "))),
         {QLatin1Char('{') + noms.join(QLatin1Char(',')) + QLatin1Char('}')}},
    };
}

// Connects to a server database under the connection `nom`.
QString connecterServeur(const QString& uri, const QString& nom, FilServeur* fil)
{
    const Ecriture<> preparee = Adresse::preparerConnexion(uri, nom);
    if (!preparee)
        return preparee.erreur();
    QSqlDatabase base = QSqlDatabase::database(nom, false);
    if (!base.open())
        return QStringLiteral("Impossible de se connecter au serveur %1: %2")
            .arg(Adresse::nomAffichable(uri), Adresse::expliquerConnexion(base.lastError()));
    if (fil)
        fil->suivre(base);
    return {};
}

// Checks a server database's tables, their columns and the rights the program needs on
// every table it writes. `vide`: none of the tables is there. Nothing is written.
QString examinerServeur(QSqlDatabase& base, const QString& uri, bool* vide)
{
    const QString affiche = Adresse::nomAffichable(uri);
    const QList<ReponseSql> r = Connexion::executerSur(base, lecturesCatalogue());
    for (const ReponseSql& l : r)
        if (!l.reussi)
            return QStringLiteral("La base %1 ne peut pas être lue: %2")
                .arg(affiche, texteErreur(l.erreur));
    if (!r[0].lignes.isEmpty())
        return QStringLiteral("Vous n'avez pas le droit d'utiliser le schéma « %1 » de la base "
                              "%2, qui contient les tables de PLANORAMA. Demandez ce droit "
                              "(USAGE) à l'administrateur du serveur.")
            .arg(r[0].lignes.first().value(0).toString(), affiche);
    QHash<QString, TableVue> vues;
    bool droitDeCreer = false;
    for (const QVariantList& l : r[1].lignes) {
        TableVue v;
        v.presente = l.value(1).toBool();
        v.colonnes = l.value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < Droits.size(); ++i)
            if (l.value(3 + int(i)).toBool())
                v.droits << Droits[i];
        droitDeCreer = l.value(3 + int(Droits.size())).toBool();
        vues.insert(l.value(0).toString(), v);
    }
    const auto droitsManquants = [&](const TableAttendue& table) {
        QStringList manquants;
        for (const char* droit : table.droits)
            if (!vues.value(QString::fromLatin1(table.nom)).droits.contains(QLatin1String(droit)))
                manquants << QString::fromLatin1(droit);
        return manquants;
    };

    int manquantes = 0;
    QString message;
    for (const TableAttendue& table : tablesAttendues()) {
        const QString nomTable = QString::fromLatin1(table.nom);
        const TableVue v = vues.value(nomTable);
        if (!v.presente) {
            ++manquantes;
            if (message.isEmpty())
                message = pasUneBaseServeur(uri) +
                          QStringLiteral(" La table « %1 » manque.").arg(nomTable);
            continue;
        }
        for (const char* colonne : table.colonnes) {
            const QString nomColonne = QString::fromLatin1(colonne);
            if (!v.colonnes.contains(nomColonne, Qt::CaseInsensitive) && message.isEmpty())
                message = pasUneBaseServeur(uri) +
                          QStringLiteral(" La colonne « %1 » de la table « %2 » manque.")
                              .arg(nomColonne, nomTable);
        }
        const QStringList manquants = droitsManquants(table);
        if (!manquants.isEmpty() && message.isEmpty())
            message = messageDroits(nomTable, affiche, manquants);
    }
    if (manquantes == int(tablesAttendues().size())) {
        if (vide)
            *vide = true;
        return QStringLiteral("La base %1 est vide: elle ne contient pas encore les tables de "
                              "PLANORAMA.")
            .arg(affiche);
    }
    if (!message.isEmpty())
        return message;

    // The tables added later: checked as the others when they are there, or the right to
    // make them when they are not.
    for (const TableAttendue& table : tablesAjoutees()) {
        const QString nomTable = QString::fromLatin1(table.nom);
        if (!vues.value(nomTable).presente) {
            if (droitDeCreer)
                continue;
            return QStringLiteral("La table « %1 » manque dans la base %2 et vous n'avez pas le "
                                  "droit de la créer. Demandez à l'administrateur du serveur de "
                                  "la créer (ou de vous en donner le droit), ou ouvrez une fois "
                                  "cette base sous un utilisateur qui a ce droit.")
                .arg(nomTable, affiche);
        }
        const QStringList manquants = droitsManquants(table);
        if (!manquants.isEmpty())
            return messageDroits(nomTable, affiche, manquants);
    }
    return {};
}

// The statements that make the server's tables added since the first ones, when missing.
const QList<Instruction>& tablesAjouteesServeur()
{
    static const QList<Instruction> instructions = {
        {QString::fromLatin1(TableNumerotationServeur).replace(QLatin1String("CREATE TABLE"), QLatin1String("CREATE TABLE IF NOT EXISTS")), {}},
        {QString::fromLatin1(IndexNumerotationServeur).replace(QLatin1String("CREATE UNIQUE INDEX"), QLatin1String("CREATE UNIQUE INDEX IF NOT EXISTS")), {}},
        {QString::fromLatin1(TableVerificationsServeur).replace(QLatin1String("CREATE TABLE"), QLatin1String("CREATE TABLE IF NOT EXISTS")), {}},
        {QString::fromLatin1(IndexVerificationsServeur).replace(QLatin1String("CREATE UNIQUE INDEX"), QLatin1String("CREATE UNIQUE INDEX IF NOT EXISTS")), {}},
        {QString::fromLatin1(Journal::TableServeur).replace(QLatin1String("CREATE TABLE"), QLatin1String("CREATE TABLE IF NOT EXISTS")), {}},
        {QString::fromLatin1(Journal::IndexServeur).replace(QLatin1String("CREATE INDEX"), QLatin1String("CREATE INDEX IF NOT EXISTS")), {}},
        {QString::fromLatin1(Journal::ColonneJeton).replace(QLatin1String("ADD COLUMN"), QLatin1String("ADD COLUMN IF NOT EXISTS")), {}},
        {QString::fromLatin1(Journal::IndexJetonServeur).replace(QLatin1String("CREATE INDEX"), QLatin1String("CREATE INDEX IF NOT EXISTS")), {}},
    };
    return instructions;
}

// On a server: the connection's settings (a lock is never awaited without bound), and in
// `aCreer` what makes the tables added since the first ones when one is missing.
QString preparerServeur(QSqlDatabase& base, QList<Instruction>* aCreer, const QList<Instruction>& avec,
                        QList<ReponseSql>* reponses)
{
    QList<Instruction> lot{
        {QStringLiteral("SET lock_timeout = %1").arg(AttenteVerrouServeur), {}},
        // The tables added since the first ones, and the journal's column of the writes' marks.
        {QStringLiteral("SELECT count(*) + (SELECT count(*) FROM pg_attribute a JOIN pg_class c "
                        "ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE n.nspname = current_schema() AND c.relname = 'journal' AND "
                        "a.attname = 'jeton' AND NOT a.attisdropped) FROM pg_class c JOIN "
                        "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
                        "current_schema() AND c.relkind IN ('r', 'p') AND c.relname IN "
                        "('numerotation', 'verifications', 'journal')"),
         {}},
    };
    lot += avec;
    QList<ReponseSql> r = Connexion::executerSur(base, lot);
    if (reponses)
        *reponses = r.mid(2);
    for (const ReponseSql& l : r.mid(0, 2))
        if (!l.reussi)
            return texteErreur(l.erreur);
    if (r[1].lignes.value(0).value(0).toLongLong() != 4 && aCreer)
        *aCreer = tablesAjouteesServeur();
    return {};
}

// The tables in a server database that holds none of them; refused otherwise.
Ecriture<> creerSurServeur(const QString& uri)
{
    const QString affiche = Adresse::nomAffichable(uri);
    Connexion c;
    const Ecriture<> ouverte = c.ouvrir(uri, Connexion::Ouverture::Brute);
    if (!ouverte)
        return ouverte;
    return c.garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("de créer les tables dans la base %1").arg(affiche);
        if (!c.debut(operation))
            return Ecriture<>::echec(c.erreur());
        // Two programs creating the tables at once: the second waits, then is refused.
        bool existantes = false;
        QString refus;
        const bool faite = c.transaction(operation, CleSchema, [&](Transaction& t) {
            QList<ReponseSql> r;
            if (!t.lire(operation, {}, r))
                return false;
            QSqlDatabase b = c.base();
            bool vide = false;
            refus = examinerServeur(b, uri, &vide);
            if (!vide) {
                existantes = refus.isEmpty();
                return false;
            }
            for (const Instruction& i : Schema::instructionsServeur())
                t.ecrire(i.texte);
            return true;
        });
        if (faite)
            return Ecriture<>::reussie();
        if (existantes)
            return Ecriture<>::echec(
                QStringLiteral("Impossible de créer les tables: la base %1 les contient déjà.").arg(affiche));
        if (!refus.isEmpty())
            return Ecriture<>::echec(refus);
        return Ecriture<>::echec(c.erreur());
    });
}
} // namespace

namespace Schema
{

QList<Instruction> instructionsServeur()
{
    QList<Instruction> instructions;
    for (const char* instruction : SchemaServeur)
        instructions << Instruction{QString::fromLatin1(instruction), {}};
    return instructions;
}

Ecriture<> ouvrirSansControle(const QString& chemin, const QString& nom, FilServeur* fil)
{
    if (!Adresse::estServeur(chemin)) {
        QSqlDatabase base = QSqlDatabase::addDatabase(Pilote, nom);
        base.setDatabaseName(chemin);
        if (base.open())
            return Ecriture<>::reussie();
        const QString message = texteErreur(base.lastError());
        base = QSqlDatabase();
        Connexion::retirer(nom);
        return Ecriture<>::echec(message);
    }
    const QString message = connecterServeur(chemin, nom, fil);
    if (message.isEmpty())
        return Ecriture<>::reussie();
    if (fil)
        fil->oublier();
    Connexion::retirer(nom);
    return Ecriture<>::echec(message);
}

Ecriture<> ouvrirVerifiee(const QString& chemin, const QString& nom, FilServeur* fil)
{
    bool vide = false;
    QString message;
    if (Adresse::estServeur(chemin)) {
        message = connecterServeur(chemin, nom, fil);
        if (message.isEmpty()) {
            QSqlDatabase base = QSqlDatabase::database(nom, false);
            message = examinerServeur(base, chemin, &vide);
        }
    } else {
        message = controler(chemin, nom);
    }
    if (message.isEmpty())
        return Ecriture<>::reussie();
    if (fil)
        fil->oublier();
    Connexion::retirer(nom);
    return vide ? Ecriture<>::refus(EtatEcriture::Vide, message) : Ecriture<>::echec(message);
}

QString preparerTravail(QSqlDatabase& base, bool serveur, QList<Instruction>* aCreer,
                        const QList<Instruction>& avec, QList<ReponseSql>* reponses)
{
    if (serveur)
        return preparerServeur(base, aCreer, avec, reponses);
    QSqlQuery requete(base);
    requete.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(AttenteTravail));
    // Durability: a rollback journal, deleted at each commit (WAL needs shared memory,
    // which a file on a network share does not give), and a full sync of the journal and
    // of the file at each commit. A crash or a power cut then leaves the last committed
    // transaction whole and nothing of the one under way.
    for (const char* reglage : {"PRAGMA journal_mode = DELETE", "PRAGMA synchronous = FULL"}) {
        if (!requete.exec(QString::fromLatin1(reglage)))
            return texteErreurSql(requete.lastError());
    }
    // A database made before numbers and holds were kept gets their tables; the numbers'
    // is empty until the first anomaly, the counters and stored rows standing in for it.
    for (const char* table :
         {TableNumerotation, TableVerifications, Journal::TableFichier, Journal::IndexFichier})
        if (!requete.exec(QString::fromLatin1(table)))
            return texteErreurSql(requete.lastError());
    // Columns added since: the holds' heartbeat, the marks of the writes in the journal. Two
    // programs opening the file at once may both add one: the second finds it there.
    const auto presente = [&](const char* table, const char* colonne) {
        return requete.exec(QStringLiteral("SELECT count(*) FROM pragma_table_info('%1') WHERE name = '%2'")
                                .arg(QLatin1String(table), QLatin1String(colonne))) &&
               requete.next() && requete.value(0).toInt() == 1;
    };
    for (const auto& [table, colonne, ajout] :
         {std::tuple{"verifications", "battement", ColonneBattement},
          std::tuple{"journal", "jeton", Journal::ColonneJeton}}) {
        if (presente(table, colonne) || requete.exec(QString::fromLatin1(ajout)))
            continue;
        const QSqlError erreur = requete.lastError();
        if (!presente(table, colonne))
            return texteErreurSql(erreur);
    }
    if (!requete.exec(QString::fromLatin1(Journal::IndexJetonFichier)))
        return texteErreurSql(requete.lastError());
    return {};
}


Ecriture<> creer(const QString& chemin)
{
    const auto echec = [](const QString& message) { return Ecriture<>::echec(message); };
    if (chemin.trimmed().isEmpty())
        return echec(QStringLiteral("Aucun fichier de base de données n'est indiqué."));
    if (Adresse::estServeur(chemin))
        return creerSurServeur(chemin);
    const QFileInfo info(chemin);
    if (info.exists() || info.isSymLink())
        return echec(QStringLiteral("Impossible de créer la base de données: le fichier %1 "
                                    "existe déjà.")
                         .arg(natif(chemin)));
    if (!QDir().mkpath(info.absolutePath()))
        return echec(QStringLiteral("Impossible de créer la base de données %1: le dossier %2 "
                                    "ne peut pas être créé.")
                         .arg(natif(chemin), natif(info.absolutePath())));

    QString message;
    {
        Connexion c;
        const Ecriture<> ouverte = c.ouvrir(chemin, Connexion::Ouverture::Brute);
        if (!ouverte) {
            message = ouverte.erreur();
        } else if (!c.transaction(QStringLiteral("de créer la base"), QString(), [](Transaction& t) {
                       for (const char* instruction : SchemaFichier)
                           t.ecrire(QString::fromLatin1(instruction));
                       return true;
                   })) {
            message = c.erreur();
        }
    }
    if (!message.isEmpty()) {
        QFile::remove(chemin); // the file did not exist before: it is ours
        return echec(QStringLiteral("Impossible de créer la base de données %1: %2")
                         .arg(natif(chemin), message));
    }
    return Ecriture<>::reussie();
}

} // namespace Schema

