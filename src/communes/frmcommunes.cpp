// SPDX-License-Identifier: GPL-3.0-or-later
#include "communes/frmcommunes.h"
#include "ui_frmcommunes.h"

#include "common/contexte.h"
#include "common/modal.h"
#include "common/partage.h"
#include "common/touches.h"
#include "communes/frmimportcommunes.h"
#include "communes/listeofficielle.h"
#include "platform/dlgcom.h"
#include "platform/messages.h"

#include <QDir>

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace {

// Longest name typed by hand.
constexpr int LongueurNom = 40;

// A green plus: the style has no "add" picture of its own.
QIcon iconeAjouter()
{
    QIcon icone;
    // Two sizes so that each place picks the sharper one; at 32 px the pen is 6.4 px wide and each
    // bar stops 6.4 px from the edges.
    for (int cote : {16, 32}) {
        QPixmap image(cote, cote);
        image.fill(Qt::transparent);
        QPainter peintre(&image);
        peintre.setRenderHint(QPainter::Antialiasing);
        QPen trait(QColor(0x2e, 0x8b, 0x3a), cote / 5.0, Qt::SolidLine, Qt::RoundCap);
        peintre.setPen(trait);
        const qreal marge = cote * 0.2;
        peintre.drawLine(QPointF(cote / 2.0, marge), QPointF(cote / 2.0, cote - marge));
        peintre.drawLine(QPointF(marge, cote / 2.0), QPointF(cote - marge, cote / 2.0));
        icone.addPixmap(image);
    }
    return icone;
}

} // namespace

frmCommunes::frmCommunes(Contexte& contexte, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmCommunes)
    , m_contexte(contexte)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Rangee indexes by the enumerator's value, so this order must follow BoutonCommunes's
    // numbering; the array must be filled before relier below.
    Boutons = {ui->Boutons_0, ui->Boutons_1, ui->Boutons_2, ui->Boutons_3};
    // Room for a name of 40 characters.
    ui->txtLibelle->setMinimumWidth(ui->txtLibelle->fontMetrics().averageCharWidth() * 44);
    // The window takes its layout's size and cannot be resized by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    ui->Boutons_0->setIcon(iconeAjouter());
    ui->Boutons_1->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ui->Boutons_2->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    ui->Boutons_3->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->cmdPremier->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    ui->cmdPrecedent->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    ui->cmdSuivant->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    ui->cmdDernier->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));

    // Each button's click reaches clicBouton with its own entry.
    Boutons.relier(&QToolButton::clicked, this, [this](BoutonCommunes b) { clicBouton(b); });
    for (QToolButton* bouton : Boutons) {
        bouton->setIconSize(QSize(24, 24));
        // So that the buttons can hold focus, which the setFocus calls below and the Enter
        // handling on buttons rely on.
        bouton->setFocusPolicy(Qt::StrongFocus);
    }

    // An empty list has no first or last record, so the position goes to -1.
    connect(ui->cmdPremier, &QToolButton::clicked, this,
            [this] { allerA(m_communes.isEmpty() ? -1 : 0); });
    connect(ui->cmdDernier, &QToolButton::clicked, this,
            [this] { allerA(m_communes.isEmpty() ? -1 : int(m_communes.size()) - 1); });
    // Previous from the first record goes to -1 and Next from the last to the count; both ends
    // show blank fields and "Commune: 0 / n", so with 3 communes, Next from the third gives index
    // 3.
    connect(ui->cmdPrecedent, &QToolButton::clicked, this, [this] {
        if (m_courante > -1)
            allerA(m_courante - 1);
    });
    connect(ui->cmdSuivant, &QToolButton::clicked, this, [this] {
        if (m_courante < m_communes.size())
            allerA(m_courante + 1);
    });

    connect(ui->cmdImporter, &QPushButton::clicked, this, &frmCommunes::importer);

    ui->txtInsee->installEventFilter(this);
    ui->txtLibelle->installEventFilter(this);

    InstallerTouches(this, QStringLiteral("communes.htm"));

    // Read before etatConsultation, which enables Supprimer only when the list holds communes.
    relire();
    etatConsultation();
    CentrerAuPremierAffichage(this);
}

frmCommunes::~frmCommunes() = default;

// One-based for the counter; 0 for the blank positions before the first record and after the last.
int frmCommunes::position() const
{
    if (m_courante < 0 || m_courante >= m_communes.size())
        return 0;
    return m_courante + 1;
}

int frmCommunes::nombreCommunes() const
{
    return int(m_communes.size());
}

// Enter steps through the form, from the INSEE field to the name and from the name to a button; it
// is consumed so that the dialog's default button is not pressed.
bool frmCommunes::eventFilter(QObject* objet, QEvent* evenement)
{
    if (evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            if (objet == ui->txtInsee) {
                ui->txtLibelle->setFocus();
                return true;
            }
            // In adding mode Ajouter is disabled, so Valider takes the focus, and a second Enter
            // then clicks it through InstallerEntreeBoutons.
            if (objet == ui->txtLibelle) {
                // Moves on without pressing anything.
                if (Boutons[BoutonCommunes::Valider]->isEnabled())
                    Boutons[BoutonCommunes::Valider]->setFocus();
                if (Boutons[BoutonCommunes::Ajouter]->isEnabled())
                    Boutons[BoutonCommunes::Ajouter]->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(objet, evenement);
}

void frmCommunes::clicBouton(BoutonCommunes bouton)
{
    switch (bouton) {
    case BoutonCommunes::Ajouter:
        ajouter();
        break;
    case BoutonCommunes::Supprimer:
        supprimer();
        break;
    case BoutonCommunes::Valider:
        valider();
        break;
    case BoutonCommunes::Annuler:
        annuler();
        break;
    }
}

void frmCommunes::relire()
{
    // Each reload returns to the first commune, so the place in the list is lost.
    const Lecture<QList<Commune>> communes = m_contexte.base.communes();
    if (communes.estEchec())
        BoiteMessage::critique(this, communes.erreur());
    m_communes = communes.valeur();
    allerA(m_communes.isEmpty() ? -1 : 0);
}

void frmCommunes::allerA(int index)
{
    // Clamped into -1..count: -5 gives -1 and count+3 gives count.
    m_courante = qBound(-1, index, int(m_communes.size()));
    afficherCourante();
}

void frmCommunes::afficherCourante()
{
    if (m_courante >= 0 && m_courante < m_communes.size()) {
        ui->txtInsee->setText(m_communes[m_courante].numero);
        // A longer name from the official list shows whole; typing keeps to 40.
        ui->txtLibelle->setMaxLength(qMax(LongueurNom, int(m_communes[m_courante].libelle.size())));
        ui->txtLibelle->setText(m_communes[m_courante].libelle);
    } else {
        ui->txtInsee->clear();
        ui->txtLibelle->clear();
    }
    // The counter reads "Commune: 2 / 5" on the second of five communes.
    ui->lblAdodc1->setText(QStringLiteral("Commune: %1 / %2").arg(position()).arg(m_communes.size()));
}

void frmCommunes::etatConsultation()
{
    // Browsing: the fields are locked, navigation and import are open, Valider and Annuler are
    // off, and Supprimer is on only when there is a commune to delete.
    m_ajout = false;
    ui->txtInsee->setEnabled(false);
    ui->txtLibelle->setEnabled(false);
    for (QToolButton* bouton : Boutons)
        bouton->setEnabled(true);
    Boutons[BoutonCommunes::Valider]->setEnabled(false);
    Boutons[BoutonCommunes::Annuler]->setEnabled(false);
    ui->Adodc1->setEnabled(true);
    Boutons[BoutonCommunes::Supprimer]->setEnabled(!m_communes.isEmpty());
    ui->cmdImporter->setEnabled(true);
}

void frmCommunes::ajouter()
{
    // m_ajout gates valider, annuler, supprimer and importer; only etatConsultation clears it.
    m_ajout = true;
    ui->txtInsee->setEnabled(true);
    ui->txtLibelle->setEnabled(true);
    ui->txtInsee->clear();
    ui->txtLibelle->clear();
    // Back to 40, since afficherCourante may have raised the limit for a long imported name.
    ui->txtLibelle->setMaxLength(LongueurNom);
    ui->cmdImporter->setEnabled(false);
    for (QToolButton* bouton : Boutons)
        bouton->setEnabled(false);
    Boutons[BoutonCommunes::Valider]->setEnabled(true);
    Boutons[BoutonCommunes::Annuler]->setEnabled(true);
    ui->lblAdodc1->setText(QStringLiteral("Ajout d'une nouvelle commune..."));
    ui->Adodc1->setEnabled(false);
    ui->txtInsee->setFocus();
}

// The field gets the focus with its text selected, so that typing replaces the refused entry.
void frmCommunes::refuser(const QString& texte, QWidget* champ)
{
    BoiteMessage::information(this, texte);
    champ->setFocus();
    if (auto* saisie = qobject_cast<QLineEdit*>(champ))
        saisie->selectAll();
}

void frmCommunes::valider()
{
    if (!m_ajout)
        return;
    const QString saisi = ui->txtInsee->text();
    const QString libelle = ui->txtLibelle->text();

    // Checked in this order: the length of the raw text, blanks included, then the name, then the
    // number's rule.
    if (saisi.length() < 5) {
        refuser(QStringLiteral("Saisissez un numéro de commune (département + No insee)."),
                ui->txtInsee);
        return;
    }
    if (libelle.trimmed().isEmpty()) {
        refuser(QStringLiteral("Saisissez un nom de commune."), ui->txtLibelle);
        return;
    }
    if (!Regles::numeroCommuneValide(saisi)) {
        refuser(QStringLiteral(
                    "Saisissez un numéro de commune (département + No insee) valide et numérique."),
                ui->txtInsee);
        return;
    }

    // Stored as the main window looks them up: a name without surrounding blanks, a
    // Corsican number in capitals, as its anomaly files are named.
    const QString numero = saisi.trimmed().toUpper();
    const QString nom = libelle.trimmed();
    // Looked up first so that a duplicate gets its own message; a failed look-up stops the add
    // with the base's error.
    const Lecture<Commune> existante = m_contexte.base.communeParNumero(numero);
    if (existante.estEchec()) {
        BoiteMessage::critique(this, QStringLiteral("Impossible d'ajouter la commune.\n") +
                                         existante.erreur());
        return;
    }
    if (existante.estTrouve()) {
        BoiteMessage::information(
            this,
            QStringLiteral("Impossible d'ajouter la commune. Une commune de ce numéro existe déjà."));
        // Back to browsing: the existing commune must not be open to a further Valider.
        relire();
        etatConsultation();
        Boutons[BoutonCommunes::Ajouter]->setFocus();
        return;
    }

    // Only now written, with the cleaned number and name.
    const Ecriture<> ajoutee = m_contexte.base.ajouterCommune(numero, nom);
    if (!ajoutee) {
        BoiteMessage::critique(this, QStringLiteral("Impossible d'ajouter la commune.\n") +
                                         ajoutee.erreur());
        ui->txtInsee->setFocus();
        return;
    }
    // Sent before the reload, with the values as they were stored.
    emit communeAjoutee(numero, nom);
    relire();
    etatConsultation();
    Boutons[BoutonCommunes::Ajouter]->setFocus();
}

void frmCommunes::supprimer()
{
    // Nothing to delete while adding or on a blank position.
    if (m_ajout || m_courante < 0 || m_courante >= m_communes.size())
        return;
    // A copy, since relire replaces the list before communeSupprimee needs its number and name.
    const Commune commune = m_communes[m_courante];
    const QString numero = commune.numero.trimmed();

    // Asked before the question, so that the user is not asked to confirm a deletion that would be
    // refused.
    const Lecture<bool> aDesPlans = m_contexte.base.communeAPlans(numero);
    // A failed look-up also keeps the commune, but it must not be blamed on plans.
    if (aDesPlans.estEchec()) {
        BoiteMessage::critique(this, QStringLiteral("Impossible de supprimer la commune.\n") +
                                         aDesPlans.erreur());
        return;
    }
    if (*aDesPlans) {
        BoiteMessage::information(this, QStringLiteral("Impossible de supprimer la commune "
                                                       "selectionnée. Un ou plusieurs plans "
                                                       "existent sous cette commune."));
        return;
    }
    // Any answer but Oui keeps the commune.
    if (BoiteMessage::question(
            this, QStringLiteral("Êtes-vous sûr(e) de vouloir supprimer la commune selectionnée ?"),
            Reponse::Oui) != Reponse::Oui)
        return;

    const Ecriture<> supprimee = m_contexte.base.supprimerCommune(commune.numero);
    // A plan recorded meanwhile, from another computer: the same refusal as before the question.
    if (supprimee.etat() == EtatEcriture::Occupee) {
        BoiteMessage::information(this, QStringLiteral("Impossible de supprimer la commune "
                                                       "selectionnée. Un ou plusieurs plans "
                                                       "existent sous cette commune."));
        relire();
        return;
    }
    // Any other failure keeps the list as it is, with the commune still shown.
    if (!supprimee) {
        BoiteMessage::critique(this, QStringLiteral("Impossible de supprimer la commune.\n") +
                                         supprimee.erreur());
        return;
    }
    emit communeSupprimee(commune.numero, commune.libelle);
    relire();
    etatConsultation();
    // When the last commune has gone, Supprimer is off and the focus moves to Ajouter.
    if (!Boutons[BoutonCommunes::Supprimer]->isEnabled())
        Boutons[BoutonCommunes::Ajouter]->setFocus();
}

void frmCommunes::annuler()
{
    if (!m_ajout)
        return;
    // Discards the typed text and shows the first commune again.
    relire();
    etatConsultation();
    Boutons[BoutonCommunes::Ajouter]->setFocus();
}

void frmCommunes::importer()
{
    // No import while a commune is being typed.
    if (m_ajout)
        return;
    cDlgCom dialogue;
    dialogue.setParent(this);
    dialogue.setDialogTitle(QStringLiteral("Liste officielle des communes"));
    // Pairs of label and pattern separated by "|": the CSV lists first, then every file.
    dialogue.setFilter(QStringLiteral("Liste des communes (*.csv)|*.csv|Tous(*.*)|*.*"));
    if (!dialogue.ShowOpen())
        return;
    // The path is kept with "/" separators; the messages turn it back into the system's form.
    const QString chemin = QDir::fromNativeSeparators(dialogue.FileName());

    ListeOfficielle liste;
    // A file that cannot be read as the official list stops here with the reader's error, before
    // the import window opens.
    if (!liste.lire(chemin)) {
        BoiteMessage::information(this, QStringLiteral("Impossible d'importer le fichier %1.\n")
                                                .arg(QDir::toNativeSeparators(chemin)) +
                                            liste.erreur());
        return;
    }
    frmImportCommunes fenetre(m_contexte, liste, chemin, m_communeCourante, this);
    // Additions made by the import window go out as this window's own signal, so its listeners see
    // them too.
    connect(&fenetre, &frmImportCommunes::communeAjoutee, this, &frmCommunes::communeAjoutee);
    // Shown through Modal, so that tests can take the window without running it.
    Modal::executer(fenetre);
    // Reloaded after the import, which may have added communes.
    relire();
    etatConsultation();
}
