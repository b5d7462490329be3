// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A font as a PDF file embeds it: read from the font Qt draws with, then cut down to the
// glyphs used by HarfBuzz's subsetter. Glyph numbers are kept, so that texts can be
// written as glyph numbers long before the file knows every glyph it needs. A variable
// font is embedded as the instance Qt draws, or not at all.

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <memory>

class QRawFont;

class PolicePdf
{
public:
    enum class Programme {
        TrueType,   // glyf outlines: FontFile2
        OpenTypeCff // CFF outlines: FontFile3 of subtype OpenType
    };

    // Null when the font cannot be embedded as it is drawn: no glyf nor CFF outlines, a
    // CID-keyed CFF (its glyphs are found by CID, not by number), a variable font whose
    // instance cannot be told or cut out.
    static std::unique_ptr<PolicePdf> lire(const QRawFont& police);
    ~PolicePdf();
    PolicePdf(const PolicePdf&) = delete;
    PolicePdf& operator=(const PolicePdf&) = delete;

    Programme programme() const { return m_programme; }
    const QString& nom() const { return m_nom; } // PostScript name
    int glyphes() const { return m_glyphes; }
    // In thousandths of the text's size, as PDF counts glyph spaces.
    double largeur(quint32 glyphe) const;
    // xMin, yMin, xMax, yMax.
    const std::array<int, 4>& boite() const { return m_boite; }
    int ascendante() const { return m_ascendante; }
    int descendante() const { return m_descendante; }

    // The font program with the glyphs given and those they are built from (glyph 0
    // always), every glyph under its own number; the whole font when it cannot be cut.
    QByteArray sousEnsemble(const QList<quint32>& glyphes) const;

private:
    PolicePdf() = default;
    struct Face; // HarfBuzz's, with the instance drawn

    Programme m_programme = Programme::TrueType;
    QString m_nom;
    int m_glyphes = 0;
    int m_unites = 1000;
    std::array<int, 4> m_boite{};
    int m_ascendante = 0, m_descendante = 0;
    std::unique_ptr<Face> m_face;
};
