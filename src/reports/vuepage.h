// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One page of a report on screen: a white sheet on a grey ground, drawn at a zoom factor
// by the function it is given (whose unit is the point).

#include <QSizeF>
#include <QWidget>
#include <functional>

class QPainter;

class VuePage : public QWidget
{
    Q_OBJECT

public:
    explicit VuePage(QWidget* parent = nullptr);

    void definirPapier(const QSizeF& taillePoints);
    void definirDessin(std::function<void(QPainter&)> dessin);
    // 1 shows the page at its real size.
    void definirZoom(double zoom);
    double zoom() const { return m_zoom; }
    // The zoom at which the page's width, or the whole page, fits the area.
    double zoomPourLargeur(int largeur) const;
    double zoomPourPage(const QSize& zone) const;

    QSize sizeHint() const override;

    static constexpr int Bord = 12; // grey around the sheet, in pixels

protected:
    void paintEvent(QPaintEvent* evenement) override;

private:
    double pixelsParPoint() const;
    QSize tailleFeuille() const;

    QSizeF m_papier{595.28, 841.89};
    std::function<void(QPainter&)> m_dessin;
    double m_zoom = 1.0;
};
