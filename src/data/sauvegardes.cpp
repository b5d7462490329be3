// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/sauvegardes.h"
#include "data/connexion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <sqlite3.h>

namespace
{

// Used both to build a copy's name and to read the moment back from it in copiesDans, so the two
// must stay the same.
const QString FormatMoment = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
// Marks the copies made before a restoration. copiesDans treats them as not daily, so copieDuJour
// never prunes them.
const QString MarqueAvant = QStringLiteral("avant-restauration");
constexpr int AttenteVerrou = 5000; // ms a locked file is waited for

QString natif(const QString& chemin)
{
    return QDir::toNativeSeparators(chemin);
}

// A connection of SQLite's own, closed with its object.
class FichierSqlite
{
public:
    // sqlite3_open_v2 can return a handle even when it fails, so m_base may be set while m_code is
    // an error. The busy timeout makes a file locked by another program be waited for up to
    // AttenteVerrou.
    FichierSqlite(const QString& chemin, int drapeaux)
    {
        m_code = sqlite3_open_v2(QFile::encodeName(chemin).constData(), &m_base, drapeaux, nullptr);
        if (m_base)
            sqlite3_busy_timeout(m_base, AttenteVerrou);
    }
    // Also runs after a failed open, closing whatever handle was returned.
    ~FichierSqlite() { sqlite3_close_v2(m_base); }
    FichierSqlite(const FichierSqlite&) = delete;
    FichierSqlite& operator=(const FichierSqlite&) = delete;

    bool ouverte() const { return m_code == SQLITE_OK; }
    sqlite3* base() const { return m_base; }
    int code() const { return m_code; }
    QString erreur() const
    {
        // Uses the handle's detailed message when there is a handle, otherwise the generic text of
        // the open's code.
        return m_base ? QString::fromUtf8(sqlite3_errmsg(m_base))
                      : QString::fromUtf8(sqlite3_errstr(m_code));
    }
    // Runs statements without results; false on failure (the cause in erreur()).
    bool executer(const char* texte) { return sqlite3_exec(m_base, texte, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* m_base = nullptr;
    int m_code = SQLITE_OK;
};

// A prepared statement, finalized with its object.
class EtapeSqlite
{
public:
    EtapeSqlite(sqlite3* base, const QString& texte)
    {
        const QByteArray t = texte.toUtf8();
        m_code = sqlite3_prepare_v2(base, t.constData(), int(t.size()), &m_instruction, nullptr);
    }
    ~EtapeSqlite() { sqlite3_finalize(m_instruction); }
    EtapeSqlite(const EtapeSqlite&) = delete;
    EtapeSqlite& operator=(const EtapeSqlite&) = delete;

    int code() const { return m_code; }
    sqlite3_stmt* get() const { return m_instruction; }
    // Stores each step's result in m_code, so code() reports the latest step rather than only the
    // prepare.
    int pas() { return m_code = sqlite3_step(m_instruction); }

private:
    sqlite3_stmt* m_instruction = nullptr;
    int m_code = SQLITE_OK;
};

// Extended codes keep their primary code in the low byte. Only corruption and "not a database"
// count as damage; a lock or a permission failure does not.
bool estDefaut(int code)
{
    const int primaire = code & 0xff;
    return primaire == SQLITE_CORRUPT || primaire == SQLITE_NOTADB;
}

// The whole of `source` written into the open `cible` by the online backup, the source's
// read lock waited for while another program writes. Empty on success, else the cause.
QString sauvegarder(sqlite3* source, sqlite3* cible)
{
    // A step of -1 copies every page at once. A busy or locked source is retried up to 100 times,
    // 100 ms apart, and finish is always called so the backup object is released.
    sqlite3_backup* copie = sqlite3_backup_init(cible, "main", source, "main");
    if (!copie)
        return QString::fromUtf8(sqlite3_errmsg(cible));
    int code = SQLITE_OK;
    for (int essai = 0; essai < 100; ++essai) {
        code = sqlite3_backup_step(copie, -1);
        if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
            break;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(copie);
    if (code != SQLITE_DONE)
        return code == SQLITE_BUSY || code == SQLITE_LOCKED
                   ? QStringLiteral("la base est restée verrouillée par un autre programme")
                   : QString::fromUtf8(sqlite3_errstr(code));
    return {};
}

// The file `source` written whole into a new file `cible` (through a temporary file beside
// it, renamed once complete and synced). Empty on success, else the cause.
QString copierFichier(const QString& source, const QString& cible)
{
    // The source is opened read only, so nothing is written to it while it is copied.
    FichierSqlite depuis(source, SQLITE_OPEN_READONLY);
    if (!depuis.ouverte())
        return depuis.erreur();
    const QString partiel = cible + QStringLiteral(".partiel");
    // A partial file left by an earlier failed copy is cleared so it cannot be mistaken for this
    // one.
    QFile::remove(partiel);
    QString cause;
    {
        // Scoped so that both connections are closed before the partial file is renamed.
        FichierSqlite vers(partiel, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!vers.ouverte())
            cause = vers.erreur();
        // A new file of ours: no rollback journal is needed, one sync at the end.
        else if (!vers.executer("PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL"))
            cause = vers.erreur();
        else
            cause = sauvegarder(depuis.base(), vers.base());
    }
    // QFile::rename does not overwrite an existing file, so `cible` must not exist yet; copier and
    // remplacerEndommagee both arrange that.
    if (cause.isEmpty() && !QFile::rename(partiel, cible))
        cause = QStringLiteral("le fichier %1 ne peut pas être créé").arg(natif(cible));
    // On any failure the partial file is removed, so only complete copies ever carry a copy's
    // name.
    if (!cause.isEmpty())
        QFile::remove(partiel);
    return cause;
}

struct NomCopie {
    QDateTime quand;
    bool quotidienne = false;
};

// The copies of `base` in `dossier`: their names begin with the base's, then the moment.
QRegularExpression motifCopies(const QString& base)
{
    // For a base named "plans.sqlite" this matches "plans_<moment>.sqlite" and
    // "plans_<moment>-2_avant-restauration.sqlite". Escaping keeps the dots of the name literal,
    // and letter case is ignored.
    const QFileInfo info(base);
    const QString suffixe = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return QRegularExpression(
        QLatin1Char('^') + QRegularExpression::escape(info.completeBaseName()) +
            QStringLiteral("_(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})(-\\d+)?(_") + MarqueAvant +
            QStringLiteral(")?") + QRegularExpression::escape(suffixe) + QLatin1Char('$'),
        QRegularExpression::CaseInsensitiveOption);
}

// Gives an empty list for an empty folder name. Group 3 is the before-restoration mark, so a copy
// without it is daily. Names whose moment does not parse are left out.
QList<CopieBase> copiesDans(const QString& base, const QString& dossier)
{
    QList<CopieBase> liste;
    if (dossier.isEmpty())
        return liste;
    const QRegularExpression motif = motifCopies(base);
    const QFileInfoList fichiers = QDir(dossier).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : fichiers) {
        const QRegularExpressionMatch m = motif.match(f.fileName());
        if (!m.hasMatch())
            continue;
        CopieBase c;
        c.chemin = f.absoluteFilePath();
        c.quand = QDateTime::fromString(m.captured(1), FormatMoment);
        c.taille = f.size();
        c.quotidienne = m.captured(3).isEmpty();
        if (c.quand.isValid())
            liste << c;
    }
    return liste;
}

QString dossierAdjacent(const QString& base)
{
    return QFileInfo(base).absoluteDir().filePath(QString::fromLatin1(Sauvegardes::NomDossier));
}

QString dossierSecours(const QString& secours)
{
    return secours.isEmpty() ? QString()
                             : QDir(secours).filePath(QString::fromLatin1(Sauvegardes::NomDossier));
}

// Creates the folder when it is missing, and leaves no test file behind.
bool inscriptible(const QString& dossier)
{
    if (dossier.isEmpty() || !QDir().mkpath(dossier))
        return false;
    // The folder's bits may say yes where the file system says no (a share, a read-only
    // mount): a real file tells.
    QFile essai(QDir(dossier).filePath(QStringLiteral(".essai-ecriture")));
    const bool ok = essai.open(QIODevice::WriteOnly);
    essai.close();
    essai.remove();
    return ok;
}

} // namespace

namespace Sauvegardes {

// Tries the folder beside the base first, then the fallback folder. The result is empty when
// neither can be written, and copier then reports that no folder can be written.
QString dossier(const QString& base, const QString& secours)
{
    const QString adjacent = dossierAdjacent(base);
    if (inscriptible(adjacent))
        return adjacent;
    const QString autre = dossierSecours(secours);
    if (inscriptible(autre))
        return autre;
    return {};
}

Ecriture<QString> copier(const QString& base, const QString& dossier, bool quotidienne,
                         const QDateTime& maintenant)
{
    const auto echec = [&](const QString& cause) {
        return Ecriture<QString>::echec(
            QStringLiteral("La copie de sauvegarde de la base %1 n'a pas pu être faite dans le "
                           "dossier %2: %3")
                .arg(natif(base), natif(dossier), cause));
    };
    if (dossier.isEmpty())
        return Ecriture<QString>::echec(
            QStringLiteral("La copie de sauvegarde de la base %1 n'a pas pu être faite: aucun "
                           "dossier de sauvegarde ne peut être écrit.")
                .arg(natif(base)));
    if (!QFileInfo(base).isFile())
        return echec(QStringLiteral("le fichier de la base n'existe pas."));
    if (!QDir().mkpath(dossier))
        return echec(QStringLiteral("le dossier ne peut pas être créé."));
    const QFileInfo info(base);
    const QString suffixe = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString debut = info.completeBaseName() + QLatin1Char('_') + maintenant.toString(FormatMoment);
    const QString fin = (quotidienne ? QString() : QLatin1Char('_') + MarqueAvant) + suffixe;
    QString chemin = QDir(dossier).filePath(debut + fin);
    // A name already taken gets "-2", "-3" and so on before the mark and the suffix. This is the
    // optional group that motifCopies accepts.
    for (int n = 2; QFileInfo::exists(chemin); ++n)
        chemin = QDir(dossier).filePath(debut + QStringLiteral("-%1").arg(n) + fin);
    const QString cause = copierFichier(base, chemin);
    if (!cause.isEmpty())
        return echec(cause);
    return Ecriture<QString>::reussie(chemin);
}

// A daily copy already made today in either folder ends the call with no copy and no message.
Ecriture<QString> copieDuJour(const QString& base, const QString& secours,
                              const QDateTime& maintenant)
{
    // Nothing to copy without a database file (none named, or a server).
    if (base.trimmed().isEmpty() || !QFileInfo(base).isFile())
        return Ecriture<QString>::reussie(QString());
    for (const CopieBase& c : copies(base, secours))
        if (c.quotidienne && c.quand.date() == maintenant.date())
            return Ecriture<QString>::reussie(QString());
    // A damaged base is never copied, so a bad file cannot displace the healthy copies. The Vide
    // state is what CopieDuJour reports as endommagee.
    const QString abime = defaut(base);
    if (!abime.isEmpty())
        return Ecriture<QString>::refus(EtatEcriture::Vide, abime);
    const QString cible = dossier(base, secours);
    Ecriture<QString> copie = copier(base, cible, true, maintenant);
    if (!copie)
        return copie;
    // The oldest daily copies of this folder beyond the number kept.
    QList<CopieBase> quotidiennes;
    // Only the daily copies of the folder just written to are pruned, newest first, keeping the
    // first CopiesQuotidiennes of them. Copies made before a restoration are never removed here.
    for (const CopieBase& c : copiesDans(base, cible))
        if (c.quotidienne)
            quotidiennes << c;
    std::sort(quotidiennes.begin(), quotidiennes.end(),
              [](const CopieBase& a, const CopieBase& b) { return a.quand > b.quand; });
    for (qsizetype i = CopiesQuotidiennes; i < quotidiennes.size(); ++i)
        QFile::remove(quotidiennes.at(i).chemin);
    EntreeJournal entree;
    entree.action = ActionJournal::BaseCopiee;
    entree.details = natif(copie.valeur());
    // The copy is made; a journal that cannot be written does not undo it, but is told.
    const Ecriture<> ecrite = journaliser(base, entree);
    if (!ecrite)
        return Ecriture<QString>::reussieAvecAvis(copie.valeur(), ecrite.erreur());
    return copie;
}

// The fallback folder is read only when its canonical path differs from the adjacent one's, so one
// folder is not listed twice. The stable sort puts the newest first.
QList<CopieBase> copies(const QString& base, const QString& secours)
{
    QList<CopieBase> liste = copiesDans(base, dossierAdjacent(base));
    const QString autre = dossierSecours(secours);
    if (!autre.isEmpty() && QDir(autre).canonicalPath() != QDir(dossierAdjacent(base)).canonicalPath())
        liste += copiesDans(base, autre);
    std::stable_sort(liste.begin(), liste.end(),
                     [](const CopieBase& a, const CopieBase& b) { return a.quand > b.quand; });
    return liste;
}

// Opened read only. A missing plans or anomalies table makes the prepare fail, and that is
// reported as a failure.
Lecture<ContenuBase> compter(const QString& fichier)
{
    FichierSqlite c(fichier, SQLITE_OPEN_READONLY);
    if (!c.ouverte())
        return Lecture<ContenuBase>::echec(c.erreur());
    ContenuBase contenu;
    for (auto [table, valeur] : {std::pair{"plans", &contenu.plans},
                                 std::pair{"anomalies", &contenu.anomalies}}) {
        EtapeSqlite q(c.base(), QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
        if (q.code() != SQLITE_OK || q.pas() != SQLITE_ROW)
            return Lecture<ContenuBase>::echec(c.erreur());
        *valeur = sqlite3_column_int64(q.get(), 0);
    }
    return Lecture<ContenuBase>::trouve(contenu);
}

// A missing file, or one that cannot be opened for reading, gives the empty text: it is not
// counted as damage. Damage is checked in stages: the 100-byte header, then opening, then a schema
// read or a quick_check.
QString defaut(const QString& fichier, bool complet)
{
    const QFileInfo info(fichier);
    if (!info.isFile())
        return {};
    {
        QFile f(fichier);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray entete = f.read(100);
        if (!entete.startsWith(QByteArray("SQLite format 3\0", 16)) || entete.size() < 100)
            return QStringLiteral("le fichier n'est plus une base de données");
        const auto octet = [&](int i) { return quint32(quint8(entete.at(i))); };
        const auto mot = [&](int i) {
            return octet(i) << 24 | octet(i + 1) << 16 | octet(i + 2) << 8 | octet(i + 3);
        };
        // A page size field of 1 stands for 65536. For example, bytes 0x10 0x00 give 4096, while
        // 0x03 0x00 give 768, which is refused because it is not a power of two.
        const quint32 page = (octet(16) << 8 | octet(17)) == 1 ? 65536 : (octet(16) << 8 | octet(17));
        if (page < 512 || (page & (page - 1)) != 0)
            return QStringLiteral("l'en-tête du fichier est endommagé");
        // The size the header gives is trusted when it was written with the data.
        const qint64 pages = info.size() / page;
        // With 4096-byte pages, a 40960-byte file holds 10 pages. If the header claims 12, the
        // message says 10 of 12 remain. The test is made only when the header values at 24 and 92
        // agree.
        if (mot(24) == mot(92) && mot(28) > 0 && qint64(mot(28)) > pages)
            return QStringLiteral("le fichier a été tronqué: il lui reste %1 page(s) sur %2")
                .arg(pages)
                .arg(mot(28));
    }
    // Read-write, so that a transaction a crash left half done is rolled back first; the
    // check itself writes nothing.
    FichierSqlite c(fichier, SQLITE_OPEN_READWRITE);
    if (!c.ouverte())
        return estDefaut(c.code()) ? c.erreur() : QString();
    if (!complet) {
        // Reading the schema forces the first page to be parsed, which is a cheaper test than
        // quick_check.
        EtapeSqlite schema(c.base(), QStringLiteral("SELECT count(*) FROM sqlite_schema"));
        if (schema.code() != SQLITE_OK || schema.pas() != SQLITE_ROW)
            return estDefaut(schema.code()) ? c.erreur() : QString();
        return {};
    }
    // quick_check returns a single "ok" line when the file is sound. Only the first three problem
    // lines are kept for the message.
    EtapeSqlite q(c.base(), QStringLiteral("PRAGMA quick_check"));
    if (q.code() != SQLITE_OK)
        return estDefaut(q.code()) ? c.erreur() : QString();
    QStringList problemes;
    int code = SQLITE_OK;
    while ((code = q.pas()) == SQLITE_ROW) {
        const QString ligne = QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)));
        if (ligne != QLatin1String("ok") && problemes.size() < 3)
            problemes << ligne;
    }
    if (code != SQLITE_DONE)
        return estDefaut(code) ? c.erreur() : QString();
    return problemes.join(QLatin1Char('\n'));
}

// The copies are tried newest first. The first one that shows no damage and can be counted is
// returned together with its counts.
std::optional<std::pair<CopieBase, ContenuBase>> copieSaine(const QString& base,
                                                            const QString& secours)
{
    for (const CopieBase& c : copies(base, secours)) {
        if (!defaut(c.chemin).isEmpty())
            continue;
        const Lecture<ContenuBase> contenu = compter(c.chemin);
        if (contenu.reussie())
            return std::pair{c, contenu.valeur()};
    }
    return std::nullopt;
}

// The damaged file is first renamed aside, as the base's name plus ".endommagee-<moment>", with
// "-2" and so on added when that name is taken. Only then is the copy written under the freed
// name. The aside path is returned.
Ecriture<QString> remplacerEndommagee(const QString& base, const QString& copie,
                                      const QDateTime& maintenant)
{
    const QString marque = QStringLiteral(".endommagee-") + maintenant.toString(FormatMoment);
    QString aCote = base + marque;
    for (int n = 2; QFileInfo::exists(aCote); ++n)
        aCote = base + marque + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(base, aCote))
        return Ecriture<QString>::echec(
            QStringLiteral("La base endommagée %1 ne peut pas être mise de côté: %2")
                .arg(natif(base), QFile(base).errorString()));
    // A rollback journal left beside the damaged file belongs to it, never to the copy.
    for (const char* reste : {"-journal", "-wal", "-shm"}) {
        // A companion file that fails to rename is left where it is, and the replacement goes
        // ahead anyway.
        const QString r = base + QLatin1String(reste);
        if (QFileInfo::exists(r))
            QFile::rename(r, aCote + QLatin1String(reste));
    }
    // If this fails, no file remains at the base's path. The message names the aside file so it
    // can still be found.
    const QString cause = copierFichier(copie, base);
    if (!cause.isEmpty())
        return Ecriture<QString>::echec(
            QStringLiteral("La copie %1 n'a pas pu remplacer la base %2 (mise de côté sous le "
                           "nom %3): %4")
                .arg(natif(copie), natif(base), natif(aCote), cause));
    return Ecriture<QString>::reussie(aCote);
}

Ecriture<QString> restaurer(const QString& base, const QString& copie, const QString& secours,
                            const QString& verificateur, const QDateTime& maintenant)
{
    // A before-restoration copy is made first; without it nothing is restored. Its path is the
    // value returned on success.
    const Ecriture<QString> avant = copier(base, dossier(base, secours), false, maintenant);
    if (!avant)
        return Ecriture<QString>::echec(avant.erreur() +
                                        QStringLiteral("\nLa base n'a pas été restaurée."));
    QString cause;
    {
        // The backup writes the copy's pages into the existing base file through SQLite, rather
        // than replacing the file on disk. Both connections close at the end of this scope, before
        // the journal is written.
        FichierSqlite depuis(copie, SQLITE_OPEN_READONLY);
        FichierSqlite vers(base, SQLITE_OPEN_READWRITE);
        if (!depuis.ouverte())
            cause = depuis.erreur();
        else if (!vers.ouverte())
            cause = vers.erreur();
        else
            cause = sauvegarder(depuis.base(), vers.base());
    }
    if (!cause.isEmpty())
        return Ecriture<QString>::echec(
            QStringLiteral("La copie %1 n'a pas pu être restaurée dans la base %2: %3")
                .arg(natif(copie), natif(base), cause));
    EntreeJournal entree;
    entree.action = ActionJournal::BaseRestauree;
    entree.verificateur = verificateur;
    entree.details = QStringLiteral("%1\navant: %2").arg(natif(copie), natif(avant.valeur()));
    const Ecriture<> ecrite = journaliser(base, entree);
    if (!ecrite)
        return Ecriture<QString>::reussieAvecAvis(avant.valeur(), ecrite.erreur());
    return avant;
}

Ecriture<> journaliser(const QString& base, const EntreeJournal& entree)
{
    // Opened for work: a copy made before the journal existed gets its table.
    Connexion c;
    const Ecriture<> ouverte = c.ouvrir(base);
    const QString operation = QStringLiteral("d'écrire le journal de la base %1").arg(natif(base));
    const InstructionJournal ligne = Journal::insertion(entree);
    ReponseSql r;
    // The cause comes from the connection when it opened, and otherwise from the failed opening.
    if (!ouverte || !c.debut(operation) || !c.executer(operation, {ligne.texte, ligne.valeurs}, r))
        return Ecriture<>::echec(QStringLiteral("Le journal de la base %1 n'a pas pu être écrit: %2")
                                     .arg(natif(base), ouverte ? c.erreur() : ouverte.erreur()));
    return Ecriture<>::reussie();
}

} // namespace Sauvegardes

CopieDuJour::CopieDuJour(QObject* parent)
    : QObject(parent)
{
}

CopieDuJour::~CopieDuJour()
{
    // Waits for any running copy, because the thread's task refers to this object.
    attendre();
}

void CopieDuJour::lancer(const QString& base, const QString& secours)
{
    // A previous copy is awaited first, so at most one copy runs at a time.
    attendre();
    // The base and fallback names are captured by value. The result is posted back to this
    // object's thread, where the failure state picks the signal: Vide gives endommagee, and any
    // other failure gives echouee.
    m_fil = QThread::create([this, base, secours] {
        const Ecriture<QString> copie = Sauvegardes::copieDuJour(base, secours);
        QMetaObject::invokeMethod(
            this,
            [this, copie] {
                if (copie)
                    emit terminee(copie.valeur());
                else if (copie.etat() == EtatEcriture::Vide)
                    emit endommagee(copie.erreur());
                else
                    emit echouee(copie.erreur());
            },
            Qt::QueuedConnection);
    });
    // Runs at low priority so the copy competes less with the rest of the program.
    m_fil->start(QThread::LowPriority);
}

void CopieDuJour::attendre()
{
    if (!m_fil)
        return;
    // Blocks until the copy ends, then frees the thread, so that enCours and lancer can start
    // over.
    m_fil->wait();
    delete m_fil;
    m_fil = nullptr;
}

bool CopieDuJour::enCours() const
{
    return m_fil && m_fil->isRunning();
}
