// SPDX-License-Identifier: GPL-3.0-or-later
#include "statistics/frmstatistiques.h"
#include "ui_frmstatistiques.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/messages.h"

#include <QApplication>
#include <QKeySequence>

// The dialog only keeps a reference to `configuration`, so the caller must keep it alive while the
// dialog exists; its Pacific path is read again at each search, not copied here.
frmStatistiques::frmStatistiques(const Configuration& configuration, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmStatistiques)
    , m_configuration(configuration)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    cboOperateur = {ui->cboOperateur_0};
    // The order here must follow the values of BoutonStatistiques, since a button's index in
    // `Bouton` is the value passed to clicBouton.
    Bouton = {ui->Bouton_0, ui->Bouton_1, ui->Bouton_2};

    ui->lblExplication->setText(QStringLiteral(
        "Des recherches détaillées sur les données  peuvent être effectuées ici. Sélectionnez "
        "d'abord la donné à rechercher puis, la valeur de celle-ci et appuyez sur le bouton "
        "Rechercher."));
    // Keep the double space of the text visible.
    ui->lblExplication->setTextFormat(Qt::PlainText);

    // donneeChoisie and operateurChoisi cast the selected row or index straight to Recherche's
    // enums, so both lists must keep the order that Recherche::donnees and Recherche::operateurs
    // give.
    cboOperateur[0]->addItems(operateurs());
    cboOperateur[0]->setCurrentIndex(0);
    ui->lstDonnee->addItems(donnees());
    ui->lstDonnee->setCurrentRow(0);
    ui->txtValeur->clear();

    // Each button's clicked signal is relayed with its own BoutonStatistiques value, so one switch
    // handles all three.
    Bouton.relier(&QPushButton::clicked, this, [this](BoutonStatistiques b) { clicBouton(b); });
    connect(ui->cmdLister, &QPushButton::clicked, this, &frmStatistiques::afficherListe);
    connect(ui->cmdTableau, &QPushButton::clicked, this, &frmStatistiques::tableauDemande);
    connect(ui->cmdJournal, &QPushButton::clicked, this, &frmStatistiques::journalDemande);

    InstallerTouches(
        this, [this] { clicBouton(BoutonStatistiques::Aide); },
        [this] { clicBouton(BoutonStatistiques::Fermer); });

    // All fourteen data visible at once, whatever the font.
    QListWidget* liste = ui->lstDonnee;
    // Rows times row height plus both frames, with a small margin: for example 14 rows of 20 px
    // and a 1 px frame give 280 + 2 + 4 = 286 px.
    liste->setMinimumHeight(liste->sizeHintForRow(0) * liste->count() + 2 * liste->frameWidth() +
                            4);
    PremierPlan(this, true);
    CentrerAuPremierAffichage(this);
}

frmStatistiques::~frmStatistiques() = default;

QStringList frmStatistiques::donnees()
{
    return Recherche::donnees();
}

QStringList frmStatistiques::operateurs()
{
    return Recherche::operateurs();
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

Recherche::Donnee frmStatistiques::donneeChoisie() const
{
    // currentRow is -1 when nothing is selected; clamping falls back to the first datum instead of
    // an out-of-range enum value.
    return static_cast<Recherche::Donnee>(qMax(0, ui->lstDonnee->currentRow()));
}

Recherche::Operateur frmStatistiques::operateurChoisi() const
{
    return static_cast<Recherche::Operateur>(qMax(0, cboOperateur[0]->currentIndex()));
}

std::optional<Recherche::Preparation> frmStatistiques::preparerRecherche()
{
    const Recherche::Preparation p =
        Recherche::preparer(donneeChoisie(), operateurChoisi(), ui->txtValeur->text());
    // Only a ready preparation goes on; each refusal has already been explained to the user by its
    // message.
    switch (p.issue) {
    case Recherche::Preparation::Issue::SansColonne:
        BoiteMessage::information(this, p.message);
        return std::nullopt;
    case Recherche::Preparation::Issue::ValeurRefusee:
        BoiteMessage::information(this, p.message);
        // Focus and selection let the user type the refused value over at once.
        ui->txtValeur->setFocus();
        ui->txtValeur->selectAll();
        return std::nullopt;
    case Recherche::Preparation::Issue::Prete:
        break;
    }
    // A date is shown as it was read.
    if (p.valeur != ui->txtValeur->text() &&
        p.filtre.nature == FiltreLignes::Nature::Jour)
        ui->txtValeur->setText(p.valeur);

    // A non-empty question means the Pacific database cannot be searched; any answer but Non asks
    // for the settings, and the search is dropped in both cases.
    const QString question = QuestionPacific(m_configuration.cheminPacific);
    if (!question.isEmpty()) {
        if (BoiteMessage::question(this, question) != Reponse::Non)
            emit parametresDemandes();
        return std::nullopt;
    }
    return p;
}

void frmStatistiques::afficherResultat()
{
    const std::optional<Recherche::Preparation> p = preparerRecherche();
    if (!p)
        return;
    // The count may take a while, so the wait cursor is shown; it is restored before any message
    // box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Lecture<qint64> nombre = Recherche::compter(m_configuration.cheminPacific, p->filtre);
    QApplication::restoreOverrideCursor();
    if (!nombre.reussie()) {
        BoiteMessage::information(this, nombre.erreur());
        return;
    }
    // The value given is the normalised one from the preparation, which may differ from the typed
    // text.
    BoiteMessage::information(this, Recherche::resultat(donneeChoisie(), operateurChoisi(),
                                                        p->valeur, nombre.valeur()));
}

void frmStatistiques::afficherListe()
{
    const std::optional<Recherche::Preparation> p = preparerRecherche();
    if (!p)
        return;
    // Listing only hands the checked filter and its subtitle to the receiver; unlike
    // afficherResultat, nothing is counted here.
    emit listeDemandee(p->filtre,
                       Recherche::sousTitre(donneeChoisie(), operateurChoisi(), p->valeur));
}
