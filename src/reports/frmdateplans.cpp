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

frmDatePlans::frmDatePlans(Contexte& contexte, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmDatePlans)
    , m_contexte(contexte)
{
    ui->setupUi(this);
    // A fixed border: a title and a close box, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    optDate = {ui->optDate_0, ui->optDate_1};
    TXTDate = {ui->TXTDate_0, ui->TXTDate_1};
    cmdCalendrier = {ui->cmdCalendrier_0, ui->cmdCalendrier_1};

    ui->lblTitre->setMinimumWidth(ui->lblTitre->fontMetrics().averageCharWidth() * 60);
    for (QLineEdit* date : TXTDate)
        date->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) +
                              12);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    InstallerTouches(this, QStringLiteral("rapports.htm"));

    connect(optDate[1], &QRadioButton::toggled, this, &frmDatePlans::optDate_Click);
    for (int i = 0; i < 2; ++i) {
        connect(TXTDate[i], &QLineEdit::textChanged, this, [this, i] { TXTDate_Change(i); });
        connect(cmdCalendrier[i], &QPushButton::clicked, this, [this, i] { cmdCalendrier_Click(i); });
    }
    connect(ui->cmdAfficher, &QPushButton::clicked, this, &frmDatePlans::cmdAfficher_Click);

    const Lecture<int> plans = m_contexte.base.nombrePlans();
    if (!plans.reussie() || plans.valeur() == 0) {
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
        for (QWidget* controle :
             {static_cast<QWidget*>(ui->cmdAfficher), static_cast<QWidget*>(optDate[0]),
              static_cast<QWidget*>(optDate[1]), static_cast<QWidget*>(cmdCalendrier[0]),
              static_cast<QWidget*>(cmdCalendrier[1])})
            controle->setEnabled(false);
    }
}

frmDatePlans::~frmDatePlans()
{
    delete ui;
}

void frmDatePlans::showEvent(QShowEvent* evenement)
{
    QDialog::showEvent(evenement);
    if (!m_centree) {
        m_centree = true;
        CentrerFenetre(this);
    }
}

QPoint frmDatePlans::positionCalendrier(int indexDate) const
{
    // 1500 twips down, 900 or 2600 twips right of the window's corner.
    return pos() + QPoint(indexDate == 0 ? 60 : 173, 100);
}

void frmDatePlans::optDate_Click()
{
    const bool periode = optDate[1]->isChecked();
    for (int i = 0; i < 2; ++i) {
        TXTDate[i]->setEnabled(periode);
        cmdCalendrier[i]->setEnabled(periode);
    }
    if (periode)
        TXTDate[0]->setFocus();
}

void frmDatePlans::TXTDate_Change(int index)
{
    if (TXTDate[index]->text().size() != 10)
        return;
    if (index == 0)
        TXTDate[1]->setFocus();
    else
        ui->cmdAfficher->setFocus();
}

void frmDatePlans::cmdCalendrier_Click(int index)
{
    frmCalendrier calendrier(this);
    calendrier.move(positionCalendrier(index));
    if (Modal::executer(calendrier) == QDialog::Accepted && !calendrier.dateRetenue().isEmpty())
        TXTDate[index]->setText(calendrier.dateRetenue());
}

void frmDatePlans::refuser(const QString& texte, int index)
{
    BoiteMessage::information(this, texte);
    TXTDate[index]->setFocus();
    TXTDate[index]->selectAll();
}

void frmDatePlans::cmdAfficher_Click()
{
    QString sousTitre = SousTitreTousPlans;
    QString formule;
    if (optDate[1]->isChecked()) {
        for (QLineEdit* date : TXTDate)
            date->setText(date->text().trimmed());
        if (TXTDate[0]->text().isEmpty()) {
            BoiteMessage::information(this, QStringLiteral("Saisissez une date de début de "
                                                           "vérification."));
            TXTDate[0]->setFocus();
            return;
        }
        if (TXTDate[1]->text().isEmpty()) {
            BoiteMessage::information(this, QStringLiteral("Saisissez une date de fin de "
                                                           "vérification."));
            TXTDate[1]->setFocus();
            return;
        }
        std::array<std::optional<QDate>, 2> dates;
        for (int i = 0; i < 2; ++i) {
            dates[i] = lireDateSaisie(TXTDate[i]->text());
            if (dates[i])
                TXTDate[i]->setText(texteDate(*dates[i]));
        }
        if (!dates[0]) {
            refuser(QStringLiteral("Saisissez une date valide de début de vérification au format "
                                   "JJ/MM/AAA)."),
                    0);
            return;
        }
        if (!dates[1]) {
            refuser(QStringLiteral("Saisissez une date valide de fin de vérification au format "
                                   "JJ/MM/AAA)."),
                    1);
            return;
        }
        sousTitre = sousTitrePeriode(*dates[0], *dates[1]);
        formule = formulePeriode(*dates[0], *dates[1]);
    }
    AfficherRapport(m_contexte, GenreRapport::Plans, formule, sousTitre, this);
}
