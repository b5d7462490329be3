// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dashboard: the verified plans of a period, for one commune or all, in figures and
// charts, with the progress of every commune; printed or saved as an image or a PDF file.

#include "common/rangee.h"
#include "data/tableau.h"
#include "statistics/tableaubord.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

struct Contexte;
class QChart;
class QFont;
class QChartView;
class QLineEdit;
class QPainter;
class QPushButton;

namespace Ui {
class frmTableauBord;
}

// The calendar buttons beside the two dates of the period.
enum class BoutonCalendrier { Debut = 0, Fin = 1 };

class frmTableauBord : public QDialog
{
    Q_OBJECT

public:
    // The calendar belongs to another window: the opener lends it. Given the button pressed,
    // it answers the day picked as "dd/mm/yyyy", or nothing. Without it the calendar buttons
    // are disabled.
    using ChoixDate = std::function<QString(QWidget* bouton)>;

    // Opens on this year for all communes, the figures already read (a failed read has
    // shown its message and leaves the charts empty).
    frmTableauBord(Contexte& contexte, ChoixDate choisirDate, QWidget* parent = nullptr);
    ~frmTableauBord() override;

    // Reads the figures of the period and commune chosen and draws them. False when a
    // message has said why not.
    bool actualiser();
    const DonneesTableau& donnees() const { return m_donnees; }
    // Draws the page (title, figures, charts) fitted into `cible`.
    void dessinerPage(QPainter& peintre, const QRectF& cible);

private:
    void remplirCommunes();
    void demanderDate(BoutonCalendrier bouton);
    void imprimer();
    void exporter();
    void afficher();
    void refuserDate(const QString& texte, QLineEdit* champ);
    QString titre() const;
    void remplacerGraphique(QChartView* vue, QChart* graphique);
    // The rows of the communes' table that fit in `zone`, the others counted on a last line.
    void dessinerTableau(QPainter& peintre, const QRectF& zone, const QFont& ecran);

    const std::unique_ptr<Ui::frmTableauBord> ui;
    Contexte& m_contexte;
    ChoixDate m_choisirDate;
    Rangee<BoutonCalendrier, QPushButton*, 2> cmdCalendrier{};
    QStringList m_numeros; // commune numbers, entry i + 1 of the list
    TableauBord::ModeleCommunes m_modele;
    DemandeTableau m_demande;
    DonneesTableau m_donnees;
};
