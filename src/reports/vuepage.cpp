// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/vuepage.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

VuePage::VuePage(QWidget* parent) : QWidget(parent)
{
    // The flag tells Qt it need not erase the widget first, because the paint handler fills the
    // whole exposed rectangle with the dark palette colour before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VuePage::definirPapier(const QSizeF& taillePoints)
{
    m_papier = taillePoints;
    // Resizing to the size hint keeps the widget exactly as large as the sheet plus its border, so
    // the new paper size shows at once.
    resize(sizeHint());
    update();
}

void VuePage::definirDessin(std::function<void(QPainter&)> dessin)
{
    m_dessin = std::move(dessin);
    update();
}

void VuePage::definirZoom(double zoom)
{
    // Zoom is held between 0.1 and 8, so a request of 20 gives 8.
    m_zoom = qBound(0.1, zoom, 8.0);
    resize(sizeHint());
    update();
}

double VuePage::pixelsParPoint() const
{
    // Logical DPI over 72 turns points into pixels: at 96 dpi and zoom 1, each point is 96 / 72 ≈
    // 1.333 pixels.
    return logicalDpiX() / 72.0 * m_zoom;
}

QSize VuePage::tailleFeuille() const
{
    const double echelle = pixelsParPoint();
    // Rounded up so the sheet never loses its last partial pixel: 595.28 points at 1.333 px per
    // point is 793.7, giving 794 pixels.
    return QSize(int(std::ceil(m_papier.width() * echelle)),
                 int(std::ceil(m_papier.height() * echelle)));
}

double VuePage::zoomPourLargeur(int largeur) const
{
    // The border is taken off both sides and at least 1 pixel is kept, so a tiny area still yields
    // a small positive zoom: 818 pixels at 96 dpi gives 794 / 793.7 ≈ 1.0.
    const double disponible = qMax(1, largeur - 2 * Bord);
    return disponible / (m_papier.width() * logicalDpiX() / 72.0);
}

double VuePage::zoomPourPage(const QSize& zone) const
{
    const double l = qMax(1, zone.width() - 2 * Bord) / (m_papier.width() * logicalDpiX() / 72.0);
    const double h =
        qMax(1, zone.height() - 2 * Bord) / (m_papier.height() * logicalDpiY() / 72.0);
    // The smaller zoom is the one at which the sheet fits both ways.
    return qMin(l, h);
}

QSize VuePage::sizeHint() const
{
    return tailleFeuille() + QSize(2 * Bord, 2 * Bord);
}

void VuePage::paintEvent(QPaintEvent* evenement)
{
    QPainter p(this);
    p.fillRect(evenement->rect(), palette().color(QPalette::Dark));
    const QSize feuille = tailleFeuille();
    // The sheet is centred horizontally but never nearer than the border to the left edge, so a
    // sheet wider than the widget starts at the border.
    const int x = qMax(Bord, (width() - feuille.width()) / 2);
    const QRect page(QPoint(x, Bord), feuille);
    // A translucent copy shifted 3 pixels down and right is painted before the white sheet, so
    // only its right and bottom edges show as a shadow.
    p.fillRect(page.translated(3, 3), QColor(0, 0, 0, 60));
    p.fillRect(page, Qt::white);
    if (!m_dessin)
        return;
    // Clipping to the sheet keeps the drawing function off the border and the shadow.
    p.setClipRect(page.intersected(evenement->rect()));
    p.translate(page.topLeft());
    // After the shift to the sheet's corner and this scale, the drawing function works in points
    // from the sheet's top-left.
    p.scale(pixelsParPoint(), logicalDpiY() / 72.0 * m_zoom);
    m_dessin(p);
}
