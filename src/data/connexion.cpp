// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/connexion.h"
#include "data/adresse.h"
#include "data/basedonnees_p.h"
#include "data/erreursql.h"
#include "data/lectureseule.h"
#include "data/schema.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <libpq-fe.h>

using namespace BaseInterne;

namespace
{

// Qt's driver hands its PGconn under the name of libpq's structure.
PGconn* connexionPq(const QSqlDatabase& base)
{
    const QVariant poignee = base.driver() ? base.driver()->handle() : QVariant();
    if (poignee.isValid() && (qstrcmp(poignee.typeName(), "PGconn*") == 0 ||
                              qstrcmp(poignee.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn* const*>(poignee.constData());
    return nullptr;
}

// "?" placeholders become $1, $2…, outside quoted texts and names.
QByteArray numeroter(const QString& texte)
{
    QString t;
    t.reserve(texte.size() + 8);
    int n = 0;
    // Holds the quote character that is open, or null outside quotes. A doubled quote closes and
    // reopens at once, so the scan stays in step. For example "a = ? AND b = 'x?'" becomes "a = $1
    // AND b = 'x?'".
    QChar guillemet;
    for (const QChar c : texte) {
        if (!guillemet.isNull()) {
            if (c == guillemet)
                guillemet = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            guillemet = c;
        } else if (c == QLatin1Char('?')) {
            // Numbers run from 1 in order of appearance, which is the order in which lotPq passes
            // the bound values as positional parameters.
            t += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        t += c;
    }
    return t.toUtf8();
}

// A bound value as the server reads it in text form; nullopt for Null.
std::optional<QByteArray> texteValeur(const QVariant& v)
{
    // Null and invalid variants give nullopt, which Parametres turns into a null pointer, libpq's
    // way of sending SQL NULL.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QByteArray("true") : QByteArray("false");
    case QMetaType::QDate:
        // Dates go as ISO yyyy-mm-dd, the form the database stores.
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    default:
        // Every other type goes through toString, so numbers become decimal text that the server
        // converts to the parameter's inferred type.
        return v.toString().toUtf8();
    }
}

// A value of a row as Qt's driver gives it: numbers, truth values, dates, texts.
QVariant valeurPq(const PGresult* r, int ligne, int colonne)
{
    // Checked first, because PQgetvalue gives an empty string for a null field and that would read
    // as an empty text or a zero.
    if (PQgetisnull(r, ligne, colonne))
        return QVariant();
    const char* brut = PQgetvalue(r, ligne, colonne);
    const int taille = PQgetlength(r, ligne, colonne);
    switch (PQftype(r, colonne)) {
    case 16: // bool
        // In text format a boolean arrives as 't' or 'f'.
        return QVariant(brut[0] == 't');
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        // Every integer kind is widened to qlonglong by parsing its decimal text without copying
        // the bytes.
        return QVariant(QByteArray::fromRawData(brut, taille).toLongLong());
    case 700: // float4
    case 701: // float8
        return QVariant(QByteArray::fromRawData(brut, taille).toDouble());
    case 1082: // date
        // Parsed as ISO; a date in any other form gives an invalid QDate.
        return QVariant(QDate::fromString(QString::fromLatin1(brut, taille), Qt::ISODate));
    default:
        // Every other type, such as text, numeric or timestamp, comes back as its UTF-8 text.
        return QVariant(QString::fromUtf8(brut, taille));
    }
}

QSqlError erreurPq(PGconn* pg, const PGresult* r)
{
    // Prefers the primary message field of the result, then the result's whole message, then the
    // connection's. With no result, as perdu passes, only the connection's message is left.
    QString mots = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (mots.isEmpty())
        mots = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
    if (mots.isEmpty())
        mots = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    // The SQLSTATE comes only from a result. Without one the code is empty, so the checks for
    // PgUnique, PgSerialisation and PgInterblocage cannot match.
    const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    return QSqlError(QString(), mots, QSqlError::StatementError, code);
}

void remplir(PGconn* pg, PGresult* r, ReponseSql& resultat)
{
    // A null result, such as after a lost connection, is handled as a fatal error.
    const ExecStatusType etat = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (etat == PGRES_TUPLES_OK || etat == PGRES_COMMAND_OK) {
        resultat.reussi = true;
        const int n = PQntuples(r), colonnes = PQnfields(r);
        resultat.lignes.reserve(n);
        for (int i = 0; i < n; ++i) {
            QVariantList ligne;
            ligne.reserve(colonnes);
            for (int j = 0; j < colonnes; ++j)
                ligne << valeurPq(r, i, j);
            resultat.lignes << ligne;
        }
        // PQcmdTuples gives the count for INSERT, UPDATE and DELETE and an empty text otherwise,
        // which toLongLong reads as 0.
        resultat.touchees = QByteArray(PQcmdTuples(r)).toLongLong();
    } else if (etat == PGRES_PIPELINE_ABORTED) {
        resultat.erreur = QSqlError(QString(), QStringLiteral("instruction annulée"),
                                    QSqlError::StatementError, QString());
    } else {
        resultat.erreur = erreurPq(pg, r);
    }
}

// textes owns the bytes and pointeurs points into them, so a Parametres must outlive the libpq
// call that receives pointeurs. The pointers are taken in a second loop, once textes is complete.
struct Parametres {
    QList<std::optional<QByteArray>> textes;
    QList<const char*> pointeurs;
    explicit Parametres(const QVariantList& valeurs)
    {
        for (const QVariant& v : valeurs)
            textes << texteValeur(v);
        for (const auto& t : textes)
            pointeurs << (t ? t->constData() : nullptr);
    }
};

// Statements on a server: one round trip for one, a pipeline for several.
QList<ReponseSql> lotPq(PGconn* pg, const QList<Instruction>& lot)
{
    // One result per statement, each starting unsuccessful and with no error.
    QList<ReponseSql> resultats(lot.size());
    if (lot.isEmpty())
        return resultats;
    // Gives the connection's error to every result from `depuis` on that neither succeeded nor has
    // its own error, so a statement never sent or never answered still reports something.
    const auto perdu = [&](qsizetype depuis) {
        const QSqlError e = erreurPq(pg, nullptr);
        for (qsizetype i = depuis; i < resultats.size(); ++i)
            if (!resultats[i].reussi && !resultats[i].erreur.isValid())
                resultats[i].erreur = e;
    };
    if (lot.size() == 1) {
        const Parametres p(lot.first().valeurs);
        // Text parameters, with no declared types so the server infers them, and text results (the
        // final 0).
        PGresult* r = PQexecParams(pg, numeroter(lot.first().texte).constData(), int(p.pointeurs.size()),
                                   nullptr, p.pointeurs.constData(), nullptr, nullptr, 0);
        remplir(pg, r, resultats[0]);
        PQclear(r);
        return resultats;
    }
    // Entering pipeline mode fails when the connection is not idle; then every result gets the
    // connection's error.
    if (!PQenterPipelineMode(pg)) {
        perdu(0);
        return resultats;
    }
    qsizetype envoyees = 0;
    for (const Instruction& i : lot) {
        const Parametres p(i.valeurs);
        // Sending stops at the first refusal; envoyees counts the statements actually queued.
        if (!PQsendQueryParams(pg, numeroter(i.texte).constData(), int(p.pointeurs.size()), nullptr,
                               p.pointeurs.constData(), nullptr, nullptr, 0))
            break;
        ++envoyees;
    }
    // One sync closes the batch. A failed sync or a partial send marks the batch broken, and then
    // no result is read.
    bool rompu = !PQpipelineSync(pg) || envoyees < lot.size();
    for (qsizetype i = 0; i < envoyees && !rompu; ++i) {
        // A missing result where one is due means the stream is broken.
        PGresult* r = PQgetResult(pg);
        if (!r) {
            rompu = true;
            break;
        }
        remplir(pg, r, resultats[i]);
        PQclear(r);
        // The end of this statement's results.
        while ((r = PQgetResult(pg)) != nullptr) {
            const ExecStatusType e = PQresultStatus(r);
            PQclear(r);
            if (e == PGRES_PIPELINE_SYNC)
                break;
        }
        // A connection gone bad stops the reading; perdu then fills the rest.
        if (PQstatus(pg) == CONNECTION_BAD)
            rompu = true;
    }
    if (!rompu) {
        // After the last statement the sync's own result must come; anything else means the
        // replies are out of step.
        PGresult* r = PQgetResult(pg);
        rompu = !r || PQresultStatus(r) != PGRES_PIPELINE_SYNC;
        PQclear(r);
    }
    // Leaving pipeline mode fails while results are still unread. Results already filled keep
    // their own outcome, and only the unanswered ones get the connection's error.
    if (rompu || !PQexitPipelineMode(pg))
        perdu(0);
    return resultats;
}

// The Qt path, used for files. It stops at the first failing statement: later results stay
// unsuccessful with no error, so the rest, including a COMMIT, is never run.
QList<ReponseSql> lotQt(QSqlDatabase& base, const QList<Instruction>& lot)
{
    QList<ReponseSql> resultats(lot.size());
    for (qsizetype n = 0; n < lot.size(); ++n) {
        QSqlQuery q(base);
        q.setForwardOnly(true);
        bool ok = q.prepare(lot[n].texte);
        if (ok) {
            for (const QVariant& v : lot[n].valeurs)
                q.addBindValue(v);
            ok = q.exec();
        }
        ReponseSql& r = resultats[n];
        if (!ok) {
            r.erreur = q.lastError();
            break;
        }
        // A SELECT's rows are copied; only other statements report touchees.
        if (q.isSelect()) {
            const int colonnes = q.record().count();
            while (q.next()) {
                QVariantList ligne;
                ligne.reserve(colonnes);
                for (int j = 0; j < colonnes; ++j)
                    ligne << q.value(j);
                r.lignes << ligne;
            }
            // An error met while stepping through the rows counts as a failure of the statement.
            if (q.lastError().isValid()) {
                r.erreur = q.lastError();
                break;
            }
        } else {
            r.touchees = q.numRowsAffected();
        }
        r.reussi = true;
    }
    return resultats;
}

bool tousReussis(const QList<ReponseSql>& resultats)
{
    for (const ReponseSql& r : resultats)
        if (!r.reussi)
            return false;
    return true;
}

// The pointer points into `resultats` and is valid only while that list lives.
const QSqlError* premiereErreur(const QList<ReponseSql>& resultats)
{
    for (const ReponseSql& r : resultats)
        if (!r.reussi)
            return &r.erreur;
    return nullptr;
}

} // namespace

// --- Transaction ---

bool Transaction::lire(const QString& operation, const QList<Instruction>& lot,
                       QList<ReponseSql>& resultats)
{
    // The pending BEGIN and lock statements travel with the first read, in one round trip, and are
    // then cleared so they go only once. m_commencee tells essayer that a rollback is due on
    // failure.
    QList<Instruction> envoi = m_debut;
    envoi += lot;
    m_debut.clear();
    m_commencee = true;
    QList<ReponseSql> tous;
    const bool ok = m_c.lot(operation, envoi, tous);
    // Drops the results of the prepended statements. For example, two opening statements plus
    // three reads give five results, and mid(2) returns the caller's three.
    resultats = tous.mid(envoi.size() - lot.size());
    return ok;
}

void Transaction::ecrire(const QString& texte, const QVariantList& valeurs)
{
    // Writes are only queued, already translated for the engine; essayer sends them with the
    // COMMIT.
    m_ecritures << Instruction{m_c.sql(texte), valeurs};
}

// --- Connexion ---

Connexion::Connexion() = default;

Connexion::~Connexion()
{
    fermer();
}

QString Connexion::nouveauNom()
{
    // The counter is atomic, so every QSqlDatabase connection name in the process is unique,
    // whatever thread asks.
    static std::atomic<int> compteur{0};
    return QStringLiteral("planorama-%1").arg(++compteur);
}

void Connexion::retirer(const QString& nom)
{
    if (nom.isEmpty() || !QSqlDatabase::contains(nom))
        return;
    {
        // The scoped copy must be destroyed before removeDatabase, which expects no live handle on
        // the connection.
        QSqlDatabase base = QSqlDatabase::database(nom, false);
        base.close();
    }
    QSqlDatabase::removeDatabase(nom);
}

QList<ReponseSql> Connexion::executerSur(QSqlDatabase& base, const QList<Instruction>& lot)
{
    if (PGconn* pg = connexionPq(base))
        return lotPq(pg, lot);
    return lotQt(base, lot);
}

Ecriture<> Connexion::ouvrir(const QString& cible, Ouverture ouverture)
{
    fermer();
    m_serveur = Adresse::estServeur(cible);
    m_affiche = Adresse::nomAffichable(cible);
    m_ouverture = ouverture;
    const Ecriture<> ouverte = garder([&] { return connecter(cible); });
    // A failed open makes the connection a file one again, unless the connection is marked lost.
    if (!ouverte && !m_perdue)
        m_serveur = false;
    return ouverte;
}

Ecriture<> Connexion::connecter(const QString& cible)
{
    const QString nom = nouveauNom();
    // Read-only opening does no schema preparation and no process probe; only success records the
    // name and the target.
    if (m_ouverture == Ouverture::LectureSeule) {
        const QString probleme = m_serveur ? LectureSeule::ouvrirServeur(nom, cible, &m_fil)
                                           : LectureSeule::ouvrirFichier(nom, cible);
        if (!probleme.isEmpty()) {
            if (m_serveur)
                m_fil.oublier();
            retirer(nom);
            return Ecriture<>::echec(probleme);
        }
        m_nom = nom;
        m_cible = cible;
        m_perdue = false;
        return Ecriture<>::reussie();
    }
    const Ecriture<> verifiee = m_ouverture == Ouverture::Brute
                                    ? Schema::ouvrirSansControle(cible, nom, m_serveur ? &m_fil : nullptr)
                                    : Schema::ouvrirVerifiee(cible, nom, m_serveur ? &m_fil : nullptr);
    if (!verifiee)
        return verifiee;
    QSqlDatabase b = QSqlDatabase::database(nom, false);
    // On a server, the process that serves this connection, and the end of the one a broken
    // connection left behind (a silent link leaves it in a transaction, holding its lock),
    // with the connection's settings.
    QList<Instruction> processus;
    // Only after an earlier session was recorded, as on a reconnection. The old process is matched
    // by both pid and start time, so a pid since reused by another session is left alone.
    if (m_serveur && m_processus.isValid())
        processus << Instruction{QStringLiteral("SELECT pg_terminate_backend(pid) FROM "
                                                "pg_stat_activity WHERE pid = ? AND "
                                                "backend_start = CAST(? AS timestamptz)"),
                                 {m_processus, m_debutProcessus}};
    // Always the last statement, so reponses.last() describes this session's process.
    processus << Instruction{QStringLiteral("SELECT pid, CAST(backend_start AS TEXT) FROM "
                                            "pg_stat_activity WHERE pid = pg_backend_pid()"),
                             {}};
    QList<Instruction> aCreer;
    QList<ReponseSql> reponses;
    const QString probleme = m_ouverture == Ouverture::Travail
                                 ? Schema::preparerTravail(b, m_serveur, &aCreer, processus, &reponses)
                                 : QString();
    if (m_serveur && probleme.isEmpty() && !reponses.isEmpty())
        noterProcessus(reponses.last());
    // Drops the handle copy before retirer may remove the connection.
    b = QSqlDatabase();
    if (!probleme.isEmpty()) {
        if (m_serveur)
            m_fil.oublier();
        retirer(nom);
        return Ecriture<>::echec((m_serveur ? QStringLiteral("La base %1 ne peut pas être modifiée: %2")
                                            : QStringLiteral("Le fichier %1 ne peut pas être modifié: %2"))
                                     .arg(Adresse::nomAffichable(cible), probleme));
    }
    m_nom = nom;
    m_cible = cible;
    m_perdue = false;
    // Made at first use by one program at a time.
    if (!aCreer.isEmpty() &&
        !transaction(QStringLiteral("de compléter les tables"), CleSchema, [&](Transaction& t) {
            for (const Instruction& i : aCreer)
                t.ecrire(i.texte);
            return true;
        })) {
        // Copied before the teardown, which may overwrite m_erreur.
        const QString erreur = m_erreur;
        m_fil.oublier();
        retirer(m_nom);
        m_nom.clear();
        return Ecriture<>::echec(QStringLiteral("La base %1 ne peut pas être modifiée: %2")
                                     .arg(Adresse::nomAffichable(cible), erreur));
    }
    return Ecriture<>::reussie();
}

QSqlError Connexion::essayerVerrouEcriture(QSqlDatabase& base)
{
    // Probes whether the file's write lock can be had, and gives it back at once with ROLLBACK.
    // Success returns an invalid QSqlError.
    const QList<ReponseSql> r = lotQt(base, {{QStringLiteral("BEGIN IMMEDIATE"), {}}});
    if (!r[0].reussi)
        return r[0].erreur;
    lotQt(base, {{QStringLiteral("ROLLBACK"), {}}});
    return {};
}

void Connexion::noterProcessus(const ReponseSql& processus)
{
    // Cleared first, so a failed probe leaves no stale process behind.
    m_processus.clear();
    m_debutProcessus.clear();
    if (processus.reussi && !processus.lignes.isEmpty()) {
        m_processus = processus.lignes.first().value(0);
        m_debutProcessus = processus.lignes.first().value(1);
    }
}

void Connexion::fermer(const std::function<void()>& avant)
{
    garder([&] {
        // `avant` runs only on a connection that is open and not lost.
        if (avant && !m_nom.isEmpty() && !m_perdue)
            avant();
        if (m_serveur)
            m_fil.oublier();
        retirer(m_nom);
        m_nom.clear();
    });
    // When the call comes from outside while m_fil is busy, the target, the server state and the
    // process are kept.
    if (m_fil.occupe() && !m_fil.dansLeFil())
        return;
    m_cible.clear();
    m_perdue = false;
    m_serveur = false;
    m_processus.clear();
    m_debutProcessus.clear();
}

bool Connexion::reconnecter(const QString& operation)
{
    const QString cible = m_cible;
    if (m_serveur)
        m_fil.oublier();
    retirer(m_nom);
    m_nom.clear();
    // Calls connecter rather than ouvrir, which keeps m_serveur, m_ouverture and the recorded
    // process, so the process the old session left can be ended.
    const Ecriture<> reouverte = connecter(cible);
    if (reouverte)
        return true;
    // The target is kept, so the next operation tries again.
    m_cible = cible;
    m_erreur = m_fil.abandonne()
                   ? abandon(operation)
                   : QStringLiteral("Impossible %1: la connexion au serveur a été perdue et ne "
                                    "peut pas être rétablie. %2")
                         .arg(operation, reouverte.erreur());
    return false;
}

QString Connexion::sql(const QString& texte) const
{
    if (!m_serveur)
        return texte;
    // Turns "x = ? COLLATE NOCASE" into "lower(x) = lower(CAST(? AS TEXT))", and any other "x
    // COLLATE NOCASE" into "lower(x)". The equality goes first because the second pattern would
    // match its tail. For example "v.numero = ? COLLATE NOCASE" becomes "lower(v.numero) =
    // lower(CAST(? AS TEXT))".
    static const QRegularExpression egalite(QStringLiteral("(\\w+(?:\\.\\w+)?) = \\? COLLATE NOCASE"));
    static const QRegularExpression tri(QStringLiteral("(\\w+(?:\\.\\w+)?) COLLATE NOCASE"));
    QString t = texte;
    t.replace(egalite, QStringLiteral("lower(\\1) = lower(CAST(? AS TEXT))"));
    t.replace(tri, QStringLiteral("lower(\\1)"));
    return t;
}

QString Connexion::egal(const QString& colonne) const
{
    // Builds the same case-ignoring condition directly for one column.
    return m_serveur ? QStringLiteral("lower(%1) = lower(CAST(? AS TEXT))").arg(colonne)
                     : QStringLiteral("%1 = ? COLLATE NOCASE").arg(colonne);
}

bool Connexion::debut(const QString& operation)
{
    m_erreur.clear();
    // Each operation starts with no message and the state Echec, and a lost connection is reopened
    // first.
    m_etat = EtatEcriture::Echec;
    if (m_perdue && !reconnecter(operation))
        return false;
    if (m_nom.isEmpty()) {
        m_erreur = QStringLiteral("Impossible %1: la base de données n'est pas ouverte.").arg(operation);
        return false;
    }
    return true;
}

bool Connexion::echec(const QString& operation, const QString& detail)
{
    m_erreur = QStringLiteral("Impossible %1: %2").arg(operation, detail);
    return false;
}

bool Connexion::echecRequete(const QString& operation, const QSqlError& e)
{
    // The native code is kept so that transaction() can recognise conflicts.
    m_code = e.nativeErrorCode();
    m_motsPilote = motsDuPilote(e);
    // On a server only SQLSTATE 23505 counts here; on a file any SQLite constraint result does.
    const bool unique = m_serveur ? m_code == PgUnique : codeSqlite(e) == SqliteConstraint;
    if (unique)
        echec(operation, QStringLiteral("cet enregistrement existe déjà (%1).").arg(m_motsPilote));
    else
        echec(operation, texteErreurSql(e));
    // Inside a transaction the probe waits, because transaction() calls verifierConnexion itself
    // when it gives up.
    if (!m_enTransaction)
        verifierConnexion(operation);
    return false;
}

bool Connexion::lot(const QString& operation, const QList<Instruction>& instructions,
                    QList<ReponseSql>& resultats)
{
    QList<Instruction> lot;
    lot.reserve(instructions.size());
    for (const Instruction& i : instructions)
        lot << Instruction{sql(i.texte), i.valeurs};
    QSqlDatabase b = base();
    resultats = executerSur(b, lot);
    if (const QSqlError* e = premiereErreur(resultats))
        return echecRequete(operation, *e);
    return true;
}

bool Connexion::executer(const QString& operation, const Instruction& instruction, ReponseSql& resultat)
{
    QList<ReponseSql> r;
    const bool ok = lot(operation, {instruction}, r);
    // value(0) gives an empty, unsuccessful ReponseSql when there is no result.
    resultat = r.value(0);
    return ok;
}

bool Connexion::lignes(const QString& operation, const Instruction& instruction,
                       QList<QVariantList>& lignes)
{
    ReponseSql r;
    if (!executer(operation, instruction, r))
        return false;
    lignes = std::move(r.lignes);
    return true;
}

void Connexion::verifierConnexion(const QString& operation)
{
    if (!m_serveur || m_nom.isEmpty())
        return;
    QSqlDatabase b = base();
    PGconn* pg = connexionPq(b);
    if (pg && PQstatus(pg) == CONNECTION_OK) {
        // SELECT 1 confirms that the link still answers, even when libpq reports it as OK.
        QList<ReponseSql> sonde = lotPq(pg, {Instruction{QStringLiteral("SELECT 1"), {}}});
        if (tousReussis(sonde))
            return;
    }
    // Marked lost, so the next debut reconnects before doing anything.
    m_perdue = true;
    if (m_fil.abandonne()) {
        m_erreur = abandon(operation);
        return;
    }
    m_erreur = QStringLiteral("Impossible %1: la connexion au serveur %2 a été perdue (%3). "
                              "Elle sera rétablie à la prochaine action.")
                   .arg(operation, m_affiche,
                        m_motsPilote.isEmpty() ? QStringLiteral("le serveur ne répond plus")
                                               : m_motsPilote);
}

QString Connexion::abandon(const QString& operation) const
{
    return QStringLiteral("Impossible %1: le serveur %2 ne répondait plus et vous avez abandonné "
                          "l'attente. La connexion sera rétablie à la prochaine action.")
        .arg(operation, m_affiche);
}

bool Connexion::transaction(const QString& operation, const QString& cle,
                            const std::function<bool(Transaction&)>& travail)
{
    m_issueInconnue = false;
    for (int essai = 1;; ++essai) {
        m_code.clear();
        m_motsPilote.clear();
        m_enTransaction = true;
        const bool reussi = essayer(operation, cle, travail);
        m_enTransaction = false;
        if (reussi)
            return true;
        // Serialisation failures and deadlocks on a server are tried again, three attempts in all;
        // any other failure ends at once. For example, 40001 on the first two attempts and success
        // on the third returns true.
        const bool conflit = m_serveur && (m_code == PgSerialisation || m_code == PgInterblocage);
        if (!conflit || essai == 3) {
            verifierConnexion(operation);
            // When the link was lost after the COMMIT went out, the server may have committed, so
            // the outcome is flagged as unknown rather than failed.
            m_issueInconnue = m_perdue && m_commitEnvoye;
            return false;
        }
    }
}

void Connexion::annuler()
{
    // A broken connection has nothing left to roll back: the server does it.
    QSqlDatabase b = base();
    if (!b.isOpen())
        return;
    PGconn* pg = connexionPq(b);
    // Nothing is sent on a server link that is no longer OK, or on a base that is not open.
    if (pg && PQstatus(pg) != CONNECTION_OK)
        return;
    executerSur(b, {Instruction{QStringLiteral("ROLLBACK"), {}}});
}

bool Connexion::essayer(const QString& operation, const QString& cle,
                        const std::function<bool(Transaction&)>& travail)
{
    // Reset on each attempt, so only this attempt's COMMIT counts.
    m_commitEnvoye = false;
    Transaction t(*this);
    // A file takes its write lock at once, unless the connection only reads.
    const bool immediat = !m_serveur && m_ouverture != Ouverture::LectureSeule;
    t.m_debut << Instruction{immediat ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), {}};
    // The lock is keyed by EspaceVerrous and a hash of the lower-cased key, and is held until the
    // transaction ends. It serialises every write on the same key across programs; an empty key
    // takes no lock.
    if (m_serveur && !cle.isEmpty())
        t.m_debut << Instruction{QStringLiteral("SELECT pg_advisory_xact_lock(?, "
                                                "hashtext(lower(CAST(? AS TEXT))))"),
                                 {EspaceVerrous, cle}};
    // Work that declines is rolled back only if something was already sent.
    if (!travail(t)) {
        if (t.m_commencee)
            annuler();
        return false;
    }
    // If the work never read, m_debut still holds BEGIN and the lock, so the whole transaction
    // goes in one batch: opening statements, writes, COMMIT.
    QList<Instruction> fin = t.m_debut;
    fin += t.m_ecritures;
    fin << Instruction{QStringLiteral("COMMIT"), {}};
    m_commitEnvoye = true;
    QList<ReponseSql> resultats;
    // Any failure, including the COMMIT's, is followed by a ROLLBACK, which ends the transaction
    // the failed statement left open.
    if (!lot(operation, fin, resultats)) {
        annuler();
        return false;
    }
    return true;
}
