// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/frmdateplans.h"
#include "ui_frmdateplans.h"

#include "common/contexte.h"
#include "common/modal.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/messages.h"
#include "reports/frmcalendrier.h"
#include "reports/optionsrapport.h"

#include <QDir>
#include <QLayout>

// Wires the controls, then checks that there are checked plans to report on. When the read fails
// or there are none, it warns the user and disables the controls that could ask for the report,
// but the dialog still opens.
frmDatePlans::frmDatePlans(Contexte& contexte, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmDatePlans)
    , m_contexte(contexte)
{
    ui->setupUi(this);
    // A fixed border: a title and a close box, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Each pair takes its widgets in the order of the form's _0 and _1 names.
    optDate = {ui->optDate_0, ui->optDate_1};
    TXTDate = {ui->TXTDate_0, ui->TXTDate_1};
    cmdCalendrier = {ui->cmdCalendrier_0, ui->cmdCalendrier_1};

    // The title gets room for about 60 average characters. Each date field is as wide as
    // "00/00/00000" plus 12 pixels.
    ui->lblTitre->setMinimumWidth(ui->lblTitre->fontMetrics().averageCharWidth() * 60);
    for (QLineEdit* date : TXTDate)
        date->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) +
                              12);
    // The window takes its layout's size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    InstallerTouches(this, QStringLiteral("rapports.htm"));

    connect(optDate[ChoixPlans::Periode], &QRadioButton::toggled, this,
            &frmDatePlans::suivreChoixPeriode);
    // Edits in either date field and clicks on either calendar button reach a handler that is told
    // which bound the widget belongs to.
    TXTDate.relier(&QLineEdit::textChanged, this, [this](BorneDate b) { dateSaisie(b); });
    cmdCalendrier.relier(&QPushButton::clicked, this,
                         [this](BorneDate b) { choisirDansCalendrier(b); });
    connect(ui->cmdAfficher, &QPushButton::clicked, this, &frmDatePlans::afficherRapport);

    const Lecture<int> plans = m_contexte.base.nombrePlans();
    if (!plans.reussie() || plans.valeur() == 0) {
        // The message box is owned by the parent when there is one, since this dialog is not yet
        // shown.
        QWidget* proprietaire = parentWidget() ? parentWidget() : this;
        if (!plans.reussie())
            BoiteMessage::critique(
                proprietaire,
                QStringLiteral("Le rapport ne peut être affiché car les plans vérifiés n'ont pas "
                               "pu être lus dans la base de données %1.\n%2")
                    .arg(QDir::toNativeSeparators(m_contexte.base.chemin()), plans.erreur()));
        else
            BoiteMessage::information(proprietaire,
                                      QStringLiteral("Le rapport ne peut être affiché car, il "
                                                     "n'existe aucuns plans ayant été vérifiés."));
        // The date fields are not in the list: they follow only the period button, through
        // suivreChoixPeriode.
        for (QWidget* controle :
             {static_cast<QWidget*>(ui->cmdAfficher), static_cast<QWidget*>(optDate[ChoixPlans::Tous]),
              static_cast<QWidget*>(optDate[ChoixPlans::Periode]), static_cast<QWidget*>(cmdCalendrier[BorneDate::Debut]),
              static_cast<QWidget*>(cmdCalendrier[BorneDate::Fin])})
            controle->setEnabled(false);
    }
    CentrerAuPremierAffichage(this);
}

frmDatePlans::~frmDatePlans() = default;

// Offsets are in pixels from the window's top-left corner, at 15 twips per pixel (96 dpi): 1500
// twips gives 100, 900 gives 60, and 2600 gives about 173.
QPoint frmDatePlans::positionCalendrier(BorneDate borne) const
{
    // 1500 twips down, 900 or 2600 twips right of the window's corner.
    return pos() + QPoint(borne == BorneDate::Debut ? 60 : 173, 100);
}

void frmDatePlans::suivreChoixPeriode()
{
    // The fields and calendar buttons are usable only for a period; the start field then takes the
    // focus, ready for typing.
    const bool periode = optDate[ChoixPlans::Periode]->isChecked();
    for (QLineEdit* date : TXTDate)
        date->setEnabled(periode);
    for (QPushButton* bouton : cmdCalendrier)
        bouton->setEnabled(periode);
    if (periode)
        TXTDate[BorneDate::Debut]->setFocus();
}

void frmDatePlans::dateSaisie(BorneDate borne)
{
    // Only a full "dd/mm/yyyy" of ten characters moves the focus: from the start field to the end
    // field, then to the display button. setText also emits textChanged, so a date picked from the
    // calendar moves the focus the same way.
    if (TXTDate[borne]->text().size() != 10)
        return;
    if (borne == BorneDate::Debut)
        TXTDate[BorneDate::Fin]->setFocus();
    else
        ui->cmdAfficher->setFocus();
}

void frmDatePlans::choisirDansCalendrier(BorneDate borne)
{
    // The calendar opens on today, whatever the field holds.
    frmCalendrier calendrier(this);
    calendrier.move(positionCalendrier(borne));
    // Closing the calendar without a double click on a day leaves the field as it was.
    if (Modal::executer(calendrier) == QDialog::Accepted && !calendrier.dateRetenue().isEmpty())
        TXTDate[borne]->setText(calendrier.dateRetenue());
}

void frmDatePlans::refuser(const QString& texte, BorneDate borne)
{
    BoiteMessage::information(this, texte);
    TXTDate[borne]->setFocus();
    // The text is selected so that typing replaces the refused date.
    TXTDate[borne]->selectAll();
}

void frmDatePlans::afficherRapport()
{
    // Without a period, the report gets every plan: the subtitle for all plans and an empty
    // formula.
    QString sousTitre = SousTitreTousPlans;
    QString formule;
    if (optDate[ChoixPlans::Periode]->isChecked()) {
        // The trimmed text is written back, so the user sees exactly what is checked.
        for (QLineEdit* date : TXTDate)
            date->setText(date->text().trimmed());
        if (TXTDate[BorneDate::Debut]->text().isEmpty()) {
            BoiteMessage::information(this, QStringLiteral("Saisissez une date de début de "
                                                           "vérification."));
            TXTDate[BorneDate::Debut]->setFocus();
            return;
        }
        if (TXTDate[BorneDate::Fin]->text().isEmpty()) {
            BoiteMessage::information(this, QStringLiteral("Saisissez une date de fin de "
                                                           "vérification."));
            TXTDate[BorneDate::Fin]->setFocus();
            return;
        }
        Rangee<BorneDate, std::optional<QDate>, 2> dates;
        // Both fields are parsed, and each valid one is rewritten in texteDate's form, before
        // either is refused. A valid end date is therefore already normalised when the start date
        // is rejected.
        for (std::size_t i = 0; i < dates.size(); ++i) {
            dates[i] = lireDateSaisie(TXTDate[i]->text());
            if (dates[i])
                TXTDate[i]->setText(texteDate(*dates[i]));
        }
        if (!dates[BorneDate::Debut]) {
            refuser(QStringLiteral("Saisissez une date valide de début de vérification au format "
                                   "JJ/MM/AAA)."),
                    BorneDate::Debut);
            return;
        }
        if (!dates[BorneDate::Fin]) {
            refuser(QStringLiteral("Saisissez une date valide de fin de vérification au format "
                                   "JJ/MM/AAA)."),
                    BorneDate::Fin);
            return;
        }
        // Both dates are known to be present here. The subtitle and formula are built from the
        // same two dates, so the title matches the selection.
        sousTitre = sousTitrePeriode(*dates[BorneDate::Debut], *dates[BorneDate::Fin]);
        formule = formulePeriode(*dates[BorneDate::Debut], *dates[BorneDate::Fin]);
    }
    // An empty formula is what lireFormule reads as every row.
    AfficherRapport(m_contexte, GenreRapport::Plans, formule, sousTitre, this);
}
