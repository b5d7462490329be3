#include "data/basedonnees.h"
#include "data/erreursql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{

const QString Pilote = QStringLiteral("QSQLITE");
const QString PiloteServeur = QStringLiteral("QPSQL");

// Delay before an operation gives up on a file another program holds (ms).
constexpr int AttenteVerification = 250;
constexpr int AttenteTravail = 5000;

// Tables and columns the program relies on, in the order of the Part.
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

const char* const Schema[] = {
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
};

// The same tables on a server. Text keys stay as typed; their case-insensitive uniqueness
// and look-ups are served by indexes on lower(), which the statements compare.
const char* const TableNumerotationServeur =
    "CREATE TABLE numerotation (insee TEXT NOT NULL PRIMARY KEY, dernier INTEGER NOT NULL)";
const char* const IndexNumerotationServeur =
    "CREATE UNIQUE INDEX numerotation_insee ON numerotation (lower(insee))";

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
};

// Key of the advisory locks that serialise the writes of one commune on a server.
constexpr int EspaceVerrous = 0x504c4e; // "PLN"

// PostgreSQL error codes (SQLSTATE).
const QString PgUnique = QStringLiteral("23505");
const QString PgSerialisation = QStringLiteral("40001");
const QString PgInterblocage = QStringLiteral("40P01");

QString nouveauNomConnexion()
{
    static std::atomic<int> compteur{0};
    return QStringLiteral("planorama-bdd-%1").arg(++compteur);
}

QString natif(const QString& chemin)
{
    return QDir::toNativeSeparators(chemin);
}

QString texteErreur(const QSqlError& erreur)
{
    return texteErreurSql(erreur);
}

// SQLite result codes (primary code in the low byte of an extended one).
int codeSqlite(const QSqlError& erreur)
{
    bool ok = false;
    const int code = erreur.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteReadOnly = 8;
constexpr int SqliteNotADb = 26;
constexpr int SqliteConstraint = 19;

QString pasUneBase(const QString& chemin)
{
    return QStringLiteral("Le fichier %1 n'est pas une base de données PLANORAMA.")
        .arg(natif(chemin));
}

QString pasUneBaseServeur(const QString& uri)
{
    return QStringLiteral("La base %1 n'est pas une base de données PLANORAMA.")
        .arg(BaseDonnees::nomAffichable(uri));
}

// Where the password goes instead of the URI.
const QString OuMettreLeMotDePasse =
    QStringLiteral("Indiquez le mot de passe dans le fichier ~/.pgpass, dans la variable "
                   "d'environnement PGPASSWORD ou dans un fichier de service (pg_service.conf), "
                   "jamais dans l'adresse du serveur.");

// The parts of a server URI as Qt's PostgreSQL driver takes them.
struct AdresseServeur {
    QString hote;
    int port = -1;
    QString utilisateur;
    QString base;
    QStringList options; // key='value' for libpq
    QString erreur;
};

QString valeurLibpq(QString valeur)
{
    valeur.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    valeur.replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + valeur + QLatin1Char('\'');
}

AdresseServeur analyserAdresse(const QString& uri)
{
    AdresseServeur a;
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        a.erreur = QStringLiteral("l'adresse du serveur est mal formée (%1).").arg(url.errorString());
        return a;
    }
    if (!url.password().isEmpty()) {
        a.erreur = QStringLiteral("l'adresse contient un mot de passe. ") + OuMettreLeMotDePasse;
        return a;
    }
    a.hote = url.host(QUrl::FullyDecoded);
    a.port = url.port(-1);
    a.utilisateur = url.userName(QUrl::FullyDecoded);
    a.base = url.path(QUrl::FullyDecoded).mid(1);
    static const QRegularExpression cleValide(QStringLiteral("^[a-z_]+$"));
    bool delai = false;
    for (const auto& [cle, valeur] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (cle == QLatin1String("password")) {
            a.erreur = QStringLiteral("l'adresse contient un mot de passe. ") + OuMettreLeMotDePasse;
            return a;
        }
        // The driver splits its options at ";".
        if (!cleValide.match(cle).hasMatch() || valeur.contains(QLatin1Char(';'))) {
            a.erreur = QStringLiteral("le paramètre « %1 » de l'adresse n'est pas accepté.").arg(cle);
            return a;
        }
        if (cle == QLatin1String("host"))
            a.hote = valeur;
        else if (cle == QLatin1String("port"))
            a.port = valeur.toInt();
        else if (cle == QLatin1String("user"))
            a.utilisateur = valeur;
        else if (cle == QLatin1String("dbname"))
            a.base = valeur;
        else
            a.options << cle + QLatin1Char('=') + valeurLibpq(valeur);
        delai = delai || cle == QLatin1String("connect_timeout");
    }
    // A server that does not answer is reported instead of hanging the window.
    if (!delai)
        a.options << QStringLiteral("connect_timeout=10");
    return a;
}

// The problem behind a failed connection, in French, with libpq's own words after it.
QString expliquerConnexion(const QSqlError& e)
{
    const QString texte = texteErreur(e);
    QString cause;
    if (texte.contains(QLatin1String("could not translate host name")))
        cause = QStringLiteral("le serveur est inconnu (nom d'hôte introuvable)");
    else if (texte.contains(QLatin1String("Connection refused")) ||
             texte.contains(QLatin1String("No such file or directory")))
        cause = QStringLiteral("le serveur refuse la connexion: il n'est pas démarré ou "
                               "n'écoute pas à cette adresse");
    else if (texte.contains(QLatin1String("timeout expired")))
        cause = QStringLiteral("le serveur ne répond pas (délai dépassé)");
    else if (texte.contains(QLatin1String("password authentication failed")))
        cause = QStringLiteral("le mot de passe est refusé. ") + OuMettreLeMotDePasse;
    else if (texte.contains(QLatin1String("no password supplied")))
        cause = QStringLiteral("le serveur demande un mot de passe. ") + OuMettreLeMotDePasse;
    else if (texte.contains(QLatin1String("database \"")) &&
             texte.contains(QLatin1String("does not exist")))
        cause = QStringLiteral("cette base de données n'existe pas sur le serveur");
    else if (texte.contains(QLatin1String("role \"")) &&
             texte.contains(QLatin1String("does not exist")))
        cause = QStringLiteral("cet utilisateur est inconnu du serveur");
    else if (texte.contains(QLatin1String("permission denied")) ||
             texte.contains(QLatin1String("no pg_hba.conf entry")))
        cause = QStringLiteral("l'accès à cette base de données n'est pas autorisé pour cet "
                               "utilisateur");
    else
        return texte;
    return cause + QStringLiteral(" (") + texte + QLatin1Char(')');
}

// Removes a connection once no QSqlDatabase handle on it is left.
void retirerConnexion(const QString& nom)
{
    if (nom.isEmpty() || !QSqlDatabase::contains(nom))
        return;
    {
        QSqlDatabase base = QSqlDatabase::database(nom, false);
        base.close();
    }
    QSqlDatabase::removeDatabase(nom);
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
QString controlerServeur(const QString& uri, const QString& nom, bool* vide)
{
    const QString affiche = BaseDonnees::nomAffichable(uri);
    QString erreur;
    if (!BaseDonnees::preparerConnexion(uri, nom, &erreur))
        return erreur;
    QSqlDatabase base = QSqlDatabase::database(nom, false);
    if (!base.open())
        return QStringLiteral("Impossible de se connecter au serveur %1: %2")
            .arg(affiche, expliquerConnexion(base.lastError()));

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

bool ouvrirVerifiee(const QString& chemin, const QString& nom, QString* erreur,
                    bool* vide = nullptr)
{
    if (vide)
        *vide = false;
    const QString message = BaseDonnees::estServeur(chemin) ? controlerServeur(chemin, nom, vide)
                                                             : controler(chemin, nom);
    if (message.isEmpty())
        return true;
    retirerConnexion(nom);
    if (erreur)
        *erreur = message;
    return false;
}

QVariant texteOuNull(const QString& texte)
{
    return texte.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texte);
}

QVariant dateIso(const QDate& date)
{
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd")))
                          : QVariant(QMetaType::fromType<QString>());
}

QDate lireDate(const QVariant& valeur)
{
    if (valeur.isNull())
        return {};
    if (valeur.metaType() == QMetaType::fromType<QDate>())
        return valeur.toDate();
    if (valeur.metaType() == QMetaType::fromType<QDateTime>())
        return valeur.toDateTime().date();
    const QString texte = valeur.toString().trimmed();
    QDate date = QDate::fromString(texte.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(texte.left(10), QStringLiteral("dd/MM/yyyy"));
    return date;
}

qint16 compteur16(const QVariant& valeur)
{
    const qint32 n = valeurCompteur(valeur);
    return static_cast<qint16>(qBound(qint32(std::numeric_limits<qint16>::min()), n,
                                      qint32(std::numeric_limits<qint16>::max())));
}

} // namespace

QString valeurTexte(const QVariant& valeur)
{
    if (valeur.isNull() || !valeur.isValid())
        return QString();
    return valeur.toString();
}

qint32 valeurCompteur(const QVariant& valeur)
{
    if (valeur.isNull() || !valeur.isValid())
        return 0;
    double nombre = 0;
    switch (valeur.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        nombre = valeur.toDouble();
        break;
    default: {
        // The leading number: blanks anywhere in it, one sign in front, digits and one
        // decimal point; it ends at the first other character.
        const QString texte = valeur.toString();
        QString chiffres;
        bool signe = false, point = false, chiffre = false;
        for (const QChar c : texte) {
            if (c.isSpace())
                continue;
            if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !signe && !point && !chiffre) {
                signe = true;
                chiffres += c;
            } else if (c == QLatin1Char('.') && !point) {
                point = true;
                chiffres += c;
            } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                chiffre = true;
                chiffres += c;
            } else {
                break;
            }
        }
        if (!chiffre)
            return 0;
        if (chiffres.endsWith(QLatin1Char('.')))
            chiffres.chop(1);
        bool ok = false;
        nombre = chiffres.toDouble(&ok);
        if (!ok)
            return 0;
    }
    }
    if (std::isnan(nombre))
        return 0;
    // Rounded as the original's integer conversion: half to even.
    nombre = std::nearbyint(nombre);
    if (nombre >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (nombre <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(nombre);
}

// On a server, the connection to the kept numbers' table, made at first use by one
// program at a time.
QString assurerNumerotationServeur(QSqlDatabase& base)
{
    QSqlQuery q(base);
    if (!q.exec(QStringLiteral("BEGIN")))
        return texteErreur(q.lastError());
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?, 0)"));
    q.addBindValue(EspaceVerrous);
    bool ok = q.exec();
    if (ok)
        ok = q.exec(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema "
                                   "= current_schema() AND table_name = 'numerotation'"));
    if (ok && !q.next())
        ok = q.exec(QString::fromLatin1(TableNumerotationServeur)) &&
             q.exec(QString::fromLatin1(IndexNumerotationServeur));
    if (ok)
        ok = q.exec(QStringLiteral("COMMIT"));
    if (ok)
        return {};
    const QString message = texteErreur(q.lastError());
    QSqlQuery(base).exec(QStringLiteral("ROLLBACK"));
    return message;
}

struct BaseDonnees::Prive {
    QString connexion; // empty while closed
    QString chemin;
    QString erreur;
    bool limite = false;
    bool serveur = false;
    bool vide = false;          // the last opening met an empty server database
    bool perdue = false;        // the server connection broke; the next operation reopens it
    bool enTransaction = false;
    QString code;               // the driver's code of the last failed statement
    QString texte;              // and its words

    QSqlDatabase base() const { return QSqlDatabase::database(connexion, false); }

    // Opens `cible` (file or server, checked) as this base's connection.
    bool connecter(const QString& cible)
    {
        const QString nom = nouveauNomConnexion();
        if (!ouvrirVerifiee(cible, nom, &erreur, &vide))
            return false;
        const bool surServeur = BaseDonnees::estServeur(cible);
        QSqlDatabase b = QSqlDatabase::database(nom, false);
        QString probleme;
        if (surServeur) {
            probleme = assurerNumerotationServeur(b);
        } else {
            QSqlQuery requete(b);
            requete.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(AttenteTravail));
            // Durability: a rollback journal, deleted at each commit (WAL needs shared
            // memory, which a file on a network share does not give), and a full sync of the
            // journal and of the file at each commit. A crash or a power cut then leaves the
            // last committed transaction whole and nothing of the one under way.
            for (const char* reglage :
                 {"PRAGMA journal_mode = DELETE", "PRAGMA synchronous = FULL"}) {
                if (probleme.isEmpty() && !requete.exec(QString::fromLatin1(reglage)))
                    probleme = texteErreur(requete.lastError());
            }
            // A database made before numbers were kept gets their table; it is empty until
            // the first anomaly, the counters and stored rows standing in for it meanwhile.
            if (probleme.isEmpty() && !requete.exec(QString::fromLatin1(TableNumerotation)))
                probleme = texteErreur(requete.lastError());
        }
        if (!probleme.isEmpty()) {
            erreur = (surServeur ? QStringLiteral("La base %1 ne peut pas être modifiée: %2")
                                 : QStringLiteral("Le fichier %1 ne peut pas être modifié: %2"))
                         .arg(BaseDonnees::nomAffichable(cible), probleme);
            retirerConnexion(nom);
            return false;
        }
        connexion = nom;
        chemin = cible;
        serveur = surServeur;
        perdue = false;
        return true;
    }

    // After a failure on a server: when the connection no longer answers, the failure is
    // told as a lost connection, and the next operation opens a new one.
    void verifierConnexion(const QString& operation)
    {
        if (!serveur || connexion.isEmpty())
            return;
        QSqlDatabase b = base();
        if (b.isOpen()) {
            QSqlQuery sonde(b);
            if (sonde.exec(QStringLiteral("SELECT 1")))
                return;
        }
        perdue = true;
        erreur = QStringLiteral("Impossible %1: la connexion au serveur %2 a été perdue (%3). "
                                "Elle sera rétablie à la prochaine action.")
                     .arg(operation, BaseDonnees::nomAffichable(chemin),
                          texte.isEmpty() ? QStringLiteral("le serveur ne répond plus") : texte);
    }

    bool reconnecter(const QString& operation)
    {
        const QString cible = chemin;
        retirerConnexion(connexion);
        connexion.clear();
        if (connecter(cible))
            return true;
        chemin = cible;
        erreur = QStringLiteral("Impossible %1: la connexion au serveur a été perdue et ne peut "
                                "pas être rétablie. %2")
                     .arg(operation, erreur);
        return false;
    }

    // The statement for the engine: on a server, the case-insensitive comparisons and
    // orders of SQLite's NOCASE become comparisons of lower(), served by the indexes.
    QString sql(const QString& texte) const
    {
        if (!serveur)
            return texte;
        static const QRegularExpression egal(QStringLiteral("(\\w+) = \\? COLLATE NOCASE"));
        static const QRegularExpression tri(QStringLiteral("(\\w+) COLLATE NOCASE"));
        QString t = texte;
        t.replace(egal, QStringLiteral("lower(\\1) = lower(CAST(? AS TEXT))"));
        t.replace(tri, QStringLiteral("lower(\\1)"));
        return t;
    }

    // Starts an operation: clears the last error; false when the base is closed.
    bool debut(const QString& operation)
    {
        erreur.clear();
        limite = false;
        if (perdue && !reconnecter(operation))
            return false;
        if (connexion.isEmpty()) {
            erreur = QStringLiteral("Impossible %1: la base de données n'est pas ouverte.")
                         .arg(operation);
            return false;
        }
        return true;
    }

    bool echec(const QString& operation, const QString& detail)
    {
        erreur = QStringLiteral("Impossible %1: %2").arg(operation, detail);
        return false;
    }

    bool echecRequete(const QString& operation, const QSqlQuery& requete)
    {
        const QSqlError e = requete.lastError();
        code = e.nativeErrorCode();
        texte = texteErreur(e);
        if (serveur ? code == PgUnique : codeSqlite(e) == SqliteConstraint)
            echec(operation, QStringLiteral("cet enregistrement existe déjà (%1).").arg(texte));
        else
            echec(operation, texte);
        if (!enTransaction)
            verifierConnexion(operation);
        return false;
    }

    // Prepares and runs a statement with its values bound in order.
    bool executer(QSqlQuery& requete, const QString& texte, const QVariantList& valeurs)
    {
        requete.setForwardOnly(true);
        if (!requete.prepare(sql(texte)))
            return false;
        for (const QVariant& v : valeurs)
            requete.addBindValue(v);
        return requete.exec();
    }

    bool verifierCompteur(const QString& operation, const QString& numero, const char* colonne,
                          qint64 valeur, qint64 maximum)
    {
        if (valeur < 0)
            return echec(operation,
                         QStringLiteral("le compteur « %1 » de la commune %2 serait négatif (%3).")
                             .arg(QLatin1String(colonne), numero)
                             .arg(valeur));
        if (valeur > maximum)
            return echec(operation,
                         QStringLiteral("le compteur « %1 » de la commune %2 dépasserait %3.")
                             .arg(QLatin1String(colonne), numero)
                             .arg(maximum));
        return true;
    }

    bool verifierCompteurs(const QString& operation, const QString& numero, const Compteurs& c)
    {
        return verifierCompteur(operation, numero, "anomalies", c.anomalies,
                                BaseDonnees::CompteurMaximum) &&
               verifierCompteur(operation, numero, "nombrefolios", c.nombreFolios,
                                BaseDonnees::CompteurMaximum) &&
               verifierCompteur(operation, numero, "foliosanomalies", c.foliosAnomalies,
                                std::numeric_limits<qint32>::max());
    }

    // UPDATE of a commune's counters; a commune that does not exist is a failure.
    bool mettreAJour(const QString& operation, const QString& numero, const QString& texte,
                     QVariantList valeurs)
    {
        QSqlQuery requete(base());
        valeurs << numero;
        if (!executer(requete, texte, valeurs))
            return echecRequete(operation, requete);
        if (requete.numRowsAffected() == 0)
            return echec(operation,
                         QStringLiteral("la commune %1 n'existe pas dans la base.").arg(numero));
        return true;
    }

    bool ecrireTroisCompteurs(const QString& operation, const QString& numero, const Compteurs& c)
    {
        return mettreAJour(operation, numero,
                           QStringLiteral("UPDATE villes SET anomalies = ?, nombrefolios = ?, "
                                          "foliosanomalies = ? WHERE numero = ? COLLATE NOCASE"),
                           {c.anomalies, c.nombreFolios, c.foliosAnomalies});
    }

    // Runs `travail` in one transaction that serialises the writes of the commune `cle`,
    // so that what it reads cannot change before it writes; rolls back when it fails. A
    // file takes its write lock at once; a server takes the commune's lock. A server's
    // serialisation failure or deadlock is tried again, twice at most.
    template <typename Travail>
    bool transaction(const QString& operation, const QString& cle, Travail travail)
    {
        for (int essai = 1;; ++essai) {
            code.clear();
            texte.clear();
            enTransaction = true;
            const bool reussi = essayerTransaction(operation, cle, travail);
            enTransaction = false;
            if (reussi)
                return true;
            const bool conflit = serveur && (code == PgSerialisation || code == PgInterblocage);
            if (!conflit || essai == 3) {
                verifierConnexion(operation);
                return false;
            }
        }
    }

    template <typename Travail>
    bool essayerTransaction(const QString& operation, const QString& cle, Travail& travail)
    {
        QSqlQuery debut(base());
        if (!debut.exec(serveur ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
            return echecRequete(operation, debut);
        const auto annuler = [this] { QSqlQuery(base()).exec(QStringLiteral("ROLLBACK")); };
        if (serveur) {
            QSqlQuery verrou(base());
            if (!executer(verrou,
                          QStringLiteral("SELECT pg_advisory_xact_lock(?, "
                                         "hashtext(lower(CAST(? AS TEXT))))"),
                          {EspaceVerrous, cle})) {
                echecRequete(operation, verrou);
                annuler();
                return false;
            }
        }
        if (!travail()) {
            annuler();
            return false;
        }
        QSqlQuery fin(base());
        if (!fin.exec(QStringLiteral("COMMIT"))) {
            echecRequete(operation, fin);
            annuler();
            return false;
        }
        return true;
    }

    // Runs a query and hands each row to `ligne`; a failure is recorded and returned.
    template <typename Ligne>
    bool parcourir(const QString& operation, const QString& texte, const QVariantList& valeurs,
                   Ligne ligne)
    {
        QSqlQuery q(base());
        if (!executer(q, texte, valeurs))
            return echecRequete(operation, q);
        while (q.next())
            ligne(q);
        if (q.lastError().isValid())
            return echecRequete(operation, q);
        return true;
    }

    // A list read: every row, or the failure.
    template <typename T, typename Convertir>
    Lecture<QList<T>> liste(const QString& operation, const QString& texte,
                            const QVariantList& valeurs, Convertir convertir)
    {
        if (!debut(operation))
            return Lecture<QList<T>>::echec(erreur);
        QList<T> resultat;
        if (!parcourir(operation, texte, valeurs,
                       [&](const QSqlQuery& q) { resultat << convertir(q); }))
            return Lecture<QList<T>>::echec(erreur);
        return Lecture<QList<T>>::trouve(resultat);
    }

    // A one-row read: the first row, absent, or the failure.
    template <typename T, typename Convertir>
    Lecture<T> une(const QString& operation, const QString& texte, const QVariantList& valeurs,
                   Convertir convertir)
    {
        Lecture<QList<T>> l = liste<T>(operation, texte, valeurs, convertir);
        if (l.estEchec())
            return Lecture<T>::echec(l.erreur());
        if (l->isEmpty())
            return Lecture<T>::absent();
        return Lecture<T>::trouve(l->first());
    }

    // Counters of a commune as stored now, inside the caller's transaction.
    bool lireCompteurs(const QString& operation, const QString& numero, Compteurs& compteurs)
    {
        bool trouve = false;
        if (!parcourir(operation,
                       QStringLiteral("SELECT anomalies, nombrefolios, foliosanomalies FROM villes "
                                      "WHERE numero = ? COLLATE NOCASE"),
                       {numero}, [&](const QSqlQuery& q) {
                           if (trouve)
                               return;
                           trouve = true;
                           compteurs.anomalies = valeurCompteur(q.value(0));
                           compteurs.nombreFolios = valeurCompteur(q.value(1));
                           compteurs.foliosAnomalies = valeurCompteur(q.value(2));
                       }))
            return false;
        if (!trouve)
            return echec(operation,
                         QStringLiteral("la commune %1 n'existe pas dans la base.").arg(numero));
        return true;
    }

    // Highest number handed out in the commune, inside the caller's transaction.
    bool lireDernierNumero(const QString& operation, const QString& numero, qint64& dernier)
    {
        qint64 marque = 0, compteur = 0, stocke = 0;
        if (!parcourir(operation,
                       QStringLiteral("SELECT dernier FROM numerotation WHERE insee = ? COLLATE NOCASE"),
                       {numero}, [&](const QSqlQuery& q) { marque = qMax(marque, q.value(0).toLongLong()); }))
            return false;
        if (!parcourir(operation,
                       QStringLiteral("SELECT anomalies FROM villes WHERE numero = ? COLLATE NOCASE"),
                       {numero},
                       [&](const QSqlQuery& q) { compteur = qMax(compteur, qint64(valeurCompteur(q.value(0)))); }))
            return false;
        if (!parcourir(operation,
                       QStringLiteral("SELECT numero FROM anomalies WHERE insee = ? COLLATE NOCASE"),
                       {numero}, [&](const QSqlQuery& q) {
                           stocke = qMax(stocke, Regles::sequenceAnomalie(valeurTexte(q.value(0))));
                       }))
            return false;
        dernier = std::max({marque, compteur, stocke});
        return true;
    }

};

namespace
{
const QString ColonnesVilles =
    QStringLiteral("numero, libelle, anomalies, nombrefolios, foliosanomalies");
const QString ColonnesPlans = QStringLiteral("nom, date, commune, verificateur, anomalies");
const QString ColonnesAnomalies =
    QStringLiteral("numero, commune, plan, date, verificateur, insee");

Commune lireCommune(const QSqlQuery& q)
{
    Commune c;
    c.numero = valeurTexte(q.value(0));
    c.libelle = valeurTexte(q.value(1));
    c.anomalies = compteur16(q.value(2));
    c.nombreFolios = compteur16(q.value(3));
    c.foliosAnomalies = valeurCompteur(q.value(4));
    return c;
}

Plan lirePlan(const QSqlQuery& q)
{
    Plan p;
    p.nom = valeurTexte(q.value(0));
    p.date = lireDate(q.value(1));
    p.commune = valeurTexte(q.value(2));
    p.verificateur = valeurTexte(q.value(3));
    p.anomalies = compteur16(q.value(4));
    return p;
}

Anomalie lireAnomalie(const QSqlQuery& q)
{
    Anomalie a;
    a.numero = valeurTexte(q.value(0));
    a.commune = valeurTexte(q.value(1));
    a.plan = valeurTexte(q.value(2));
    a.date = lireDate(q.value(3));
    a.verificateur = valeurTexte(q.value(4));
    a.insee = valeurTexte(q.value(5));
    return a;
}
} // namespace

BaseDonnees::BaseDonnees() : d(new Prive) {}

BaseDonnees::~BaseDonnees()
{
    fermer();
    delete d;
}

namespace
{
// Runs the server schema in the caller's transaction.
QString creerTablesServeur(QSqlDatabase& base)
{
    for (const char* instruction : SchemaServeur) {
        QSqlQuery requete(base);
        if (!requete.exec(QString::fromLatin1(instruction)))
            return texteErreur(requete.lastError());
    }
    return {};
}

// The tables in a server database that holds none of them; refused otherwise.
bool creerSurServeur(const QString& uri, QString* erreur)
{
    const QString nom = nouveauNomConnexion();
    bool vide = false;
    QString message;
    const QString affiche = BaseDonnees::nomAffichable(uri);
    {
        message = controlerServeur(uri, nom, &vide);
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
                    message = creerTablesServeur(base);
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
        return true;
    if (erreur)
        *erreur = message;
    return false;
}
} // namespace

bool BaseDonnees::creer(const QString& chemin, QString* erreur)
{
    auto echec = [&](const QString& message) {
        if (erreur)
            *erreur = message;
        return false;
    };
    if (chemin.trimmed().isEmpty())
        return echec(QStringLiteral("Aucun fichier de base de données n'est indiqué."));
    if (estServeur(chemin))
        return creerSurServeur(chemin, erreur);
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
            for (const char* instruction : Schema) {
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
    return true;
}

bool BaseDonnees::verifier(const QString& chemin, QString* erreur, bool* vide)
{
    const QString nom = nouveauNomConnexion();
    const bool ok = ouvrirVerifiee(chemin, nom, erreur, vide);
    retirerConnexion(nom);
    return ok;
}

bool BaseDonnees::ouvrir(const QString& chemin)
{
    fermer();
    d->erreur.clear();
    return d->connecter(chemin);
}

void BaseDonnees::fermer()
{
    retirerConnexion(d->connexion);
    d->connexion.clear();
    d->chemin.clear();
    d->perdue = false;
    d->serveur = false;
}

bool BaseDonnees::estOuverte() const
{
    // A lost server connection is still this base: the next operation reopens it.
    return !d->connexion.isEmpty() || d->perdue;
}

bool BaseDonnees::serveurVide() const
{
    return d->vide;
}

bool BaseDonnees::estServeur(const QString& bdd)
{
    const QString texte = bdd.trimmed();
    return texte.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           texte.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool BaseDonnees::contientMotDePasse(const QString& bdd)
{
    if (!estServeur(bdd))
        return false;
    const QUrl url(bdd.trimmed());
    if (!url.password().isEmpty())
        return true;
    // A form QUrl does not take may still hold "user:secret@".
    if (!url.isValid()) {
        const QString reste = bdd.trimmed().section(QLatin1String("://"), 1);
        const QString autorite = reste.section(QLatin1Char('/'), 0, 0);
        if (autorite.contains(QLatin1Char('@')) &&
            autorite.section(QLatin1Char('@'), 0, 0).contains(QLatin1Char(':')))
            return true;
    }
    return QUrlQuery(url).hasQueryItem(QStringLiteral("password"));
}

QString BaseDonnees::nomAffichable(const QString& bdd)
{
    if (!estServeur(bdd))
        return natif(bdd);
    QUrl url(bdd.trimmed());
    if (!url.isValid())
        return contientMotDePasse(bdd) ? QStringLiteral("(adresse de serveur mal formée)")
                                       : bdd.trimmed();
    url.setPassword(QString());
    QUrlQuery requete(url);
    requete.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(requete);
    return url.toString(QUrl::RemovePassword | QUrl::PrettyDecoded);
}

bool BaseDonnees::preparerConnexion(const QString& bdd, const QString& nom, QString* erreur)
{
    if (!estServeur(bdd)) {
        QSqlDatabase base = QSqlDatabase::addDatabase(Pilote, nom);
        base.setDatabaseName(bdd);
        return true;
    }
    const QString affiche = nomAffichable(bdd);
    const auto refuser = [&](const QString& message) {
        if (erreur)
            *erreur = message;
        return false;
    };
    if (!QSqlDatabase::isDriverAvailable(PiloteServeur))
        return refuser(QStringLiteral("Impossible d'utiliser le serveur %1: le pilote PostgreSQL "
                                      "de Qt (paquet libqt6sql6-psql) n'est pas installé.")
                           .arg(affiche));
    const AdresseServeur adresse = analyserAdresse(bdd);
    if (!adresse.erreur.isEmpty())
        return refuser(
            QStringLiteral("Impossible d'utiliser le serveur %1: %2").arg(affiche, adresse.erreur));
    QSqlDatabase base = QSqlDatabase::addDatabase(PiloteServeur, nom);
    base.setHostName(adresse.hote);
    if (adresse.port > 0)
        base.setPort(adresse.port);
    base.setUserName(adresse.utilisateur);
    base.setDatabaseName(adresse.base);
    base.setConnectOptions(adresse.options.join(QLatin1Char(';')));
    return true;
}

QString BaseDonnees::chemin() const
{
    return d->chemin;
}

QString BaseDonnees::derniereErreur() const
{
    return d->erreur;
}

bool BaseDonnees::limiteAtteinte() const
{
    return d->limite;
}

// --- villes ---

Lecture<QList<Commune>> BaseDonnees::communes()
{
    return d->liste<Commune>(QStringLiteral("de lire la liste des communes"),
                             QStringLiteral("SELECT %1 FROM villes ORDER BY numero COLLATE NOCASE, "
                                            "libelle COLLATE NOCASE")
                                 .arg(ColonnesVilles),
                             {}, lireCommune);
}

Lecture<Commune> BaseDonnees::communeParNumero(const QString& numero)
{
    return d->une<Commune>(
        QStringLiteral("de lire la commune %1").arg(numero),
        QStringLiteral("SELECT %1 FROM villes WHERE numero = ? COLLATE NOCASE").arg(ColonnesVilles),
        {numero}, lireCommune);
}

Lecture<Commune> BaseDonnees::communeParLibelle(const QString& libelle)
{
    const QString operation = QStringLiteral("de lire la commune « %1 »").arg(libelle);
    Lecture<Commune> trouvee =
        d->une<Commune>(operation,
                        QStringLiteral("SELECT %1 FROM villes WHERE libelle = ? COLLATE NOCASE "
                                       "ORDER BY numero COLLATE NOCASE LIMIT 1")
                            .arg(ColonnesVilles),
                        {libelle}, lireCommune);
    if (!trouvee.estAbsent())
        return trouvee;
    // SQLite folds the case of ASCII letters only: "ÉVRY" finds "Évry" here.
    const Lecture<QList<Commune>> toutes = communes();
    if (toutes.estEchec())
        return Lecture<Commune>::echec(toutes.erreur());
    for (const Commune& c : *toutes)
        if (c.libelle.compare(libelle, Qt::CaseInsensitive) == 0)
            return Lecture<Commune>::trouve(c);
    return Lecture<Commune>::absent();
}

bool BaseDonnees::ajouterCommune(const QString& numero, const QString& libelle)
{
    const QString operation = QStringLiteral("d'ajouter la commune %1").arg(numero);
    if (!d->debut(operation))
        return false;
    return d->transaction(operation, numero, [&] {
        bool existe = false;
        if (!d->parcourir(operation,
                          QStringLiteral("SELECT 1 FROM villes WHERE numero = ? COLLATE NOCASE"),
                          {numero}, [&](const QSqlQuery&) { existe = true; }))
            return false;
        if (existe)
            return d->echec(operation, QStringLiteral("une commune de ce numéro existe déjà."));
        QSqlQuery q(d->base());
        if (!d->executer(q, QStringLiteral("INSERT INTO villes (numero, libelle) VALUES (?, ?)"),
                         {numero, texteOuNull(libelle)}))
            return d->echecRequete(operation, q);
        return true;
    });
}

bool BaseDonnees::supprimerCommune(const QString& numero)
{
    const QString operation = QStringLiteral("de supprimer la commune %1").arg(numero);
    if (!d->debut(operation))
        return false;
    QSqlQuery q(d->base());
    if (!d->executer(q, QStringLiteral("DELETE FROM villes WHERE numero = ? COLLATE NOCASE"),
                     {numero}))
        return d->echecRequete(operation, q);
    if (q.numRowsAffected() == 0)
        return d->echec(operation, QStringLiteral("elle n'existe pas dans la base."));
    return true;
}

bool BaseDonnees::ecrireCompteurs(const QString& numero, const Compteurs& compteurs)
{
    const QString operation =
        QStringLiteral("d'enregistrer les compteurs de la commune %1").arg(numero);
    if (!d->debut(operation))
        return false;
    if (!d->verifierCompteurs(operation, numero, compteurs))
        return false;
    return d->ecrireTroisCompteurs(operation, numero, compteurs);
}

// --- plans ---

Lecture<Plan> BaseDonnees::planParCle(const QString& cle)
{
    return d->une<Plan>(
        QStringLiteral("de lire le plan %1").arg(cle),
        QStringLiteral("SELECT %1 FROM plans WHERE nom = ? COLLATE NOCASE").arg(ColonnesPlans),
        {cle}, lirePlan);
}

Lecture<bool> BaseDonnees::planExiste(const QString& cle)
{
    const Lecture<int> l =
        d->une<int>(QStringLiteral("de rechercher le plan %1").arg(cle),
                    QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"), {cle},
                    [](const QSqlQuery&) { return 1; });
    if (l.estEchec())
        return Lecture<bool>::echec(l.erreur());
    return Lecture<bool>::trouve(l.estTrouve());
}

Lecture<QList<Plan>> BaseDonnees::plansDeCommune(const QString& numeroCommune)
{
    // The prefix is compared as text: "%" and "_" in it are plain characters.
    return d->liste<Plan>(QStringLiteral("de lire les plans de la commune %1").arg(numeroCommune),
                          QStringLiteral("SELECT %1 FROM plans WHERE lower(substr(nom, 1, "
                                         "length(CAST(? AS TEXT)))) = lower(CAST(? AS TEXT)) "
                                         "ORDER BY nom COLLATE NOCASE")
                              .arg(ColonnesPlans),
                          {numeroCommune, numeroCommune}, lirePlan);
}

Lecture<bool> BaseDonnees::communeAPlans(const QString& numeroCommune)
{
    const Lecture<int> l = d->une<int>(
        QStringLiteral("de rechercher les plans de la commune %1").arg(numeroCommune),
        QStringLiteral("SELECT 1 FROM plans WHERE commune = ? COLLATE NOCASE LIMIT 1"),
        {numeroCommune}, [](const QSqlQuery&) { return 1; });
    if (l.estEchec())
        return Lecture<bool>::echec(l.erreur());
    return Lecture<bool>::trouve(l.estTrouve());
}

Lecture<QList<Plan>> BaseDonnees::plans()
{
    return d->liste<Plan>(
        QStringLiteral("de lire la liste des plans"),
        QStringLiteral("SELECT %1 FROM plans ORDER BY nom COLLATE NOCASE").arg(ColonnesPlans), {},
        lirePlan);
}

Lecture<int> BaseDonnees::nombrePlans()
{
    const QString operation = QStringLiteral("de compter les plans vérifiés");
    if (!d->debut(operation))
        return Lecture<int>::echec(d->erreur);
    QSqlQuery q(d->base());
    if (!d->executer(q, QStringLiteral("SELECT COUNT(*) FROM plans"), {}) || !q.next()) {
        d->echecRequete(operation, q);
        return Lecture<int>::echec(d->erreur);
    }
    return Lecture<int>::trouve(q.value(0).toInt());
}

// --- anomalies ---

bool BaseDonnees::insererAnomalie(const Anomalie& a)
{
    const QString operation = QStringLiteral("d'enregistrer l'anomalie %1").arg(a.numero);
    if (!d->debut(operation))
        return false;
    QSqlQuery q(d->base());
    if (!d->executer(q,
                     QStringLiteral("INSERT INTO anomalies (%1) VALUES (?, ?, ?, ?, ?, ?)")
                         .arg(ColonnesAnomalies),
                     {a.numero, texteOuNull(a.commune), texteOuNull(a.plan), dateIso(a.date),
                      texteOuNull(a.verificateur), texteOuNull(a.insee)}))
        return d->echecRequete(operation, q);
    return true;
}

Lecture<QList<Anomalie>> BaseDonnees::anomalies()
{
    return d->liste<Anomalie>(QStringLiteral("de lire la liste des anomalies"),
                              QStringLiteral("SELECT %1 FROM anomalies ORDER BY numero COLLATE NOCASE")
                                  .arg(ColonnesAnomalies),
                              {}, lireAnomalie);
}

Lecture<QList<Anomalie>> BaseDonnees::anomaliesDuPlan(const QString& cle)
{
    return d->liste<Anomalie>(
        QStringLiteral("de lire les anomalies du plan %1").arg(cle),
        QStringLiteral("SELECT %1 FROM anomalies WHERE plan = ? COLLATE NOCASE "
                       "ORDER BY numero COLLATE NOCASE")
            .arg(ColonnesAnomalies),
        {cle}, lireAnomalie);
}

Lecture<qint32> BaseDonnees::dernierNumeroAnomalie(const QString& numeroCommune)
{
    const QString operation =
        QStringLiteral("de lire les anomalies de la commune %1").arg(numeroCommune);
    if (!d->debut(operation))
        return Lecture<qint32>::echec(d->erreur);
    qint64 dernier = 0;
    if (!d->lireDernierNumero(operation, numeroCommune, dernier))
        return Lecture<qint32>::echec(d->erreur);
    return Lecture<qint32>::trouve(qint32(qMin<qint64>(dernier, Regles::Maximum32)));
}

// --- writes that belong together ---

Lecture<Anomalie> BaseDonnees::creerAnomalie(const Anomalie& modele)
{
    const QString operation =
        QStringLiteral("de créer une anomalie de la commune %1").arg(modele.insee);
    if (!d->debut(operation))
        return Lecture<Anomalie>::echec(d->erreur);
    Anomalie a = modele;
    const bool reussi = d->transaction(operation, modele.insee, [&] {
        qint64 dernier = 0;
        if (!d->lireDernierNumero(operation, modele.insee, dernier))
            return false;
        const std::optional<qint32> numero = Regles::prochainNumero(dernier, 0, 0);
        if (!numero) {
            d->limite = true;
            return d->echec(operation, QStringLiteral("la commune a atteint le nombre maximum "
                                                      "d'anomalies (%1).")
                                           .arg(Regles::Maximum16));
        }
        a.numero = modele.insee + QLatin1Char('-') +
                   QStringLiteral("%1").arg(*numero, 5, 10, QLatin1Char('0'));
        QSqlQuery q(d->base());
        if (!d->executer(q,
                         QStringLiteral("INSERT INTO anomalies (%1) VALUES (?, ?, ?, ?, ?, ?)")
                             .arg(ColonnesAnomalies),
                         {a.numero, texteOuNull(a.commune), texteOuNull(a.plan), dateIso(a.date),
                          texteOuNull(a.verificateur), texteOuNull(a.insee)}))
            return d->echecRequete(operation, q);
        QSqlQuery marque(d->base());
        if (!d->executer(marque,
                         QStringLiteral("UPDATE numerotation SET dernier = ? WHERE insee = ? "
                                        "COLLATE NOCASE"),
                         {*numero, modele.insee}))
            return d->echecRequete(operation, marque);
        if (marque.numRowsAffected() > 0)
            return true;
        QSqlQuery premiere(d->base());
        if (!d->executer(premiere,
                         QStringLiteral("INSERT INTO numerotation (insee, dernier) VALUES (?, ?)"),
                         {modele.insee, *numero}))
            return d->echecRequete(operation, premiere);
        return true;
    });
    if (!reussi)
        return Lecture<Anomalie>::echec(d->erreur);
    return Lecture<Anomalie>::trouve(a);
}

BaseDonnees::Issue BaseDonnees::enregistrerPlan(const Plan& plan, qint32* anomaliesComptees)
{
    const QString operation = QStringLiteral("d'enregistrer le plan %1").arg(plan.nom);
    if (!d->debut(operation))
        return Issue::Echec;
    bool dejaVerifie = false;
    const bool reussi = d->transaction(operation, plan.commune, [&] {
        if (!d->parcourir(operation,
                          QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"),
                          {plan.nom}, [&](const QSqlQuery&) { dejaVerifie = true; }))
            return false;
        if (dejaVerifie)
            return d->echec(operation, QStringLiteral("ce plan est déjà enregistré."));
        qint64 lignes = 0;
        if (!d->parcourir(operation,
                          QStringLiteral("SELECT count(*) FROM anomalies WHERE plan = ? COLLATE NOCASE"),
                          {plan.nom}, [&](const QSqlQuery& q) { lignes = q.value(0).toLongLong(); }))
            return false;
        Compteurs actuels;
        if (!d->lireCompteurs(operation, plan.commune, actuels))
            return false;
        Regles::Limite limite = Regles::Limite::Aucune;
        const std::optional<Compteurs> apres = Regles::apresEnregistrement(actuels, lignes, &limite);
        if (!apres || lignes > Regles::Maximum16) {
            d->limite = true;
            return d->echec(operation, QStringLiteral("un compteur de la commune %1 dépasserait "
                                                      "sa limite.")
                                           .arg(plan.commune));
        }
        QSqlQuery q(d->base());
        if (!d->executer(
                q,
                QStringLiteral("INSERT INTO plans (%1) VALUES (?, ?, ?, ?, ?)").arg(ColonnesPlans),
                {plan.nom, dateIso(plan.date), texteOuNull(plan.commune),
                 texteOuNull(plan.verificateur), qint32(lignes)}))
            return d->echecRequete(operation, q);
        if (anomaliesComptees)
            *anomaliesComptees = qint32(lignes);
        return d->ecrireTroisCompteurs(operation, plan.commune, *apres);
    });
    if (reussi)
        return Issue::Reussi;
    if (dejaVerifie)
        return Issue::DejaVerifie;
    return d->limite ? Issue::Limite : Issue::Echec;
}

BaseDonnees::Issue BaseDonnees::corrigerPlan(const QString& cle, const QString& numeroCommune)
{
    const QString operation = QStringLiteral("de corriger le plan %1").arg(cle);
    if (!d->debut(operation))
        return Issue::Echec;
    const bool reussi = d->transaction(operation, numeroCommune, [&] {
        qint64 anomaliesPlan = -1;
        if (!d->parcourir(operation,
                          QStringLiteral("SELECT anomalies FROM plans WHERE nom = ? COLLATE NOCASE"),
                          {cle}, [&](const QSqlQuery& q) { anomaliesPlan = valeurCompteur(q.value(0)); }))
            return false;
        Compteurs actuels;
        if (!d->lireCompteurs(operation, numeroCommune, actuels))
            return false;
        QSqlQuery plans(d->base());
        if (!d->executer(plans, QStringLiteral("DELETE FROM plans WHERE nom = ? COLLATE NOCASE"),
                         {cle}))
            return d->echecRequete(operation, plans);
        if (plans.numRowsAffected() == 0)
            return d->echec(operation,
                            QStringLiteral("le plan %1 n'existe pas dans la base.").arg(cle));
        QSqlQuery anomalies(d->base());
        if (!d->executer(anomalies,
                         QStringLiteral("DELETE FROM anomalies WHERE plan = ? COLLATE NOCASE"), {cle}))
            return d->echecRequete(operation, anomalies);
        const qint64 supprimees = qMax(0, anomalies.numRowsAffected());
        // A negative count on the plan's row cannot be trusted: the counters stay as they are.
        if (anomaliesPlan < 0)
            return true;
        return d->ecrireTroisCompteurs(operation, numeroCommune,
                                       Regles::apresCorrection(actuels, supprimees, anomaliesPlan));
    });
    return reussi ? Issue::Reussi : Issue::Echec;
}

// --- from a file to a server ---

namespace
{
struct TableCopiee {
    const char* nom;
    const char* colonnes;
    QList<bool> entiers; // integer columns; the others are texts
};

const QList<TableCopiee>& tablesCopiees()
{
    static const QList<TableCopiee> tables = {
        {"villes", "numero, libelle, anomalies, nombrefolios, foliosanomalies",
         {false, false, true, true, true}},
        {"plans", "nom, date, commune, verificateur, anomalies", {false, false, false, false, true}},
        {"anomalies", "numero, commune, plan, date, verificateur, insee",
         {false, false, false, false, false, false}},
        {"numerotation", "insee, dernier", {false, true}},
    };
    return tables;
}

// A file's value in the server's column: Null stays Null; a counter stored as text by
// another program is read as the program reads it everywhere else.
QVariant valeurCopiee(const QVariant& valeur, bool entier)
{
    if (valeur.isNull() || !valeur.isValid())
        return entier ? QVariant(QMetaType::fromType<int>())
                      : QVariant(QMetaType::fromType<QString>());
    return entier ? QVariant(valeurCompteur(valeur)) : QVariant(valeur.toString());
}

// Copies every row inside one transaction of `dest`; returns the reason of a failure
// (nothing is then left on the server). `pleine` tells a server that already held rows.
QString copierTables(QSqlDatabase& source, QSqlDatabase& dest, bool creerTables,
                     BilanCopie& bilan, bool& pleine)
{
    QSqlQuery q(dest);
    if (!q.exec(QStringLiteral("BEGIN")))
        return texteErreur(q.lastError());
    const QString message = [&]() -> QString {
        q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?, 0)"));
        q.addBindValue(EspaceVerrous);
        if (!q.exec())
            return texteErreur(q.lastError());
        if (creerTables) {
            const QString m = creerTablesServeur(dest);
            if (!m.isEmpty())
                return m;
        }
        // Nobody writes while the copy runs; a database holding rows is left alone.
        if (!q.exec(QStringLiteral("LOCK TABLE villes, plans, anomalies, numerotation IN "
                                   "EXCLUSIVE MODE")) ||
            !q.exec(QStringLiteral("SELECT (SELECT count(*) FROM villes) + (SELECT count(*) "
                                   "FROM plans) + (SELECT count(*) FROM anomalies) + (SELECT "
                                   "count(*) FROM numerotation)")) ||
            !q.next())
            return texteErreur(q.lastError());
        if (q.value(0).toLongLong() > 0) {
            pleine = true;
            return QStringLiteral("plein");
        }
        for (const TableCopiee& table : tablesCopiees()) {
            const QString nom = QString::fromLatin1(table.nom);
            const QString colonnes = QString::fromLatin1(table.colonnes);
            QSqlQuery lecture(source);
            lecture.setForwardOnly(true);
            if (!lecture.exec(QStringLiteral("SELECT %1 FROM %2").arg(colonnes, nom)))
                return QStringLiteral("lecture de la table « %1 » du fichier: %2")
                    .arg(nom, texteErreur(lecture.lastError()));
            QStringList marques;
            for (qsizetype i = 0; i < table.entiers.size(); ++i)
                marques << QStringLiteral("?");
            QSqlQuery ecriture(dest);
            if (!ecriture.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(nom, colonnes, marques.join(QStringLiteral(", ")))))
                return texteErreur(ecriture.lastError());
            qint64 lues = 0;
            while (lecture.next()) {
                for (qsizetype i = 0; i < table.entiers.size(); ++i)
                    ecriture.bindValue(int(i), valeurCopiee(lecture.value(int(i)), table.entiers[i]));
                if (!ecriture.exec())
                    return QStringLiteral("table « %1 », ligne %2: %3")
                        .arg(nom)
                        .arg(lues + 1)
                        .arg(texteErreur(ecriture.lastError()));
                ++lues;
            }
            if (lecture.lastError().isValid())
                return QStringLiteral("lecture de la table « %1 » du fichier: %2")
                    .arg(nom, texteErreur(lecture.lastError()));
            // Counted on both sides before anything is committed.
            QSqlQuery compteSource(source);
            QSqlQuery compteDest(dest);
            const QString compter = QStringLiteral("SELECT count(*) FROM %1").arg(nom);
            if (!compteSource.exec(compter) || !compteSource.next())
                return texteErreur(compteSource.lastError());
            if (!compteDest.exec(compter) || !compteDest.next())
                return texteErreur(compteDest.lastError());
            const qint64 dansFichier = compteSource.value(0).toLongLong();
            const qint64 surServeur = compteDest.value(0).toLongLong();
            if (dansFichier != lues || surServeur != lues)
                return QStringLiteral("la table « %1 » compte %2 lignes dans le fichier et %3 sur "
                                      "le serveur.")
                    .arg(nom)
                    .arg(dansFichier)
                    .arg(surServeur);
            if (nom == QLatin1String("villes"))
                bilan.villes = lues;
            else if (nom == QLatin1String("plans"))
                bilan.plans = lues;
            else if (nom == QLatin1String("anomalies"))
                bilan.anomalies = lues;
            else
                bilan.numerotation = lues;
        }
        if (!q.exec(QStringLiteral("COMMIT")))
            return texteErreur(q.lastError());
        return {};
    }();
    if (!message.isEmpty())
        QSqlQuery(dest).exec(QStringLiteral("ROLLBACK"));
    return message;
}
} // namespace

bool BaseDonnees::copierVersServeur(const QString& fichier, const QString& uri, BilanCopie* bilan,
                                    QString* erreur)
{
    const auto echec = [&](const QString& message) {
        if (erreur)
            *erreur = message;
        return false;
    };
    if (fichier.trimmed().isEmpty() || estServeur(fichier))
        return echec(QStringLiteral("Impossible de copier vers le serveur: la base de données "
                                    "actuelle n'est pas un fichier."));
    if (!estServeur(uri))
        return echec(QStringLiteral("Impossible de copier vers le serveur: « %1 » n'est pas "
                                    "l'adresse d'un serveur PostgreSQL (postgresql://...).")
                         .arg(uri));
    BaseDonnees source;
    if (!source.ouvrir(fichier))
        return echec(QStringLiteral("Impossible de copier vers le serveur: ") +
                     source.derniereErreur());
    const QString affiche = nomAffichable(uri);
    const QString nom = nouveauNomConnexion();
    bool vide = false;
    QString message = controlerServeur(uri, nom, &vide);
    BilanCopie compte;
    bool pleine = false;
    if (message.isEmpty() || vide) {
        QSqlDatabase dest = QSqlDatabase::database(nom, false);
        QSqlDatabase src = source.d->base();
        message = copierTables(src, dest, vide, compte, pleine);
        if (pleine)
            message = QStringLiteral("Impossible de copier vers le serveur: la base %1 contient "
                                     "déjà des données. La copie ne se fait que vers une base "
                                     "vide, pour ne rien mélanger ni écraser.")
                          .arg(affiche);
        else if (!message.isEmpty())
            message = QStringLiteral("La copie vers la base %1 a échoué; rien n'y a été "
                                     "enregistré: %2")
                          .arg(affiche, message);
    } else {
        message = QStringLiteral("Impossible de copier vers le serveur: ") + message;
    }
    retirerConnexion(nom);
    if (!message.isEmpty())
        return echec(message);
    if (bilan)
        *bilan = compte;
    return true;
}
