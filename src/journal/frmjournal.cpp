// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/frmjournal.h"
#include "ui_frmjournal.h"

#include "common/contexte.h"
#include "common/fichierspropres.h"
#include "common/partage.h"
#include "common/saisiedate.h"
#include "common/touches.h"
#include "journal/modelejournal.h"
#include "platform/messages.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScreen>

namespace
{
// Placeholder entries at index 0 of each combo box. lireFiltre() recognises them by text
// (checkers) or by index (actions).
const QString TousVerificateurs = QStringLiteral("(Tous les vérificateurs)");
const QString ToutesActions = QStringLiteral("(Toutes les actions)");
} // namespace

frmJournal::frmJournal(Contexte& contexte, ChoixDate choisirDate, Exportation exporter,
                       QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmJournal)
    , m_contexte(contexte)
    , m_choisirDate(std::move(choisirDate))
    , m_exporter(std::move(exporter))
    , m_modele(new ModeleJournal(this))
{
    ui->setupUi(this);
    // The two buttons are indexed by BoutonPeriode. Without a date chooser, they stay disabled.
    cmdCalendrier = {ui->cmdCalendrier_0, ui->cmdCalendrier_1};
    for (QPushButton* bouton : cmdCalendrier)
        bouton->setEnabled(bool(m_choisirDate));
    cmdCalendrier.relier(&QPushButton::clicked, this, [this](BoutonPeriode b) { demanderDate(b); });
    ui->cmdExporter->setEnabled(bool(m_exporter));

    ui->cboAction->addItem(ToutesActions);
    // Each action keeps its enum value as item data. The placeholder has none, which is why
    // lireFiltre() tests the index before reading the data.
    for (ActionJournal action : Journal::actions())
        ui->cboAction->addItem(Journal::libelleAction(action), int(action));

    ui->grdJournal->setModel(m_modele);
    ui->grdJournal->verticalHeader()->hide();
    ui->grdJournal->horizontalHeader()->setStretchLastSection(true);
    // The details pane follows the current row, and it is refreshed again after each model reset.
    connect(ui->grdJournal->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &frmJournal::montrerDetails);
    connect(m_modele, &QAbstractItemModel::modelReset, this, &frmJournal::montrerDetails);
    connect(m_modele, &ModeleJournal::lectureEchouee, this,
            [this](const QString& message) { BoiteMessage::exclamation(this, message); });

    connect(ui->cmdAfficher, &QPushButton::clicked, this, &frmJournal::actualiser);
    connect(ui->cmdExporter, &QPushButton::clicked, this, &frmJournal::exporter);
    connect(ui->cmdFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cmdAide, &QPushButton::clicked, this,
            [this] { AfficherAide(this, QString::fromLatin1(PageAide)); });
    InstallerTouches(this, QString::fromLatin1(PageAide));
    CentrerAuPremierAffichage(this);
    // At most 1100 by 700, shrunk to the screen's available area when that is smaller.
    if (const QScreen* ecran = screen()) {
        const QRect zone = ecran->availableGeometry();
        resize(qMin(zone.width(), 1100), qMin(zone.height(), 700));
    }

    // On failure, the message is shown and nothing is loaded. m_ouverte then stays false, so
    // actualiser() and exporter() do nothing.
    const Lecture<bool> ouverte = m_lecture.ouvrir(m_contexte.config.cheminBase);
    m_ouverte = ouverte.reussie();
    if (!m_ouverte) {
        BoiteMessage::exclamation(this, ouverte.erreur());
        return;
    }
    remplirVerificateurs();
    actualiser();
}

frmJournal::~frmJournal() = default;

void frmJournal::remplirVerificateurs()
{
    ui->cboVerificateur->clear();
    ui->cboVerificateur->addItem(TousVerificateurs);
    // If the names cannot be read, the list keeps only the placeholder, and no message is shown.
    const Lecture<QStringList> noms = m_lecture.verificateurs();
    if (noms.reussie())
        ui->cboVerificateur->addItems(noms.valeur());
    ui->cboVerificateur->setCurrentIndex(0);
}

std::optional<FiltreJournal> frmJournal::lireFiltre()
{
    FiltreJournal filtre;
    // An empty field leaves that date null, meaning no bound on that side. An accepted date is
    // rewritten in the field in its display form.
    const auto jour = [this](QLineEdit* champ, const QString& refus, QDate& date) {
        if (champ->text().trimmed().isEmpty())
            return true;
        const std::optional<QDate> lue = lireDateSaisie(champ->text());
        if (!lue) {
            BoiteMessage::information(this, refus);
            champ->setFocus();
            champ->selectAll();
            return false;
        }
        champ->setText(texteDate(*lue));
        date = *lue;
        return true;
    };
    // The || short-circuits, so a refused start date stops the check before the end date is read.
    if (!jour(ui->txtDebut,
              QStringLiteral("Saisissez une date valide de début de période au format JJ/MM/AAAA."),
              filtre.debut) ||
        !jour(ui->txtFin,
              QStringLiteral("Saisissez une date valide de fin de période au format JJ/MM/AAAA."),
              filtre.fin))
        return std::nullopt;
    // The order test applies only when both bounds are given.
    if (filtre.debut.isValid() && filtre.fin.isValid() && filtre.fin < filtre.debut) {
        BoiteMessage::information(this, QStringLiteral("La date de fin de période précède la date "
                                                       "de début."));
        ui->txtFin->setFocus();
        ui->txtFin->selectAll();
        return std::nullopt;
    }
    const QString verificateur = ui->cboVerificateur->currentText().trimmed();
    if (verificateur != TousVerificateurs)
        filtre.verificateur = verificateur;
    filtre.commune = ui->txtCommune->text().trimmed();
    if (ui->cboAction->currentIndex() > 0)
        filtre.action = static_cast<ActionJournal>(ui->cboAction->currentData().toInt());
    return filtre;
}

bool frmJournal::actualiser()
{
    if (!m_ouverte)
        return false;
    const std::optional<FiltreJournal> filtre = lireFiltre();
    if (!filtre)
        return false;
    m_filtre = *filtre;
    // m_filtre is kept so that exporter() passes the same filter the list shows.
    if (!m_modele->charger(&m_lecture, m_filtre)) {
        BoiteMessage::exclamation(this, m_modele->erreur());
        ui->lblNombre->clear();
        return false;
    }
    const int n = m_modele->rowCount();
    // When the model can still fetch more rows, the count n is only the loaded part, and the label
    // says so.
    ui->lblNombre->setText(m_modele->canFetchMore({})
                               ? QStringLiteral("Les %1 lignes les plus récentes, la suite en "
                                                "descendant la liste").arg(n)
                               : (n > 1 ? QStringLiteral("%1 lignes").arg(n)
                                        : QStringLiteral("%1 ligne").arg(n)));
    ui->grdJournal->resizeColumnsToContents();
    if (n > 0)
        ui->grdJournal->selectRow(0);
    return true;
}

void frmJournal::demanderDate(BoutonPeriode bouton)
{
    if (!m_choisirDate)
        return;
    // An empty answer means the choice was cancelled, and the field is left unchanged.
    const QString date = m_choisirDate(cmdCalendrier[bouton]);
    if (date.isEmpty())
        return;
    (bouton == BoutonPeriode::Debut ? ui->txtDebut : ui->txtFin)->setText(date);
}

void frmJournal::montrerDetails()
{
    const QModelIndex courant = ui->grdJournal->currentIndex();
    // With no current row, for example after a reset to an empty list, the pane is cleared.
    ui->txtDetails->setPlainText(courant.isValid() ? m_modele->entree(courant.row()).details
                                                   : QString());
}

void frmJournal::exporter()
{
    if (!m_exporter || !m_ouverte)
        return;
    // What the controls say now, as "Afficher" would show it.
    if (!actualiser())
        return;
    const ChoixExport choix = cibleExport(this, m_contexte.config, QStringLiteral("Exporter le journal"),
                                          QStringLiteral("Classeur Excel|*.xlsx|Fichier CSV|*.csv"),
                                          QStringLiteral("xlsx"), QStringLiteral("Journal.xlsx"));
    if (!choix.choisi())
        return;
    // The file written is the one judged.
    const QString erreur = m_exporter(this, choix.chemin(), m_lecture, m_filtre);
    if (!erreur.isEmpty())
        BoiteMessage::exclamation(this, erreur);
}
