// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/frmcalendrier.h"
#include "ui_frmcalendrier.h"

#include <QEvent>
#include <QMouseEvent>
#include <algorithm>

// Blue for Saturday and Sunday numbers; dark red is the background of the selected cell, which is
// drawn with white bold text.
const QColor frmCalendrier::CouleurFinDeSemaine = QColor(0, 0, 255);
const QColor frmCalendrier::CouleurSelection = QColor(192, 0, 0);

frmCalendrier::frmCalendrier(QWidget* parent, QDate aujourdhui)
    : QDialog(parent)
    , ui(new Ui::frmCalendrier)
    , m_calendrier(aujourdhui)
{
    // setupUi must run first: the loop below finds the 42 cell labels by their object names,
    // lblJourSemaine_0 to lblJourSemaine_41.
    ui->setupUi(this);
    // A fixed border: a title and a close box, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont police = font();
    police.setPointSizeF(7.5);
    setFont(police);

    for (int i = 0; i < Calendrier::NombreCases; ++i) {
        // The label is used at once, so the form must define every one of the 42 names. Slot i of
        // the array holds label i, which eventFilter relies on to turn a label back into its cell
        // index.
        lblJourSemaine[i] = findChild<QLabel*>(QStringLiteral("lblJourSemaine_%1").arg(i));
        lblJourSemaine[i]->setAutoFillBackground(true);
        // Labels have no click signal, so clicks on cells and arrows reach the dialog through its
        // event filter.
        lblJourSemaine[i]->installEventFilter(this);
    }
    m_fleches = {ui->lblMoisPrecedent, ui->lblMoisSuivant, ui->lblAnneePrecedente,
                 ui->lblAnneeSuivante};
    for (QLabel* fleche : m_fleches)
        fleche->installEventFilter(this);

    // The band label is filled with the palette's Mid colour.
    QPalette bande = ui->Label2->palette();
    bande.setColor(QPalette::Window, bande.color(QPalette::Mid));
    ui->Label2->setPalette(bande);
    ui->Label2->setAutoFillBackground(true);

    AfficherMois();
}

frmCalendrier::~frmCalendrier() = default;

void frmCalendrier::AfficherMois()
{
    ui->lblMois->setText(Calendrier::nomMois(m_calendrier.mois()));
    ui->lblAnnee->setText(QString::number(m_calendrier.annee()));
    // Every cell is rewritten and repainted, so a change of month leaves no stale number, tooltip,
    // cursor or highlight.
    for (int i = 0; i < Calendrier::NombreCases; ++i) {
        QLabel* cellule = lblJourSemaine[i];
        const int jour = m_calendrier.jourDeCase(i);
        if (jour == 0) {
            cellule->clear();
            cellule->setToolTip(QString());
            cellule->unsetCursor();
        } else {
            // Day 5 shows as "05", and its tooltip reads, for example, "Jour: 05 Mars 2024". Only
            // filled cells get the pointing-hand cursor.
            const QString numero = QStringLiteral("%1").arg(jour, 2, 10, QLatin1Char('0'));
            cellule->setText(numero);
            cellule->setToolTip(QStringLiteral("Jour: %1 %2 %3")
                                    .arg(numero, Calendrier::nomMois(m_calendrier.mois()))
                                    .arg(m_calendrier.annee()));
            cellule->setCursor(Qt::PointingHandCursor);
        }
        // The day may have been clamped by the arrow that led here, so the highlight follows the
        // clamped day.
        peindreCase(i, i == m_calendrier.caseChoisie());
    }
}

void frmCalendrier::peindreCase(int index, bool choisie)
{
    QLabel* cellule = lblJourSemaine[index];
    QPalette palette = cellule->palette();
    // Empty cells get the same white background as days, so the grid looks even.
    palette.setColor(QPalette::Window, choisie ? CouleurSelection : QColor(Qt::white));
    palette.setColor(QPalette::WindowText,
                     choisie                               ? QColor(Qt::white)
                     : Calendrier::finDeSemaine(index)     ? CouleurFinDeSemaine
                                                           : QColor(Qt::black));
    cellule->setPalette(palette);
    QFont police = cellule->font();
    police.setBold(choisie);
    cellule->setFont(police);
}

void frmCalendrier::choisirCase(int index)
{
    // The old cell is read before the day changes, so it can be repainted plain. Only the two
    // cells involved are repainted. A click on an empty cell passes day 0, which choisirJour
    // refuses, so nothing changes.
    const int ancienne = m_calendrier.caseChoisie();
    if (!m_calendrier.choisirJour(m_calendrier.jourDeCase(index)))
        return;
    peindreCase(ancienne, false);
    peindreCase(index, true);
}

void frmCalendrier::retenirCase(int index)
{
    // A double click on an empty cell closes the calendar with reject, leaving dateRetenue empty.
    if (m_calendrier.jourDeCase(index) == 0) {
        reject();
        return;
    }
    choisirCase(index);
    // The date is recorded before accept, so a caller reading dateRetenue after the dialog returns
    // finds it set.
    m_dateRetenue = m_calendrier.dateChoisie();
    accept();
}

void frmCalendrier::suivreFleche(QLabel* fleche)
{
    // Any label other than the first three arrows is taken as the next-year arrow; eventFilter
    // only passes labels from m_fleches.
    if (fleche == ui->lblMoisPrecedent)
        m_calendrier.moisPrecedent();
    else if (fleche == ui->lblMoisSuivant)
        m_calendrier.moisSuivant();
    else if (fleche == ui->lblAnneePrecedente)
        m_calendrier.anneePrecedente();
    else
        m_calendrier.anneeSuivante();
    AfficherMois();
}

bool frmCalendrier::eventFilter(QObject* objet, QEvent* evenement)
{
    const QEvent::Type type = evenement->type();
    // Arrows are tested first. Entering draws a box and leaving removes it. A left press or double
    // click moves the calendar and is consumed; any other event on an arrow goes on to the label.
    if (auto* fleche = qobject_cast<QLabel*>(objet);
        fleche && std::find(m_fleches.begin(), m_fleches.end(), fleche) != m_fleches.end()) {
        if (type == QEvent::Enter || type == QEvent::Leave)
            fleche->setFrameShape(type == QEvent::Enter ? QFrame::Box : QFrame::NoFrame);
        // Each click moves, the second of a double click as well.
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(evenement)->button() == Qt::LeftButton) {
            suivreFleche(fleche);
            return true;
        }
        return false;
    }
    const auto cellule = std::find(lblJourSemaine.begin(), lblJourSemaine.end(), objet);
    if (cellule != lblJourSemaine.end() &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(evenement)->button() == Qt::LeftButton) {
        // The offset in the array is the cell's index, because slot i was filled from
        // lblJourSemaine_i.
        const int index = int(cellule - lblJourSemaine.begin());
        // Qt delivers the first press of a double click as an ordinary press, so the day is
        // already chosen when the double click reaches retenirCase.
        if (type == QEvent::MouseButtonPress)
            choisirCase(index);
        else
            retenirCase(index);
        return true;
    }
    return QDialog::eventFilter(objet, evenement);
}
