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
#include <functional>

class QPagedPaintDevice;
class QPainter;
class Rapport;

class RenduRapport
{
public:
    // `taille`: the paper in points, already turned to its orientation.
    RenduRapport(const DefinitionRapport& definition, const QSizeF& taille);

    // A4 in the definition's orientation, no margins (the page draws its own).
    static QPageLayout miseEnPage(const DefinitionRapport& definition);
    // The paper of a device, in points.
    static QSizeF taillePapier(const QPagedPaintDevice& appareil);

    QSizeF taillePage() const { return m_page; }
    int lignesParPage() const { return m_lignesParPage; }
    // At least one page: a report without rows still shows its headings and its total.
    int nombrePages(qint64 lignes) const;

    // Draws page `numero` (from 1) of `nombrePages`. `totaux` is drawn when given (the
    // last page).
    void dessiner(QPainter& p, int numero, int nombrePages, const LignesRapport& lignes,
                  const TotauxRapport* totaux, const QString& sousTitre,
                  const QDate& date) const;

    // A value as the report shows it: dates dd/mm/yyyy, counters as whole numbers.
    static QString texte(const QVariant& valeur, FormatChamp format);

    // A font with what the drawing of many short texts needs at hand.
    struct Police {
        explicit Police(const QFont& police);
        QFont police;
        QFontMetricsF mesure;
        QRawFont brute;
        quint32 points = 0; // the ellipsis glyph
        double avancePoints = 0;
    };

private:
    const DefinitionRapport& m_definition;
    QSizeF m_page;
    Police m_titre, m_sousTitre, m_entete, m_ligne, m_pied;
    QList<double> m_x;
    QList<double> m_largeurs;
    double m_hautLignes = 0;
    int m_lignesParPage = 1;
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
