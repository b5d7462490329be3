// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer of the four reports, set up by its row of the report definitions: pages laid
// out on demand, navigation, zoom, print and PDF export. F1 shows "rapports.htm".

#include "reports/rapport.h"
#include "reports/rendu.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

struct Contexte;

namespace Ui {
class frmEtat;
}

class frmEtat : public QDialog
{
    Q_OBJECT

public:
    // Kept for the viewer's life: its own copy of the formula and the subtitle.
    frmEtat(Contexte& contexte, GenreRapport genre, const QString& formule,
            const QString& sousTitre, QWidget* parent = nullptr);
    // The rows the filter selects.
    frmEtat(Contexte& contexte, GenreRapport genre, const FiltreLignes& filtre,
            const QString& sousTitre, QWidget* parent = nullptr);
    ~frmEtat() override;

    // Reads the report's data under the busy cursor. False when it cannot be shown: the
    // message naming the file and the problem has then been shown.
    bool ouvrir();

    int page() const { return m_page; }
    // The number of pages, laying out the rest of the report first when needed.
    int nombrePages();
    void allerPage(int page);
    const Rapport& rapport() const { return m_rapport; }
    // The rows of the page on screen.
    const LignesRapport& lignesAffichees() const { return m_lignes; }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void preparer(const QString& formule);
    void imprimer();
    void exporter();
    void lirePage();
    void poursuivrePagination();
    void mettreAJourControles();
    void appliquerZoom();
    void dessiner(QPainter& p) const;

    const std::unique_ptr<Ui::frmEtat> ui;
    Contexte& m_contexte;
    Rapport m_rapport;
    RenduRapport m_rendu;
    PaginationRapport m_pagination;
    QTimer m_suite; // lays out the pages after the one shown, a few rows at a time
    int m_page = 1;
    LignesRapport m_lignes;
    QString m_erreur; // shown on the page when the data cannot be read
};
