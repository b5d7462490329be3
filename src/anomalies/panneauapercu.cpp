// SPDX-License-Identifier: GPL-3.0-or-later
#include "anomalies/panneauapercu.h"
#include "ui_panneauapercu.h"

#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>

namespace {
// A drawing that takes longer than this says so; a quicker one shows without a flash.
constexpr int AttenteMs = 150;
// The pane is drawn again at its new size once the user has stopped resizing it.
constexpr int RedimensionMs = 120;

const QString TexteAucun = QStringLiteral("Aucun fichier sélectionné.");
const QString TexteChargement = QStringLiteral("Chargement de l'aperçu...");
} // namespace

PanneauApercu::PanneauApercu(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PanneauApercu)
{
    ui->setupUi(this);
    m_attente.setSingleShot(true);
    m_attente.setInterval(AttenteMs);
    m_redimension.setSingleShot(true);
    m_redimension.setInterval(RedimensionMs);
    // The loading text appears only when a drawing takes more than 150 ms; recevoir stops the
    // timer, so a quicker drawing never shows it.
    connect(&m_attente, &QTimer::timeout, this, [this] { afficherMessage(TexteChargement); });
    // Redrawn only when a page is shown or a drawing is pending; a text or message needs no new
    // size.
    connect(&m_redimension, &QTimer::timeout, this, [this] {
        if (isVisible() && (m_pageAffichee || m_enCours))
            demander();
    });
    connect(&m_chargeur, &ChargeurApercu::pret, this, &PanneauApercu::recevoir);
    connect(ui->cmdPagePrecedente, &QToolButton::clicked, this, [this] { allerA(m_page - 1); });
    connect(ui->cmdPageSuivante, &QToolButton::clicked, this, [this] { allerA(m_page + 1); });
    // toggled fires for both buttons; only the checked one acts, and the m_zoom test keeps a zoom
    // already set from being applied and announced again.
    connect(ui->optPage, &QRadioButton::toggled, this, [this](bool coche) {
        if (coche && m_zoom != ZoomApercu::Page) {
            definirZoom(ZoomApercu::Page);
            emit zoomChoisi(m_zoom);
        }
    });
    connect(ui->optLargeur, &QRadioButton::toggled, this, [this](bool coche) {
        if (coche && m_zoom != ZoomApercu::Largeur) {
            definirZoom(ZoomApercu::Largeur);
            emit zoomChoisi(m_zoom);
        }
    });
    // The page, on white, stands out of a darker ground.
    ui->defApercu->setBackgroundRole(QPalette::Dark);
    // The filter catches the page keys pressed on the image view; see eventFilter.
    ui->defApercu->installEventFilter(this);
    appliquerZoom();
    afficherMessage(TexteAucun);
}

PanneauApercu::~PanneauApercu() = default;

void PanneauApercu::montrer(const QByteArray& chemin)
{
    // A new file goes back to its first page and clears the page count; the same path keeps its
    // page.
    if (chemin != m_chemin) {
        m_chemin = chemin;
        m_page = 0;
        m_pages = 0;
        m_pageAffichee = false;
        afficherPages();
    }
    // No file: pending work is cancelled and the empty message is shown.
    if (m_chemin.isEmpty()) {
        m_chargeur.annuler();
        m_enCours = false;
        m_attente.stop();
        afficherMessage(TexteAucun);
        return;
    }
    // A hidden pane draws nothing; showEvent asks again once it is shown.
    if (isVisible())
        demander();
    else
        m_chargeur.annuler();
}

void PanneauApercu::definirZoom(ZoomApercu zoom)
{
    m_zoom = zoom;
    {
        // The blockers stop setChecked from reaching the toggled handlers, so a zoom set in code
        // is not announced through zoomChoisi.
        const QSignalBlocker page(ui->optPage);
        const QSignalBlocker largeur(ui->optLargeur);
        ui->optPage->setChecked(zoom == ZoomApercu::Page);
        ui->optLargeur->setChecked(zoom == ZoomApercu::Largeur);
    }
    appliquerZoom();
    if (m_pageAffichee)
        demander();
}

void PanneauApercu::appliquerZoom()
{
    // As wide as the pane, the page scrolls down: the scroll bar's room is kept for good,
    // so that it does not change the width it is drawn at.
    ui->defApercu->setVerticalScrollBarPolicy(m_zoom == ZoomApercu::Largeur
                                                  ? Qt::ScrollBarAlwaysOn
                                                  : Qt::ScrollBarAsNeeded);
}

QSize PanneauApercu::cadre() const
{
    // The stack sizes only the page it shows: the page's view takes the stack's size.
    const int cadreVue = 2 * ui->defApercu->frameWidth();
    // Example: a 400x600 stack with a 1-pixel frame gives 398x598; in width mode a 15-pixel scroll
    // bar leaves 383; at a ratio of 2 this becomes 766x1196 device pixels.
    QSize taille = ui->pilApercu->size() - QSize(cadreVue, cadreVue);
    if (m_zoom == ZoomApercu::Largeur)
        taille.rwidth() -= ui->defApercu->verticalScrollBar()->sizeHint().width();
    // The frame is at least 1x1, so the renderer never gets an empty size.
    return (QSizeF(taille.expandedTo(QSize(1, 1))) * devicePixelRatioF()).toSize();
}

void PanneauApercu::demander()
{
    if (m_chemin.isEmpty())
        return;
    // Each request carries path, page, frame and zoom, so a reply can be checked against the
    // pane's present state; the wait timer starts only if it is not already running.
    m_chargeur.demander({m_chemin, m_page, cadre(), m_zoom});
    m_enCours = true;
    if (!m_attente.isActive())
        m_attente.start();
}

void PanneauApercu::recevoir(const RenduApercu& rendu)
{
    // Replies for a previous file are dropped.
    if (rendu.demande.chemin != m_chemin)
        return;
    m_attente.stop();
    m_enCours = false;
    m_genre = rendu.genre;
    m_pages = rendu.pages;
    m_page = rendu.demande.page;
    afficherPages();
    if (rendu.refus != RefusApercu::Aucun) {
        m_pageAffichee = false;
        afficherMessage(rendu.message);
        return;
    }
    if (rendu.genre == GenreApercu::Texte) {
        m_pageAffichee = false;
        // The text is set only when it differs, so redrawing the same text keeps its scroll
        // position.
        if (ui->txtApercu->toPlainText() != rendu.texte)
            ui->txtApercu->setPlainText(rendu.texte);
        ui->pilApercu->setCurrentWidget(ui->txtApercu);
        return;
    }
    // Drawn for a pane that has changed since (laid out once shown, resized, zoomed): drawn
    // again rather than shown at the wrong size.
    if (isVisible() && (rendu.demande.cadre != cadre() || rendu.demande.zoom != m_zoom)) {
        demander();
        return;
    }
    if (rendu.image.isNull()) {
        m_pageAffichee = false;
        afficherMessage(rendu.message);
        return;
    }
    // The view scrolls back to the top only for a different page or a change of view; the same
    // page redrawn keeps its position.
    const bool autrePage = !m_pageAffichee || ui->pilApercu->currentWidget() != ui->defApercu;
    QPixmap image = QPixmap::fromImage(rendu.image);
    // The ratio makes an image drawn in device pixels show at its logical size on high-density
    // screens.
    image.setDevicePixelRatio(devicePixelRatioF());
    ui->imgApercu->setPixmap(image);
    ui->imgApercu->resize(image.deviceIndependentSize().toSize());
    ui->pilApercu->setCurrentWidget(ui->defApercu);
    m_pageAffichee = true;
    if (autrePage)
        ui->defApercu->verticalScrollBar()->setValue(0);
}

void PanneauApercu::afficherMessage(const QString& message)
{
    ui->lblMessageApercu->setText(message);
    ui->pilApercu->setCurrentWidget(ui->lblMessageApercu);
}

void PanneauApercu::afficherPages()
{
    // Text has no pages. Page 0 of 3 shows "Page 1 sur 3" with the previous button off and the
    // next button on.
    const bool pages = m_pages > 0 && m_genre != GenreApercu::Texte;
    ui->lblPageApercu->setText(
        pages ? QStringLiteral("Page %1 sur %2").arg(m_page + 1).arg(m_pages) : QString());
    ui->cmdPagePrecedente->setEnabled(pages && m_page > 0);
    ui->cmdPageSuivante->setEnabled(pages && m_page + 1 < m_pages);
}

void PanneauApercu::allerA(int page)
{
    if (m_pages <= 0)
        return;
    // The page is clamped: with 3 pages, Next on the last page asks for 3, which is clamped to 2,
    // the page already shown, so nothing happens.
    page = qBound(0, page, m_pages - 1);
    if (page == m_page)
        return;
    m_page = page;
    afficherPages();
    // The page asked for is shown as soon as it is drawn; the one before stays till then.
    m_pageAffichee = false;
    ui->defApercu->verticalScrollBar()->setValue(0);
    demander();
}

bool PanneauApercu::touche(int touche)
{
    if (m_chemin.isEmpty() || m_pages <= 0)
        return false;
    // For text, the keys scroll the text; for a drawn file, they turn the pages.
    if (m_genre == GenreApercu::Texte) {
        QScrollBar* barre = ui->txtApercu->verticalScrollBar();
        switch (touche) {
        case Qt::Key_PageDown:
            barre->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_PageUp:
            barre->triggerAction(QAbstractSlider::SliderPageStepSub);
            return true;
        case Qt::Key_Home:
            barre->triggerAction(QAbstractSlider::SliderToMinimum);
            return true;
        case Qt::Key_End:
            barre->triggerAction(QAbstractSlider::SliderToMaximum);
            return true;
        default:
            return false;
        }
    }
    switch (touche) {
    case Qt::Key_PageDown:
        allerA(m_page + 1);
        return true;
    case Qt::Key_PageUp:
        allerA(m_page - 1);
        return true;
    case Qt::Key_Home:
        allerA(0);
        return true;
    case Qt::Key_End:
        allerA(m_pages - 1);
        return true;
    default:
        return false;
    }
}

bool PanneauApercu::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == ui->defApercu && evenement->type() == QEvent::KeyPress) {
        const auto* clavier = static_cast<QKeyEvent*>(evenement);
        // Only unmodified keys are taken; others go on to the view.
        if (clavier->modifiers() == Qt::NoModifier && touche(clavier->key()))
            return true;
    }
    return QWidget::eventFilter(objet, evenement);
}

void PanneauApercu::showEvent(QShowEvent* evenement)
{
    QWidget::showEvent(evenement);
    if (!m_chemin.isEmpty())
        demander();
}

void PanneauApercu::hideEvent(QHideEvent* evenement)
{
    QWidget::hideEvent(evenement);
    // A hidden pane cancels its loading and its wait, so no stale drawing arrives later.
    m_chargeur.annuler();
    m_enCours = false;
    m_attente.stop();
}

void PanneauApercu::resizeEvent(QResizeEvent* evenement)
{
    QWidget::resizeEvent(evenement);
    // Each resize restarts the timer, so the redraw comes 120 ms after the last one.
    if (m_pageAffichee || m_enCours)
        m_redimension.start();
}
