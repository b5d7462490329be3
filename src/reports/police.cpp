// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/police.h"

#include <QPointF>
#include <QRawFont>
#include <cmath>
#include <hb-ot.h>
#include <hb-subset.h>
#include <vector>

namespace
{

// Font tables store integers big-endian: the bytes 0x01 0x02 at `i` read as 258. The caller keeps
// i + 1 inside the table.
quint16 u16(const QByteArray& t, qsizetype i)
{
    return quint16((uchar(t.at(i)) << 8) | uchar(t.at(i + 1)));
}

// The same two bytes taken as signed: 0xFF 0x38 reads as -200.
qint16 i16(const QByteArray& t, qsizetype i)
{
    return qint16(u16(t, i));
}

qint32 i32(const QByteArray& t, qsizetype i)
{
    // Two 16-bit halves, high half first; fvar stores its axis tags and its 16.16 fixed
    // coordinates this way.
    return qint32((quint32(u16(t, i)) << 16) | u16(t, i + 2));
}

hb_tag_t etiquette(const char* nom)
{
    // A table tag from the first four characters of a name such as "cvt ", whose trailing space
    // belongs to the tag; the name must have four characters.
    return HB_TAG(nom[0], nom[1], nom[2], nom[3]);
}

// A string of the font's name table, or nothing.
QString nomTable(const QByteArray& t, int identifiant)
{
    // A table shorter than its six-byte header (format, count, string offset) holds no records.
    if (t.size() < 6)
        return {};
    const int nombre = u16(t, 2);
    const int chaines = u16(t, 4);
    for (int i = 0; i < nombre; ++i) {
        // Name records are 12 bytes each after the header: platform at +0, name id at +6, length
        // and offset at +8 and +10.
        const qsizetype r = 6 + qsizetype(i) * 12;
        if (r + 12 > t.size())
            break;
        const int plateforme = u16(t, r);
        const int longueur = u16(t, r + 8), decalage = u16(t, r + 10);
        // A string's offset counts from the string storage, whose start the header gives.
        const qsizetype debut = qsizetype(chaines) + decalage;
        // Records of another name id, or whose string runs past the table, are skipped rather than
        // read.
        if (u16(t, r + 6) != identifiant || debut + longueur > t.size())
            continue;
        // Platform 1 strings are single bytes, read as Latin-1; the first matching record of a
        // known platform wins, whatever its language.
        if (plateforme == 1)
            return QString::fromLatin1(t.mid(debut, longueur));
        if (plateforme == 3 || plateforme == 0) {
            QString s;
            // Platforms 3 and 0 store UTF-16 code units big-endian; an odd last byte is dropped,
            // so a length of 7 gives three units.
            for (int k = 0; k + 1 < longueur; k += 2)
                s += QChar(u16(t, debut + k));
            return s;
        }
    }
    // No usable record: lire then builds a name from Qt's family and style.
    return {};
}

// Whether a CFF font finds its glyphs by number, as the codes of the PDF file give them:
// its top dictionary read whole, without the ROS operator of a CID-keyed font.
bool cffParNumero(const QByteArray& cff)
{
    // An INDEX from `debut`: where it ends, and where its first element lies.
    const auto index = [&cff](qsizetype debut, qsizetype* premier, qsizetype* finPremier) {
        // Too short for the INDEX count: -1 tells the caller the font cannot be read.
        if (debut + 2 > cff.size())
            return qsizetype(-1);
        const int nombre = u16(cff, debut);
        // An empty INDEX is only its two-byte count, with no offset size nor data; the element
        // bounds are left as they were.
        if (nombre == 0)
            return debut + 2;
        if (debut + 3 > cff.size())
            return qsizetype(-1);
        const int taille = uchar(cff.at(debut + 2));
        const qsizetype decalages = debut + 3;
        // Offsets are 1 to 4 bytes wide, and all count + 1 of them must lie inside the data.
        if (taille < 1 || taille > 4 || decalages + qsizetype(nombre + 1) * taille > cff.size())
            return qsizetype(-1);
        const auto decalage = [&](int i) {
            qsizetype v = 0;
            for (int k = 0; k < taille; ++k)
                v = (v << 8) | uchar(cff.at(decalages + qsizetype(i) * taille + k));
            return v;
        };
        // Offsets count from 1, from the byte before the data: with one element and one-byte
        // offsets, the data starts at debut + 5 and an offset of 1 points at its first byte.
        const qsizetype donnees = decalages + qsizetype(nombre + 1) * taille - 1;
        *premier = donnees + decalage(0);
        *finPremier = donnees + decalage(1);
        // The last offset marks the end of the INDEX, where the next structure begins.
        return donnees + decalage(nombre);
    };
    if (cff.size() < 4)
        return false;
    qsizetype debut = 0, fin = 0;
    // The header's third byte gives the header's size, so the Name INDEX starts there; the Top
    // DICT INDEX follows, and its first element is the dictionary walked below.
    const qsizetype apresNoms = index(uchar(cff.at(2)), &debut, &fin);
    // An empty Top DICT INDEX leaves the Name INDEX's bounds in debut and fin, which lie before
    // apresNoms and are refused here too.
    if (apresNoms < 0 || index(apresNoms, &debut, &fin) < 0 || debut < apresNoms || fin < debut ||
        fin > cff.size())
        return false;
    // The dictionary is walked operand by operand so that a byte inside a number is never taken
    // for an operator.
    for (qsizetype i = debut; i < fin;) {
        const int b = uchar(cff.at(i));
        // 12 starts a two-byte operator; 12 followed by 30 is ROS, which marks a CID-keyed font.
        if (b == 12) {
            if (i + 1 < fin && uchar(cff.at(i + 1)) == 30)
                return false;
            i += 2;
        } else if (b == 28) {
            i += 3;
        } else if (b == 29) {
            i += 5;
        } else if (b == 30) {
            // A real number runs in nibbles until one of them is 0xf, in either half of a byte;
            // the byte holding it is stepped over after the loop.
            for (++i; i < fin; ++i) {
                const int n = uchar(cff.at(i));
                if ((n & 0x0f) == 0x0f || (n >> 4) == 0x0f)
                    break;
            }
            ++i;
        } else if (b >= 247 && b <= 254) {
            // 247 to 254 begin a two-byte integer.
            i += 2;
        } else {
            // Any other byte is a one-byte operand or an operator.
            ++i;
        }
    }
    // The dictionary's end was reached without meeting ROS.
    return true;
}

// A table handed to HarfBuzz without a copy: the blob holds a reference to the bytes.
hb_blob_t* blob(const QByteArray& donnees)
{
    // The heap QByteArray keeps the bytes alive for as long as HarfBuzz holds the blob; the
    // callback deletes it when HarfBuzz drops the last reference.
    auto* tenu = new QByteArray(donnees);
    return hb_blob_create(tenu->constData(), unsigned(tenu->size()), HB_MEMORY_MODE_READONLY,
                          tenu, [](void* p) { delete static_cast<QByteArray*>(p); });
}

// Copies the blob's bytes into a QByteArray, so the result outlives the blob released after.
QByteArray octets(hb_blob_t* b)
{
    unsigned longueur = 0;
    const char* donnees = hb_blob_get_data(b, &longueur);
    return QByteArray(donnees, qsizetype(longueur));
}

} // namespace

// The HarfBuzz face and font of the embedded font, with the axis settings Qt draws; sousEnsemble
// pins these same axes when cutting.
struct PolicePdf::Face {
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    std::vector<hb_variation_t> instance; // every axis of a variable font, at the instance drawn

    // The font is released before the face it was made from.
    ~Face()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
    }
};

PolicePdf::~PolicePdf() = default;

std::unique_ptr<PolicePdf> PolicePdf::lire(const QRawFont& brute)
{
    if (!brute.isValid())
        return {};
    const QByteArray head = brute.fontTable("head");
    const QByteArray hhea = brute.fontTable("hhea");
    // head and hhea must hold the fields read at the end (head up to byte 44, hhea up to byte 8);
    // a font with CFF2 outlines is refused.
    if (head.size() < 54 || hhea.size() < 36 || !brute.fontTable("CFF2").isEmpty())
        return {};
    // Only what draws the glyphs and gives their widths: a PDF reader finds glyphs by
    // number, neither by character nor through the layout tables.
    QList<QPair<const char*, QByteArray>> tables;
    // Tables the font lacks are left out of the list; the names keep OpenType's four-character
    // tags such as "cvt " and "CFF ".
    for (const char* nom : {"head", "hhea", "maxp", "hmtx", "OS/2", "post", "name", "glyf", "loca",
                            "cvt ", "fpgm", "prep", "CFF ", "fvar", "avar", "gvar", "cvar",
                            "HVAR", "MVAR"}) {
        // head and hhea were read already, so those copies serve again instead of asking Qt twice.
        QByteArray contenu = nom == QByteArrayView("head")   ? head
                             : nom == QByteArrayView("hhea") ? hhea
                                                             : brute.fontTable(nom);
        if (!contenu.isEmpty())
            tables.append({nom, contenu});
    }
    // Looks a table up by tag among those kept; an empty array when absent.
    const auto table = [&tables](const char* nom) {
        for (const auto& t : std::as_const(tables)) {
            if (QByteArrayView(t.first) == QByteArrayView(nom))
                return t.second;
        }
        return QByteArray();
    };

    std::unique_ptr<PolicePdf> p(new PolicePdf);
    // glyf with loca is taken first; otherwise the CFF table must pass cffParNumero, and a font
    // with neither gives null.
    if (!table("glyf").isEmpty() && !table("loca").isEmpty())
        p->m_programme = Programme::TrueType;
    else if (cffParNumero(table("CFF ")))
        p->m_programme = Programme::OpenTypeCff;
    else
        return {};

    // The kept tables are assembled into a new font file, so the face used for widths and
    // subsetting holds nothing else.
    hb_face_t* constructeur = hb_face_builder_create();
    for (const auto& [nom, contenu] : std::as_const(tables)) {
        hb_blob_t* b = blob(contenu);
        hb_face_builder_add_table(constructeur, etiquette(nom), b);
        // The builder keeps its own reference to each table, so the local one is released at once.
        hb_blob_destroy(b);
    }
    // Serialises the assembled font into one blob; the builder can go since the blob holds the
    // bytes.
    hb_blob_t* fichier = hb_face_reference_blob(constructeur);
    hb_face_destroy(constructeur);
    p->m_face = std::make_unique<Face>();
    Face& f = *p->m_face;
    f.face = hb_face_create(fichier, 0);
    hb_blob_destroy(fichier);
    p->m_glyphes = int(hb_face_get_glyph_count(f.face));
    p->m_unites = int(hb_face_get_upem(f.face));
    // Without glyphs or units per em there is nothing to embed, and the widths below would divide
    // by zero.
    if (p->m_glyphes == 0 || p->m_unites == 0)
        return {};
    f.font = hb_font_create(f.face);
    // A scale equal to the units per em makes HarfBuzz's advances come out in font units.
    hb_font_set_scale(f.font, p->m_unites, p->m_unites);

    const QByteArray fvar = table("fvar");
    if (!fvar.isEmpty()) {
        // The named instance Qt draws, found by its style name; its widths must be those
        // Qt lays the text out with, and HarfBuzz must be able to cut it out.
        if (fvar.size() < 16)
            return {};
        // fvar header: axes array offset at 4, axis count and size at 8 and 10, instance count and
        // size at 12 and 14; instance records follow the axis records.
        const int axes = u16(fvar, 8), tailleAxe = u16(fvar, 10);
        const int instances = u16(fvar, 12), tailleInstance = u16(fvar, 14);
        const qsizetype debutAxes = u16(fvar, 4);
        const qsizetype debutInstances = debutAxes + qsizetype(axes) * tailleAxe;
        // An axis record is at least 20 bytes, and an instance record needs its name id, its flags
        // and a 4-byte coordinate per axis.
        if (axes == 0 || tailleAxe < 20 || tailleInstance < 4 + 4 * axes ||
            debutInstances + qsizetype(instances) * tailleInstance > fvar.size())
            return {};
        const QByteArray noms = table("name");
        // The first instance whose subfamily name equals Qt's style name is taken; the loop stops
        // once its coordinates are in.
        for (int i = 0; i < instances && f.instance.empty(); ++i) {
            const qsizetype r = debutInstances + qsizetype(i) * tailleInstance;
            if (nomTable(noms, u16(fvar, r)) != brute.styleName())
                continue;
            for (int a = 0; a < axes; ++a) {
                const qsizetype axe = debutAxes + qsizetype(a) * tailleAxe;
                // Each axis gets its tag and the instance's 16.16 coordinate: 26214400 / 65536 =
                // 400.
                f.instance.push_back({hb_tag_t(quint32(i32(fvar, axe))),
                                      float(i32(fvar, r + 4 + 4 * a) / 65536.0)});
            }
        }
        // No instance bears Qt's style name: the axes Qt draws with cannot be told.
        if (f.instance.empty())
            return {};
        hb_font_set_variations(f.font, f.instance.data(), unsigned(f.instance.size()));
        // Sample glyphs whose widths must agree between Qt and HarfBuzz at this instance.
        const QString essai = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "abcdefghijklmnopqrstuvwxyz");
        QList<quint32> indices(essai.size());
        int nombre = int(indices.size());
        if (!brute.glyphIndexesForChars(essai.constData(), int(essai.size()), indices.data(),
                                        &nombre))
            return {};
        indices.resize(nombre);
        // Characters the font lacks give glyph 0, which proves nothing and is dropped.
        indices.removeAll(0u);
        if (indices.isEmpty())
            return {};
        // At a size of one pixel a unit: Qt's widths are in 64ths of a pixel.
        QRawFont unite = brute;
        unite.setPixelSize(p->m_unites);
        QList<QPointF> avances(indices.size());
        unite.advancesForGlyphIndexes(indices.constData(), avances.data(), int(indices.size()),
                                      QRawFont::UseDesignMetrics);
        for (qsizetype i = 0; i < indices.size(); ++i) {
            const double attendue = hb_font_get_glyph_h_advance(f.font, indices.at(i));
            // More than one font unit apart means HarfBuzz is not at Qt's instance, and the widths
            // written into the PDF would not match the layout.
            if (std::abs(avances.at(i).x() - attendue) > 1)
                return {};
        }
        // A cut with glyph 0 alone tests the pinning: fixe is true only when the result has no
        // fvar table left.
        const QByteArray coupe = p->sousEnsemble({});
        if (coupe.isEmpty())
            return {};
        hb_blob_t* b = blob(coupe);
        hb_face_t* instance = hb_face_create(b, 0);
        hb_blob_destroy(b);
        hb_blob_t* reste = hb_face_reference_table(instance, etiquette("fvar"));
        const bool fixe = hb_blob_get_length(reste) == 0;
        hb_blob_destroy(reste);
        hb_face_destroy(instance);
        if (!fixe)
            return {};
    }

    // Name id 6 is taken as the PostScript name.
    p->m_nom = nomTable(table("name"), 6);
    if (p->m_nom.isEmpty())
        p->m_nom = brute.familyName() + QLatin1Char('-') + brute.styleName();
    // PDF font metrics count in thousandths of the em: at 2048 units per em, a yMin of -1000
    // becomes -488.
    const double echelle = 1000.0 / p->m_unites;
    for (int i = 0; i < 4; ++i)
        p->m_boite[std::size_t(i)] = int(std::lround(i16(head, 36 + 2 * i) * echelle));
    // hhea's ascender at byte 4 and descender at byte 6, scaled the same way.
    p->m_ascendante = int(std::lround(i16(hhea, 4) * echelle));
    p->m_descendante = int(std::lround(i16(hhea, 6) * echelle));
    return p;
}

double PolicePdf::largeur(quint32 glyphe) const
{
    // Font units scaled to thousandths: 1229 units at 2048 per em give about 600.1.
    return hb_font_get_glyph_h_advance(m_face->font, glyphe) * 1000.0 / m_unites;
}

QByteArray PolicePdf::sousEnsemble(const QList<quint32>& glyphes) const
{
    // The input can fail to be made; an empty array then tells the caller nothing was produced.
    hb_subset_input_t* entree = hb_subset_input_create_or_fail();
    if (!entree)
        return {};
    hb_set_t* ensemble = hb_subset_input_glyph_set(entree);
    // Glyph 0 is always kept; a set ignores duplicates, so glyph numbers given twice cost nothing.
    hb_set_add(ensemble, 0);
    for (const quint32 g : glyphes)
        hb_set_add(ensemble, g);
    // Keeping glyph ids leaves every kept glyph at its number, so glyph numbers written before the
    // cut stay valid.
    hb_subset_input_set_flags(entree, HB_SUBSET_FLAGS_RETAIN_GIDS);
    // A variable font is cut at its instance; a static font has no axes and skips this.
    for (const hb_variation_t& v : m_face->instance)
        hb_subset_input_pin_axis_location(entree, m_face->face, v.tag, v.value);
    hb_face_t* coupe = hb_subset_or_fail(m_face->face, entree);
    hb_subset_input_destroy(entree);
    // Whole when it cannot be cut: larger, but every glyph at its number. (A variable font
    // was cut once when read, so it does not come here.)
    hb_blob_t* fichier = hb_face_reference_blob(coupe ? coupe : m_face->face);
    QByteArray resultat = octets(fichier);
    hb_blob_destroy(fichier);
    // The cut face, when there is one, is released after its bytes were copied.
    hb_face_destroy(coupe);
    return resultat;
}
