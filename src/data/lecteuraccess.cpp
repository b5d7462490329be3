#include "data/lecteuraccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstring>
#include <ctime>
#include <mdbtools.h>
#include <memory>
#include <vector>

namespace
{

// Size of the text buffers handed to libmdb: a text or memo value longer than this is cut.
constexpr size_t TailleLiaison = 256 * 1024;
// Offset bits of a row pointer in a data page (libmdb's OFFSET_MASK).
constexpr int MasqueDecalage = 0x1fff;
// Smallest file libmdb can read a catalog from: the header page, the free-space map and
// the page of the system table MSysObjects.
constexpr qint64 PagesMinimum = 3;

QString natif(const QString& chemin)
{
    return QDir::toNativeSeparators(chemin);
}

QString depuisMdb(const char* texte)
{
    return QString::fromUtf8(texte);
}

// Numbers that libmdb writes as text (money, decimal): "." or "," as decimal point.
QVariant nombreTexte(const QString& texte)
{
    QString t = texte.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valeur = QLocale::c().toDouble(t, &ok);
    return ok ? QVariant(valeur) : QVariant();
}

// Jet stores a date as days since 30/12/1899, the time as the fraction of a day.
QDateTime dateJet(double valeur)
{
    struct tm t;
    std::memset(&t, 0, sizeof t);
    mdb_date_to_tm(valeur, &t);
    const QDate date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    const QTime heure(t.tm_hour, t.tm_min, t.tm_sec);
    return QDateTime(date, heure.isValid() ? heure : QTime(0, 0));
}

} // namespace

struct LecteurAccess::Prive {
    MdbHandle* mdb = nullptr;
    QString chemin;
    QString erreur;

    bool echec(const QString& message)
    {
        erreur = message;
        return false;
    }

    // The catalog entry of a user table, its name compared without regard to case.
    MdbCatalogEntry* entree(const QString& table)
    {
        if (!mdb || !mdb->catalog)
            return nullptr;
        for (guint i = 0; i < mdb->catalog->len; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (e && e->object_type == MDB_TABLE &&
                depuisMdb(e->object_name).compare(table, Qt::CaseInsensitive) == 0)
                return e;
        }
        return nullptr;
    }
};

namespace
{
struct LibererTable {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Table = std::unique_ptr<MdbTableDef, LibererTable>;

// The file's checks before libmdb reads it: the message naming the problem, or empty.
QString controler(const QString& chemin)
{
    const QFileInfo info(chemin);
    if (chemin.trimmed().isEmpty())
        return QStringLiteral("Aucun fichier Access n'est indiqué.");
    if (!info.exists())
        return QStringLiteral("Le fichier %1 n'existe pas.").arg(natif(chemin));
    if (info.isDir())
        return QStringLiteral("%1 est un dossier et non un fichier Access.").arg(natif(chemin));
    if (!info.isFile())
        return QStringLiteral("%1 n'est pas un fichier ordinaire.").arg(natif(chemin));
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return QStringLiteral("Le fichier %1 ne peut pas être lu: %2")
            .arg(natif(chemin), fichier.errorString());
    const QByteArray entete = fichier.read(0x20);
    const qint64 taille = fichier.size();
    fichier.close();

    const QByteArray signature = entete.mid(4, 16);
    if (entete.size() < 0x20 || (signature != QByteArray("Standard Jet DB\0", 16) &&
                                 signature != QByteArray("Standard ACE DB\0", 16)))
        return QStringLiteral("Le fichier %1 n'est pas une base de données Access.")
            .arg(natif(chemin));
    // Byte 0x14: 0 for Jet 3 (pages of 2 KB), otherwise Jet 4 and later (4 KB).
    const qint64 page = entete.at(0x14) == 0 ? 2048 : 4096;
    if (taille < PagesMinimum * page || taille % page != 0)
        return QStringLiteral("Le fichier %1 est incomplet ou endommagé: sa taille (%2 octets) "
                              "n'est pas celle d'une base de données Access.")
            .arg(natif(chemin))
            .arg(taille);
    return {};
}
} // namespace

LecteurAccess::LecteurAccess() : d(new Prive) {}

LecteurAccess::~LecteurAccess()
{
    fermer();
    delete d;
}

bool LecteurAccess::ouvrir(const QString& chemin)
{
    fermer();
    d->erreur.clear();
    const QString probleme = controler(chemin);
    if (!probleme.isEmpty())
        return d->echec(probleme);

    d->mdb = mdb_open(QFile::encodeName(chemin).constData(), MDB_NOFLAGS);
    if (!d->mdb)
        return d->echec(QStringLiteral("Le fichier %1 ne peut pas être lu comme une base de "
                                       "données Access (version inconnue ou fichier endommagé).")
                            .arg(natif(chemin)));
    mdb_set_bind_size(d->mdb, TailleLiaison);
    mdb_set_date_fmt(d->mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(d->mdb, "%Y-%m-%d");
    if (!mdb_read_catalog(d->mdb, MDB_TABLE)) {
        fermer();
        return d->echec(QStringLiteral("Le catalogue des tables du fichier %1 ne peut pas être "
                                       "lu: le fichier est endommagé.")
                            .arg(natif(chemin)));
    }
    // A catalog cut short by a damaged file lists too few objects: it must hold the
    // system table MSysObjects, read to its last row.
    MdbCatalogEntry* objets = d->entree(QStringLiteral("MSysObjects"));
    const Table systeme(objets ? mdb_read_table(objets) : nullptr);
    bool complet = systeme && mdb_read_columns(systeme.get());
    if (complet) {
        mdb_rewind_table(systeme.get());
        unsigned int lues = 0;
        while (mdb_fetch_row(systeme.get()))
            ++lues;
        complet = lues >= systeme->num_rows;
    }
    if (!complet) {
        fermer();
        return d->echec(QStringLiteral("Le catalogue des tables du fichier %1 est incomplet: le "
                                       "fichier est endommagé.")
                            .arg(natif(chemin)));
    }
    d->chemin = chemin;
    return true;
}

void LecteurAccess::fermer()
{
    if (d->mdb)
        mdb_close(d->mdb);
    d->mdb = nullptr;
    d->chemin.clear();
}

QString LecteurAccess::derniereErreur() const
{
    return d->erreur;
}

QStringList LecteurAccess::tables()
{
    QStringList noms;
    if (!d->mdb || !d->mdb->catalog) {
        d->erreur = QStringLiteral("Aucun fichier Access n'est ouvert.");
        return noms;
    }
    for (guint i = 0; i < d->mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        if (!e || e->object_type != MDB_TABLE || mdb_is_system_table(e))
            continue;
        const QString nom = depuisMdb(e->object_name);
        if (nom.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            continue;
        noms << nom;
    }
    return noms;
}

QStringList LecteurAccess::colonnes(const QString& table)
{
    QStringList noms;
    if (!lireTable(table, nullptr, &noms))
        return {};
    return noms;
}

bool LecteurAccess::lireTable(const QString& table, QList<QVariantList>* lignes,
                              QStringList* nomsColonnes)
{
    if (lignes)
        lignes->clear();
    if (nomsColonnes)
        nomsColonnes->clear();
    d->erreur.clear();
    if (!d->mdb)
        return d->echec(QStringLiteral("Aucun fichier Access n'est ouvert."));
    MdbCatalogEntry* entree = d->entree(table);
    if (!entree)
        return d->echec(QStringLiteral("La table « %1 » n'existe pas dans le fichier %2.")
                            .arg(table, natif(d->chemin)));
    const Table def(mdb_read_table(entree));
    if (!def)
        return d->echec(QStringLiteral("La table « %1 » du fichier %2 ne peut pas être lue.")
                            .arg(table, natif(d->chemin)));
    if (!mdb_read_columns(def.get()) || !def->columns || def->columns->len != def->num_cols ||
        def->num_cols > MDB_MAX_COLS)
        return d->echec(QStringLiteral("Les colonnes de la table « %1 » du fichier %2 ne "
                                       "peuvent pas être lues.")
                            .arg(table, natif(d->chemin)));

    const unsigned int nombre = def->num_cols;
    std::vector<MdbColumn*> cols(nombre);
    for (unsigned int i = 0; i < nombre; ++i) {
        cols[i] = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        if (nomsColonnes)
            *nomsColonnes << depuisMdb(cols[i]->name);
    }
    if (!lignes)
        return true;

    // Every column is bound: libmdb writes its text there (UTF-8) and leaves in the
    // column where the raw value starts in the page and its length.
    std::vector<std::vector<char>> tampons(nombre, std::vector<char>(TailleLiaison + 1, '\0'));
    std::vector<int> longueurs(nombre, 0);
    for (unsigned int i = 0; i < nombre; ++i)
        mdb_bind_column(def.get(), int(i) + 1, tampons[i].data(), &longueurs[i]);
    mdb_rewind_table(def.get());

    MdbHandle* mdb = d->mdb;
    const int page = int(mdb->fmt->pg_size);
    std::vector<MdbField> champs(MDB_MAX_COLS);
    while (mdb_fetch_row(def.get())) {
        // The row read again for its null flags, which the bound text does not carry.
        std::vector<int> nul(nombre, -1);
        int debut = 0;
        size_t longueur = 0;
        if (def->cur_row > 0 && mdb_find_row(mdb, int(def->cur_row) - 1, &debut, &longueur) == 0) {
            const int n = mdb_crack_row(def.get(), debut & MasqueDecalage, longueur, champs.data());
            for (int k = 0; k >= 0 && k < n && k < int(champs.size()); ++k) {
                const int c = champs[k].colnum;
                if (c >= 0 && c < int(nombre))
                    nul[c] = champs[k].is_null ? 1 : 0;
            }
        }

        QVariantList ligne;
        ligne.reserve(int(nombre));
        for (unsigned int i = 0; i < nombre; ++i) {
            const MdbColumn* col = cols[i];
            const char* texte = tampons[i].data();
            const int debutValeur = col->cur_value_start;
            const int taille = col->cur_value_len;
            const bool dansLaPage = taille > 0 && debutValeur >= 0 && debutValeur + taille <= page;
            // A fixed-size value is null exactly when it has no bytes; a text of no
            // characters is null when its null flag says so.
            const bool estNul = col->col_type == MDB_BOOL ? false
                                : nul[i] >= 0             ? nul[i] == 1
                                                          : taille == 0;
            QVariant valeur;
            switch (col->col_type) {
            case MDB_BOOL:
                valeur =
                    mdb->boolean_true_value && std::strcmp(texte, mdb->boolean_true_value) == 0;
                break;
            case MDB_TEXT:
            case MDB_MEMO:
                if (!estNul)
                    valeur = QString::fromUtf8(texte);
                break;
            case MDB_BYTE:
                if (!estNul && dansLaPage && taille >= 1)
                    valeur = qint64(mdb_get_byte(mdb->pg_buf, debutValeur));
                break;
            case MDB_INT:
                if (!estNul && dansLaPage && taille >= 2)
                    valeur = qint64(qint16(mdb_get_int16(mdb->pg_buf, debutValeur)));
                break;
            case MDB_LONGINT:
                if (!estNul && dansLaPage && taille >= 4)
                    valeur = qint64(qint32(mdb_get_int32(mdb->pg_buf, debutValeur)));
                break;
            case MDB_FLOAT:
                if (!estNul && dansLaPage && taille >= 4)
                    valeur = double(mdb_get_single(mdb->pg_buf, debutValeur));
                break;
            case MDB_DOUBLE:
                if (!estNul && dansLaPage && taille >= 8)
                    valeur = mdb_get_double(mdb->pg_buf, debutValeur);
                break;
            case MDB_DATETIME:
                if (!estNul && dansLaPage && taille >= 8)
                    valeur = dateJet(mdb_get_double(mdb->pg_buf, debutValeur));
                break;
            case MDB_MONEY:
            case MDB_NUMERIC:
                if (!estNul)
                    valeur = nombreTexte(QString::fromUtf8(texte));
                break;
            case MDB_BINARY:
                if (!estNul && dansLaPage)
                    valeur = QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + debutValeur,
                                        taille);
                break;
            default: // replication ids and others: their text
                if (!estNul)
                    valeur = QString::fromUtf8(texte);
                break;
            }
            ligne << valeur;
        }
        lignes->append(ligne);
    }
    // Rows missing from a damaged file: the table definition knows how many there are.
    if (unsigned(lignes->size()) < def->num_rows) {
        const qsizetype lues = lignes->size();
        lignes->clear();
        return d->echec(QStringLiteral("La table « %1 » du fichier %2 est incomplète (%3 lignes "
                                       "lues sur %4): le fichier est endommagé.")
                            .arg(table, natif(d->chemin))
                            .arg(lues)
                            .arg(def->num_rows));
    }
    return true;
}
