// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/pdf.h"

#include "common/enregistrement.h"
#include "reports/police.h"

#include <QDateTime>
#include <QIODevice>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <zlib.h>

namespace
{

// Once the buffer reaches this size, 1 MiB, finirPage hands it to the device; smaller amounts keep
// accumulating, so the device gets few large writes.
constexpr qsizetype Morceau = 1 << 20; // bytes handed to the device at once

// Numbers in hundredths, the precision of every coordinate written.
void centiemes(QByteArray& s, qint64 n)
{
    // Writes n/100 with no trailing zeros: 1250 gives 12.5, 300 gives 3, 5 gives 0.05 and -7 gives
    // -0.07; the buffer fits a sign, 19 digits and three fraction characters.
    char tampon[32];
    int i = 0;
    if (n < 0) {
        tampon[i++] = '-';
        n = -n;
    }
    qint64 entier = n / 100;
    const int fraction = int(n % 100);
    char chiffres[20];
    int k = 0;
    // Digits come out least significant first, so they are collected and then copied back
    // reversed; the do loop writes a 0 for values under 100.
    do {
        chiffres[k++] = char('0' + entier % 10);
        entier /= 10;
    } while (entier > 0);
    while (k > 0)
        tampon[i++] = chiffres[--k];
    // Fraction 50 writes only the 5 and fraction 5 writes 05; a zero fraction writes no point at
    // all.
    if (fraction > 0) {
        tampon[i++] = '.';
        tampon[i++] = char('0' + fraction / 10);
        if (fraction % 10)
            tampon[i++] = char('0' + fraction % 10);
    }
    s.append(tampon, i);
}

void nombre(QByteArray& s, double v)
{
    // Rounds to the nearest hundredth first: 0.125 becomes 12.5, rounds to 13 and is written 0.13.
    centiemes(s, qRound64(v * 100));
}

void entier(QByteArray& s, qint64 n)
{
    centiemes(s, n * 100);
}

// A colour for fills (rg) or lines (RG); a grey as one number.
void couleur(QByteArray& s, const QColor& c, bool trait)
{
    // Components are fractions from 0 to 1 written in hundredths; equal components take the
    // one-number grey form, so an RGB of 128,128,128 is written 0.5 g for a fill.
    const double r = c.redF(), v = c.greenF(), b = c.blueF();
    if (r == v && v == b) {
        nombre(s, r);
        s += trait ? " G\n" : " g\n";
        return;
    }
    nombre(s, r);
    s += ' ';
    nombre(s, v);
    s += ' ';
    nombre(s, b);
    s += trait ? " RG\n" : " rg\n";
}

// A text string of the document's information: UTF-16 with its byte-order mark.
QByteArray texteInfo(const QString& texte)
{
    // Each UTF-16 unit becomes four hex digits after the FEFF mark, so a character outside the
    // Basic Multilingual Plane appears as its surrogate pair.
    QByteArray hexa("<FEFF");
    for (const QChar c : texte) {
        char h[16];
        std::snprintf(h, sizeof h, "%04X", c.unicode());
        hexa.append(h, 4);
    }
    return hexa + '>';
}

// A character as UTF-16, in hexadecimal digits, for a ToUnicode map.
void utf16(QByteArray& s, char32_t c)
{
    char h[24];
    // Code points above 0xFFFF are split into a surrogate pair: U+1F600 gives v 0xF600, high unit
    // D83D and low unit DE00.
    if (c > 0xffff) {
        const char32_t v = c - 0x10000;
        std::snprintf(h, sizeof h, "%04X%04X", unsigned(0xd800 + (v >> 10)),
                      unsigned(0xdc00 + (v & 0x3ff)));
        s.append(h, 8);
    } else {
        std::snprintf(h, sizeof h, "%04X", unsigned(c));
        s.append(h, 4);
    }
}

// The map from codes to characters that lets a reader find the text.
QByteArray carteUnicode(const QList<QPair<uint, char32_t>>& codes, int octets)
{
    QByteArray s("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                 "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                 "1 begincodespacerange\n");
    // The code space is one byte for the invisible fonts and two bytes for glyph codes, matching
    // the codes written in the page contents.
    s += octets == 1 ? "<00> <FF>\n" : "<0000> <FFFF>\n";
    s += "endcodespacerange\n";
    // Entries go in blocks of at most 100, each headed by its count: 250 codes give blocks of 100,
    // 100 and 50.
    for (qsizetype debut = 0; debut < codes.size(); debut += 100) {
        const qsizetype fin = qMin(codes.size(), debut + 100);
        entier(s, fin - debut);
        s += " beginbfchar\n";
        for (qsizetype i = debut; i < fin; ++i) {
            char h[24];
            std::snprintf(h, sizeof h, octets == 1 ? "<%02X> <" : "<%04X> <", codes.at(i).first);
            s += h;
            utf16(s, codes.at(i).second);
            s += ">\n";
        }
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

// A name as PDF names take it: printable ASCII without delimiters.
QByteArray nomPdf(const QString& nom)
{
    QByteArray s;
    for (const QChar c : nom) {
        const char16_t u = c.unicode();
        // Only characters from ! to ~ outside the listed delimiters are kept; spaces and non-ASCII
        // letters are dropped, and an empty result falls back to Police.
        if (u > 0x20 && u < 0x7f && !QByteArrayView("()<>[]{}/%#").contains(char(u)))
            s += char(u);
    }
    return s.isEmpty() ? QByteArray("Police") : s;
}

} // namespace

struct DocumentPdf::Compression {
    z_stream flux{};
    bool pret = false;

    // Best speed is chosen; pret records whether zlib initialised, and both compresser and the
    // destructor check it.
    Compression() { pret = deflateInit(&flux, Z_BEST_SPEED) == Z_OK; }
    ~Compression()
    {
        if (pret)
            deflateEnd(&flux);
    }

    // The bytes compressed for FlateDecode; empty when zlib fails.
    QByteArray compresser(const QByteArray& donnees)
    {
        // One stream is reused: it is reset before each body, so each output is a complete,
        // independent zlib stream.
        if (!pret || deflateReset(&flux) != Z_OK)
            return {};
        // The output is sized by deflateBound, the most deflate can produce for this input, so a
        // single Z_FINISH call should reach the stream end; any other result is treated as
        // failure.
        QByteArray sortie(qsizetype(deflateBound(&flux, uLong(donnees.size()))), Qt::Uninitialized);
        flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(donnees.constData()));
        flux.avail_in = uInt(donnees.size());
        flux.next_out = reinterpret_cast<Bytef*>(sortie.data());
        flux.avail_out = uInt(sortie.size());
        if (deflate(&flux, Z_FINISH) != Z_STREAM_END)
            return {};
        // total_out counts only this stream's bytes because the reset cleared it; the buffer is
        // cut to that length.
        sortie.truncate(qsizetype(flux.total_out));
        return sortie;
    }
};

// A font whose glyphs are written as text, and the character each glyph used stands for.
struct DocumentPdf::PoliceGlyphes {
    std::unique_ptr<PolicePdf> police;
    // The object number is reserved when the font is first met; the object itself is written by
    // terminer.
    int objet = 0;
    // Indexed by glyph number and sized to the font's glyph count; a non-zero entry is the one
    // character that glyph maps back to.
    QList<char32_t> unicode; // by glyph, 0 while unused
};

// Characters laid under shapes: a Type 3 font whose glyphs draw nothing, one code for each
// character and width met.
struct DocumentPdf::PoliceInvisible {
    int objet = 0;
    // caracteres and largeurs run in parallel: the character and width at rank i belong to code i
    // of this font, at most 256 of them.
    QList<char32_t> caracteres;
    QList<int> largeurs; // thousandths of the text's size
};

DocumentPdf::DocumentPdf(QIODevice& sortie, const QSizeF& page, const QString& titre,
                         const QString& createur)
    : m_sortie(sortie)
    , m_page(page)
    , m_titre(titre)
    , m_createur(createur)
    , m_compression(std::make_unique<Compression>())
{
}

DocumentPdf::~DocumentPdf() = default;

int DocumentPdf::reserver()
{
    // A new object number whose offset stays -1 until commencerObjet records it; numbers start at
    // 1 because entry 0 is the free head.
    m_positions << -1;
    return int(m_positions.size() - 1);
}

void DocumentPdf::commencerObjet(int numero)
{
    // The offset is what the device has already received plus what waits in the buffer, which is
    // where this object's first byte will land.
    m_positions[numero] = m_position + m_tampon.size();
    entier(m_tampon, numero);
    m_tampon += " 0 obj\n";
}

bool DocumentPdf::vider()
{
    // After the first failure the error is kept, and each later call discards its buffer and
    // fails, so nothing more reaches the device.
    if (!m_erreur.isEmpty()) {
        m_tampon.clear();
        return false;
    }
    // A short write counts as a failure, and the reason is taken from the device.
    if (m_sortie.write(m_tampon) != m_tampon.size()) {
        m_erreur = raisonEcriture(m_sortie);
        m_tampon.clear();
        return false;
    }
    m_position += m_tampon.size();
    m_tampon.clear();
    return true;
}

void DocumentPdf::ecrireFlux(int numero, const QByteArray& donnees, const QByteArray& dictionnaire)
{
    const QByteArray compresse = m_compression->compresser(donnees);
    // Compressed output is used when it is non-empty; if compression yields nothing for non-empty
    // data, the raw bytes are written without a filter, and /Length is always the size of the body
    // written.
    const bool comprime = !compresse.isEmpty() || donnees.isEmpty();
    const QByteArray& corps = comprime ? compresse : donnees;
    commencerObjet(numero);
    m_tampon += "<< /Length ";
    entier(m_tampon, corps.size());
    if (comprime)
        m_tampon += " /Filter /FlateDecode";
    if (!dictionnaire.isEmpty())
        m_tampon += ' ' + dictionnaire;
    m_tampon += " >>\nstream\n";
    m_tampon += corps;
    m_tampon += "\nendstream\nendobj\n";
}

void DocumentPdf::commencerPage()
{
    // m_catalogue stays 0 until the file is started because reserved numbers start at 1; the first
    // call writes the header and reserves catalogue, page tree and information as objects 1, 2 and
    // 3.
    if (m_catalogue == 0) {
        // Offsets count from the device's start, bytes it held before the file included.
        m_position = m_sortie.isSequential() ? 0 : m_sortie.pos();
        // The second line's bytes above 127 mark the file as binary for tools that judge it by its
        // first bytes.
        m_tampon += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        m_catalogue = reserver();
        m_arbre = reserver();
        m_infos = reserver();
    }
    // The page state is reset because each page's content starts from a fresh graphics state, so
    // the font and size must be selected again with Tf.
    m_dessous.clear();
    m_dessus.clear();
    m_policesPage.clear();
    m_invisiblesPage.clear();
    m_formesPage.clear();
    m_dansTexte = false;
    m_policeCourante = -1;
    m_tailleCourante = 0;
    m_grisFond = m_grisTrait = 0;
    m_epaisseur = 1;
}

void DocumentPdf::fond(const QRectF& zone, const QColor& c)
{
    // PDF's y runs upwards from the bottom, so the rectangle's lower-left corner is the page
    // height minus the zone's bottom: on an 842-point page, a zone from y 100 and 20 high starts
    // at 722.
    couleur(m_dessous, c, false);
    nombre(m_dessous, zone.x());
    m_dessous += ' ';
    nombre(m_dessous, m_page.height() - zone.bottom());
    m_dessous += ' ';
    nombre(m_dessous, zone.width());
    m_dessous += ' ';
    nombre(m_dessous, zone.height());
    m_dessous += " re f\n";
}

void DocumentPdf::trait(const QPointF& a, const QPointF& b, double epaisseur, const QColor& c)
{
    // The colour and width are written again for every line; the previous state is not reused.
    couleur(m_dessous, c, true);
    nombre(m_dessous, epaisseur);
    m_dessous += " w ";
    nombre(m_dessous, a.x());
    m_dessous += ' ';
    nombre(m_dessous, m_page.height() - a.y());
    m_dessous += " m ";
    nombre(m_dessous, b.x());
    m_dessous += ' ';
    nombre(m_dessous, m_page.height() - b.y());
    m_dessous += " l S\n";
}

int DocumentPdf::police(const QRawFont& brute)
{
    // Fonts are keyed by family, style name, weight and style, so two QRawFonts of the same face
    // share one embedded font.
    const QString cle = brute.familyName() + QLatin1Char('\n') + brute.styleName() +
                        QLatin1Char('\n') + QString::number(brute.weight()) +
                        QLatin1Char('\n') + QString::number(int(brute.style()));
    const auto trouvee = m_policesParNom.constFind(cle);
    if (trouvee != m_policesParNom.cend())
        return trouvee.value();
    int indice = -1;
    // The glyph map starts with one zero for each glyph of the font; the object number is reserved
    // now, but the object is written only by terminer.
    if (auto lue = PolicePdf::lire(brute)) {
        auto police = std::make_unique<PoliceGlyphes>();
        police->unicode.fill(0, lue->glyphes());
        police->police = std::move(lue);
        police->objet = reserver();
        indice = int(m_polices.size());
        m_polices.push_back(std::move(police));
    }
    // A font lire cannot take is cached as -1 too, so it is not read again.
    m_policesParNom.insert(cle, indice);
    return indice;
}

void DocumentPdf::texte()
{
    // Only the first text after a page start or a shape opens BT; the line origin resets to 0,0
    // because Td moves are relative to it and BT starts there.
    if (m_dansTexte)
        return;
    m_dessus += "BT\n";
    m_dansTexte = true;
    m_ligne = QPointF(0, 0);
}

bool DocumentPdf::glyphes(int indice, double taille, const quint32* glyphes,
                          const QChar* caracteres, int nombreGlyphes, const QPointF& origine)
{
    // Every glyph is checked before any is recorded, so a refusal leaves the font's map and the
    // page untouched; glyph 0 and numbers beyond the font are refused.
    if (indice < 0 || indice >= int(m_polices.size()))
        return false;
    PoliceGlyphes& p = *m_polices[std::size_t(indice)];
    for (int i = 0; i < nombreGlyphes; ++i) {
        const quint32 g = glyphes[i];
        if (g == 0 || g >= quint32(p.unicode.size()))
            return false;
        const char32_t u = p.unicode.at(g);
        // A glyph already mapped to a different character is refused because the ToUnicode map
        // gives each glyph a single character.
        if (u && u != caracteres[i].unicode())
            return false;
    }
    for (int i = 0; i < nombreGlyphes; ++i)
        p.unicode[glyphes[i]] = caracteres[i].unicode();
    if (nombreGlyphes == 0)
        return true;
    texte();
    // Tf is written only when the font or size changes, and the font is listed once in this page's
    // resources.
    if (m_policeCourante != indice || m_tailleCourante != taille) {
        m_dessus += "/F";
        entier(m_dessus, indice);
        m_dessus += ' ';
        nombre(m_dessus, taille);
        m_dessus += " Tf\n";
        m_policeCourante = indice;
        m_tailleCourante = taille;
        if (!m_policesPage.contains(indice))
            m_policesPage << indice;
    }
    // Moves in whole hundredths from the last line's origin, so that they do not drift.
    const qint64 x = qRound64(origine.x() * 100);
    const qint64 y = qRound64((m_page.height() - origine.y()) * 100);
    // Both the target and the last origin are rounded before subtracting, and m_ligne takes the
    // rounded value: origins at x 10.004 and then 20.006 give moves of 10 and 10.01, leaving the
    // line at 20.01.
    const qint64 x0 = qRound64(m_ligne.x() * 100), y0 = qRound64(m_ligne.y() * 100);
    centiemes(m_dessus, x - x0);
    m_dessus += ' ';
    centiemes(m_dessus, y - y0);
    m_dessus += " Td(";
    m_ligne = QPointF(x / 100.0, y / 100.0);
    for (int i = 0; i < nombreGlyphes; ++i) {
        // Each glyph number is written as two bytes, high then low, for the two-byte Identity-H
        // codes; parentheses, backslash, CR and LF are escaped in the literal string.
        for (const char octet : {char(glyphes[i] >> 8), char(glyphes[i])}) {
            switch (octet) {
            case '(':
            case ')':
            case '\\':
                m_dessus += '\\';
                m_dessus += octet;
                break;
            case '\r':
                m_dessus += "\\r";
                break;
            case '\n':
                m_dessus += "\\n";
                break;
            default:
                m_dessus += octet;
            }
        }
    }
    m_dessus += ")Tj\n";
    return true;
}

int DocumentPdf::forme(const QPainterPath& trace)
{
    // A shape is written straight into the buffer as its own object, so the file header must come
    // first.
    if (m_catalogue == 0)
        commencerPage();
    QByteArray contenu;
    for (int i = 0; i < trace.elementCount(); ++i) {
        const QPainterPath::Element e = trace.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
        case QPainterPath::LineToElement:
            nombre(contenu, e.x);
            contenu += ' ';
            // y is negated because the path's y runs downwards from its origin while the form's
            // space runs upwards.
            nombre(contenu, -e.y);
            contenu += e.type == QPainterPath::MoveToElement ? " m\n" : " l\n";
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic as a CurveToElement followed by two CurveToDataElements; the three
            // points are written together, and the data elements are skipped.
            if (i + 2 < trace.elementCount()) {
                for (int k = 0; k < 3; ++k) {
                    const QPainterPath::Element point = trace.elementAt(i + k);
                    nombre(contenu, point.x);
                    contenu += ' ';
                    nombre(contenu, -point.y);
                    contenu += ' ';
                }
                contenu += "c\n";
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // Odd-even paths use the even-odd fill f*, and all others use the nonzero fill f.
    contenu += trace.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
    // The bounding box is widened by one point on each side and flipped to [left, -bottom, right,
    // -top].
    const QRectF boite = trace.boundingRect().adjusted(-1, -1, 1, 1);
    QByteArray dictionnaire("/Type /XObject /Subtype /Form /Resources << >> /BBox [");
    nombre(dictionnaire, boite.left());
    dictionnaire += ' ';
    nombre(dictionnaire, -boite.bottom());
    dictionnaire += ' ';
    nombre(dictionnaire, boite.right());
    dictionnaire += ' ';
    nombre(dictionnaire, -boite.top());
    dictionnaire += ']';
    const int objet = reserver();
    ecrireFlux(objet, contenu, dictionnaire);
    m_formes << objet;
    // The number returned is the index in m_formes, used as the /X name, not the object number.
    return int(m_formes.size() - 1);
}

void DocumentPdf::dessinerForme(int forme, const QPointF& origine)
{
    if (forme < 0 || forme >= m_formes.size())
        return;
    // A form is drawn outside any text object, so an open BT is closed; the next text opens a new
    // one with its origin reset.
    if (m_dansTexte) {
        m_dessus += "ET\n";
        m_dansTexte = false;
    }
    // The translation is saved and restored with q and Q, so later drawing is not moved.
    m_dessus += "q 1 0 0 1 ";
    nombre(m_dessus, origine.x());
    m_dessus += ' ';
    nombre(m_dessus, m_page.height() - origine.y());
    m_dessus += " cm /X";
    entier(m_dessus, forme);
    m_dessus += " Do Q\n";
    if (!m_formesPage.contains(forme))
        m_formesPage << forme;
}

void DocumentPdf::caracteres(const QList<Caractere>& liste, double taille, const QPointF& origine)
{
    // Nothing is written for an empty list, and a size of zero or below is refused before it can
    // divide the widths.
    if (liste.isEmpty() || taille <= 0)
        return;
    texte();
    for (const Caractere& c : liste) {
        // Widths are thousandths of the size, clamped to 0..100000: a width of 6 points at a size
        // of 12 points gives 500.
        const int largeur = qBound(0, int(qRound(c.largeur / taille * 1000)), 100000);
        // Each distinct pair of character and width gets one code, reused wherever that pair
        // recurs.
        const quint64 cle = (quint64(c.code) << 32) | quint32(largeur);
        int place = m_codesInvisibles.value(cle, -1);
        if (place < 0) {
            // Invisible fonts hold 256 codes each, and a new one is opened when the last is full.
            if (m_invisibles.empty() || m_invisibles.back()->caracteres.size() == 256) {
                m_invisibles.push_back(std::make_unique<PoliceInvisible>());
                m_invisibles.back()->objet = reserver();
            }
            PoliceInvisible& p = *m_invisibles.back();
            // place counts codes across all invisible fonts: place 300 is code 44 (hex 2C) of font
            // /I1.
            place = int((m_invisibles.size() - 1) * 256 + p.caracteres.size());
            p.caracteres << c.code;
            p.largeurs << largeur;
            m_codesInvisibles.insert(cle, place);
        }
        // Invisible fonts are counted after the glyph fonts in m_policeCourante; the /I number is
        // place / 256.
        const int indice = int(m_polices.size()) + place / 256;
        if (m_policeCourante != indice || m_tailleCourante != taille) {
            m_dessus += "/I";
            entier(m_dessus, place / 256);
            m_dessus += ' ';
            nombre(m_dessus, taille);
            m_dessus += " Tf\n";
            m_policeCourante = indice;
            m_tailleCourante = taille;
            if (!m_invisiblesPage.contains(place / 256))
                m_invisiblesPage << place / 256;
        }
        // Each character gets its own Td move to the origin's x plus its offset, in rounded
        // hundredths as in glyphes.
        const qint64 x = qRound64((origine.x() + c.x) * 100);
        const qint64 y = qRound64((m_page.height() - origine.y()) * 100);
        centiemes(m_dessus, x - qRound64(m_ligne.x() * 100));
        m_dessus += ' ';
        centiemes(m_dessus, y - qRound64(m_ligne.y() * 100));
        m_ligne = QPointF(x / 100.0, y / 100.0);
        char h[24];
        std::snprintf(h, sizeof h, " Td<%02X>Tj\n", place % 256);
        m_dessus += h;
    }
}

bool DocumentPdf::finirPage()
{
    // A file with no page started gets its header here.
    if (m_catalogue == 0)
        commencerPage();
    if (m_dansTexte)
        m_dessus += "ET\n";
    m_dansTexte = false;
    const int contenu = reserver();
    // Fills and lines are wrapped in q..Q, so their colours and widths do not carry into the texts
    // drawn over them.
    ecrireFlux(contenu, "q\n" + m_dessous + "Q\n" + m_dessus);
    const int page = reserver();
    commencerObjet(page);
    m_tampon += "<< /Type /Page /Parent ";
    entier(m_tampon, m_arbre);
    m_tampon += " 0 R /MediaBox [0 0 ";
    nombre(m_tampon, m_page.width());
    m_tampon += ' ';
    nombre(m_tampon, m_page.height());
    m_tampon += "] /Contents ";
    entier(m_tampon, contenu);
    m_tampon += " 0 R /Resources << /ProcSet [/PDF /Text]";
    // Resources list only the fonts and forms this page used, named /F, /I and /X by their index.
    if (!m_policesPage.isEmpty() || !m_invisiblesPage.isEmpty()) {
        m_tampon += " /Font <<";
        for (const int p : std::as_const(m_policesPage)) {
            m_tampon += " /F";
            entier(m_tampon, p);
            m_tampon += ' ';
            entier(m_tampon, m_polices[std::size_t(p)]->objet);
            m_tampon += " 0 R";
        }
        for (const int p : std::as_const(m_invisiblesPage)) {
            m_tampon += " /I";
            entier(m_tampon, p);
            m_tampon += ' ';
            entier(m_tampon, m_invisibles[std::size_t(p)]->objet);
            m_tampon += " 0 R";
        }
        m_tampon += " >>";
    }
    if (!m_formesPage.isEmpty()) {
        m_tampon += " /XObject <<";
        for (const int f : std::as_const(m_formesPage)) {
            m_tampon += " /X";
            entier(m_tampon, f);
            m_tampon += ' ';
            entier(m_tampon, m_formes.at(f));
            m_tampon += " 0 R";
        }
        m_tampon += " >>";
    }
    m_tampon += " >> >>\nendobj\n";
    m_pages << page;
    m_dessous.clear();
    m_dessus.clear();
    // The buffer reaches the device only once it holds a MiB or more; otherwise the page stays
    // buffered and true is returned.
    return m_tampon.size() < Morceau || vider();
}

void DocumentPdf::ecrirePolice(PoliceGlyphes& p)
{
    // A subset's name begins with six capitals that differ with its glyphs.
    quint32 empreinte = 2166136261u;
    QList<QPair<uint, char32_t>> codes;
    QList<quint32> utilises;
    // Glyphs are taken in ascending order and each is folded into the hash, so the same set of
    // glyphs gives the same six letters.
    for (qsizetype g = 0; g < p.unicode.size(); ++g) {
        if (!p.unicode.at(g))
            continue;
        codes.append({uint(g), p.unicode.at(g)});
        utilises << quint32(g);
        empreinte = (empreinte ^ quint32(g)) * 16777619u;
    }
    QByteArray nom;
    // Six base-26 digits of the hash become letters A to Z, followed by '+' and the cleaned font
    // name.
    for (int i = 0; i < 6; ++i) {
        nom += char('A' + empreinte % 26);
        empreinte /= 26;
    }
    const PolicePdf& police = *p.police;
    nom += '+' + nomPdf(police.nom());
    const bool cff = police.programme() == PolicePdf::Programme::OpenTypeCff;

    // These objects are numbered only now, after every page, since the subset is known only once
    // all text is written.
    const int descendante = reserver(), descripteur = reserver(), fichier = reserver(),
              unicode = reserver();
    commencerObjet(p.objet);
    m_tampon += "<< /Type /Font /Subtype /Type0 /BaseFont /" + nom +
                " /Encoding /Identity-H /DescendantFonts [";
    entier(m_tampon, descendante);
    m_tampon += " 0 R] /ToUnicode ";
    entier(m_tampon, unicode);
    m_tampon += " 0 R >>\nendobj\n";

    // Codes are glyph numbers: CFF outlines of a font that is not CID-keyed are found by
    // them as they are, TrueType ones through the identity map.
    commencerObjet(descendante);
    m_tampon += "<< /Type /Font /Subtype /" + QByteArray(cff ? "CIDFontType0" : "CIDFontType2") +
                " /BaseFont /" + nom +
                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                " /FontDescriptor ";
    entier(m_tampon, descripteur);
    m_tampon += cff ? " 0 R /DW 1000 /W [" : " 0 R /CIDToGIDMap /Identity /DW 1000 /W [";
    // Widths are given for each used glyph as code [width]; all other glyphs take the default of
    // 1000.
    for (const auto& code : std::as_const(codes)) {
        entier(m_tampon, code.first);
        m_tampon += " [";
        nombre(m_tampon, police.largeur(code.first));
        m_tampon += "] ";
    }
    m_tampon += "] >>\nendobj\n";

    commencerObjet(descripteur);
    // The box, ascent and descent come from the font, and CapHeight reuses the ascent.
    m_tampon += "<< /Type /FontDescriptor /FontName /" + nom + " /Flags 32 /FontBBox [";
    for (int i = 0; i < 4; ++i) {
        entier(m_tampon, police.boite()[std::size_t(i)]);
        m_tampon += i < 3 ? " " : "";
    }
    m_tampon += "] /ItalicAngle 0 /Ascent ";
    entier(m_tampon, police.ascendante());
    m_tampon += " /Descent ";
    entier(m_tampon, police.descendante());
    m_tampon += " /CapHeight ";
    entier(m_tampon, police.ascendante());
    m_tampon += cff ? " /StemV 80 /FontFile3 " : " /StemV 80 /FontFile2 ";
    entier(m_tampon, fichier);
    m_tampon += " 0 R >>\nendobj\n";

    // The font program holds only the used glyphs; TrueType needs /Length1, its uncompressed
    // length, while CFF is embedded as OpenType in FontFile3.
    const QByteArray programme = police.sousEnsemble(utilises);
    QByteArray dictionnaire;
    if (cff) {
        dictionnaire = "/Subtype /OpenType";
    } else {
        dictionnaire = "/Length1 ";
        entier(dictionnaire, programme.size());
    }
    ecrireFlux(fichier, programme, dictionnaire);
    // The ToUnicode map uses two-byte codes, the same glyph numbers written in the page texts.
    ecrireFlux(unicode, carteUnicode(codes, 2));
}

void DocumentPdf::ecrirePolice(PoliceInvisible& p)
{
    // Every number is reserved first, so the font, its procedure dictionary and each glyph
    // procedure can refer to one another.
    const int procedures = reserver(), unicode = reserver();
    QList<int> glyphes;
    for (qsizetype i = 0; i < p.caracteres.size(); ++i)
        glyphes << reserver();
    commencerObjet(p.objet);
    // The FontMatrix scales glyph space by 0.001, so widths in thousandths of the size match
    // /Widths; codes 0 to n-1 are named g0 to gn-1.
    m_tampon += "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0]"
                " /FontMatrix [0.001 0 0 0.001 0 0] /Resources << >> /CharProcs ";
    entier(m_tampon, procedures);
    m_tampon += " 0 R /Encoding << /Type /Encoding /Differences [0";
    for (qsizetype i = 0; i < p.caracteres.size(); ++i) {
        m_tampon += " /g";
        entier(m_tampon, i);
    }
    m_tampon += "] >> /FirstChar 0 /LastChar ";
    entier(m_tampon, p.caracteres.size() - 1);
    m_tampon += " /Widths [";
    for (const int l : std::as_const(p.largeurs)) {
        entier(m_tampon, l);
        m_tampon += ' ';
    }
    m_tampon += "] /ToUnicode ";
    entier(m_tampon, unicode);
    m_tampon += " 0 R >>\nendobj\n";

    commencerObjet(procedures);
    m_tampon += "<<";
    for (qsizetype i = 0; i < glyphes.size(); ++i) {
        m_tampon += " /g";
        entier(m_tampon, i);
        m_tampon += ' ';
        entier(m_tampon, glyphes.at(i));
        m_tampon += " 0 R";
    }
    m_tampon += " >>\nendobj\n";
    for (qsizetype i = 0; i < glyphes.size(); ++i) {
        // The glyph sets its width and draws nothing.
        QByteArray procedure;
        // Each procedure only declares its width with d0 and is written uncompressed.
        entier(procedure, p.largeurs.at(i));
        procedure += " 0 d0\n";
        commencerObjet(glyphes.at(i));
        m_tampon += "<< /Length ";
        entier(m_tampon, procedure.size());
        m_tampon += " >>\nstream\n" + procedure + "\nendstream\nendobj\n";
    }
    QList<QPair<uint, char32_t>> codes;
    for (qsizetype i = 0; i < p.caracteres.size(); ++i)
        codes.append({uint(i), p.caracteres.at(i)});
    // One-byte codes are used here, as the page contents write them with <%02X>.
    ecrireFlux(unicode, carteUnicode(codes, 1));
}

bool DocumentPdf::terminer()
{
    // A document that never began a page still gets one empty page, so the page tree has a page.
    if (m_catalogue == 0) {
        commencerPage();
        if (!finirPage())
            return false;
    }
    // Fonts are written after all pages because their subsets and maps are known only then.
    for (auto& p : m_polices)
        ecrirePolice(*p);
    for (auto& p : m_invisibles)
        ecrirePolice(*p);

    commencerObjet(m_arbre);
    m_tampon += "<< /Type /Pages /Count ";
    entier(m_tampon, m_pages.size());
    m_tampon += " /Kids [";
    for (const int page : std::as_const(m_pages)) {
        entier(m_tampon, page);
        m_tampon += " 0 R ";
    }
    m_tampon += "] >>\nendobj\n";

    commencerObjet(m_catalogue);
    m_tampon += "<< /Type /Catalog /Pages ";
    entier(m_tampon, m_arbre);
    m_tampon += " 0 R >>\nendobj\n";

    const QDateTime maintenant = QDateTime::currentDateTime();
    // The offset from UTC is written as +HH'mm': 120 minutes gives +02'00' and -210 gives -03'30'.
    const int decalage = maintenant.offsetFromUtc() / 60;
    QByteArray date = "(D:" + maintenant.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d'%02d')", decalage < 0 ? '-' : '+',
                  std::abs(decalage) / 60, std::abs(decalage) % 60);
    date += zone;
    commencerObjet(m_infos);
    m_tampon += "<< /Title " + texteInfo(m_titre) + " /Creator " + texteInfo(m_createur) +
                " /Producer " + texteInfo(m_createur) + " /CreationDate " + date +
                " >>\nendobj\n";

    // The cross-reference table begins at the next byte, counted from the device's start like the
    // object offsets.
    const qint64 xref = m_position + m_tampon.size();
    m_tampon += "xref\n0 ";
    entier(m_tampon, m_positions.size());
    m_tampon += "\n0000000000 65535 f \n";
    // Each entry is exactly 20 bytes, and a number reserved but never written gets offset 0.
    for (qsizetype i = 1; i < m_positions.size(); ++i) {
        char ligne[40];
        std::snprintf(ligne, sizeof ligne, "%010lld 00000 n \n",
                      static_cast<long long>(qMax<qint64>(0, m_positions.at(i))));
        m_tampon += ligne;
    }
    m_tampon += "trailer\n<< /Size ";
    entier(m_tampon, m_positions.size());
    m_tampon += " /Root ";
    entier(m_tampon, m_catalogue);
    m_tampon += " 0 R /Info ";
    entier(m_tampon, m_infos);
    m_tampon += " 0 R >>\nstartxref\n";
    entier(m_tampon, xref);
    m_tampon += "\n%%EOF\n";
    // The final flush writes everything still buffered, including the fonts and the trailer.
    return vider();
}
