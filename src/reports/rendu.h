// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lays out and draws the pages of a report on any QPainter: the screen, a printer or a
// PDF file. The painter's unit is the point (1/72 inch), its origin the paper's top-left
// corner. Every page has the title, the subtitle, the column headings and the footer
// (print date, "Page i / n"); the last one has the total line.

#include "data/lecturesrapports.h"
#include "reports/definitions.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPageLayout>
#include <QRawFont>
#include <QSizeF>
#include <QVarLengthArray>
#include <functional>
#include <limits>
#include <vector>

class QColor;
class QPagedPaintDevice;
class QPainter;
class Rapport;

class RenduRapport
{
public:
    // `taille`: the paper in points, already turned to its orientation. Columns are sized
    // from their fields' declared lengths and the paper's width.
    RenduRapport(const DefinitionRapport& definition, const QSizeF& taille);

    // A4 in the definition's orientation, no margins (the page draws its own).
    static QPageLayout miseEnPage(const DefinitionRapport& definition);
    // The paper of a device, in points.
    static QSizeF taillePapier(const QPagedPaintDevice& appareil);

    QSizeF taillePage() const { return m_page; }
    // Lines of text a page holds: as many rows of one line each.
    int lignesParPage() const { return m_lignesParPage; }
    // Pages of `lignes` rows of one line each; at least one: a report without rows still
    // shows its headings and its total.
    int nombrePages(qint64 lignes) const;
    double largeurColonne(int colonne) const { return m_largeurs.value(colonne); }

    // The lines a cell is drawn on: its whole text, broken where it would pass the
    // column's edge. Only a text longer than a page is cut, an ellipsis ending the page's
    // last line.
    QStringList lignesCellule(int colonne, const QString& texte) const;
    // Lines of text a row takes, 1 to lignesParPage().
    int hauteur(const QVariantList& ligne) const;

    // Draws page `numero` (from 1) of `nombrePages` (0 while not yet known) with its
    // rows, as laid out by PaginationRapport. `totaux` is drawn when given (the last page).
    void dessiner(QPainter& p, int numero, int nombrePages, const LignesRapport& lignes,
                  const TotauxRapport* totaux, const QString& sousTitre,
                  const QDate& date) const;

    // A value as the report shows it: dates dd/mm/yyyy, counters as whole numbers.
    static QString texte(const QVariant& valeur, FormatChamp format);

    // A font with what the drawing of many short texts needs at hand.
    struct Police {
        explicit Police(const QFont& police);
        // The width of a text; set `simple` to whether its glyphs can be placed one after
        // another without the text engine.
        double avance(const QString& texte, bool* simple = nullptr) const;
        // The font's own glyph of each character and the text's width, when its glyphs can
        // be placed one after another: characters that need no shaping, all in the font.
        bool glyphes(QStringView texte, QVarLengthArray<quint32, 64>& glyphes,
                     double* avance) const;
        QFont police;
        QFont lettres; // the same, its glyphs one per character
        QFontMetricsF mesure;
        QRawFont brute;

    private:
        struct Glyphe {
            quint32 indice = 0;
            double avance = -1; // not yet looked up
        };
        mutable std::vector<Glyphe> m_glyphes; // by character below U+0590, the ellipsis last
    };

    // What a page is drawn on: a painter (the screen, paper) or the PDF writer. Texts are
    // drawn above the fills and lines of their page.
    class Trace
    {
    public:
        virtual ~Trace() = default;
        // A text that fits on its line, from `origine` on its baseline.
        virtual void texte(const Police& police, const QString& texte, const QPointF& origine) = 0;
        virtual void fond(const QRectF& zone, const QColor& couleur) = 0;
        virtual void trait(const QPointF& a, const QPointF& b, double epaisseur,
                           const QColor& couleur) = 0;
    };
    void dessiner(Trace& trace, int numero, int nombrePages, const LignesRapport& lignes,
                  const TotauxRapport* totaux, const QString& sousTitre, const QDate& date) const;

private:
    const DefinitionRapport& m_definition;
    QSizeF m_page;
    Police m_titre, m_sousTitre, m_entete, m_ligne, m_pied;
    QList<double> m_x;
    QList<double> m_largeurs;
    QList<QStringList> m_titres; // the headings, on their lines
    double m_hautEntete = 0;
    double m_hautLignes = 0;
    int m_lignesParPage = 1;
};

// Where the pages of a report begin, found by measuring its rows in order as far as
// needed: the first page is known after its own rows are read, whatever the report's size.
class PaginationRapport
{
public:
    PaginationRapport(const RenduRapport& rendu, Rapport& rapport);

    // Forgets the pages found (the report was opened again).
    void recommencer();
    // Lays out pages until page `page` is whole or the report ends. False when the rows
    // cannot be read (erreur()).
    bool jusqua(int page);
    bool toutes() { return jusqua(std::numeric_limits<int>::max()); }
    // Measures at most `lignes` more rows.
    bool avancer(int lignes);

    bool complete() const { return m_complete; }
    // Pages whose rows are all known; the number of pages once complete.
    int pagesConnues() const;
    qint64 debut(int page) const;
    int lignes(int page) const;
    QString erreur() const { return m_erreur; }

private:
    bool mesurer(qint64 lignesMax, int pageVoulue);

    const RenduRapport& m_rendu;
    Rapport& m_rapport;
    QList<qint64> m_debuts{0};
    qint64 m_mesurees = 0;
    int m_occupees = 0; // lines taken on the last page begun
    bool m_complete = false;
    QString m_erreur;
};

// How a print or an export ended.
enum class FinTirage { Termine, Annule, Echec };
struct ResultatTirage {
    FinTirage fin = FinTirage::Termine;
    QString erreur;
    int pages = 0; // pages drawn
};
// Told after each page (pages done, pages in all); false stops the work.
using Progression = std::function<bool(int, int)>;

// Draws pages `premiere` to `derniere` (from 1, kept within the report) on the device in
// its own paper size, reading the rows as it goes. The device's origin must be the paper's
// corner (QPrinter::setFullPage, or no margins).
ResultatTirage tirerRapport(QPagedPaintDevice& appareil, Rapport& rapport, int premiere,
                            int derniere, const QDate& date, const Progression& progression);
// Writes the whole report to a PDF file (A4 in the report's orientation). The file is
// replaced only when the export is complete; a cancelled or failed one leaves nothing.
ResultatTirage exporterPdf(const QString& chemin, Rapport& rapport, const QDate& date,
                           const Progression& progression);
