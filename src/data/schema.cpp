// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/schema.h"
#include "data/adresse.h"
#include "data/basedonnees_p.h"
#include "data/erreursql.h"
#include "data/filserveur.h"
#include "data/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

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
// names its program (computer, process, token of the open base) so that a hold left by a
// program that is gone can be told apart from one that is still at work.
const char* const TableVerifications =
    "CREATE TABLE IF NOT EXISTS verifications (plan TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, "
    "verificateur TEXT, depuis TEXT, poste TEXT, processus INTEGER, jeton TEXT)";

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
        QSqlQuery requete(base);
        if (!requete.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            const QSqlError e = requete.lastError();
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
        requete.exec(QStringLiteral("ROLLBACK"));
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

// A table of the schema in use, read from the catalogs: they show every table, whatever the
// user's rights on it (information_schema hides what he may not touch).
const char* const TableDuSchema =
    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
    "current_schema() AND c.relname = ? AND c.relkind IN ('r', 'p')";

QString listeFrancaise(const QStringList& mots)
{
    if (mots.size() < 2)
        return mots.join(QString());
    return mots.mid(0, mots.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" et ") +
           mots.last();
}

// The rights the user lacks on a table of the schema in use (none when it is not there).
// Returns false when the server cannot say.
bool droitsManquants(QSqlDatabase& base, const TableAttendue& table, QStringList& manquants,
                     QString& erreur)
{
    QStringList colonnes;
    for (const char* droit : table.droits)
        colonnes << QStringLiteral("has_table_privilege(c.oid, '%1')").arg(QLatin1String(droit));
    QSqlQuery q(base);
    q.prepare(QStringLiteral("SELECT %1 ").arg(colonnes.join(QStringLiteral(", "))) +
              QLatin1String(TableDuSchema));
    q.addBindValue(QString::fromLatin1(table.nom));
    if (!q.exec()) {
        erreur = texteErreur(q.lastError());
        return false;
    }
    if (q.next())
        for (int i = 0; i < table.droits.size(); ++i)
            if (!q.value(i).toBool())
                manquants << QString::fromLatin1(table.droits.at(i));
    return true;
}

QString messageDroits(const QString& table, const QString& affiche, const QStringList& manquants)
{
    return QStringLiteral("Vous n'avez pas le droit de lire et de modifier la table « %1 » de la "
                          "base %2 (droits manquants: %3). Demandez-les à l'administrateur du "
                          "serveur.")
        .arg(table, affiche, listeFrancaise(manquants));
}

// Connects to a server database under the connection `nom` and checks its tables, their
// columns and the rights the program needs on every table it writes. `vide`: none of the
// tables is there. Nothing is written.
QString examinerServeur(const QString& uri, const QString& nom, bool* vide,
                        FilServeur* fil = nullptr)
{
    const QString affiche = Adresse::nomAffichable(uri);
    const Ecriture<> preparee = Adresse::preparerConnexion(uri, nom);
    if (!preparee)
        return preparee.erreur();
    QSqlDatabase base = QSqlDatabase::database(nom, false);
    if (!base.open())
        return QStringLiteral("Impossible de se connecter au serveur %1: %2")
            .arg(affiche, Adresse::expliquerConnexion(base.lastError()));
    if (fil)
        fil->suivre(base);
    const auto illisible = [&](const QSqlQuery& q) {
        return QStringLiteral("La base %1 ne peut pas être lue: %2")
            .arg(affiche, texteErreur(q.lastError()));
    };

    // Without the right to use a schema, the server leaves it out of the search path: the
    // tables would look missing.
    {
        QSqlQuery schema(base);
        if (!schema.exec(QStringLiteral(
                "SELECT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE c.relname = 'villes' AND c.relkind IN ('r', 'p') AND current_schema() IS "
                "NULL AND NOT has_schema_privilege(n.oid, 'USAGE') ORDER BY n.nspname <> "
                "'public', n.nspname LIMIT 1")))
            return illisible(schema);
        if (schema.next())
            return QStringLiteral("Vous n'avez pas le droit d'utiliser le schéma « %1 » de la base "
                                  "%2, qui contient les tables de PLANORAMA. Demandez ce droit "
                                  "(USAGE) à l'administrateur du serveur.")
                .arg(schema.value(0).toString(), affiche);
    }

    int manquantes = 0;
    QString message;
    for (const TableAttendue& table : tablesAttendues()) {
        const QString nomTable = QString::fromLatin1(table.nom);
        QSqlQuery colonnes(base);
        colonnes.prepare(QStringLiteral("SELECT a.attname FROM pg_attribute a WHERE a.attnum > 0 "
                                        "AND NOT a.attisdropped AND a.attrelid IN (SELECT c.oid ") +
                         QLatin1String(TableDuSchema) + QLatin1Char(')'));
        colonnes.addBindValue(nomTable);
        if (!colonnes.exec())
            return illisible(colonnes);
        QStringList presentes;
        while (colonnes.next())
            presentes << colonnes.value(0).toString();
        if (presentes.isEmpty()) {
            ++manquantes;
            if (message.isEmpty())
                message = pasUneBaseServeur(uri) +
                          QStringLiteral(" La table « %1 » manque.").arg(nomTable);
            continue;
        }
        for (const char* colonne : table.colonnes) {
            const QString nomColonne = QString::fromLatin1(colonne);
            if (!presentes.contains(nomColonne, Qt::CaseInsensitive) && message.isEmpty())
                message = pasUneBaseServeur(uri) +
                          QStringLiteral(" La colonne « %1 » de la table « %2 » manque.")
                              .arg(nomColonne, nomTable);
        }
        QStringList manquants;
        QString erreur;
        if (!droitsManquants(base, table, manquants, erreur))
            return QStringLiteral("La base %1 ne peut pas être lue: %2").arg(affiche, erreur);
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
        QSqlQuery existe(base);
        existe.prepare(QStringLiteral("SELECT has_schema_privilege(current_schema(), 'CREATE'), "
                                      "EXISTS (SELECT 1 ") +
                       QLatin1String(TableDuSchema) + QLatin1Char(')'));
        existe.addBindValue(nomTable);
        if (!existe.exec() || !existe.next())
            return illisible(existe);
        if (!existe.value(1).toBool()) {
            if (existe.value(0).toBool())
                continue;
            return QStringLiteral("La table « %1 » manque dans la base %2 et vous n'avez pas le "
                                  "droit de la créer. Demandez à l'administrateur du serveur de "
                                  "la créer (ou de vous en donner le droit), ou ouvrez une fois "
                                  "cette base sous un utilisateur qui a ce droit.")
                .arg(nomTable, affiche);
        }
        QStringList manquants;
        QString erreur;
        if (!droitsManquants(base, table, manquants, erreur))
            return QStringLiteral("La base %1 ne peut pas être lue: %2").arg(affiche, erreur);
        if (!manquants.isEmpty())
            return messageDroits(nomTable, affiche, manquants);
    }
    return {};
}

// On a server, the tables added since the first ones (kept numbers, holds), made at first
// use by one program at a time.
QString assurerNumerotationServeur(QSqlDatabase& base)
{
    QSqlQuery q(base);
    if (!q.exec(QStringLiteral("BEGIN")))
        return texteErreur(q.lastError());
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?, 0)"));
    q.addBindValue(EspaceVerrous);
    bool ok = q.exec();
    const auto assurer = [&](const char* table, const char* creation, const char* index) {
        if (!ok)
            return;
        q.prepare(QStringLiteral("SELECT 1 ") + QLatin1String(TableDuSchema));
        q.addBindValue(QString::fromLatin1(table));
        ok = q.exec();
        if (ok && !q.next())
            ok = q.exec(QString::fromLatin1(creation)) && q.exec(QString::fromLatin1(index));
    };
    assurer("numerotation", TableNumerotationServeur, IndexNumerotationServeur);
    assurer("verifications", TableVerificationsServeur, IndexVerificationsServeur);
    assurer("journal", Journal::TableServeur, Journal::IndexServeur);
    if (ok)
        ok = q.exec(QStringLiteral("COMMIT"));
    if (ok)
        return {};
    const QString message = texteErreur(q.lastError());
    if (base.isOpen())
        QSqlQuery(base).exec(QStringLiteral("ROLLBACK"));
    return message;
}

// The tables in a server database that holds none of them; refused otherwise.
Ecriture<> creerSurServeur(const QString& uri)
{
    const QString nom = nouveauNomConnexion();
    bool vide = false;
    QString message;
    const QString affiche = Adresse::nomAffichable(uri);
    {
        message = examinerServeur(uri, nom, &vide);
        if (message.isEmpty())
            message = QStringLiteral("Impossible de créer les tables: la base %1 les contient déjà.")
                          .arg(affiche);
        else if (vide) {
            message.clear();
            QSqlDatabase base = QSqlDatabase::database(nom, false);
            QSqlQuery q(base);
            if (!q.exec(QStringLiteral("BEGIN")))
                message = texteErreur(q.lastError());
            else {
                // Two programs creating the tables at once: the second waits, then fails.
                q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?, 0)"));
                q.addBindValue(EspaceVerrous);
                if (!q.exec())
                    message = texteErreur(q.lastError());
                if (message.isEmpty())
                    message = Schema::creerTablesServeur(base);
                if (message.isEmpty() && !q.exec(QStringLiteral("COMMIT")))
                    message = texteErreur(q.lastError());
                if (!message.isEmpty())
                    QSqlQuery(base).exec(QStringLiteral("ROLLBACK"));
            }
            if (!message.isEmpty())
                message = QStringLiteral("Impossible de créer les tables dans la base %1: %2")
                              .arg(affiche, message);
        }
    }
    retirerConnexion(nom);
    if (message.isEmpty())
        return Ecriture<>::reussie();
    return Ecriture<>::echec(message);
}
} // namespace

namespace Schema
{

QString creerTablesServeur(QSqlDatabase& base)
{
    for (const char* instruction : SchemaServeur) {
        QSqlQuery requete(base);
        if (!requete.exec(QString::fromLatin1(instruction)))
            return texteErreur(requete.lastError());
    }
    return {};
}

Ecriture<> controlerServeur(const QString& uri, const QString& nom)
{
    bool vide = false;
    const QString message = examinerServeur(uri, nom, &vide);
    if (message.isEmpty())
        return Ecriture<>::reussie();
    return vide ? Ecriture<>::refus(EtatEcriture::Vide, message) : Ecriture<>::echec(message);
}

Ecriture<> ouvrirVerifiee(const QString& chemin, const QString& nom, FilServeur* fil)
{
    bool vide = false;
    const QString message = Adresse::estServeur(chemin) ? examinerServeur(chemin, nom, &vide, fil)
                                                        : controler(chemin, nom);
    if (message.isEmpty())
        return Ecriture<>::reussie();
    if (fil)
        fil->oublier();
    retirerConnexion(nom);
    return vide ? Ecriture<>::refus(EtatEcriture::Vide, message) : Ecriture<>::echec(message);
}

QString preparerTravail(QSqlDatabase& base, bool serveur)
{
    if (serveur)
        return assurerNumerotationServeur(base);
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

    const QString nom = nouveauNomConnexion();
    QString message;
    {
        QSqlDatabase base = QSqlDatabase::addDatabase(Pilote, nom);
        base.setDatabaseName(chemin);
        if (!base.open()) {
            message = texteErreur(base.lastError());
        } else if (!base.transaction()) {
            message = texteErreur(base.lastError());
        } else {
            for (const char* instruction : SchemaFichier) {
                QSqlQuery requete(base);
                if (!requete.exec(QString::fromLatin1(instruction))) {
                    message = texteErreur(requete.lastError());
                    break;
                }
            }
            if (message.isEmpty() && !base.commit())
                message = texteErreur(base.lastError());
            if (!message.isEmpty())
                base.rollback();
        }
    }
    retirerConnexion(nom);
    if (!message.isEmpty()) {
        QFile::remove(chemin); // the file did not exist before: it is ours
        return echec(QStringLiteral("Impossible de créer la base de données %1: %2")
                         .arg(natif(chemin), message));
    }
    return Ecriture<>::reussie();
}

} // namespace Schema

