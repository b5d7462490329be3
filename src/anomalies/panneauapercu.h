// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview pane of the anomaly files window: the file it is given, drawn in the
// background by ChargeurApercu, its pages turned with the viewer's keys.

#include "anomalies/apercu.h"

#include <QTimer>
#include <QWidget>
#include <memory>

namespace Ui {
class PanneauApercu;
}

class PanneauApercu : public QWidget
{
    Q_OBJECT

public:
    explicit PanneauApercu(QWidget* parent = nullptr);
    ~PanneauApercu() override;

    // The file to show (its path as the system takes it), from its first page; empty:
    // none. Nothing is read while the pane is hidden.
    void montrer(const QByteArray& chemin);
    const QByteArray& chemin() const { return m_chemin; }

    // Page Up, Page Down, Home and End turn the pages (or scroll a text): true when the
    // key was taken.
    bool touche(int touche);

    ZoomApercu zoom() const { return m_zoom; }
    void definirZoom(ZoomApercu zoom);

signals:
    // The user chose the other zoom.
    void zoomChoisi(ZoomApercu zoom);

protected:
    void showEvent(QShowEvent* evenement) override;
    void hideEvent(QHideEvent* evenement) override;
    void resizeEvent(QResizeEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void demander();
    void recevoir(const RenduApercu& rendu);
    void afficherMessage(const QString& message);
    void allerA(int page);
    void afficherPages();
    void appliquerZoom();
    // The room for a page, in pixels of the screen.
    QSize cadre() const;

    const std::unique_ptr<Ui::PanneauApercu> ui;
    ChargeurApercu m_chargeur;
    QByteArray m_chemin;
    int m_page = 0;
    int m_pages = 0;
    GenreApercu m_genre = GenreApercu::Pdf;
    bool m_pageAffichee = false;
    bool m_enCours = false;
    ZoomApercu m_zoom = ZoomApercu::Page;
    QTimer m_attente;
    QTimer m_redimension;
};
