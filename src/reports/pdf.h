// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PDF writer made for the pages of reports, many short texts on many pages: each text
// is one string of the font's own glyphs, each page's content is compressed as it is
// written, and the fonts come last, cut down to the glyphs used. Every glyph written as
// text maps back to its character, so the file can be searched and copied from. A text
// that needs shaping (joined letters, right to left, a glyph from another font) is given
// as a shape drawn once and placed where wanted, its characters laid under it unseen.
//
// Coordinates are points from the page's top-left corner, y downwards, as on a QPainter
// counted in points.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

class PolicePdf;
class QIODevice;
class QPainterPath;
class QRawFont;

class DocumentPdf
{
public:
    // Writes to `sortie` from its position at the first commencerPage(), before which
    // nothing is written; the file's offsets count the bytes the device held before.
    DocumentPdf(QIODevice& sortie, const QSizeF& page, const QString& titre,
                const QString& createur);
    ~DocumentPdf();
    DocumentPdf(const DocumentPdf&) = delete;
    DocumentPdf& operator=(const DocumentPdf&) = delete;

    void commencerPage();

    // Fills and lines are drawn under the texts of their page.
    void fond(const QRectF& zone, const QColor& couleur);
    void trait(const QPointF& a, const QPointF& b, double epaisseur, const QColor& couleur);

    // A font for glyphs(), or -1 when its glyphs cannot be embedded as drawn (see
    // PolicePdf::lire): its texts are then given as shapes.
    int police(const QRawFont& police);
    // Black glyphs of `police` at `taille` points, one after the other from `origine` on
    // the baseline, each the font's own glyph for the character at the same rank of
    // `caracteres` (characters of the Basic Multilingual Plane). False, with nothing
    // written, when one of these glyphs already stands for another character in the
    // file: the text must then be given as a shape.
    bool glyphes(int police, double taille, const quint32* glyphes, const QChar* caracteres,
                 int nombre, const QPointF& origine);

    // A black shape (glyph outlines, y downwards from its origin), written once; its number.
    int forme(const QPainterPath& trace);
    void dessinerForme(int forme, const QPointF& origine);

    // Characters that are not drawn but read, each at `x` from `origine`, `largeur` wide,
    // in a text of `taille` points: what a reader of the file finds under a shape.
    struct Caractere {
        char32_t code;
        double x;
        double largeur;
    };
    void caracteres(const QList<Caractere>& caracteres, double taille, const QPointF& origine);

    // Ends the page. False when the file cannot be written (erreur()).
    bool finirPage();
    // Writes the fonts and what ends the file. False when the file cannot be written.
    bool terminer();
    QString erreur() const { return m_erreur; }
    int pages() const { return int(m_pages.size()); }

private:
    struct PoliceGlyphes;
    struct PoliceInvisible;

    int reserver();
    void commencerObjet(int numero);
    void ecrireFlux(int numero, const QByteArray& donnees, const QByteArray& dictionnaire = {});
    bool vider();
    void texte(); // the page's texts are being written (BT)
    void pinceau(double gris);
    void ecrirePolice(PoliceGlyphes& police);
    void ecrirePolice(PoliceInvisible& police);

    QIODevice& m_sortie;
    QSizeF m_page;
    QString m_titre;
    QString m_createur;
    QString m_erreur;
    QByteArray m_tampon; // written to the device in large pieces
    qint64 m_position = 0; // of the next byte handed to the device
    QList<qint64> m_positions{0}; // of each object, by number (0 is the free head)
    QList<int> m_pages;
    int m_catalogue = 0, m_arbre = 0, m_infos = 0;

    std::vector<std::unique_ptr<PoliceGlyphes>> m_polices;
    QHash<QString, int> m_policesParNom;
    std::vector<std::unique_ptr<PoliceInvisible>> m_invisibles;
    QHash<quint64, int> m_codesInvisibles; // character and width: font * 256 + code
    QList<int> m_formes; // object numbers

    // The page being written: fills and lines, then texts and shapes.
    QByteArray m_dessous;
    QByteArray m_dessus;
    QList<int> m_policesPage, m_invisiblesPage, m_formesPage;
    bool m_dansTexte = false;
    int m_policeCourante = -1; // index in the fonts, invisible ones after the others
    double m_tailleCourante = 0;
    QPointF m_ligne;               // origin of the last line of text (PDF coordinates)
    double m_grisFond = 0, m_grisTrait = 0, m_epaisseur = 1;

    struct Compression;
    std::unique_ptr<Compression> m_compression;
};
