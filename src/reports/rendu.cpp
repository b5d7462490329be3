// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/rendu.h"

#include "common/enregistrement.h"
#include "data/basedonnees.h"
#include "data/dates.h"
#include "reports/rapport.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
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

const QColor Trait(0x80, 0x80, 0x80);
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
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

QString uneLigne(const QString& texte)
{
    const auto debut = std::find_if(texte.cbegin(), texte.cend(),
                                    [](QChar c) { return finDeLigne(c.unicode()); });
    if (debut == texte.cend())
        return texte;
    QString t = texte;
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
    if (a < 0 || a > 9999)
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    const char16_t chiffres[10] = {
        char16_t(u'0' + date.day() / 10),  char16_t(u'0' + date.day() % 10),   u'/',
        char16_t(u'0' + date.month() / 10), char16_t(u'0' + date.month() % 10), u'/',
        char16_t(u'0' + a / 1000),          char16_t(u'0' + a / 100 % 10),      char16_t(u'0' + a / 10 % 10),
        char16_t(u'0' + a % 10)};
    return QString(reinterpret_cast<const QChar*>(chiffres), 10);
}

// The text up to the field's declared length; an ellipsis stands for the rest.
QString limiter(const QString& texte, int longueur)
{
    if (longueur <= 0 || texte.size() <= longueur)
        return texte;
    qsizetype n = longueur;
    if (texte.at(n - 1).isHighSurrogate())
        --n;
    return texte.left(n) + QChar(0x2026);
}

// Latin, Greek, Cyrillic and Armenian letters, with their accents, need no shaping.
bool simple(const QString& texte)
{
    for (const QChar c : texte) {
        if (c.unicode() >= 0x0590 && c.unicode() != 0x2026)
            return false;
    }
    return true;
}

// A text in lines no wider than `place`: between words where it can, anywhere otherwise.
QStringList couper(const RenduRapport::Police& police, const QString& texte, double place)
{
    if (texte.isEmpty())
        return {};
    if (police.avance(texte) <= place)
        return {texte};
    QTextLayout mise(texte, police.police);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mise.setTextOption(option);
    QStringList lignes;
    mise.beginLayout();
    for (QTextLine l = mise.createLine(); l.isValid(); l = mise.createLine()) {
        l.setLineWidth(qMax(1.0, place));
        QString morceau = texte.mid(l.textStart(), l.textLength());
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
    lettres.setStyleStrategy(QFont::PreferNoShaping);
}

double RenduRapport::Police::avance(const QString& texte, bool* estSimple) const
{
    if (estSimple)
        *estSimple = false;
    if (simple(texte) && brute.isValid()) {
        QVarLengthArray<quint32, 128> glyphes(texte.size() + 1);
        int nombre = int(glyphes.size());
        if (brute.glyphIndexesForChars(texte.constData(), int(texte.size()), glyphes.data(),
                                       &nombre) &&
            std::find(glyphes.begin(), glyphes.begin() + nombre, 0u) ==
                glyphes.begin() + nombre) {
            QVarLengthArray<QPointF, 128> avances(nombre);
            brute.advancesForGlyphIndexes(glyphes.data(), avances.data(), nombre,
                                          QRawFont::UseDesignMetrics);
            double total = 0;
            for (const QPointF& a : avances)
                total += a.x();
            if (estSimple)
                *estSimple = true;
            return total;
        }
    }
    return mesure.horizontalAdvance(texte);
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
            contenu = m_ligne.avance(QString(qMax(1, c.longueur), QLatin1Char('0')));
            break;
        }
        const double titre = m_entete.avance(c.titre) + 2 * Retrait;
        const double v = qMax(contenu + 2 * Retrait, titre);
        voulue << v;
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
        if (total <= utile) {
            const double textes = total - fixe;
            if (textes > 0 && texteLibre)
                l += (utile - total) * voulue.at(i) / textes;
            else if (textes <= 0)
                l += (utile - total) * voulue.at(i) / total;
        } else if (utile - fixe - plancherTextes >= 0 && souple > 0) {
            if (texteLibre)
                l = plancher.at(i) + (voulue.at(i) - plancher.at(i)) *
                                         (utile - fixe - plancherTextes) / souple;
        } else {
            l = voulue.at(i) * utile / total;
        }
        m_largeurs << l;
    }
    double x = Marge;
    for (double l : m_largeurs) {
        m_x << x;
        x += l;
    }
    int lignesEntete = 1;
    for (qsizetype i = 0; i < definition.colonnes.size(); ++i) {
        m_titres << couper(m_entete, definition.colonnes.at(i).titre,
                           m_largeurs.at(i) - 2 * Retrait);
        lignesEntete = qMax(lignesEntete, int(m_titres.last().size()));
    }
    m_hautEntete = HautEntete + (lignesEntete - 1) * HautLigne;
    m_hautLignes = Marge + HautTitre + HautSousTitre + Ecart + m_hautEntete;
    const double bas = m_page.height() - Marge - HautPied - HautTotal;
    m_lignesParPage = qMax(1, int(std::floor((bas - m_hautLignes) / HautLigne)));
}

QPageLayout RenduRapport::miseEnPage(const DefinitionRapport& definition)
{
    return QPageLayout(QPageSize(QPageSize::A4), definition.orientation, QMarginsF(0, 0, 0, 0));
}

QSizeF RenduRapport::taillePapier(const QPagedPaintDevice& appareil)
{
    return appareil.pageLayout().fullRect(QPageLayout::Point).size();
}

int RenduRapport::nombrePages(qint64 lignes) const
{
    if (lignes <= 0)
        return 1;
    const qint64 pages = (lignes + m_lignesParPage - 1) / m_lignesParPage;
    return int(qMin<qint64>(pages, std::numeric_limits<int>::max()));
}

QStringList RenduRapport::lignesCellule(int colonne, const QString& texte) const
{
    if (colonne < 0 || colonne >= m_definition.colonnes.size())
        return {};
    return couper(m_ligne, limiter(texte, m_definition.colonnes.at(colonne).longueur),
                  m_largeurs.at(colonne) - 2 * Retrait);
}

int RenduRapport::hauteur(const QVariantList& ligne) const
{
    int h = 1;
    for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
        const QString t =
            texte(i < ligne.size() ? ligne.at(i) : QVariant(), m_definition.colonnes.at(i).format);
        h = qMax(h, int(lignesCellule(int(i), t).size()));
    }
    return qMin(h, m_lignesParPage);
}

QString RenduRapport::texte(const QVariant& valeur, FormatChamp format)
{
    if (!valeur.isValid() || valeur.isNull())
        return format == FormatChamp::Compteur ? QStringLiteral("0") : QString();
    switch (format) {
    case FormatChamp::Texte:
        return uneLigne(valeur.toString());
    case FormatChamp::Compteur:
    case FormatChamp::Entier:
        return QString::number(valeurCompteur(valeur));
    case FormatChamp::Date: {
        const QDate date = dateStockee(valeur);
        return date.isValid() ? jourMoisAnnee(date) : uneLigne(valeur.toString());
    }
    }
    return {};
}

namespace
{

// The texts of a page in one font, gathered into one run of glyphs: a page costs one
// text object instead of hundreds, on the screen as in a PDF file. A text the font does
// not hold, or of a script that needs shaping, is drawn on its own through the text
// engine (font fallback, bidirectional text, joining). Texts come already broken into
// lines that fit.
class Lot
{
public:
    explicit Lot(const RenduRapport::Police& police) : m_police(police) {}

    void ajouter(QPainter& p, const QString& texte, double x, double largeur, double base,
                 Alignement alignement)
    {
        if (texte.isEmpty())
            return;
        const double place = largeur - 2 * Retrait;
        bool estSimple = false;
        const double total = m_police.avance(texte, &estSimple);
        double position = x + Retrait;
        if (alignement == Alignement::Droite)
            position = x + Retrait + place - total;
        else if (alignement == Alignement::Centre)
            position = x + Retrait + (place - total) / 2;
        if (!estSimple) {
            // Shaped (joined letters, right to left) and drawn as outlines; the characters
            // themselves lie under them, unseen, so that the PDF's text reads back as
            // written and not as the presentation forms a shaped glyph maps to.
            QPainterPath trace;
            trace.addText(QPointF(position, base), m_police.police, texte);
            p.fillPath(trace, p.pen().color());
            const QPen plume = p.pen();
            p.setPen(QColor(0, 0, 0, 0));
            p.setFont(m_police.lettres);
            p.drawText(QPointF(position, base), texte);
            p.setPen(plume);
            return;
        }
        const qsizetype debut = m_glyphes.size();
        m_glyphes.resize(debut + texte.size() + 1);
        int nombre = int(texte.size() + 1);
        m_police.brute.glyphIndexesForChars(texte.constData(), int(texte.size()),
                                            m_glyphes.data() + debut, &nombre);
        m_glyphes.resize(debut + nombre);
        QVarLengthArray<QPointF, 128> avances(nombre);
        m_police.brute.advancesForGlyphIndexes(m_glyphes.constData() + debut, avances.data(),
                                               nombre, QRawFont::UseDesignMetrics);
        for (int i = 0; i < nombre; ++i) {
            m_positions.append(QPointF(position, base));
            position += avances.at(i).x();
        }
    }

    void dessiner(QPainter& p)
    {
        if (m_glyphes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_police.brute);
        run.setGlyphIndexes(m_glyphes);
        run.setPositions(m_positions);
        p.drawGlyphRun(QPointF(0, 0), run);
        m_glyphes.clear();
        m_positions.clear();
    }

private:
    const RenduRapport::Police& m_police;
    QList<quint32> m_glyphes;
    QList<QPointF> m_positions;
};

Alignement alignement(const ColonneRapport& c)
{
    return c.format == FormatChamp::Compteur || c.format == FormatChamp::Entier
               ? Alignement::Droite
               : Alignement::Gauche;
}

} // namespace

void RenduRapport::dessiner(QPainter& p, int numero, int nombrePages,
                            const LignesRapport& lignes, const TotauxRapport* totaux,
                            const QString& sousTitre, const QDate& date) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::black);
    const double gauche = Marge;
    const double droite = m_page.width() - Marge;
    const double largeur = droite - gauche;

    // Title and subtitle, centred.
    Lot titre(m_titre);
    titre.ajouter(p, m_titre.mesure.elidedText(m_definition.legende, Qt::ElideRight, largeur),
                  gauche - Retrait, largeur + 2 * Retrait,
                  Marge + (HautTitre - m_titre.mesure.height()) / 2 + m_titre.mesure.ascent(),
                  Alignement::Centre);
    titre.dessiner(p);
    Lot sous(m_sousTitre);
    sous.ajouter(p, m_sousTitre.mesure.elidedText(uneLigne(sousTitre), Qt::ElideRight, largeur),
                 gauche - Retrait, largeur + 2 * Retrait,
                 Marge + HautTitre + (HautSousTitre - m_sousTitre.mesure.height()) / 2 +
                     m_sousTitre.mesure.ascent(),
                 Alignement::Centre);
    sous.dessiner(p);

    // Column headings, on as many lines as the narrowest needs.
    Lot entetes(m_entete);
    const double hautEntete = Marge + HautTitre + HautSousTitre + Ecart;
    const double baseEntete =
        hautEntete + (HautEntete - m_entete.mesure.height()) / 2 + m_entete.mesure.ascent();
    for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
        const QStringList& morceaux = m_titres.at(i);
        for (qsizetype k = 0; k < morceaux.size(); ++k)
            entetes.ajouter(p, morceaux.at(k), m_x.at(i), m_largeurs.at(i),
                            baseEntete + k * HautLigne, alignement(m_definition.colonnes.at(i)));
    }
    p.setPen(QPen(Qt::black, 0.8));
    p.drawLine(QPointF(gauche, m_hautLignes - 1), QPointF(droite, m_hautLignes - 1));
    p.setPen(Qt::black);

    // Rows, every other one on a light band; a row is as tall as its tallest cell.
    Lot cellules(m_ligne);
    const double decalageBase =
        (HautLigne - m_ligne.mesure.height()) / 2 + m_ligne.mesure.ascent();
    double y = m_hautLignes;
    int occupees = 0;
    for (qsizetype r = 0; r < lignes.size(); ++r) {
        const QVariantList& ligne = lignes.at(r);
        QList<QStringList> morceaux;
        int h = 1;
        for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
            morceaux << lignesCellule(int(i), texte(i < ligne.size() ? ligne.at(i) : QVariant(),
                                                    m_definition.colonnes.at(i).format));
            h = qMax(h, int(morceaux.last().size()));
        }
        h = qMin(h, m_lignesParPage);
        if (occupees > 0 && occupees + h > m_lignesParPage)
            break;
        if (r % 2 == 1)
            p.fillRect(QRectF(gauche, y, largeur, h * HautLigne), Bande);
        for (qsizetype i = 0; i < morceaux.size(); ++i) {
            const QStringList& m = morceaux.at(i);
            for (qsizetype k = 0; k < qMin<qsizetype>(m.size(), h); ++k)
                cellules.ajouter(p, m.at(k), m_x.at(i), m_largeurs.at(i),
                                 y + k * HautLigne + decalageBase,
                                 alignement(m_definition.colonnes.at(i)));
        }
        y += h * HautLigne;
        occupees += h;
    }
    cellules.dessiner(p);

    // The total line: the number of rows, and the sums under their columns.
    if (totaux) {
        const double yTotal = y + 2;
        p.setPen(QPen(Qt::black, 0.8));
        p.drawLine(QPointF(gauche, yTotal), QPointF(droite, yTotal));
        p.setPen(Qt::black);
        const double base = yTotal + 3 + decalageBase;
        double placeEtiquette = largeur;
        for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
            if (m_definition.colonnes.at(i).somme) {
                placeEtiquette = m_x.at(i) - gauche;
                break;
            }
        }
        entetes.ajouter(p, QStringLiteral("Total: ") + m_definition.nombre(totaux->lignes),
                        gauche, placeEtiquette, base, Alignement::Gauche);
        qsizetype s = 0;
        for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
            if (!m_definition.colonnes.at(i).somme)
                continue;
            const qint64 somme = s < totaux->sommes.size() ? totaux->sommes.at(s) : 0;
            ++s;
            entetes.ajouter(p, QString::number(somme), m_x.at(i), m_largeurs.at(i), base,
                            Alignement::Droite);
        }
    }
    entetes.dessiner(p);

    // Footer.
    const double hautPied = m_page.height() - Marge - HautPied;
    p.setPen(QPen(Trait, 0.5));
    p.drawLine(QPointF(gauche, hautPied), QPointF(droite, hautPied));
    p.setPen(Qt::black);
    Lot pied(m_pied);
    const double basPied =
        hautPied + 2 + (HautPied - 2 - m_pied.mesure.height()) / 2 + m_pied.mesure.ascent();
    pied.ajouter(p, QStringLiteral("Imprimé le ") + date.toString(QStringLiteral("dd/MM/yyyy")),
                 gauche - Retrait, largeur + 2 * Retrait, basPied, Alignement::Gauche);
    pied.ajouter(p,
                 nombrePages > 0 ? QStringLiteral("Page %1 / %2").arg(numero).arg(nombrePages)
                                 : QStringLiteral("Page %1").arg(numero),
                 gauche - Retrait, largeur + 2 * Retrait, basPied, Alignement::Droite);
    pied.dessiner(p);
    p.restore();
}

PaginationRapport::PaginationRapport(const RenduRapport& rendu, Rapport& rapport)
    : m_rendu(rendu)
    , m_rapport(rapport)
{
}

void PaginationRapport::recommencer()
{
    m_debuts = {0};
    m_mesurees = 0;
    m_occupees = 0;
    m_complete = false;
    m_erreur.clear();
}

int PaginationRapport::pagesConnues() const
{
    return int(m_complete ? m_debuts.size() : m_debuts.size() - 1);
}

qint64 PaginationRapport::debut(int page) const
{
    return m_debuts.value(qBound(1, page, int(m_debuts.size())) - 1);
}

int PaginationRapport::lignes(int page) const
{
    if (page < 1 || page > m_debuts.size())
        return 0;
    const qint64 fin = page < m_debuts.size() ? m_debuts.at(page) : m_mesurees;
    return int(fin - m_debuts.at(page - 1));
}

bool PaginationRapport::jusqua(int page)
{
    return mesurer(std::numeric_limits<qint64>::max(), page);
}

bool PaginationRapport::avancer(int lignes)
{
    return mesurer(lignes, std::numeric_limits<int>::max());
}

bool PaginationRapport::mesurer(qint64 lignesMax, int pageVoulue)
{
    if (!m_erreur.isEmpty())
        return false;
    if (m_complete || pagesConnues() >= pageVoulue || lignesMax <= 0)
        return true;
    const qint64 total = m_rapport.totaux().lignes;
    std::unique_ptr<ParcoursRapport> parcours = m_rapport.parcourir(m_mesurees);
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
            if (m_occupees > 0 && m_occupees + h > m_rendu.lignesParPage()) {
                m_debuts << m_mesurees;
                m_occupees = 0;
            }
            m_occupees += h;
            ++m_mesurees;
        }
        lues += suite->size();
        if (suite->isEmpty() || m_mesurees >= total)
            m_complete = true;
    }
    return true;
}

ResultatTirage tirerRapport(QPagedPaintDevice& appareil, Rapport& rapport, int premiere,
                            int derniere, const QDate& date, const Progression& progression)
{
    ResultatTirage resultat;
    const RenduRapport rendu(rapport.definition(), RenduRapport::taillePapier(appareil));
    PaginationRapport pagination(rendu, rapport);
    if (!pagination.toutes()) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = pagination.erreur();
        return resultat;
    }
    const int pages = pagination.pagesConnues();
    premiere = qBound(1, premiere, pages);
    derniere = qBound(premiere, derniere, pages);
    const int aFaire = derniere - premiere + 1;

    QPainter p;
    if (!p.begin(&appareil)) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = QStringLiteral("L'impression du rapport ne peut pas commencer.");
        return resultat;
    }
    const double echelleX = appareil.logicalDpiX() / 72.0;
    const double echelleY = appareil.logicalDpiY() / 72.0;
    std::unique_ptr<ParcoursRapport> parcours = rapport.parcourir(pagination.debut(premiere));
    for (int page = premiere; page <= derniere; ++page) {
        const Lecture<LignesRapport> lignes = parcours->suivantes(pagination.lignes(page));
        if (!lignes.reussie()) {
            resultat.fin = FinTirage::Echec;
            resultat.erreur = lignes.erreur();
            break;
        }
        if (page > premiere && !appareil.newPage()) {
            resultat.fin = FinTirage::Echec;
            resultat.erreur = QStringLiteral("Une nouvelle page ne peut pas être commencée.");
            break;
        }
        p.save();
        p.scale(echelleX, echelleY);
        rendu.dessiner(p, page, pages, lignes.valeur(),
                       page == pages ? &rapport.totaux() : nullptr, rapport.sousTitre(), date);
        p.restore();
        ++resultat.pages;
        if (progression && !progression(resultat.pages, aFaire)) {
            resultat.fin = FinTirage::Annule;
            break;
        }
    }
    parcours.reset();
    if (!p.end() && resultat.fin == FinTirage::Termine) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = QStringLiteral("L'impression du rapport n'a pas pu être terminée.");
    }
    return resultat;
}

ResultatTirage exporterPdf(const QString& chemin, Rapport& rapport, const QDate& date,
                           const Progression& progression)
{
    ResultatTirage resultat;
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly)) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = QStringLiteral("Le fichier %1 ne peut pas être écrit: %2")
                              .arg(QDir::toNativeSeparators(chemin), fichier.errorString());
        return resultat;
    }
    {
        QPdfWriter pdf(&fichier);
        pdf.setPageLayout(RenduRapport::miseEnPage(rapport.definition()));
        pdf.setResolution(600);
        pdf.setTitle(rapport.definition().legende);
        pdf.setCreator(QStringLiteral("PLANORAMA"));
        resultat = tirerRapport(pdf, rapport, 1, std::numeric_limits<int>::max(), date,
                                progression);
    }
    if (resultat.fin != FinTirage::Termine) {
        fichier.cancelWriting();
        return resultat;
    }
    const Ecriture<> ecrit = terminerEcriture(fichier);
    if (!ecrit) {
        resultat.fin = FinTirage::Echec;
        resultat.erreur = QStringLiteral("Le fichier %1 ne peut pas être écrit: %2")
                              .arg(QDir::toNativeSeparators(chemin), ecrit.erreur());
    }
    return resultat;
}
