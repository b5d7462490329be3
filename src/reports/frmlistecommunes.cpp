// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/frmlistecommunes.h"
#include "ui_frmlistecommunes.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/messages.h"

#include <QDir>
#include <QLayout>

namespace {

// These are the per-mode texts: window title, explanation label and button caption.
struct TextesMode {
    QString titre;
    QString explication;
    QString bouton;
};

TextesMode textesMode(ModeListe mode)
{
    const QString anomalies = QStringLiteral(
        "Vous pouvez afficher les anomalies de toutes les communes ou simplement d'une commune "
        "determinée. Choisissez, ci-dessous, l'option voulue:");
    // Anomalies and Pacific share the title and explanation; only the button text differs.
    switch (mode) {
    case ModeListe::Communes:
        return {QStringLiteral("Rapport sur les communes"),
                QStringLiteral("Vous pouvez afficher les données de toutes les communes ou "
                               "simplement d'une commune determinée. Choisissez, ci-dessous, "
                               "l'option voulue:"),
                QStringLiteral("&Afficher le rapport sur les communes")};
    case ModeListe::Anomalies:
        return {QStringLiteral("Rapport sur les anomalies"), anomalies,
                QStringLiteral("&Afficher le rapport sur les anomalies")};
    case ModeListe::Pacific:
        return {QStringLiteral("Rapport sur les anomalies"), anomalies,
                QStringLiteral("&Afficher le rapport sur les anomalies (Pacific)")};
    }
    // This is reached only by a value outside the enumeration, which gives empty texts.
    return {};
}

} // namespace

frmListeCommunes::frmListeCommunes(Contexte& contexte, ModeListe mode,
                                   const QString& numeroCourant, const QString& nomCourant,
                                   QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmListeCommunes)
    , m_contexte(contexte)
    , m_mode(mode)
{
    ui->setupUi(this);
    // A fixed border: a title and a close box, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The order must match ListeCommunes and OptionCommunes, whose values index these arrays.
    cboCommunes = {ui->cboCommunes_0, ui->cboCommunes_1, ui->cboCommunes_2};
    optCommune = {ui->optCommune_0, ui->optCommune_1};

    const TextesMode textes = textesMode(mode);
    setWindowTitle(textes.titre);
    ui->lblTitre->setText(textes.explication);
    ui->cmdAfficher->setText(textes.bouton);
    // A width of about 55 average characters stops the explanation wrapping into a narrow column.
    // SetFixedSize then pins the dialog to its layout's size.
    ui->lblTitre->setMinimumWidth(ui->lblTitre->fontMetrics().averageCharWidth() * 55);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    InstallerTouches(this, QStringLiteral("rapports.htm"));

    // Only the visible list is connected; the hidden ones follow it through suivreChoix.
    connect(cboCommunes[ListeCommunes::Affichee], &QComboBox::currentIndexChanged, this,
            &frmListeCommunes::suivreChoix);
    for (QRadioButton* option : optCommune)
        connect(option, &QRadioButton::toggled, this, &frmListeCommunes::suivreOption);
    connect(ui->cmdAfficher, &QPushButton::clicked, this, &frmListeCommunes::afficherRapport);

    remplir(numeroCourant, nomCourant);
    CentrerAuPremierAffichage(this);
}

frmListeCommunes::~frmListeCommunes() = default;

void frmListeCommunes::remplir(const QString& numeroCourant, const QString& nomCourant)
{
    // All three are cleared together so that their positions stay aligned.
    for (QComboBox* liste : cboCommunes)
        liste->clear();

    const Lecture<QList<Commune>> communes = m_contexte.base.communes();
    const QString erreur = communes.erreur();
    int courante = -1;
    if (communes.reussie()) {
        // Adding the first item to an empty combo selects it and emits a signal. Signals are
        // blocked while filling, and the selection is set explicitly below.
        const QSignalBlocker blocage(cboCommunes[ListeCommunes::Affichee]);
        for (const Commune& commune : communes.valeur()) {
            // A commune with a blank number is skipped in all three lists at once, keeping
            // position i the same commune in each.
            if (commune.numero.trimmed().isEmpty())
                continue;
            cboCommunes[ListeCommunes::Affichee]->addItem(commune.numero + QStringLiteral(" - ") + commune.libelle);
            cboCommunes[ListeCommunes::Numeros]->addItem(commune.numero);
            cboCommunes[ListeCommunes::Noms]->addItem(commune.libelle);
        }
        // The main window's commune: its number and name, else the first of its name.
        for (int i = 0; i < cboCommunes[ListeCommunes::Affichee]->count() && courante < 0; ++i) {
            if (cboCommunes[ListeCommunes::Numeros]->itemText(i).trimmed().compare(numeroCourant.trimmed(),
                                                              Qt::CaseInsensitive) == 0 &&
                cboCommunes[ListeCommunes::Noms]->itemText(i).trimmed() == nomCourant.trimmed())
                courante = i;
        }
        for (int i = 0; i < cboCommunes[ListeCommunes::Affichee]->count() && courante < 0; ++i) {
            // Without the emptiness test, an empty name would match the first commune with a blank
            // label.
            if (!nomCourant.trimmed().isEmpty() &&
                cboCommunes[ListeCommunes::Noms]->itemText(i).trimmed() == nomCourant.trimmed())
                courante = i;
        }
        // All three are reset so that nothing stays selected when no commune matched.
        for (QComboBox* liste : cboCommunes)
            liste->setCurrentIndex(-1);
    }
    if (cboCommunes[ListeCommunes::Affichee]->count() > 0) {
        // For courante of 0 or more, currentIndexChanged already calls suivreChoix. The explicit
        // call covers -1, where the index does not change after the reset and no signal fires.
        cboCommunes[ListeCommunes::Affichee]->setCurrentIndex(courante);
        suivreChoix(courante);
        return;
    }

    // The message goes to the opener when there is one, since this dialog is not shown yet while
    // the constructor runs.
    QWidget* parent = parentWidget() ? parentWidget() : this;
    // A read failure names the database and its error. Otherwise the list is empty, which includes
    // every commune having a blank number.
    if (!erreur.isEmpty())
        BoiteMessage::critique(
            parent, QStringLiteral("Le rapport ne peut être affiché car la liste des communes n'a "
                                   "pas pu être lue dans la base de données %1.\n%2")
                        .arg(QDir::toNativeSeparators(m_contexte.base.chemin()), erreur));
    else
        BoiteMessage::information(
            parent,
            QStringLiteral("Le rapport ne peut être affiché car, il n'existe aucune commune."));
    // Every choice and the button are disabled, so the dialog can only be closed.
    for (QWidget* controle : {static_cast<QWidget*>(optCommune[OptionCommunes::Toutes]),
                              static_cast<QWidget*>(optCommune[OptionCommunes::Une]),
                              static_cast<QWidget*>(cboCommunes[ListeCommunes::Affichee]),
                              static_cast<QWidget*>(cboCommunes[ListeCommunes::Numeros]),
                              static_cast<QWidget*>(cboCommunes[ListeCommunes::Noms]),
                              static_cast<QWidget*>(ui->cmdAfficher)})
        controle->setEnabled(false);
}

void frmListeCommunes::suivreChoix(int index)
{
    cboCommunes[ListeCommunes::Numeros]->setCurrentIndex(index);
    cboCommunes[ListeCommunes::Noms]->setCurrentIndex(index);
}

void frmListeCommunes::suivreOption()
{
    // Both radio buttons are connected, so this runs on each toggle, and the list's state follows
    // "one commune".
    cboCommunes[ListeCommunes::Affichee]->setEnabled(optCommune[OptionCommunes::Une]->isChecked());
}

void frmListeCommunes::afficherRapport()
{
    QString sousTitre;
    QString formule;
    if (optCommune[OptionCommunes::Une]->isChecked()) {
        const int index = cboCommunes[ListeCommunes::Affichee]->currentIndex();
        // With "one commune" checked and nothing selected, for example when no commune matched the
        // main window's, the report is refused and the focus goes to the list.
        if (index < 0) {
            BoiteMessage::information(this,
                                      QStringLiteral("Sélectionnez une commune dans la liste."));
            cboCommunes[ListeCommunes::Affichee]->setFocus();
            return;
        }
        // Number and name come from the hidden lists at the visible list's index.
        const QString numero = cboCommunes[ListeCommunes::Numeros]->itemText(index);
        sousTitre = sousTitreCommune(cboCommunes[ListeCommunes::Noms]->itemText(index), numero);
        formule = formuleCommune(m_mode, numero);
    } else {
        // For all communes the formula stays empty.
        sousTitre = SousTitreToutesCommunes;
    }
    // The report is parented to this dialog, which stays open beneath it.
    AfficherRapport(m_contexte, genreRapport(m_mode), formule, sousTitre, this);
}
