#include "reports/rendu.h"

#include "common/enregistrement.h"
#include "data/basedonnees.h"
#include "reports/rapport.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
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

// A family that holds Latin, Greek, Cyrillic, Hebrew and Arabic letters; Qt's font merging
// fills in the rest (CJK) from the fonts of the system.
QFont police(int taille, bool gras)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Pixel sizes on a painter counted in points: the same size on every device.
    f.setPixelSize(taille);
    f.setBold(gras);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures where a script does not need them: the PDF's text reads back letter
    // for letter ("Pacific", not a "fi" sign).
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QString uneLigne(QString texte)
{
    for (QChar& c : texte) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return texte;
}

// The number written by `n` digits at `debut`, or -1.
int chiffres(const QString& texte, int debut, int n)
{
    int valeur = 0;
    for (int i = debut; i < debut + n; ++i) {
        const char16_t c = texte.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        valeur = valeur * 10 + (c - u'0');
    }
    return valeur;
}

QDate jour(int annee, int mois, int j)
{
    return annee > 0 && mois > 0 && j > 0 ? QDate(annee, mois, j) : QDate();
}

// "yyyy-mm-dd" (as stored, a time of day may follow) or "dd/mm/yyyy".
QDate dateDe(const QVariant& valeur)
{
    if (valeur.metaType() == QMetaType::fromType<QDate>())
        return valeur.toDate();
    if (valeur.metaType() == QMetaType::fromType<QDateTime>())
        return valeur.toDateTime().date();
    const QString texte = valeur.toString().trimmed();
    if (texte.size() < 10)
        return {};
    if (texte.at(4) == QLatin1Char('-') && texte.at(7) == QLatin1Char('-') &&
        (texte.size() == 10 || texte.at(10) == QLatin1Char(' ') || texte.at(10) == QLatin1Char('T')))
        return jour(chiffres(texte, 0, 4), chiffres(texte, 5, 2), chiffres(texte, 8, 2));
    if (texte.size() == 10 && texte.at(2) == QLatin1Char('/') && texte.at(5) == QLatin1Char('/'))
        return jour(chiffres(texte, 6, 4), chiffres(texte, 3, 2), chiffres(texte, 0, 2));
    return {};
}

// Text that cannot fit anyway is cut before it is measured: a 1,000-character text costs
// no more than a short one.
QString couperPourMesure(const QString& texte, double largeur)
{
    const qsizetype limite = qsizetype(largeur / 1.5) + 2;
    if (texte.size() <= limite)
        return texte;
    return texte.left(limite) + QChar(0x2026);
}

} // namespace

RenduRapport::Police::Police(const QFont& f)
    : police(f)
    , mesure(f)
    , brute(QRawFont::fromFont(f))
{
    const QList<quint32> glyphe = brute.glyphIndexesForString(QString(QChar(0x2026)));
    if (glyphe.size() == 1 && glyphe.first() != 0) {
        points = glyphe.first();
        avancePoints =
            brute.advancesForGlyphIndexes(glyphe, QRawFont::UseDesignMetrics).first().x();
    }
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
    const double largeurUtile = m_page.width() - 2 * Marge;
    double parts = 0;
    for (const ColonneRapport& c : definition.colonnes)
        parts += c.largeur;
    double x = Marge;
    for (const ColonneRapport& c : definition.colonnes) {
        const double l = parts > 0 ? largeurUtile * c.largeur / parts : 0;
        m_x << x;
        m_largeurs << l;
        x += l;
    }
    m_hautLignes = Marge + HautTitre + HautSousTitre + Ecart + HautEntete;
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
        const QDate date = dateDe(valeur);
        return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy"))
                              : uneLigne(valeur.toString());
    }
    }
    return {};
}

namespace
{

// The texts of a page in one font, gathered into one run of glyphs: a page costs one
// text object instead of hundreds, on the screen as in a PDF file. A text the font does
// not hold, or of a script that needs shaping, is drawn on its own through the text
// engine (font fallback, bidirectional text, joining).
class Lot
{
public:
    explicit Lot(const RenduRapport::Police& police) : m_police(police) {}

    void ajouter(QPainter& p, const QString& texte, double x, double largeur, double base,
                 bool aDroite)
    {
        if (texte.isEmpty())
            return;
        const double place = largeur - 2 * Retrait;
        if (place <= 0)
            return;
        const QString coupe = couperPourMesure(texte, place);
        if (!simple(coupe) || !m_police.brute.isValid() || m_police.points == 0) {
            dessinerSeul(p, coupe, x, place, base, aDroite);
            return;
        }
        QVarLengthArray<quint32, 128> glyphes(coupe.size() + 1);
        int nombre = int(glyphes.size());
        if (!m_police.brute.glyphIndexesForChars(coupe.constData(), int(coupe.size()),
                                                 glyphes.data(), &nombre) ||
            std::find(glyphes.begin(), glyphes.begin() + nombre, 0u) != glyphes.begin() + nombre) {
            dessinerSeul(p, coupe, x, place, base, aDroite);
            return;
        }
        glyphes.resize(nombre);
        QVarLengthArray<QPointF, 128> avances(nombre);
        m_police.brute.advancesForGlyphIndexes(glyphes.data(), avances.data(), nombre,
                                               QRawFont::UseDesignMetrics);
        double total = 0;
        for (const QPointF& a : avances)
            total += a.x();
        if (total > place || coupe.size() != texte.size()) {
            // Cut to the room left by the ellipsis.
            const double reste = place - m_police.avancePoints;
            double cumul = 0;
            int garde = 0;
            while (garde < nombre && cumul + avances.at(garde).x() <= reste)
                cumul += avances.at(garde++).x();
            // A cut text that fits once cut still shows that it was cut.
            if (garde == nombre && coupe.size() != texte.size() && garde > 0)
                cumul -= avances.at(--garde).x();
            glyphes.resize(garde);
            avances.resize(garde);
            glyphes.append(m_police.points);
            avances.append(QPointF(m_police.avancePoints, 0));
            total = cumul + m_police.avancePoints;
        }
        double position = aDroite ? x + largeur - Retrait - total : x + Retrait;
        for (qsizetype i = 0; i < glyphes.size(); ++i) {
            m_glyphes.append(glyphes.at(i));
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
    // Latin, Greek, Cyrillic and Armenian letters, with their accents, need no shaping.
    static bool simple(const QString& texte)
    {
        for (const QChar c : texte) {
            if (c.unicode() >= 0x0590 && c.unicode() != 0x2026)
                return false;
        }
        return true;
    }

    void dessinerSeul(QPainter& p, const QString& texte, double x, double place, double base,
                      bool aDroite)
    {
        const QFontMetricsF& mesure = m_police.mesure;
        QString montre = texte;
        double avance = mesure.horizontalAdvance(montre);
        if (avance > place || montre.endsWith(QChar(0x2026))) {
            montre = mesure.elidedText(montre, Qt::ElideRight, place);
            avance = mesure.horizontalAdvance(montre);
        }
        p.setFont(m_police.police);
        p.drawText(QPointF(aDroite ? x + Retrait + place - avance : x + Retrait, base), montre);
    }

    const RenduRapport::Police& m_police;
    QList<quint32> m_glyphes;
    QList<QPointF> m_positions;
};

bool aDroite(const ColonneRapport& c)
{
    return c.format == FormatChamp::Compteur || c.format == FormatChamp::Entier;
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
    p.setFont(m_titre.police);
    p.drawText(QRectF(gauche, Marge, largeur, HautTitre), Qt::AlignHCenter | Qt::AlignVCenter,
               m_titre.mesure.elidedText(m_definition.legende, Qt::ElideRight, largeur));
    p.setFont(m_sousTitre.police);
    p.drawText(QRectF(gauche, Marge + HautTitre, largeur, HautSousTitre),
               Qt::AlignHCenter | Qt::AlignVCenter,
               m_sousTitre.mesure.elidedText(uneLigne(couperPourMesure(sousTitre, largeur)),
                                             Qt::ElideRight, largeur));

    // Column headings.
    Lot entetes(m_entete);
    const double hautEntete = Marge + HautTitre + HautSousTitre + Ecart;
    const double baseEntete =
        hautEntete + (HautEntete - m_entete.mesure.height()) / 2 + m_entete.mesure.ascent();
    for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
        const ColonneRapport& c = m_definition.colonnes.at(i);
        entetes.ajouter(p, c.titre, m_x.at(i), m_largeurs.at(i), baseEntete, aDroite(c));
    }
    p.setPen(QPen(Qt::black, 0.8));
    p.drawLine(QPointF(gauche, m_hautLignes - 1), QPointF(droite, m_hautLignes - 1));
    p.setPen(Qt::black);

    // Rows, every other one on a light band.
    Lot cellules(m_ligne);
    const double decalageBase =
        (HautLigne - m_ligne.mesure.height()) / 2 + m_ligne.mesure.ascent();
    const int nombre = qMin<int>(int(lignes.size()), m_lignesParPage);
    for (int r = 1; r < nombre; r += 2)
        p.fillRect(QRectF(gauche, m_hautLignes + r * HautLigne, largeur, HautLigne), Bande);
    for (int r = 0; r < nombre; ++r) {
        const double base = m_hautLignes + r * HautLigne + decalageBase;
        const QVariantList& ligne = lignes.at(r);
        for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
            const ColonneRapport& c = m_definition.colonnes.at(i);
            cellules.ajouter(p, texte(i < ligne.size() ? ligne.at(i) : QVariant(), c.format),
                             m_x.at(i), m_largeurs.at(i), base, aDroite(c));
        }
    }
    cellules.dessiner(p);

    // The total line: the number of rows, and the sums under their columns.
    if (totaux) {
        const double yTotal = m_hautLignes + nombre * HautLigne + 2;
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
                        gauche, placeEtiquette, base, false);
        qsizetype s = 0;
        for (qsizetype i = 0; i < m_definition.colonnes.size(); ++i) {
            if (!m_definition.colonnes.at(i).somme)
                continue;
            const qint64 somme = s < totaux->sommes.size() ? totaux->sommes.at(s) : 0;
            ++s;
            entetes.ajouter(p, QString::number(somme), m_x.at(i), m_largeurs.at(i), base, true);
        }
    }
    entetes.dessiner(p);

    // Footer.
    const double hautPied = m_page.height() - Marge - HautPied;
    p.setPen(QPen(Trait, 0.5));
    p.drawLine(QPointF(gauche, hautPied), QPointF(droite, hautPied));
    p.setPen(Qt::black);
    p.setFont(m_pied.police);
    const QRectF pied(gauche, hautPied + 2, largeur, HautPied - 2);
    p.drawText(pied, Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Imprimé le ") + date.toString(QStringLiteral("dd/MM/yyyy")));
    p.drawText(pied, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Page %1 / %2").arg(numero).arg(nombrePages));
    p.restore();
}

ResultatTirage tirerRapport(QPagedPaintDevice& appareil, Rapport& rapport, int premiere,
                            int derniere, const QDate& date, const Progression& progression)
{
    ResultatTirage resultat;
    const RenduRapport rendu(rapport.definition(), RenduRapport::taillePapier(appareil));
    const int pages = rendu.nombrePages(rapport.totaux().lignes);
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
    const int parPage = rendu.lignesParPage();
    std::unique_ptr<ParcoursRapport> parcours =
        rapport.parcourir(qint64(premiere - 1) * parPage);
    for (int page = premiere; page <= derniere; ++page) {
        const Lecture<LignesRapport> lignes = parcours->suivantes(parPage);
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
