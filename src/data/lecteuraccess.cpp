// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/lecteuraccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mdbtools.h>
#include <memory>
#include <vector>

namespace
{

// Size of the text buffers handed to libmdb. Only values held within one page are bound
// (memo and OLE values are read apart), and the longest of them, once in UTF-8, fits.
constexpr size_t TailleLiaison = 16 * 1024;
// Offset bits of a row pointer in a data page (libmdb's OFFSET_MASK).
constexpr int MasqueDecalage = 0x1fff;
// Smallest file libmdb can read a catalog from: the header page, the free-space map and
// the page of the system table MSysObjects.
constexpr qint64 PagesMinimum = 3;
// Page of the system table MSysObjects, the catalog.
constexpr unsigned long PageCatalogue = 2;
// Page reads one operation may make, per page of the file and in all: a sound read goes
// once over each data page and its usage map, and a few times over the table definition.
constexpr qint64 LecturesParPage = 8;
constexpr qint64 LecturesFixes = 64;
// Messages libmdb may print during one operation before the file is taken as damaged.
constexpr int MessagesMaximum = 100;
// Header of a memo or OLE value in its row: length and flags, then the pointer to its
// first long-value row.
constexpr int EnteteValeurLongue = 12;

// Thrown from the I/O hooks to leave libmdb when an operation passes its allowance.
struct Arret {
};

// The file as libmdb reads it: its bytes mapped in memory, served through a stdio stream
// that counts the reads of the operation under way.
struct Source {
    const char* octets = nullptr;
    qint64 taille = 0;
    qint64 position = 0;
    qint64 lectures = 0;
    qint64 plafond = -1; // no limit while negative
};

ssize_t lireSource(void* cookie, char* tampon, size_t taille)
{
    auto* s = static_cast<Source*>(cookie);
    if (s->plafond >= 0 && ++s->lectures > s->plafond)
        throw Arret{};
    if (s->position >= s->taille)
        return 0;
    const qint64 n = qMin(qint64(taille), s->taille - s->position);
    std::memcpy(tampon, s->octets + s->position, size_t(n));
    s->position += n;
    return ssize_t(n);
}

int placerSource(void* cookie, off64_t* decalage, int origine)
{
    auto* s = static_cast<Source*>(cookie);
    const qint64 base = origine == SEEK_SET ? 0 : origine == SEEK_CUR ? s->position : s->taille;
    const qint64 cible = base + qint64(*decalage);
    if (cible < 0) {
        errno = EINVAL;
        return -1;
    }
    s->position = cible;
    *decalage = cible;
    return 0;
}

ssize_t compterMessage(void* cookie, const char*, size_t taille)
{
    int* messages = static_cast<int*>(cookie);
    if (++*messages > MessagesMaximum)
        throw Arret{};
    return ssize_t(taille);
}

// libmdb prints its warnings on stderr, once per row or page it finds wrong: millions for
// a damaged file. While an operation runs they are counted instead, and past a hundred
// the operation stops.
class Silence
{
public:
    explicit Silence(int* messages) : m_ancien(stderr)
    {
        cookie_io_functions_t fonctions{};
        fonctions.write = compterMessage;
        m_flux = fopencookie(messages, "w", fonctions);
        if (m_flux) {
            std::setvbuf(m_flux, nullptr, _IONBF, 0);
            stderr = m_flux;
        }
    }
    ~Silence()
    {
        if (m_flux) {
            stderr = m_ancien;
            std::fclose(m_flux);
        }
    }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    FILE* m_ancien;
    FILE* m_flux = nullptr;
};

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

// The usage map libmdb walks to find a table's data pages. A map too short for its type,
// or pointing to map pages beyond the file, makes libmdb read outside its buffers.
bool carteUtilisable(const MdbTableDef* def, qint64 pages)
{
    if (!def->usage_map || def->map_sz < 5)
        return false;
    if (def->usage_map[0] != 1)
        return true; // a bitmap, or a type libmdb does not know and reads page by page
    for (size_t i = 0; i < (def->map_sz - 1) / 4; ++i) {
        const qint64 page = quint32(mdb_get_int32(def->usage_map, int(1 + 4 * i)));
        if (page >= pages)
            return false;
    }
    return true;
}
} // namespace

struct LecteurAccess::Prive {
    MdbHandle* mdb = nullptr;
    QFile fichier;
    Source source;
    qint64 pages = 0;
    // The catalog, read here: libmdb's own catalog also parses the objects' property
    // blocks, where a damaged length makes it loop for ever.
    std::vector<std::unique_ptr<MdbCatalogEntry>> catalogue;
    QString chemin;

    // Runs one operation on the file within its allowance of page reads, libmdb's messages
    // silenced. False when it was stopped: the file is damaged.
    template <typename Travail> bool proteger(Travail&& travail)
    {
        int messages = 0;
        Silence silence(&messages);
        source.lectures = 0;
        source.plafond = LecturesParPage * pages + LecturesFixes;
        bool fini = true;
        try {
            travail();
        } catch (const Arret&) {
            fini = false;
            if (mdb)
                mdb->cur_pg = 0; // the page buffer may be half read: read it again
        }
        source.plafond = -1;
        return fini;
    }

    // The catalog entry of a user table, its name compared without regard to case.
    MdbCatalogEntry* entree(const QString& table)
    {
        for (const auto& e : catalogue) {
            if (depuisMdb(e->object_name).compare(table, Qt::CaseInsensitive) == 0)
                return e.get();
        }
        return nullptr;
    }

    // A row of a long-value page: its bytes, or false when the pointer leads nowhere sound.
    bool ligneLongue(quint32 pointeur, QByteArray* octets)
    {
        const unsigned long page = pointeur >> 8;
        const int ligne = int(pointeur & 0xff);
        const int taillePage = int(mdb->fmt->pg_size);
        if (page == 0 || qint64(page) >= pages)
            return false;
        // Not counted: a chain is bounded by its own checks below and in valeurLongue().
        const qint64 plafond = source.plafond;
        source.plafond = -1;
        const bool lue = mdb_read_alt_pg(mdb, page) == taillePage;
        source.plafond = plafond;
        if (!lue)
            return false;
        const unsigned char* p = mdb->alt_pg_buf;
        const int decompte = mdb->fmt->row_count_offset;
        const int lignes = mdb_get_int16(const_cast<unsigned char*>(p), decompte);
        if (p[0] != MDB_PAGE_DATA || ligne >= lignes || decompte + 2 + 2 * lignes > taillePage)
            return false;
        const int brut = mdb_get_int16(const_cast<unsigned char*>(p), decompte + 2 + 2 * ligne);
        const int debut = brut & MasqueDecalage;
        const int fin = ligne == 0 ? taillePage
                                   : mdb_get_int16(const_cast<unsigned char*>(p),
                                                   decompte + 2 * ligne) &
                                         MasqueDecalage;
        // A deleted row (0x8000) or a pointer to another row (0x4000) holds no value.
        if ((brut & 0xc000) != 0 || debut < decompte + 2 + 2 * lignes || debut > fin ||
            fin > taillePage)
            return false;
        *octets = QByteArray(reinterpret_cast<const char*>(p) + debut, fin - debut);
        return true;
    }

    // A memo or OLE value from its header in the current row: inline, in one long-value
    // row, or in a chain of them. The chain is bounded by the length the header declares;
    // a row visited twice or adding nothing means a damaged file.
    bool valeurLongue(int debut, int taille, QByteArray* valeur)
    {
        valeur->clear();
        const int taillePage = int(mdb->fmt->pg_size);
        if (taille < EnteteValeurLongue || debut < 0 || debut + taille > taillePage)
            return false;
        const quint32 entete = quint32(mdb_get_int32(mdb->pg_buf, debut));
        const quint32 longueur = entete & 0x3fffffff;
        quint32 pointeur = quint32(mdb_get_int32(mdb->pg_buf, debut + 4));
        if (entete & 0x80000000) {
            *valeur = QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + debut +
                                     EnteteValeurLongue,
                                 taille - EnteteValeurLongue);
            return true;
        }
        if (entete & 0x40000000)
            return ligneLongue(pointeur, valeur);
        if (entete & 0xff000000)
            return false;
        QSet<quint32> vues;
        while (pointeur != 0) {
            QByteArray morceau;
            if (vues.contains(pointeur) || !ligneLongue(pointeur, &morceau) || morceau.size() <= 4)
                return false;
            vues.insert(pointeur);
            pointeur = quint32(mdb_get_int32(morceau.data(), 0));
            if (quint32(valeur->size() + morceau.size() - 4) > longueur)
                return false;
            valeur->append(morceau.constData() + 4, morceau.size() - 4);
        }
        return true;
    }

    // Text of a memo value as libmdb decodes text: UCS-2, compressed or not, or the code
    // page of a Jet 3 file.
    QString texteLong(const QByteArray& octets)
    {
        if (octets.isEmpty())
            return QString();
        std::vector<char> texte(size_t(octets.size()) * 3 + 16, '\0');
        const int n = mdb_unicode2ascii(mdb, octets.constData(), size_t(octets.size()),
                                        texte.data(), texte.size() - 1);
        return QString::fromUtf8(texte.data(), qBound(0, n, int(texte.size()) - 1));
    }

    enum class Issue { Lue, Incomplete, Endommagee };
    // Reads the rows of a table whose columns libmdb has read; `voulues` lists the columns
    // to convert, in the order of the values.
    Issue lireLignes(MdbTableDef* def, const std::vector<MdbColumn*>& voulues,
                       QList<QVariantList>* lignes);

    bool lireCatalogue();
};

LecteurAccess::Prive::Issue LecteurAccess::Prive::lireLignes(MdbTableDef* def, const std::vector<MdbColumn*>& voulues,
                                         QList<QVariantList>* lignes)
{
    const size_t nombre = voulues.size();
    // Where each wanted column stands among the table's, as mdb_crack_row() numbers them.
    std::vector<int> position(nombre, -1);
    for (size_t i = 0; i < nombre; ++i)
        for (guint k = 0; k < def->columns->len; ++k)
            if (g_ptr_array_index(def->columns, k) == voulues[i])
                position[i] = int(k);
    if (!carteUtilisable(def, pages))
        return Issue::Endommagee;

    // Text, boolean and decimal columns are bound: libmdb writes their text there (UTF-8)
    // and leaves in each column where its raw value starts in the page and its length.
    // Memo and OLE values are read here, their length bounded by their header.
    // Left unfilled: libmdb ends every value it writes, so only the bytes it writes are read,
    // and most of each buffer is never touched.
    std::vector<std::unique_ptr<char[]>> tampons(nombre);
    std::vector<int> longueurs(nombre, 0);
    for (size_t i = 0; i < nombre; ++i) {
        MdbColumn* col = voulues[i];
        if (col->col_type == MDB_MEMO || col->col_type == MDB_OLE)
            continue;
        tampons[i].reset(new char[TailleLiaison + 1]);
        tampons[i][0] = '\0';
        tampons[i][TailleLiaison] = '\0';
        col->bind_ptr = tampons[i].get();
        col->len_ptr = &longueurs[i];
    }
    mdb_rewind_table(def);

    const int page = int(mdb->fmt->pg_size);
    std::vector<MdbField> champs(MDB_MAX_COLS);
    unsigned int lues = 0;
    for (;;) {
        if (!mdb_fetch_row(def))
            break;
        // More rows than the table declares: the pages are not what they claim.
        if (++lues > def->num_rows)
            return Issue::Endommagee;

        // The row read again for its null flags, which the bound text does not carry.
        std::vector<int> nul(def->num_cols, -1);
        int debut = 0;
        size_t longueur = 0;
        if (def->cur_row > 0 && mdb_find_row(mdb, int(def->cur_row) - 1, &debut, &longueur) == 0) {
            const int n = mdb_crack_row(def, debut & MasqueDecalage, longueur, champs.data());
            for (int k = 0; k >= 0 && k < n && k < int(champs.size()); ++k) {
                const int c = champs[k].colnum;
                if (c >= 0 && c < int(def->num_cols))
                    nul[c] = champs[k].is_null ? 1 : 0;
            }
        }

        QVariantList ligne;
        ligne.reserve(int(nombre));
        for (size_t i = 0; i < nombre; ++i) {
            const MdbColumn* col = voulues[i];
            const char* texte = tampons[i] ? tampons[i].get() : "";
            const int debutValeur = col->cur_value_start;
            const int taille = col->cur_value_len;
            const bool dansLaPage = taille > 0 && debutValeur >= 0 && debutValeur + taille <= page;
            // A fixed-size value is null exactly when it has no bytes; a text of no
            // characters is null when its null flag says so.
            const int drapeau = position[i] >= 0 ? nul[size_t(position[i])] : -1;
            const bool estNul = col->col_type == MDB_BOOL ? false
                                : drapeau >= 0            ? drapeau == 1
                                                          : taille == 0;
            QVariant valeur;
            switch (col->col_type) {
            case MDB_BOOL:
                valeur =
                    mdb->boolean_true_value && std::strcmp(texte, mdb->boolean_true_value) == 0;
                break;
            case MDB_TEXT:
                if (!estNul)
                    valeur = QString::fromUtf8(texte);
                break;
            case MDB_MEMO:
            case MDB_OLE:
                if (!estNul && dansLaPage) {
                    QByteArray octets;
                    if (!valeurLongue(debutValeur, taille, &octets))
                        return Issue::Endommagee;
                    if (col->col_type == MDB_MEMO)
                        valeur = texteLong(octets);
                    else
                        valeur = octets;
                } else if (!estNul && col->col_type == MDB_MEMO) {
                    valeur = QString(QLatin1String(""));
                }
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
        if (lignes)
            lignes->append(ligne);
    }
    // Rows missing from a damaged file: the table definition knows how many there are.
    return lues < def->num_rows ? Issue::Incomplete : Issue::Lue;
}

// The objects of the file from its system table MSysObjects: name, type, flags and the
// page of each table's definition.
bool LecteurAccess::Prive::lireCatalogue()
{
    catalogue.clear();
    MdbCatalogEntry objets{};
    objets.mdb = mdb;
    objets.object_type = MDB_TABLE;
    objets.table_pg = PageCatalogue;
    std::strcpy(objets.object_name, "MSysObjects");

    Table systeme(mdb_read_table(&objets));
    if (!systeme || !mdb_read_columns(systeme.get()) || !systeme->columns ||
        systeme->columns->len != systeme->num_cols || systeme->num_cols > MDB_MAX_COLS)
        return false;

    const char* const noms[] = {"Id", "Name", "Type", "Flags"};
    std::vector<MdbColumn*> voulues;
    for (const char* nom : noms) {
        for (guint i = 0; i < systeme->columns->len; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(systeme->columns, i));
            if (std::strcmp(col->name, nom) == 0) {
                voulues.push_back(col);
                break;
            }
        }
    }
    if (voulues.size() != 4)
        return false;
    QList<QVariantList> lignes;
    if (lireLignes(systeme.get(), voulues, &lignes) != Issue::Lue)
        return false;
    for (const QVariantList& ligne : lignes) {
        // Type 1 is a table of the file; the high bits of the type word are flags.
        if ((ligne.at(2).toLongLong() & 0x7f) != MDB_TABLE)
            continue;
        const QByteArray nom = ligne.at(1).toString().toUtf8();
        if (nom.isEmpty() || nom.size() > MDB_MAX_OBJ_NAME)
            continue;
        auto e = std::make_unique<MdbCatalogEntry>();
        e->mdb = mdb;
        std::memcpy(e->object_name, nom.constData(), size_t(nom.size()));
        e->object_name[nom.size()] = '\0';
        e->object_type = MDB_TABLE;
        e->table_pg = quint32(ligne.at(0).toLongLong()) & 0x00ffffff;
        e->flags = int(ligne.at(3).toLongLong());
        catalogue.push_back(std::move(e));
    }
    return true;
}

LecteurAccess::LecteurAccess() : d(std::make_unique<Prive>()) {}

LecteurAccess::~LecteurAccess()
{
    fermer();
}

Lecture<QStringList> LecteurAccess::ouvrir(const QString& chemin)
{
    const auto echec = [](const QString& message) { return Lecture<QStringList>::echec(message); };
    fermer();
    const QString probleme = controler(chemin);
    if (!probleme.isEmpty())
        return echec(probleme);

    // libmdb reads from a copy mapped in memory, through a stream that counts its reads.
    d->fichier.setFileName(chemin);
    uchar* octets = nullptr;
    if (d->fichier.open(QIODevice::ReadOnly))
        octets = d->fichier.map(0, d->fichier.size());
    if (!octets) {
        const QString raison = d->fichier.errorString();
        fermer();
        return echec(
            QStringLiteral("Le fichier %1 ne peut pas être lu: %2").arg(natif(chemin), raison));
    }
    d->source = Source{};
    d->source.octets = reinterpret_cast<const char*>(octets);
    d->source.taille = d->fichier.size();

    const bool lu = d->proteger([&] {
        d->mdb = mdb_open_buffer(octets, size_t(d->source.taille), MDB_NOFLAGS);
    });
    FILE* flux = nullptr;
    if (lu && d->mdb) {
        cookie_io_functions_t fonctions{};
        fonctions.read = lireSource;
        fonctions.seek = placerSource;
        flux = fopencookie(&d->source, "r", fonctions);
    }
    if (!flux) {
        fermer();
        return echec(QStringLiteral("Le fichier %1 ne peut pas être lu comme une base de "
                                    "données Access (version inconnue ou fichier endommagé).")
                         .arg(natif(chemin)));
    }
    std::fclose(d->mdb->f->stream);
    d->mdb->f->stream = flux;
    d->pages = d->source.taille / d->mdb->fmt->pg_size;
    mdb_set_bind_size(d->mdb, TailleLiaison);
    mdb_set_date_fmt(d->mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(d->mdb, "%Y-%m-%d");

    // A catalog cut short by a damaged file lists too few objects: MSysObjects is read to
    // its last row.
    bool catalogue = false;
    if (!d->proteger([&] { catalogue = d->lireCatalogue(); }) || !catalogue) {
        fermer();
        return echec(QStringLiteral("Le catalogue des tables du fichier %1 est illisible ou "
                                    "incomplet: le fichier est endommagé.")
                         .arg(natif(chemin)));
    }
    d->chemin = chemin;
    return tables();
}

void LecteurAccess::fermer()
{
    d->catalogue.clear();
    if (d->mdb)
        mdb_close(d->mdb);
    d->mdb = nullptr;
    d->fichier.close();
    d->source = Source{};
    d->pages = 0;
    d->chemin.clear();
}

Lecture<QStringList> LecteurAccess::tables() const
{
    QStringList noms;
    if (!d->mdb)
        return Lecture<QStringList>::echec(QStringLiteral("Aucun fichier Access n'est ouvert."));
    for (const auto& e : d->catalogue) {
        if (mdb_is_system_table(e.get()))
            continue;
        const QString nom = depuisMdb(e->object_name);
        if (nom.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            continue;
        noms << nom;
    }
    return Lecture<QStringList>::trouve(noms);
}

Lecture<QStringList> LecteurAccess::colonnes(const QString& table)
{
    Lecture<TableAccess> lue = lire(table, false);
    if (lue.estEchec())
        return Lecture<QStringList>::echec(lue.erreur());
    return Lecture<QStringList>::trouve(std::move(lue.valeur().colonnes));
}

Lecture<TableAccess> LecteurAccess::lireTable(const QString& table)
{
    return lire(table, true);
}

Lecture<TableAccess> LecteurAccess::lire(const QString& table, bool avecLignes)
{
    const auto echec = [](const QString& message) { return Lecture<TableAccess>::echec(message); };
    if (!d->mdb)
        return echec(QStringLiteral("Aucun fichier Access n'est ouvert."));
    MdbCatalogEntry* entree = d->entree(table);
    if (!entree)
        return echec(QStringLiteral("La table « %1 » n'existe pas dans le fichier %2.")
                         .arg(table, natif(d->chemin)));
    TableAccess resultat;
    enum class Etat { Illisible, SansColonnes, Lue, Incomplete, Endommagee };
    Etat etat = Etat::Illisible;
    Table def;
    QList<QVariantList> lues;
    unsigned int declarees = 0;
    const bool fini = d->proteger([&] {
        def.reset(mdb_read_table(entree));
        if (!def)
            return;
        etat = Etat::SansColonnes;
        if (!mdb_read_columns(def.get()) || !def->columns ||
            def->columns->len != def->num_cols || def->num_cols > MDB_MAX_COLS)
            return;
        std::vector<MdbColumn*> cols(def->num_cols);
        for (unsigned int i = 0; i < def->num_cols; ++i) {
            cols[i] = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
            resultat.colonnes << depuisMdb(cols[i]->name);
        }
        etat = Etat::Lue;
        declarees = def->num_rows;
        if (!avecLignes)
            return;
        switch (d->lireLignes(def.get(), cols, &lues)) {
        case Prive::Issue::Lue:
            break;
        case Prive::Issue::Incomplete:
            etat = Etat::Incomplete;
            break;
        case Prive::Issue::Endommagee:
            etat = Etat::Endommagee;
            break;
        }
    });
    if (!fini)
        etat = Etat::Endommagee;
    switch (etat) {
    case Etat::Lue:
        resultat.lignes = std::move(lues);
        return Lecture<TableAccess>::trouve(std::move(resultat));
    case Etat::Illisible:
        return echec(QStringLiteral("La table « %1 » du fichier %2 ne peut pas être lue.")
                            .arg(table, natif(d->chemin)));
    case Etat::SansColonnes:
        return echec(QStringLiteral("Les colonnes de la table « %1 » du fichier %2 ne "
                                       "peuvent pas être lues.")
                            .arg(table, natif(d->chemin)));
    case Etat::Incomplete:
        // Rows missing from a damaged file: the table definition knows how many there are.
        return echec(QStringLiteral("La table « %1 » du fichier %2 est incomplète (%3 lignes "
                                       "lues sur %4): le fichier est endommagé.")
                            .arg(table, natif(d->chemin))
                            .arg(lues.size())
                            .arg(declarees));
    case Etat::Endommagee:
        break;
    }
    return echec(QStringLiteral("La table « %1 » du fichier %2 est endommagée: PLANORAMA ne "
                                   "peut pas la lire.")
                        .arg(table, natif(d->chemin)));
}
