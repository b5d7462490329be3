// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/rendu.h"

#include "common/enregistrement.h"
#include "data/basedonnees.h"
#include "data/dates.h"
#include "reports/pdf.h"
#include "reports/rapport.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace
{

// Layout in points.
constexpr double Marge = 36;
constexpr double HautTitre = 22;
constexpr double HautSousTitre = 16;
constexpr double Ecart = 8;
constexpr double HautEntete = 16;
constexpr double HautLigne = 12;
constexpr double HautTotal = 20;
constexpr double HautPied = 16;
constexpr double Retrait = 3; // inside a cell, on both sides

// Grey of the footer's rule.
const QColor Trait(0x80, 0x80, 0x80);
// The light band under every other row.
const QColor Bande(0xf0, 0xf0, 0xf0);

// A family that holds Latin, Greek, Cyrillic, Hebrew and Arabic letters, then one for Han
// and kana that gives each glyph to one character only (a font that also gives its glyphs
// to the Kangxi radicals makes the PDF read 日 as ⽇); Qt's font merging fills in the rest.
QFont police(int taille, bool gras)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Droid Sans Fallback")});
    // Pixel sizes on a painter counted in points: the same size on every device.
    f.setPixelSize(taille);
    f.setBold(gras);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Control characters (C0, DEL and C1) and line ends as spaces; the text is copied only
// when it holds one.
bool finDeLigne(char16_t c)
{
    // Tab, line feed and carriage return fall below 0x20; 0x2028 and 0x2029 are the Unicode line
    // and paragraph separators.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

QString uneLigne(const QString& texte)
{
    const auto debut = std::find_if(texte.cbegin(), texte.cend(),
                                    [](QChar c) { return finDeLigne(c.unicode()); });
    // No such character: the same QString is returned, sharing its data.
    if (debut == texte.cend())
        return texte;
    QString t = texte;
    // Each control character becomes one space, so "a\tb" gives "a b" and the length is kept.
    for (QChar& c : t) {
        if (finDeLigne(c.unicode()))
            c = QLatin1Char(' ');
    }
    return t;
}

// dd/mm/yyyy, without the cost of a format read each time.
QString jourMoisAnnee(const QDate& date)
{
    const int a = date.year();
    // Only years of at most four digits fit the fixed layout; others go through QDate's own
    // formatting.
    if (a < 0 || a > 9999)
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    // Each field is zero-padded: day 7 gives "07", year 987 gives "0987".
    const char16_t chiffres[10] = {
        char16_t(u'0' + date.day() / 10),  char16_t(u'0' + date.day() % 10),   u'/',
        char16_t(u'0' + date.month() / 10), char16_t(u'0' + date.month() % 10), u'/',
        char16_t(u'0' + a / 1000),          char16_t(u'0' + a / 100 % 10),      char16_t(u'0' + a / 10 % 10),
        char16_t(u'0' + a % 10)};
    return QString(reinterpret_cast<const QChar*>(chiffres), 10);
}

// A text in lines no wider than `place`: between words where it can, anywhere otherwise.
QStringList couper(const RenduRapport::Police& police, const QString& texte, double place)
{
    if (texte.isEmpty())
        return {};
    // A text that fits needs no layout at all.
    if (police.avance(texte) <= place)
        return {texte};
    QTextLayout mise(texte, police.police);
    QTextOption option;
    // Words stay whole where a line can hold them; a word wider than the line is broken inside.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mise.setTextOption(option);
    QStringList lignes;
    mise.beginLayout();
    for (QTextLine l = mise.createLine(); l.isValid(); l = mise.createLine()) {
        // The width must be set before the line's text range is known; at least one point, so a
        // zero or negative room still moves the layout forward.
        l.setLineWidth(qMax(1.0, place));
        QString morceau = texte.mid(l.textStart(), l.textLength());
        // Spaces where a line broke are trimmed, and a line left empty is dropped.
        while (!morceau.isEmpty() && morceau.back().isSpace())
            morceau.chop(1);
        if (!morceau.isEmpty())
            lignes << morceau;
    }
    mise.endLayout();
    return lignes;
}

enum class Alignement { Gauche, Droite, Centre };

} // namespace

RenduRapport::Police::Police(const QFont& f)
    : police(f)
    , lettres(f)
    , mesure(f)
    , brute(QRawFont::fromFont(f))
{
    // lettres serves for the unseen characters laid under shaped outlines, and asks Qt not to
    // shape them.
    lettres.setStyleStrategy(QFont::PreferNoShaping);
}

bool RenduRapport::Police::glyphes(QStringView texte, QVarLengthArray<quint32, 64>& glyphes,
                                   double* avance) const
{
    // Code units below 0x0590 each have a cache slot; the ellipsis, which lignesCellule appends,
    // has the slot just after them.
    constexpr char16_t Simples = 0x0590; // below: Latin, Greek, Cyrillic, Armenian
    if (!brute.isValid())
        return false;
    // The cache is sized on first use, once per Police.
    if (m_glyphes.empty())
        m_glyphes.resize(Simples + 1);
    glyphes.resize(texte.size());
    double total = 0;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const char16_t c = texte[i].unicode();
        // Any other character, a surrogate half included, sends the whole text to shaping.
        const qsizetype rang = c < Simples ? c : c == 0x2026 ? Simples : -1;
        if (rang < 0)
            return false;
        Glyphe& g = m_glyphes[std::size_t(rang)];
        // A negative advance marks a slot not yet looked up; a lookup sets it, so each character
        // is asked of Qt at most once.
        if (g.avance < 0) {
            const QChar caractere(c);
            int nombre = 1;
            // Glyph 0 and zero width are stored first, so a failed lookup is cached as "not held"
            // too.
            g.indice = 0;
            g.avance = 0;
            // A combining mark is left to shaping, which places it over its letter.
            if (!caractere.isMark() &&
                brute.glyphIndexesForChars(&caractere, 1, &g.indice, &nombre) && nombre == 1 &&
                g.indice != 0) {
                QPointF a;
                brute.advancesForGlyphIndexes(&g.indice, &a, 1, QRawFont::UseDesignMetrics);
                g.avance = a.x();
            } else {
                g.indice = 0;
            }
        }
        // A character the font does not hold sends the whole text to shaping, where font fallback
        // can find it.
        if (g.indice == 0)
            return false;
        glyphes[i] = g.indice;
        total += g.avance;
    }
    *avance = total;
    return true;
}

double RenduRapport::Police::avance(const QString& texte, bool* estSimple) const
{
    QVarLengthArray<quint32, 64> indices;
    double total = 0;
    const bool simple = glyphes(texte, indices, &total);
    if (estSimple)
        *estSimple = simple;
    // Text outside the cache is measured through Qt's text engine instead.
    return simple ? total : mesure.horizontalAdvance(texte);
}

RenduRapport::RenduRapport(const DefinitionRapport& definition, const QSizeF& taille)
    : m_definition(definition)
    , m_page(taille)
    , m_titre(police(14, true))
    , m_sousTitre(police(10, false))
    , m_entete(police(8, true))
    , m_ligne(police(8, false))
    , m_pied(police(7, false))
{
    // Each column wants room for its field's declared length in letters of average width
    // (dates and numbers in digits) and for its heading. Room left over goes to the texts;
    // room missing is taken from them, never below their headings.
    const double utile = m_page.width() - 2 * Marge;
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // The average width of a letter or digit, by which a text field's declared length becomes
    // points.
    const double moyenne = m_ligne.avance(alphabet) / alphabet.size();
    QList<double> voulue, plancher;
    double fixe = 0, plancherTextes = 0, souple = 0;
    for (const ColonneRapport& c : definition.colonnes) {
        double contenu = 0;
        switch (c.format) {
        case FormatChamp::Texte:
            contenu = c.longueur * moyenne;
            break;
        case FormatChamp::Date:
            contenu = m_ligne.avance(QStringLiteral("00/00/0000"));
            break;
        case FormatChamp::Compteur:
        case FormatChamp::Entier:
            // As many zeros as the field's declared length, at least one.
            contenu = m_ligne.avance(QString(qMax(1, c.longueur), QLatin1Char('0')));
            break;
        }
        // A heading needs its width plus the cell margin on both sides.
        const double titre = m_entete.avance(c.titre) + 2 * Retrait;
        const double v = qMax(contenu + 2 * Retrait, titre);
        voulue << v;
        // A text column may shrink down to its heading (v is never below it); other columns keep
        // their wanted width as a fixed floor.
        if (c.format == FormatChamp::Texte) {
            plancher << qMin(v, titre);
            plancherTextes += plancher.last();
            souple += v - plancher.last();
        } else {
            plancher << v;
            fixe += v;
        }
    }
    double total = 0;
    for (double v : voulue)
        total += v;
    for (qsizetype i = 0; i < voulue.size(); ++i) {
        const bool texteLibre = definition.colonnes.at(i).format == FormatChamp::Texte;
        double l = voulue.at(i);
        // Room to spare goes to the text columns in proportion to their wanted widths, or to all
        // columns when there is no text: with 500 points, a 60-point date and a 200-point text,
        // the text gets 200 + 240 = 440.
        if (total <= utile) {
            const double textes = total - fixe;
            if (textes > 0 && texteLibre)
                l += (utile - total) * voulue.at(i) / textes;
            else if (textes <= 0)
                l += (utile - total) * voulue.at(i) / total;
        } else if (utile - fixe - plancherTextes >= 0 && souple > 0) {
            // Too little room, yet enough for fixed columns and text headings: each text gives up
            // the same share of what it wants above its heading. With 500 points, 100 fixed, and
            // texts wanting 400 and 200 over headings of 50 and 100, the 250 points left give
            // 244.4 and 155.6.
            if (texteLibre)
                l = plancher.at(i) + (voulue.at(i) - plancher.at(i)) *
                                         (utile - fixe - plancherTextes) / souple;
        } else {
            // Not even the floors fit: every column shrinks by utile / total, and headings wrap to
            // the narrower cells below.
            l = voulue.at(i) * utile / total;
        }
        m_largeurs << l;
    }
    // Columns stand side by side from the left margin; m_x holds each one's left edge.
    double x = Marge;
    for (double l : m_largeurs) {
        m_x << x;
        x += l;
    }
    int lignesEntete = 1;
    for (qsizetype i = 0; i < definition.colonnes.size(); ++i) {
        m_titres << couper(m_entete, definition.colonnes.at(i).titre,
                           m_largeurs.at(i) - 2 * Retrait);
        // The tallest heading sets how many lines the heading band has, for every column.
        lignesEntete = qMax(lignesEntete, int(m_titres.last().size()));
    }
    // Each extra heading line adds one row's height to the band.
    m_hautEntete = HautEntete + (lignesEntete - 1) * HautLigne;
    // Where the first row starts: margin, title, subtitle, gap and heading band.
    m_hautLignes = Marge + HautTitre + HautSousTitre + Ecart + m_hautEntete;
    const double bas = m_page.height() - Marge - HautPied - HautTotal;
    // Rows fit between that and the room kept for total and footer, at least one: on A4 portrait
    // (841.89 points high) with one heading line, (769.89 − 98) / 12 gives 55 rows.
    m_lignesParPage = qMax(1, int(std::floor((bas - m_hautLignes) / HautLigne)));
}

QPageLayout RenduRapport::miseEnPage(const DefinitionRapport& definition)
{
    // The margins are those the renderer draws, so the page layout itself has none.
    return QPageLayout(QPageSize(QPageSize::A4), definition.orientation, QMarginsF(0, 0, 0, 0));
}

QSizeF RenduRapport::taillePapier(const QPagedPaintDevice& appareil)
{
    // The whole sheet in points, the unit the renderer lays out in.
    return appareil.pageLayout().fullRect(QPageLayout::Point).size();
}

int RenduRapport::nombrePages(qint64 lignes) const
{
    // A report without rows still has one page, with its title, headings and total.
    if (lignes <= 0)
        return 1;
    // Pages rounded up: 56 rows at 55 a page make 2; the count is held within an int.
    const qint64 pages = (lignes + m_lignesParPage - 1) / m_lignesParPage;
    return int(qMin<qint64>(pages, std::numeric_limits<int>::max()));
}

QStringList RenduRapport::lignesCellule(int colonne, const QString& texte) const
{
    // A column outside the definition has no lines.
    if (colonne < 0 || colonne >= m_definition.colonnes.size())
        return {};
    const double place = m_largeurs.at(colonne) - 2 * Retrait;
    QStringList lignes = couper(m_ligne, texte, place);
    if (lignes.size() <= m_lignesParPage)
        return lignes;
    // A row is at most a page: the page's last line ends with an ellipsis for the rest.
    lignes.resize(m_lignesParPage);
    QString& derniere = lignes.last();
    const QString points(QChar(0x2026));
    // Characters come off the end until the ellipsis fits; a surrogate pair goes as a whole, so no
    // half character stays.
    while (!derniere.isEmpty() && m_ligne.avance(derniere + points) > place) {
        derniere.chop(derniere.size() > 1 && derniere.back().isLowSurrogate() ? 2 : 1);
    }
    // A last line emptied by the loop still gets the ellipsis.
    derniere += points;
    return lignes;
}

int RenduRapport::hauteur(const QVariantList& ligne) const
{
    // At least one line, even for a row of empty cells, and at most a page.
    int h = 1;
    for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
        // A row with fewer values than columns has its remaining cells empty.
        const QString t =
            texte(i < ligne.size() ? ligne.at(i) : QVariant(), m_definition.colonnes.at(i).format);
        h = qMax(h, int(lignesCellule(int(i), t).size()));
    }
    return qMin(h, m_lignesParPage);
}

QString RenduRapport::texte(const QVariant& valeur, FormatChamp format)
{
    // A missing counter reads 0; any other missing value is an empty cell.
    if (!valeur.isValid() || valeur.isNull())
        return format == FormatChamp::Compteur ? QStringLiteral("0") : QString();
    switch (format) {
    case FormatChamp::Texte:
        // Texts are flattened to one line, so only couper decides where a cell's lines break.
        return uneLigne(valeur.toString());
    case FormatChamp::Compteur:
    case FormatChamp::Entier:
        return QString::number(valeurCompteur(valeur));
    case FormatChamp::Date: {
        const QDate date = dateStockee(valeur);
        // A stored value that is not a valid date is shown as it stands.
        return date.isValid() ? jourMoisAnnee(date) : uneLigne(valeur.toString());
    }
    }
    return {};
}

namespace
{

// A page on a painter. The texts of a page in one font are gathered into one run of
// glyphs: a page costs one text object per font instead of hundreds. A text the font does
// not hold, or of a script that needs shaping, is drawn on its own through the text engine
// (font fallback, bidirectional text, joining).
class TracePeintre : public RenduRapport::Trace
{
public:
    explicit TracePeintre(QPainter& p) : m_p(p) {}

    void texte(const RenduRapport::Police& police, const QString& texte,
               const QPointF& origine) override
    {
        QVarLengthArray<quint32, 64> glyphes;
        double avance = 0;
        // Text outside the cache, or with a glyph the font lacks, is drawn at once rather than
        // batched.
        if (!police.glyphes(texte, glyphes, &avance)) {
            // Shaped (joined letters, right to left) and drawn as outlines; the characters
            // themselves lie under them, unseen, so that a PDF's text reads back as
            // written and not as the presentation forms a shaped glyph maps to.
            QPainterPath trace;
            trace.addText(origine, police.police, texte);
            m_p.fillPath(trace, Qt::black);
            m_p.setPen(QColor(0, 0, 0, 0));
            m_p.setFont(police.lettres);
            m_p.drawText(origine, texte);
            return;
        }
        // One batch per Police, keyed by its address, so each Police must outlive the page.
        Lot& lot = m_lots[&police];
        QVarLengthArray<QPointF, 64> avances(glyphes.size());
        police.brute.advancesForGlyphIndexes(glyphes.constData(), avances.data(),
                                             int(glyphes.size()), QRawFont::UseDesignMetrics);
        // Glyphs follow one another from the origin by their design advances, as glyphes()
        // measured them.
        double x = origine.x();
        for (qsizetype i = 0; i < glyphes.size(); ++i) {
            lot.glyphes.append(glyphes.at(i));
            lot.positions.append(QPointF(x, origine.y()));
            x += avances.at(i).x();
        }
    }

    void fond(const QRectF& zone, const QColor& couleur) override { m_p.fillRect(zone, couleur); }

    void trait(const QPointF& a, const QPointF& b, double epaisseur,
               const QColor& couleur) override
    {
        m_p.setPen(QPen(couleur, epaisseur));
        m_p.drawLine(a, b);
    }

    // The texts gathered, above everything else of the page.
    void finir()
    {
        // Each font's batch is drawn as one glyph run, after everything else the page drew.
        for (auto l = m_lots.cbegin(); l != m_lots.cend(); ++l) {
            QGlyphRun run;
            run.setRawFont(l.key()->brute);
            run.setGlyphIndexes(l->glyphes);
            run.setPositions(l->positions);
            m_p.setPen(Qt::black);
            // Positions are already absolute, so the run is drawn from the origin.
            m_p.drawGlyphRun(QPointF(0, 0), run);
        }
        // Cleared so the next page starts without this one's glyphs.
        m_lots.clear();
    }

private:
    struct Lot {
        QList<quint32> glyphes;
        QList<QPointF> positions;
    };
    QPainter& m_p;
    QHash<const RenduRapport::Police*, Lot> m_lots;
};

// A page in a PDF file: texts in the fonts' own glyphs where they need no shaping, and
// otherwise shaped once (cached: dates, names and headings come back) into outlines, the
// characters laid under them unseen.
class TracePdf : public RenduRapport::Trace
{
public:
    explicit TracePdf(DocumentPdf& pdf) : m_pdf(pdf) {}

    void texte(const RenduRapport::Police& police, const QString& texte,
               const QPointF& origine) override
    {
        // The pixel size is in points here, since the page is laid out in points.
        const double taille = police.police.pixelSize();
        QVarLengthArray<quint32, 64> glyphes;
        double avance = 0;
        // The font's own glyphs are written as they are; when the cache or the document turns the
        // text down, it is shaped instead.
        if (police.glyphes(texte, glyphes, &avance) &&
            m_pdf.glyphes(numero(police), taille, glyphes.constData(), texte.constData(),
                          int(glyphes.size()), origine))
            return;
        // The outline is drawn as a form the document keeps, then the characters are laid under it
        // at the same origin.
        const Faconne& f = faconner(police, texte);
        m_pdf.dessinerForme(f.forme, origine);
        m_pdf.caracteres(f.caracteres, taille, origine);
    }

    void fond(const QRectF& zone, const QColor& couleur) override { m_pdf.fond(zone, couleur); }

    void trait(const QPointF& a, const QPointF& b, double epaisseur,
               const QColor& couleur) override
    {
        m_pdf.trait(a, b, epaisseur, couleur);
    }

private:
    struct Faconne {
        // -1 stands for a text with nothing to draw.
        int forme = -1;
        QList<DocumentPdf::Caractere> caracteres;
    };

    int numero(const RenduRapport::Police& police)
    {
        // Each Police is registered with the document once, the first time a text uses it.
        auto p = m_polices.constFind(&police);
        if (p == m_polices.cend())
            p = m_polices.insert(&police, m_pdf.police(police.brute));
        return p.value();
    }

    const Faconne& faconner(const RenduRapport::Police& police, const QString& texte)
    {
        // A text is shaped once per Police; the reference returned is used by texte before any
        // later call can change the hash.
        const QPair<const void*, QString> cle(&police, texte);
        const auto trouve = m_faconnes.constFind(cle);
        if (trouve != m_faconnes.cend())
            return trouve.value();
        // Past 4096 texts the cache starts over instead of growing with the report.
        if (m_faconnes.size() >= 4096)
            m_faconnes.clear();
        QTextLayout mise(texte, police.police);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::NoWrap);
        // As a painter path lays a text out (QPainterPath::addText), from its first letter.
        option.setTextDirection(texte.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        mise.setTextOption(option);
        mise.beginLayout();
        QTextLine ligne = mise.createLine();
        if (ligne.isValid()) {
            // One unbroken line wide enough for any cell, at the layout's origin.
            ligne.setLineWidth(1e6);
            ligne.setPosition(QPointF(0, 0));
        }
        mise.endLayout();
        Faconne f;
        // A layout without a line gives an empty Faconne, cached like any other.
        if (!ligne.isValid())
            return *m_faconnes.insert(cle, f);
        QPainterPath trace;
        // Winding fill, so glyphs that overlap, such as a mark over its letter, do not cut holes
        // in each other.
        trace.setFillRule(Qt::WindingFill);
        // Glyph positions count from the line's top; lifting them by the ascent puts the outline's
        // origin on the baseline, where texte's origin lies.
        const double base = ligne.ascent();
        const QList<QGlyphRun> runs = mise.glyphRuns();
        for (const QGlyphRun& run : runs) {
            const QRawFont brute = run.rawFont();
            const QList<quint32> indices = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indices.size() && i < positions.size(); ++i)
                trace.addPath(brute.pathForGlyph(indices.at(i))
                                  .translated(positions.at(i).x(), positions.at(i).y() - base));
        }
        if (!trace.isEmpty())
            f.forme = m_pdf.forme(trace);
        // Each character over its glyphs; characters that share glyphs (a ligature, a
        // letter and its marks) share their width.
        struct Place {
            char32_t code;
            double gauche, droite;
            bool versLaGauche;
        };
        QList<Place> places;
        for (qsizetype i = 0; i < texte.size();) {
            // A surrogate pair is one character; a lone surrogate stands on its own.
            const qsizetype n = texte.at(i).isHighSurrogate() && i + 1 < texte.size() &&
                                        texte.at(i + 1).isLowSurrogate()
                                    ? 2
                                    : 1;
            const char32_t code = n == 2 ? QChar::surrogateToUcs4(texte.at(i), texte.at(i + 1))
                                         : texte.at(i).unicode();
            double gauche = std::numeric_limits<double>::max(), droite = -gauche;
            // The glyphs of this character alone give its left and right edges, across every run
            // they fall in.
            for (const QGlyphRun& run : mise.glyphRuns(int(i), int(n))) {
                const QList<quint32> indices = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                QVarLengthArray<QPointF, 16> avances(indices.size());
                run.rawFont().advancesForGlyphIndexes(indices.constData(), avances.data(),
                                                      int(indices.size()));
                for (qsizetype k = 0; k < indices.size() && k < positions.size(); ++k) {
                    gauche = qMin(gauche, positions.at(k).x());
                    droite = qMax(droite, positions.at(k).x() + avances.at(k).x());
                }
            }
            const QChar::Direction sens = QChar::direction(code);
            // A character without a glyph of its own (empty bounds) gets no place.
            if (gauche <= droite)
                places.append({code, gauche, droite,
                               sens == QChar::DirR || sens == QChar::DirAL});
            i += n;
        }
        // Neighbours with the same edges form one cluster and split its width evenly: a ligature
        // spanning 10 to 20 puts its first letter at 10 and the second at 15, each 5 wide.
        for (qsizetype i = 0; i < places.size();) {
            qsizetype fin = i + 1;
            while (fin < places.size() && places.at(fin).gauche == places.at(i).gauche &&
                   places.at(fin).droite == places.at(i).droite)
                ++fin;
            const double part = (places.at(i).droite - places.at(i).gauche) / double(fin - i);
            for (qsizetype k = i; k < fin; ++k) {
                const double rang = double(k - i);
                // Right-to-left characters fill the cluster from its right edge: two sharing 30 to
                // 40 are set at 35 and 30.
                const double x = places.at(k).versLaGauche ? places.at(k).droite - (rang + 1) * part
                                                           : places.at(k).gauche + rang * part;
                f.caracteres.append({places.at(k).code, x, part});
            }
            i = fin;
        }
        // Sorted left to right as they lie on the page; equal positions keep the text's order.
        std::stable_sort(f.caracteres.begin(), f.caracteres.end(),
                         [](const DocumentPdf::Caractere& x, const DocumentPdf::Caractere& y) {
                             return x.x < y.x;
                         });
        return *m_faconnes.insert(cle, f);
    }

    DocumentPdf& m_pdf;
    QHash<const RenduRapport::Police*, int> m_polices;
    QHash<QPair<const void*, QString>, Faconne> m_faconnes;
};

// A text within a cell of `largeur` at `x`, aligned inside its margins.
void poser(RenduRapport::Trace& t, const RenduRapport::Police& police, const QString& texte,
           double x, double largeur, double base, Alignement alignement)
{
    // An empty cell draws nothing.
    if (texte.isEmpty())
        return;
    const double place = largeur - 2 * Retrait;
    double position = x + Retrait;
    // Left needs no measure; right and centre use the text's width. In a cell at 100, 50 wide, a
    // text 20 wide goes to 127 on the right and 115 centred.
    if (alignement != Alignement::Gauche) {
        const double total = police.avance(texte);
        position = alignement == Alignement::Droite ? x + Retrait + place - total
                                                    : x + Retrait + (place - total) / 2;
    }
    t.texte(police, texte, QPointF(position, base));
}

Alignement alignement(const ColonneRapport& c)
{
    // Numbers to the right; texts and dates to the left.
    return c.format == FormatChamp::Compteur || c.format == FormatChamp::Entier
               ? Alignement::Droite
               : Alignement::Gauche;
}

} // namespace

void RenduRapport::dessiner(QPainter& p, int numero, int nombrePages,
                            const LignesRapport& lignes, const TotauxRapport* totaux,
                            const QString& sousTitre, const QDate& date) const
{
    // The painter's state is saved so the render hints do not outlive the page.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    TracePeintre trace(p);
    dessiner(trace, numero, nombrePages, lignes, totaux, sousTitre, date);
    // The batched glyphs go on last, over the bands and rules.
    trace.finir();
    p.restore();
}

void RenduRapport::dessiner(Trace& t, int numero, int nombrePages, const LignesRapport& lignes,
                            const TotauxRapport* totaux, const QString& sousTitre,
                            const QDate& date) const
{
    const double gauche = Marge;
    const double droite = m_page.width() - Marge;
    const double largeur = droite - gauche;

    // Title and subtitle, centred.
    poser(t, m_titre, m_titre.mesure.elidedText(m_definition.legende, Qt::ElideRight, largeur),
          gauche - Retrait, largeur + 2 * Retrait,
          Marge + (HautTitre - m_titre.mesure.height()) / 2 + m_titre.mesure.ascent(),
          Alignement::Centre);
    // Flattened to one line and, like the title, elided to the width between margins; widening the
    // cell by Retrait on each side gives its text that full width.
    poser(t, m_sousTitre,
          m_sousTitre.mesure.elidedText(uneLigne(sousTitre), Qt::ElideRight, largeur),
          gauche - Retrait, largeur + 2 * Retrait,
          Marge + HautTitre + (HautSousTitre - m_sousTitre.mesure.height()) / 2 +
              m_sousTitre.mesure.ascent(),
          Alignement::Centre);

    // Column headings, on as many lines as the narrowest needs.
    const double hautEntete = Marge + HautTitre + HautSousTitre + Ecart;
    // The first heading line is centred in a HautEntete band; further lines follow one row's
    // height lower.
    const double baseEntete =
        hautEntete + (HautEntete - m_entete.mesure.height()) / 2 + m_entete.mesure.ascent();
    for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
        const QStringList& morceaux = m_titres.at(i);
        for (qsizetype k = 0; k < morceaux.size(); ++k)
            poser(t, m_entete, morceaux.at(k), m_x.at(i), m_largeurs.at(i),
                  baseEntete + k * HautLigne, alignement(m_definition.colonnes.at(i)));
    }
    // The rule lies just above the first row.
    t.trait(QPointF(gauche, m_hautLignes - 1), QPointF(droite, m_hautLignes - 1), 0.8, Qt::black);

    // Rows, every other one on a light band; a row is as tall as its tallest cell.
    const double decalageBase =
        (HautLigne - m_ligne.mesure.height()) / 2 + m_ligne.mesure.ascent();
    // y walks down the page; occupees counts the lines used so far.
    double y = m_hautLignes;
    int occupees = 0;
    QList<QStringList> morceaux;
    for (qsizetype r = 0; r < lignes.size(); ++r) {
        const QVariantList& ligne = lignes.at(r);
        morceaux.clear();
        int h = 1;
        for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
            morceaux << lignesCellule(int(i), texte(i < ligne.size() ? ligne.at(i) : QVariant(),
                                                    m_definition.colonnes.at(i).format));
            h = qMax(h, int(morceaux.last().size()));
        }
        // A row taller than a page is cut to a page, as lignesCellule already cut its cells.
        h = qMin(h, m_lignesParPage);
        // A row that does not fit ends the page unless it is the first, which always goes in;
        // PaginationRapport::mesurer breaks by the same rule, so the rows handed for a page fit
        // it.
        if (occupees > 0 && occupees + h > m_lignesParPage)
            break;
        // Bands fall on the second, fourth and later rows, counted from each page's first.
        if (r % 2 == 1)
            t.fond(QRectF(gauche, y, largeur, h * HautLigne), Bande);
        for (qsizetype i = 0; i < morceaux.size(); ++i) {
            const QStringList& m = morceaux.at(i);
            // No cell draws more lines than the row's height.
            for (qsizetype k = 0; k < qMin<qsizetype>(m.size(), h); ++k)
                poser(t, m_ligne, m.at(k), m_x.at(i), m_largeurs.at(i),
                      y + k * HautLigne + decalageBase, alignement(m_definition.colonnes.at(i)));
        }
        y += h * HautLigne;
        occupees += h;
    }

    // The total line: the number of rows, and the sums under their columns.
    if (totaux) {
        // The total line starts two points below the last row.
        const double yTotal = y + 2;
        t.trait(QPointF(gauche, yTotal), QPointF(droite, yTotal), 0.8, Qt::black);
        const double base = yTotal + 3 + decalageBase;
        // The label may run up to the first summed column, or across the page when nothing is
        // summed.
        double placeEtiquette = largeur;
        for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
            if (m_definition.colonnes.at(i).somme) {
                placeEtiquette = m_x.at(i) - gauche;
                break;
            }
        }
        poser(t, m_entete, QStringLiteral("Total: ") + m_definition.nombre(totaux->lignes),
              gauche, placeEtiquette, base, Alignement::Gauche);
        qsizetype s = 0;
        for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
            if (!m_definition.colonnes.at(i).somme)
                continue;
            // Sums come in the order of the summed columns; one not given shows as 0.
            const qint64 somme = s < totaux->sommes.size() ? totaux->sommes.at(s) : 0;
            ++s;
            poser(t, m_entete, QString::number(somme), m_x.at(i), m_largeurs.at(i), base,
                  Alignement::Droite);
        }
    }

    // Footer.
    const double hautPied = m_page.height() - Marge - HautPied;
    t.trait(QPointF(gauche, hautPied), QPointF(droite, hautPied), 0.5, Trait);
    // The footer text is centred below the rule, past two points of space.
    const double basPied =
        hautPied + 2 + (HautPied - 2 - m_pied.mesure.height()) / 2 + m_pied.mesure.ascent();
    poser(t, m_pied, QStringLiteral("Imprimé le ") + date.toString(QStringLiteral("dd/MM/yyyy")),
          gauche - Retrait, largeur + 2 * Retrait, basPied, Alignement::Gauche);
    // Without a page count (nombrePages of 0 or less) only the page number shows.
    poser(t, m_pied,
          nombrePages > 0 ? QStringLiteral("Page %1 / %2").arg(numero).arg(nombrePages)
                          : QStringLiteral("Page %1").arg(numero),
          gauche - Retrait, largeur + 2 * Retrait, basPied, Alignement::Droite);
}

PaginationRapport::PaginationRapport(const RenduRapport& rendu, Rapport& rapport)
    : m_rendu(rendu)
    , m_rapport(rapport)
{
}

void PaginationRapport::recommencer()
{
    // Page 1 always starts at row 0; each later entry is the row that opens a page.
    m_debuts = {0};
    m_mesurees = 0;
    m_occupees = 0;
    m_complete = false;
    m_erreur.clear();
}

int PaginationRapport::pagesConnues() const
{
    // Until the walk completes, the last entry opens a page still filling and is not counted: {0,
    // 55} gives 1 page known, or 2 once complete.
    return int(m_complete ? m_debuts.size() : m_debuts.size() - 1);
}

qint64 PaginationRapport::debut(int page) const
{
    // A page outside the known ones is clamped to the nearest known one.
    return m_debuts.value(qBound(1, page, int(m_debuts.size())) - 1);
}

int PaginationRapport::lignes(int page) const
{
    if (page < 1 || page > m_debuts.size())
        return 0;
    // The last known page ends at the rows measured so far.
    const qint64 fin = page < m_debuts.size() ? m_debuts.at(page) : m_mesurees;
    return int(fin - m_debuts.at(page - 1));
}

bool PaginationRapport::jusqua(int page)
{
    // As many rows as it takes to know `page`.
    return mesurer(std::numeric_limits<qint64>::max(), page);
}

bool PaginationRapport::avancer(int lignes)
{
    // At most `lignes` more rows, whatever the pages.
    return mesurer(lignes, std::numeric_limits<int>::max());
}

bool PaginationRapport::mesurer(qint64 lignesMax, int pageVoulue)
{
    // An error once met stays until recommencer.
    if (!m_erreur.isEmpty())
        return false;
    if (m_complete || pagesConnues() >= pageVoulue || lignesMax <= 0)
        return true;
    const qint64 total = m_rapport.totaux().lignes;
    // The walk resumes at the first row not yet measured.
    std::unique_ptr<ParcoursRapport> parcours = m_rapport.parcourir(m_mesurees);
    // A page holds at most lignesParPage rows, so a read of one more either crosses a page break
    // or ends the report.
    const int paquet = m_rendu.lignesParPage() + 1;
    qint64 lues = 0;
    while (!m_complete && pagesConnues() < pageVoulue && lues < lignesMax) {
        const Lecture<LignesRapport> suite =
            parcours->suivantes(int(qMin<qint64>(paquet, lignesMax - lues)));
        if (!suite.reussie()) {
            m_erreur = suite.erreur();
            return false;
        }
        for (const QVariantList& ligne : suite.valeur()) {
            const int h = m_rendu.hauteur(ligne);
            // The rule of dessiner: a row that would overflow opens a new page, unless the current
            // page is empty.
            if (m_occupees > 0 && m_occupees + h > m_rendu.lignesParPage()) {
                m_debuts << m_mesurees;
                m_occupees = 0;
            }
            m_occupees += h;
            ++m_mesurees;
        }
        lues += suite->size();
        // An empty read, or reaching the row count of the totals, ends the report.
        if (suite->isEmpty() || m_mesurees >= total)
            m_complete = true;
    }
    return true;
}

namespace
{

// Pages `premiere` to `derniere` (from 1, kept within the report) handed in turn to
// `page` (number, pages in all, rows), which answers an error message or nothing.
ResultatTirage parcourirPages(const RenduRapport& rendu, Rapport& rapport, int premiere,
                              int derniere, const Progression& progression,
                              const std::function<QString(int, int, const LignesRapport&)>& page,
                              const std::function<bool()>& commencer = {})
{
    ResultatTirage resultat;
    PaginationRapport pagination(rendu, rapport);
    // Every page is measured first, since the page count is printed on each page.
    if (!pagination.toutes()) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = pagination.erreur();
        return resultat;
    }
    const int pages = pagination.pagesConnues();
    // Kept within the report: asked for 0 to 99 of a 3-page report, pages 1 to 3 are done and
    // aFaire is 3.
    premiere = qBound(1, premiere, pages);
    derniere = qBound(premiere, derniere, pages);
    const int aFaire = derniere - premiere + 1;
    // commencer runs only after pagination succeeded, before the first page; its refusal fails
    // without a message of its own.
    if (commencer && !commencer()) {
        resultat.fin = FinTirage::Echec;
        return resultat;
    }
    // One cursor from the first page's start; each page reads exactly its own rows, so the cursor
    // meets the next page's start.
    std::unique_ptr<ParcoursRapport> parcours = rapport.parcourir(pagination.debut(premiere));
    for (int numero = premiere; numero <= derniere; ++numero) {
        const Lecture<LignesRapport> lignes = parcours->suivantes(pagination.lignes(numero));
        if (!lignes.reussie()) {
            resultat.fin = FinTirage::Echec;
            resultat.erreur = lignes.erreur();
            break;
        }
        const QString erreur = page(numero, pages, lignes.valeur());
        if (!erreur.isEmpty()) {
            resultat.fin = FinTirage::Echec;
            resultat.erreur = erreur;
            break;
        }
        ++resultat.pages;
        // The progression is optional; its false stops after the current page, which still counts.
        if (progression && !progression(resultat.pages, aFaire)) {
            resultat.fin = FinTirage::Annule;
            break;
        }
    }
    return resultat;
}

QString messageEcriture(const QString& chemin, const QString& raison)
{
    return QStringLiteral("Le fichier %1 ne peut pas être écrit: %2")
        .arg(QDir::toNativeSeparators(chemin), raison);
}

} // namespace

ResultatTirage tirerRapport(QPagedPaintDevice& appareil, Rapport& rapport, int premiere,
                            int derniere, const QDate& date, const Progression& progression)
{
    const RenduRapport rendu(rapport.definition(), RenduRapport::taillePapier(appareil));
    QPainter p;
    // The renderer draws in points; the painter is scaled to the device's dots: at 300 dpi, 300 /
    // 72 ≈ 4.17.
    const double echelleX = appareil.logicalDpiX() / 72.0;
    const double echelleY = appareil.logicalDpiY() / 72.0;
    int premierePage = 0;
    ResultatTirage resultat = parcourirPages(
        rendu, rapport, premiere, derniere, progression,
        [&](int numero, int pages, const LignesRapport& lignes) {
            // begin() already opened the first page; only the following ones need newPage().
            if (premierePage == 0)
                premierePage = numero;
            else if (!appareil.newPage())
                return QStringLiteral("Une nouvelle page ne peut pas être commencée.");
            p.save();
            p.scale(echelleX, echelleY);
            // Only the last page carries the totals.
            rendu.dessiner(p, numero, pages, lignes,
                           numero == pages ? &rapport.totaux() : nullptr, rapport.sousTitre(),
                           date);
            p.restore();
            return QString();
        },
        [&p, &appareil] { return p.begin(&appareil); });
    // A failure with the painter never active and no message means begin() itself failed.
    if (resultat.fin == FinTirage::Echec && !p.isActive() && resultat.erreur.isEmpty()) {
        resultat.erreur = QStringLiteral("L'impression du rapport ne peut pas commencer.");
        return resultat;
    }
    // Ending the painter is checked only for a finished run; a cancel or an earlier error keeps
    // its own result.
    if (p.isActive() && !p.end() && resultat.fin == FinTirage::Termine) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = QStringLiteral("L'impression du rapport n'a pas pu être terminée.");
    }
    return resultat;
}

ResultatTirage exporterPdf(const QString& chemin, Rapport& rapport, const QDate& date,
                           const Progression& progression)
{
    ResultatTirage resultat;
    // QSaveFile replaces the target only on commit, so a failed or cancelled export leaves any
    // file there as it was.
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly)) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = messageEcriture(chemin, raisonEcriture(fichier));
        return resultat;
    }
    const DefinitionRapport& definition = rapport.definition();
    // A4 in the definition's orientation, independent of any printer.
    const QSizeF papier = RenduRapport::miseEnPage(definition).fullRect(QPageLayout::Point).size();
    const RenduRapport rendu(definition, papier);
    DocumentPdf pdf(fichier, rendu.taillePage(), definition.legende, QStringLiteral("PLANORAMA"));
    TracePdf trace(pdf);
    // Every page, from the first to the last, as parcourirPages clamps the range.
    resultat = parcourirPages(rendu, rapport, 1, std::numeric_limits<int>::max(), progression,
                              [&](int numero, int pages, const LignesRapport& lignes) {
                                  pdf.commencerPage();
                                  rendu.dessiner(trace, numero, pages, lignes,
                                                 numero == pages ? &rapport.totaux() : nullptr,
                                                 rapport.sousTitre(), date);
                                  return pdf.finirPage() ? QString()
                                                         : messageEcriture(chemin, pdf.erreur());
                              });
    // The document is closed only after every page succeeded.
    if (resultat.fin == FinTirage::Termine && !pdf.terminer()) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = messageEcriture(chemin, pdf.erreur());
    }
    // Cancelled or failed: the output written so far is dropped.
    if (resultat.fin != FinTirage::Termine) {
        fichier.cancelWriting();
        return resultat;
    }
    // Commits the file; a failure here still fails the export.
    const Ecriture<> ecrit = terminerEcriture(fichier);
    if (!ecrit) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = messageEcriture(chemin, ecrit.erreur());
    }
    return resultat;
}
