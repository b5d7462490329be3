// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/tableur.h"

#include "common/enregistrement.h"
#include "data/basedonnees.h"
#include "data/dates.h"
#include "reports/rapport.h"
#include "reports/zip.h"

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

namespace
{

constexpr int Paquet = 2000; // rows read and written between two reports of progress
constexpr int LongueurCellule = 32767; // the most a spreadsheet cell holds

// Builds the French failure message shown to the user, with the path written in the platform's own
// separators.
QString messageEcriture(const QString& chemin, const QString& raison)
{
    return QStringLiteral("Le fichier %1 ne peut pas être écrit: %2")
        .arg(QDir::toNativeSeparators(chemin), raison);
}

// Wraps a message in a result that ends in Echec. Every read or write failure of the writers below
// is returned through it.
ResultatTirage echec(const QString& message)
{
    ResultatTirage r;
    r.fin = FinTirage::Echec;
    r.erreur = message;
    return r;
}

// Reads every row of the report in order, handing each to `ligne`; progress after each batch.
ResultatTirage parcourirLignes(const TableauExporte& tableau, const Progression& progression,
                               const std::function<void(const QVariantList&)>& ligne)
{
    // Returned as constructed when every batch was read. Only a cancellation changes its end here,
    // and a read failure returns a separate result.
    ResultatTirage resultat;
    const qint64 total = tableau.lignes;
    // The progress callback takes ints, so the total is capped at the int maximum. Rows done are
    // capped the same way below, so the reported count never passes the reported total.
    const int aFaire = int(qMin<qint64>(total, std::numeric_limits<int>::max()));
    std::unique_ptr<ParcoursRapport> parcours = tableau.parcourir();
    qint64 faites = 0;
    for (;;) {
        // Each read asks for at most Paquet rows. If a read fails, the rows already handed to
        // `ligne` stay in the caller's buffer. The caller then sees an end other than Termine and
        // discards the file.
        const Lecture<LignesRapport> lignes = parcours->suivantes(Paquet);
        if (!lignes.reussie())
            return echec(lignes.erreur());
        for (const QVariantList& l : lignes.valeur())
            ligne(l);
        // Counts the rows actually received, which can differ from `tableau.lignes`. The cap keeps
        // the report within `aFaire`.
        faites += lignes->size();
        // With no callback set, nothing is reported and the export cannot be stopped. A false
        // answer stops the export after the current batch has already been handed on.
        if (progression && !progression(int(qMin<qint64>(faites, aFaire)), aFaire)) {
            resultat.fin = FinTirage::Annule;
            return resultat;
        }
        // A short batch means the cursor is exhausted. When the row count is a multiple of Paquet,
        // one extra empty read ends the loop. For example, 4000 rows are read as 2000, 2000 and
        // then 0, with three progress reports.
        if (lignes->size() < Paquet)
            break;
    }
    return resultat;
}

// Copies the report's caption, columns and totals into the table. The total cell is "Total: "
// followed by the definition's own wording of the row count.
TableauExporte tableauDuRapport(Rapport& rapport)
{
    TableauExporte t;
    t.legende = rapport.definition().legende;
    t.sousTitre = rapport.sousTitre();
    t.colonnes = rapport.definition().colonnes;
    t.lignes = rapport.totaux().lignes;
    t.sommes = rapport.totaux().sommes;
    t.total = QStringLiteral("Total: ") + rapport.definition().nombre(rapport.totaux().lignes);
    // The cursor factory keeps a reference to the report, so the table is usable only while that
    // report lives. The two wrappers below use it at once.
    t.parcourir = [&rapport] { return rapport.parcourir(0); };
    return t;
}

constexpr qint64 LignesFeuille = 1048576; // the most a worksheet holds

// Text for XML, in UTF-8, at `p`, which has room for six bytes a character; the end. The
// markup characters are escaped; the characters XML refuses become a space (controls other
// than the tab and the line feed) or a replacement character (lone surrogates,
// noncharacters).
char* xml(char* p, QStringView t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        // ASCII units take one byte, except the four markup characters. The longest of those is
        // "&quot;", which is why callers reserve six bytes per UTF-16 unit.
        if (c < 0x80) {
            switch (c) {
            case '&':
                std::memcpy(p, "&amp;", 5);
                p += 5;
                break;
            case '<':
                std::memcpy(p, "&lt;", 4);
                p += 4;
                break;
            case '>':
                std::memcpy(p, "&gt;", 4);
                p += 4;
                break;
            case '"':
                std::memcpy(p, "&quot;", 6);
                p += 6;
                break;
            // Controls below 0x20 other than tab and line feed, including a carriage return, are
            // written as a space, for example U+0001 as ' '.
            default:
                *p++ = c < 0x20 && c != '\t' && c != '\n' ? ' ' : char(c);
            }
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            // A high and a low surrogate are joined into one code point and written as four bytes,
            // and the low half is consumed. For example, D83D DE00 gives U+1F600, written F0 9F 98
            // 80.
            const char32_t u = QChar::surrogateToUcs4(c, t[i + 1].unicode());
            ++i;
            *p++ = char(0xf0 | (u >> 18));
            *p++ = char(0x80 | ((u >> 12) & 0x3f));
            *p++ = char(0x80 | ((u >> 6) & 0x3f));
            *p++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isSurrogate(c) || c == 0xfffe || c == 0xffff) {
            // U+FFFD in UTF-8 takes three bytes, within the room reserved for the single unit it
            // replaces.
            std::memcpy(p, "\xEF\xBF\xBD", 3);
            p += 3;
        } else {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        }
    }
    return p;
}

void xml(QByteArray& s, QStringView t)
{
    // Grows the array by the worst case for the text, writes into it, then cuts it back to the
    // bytes actually written. For example, "é" grows the array by 6 bytes and leaves 2 (C3 A9).
    const qsizetype n = s.size();
    s.resize(n + 6 * t.size());
    s.truncate(xml(s.data() + n, t) - s.constData());
}

// A whole number at `p`; the end.
char* entier(char* p, qint64 n)
{
    // The longest qint64, -9223372036854775808, takes 20 characters, so 24 bytes are enough.
    char chiffres[24];
    int k = 0;
    const bool negatif = n < 0;
    // Negates in unsigned arithmetic, so the smallest qint64 does not overflow. Its magnitude fits
    // in quint64.
    quint64 v = negatif ? 0 - quint64(n) : quint64(n);
    // Digits come out least significant first and are reversed below. The do-while writes "0" for
    // zero.
    do {
        chiffres[k++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (negatif)
        *p++ = '-';
    while (k > 0)
        *p++ = chiffres[--k];
    return p;
}

void entier(QByteArray& s, qint64 n)
{
    // Formats into a stack buffer, then appends only the characters written.
    char chiffres[24];
    s.append(chiffres, entier(chiffres, n) - chiffres);
}

template <std::size_t N>
char* copier(char* p, const char (&texte)[N])
{
    // N - 1 leaves out the literal's terminating NUL. No NUL is written, and the returned pointer
    // is just past the text.
    std::memcpy(p, texte, N - 1);
    return p + N - 1;
}

// A column's letters: A to Z, then AA...
QByteArray lettres(int colonne)
{
    QByteArray l;
    // Works in bijective base 26 on colonne + 1. For example, column 27 gives n = 28, which yields
    // 'B', then n = 1, which yields 'A', so the result is "AB". Column 25 gives "Z".
    for (int n = colonne + 1; n > 0; n = (n - 1) / 26)
        l.prepend(char('A' + (n - 1) % 26));
    return l;
}

bool hexadecimal(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Every "_" that begins "_xHHHH_" as "_x005F_", so that a reader gives the text back as it
// was instead of the character HHHH.
QString echapperCodes(QStringView t)
{
    QString r;
    r.reserve(t.size() + 14);
    for (qsizetype i = 0; i < t.size(); ++i) {
        // The check `i + 6 < t.size()` makes sure all seven characters of the pattern are present.
        // For example, "_x0041_" becomes "_x005F_x0041_", which a reader decodes back to
        // "_x0041_".
        if (t[i] == u'_' && i + 6 < t.size() && t[i + 1] == u'x' && hexadecimal(t[i + 2]) &&
            hexadecimal(t[i + 3]) && hexadecimal(t[i + 4]) && hexadecimal(t[i + 5]) &&
            t[i + 6] == u'_')
            r += QStringLiteral("_x005F");
        r += t[i];
    }
    return r;
}

// The sheet's cells as SpreadsheetML, compressed as they come.
class Feuille
{
public:
    // The values are the cellXfs indexes written in styles.xml by ecrireParties. reference()
    // writes each as a single digit.
    enum Style { Normal = 0, Gras = 1, Jour = 2, Lignes = 3 };

    explicit Feuille(int colonnes)
        : m_colonnes(colonnes)
    {
        // Reserves the flush threshold checked in finirLigne plus some slack, so the buffer does
        // not reallocate as it fills towards a flush.
        m_tampon.reserve((1 << 18) + (1 << 16));
    }

    // Rows must be opened in increasing order and closed with finirLigne. Resetting `m_suivante`
    // makes column fillers count from column A. The row tag takes at most 8 + 20 + 2 bytes, within
    // the 32 reserved.
    void commencerLigne(qint64 ligne)
    {
        m_ligne = ligne;
        m_suivante = 0;
        char* p = place(32);
        p = copier(p, "<row r=\"");
        p = entier(p, ligne);
        p = copier(p, "\">");
        poser(p);
    }

    // A text of several lines is shown on them (wrapped) when its style is Normal.
    void texte(int colonne, QStringView t, Style style = Normal)
    {
        // An empty text writes no cell. A later cell in the same row still gets a `<c/>` filler
        // for it.
        if (t.isEmpty())
            return;
        t = t.left(LongueurCellule);
        // Only a Normal text switches to the wrapping style. A bold heading with a line feed keeps
        // style Gras and is not wrapped.
        if (style == Normal && t.contains(u'\n'))
            style = Lignes;
        // A reader turns "_xHHHH_" into the character HHHH: its own "_" is written "_x005F_",
        // in the shared strings, where every reader looks for that form.
        if (t.contains(u"_x")) {
            const QString echappe = echapperCodes(t);
            // Only when echapperCodes changed something does the text become a shared string. A
            // "_x" without the full pattern stays inline. The cell holds the string's index, taken
            // before the append, so the first shared string is 0.
            if (echappe.size() != t.size()) {
                // Room for up to `colonne` fillers at 4 bytes each, plus the fixed tags, the style
                // and the index.
                char* p = place(128 + 4 * colonne);
                p = reference(p, colonne, style);
                p = copier(p, " t=\"s\"><v>");
                p = entier(p, m_partages.size());
                p = copier(p, "</v></c>");
                poser(p);
                m_partages.append(echappe);
                return;
            }
        }
        // Worst case: 6 bytes per UTF-16 unit from xml(), 4 per skipped column, and 128 for tags.
        // poser() drops whatever goes unused.
        char* p = place(128 + 4 * colonne + 6 * t.size());
        p = reference(p, colonne, style);
        p = copier(p, " t=\"inlineStr\"><is><t");
        // Readers may drop blanks at the ends of a text unless told to preserve them. Multi-line
        // texts always get the attribute. The text is not empty here, so front() and back() are
        // valid.
        if (t.front().isSpace() || t.back().isSpace() || style == Lignes)
            p = copier(p, " xml:space=\"preserve\"");
        *p++ = '>';
        p = xml(p, t);
        p = copier(p, "</t></is></c>");
        poser(p);
    }

    // The texts written as shared strings, escaped, in the order of their numbers.
    const QStringList& partages() const { return m_partages; }

    // A cell with no type attribute is read as a number. Dates also arrive here, as day counts
    // with style Jour.
    void nombre(int colonne, qint64 n, Style style = Normal)
    {
        char* p = place(128 + 4 * colonne);
        p = reference(p, colonne, style);
        p = copier(p, "><v>");
        p = entier(p, n);
        p = copier(p, "</v></c>");
        poser(p);
    }

    void finirLigne()
    {
        // "</row>" takes 6 of the 8 bytes reserved.
        poser(copier(place(8), "</row>"));
        // The buffer is only handed over between rows. Once past 256 KiB it goes to the compressor
        // and is emptied, so memory stays bounded however many rows there are.
        if (m_tampon.size() > (1 << 18)) {
            m_corps.ajouter(m_tampon);
            m_tampon.clear();
        }
    }

    // The sheet's XML, its widths (in characters) given once every row is known: its
    // beginning and the rows, compressed apart and put one after the other.
    bool finir(ArchiveZip& archive, const QList<int>& largeurs)
    {
        // Must be called once, after the last row. The body is closed and its compression finished
        // first. The beginning is built only now because it needs the last row and the widths. It
        // is compressed apart and stored ahead of the body in the same entry.
        m_tampon += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                    "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
        m_corps.ajouter(m_tampon);
        m_corps.finir();
        QByteArray debut(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<dimension ref=\"A1:");
        // The range runs from A1 to the last column and the last row started. For example, 3
        // columns and row 12 give "A1:C12". With no columns it uses A, and with no rows it uses
        // row 1.
        debut += lettres(qMax(0, m_colonnes - 1));
        entier(debut, qMax<qint64>(1, m_ligne));
        // ySplit="2" freezes rows 1 and 2, the subtitle and the headings, so scrolling starts at
        // A3.
        debut += "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                 "<pane ySplit=\"2\" topLeftCell=\"A3\" activePane=\"bottomLeft\" "
                 "state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A3\" "
                 "sqref=\"A3\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
        if (!largeurs.isEmpty()) {
            debut += "<cols>";
            for (qsizetype c = 0; c < largeurs.size(); ++c) {
                debut += "<col min=\"";
                entier(debut, c + 1);
                debut += "\" max=\"";
                entier(debut, c + 1);
                debut += "\" width=\"";
                // Adds two characters of margin, so a column whose longest text has 10 characters
                // gets width 12.
                entier(debut, largeurs.at(c) + 2);
                debut += "\" customWidth=\"1\"/>";
            }
            debut += "</cols>";
        }
        debut += "<sheetData>";
        Deflation tete;
        tete.ajouter(debut);
        tete.finir(true);
        return archive.ajouter(QStringLiteral("xl/worksheets/sheet1.xml"), {&tete, &m_corps});
    }

private:
    // Room for `taille` more bytes at the end of the buffer: where they begin.
    char* place(qsizetype taille)
    {
        // Grows the buffer by the worst case and returns a raw pointer into it. Any other resize
        // invalidates that pointer, so each writer calls place() once and then poser() once.
        const qsizetype n = m_tampon.size();
        m_tampon.resize(n + taille);
        return m_tampon.data() + n;
    }
    // The buffer ends at `fin`.
    void poser(const char* fin) { m_tampon.truncate(fin - m_tampon.constData()); }

    // A cell's beginning. Cells follow one another without their reference, a spreadsheet
    // places them in order: an empty one stands for each cell left out before it.
    char* reference(char* p, int colonne, Style style)
    {
        // For example, if the last cell was column 0 and this one is column 3, "<c/><c/>" is
        // written for columns 1 and 2 and `m_suivante` becomes 4. Cells must therefore come in
        // increasing column order.
        for (; m_suivante < colonne; ++m_suivante)
            p = copier(p, "<c/>");
        m_suivante = colonne + 1;
        p = copier(p, "<c");
        if (style != Normal) {
            p = copier(p, " s=\"");
            *p++ = char('0' + style);
            *p++ = '"';
        }
        return p;
    }

    // Used only for the sheet's dimension.
    int m_colonnes;
    int m_suivante = 0; // the column of the next cell written
    // Uncompressed XML not yet handed to `m_corps`.
    QByteArray m_tampon;
    Deflation m_corps;
    // The last row started, which finir uses for the dimension.
    qint64 m_ligne = 0;
    QStringList m_partages;
};

// The parts of a workbook of one sheet around the sheet itself.
bool ecrireParties(ArchiveZip& archive, const QString& nomFeuille, const QStringList& partages)
{
    // The XML declaration placed at the head of every part.
    const QByteArray entete("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    QByteArray nom;
    // The sheet's name is escaped, because it goes inside a double-quoted attribute.
    xml(nom, nomFeuille);
    QByteArray typePartages, relationPartages, table;
    // The shared-strings part is written only when some cell used it, along with its content type
    // and its relationship rId3. count and uniqueCount are equal because each string has its own
    // entry, with no merging.
    if (!partages.isEmpty()) {
        typePartages = "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        relationPartages = "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/"
                           "officeDocument/2006/relationships/sharedStrings\" "
                           "Target=\"sharedStrings.xml\"/>";
        table = entete;
        table += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"";
        entier(table, partages.size());
        table += "\" uniqueCount=\"";
        entier(table, partages.size());
        table += "\">";
        for (const QString& t : partages) {
            // These strings were already escaped by echapperCodes, so only the XML escaping
            // remains to do.
            table += "<si><t xml:space=\"preserve\">";
            xml(table, t);
            table += "</t></si>";
        }
        table += "</sst>";
    }
    // The parts are chained with &&, so the first failure skips the rest and returns false. The
    // sheet itself is added afterwards by Feuille::finir, and these parts already name it.
    // Relationship ids: rId1 is the sheet, rId2 the styles, rId3 the shared strings.
    return archive.ajouter(
               QStringLiteral("[Content_Types].xml"),
               entete +
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" "
                   "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                   "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                   "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>" +
                   typePartages + "</Types>") &&
           archive.ajouter(
               QStringLiteral("_rels/.rels"),
               entete +
                   "<Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                   "</Relationships>") &&
           archive.ajouter(
               QStringLiteral("xl/workbook.xml"),
               entete +
                   "<workbook "
                   "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships\">"
                   "<bookViews><workbookView/></bookViews><sheets><sheet name=\"" + nom +
                   "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>") &&
           archive.ajouter(
               QStringLiteral("xl/_rels/workbook.xml.rels"),
               entete +
                   "<Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/worksheet\" "
                   "Target=\"worksheets/sheet1.xml\"/>"
                   "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>" +
                   relationPartages + "</Relationships>") &&
           // Styles: 0 plain, 1 bold, 2 a date shown dd/mm/yyyy, 3 a text on several lines.
           archive.ajouter(
               QStringLiteral("xl/styles.xml"),
               entete +
                   "<styleSheet "
                   "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                   "<numFmts count=\"1\">"
                   "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
                   "<fonts count=\"2\">"
                   "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
                   "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
                   "</fonts>"
                   "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                   "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
                   "<borders count=\"1\">"
                   "<border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                   "<cellStyleXfs count=\"1\">"
                   "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                   "</cellStyleXfs>"
                   "<cellXfs count=\"4\">"
                   "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                   "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                   "applyFont=\"1\"/>"
                   "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                   "applyNumberFormat=\"1\"/>"
                   "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                   "applyAlignment=\"1\"><alignment vertical=\"top\" wrapText=\"1\"/></xf>"
                   "</cellXfs>"
                   "<cellStyles count=\"1\">"
                   "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                   "</styleSheet>") &&
           (partages.isEmpty() || archive.ajouter(QStringLiteral("xl/sharedStrings.xml"), table));
}

} // namespace

QString texteCellule(const QVariant& valeur, FormatChamp format)
{
    // Non-text formats, and null or invalid values, are rendered as the report shows them. Only a
    // present Texte value is cleaned here.
    if (format != FormatChamp::Texte || !valeur.isValid() || valeur.isNull())
        return RenduRapport::texte(valeur, format);
    QString t = valeur.toString();
    // Copied only when it holds a control other than the tab and the line feed.
    const auto autre = [](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\t'; };
    if (std::none_of(t.cbegin(), t.cend(), autre))
        return t;
    // Pairs are replaced first so that CR LF gives one line feed, not two, and a lone CR then
    // becomes a line feed. For example, "a\r\nb\rc" becomes "a\nb\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    // Other controls mean nothing to a spreadsheet: a space each, as on the page.
    for (QChar& c : t) {
        if (autre(c))
            c = u' ';
    }
    return t;
}

QString nomFeuilleClasseur(const QString& nom)
{
    QString n = nom;
    for (QChar& c : n) {
        // Forbidden characters and controls become spaces, which trimmed() then removes from the
        // ends. For example, "Ventes 2/3" becomes "Ventes 2 3".
        if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    n = n.trimmed();
    // The limit counts UTF-16 units. If the 31st unit is a high surrogate, the name is cut to 30
    // so the pair is not split.
    if (n.size() > 31)
        n.truncate(n.at(30).isHighSurrogate() ? 30 : 31);
    // An apostrophe may stand inside a name, neither first nor last.
    while (!n.isEmpty() && (n.front() == u'\'' || n.front().isSpace()))
        n.remove(0, 1);
    // The two loops strip blanks and apostrophes until neither remains at an end. For example, "
    // 'Bilan' " gives "Bilan".
    while (!n.isEmpty() && (n.back() == u'\'' || n.back().isSpace()))
        n.chop(1);
    // A name left empty, for example one made only of forbidden characters, gets a default.
    return n.isEmpty() ? QStringLiteral("Feuille1") : n;
}

QString champCsv(const QString& texte, bool saisi)
{
    if (saisi) {
        // A spreadsheet runs a field that begins with one of these (after blanks, which
        // it may trim) as a formula; the apostrophe makes it a text.
        const auto debut = std::find_if(texte.cbegin(), texte.cend(),
                                        [](QChar c) { return c != u' '; });
        // Only U+0020 is skipped when looking for the first character, so a leading tab is itself
        // caught by the list. For example, "-5" becomes "'-5" and " =1" becomes "' =1". The call
        // with `saisi` false cannot prefix the text again.
        if (debut != texte.cend() && QStringView(u"=+-@\t\r\n").contains(*debut))
            return champCsv(QLatin1Char('\'') + texte, false);
    }
    const bool citer = texte.contains(QLatin1Char(';')) || texte.contains(QLatin1Char('"')) ||
                       texte.contains(QLatin1Char('\n')) || texte.contains(QLatin1Char('\r')) ||
                       (!texte.isEmpty() && (texte.front().isSpace() || texte.back().isSpace()));
    if (!citer)
        return texte;
    QString t = texte;
    // Doubles each quote, then wraps the field. For example, a"b;c becomes "a""b;c".
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

ResultatTirage exporterCsv(const QString& chemin, Rapport& rapport, const Progression& progression)
{
    // The table refers to the report, which stays alive for the whole call.
    return exporterCsv(chemin, tableauDuRapport(rapport), progression);
}

ResultatTirage exporterClasseur(const QString& chemin, Rapport& rapport,
                                const Progression& progression)
{
    return exporterClasseur(chemin, tableauDuRapport(rapport), progression);
}

ResultatTirage exporterCsv(const QString& chemin, const TableauExporte& tableau,
                           const Progression& progression)
{
    // QSaveFile writes to a temporary file. cancelWriting() drops it and leaves any existing file
    // at the path as it was.
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
        return echec(messageEcriture(chemin, raisonEcriture(fichier)));
    // The buffer starts with the BOM bytes, so they come first in the file.
    QByteArray tampon("\xEF\xBB\xBF");
    bool ecrit = true;
    // Every line ends in CR LF, and the buffer is written out at 1 MiB. After a short write,
    // `ecrit` stays false and the && skips further writes. The error is reported only at the end.
    const auto finLigne = [&] {
        tampon += "\r\n";
        if (tampon.size() > (1 << 20)) {
            ecrit = ecrit && fichier.write(tampon) == tampon.size();
            tampon.clear();
        }
    };
    const auto ligne = [&](const QStringList& champs) {
        for (qsizetype i = 0; i < champs.size(); ++i) {
            if (i > 0)
                tampon += ';';
            // Headings are never prefixed with an apostrophe.
            tampon += champCsv(champs.at(i), false).toUtf8();
        }
        finLigne();
    };
    QStringList titres;
    for (const ColonneRapport& c : tableau.colonnes)
        titres << c.titre;
    ligne(titres);
    ResultatTirage resultat = parcourirLignes(tableau, progression, [&](const QVariantList& l) {
        for (qsizetype i = 0; i < tableau.colonnes.size(); ++i) {
            if (i > 0)
                tampon += ';';
            // Numbers stay numbers; a text or a date the database holds as any text may
            // be what a user typed.
            const FormatChamp format = tableau.colonnes.at(i).format;
            // A row shorter than the columns yields an invalid QVariant from value(), which
            // renders as the report shows an absent value.
            tampon += champCsv(texteCellule(l.value(i), format),
                               format == FormatChamp::Texte || format == FormatChamp::Date)
                          .toUtf8();
        }
        finLigne();
    });
    // On cancellation or a read failure, the partial file is dropped and the result is passed back
    // as it is.
    if (resultat.fin != FinTirage::Termine) {
        fichier.cancelWriting();
        return resultat;
    }
    // The first cell holds the total text. Each later summed column takes the next sum in order,
    // and other columns stay empty. For example, columns Nom, Pop and Surface, both summed, with
    // sums 1200 and 35, give "Total: 3 communes;1200;35".
    QStringList total{tableau.total};
    qsizetype s = 0;
    for (qsizetype i = 1; i < tableau.colonnes.size(); ++i)
        total << (tableau.colonnes.at(i).somme ? QString::number(tableau.sommes.value(s++))
                                               : QString());
    ligne(total);
    // Writes whatever the last flush left in the buffer.
    ecrit = ecrit && fichier.write(tampon) == tampon.size();
    if (!ecrit) {
        // The reason is taken from the file before the write is cancelled.
        const QString raison = raisonEcriture(fichier);
        fichier.cancelWriting();
        return echec(messageEcriture(chemin, raison));
    }
    const Ecriture<> terminee = terminerEcriture(fichier);
    if (!terminee)
        return echec(messageEcriture(chemin, terminee.erreur()));
    return resultat;
}

ResultatTirage exporterClasseur(const QString& chemin, const TableauExporte& tableau,
                                const Progression& progression)
{
    // The subtitle, the headings and the total take three rows.
    if (tableau.lignes > LignesFeuille - 3)
        return echec(QStringLiteral("Le rapport compte %1 lignes: une feuille de classeur en "
                                    "tient au plus %2.")
                         .arg(tableau.lignes)
                         .arg(LignesFeuille - 3));
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
        return echec(messageEcriture(chemin, raisonEcriture(fichier)));

    // Columns per row, also the size of `largeurs`, which starts at 0 for each column.
    const int colonnes = int(tableau.colonnes.size());
    Feuille feuille(colonnes);
    QList<int> largeurs(colonnes, 0);
    // Writes the cell and widens the column to its longest line, up to 60. For example, "ab\ncdef"
    // counts 4.
    const auto texte = [&](int c, const QString& t, Feuille::Style style) {
        feuille.texte(c, t, style);
        qsizetype longueur = t.size();
        if (t.contains(u'\n')) {
            longueur = 0;
            for (const QStringView l : QStringView(t).split(u'\n'))
                longueur = qMax(longueur, l.size());
        }
        largeurs[c] = qMax(largeurs.at(c), int(qMin<qsizetype>(longueur, 60)));
    };
    // Counts the digits, plus one for a minus sign. For example, -1234 counts 5 and 7 counts 1.
    const auto nombre = [&](int c, qint64 n, Feuille::Style style) {
        feuille.nombre(c, n, style);
        int chiffres = n < 0 ? 2 : 1;
        for (qint64 v = n; v >= 10 || v <= -10; v /= 10)
            ++chiffres;
        largeurs[c] = qMax(largeurs.at(c), chiffres);
    };
    // The subtitle goes through feuille.texte directly, so its length does not widen column A.
    feuille.commencerLigne(1);
    feuille.texte(0, tableau.sousTitre);
    feuille.finirLigne();
    feuille.commencerLigne(2);
    for (int c = 0; c < colonnes; ++c)
        texte(c, tableau.colonnes.at(c).titre, Feuille::Gras);
    feuille.finirLigne();
    // Days counted as spreadsheets count them, from 30 December 1899; earlier than March
    // 1900 they count a day that never was, so such a date stays a text.
    const qint64 epoque = QDate(1899, 12, 30).toJulianDay();
    const QDate premierJour(1900, 3, 1);
    // Data starts at row 3. After the loop, `r` is the total row's number.
    qint64 r = 3;
    // Stands for the cells a short row lacks. It is declared outside the lambda, so references to
    // it stay valid.
    const QVariant absente;
    ResultatTirage resultat = parcourirLignes(tableau, progression, [&](const QVariantList& l) {
        feuille.commencerLigne(r);
        for (int c = 0; c < colonnes; ++c) {
            const ColonneRapport& colonne = tableau.colonnes.at(c);
            const QVariant& v = c < l.size() ? l.at(c) : absente;
            switch (colonne.format) {
            case FormatChamp::Date: {
                // A valid date from 1 March 1900 on becomes a serial with style Jour, its width
                // set to the 10 characters of dd/mm/yyyy. Anything else is written as the report
                // shows it.
                const QDate d = dateStockee(v);
                if (d.isValid() && d >= premierJour) {
                    feuille.nombre(c, d.toJulianDay() - epoque, Feuille::Jour);
                    largeurs[c] = qMax(largeurs.at(c), 10);
                } else {
                    texte(c, RenduRapport::texte(v, colonne.format), Feuille::Normal);
                }
                break;
            }
            case FormatChamp::Entier:
                // A null or invalid Entier leaves the cell empty. Any other value is converted
                // like a counter.
                if (v.isNull() || !v.isValid())
                    break;
                [[fallthrough]];
            case FormatChamp::Compteur:
                nombre(c, valeurCompteur(v), Feuille::Normal);
                break;
            case FormatChamp::Texte:
                texte(c, texteCellule(v, colonne.format), Feuille::Normal);
                break;
            }
        }
        feuille.finirLigne();
        ++r;
    });
    if (resultat.fin != FinTirage::Termine) {
        fichier.cancelWriting();
        return resultat;
    }
    // The total row follows the last data row. The total text is bold in column A, then each
    // summed column gets the next sum in order, bold.
    feuille.commencerLigne(r);
    feuille.texte(0, tableau.total, Feuille::Gras);
    qsizetype s = 0;
    for (int c = 0; c < colonnes; ++c) {
        if (tableau.colonnes.at(c).somme)
            nombre(c, tableau.sommes.value(s++), Feuille::Gras);
    }
    feuille.finirLigne();

    // The surrounding parts are written before the sheet, once every row is known, so the list of
    // shared strings is complete.
    ArchiveZip archive(fichier);
    // Evaluated left to right, stopping at the first failure. The archive's own error becomes the
    // message.
    if (!ecrireParties(archive, nomFeuilleClasseur(tableau.legende), feuille.partages()) || !feuille.finir(archive, largeurs) ||
        !archive.terminer()) {
        const QString raison = archive.erreur();
        fichier.cancelWriting();
        return echec(messageEcriture(chemin, raison));
    }
    // A failure to finish is reported with the path, like a write failure.
    const Ecriture<> terminee = terminerEcriture(fichier);
    if (!terminee)
        return echec(messageEcriture(chemin, terminee.erreur()));
    return resultat;
}
