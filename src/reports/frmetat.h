#pragma once
// The viewer of the four reports, set up by its row of the report definitions: pages laid
// out on demand, navigation, zoom, print and PDF export. F1 shows "rapports.htm".

#include "reports/rapport.h"
#include "reports/rendu.h"

#include <QDialog>
#include <functional>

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
    int nombrePages() const;
    void allerPage(int page);
    const Rapport& rapport() const { return m_rapport; }
    // The rows of the page on screen.
    const LignesRapport& lignesAffichees() const { return m_lignes; }

protected:
    void showEvent(QShowEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private slots:
    void on_cmdPremiere_clicked();
    void on_cmdPrecedente_clicked();
    void on_cmdSuivante_clicked();
    void on_cmdDerniere_clicked();
    void on_txtPage_valueChanged(int valeur);
    void on_cboZoom_currentIndexChanged(int index);
    void on_cmdActualiser_clicked();
    void on_cmdImprimer_clicked();
    void on_cmdExporter_clicked();

private:
    void preparer(const QString& formule);
    void lirePage();
    void mettreAJourControles();
    void appliquerZoom();
    void dessiner(QPainter& p) const;
    ResultatTirage avecProgression(const QString& texte,
                                   const std::function<ResultatTirage(const Progression&)>& travail);
    bool estUneBase(const QString& chemin) const;

    Ui::frmEtat* ui;
    Contexte& m_contexte;
    Rapport m_rapport;
    RenduRapport m_rendu;
    int m_page = 1;
    LignesRapport m_lignes;
    QString m_erreur; // shown on the page when the data cannot be read
    bool m_centree = false;
};
