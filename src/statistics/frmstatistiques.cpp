#include "statistics/frmstatistiques.h"
#include "ui_frmstatistiques.h"

#include "common/partage.h"
#include "common/touches.h"
#include "platform/messages.h"

#include <QKeySequence>

frmStatistiques::frmStatistiques(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmStatistiques)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    cboOperateur = {ui->cboOperateur_0};
    Bouton = {ui->Bouton_0, ui->Bouton_1, ui->Bouton_2};

    ui->lblExplication->setText(QStringLiteral(
        "Des recherches détaillées sur les données  peuvent être effectuées ici. Sélectionnez "
        "d'abord la donné à rechercher puis, la valeur de celle-ci et appuyez sur le bouton "
        "Rechercher."));
    // Keep the double space of the text visible.
    ui->lblExplication->setTextFormat(Qt::PlainText);

    cboOperateur[0]->addItems(operateurs());
    cboOperateur[0]->setCurrentIndex(0);
    ui->lstDonnee->addItems(donnees());
    ui->lstDonnee->setCurrentRow(0);
    ui->txtValeur->clear();

    Bouton.relier(&QPushButton::clicked, this, [this](BoutonStatistiques b) { clicBouton(b); });
    InstallerTouches(
        this, [this] { clicBouton(BoutonStatistiques::Aide); },
        [this] { clicBouton(BoutonStatistiques::Fermer); });

    // All fourteen data visible at once, whatever the font.
    QListWidget* liste = ui->lstDonnee;
    liste->setMinimumHeight(liste->sizeHintForRow(0) * liste->count() + 2 * liste->frameWidth() +
                            4);
    PremierPlan(this, true);
    CentrerAuPremierAffichage(this);
}

frmStatistiques::~frmStatistiques() = default;

QStringList frmStatistiques::donnees()
{
    return {QStringLiteral("Nombre d'anomalies dont la description"),
            QStringLiteral("Nombre d'anomalies dont la classe"),
            QStringLiteral("Nombre d'anomalies dont la sous-classe"),
            QStringLiteral("Nombre d'anomalies sur le réseau"),
            QStringLiteral("Nombre d'anomalies sur le plan"),
            QStringLiteral("Nombre d'anomalies créées le"),
            QStringLiteral("Nombre d'anomalies créées par"),
            QStringLiteral("Nombre d'anomalies corrigées le"),
            QStringLiteral("Nombre d'anomalies corrigées par"),
            QStringLiteral("Nombre d'anomalies dont le statut"),
            QStringLiteral("Nombre de plans au format est"),
            QStringLiteral("Nombre de plans dont le réseau BT"),
            QStringLiteral("Nombre de plans dont le réseau HTA"),
            QStringLiteral("Nombre de plans dont le réseau GAZ")};
}

QStringList frmStatistiques::operateurs()
{
    return {QStringLiteral("est comme"), QStringLiteral("est différent de"),
            QStringLiteral("commence par"), QStringLiteral("contient"),
            QStringLiteral("fini par")};
}

void frmStatistiques::clicBouton(BoutonStatistiques bouton)
{
    switch (bouton) {
    case BoutonStatistiques::Aide:
        AfficherAide(this, QStringLiteral("recherche.htm"));
        break;
    case BoutonStatistiques::Fermer:
        close();
        break;
    case BoutonStatistiques::Rechercher:
        afficherResultat();
        break;
    }
}

void frmStatistiques::afficherResultat()
{
    // The window only names the chosen datum: no count is made.
    const QListWidgetItem* choix = ui->lstDonnee->currentItem();
    BoiteMessage::information(this, (choix ? choix->text() : QString()) + QLatin1Char('\n'));
}
