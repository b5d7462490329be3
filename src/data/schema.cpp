// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/schema.h"
#include "data/adresse.h"
#include "data/basedonnees_p.h"
#include "data/erreursql.h"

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

// Tables and columns the program relies on.
struct TableAttendue {
    const char* nom;
    QList<const char*> colonnes;
};

const QList<TableAttendue>& tablesAttendues()
{
    static const QList<TableAttendue> tables = {
        {"villes", {"numero", "libelle", "anomalies", "nombrefolios", "foliosanomalies"}},
        {"plans", {"nom", "date", "commune", "verificateur", "anomalies"}},
        {"anomalies", {"numero", "commune", "plan", "date", "verificateur", "insee"}},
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
};

QString natif(const QString& chemin)
{
    return QDir::toNativeSeparators(chemin);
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
                    .arg(natif(chemin), texteErreur(e));
            case SqliteReadOnly:
                return QStringLiteral("Le fichier %1 est en lecture seule (%2).")
                    .arg(natif(chemin), texteErreur(e));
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

// Connects to a server database under the connection `nom` and checks its tables, their
// columns and the rights on them. `vide`: none of the tables is there. Nothing is written.
QString examinerServeur(const QString& uri, const QString& nom, bool* vide)
{
    const QString affiche = Adresse::nomAffichable(uri);
    const Ecriture<> preparee = Adresse::preparerConnexion(uri, nom);
    if (!preparee)
        return preparee.erreur();
    QSqlDatabase base = QSqlDatabase::database(nom, false);
    if (!base.open())
        return QStringLiteral("Impossible de se connecter au serveur %1: %2")
            .arg(affiche, Adresse::expliquerConnexion(base.lastError()));

    int manquantes = 0;
    QString message;
    for (const TableAttendue& table : tablesAttendues()) {
        const QString nomTable = QString::fromLatin1(table.nom);
        QSqlQuery colonnes(base);
        colonnes.prepare(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                        "WHERE table_schema = current_schema() AND table_name = ?"));
        colonnes.addBindValue(nomTable);
        if (!colonnes.exec())
            return QStringLiteral("La base %1 ne peut pas être lue: %2")
                .arg(affiche, texteErreur(colonnes.lastError()));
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
        QSqlQuery droits(base);
        droits.prepare(QStringLiteral("SELECT has_table_privilege(quote_ident(current_schema()) "
                                      "|| '.' || quote_ident(?), 'SELECT, INSERT, UPDATE, DELETE')"));
        droits.addBindValue(nomTable);
        if (droits.exec() && droits.next() && !droits.value(0).toBool() && message.isEmpty())
            message = QStringLiteral("Vous n'avez pas le droit de lire et de modifier la table "
                                     "« %1 » de la base %2.")
                          .arg(nomTable, affiche);
    }
    if (manquantes == int(tablesAttendues().size())) {
        if (vide)
            *vide = true;
        return QStringLiteral("La base %1 est vide: elle ne contient pas encore les tables de "
                              "PLANORAMA.")
            .arg(affiche);
    }
    return message;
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
        q.prepare(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema "
                                 "= current_schema() AND table_name = ?"));
        q.addBindValue(QString::fromLatin1(table));
        ok = q.exec();
        if (ok && !q.next())
            ok = q.exec(QString::fromLatin1(creation)) && q.exec(QString::fromLatin1(index));
    };
    assurer("numerotation", TableNumerotationServeur, IndexNumerotationServeur);
    assurer("verifications", TableVerificationsServeur, IndexVerificationsServeur);
    if (ok)
        ok = q.exec(QStringLiteral("COMMIT"));
    if (ok)
        return {};
    const QString message = texteErreur(q.lastError());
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

Ecriture<> ouvrirVerifiee(const QString& chemin, const QString& nom)
{
    bool vide = false;
    const QString message = Adresse::estServeur(chemin) ? examinerServeur(chemin, nom, &vide)
                                                        : controler(chemin, nom);
    if (message.isEmpty())
        return Ecriture<>::reussie();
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
    for (const char* table : {TableNumerotation, TableVerifications})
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

