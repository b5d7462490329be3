// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparison/frmcomparaison.h"
#include "ui_frmcomparaison.h"

#include "common/contexte.h"
#include "common/emplacements.h"
#include "common/fichierspropres.h"
#include "common/partage.h"
#include "common/touches.h"
#include "comparison/comparaison.h"
#include "comparison/documents.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextDocument>

using namespace Comparaison;

namespace {

// How often the progress is drawn and the user's events taken during a comparison.
constexpr qint64 IntervalleAffichageMs = 50;

// Bits of the file dialog's options.
constexpr quint32 ConfirmerRemplacement = 0x2;
constexpr quint32 CheminExistant = 0x800;
constexpr quint32 StyleExplorateur = 0x80000;
// The three option bits together, passed to the save dialog in exporter.
constexpr quint32 OptionsExport = ConfirmerRemplacement | CheminExistant | StyleExplorateur;

// A fixed ratio of 15 twips to the pixel, whatever the screen; integer division drops the
// remainder, so 4500 and 4514 twips both give 300 pixels.
int pixels(int twips)
{
    return twips / 15;
}

} // namespace

// Shows the progress of the passes in the window, at most every 50 ms whatever the number
// of plans, and lets the window take the user's events at the same pace.
class frmComparaison::Suivi : public SuiviComparaison
{
public:
    // Holds the window by reference: it lives only as a local of lancerComparaison, for the
    // duration of one comparer call.
    explicit Suivi(frmComparaison& fenetre)
        : f(fenetre)
    {
    }

    // Drops any name still waiting to be drawn from the previous pass, empties the bar and bolds
    // the mode label of this pass only, the other one going back to normal weight.
    void debutPasse(Passe passe) override
    {
        m_passe = passe;
        m_nom = nullptr;
        f.ui->lblBarre->setValue(0);
        for (const Passe laquelle : {PlansExistants, PlansTraites}) {
            QFont police = f.lblMode[laquelle]->font();
            police.setBold(laquelle == passe);
            f.lblMode[laquelle]->setFont(police);
        }
        // The first plan of a pass is always drawn.
        m_horloge.invalidate();
    }

    // Called by the comparison as often as it likes: within 50 ms of the last run it returns at
    // once, drawing nothing and taking no events. Otherwise the last plan recorded by planCompare
    // is drawn, then the pending events run; a click on Annuler or a close request lands here and
    // sets the flags read by annulationDemandee. The clock restarts after the events, so a long
    // message box does not count toward the next interval.
    void traiterEvenements() override
    {
        if (m_horloge.isValid() && m_horloge.elapsed() < IntervalleAffichageMs)
            return;
        if (m_nom) {
            f.ui->lblBarre->setValue(m_largeur);
            f.ui->lblTraitement->setText(texteTraitement(m_passe, m_largeur, *m_nom));
            m_nom = nullptr;
        }
        QCoreApplication::processEvents();
        m_horloge.start();
    }

    // Set by demanderAnnulation or reject, which can only run inside the processEvents call above.
    bool annulationDemandee() override { return f.m_annulation; }

    // Only records the plan, so a pass over thousands of plans costs no drawing per plan;
    // traiterEvenements draws the last one recorded. m_panne, when set, is called first, for each
    // plan.
    void planCompare(Passe, int largeur, const QString& nom) override
    {
        if (f.m_panne)
            f.m_panne();
        // The lists stay as they are during the comparison: the name can be kept by address.
        m_largeur = largeur;
        m_nom = &nom;
    }

    // The pending name is dropped so that a later traiterEvenements does not overwrite the
    // end-of-pass text with the last plan's name.
    void finPasse(Passe passe) override
    {
        m_nom = nullptr;
        f.ui->lblBarre->setValue(LargeurBarre);
        f.ui->lblTraitement->setText(texteFinPasse(passe));
    }

private:
    frmComparaison& f;
    QElapsedTimer m_horloge;
    Passe m_passe = PlansExistants;
    int m_largeur = 0;
    // Null when no plan is waiting to be drawn; otherwise it points into the lists passed to
    // comparer, which the disabled controls keep unchanged.
    const QString* m_nom = nullptr;
};

// m_motif starts as the pattern "*.*", which the code takes as always readable, and is replaced by
// changerType once txtType holds a readable pattern.
frmComparaison::frmComparaison(Contexte& contexte, const QString& numeroCommune, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmComparaison)
    , m_contexte(contexte)
    , m_parametres(contexte.config.cheminIni)
    , m_plans(std::make_unique<QStringListModel>())
    , m_fichiers(std::make_unique<QStringListModel>())
    , m_motif(*MotifListe::lire(QStringLiteral("*.*")))
    , m_tailleMaximale(TailleMaximale)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Boutons = {ui->Boutons_0, ui->Boutons_1, ui->Boutons_2, ui->Boutons_3};
    // Indexed by Passe: Suivi reaches the labels as lblMode[PlansExistants] and
    // lblMode[PlansTraites].
    lblMode = {ui->lblMode_0, ui->lblMode_1};
    ui->lstEmprises->setModel(m_plans.get());
    ui->File1->setModel(m_fichiers.get());
    // The label never widens the window: a long text wraps, in room kept for two lines so
    // that the frame does not jump as the texts change.
    ui->lblTraitement->setTextFormat(Qt::PlainText);
    // A zero minimum width lets the layout narrow the label, so its text wraps instead of pushing
    // the window wider.
    ui->lblTraitement->setMinimumWidth(0);
    ui->lblTraitement->setMinimumHeight(2 * ui->lblTraitement->fontMetrics().lineSpacing());
    // The result shows a dozen lines at least.
    ui->txtResultat->setMinimumHeight(ui->txtResultat->fontMetrics().lineSpacing() * 12);

    // The three filters feed eventFilter; the destructor removes them so that no event reaches it
    // while the window is being taken down.
    InstallerTouches(this, QStringLiteral("comparaison.htm"));
    ui->txtRecherche->installEventFilter(this);
    ui->txtType->installEventFilter(this);
    ui->txtResultat->installEventFilter(this);

    // Each commune choice lists its plans again, and regleComparer follows.
    connect(ui->cboCommunes, &QComboBox::currentIndexChanged, this,
            &frmComparaison::listerPlans);
    connect(ui->txtDossier, &QLineEdit::textChanged, this, &frmComparaison::changerDossier);
    connect(ui->txtType, &QLineEdit::textChanged, this, &frmComparaison::changerType);
    connect(ui->txtRecherche, &QLineEdit::textChanged, this, &frmComparaison::reprendreRecherche);
    connect(ui->cmdParcourir, &QPushButton::clicked, this, &frmComparaison::parcourir);
    connect(ui->cmdRafraichir, &QPushButton::clicked, this, &frmComparaison::listerFichiers);
    connect(ui->cmdComparer, &QPushButton::clicked, this, &frmComparaison::lancerComparaison);
    connect(ui->cmdAnnuler, &QPushButton::clicked, this, &frmComparaison::demanderAnnulation);
    connect(ui->cmdAutreComparaison, &QPushButton::clicked, this,
            &frmComparaison::autreComparaison);
    connect(ui->cmdAide, &QPushButton::clicked, this,
            [this] { AfficherAide(this, QStringLiteral("comparaison.htm")); });
    connect(ui->cmdFermer, &QPushButton::clicked, this, &frmComparaison::reject);
    // Each of the four buttons reports its own BoutonComparaison value to clicBouton.
    Boutons.relier(&QPushButton::clicked, this, [this](BoutonComparaison b) { clicBouton(b); });

    // The folder and the pattern are taken together: a large folder is read once. By
    // default the program's own folder: installed, the user's data folder.
    QString dossier = m_parametres.lire(Cle::DossierComparaison);
    // A blank setting or a path that is no longer a folder falls back to the data folder.
    if (dossier.trimmed().isEmpty() || !QFileInfo(dossier.trimmed()).isDir())
        dossier = DossierDonnees();
    // setText sets off changerDossier and the next line changerType, but listerFichiers returns
    // early until m_chargement is cleared, so the folder is read once, by the explicit call below.
    ui->txtDossier->setText(dossier);
    ui->txtType->setText(m_parametres.lire(Cle::TypeComparaison));
    m_chargement = false;
    listerFichiers();

    // Communes come after the files, so the regleComparer run by remplirCommunes sees the file
    // count.
    remplirCommunes(numeroCommune);

    m_annulation = false;
    m_nombreTrouves = 0;
    montrerEtat(Etat::Selection);
    // The width comes from the designed twips; the height is set by montrerEtat just before.
    resize(pixels(LargeurTwips), height());
    CentrerAuPremierAffichage(this);
}

frmComparaison::~frmComparaison()
{
    ui->txtRecherche->removeEventFilter(this);
    ui->txtType->removeEventFilter(this);
    ui->txtResultat->removeEventFilter(this);
}

// Signals are blocked while the combo is filled and reset to no selection, so listerPlans does not
// run for each entry. The choice is made after the blocker ends, so it fires once. With
// numeroCommune " 75A " and a commune numbered "75a", that entry is chosen; with no match the
// combo stays empty and no plans are listed. Communes with a blank number are left out.
void frmComparaison::remplirCommunes(const QString& numeroCommune)
{
    const QString numeroChoisi = numeroCommune.trimmed();
    int choix = -1;
    {
        const QSignalBlocker bloqueur(ui->cboCommunes);
        ui->cboCommunes->clear();
        const Lecture<QList<Commune>> communes = m_contexte.base.communes();
        afficherErreurLecture(communes.erreur());
        for (const Commune& commune : communes.valeur()) {
            if (commune.numero.trimmed().isEmpty())
                continue;
            // The main window's commune is found by its number, whatever the lists hold.
            if (!numeroChoisi.isEmpty() &&
                commune.numero.trimmed().compare(numeroChoisi, Qt::CaseInsensitive) == 0)
                choix = ui->cboCommunes->count();
            ui->cboCommunes->addItem(commune.numero + QStringLiteral(" - ") + commune.libelle);
        }
        ui->cboCommunes->setCurrentIndex(-1);
    }
    if (choix >= 0)
        ui->cboCommunes->setCurrentIndex(choix);
    regleComparer();
}

void frmComparaison::listerPlans()
{
    QStringList noms;
    if (ui->cboCommunes->currentIndex() >= 0) {
        // The commune number: the first six characters of the entry, trimmed.
        const QString numero = ui->cboCommunes->currentText().left(6).trimmed();
        const Lecture<QList<Plan>> plans = m_contexte.base.plansDeCommune(numero);
        // A failed read lists nothing: no comparison with a list that is not the commune's.
        if (!afficherErreurLecture(plans.erreur())) {
            for (const Plan& plan : plans.valeur()) {
                if (!plan.nom.isEmpty())
                    noms << plan.nom;
            }
        }
    }
    // Also runs when the read failed or no commune is chosen, emptying the list so Comparer is
    // disabled.
    m_plans->setStringList(noms);
    ui->lblEmprises->setText(QString::number(noms.size()) +
                             QStringLiteral(" plans traités ont été trouvés sur la commune "
                                            "selectionnée."));
    regleComparer();
}

// Returns true only when an error was shown, so callers can skip data that came with it.
bool frmComparaison::afficherErreurLecture(const QString& erreur)
{
    if (erreur.isEmpty())
        return false;
    BoiteMessage::critique(this, erreur + QStringLiteral("\nBase de données: ") +
                                     QDir::toNativeSeparators(m_contexte.base.chemin()));
    return true;
}

// Blank text or a path that is not a folder, as while a path is being typed, keeps the current
// list and m_dossierFichiers.
void frmComparaison::changerDossier()
{
    const QString dossier = ui->txtDossier->text().trimmed();
    if (dossier.isEmpty() || !QFileInfo(dossier).isDir())
        return;
    m_dossierFichiers = dossier;
    listerFichiers();
}

// A pattern MotifListe cannot read leaves the previous pattern and list in place.
void frmComparaison::changerType()
{
    const QString texte = ui->txtType->text().trimmed();
    if (texte.isEmpty())
        return;
    const std::optional<MotifListe> motif = MotifListe::lire(texte);
    if (!motif)
        return;
    m_motif = *motif;
    listerFichiers();
}

// m_clesFichiers is built in the same order as the names given to the model, so comparer can pair
// the model's row i with key i; a change to one list must change the other.
void frmComparaison::listerFichiers()
{
    if (m_chargement)
        return;
    const QList<NomFichier> noms = m_dossierFichiers.isEmpty()
                                       ? QList<NomFichier>()
                                       : ListeFichiers::lister(m_dossierFichiers, m_motif);
    m_clesFichiers.clear();
    for (const NomFichier& nom : noms)
        m_clesFichiers << ListeFichiers::texteCle(nom);
    m_fichiers->setStringList(textes(noms));
    compterFichiers();
}

void frmComparaison::compterFichiers()
{
    const int nombre = m_fichiers->rowCount();
    // Zero and one both take the singular.
    ui->lblTotalFichiers->setText(QString::number(nombre) +
                                  (nombre > 1 ? QStringLiteral(" Fichiers")
                                              : QStringLiteral(" Fichier")));
    regleComparer();
}

void frmComparaison::regleComparer()
{
    // Comparer is enabled only in the selection state with both lists non-empty; lancerComparaison
    // checks the same rule again.
    ui->cmdComparer->setEnabled(m_etat == Etat::Selection && m_fichiers->rowCount() > 0 &&
                                m_plans->rowCount() > 0);
}

void frmComparaison::parcourir()
{
    cDlgCom dialogue;
    dialogue.setParent(this);
    dialogue.setDialogTitle(
        QStringLiteral("Sélectionnez le dossier dans lequel sont stockés les plans:"));
    // An empty folder after the dialog means it was cancelled: nothing changes.
    dialogue.ShowOpenFolder();
    if (dialogue.Folder().isEmpty())
        return;
    // setText goes through changerDossier, which lists the files; the folder is saved even if the
    // list could not change.
    ui->txtDossier->setText(dialogue.Folder());
    if (!m_parametres.ecrire(Cle::DossierComparaison, dialogue.Folder()))
        m_parametres.signalerEchec(this, {QString::fromLatin1(Cle::DossierComparaison)});
}

// Re-enabling also enables Comparer regardless of the lists, so callers run regleComparer after
// Etat_Controle(true).
void frmComparaison::Etat_Controle(bool statut)
{
    for (QWidget* controle : {static_cast<QWidget*>(ui->txtDossier),
                              static_cast<QWidget*>(ui->cmdParcourir),
                              static_cast<QWidget*>(ui->File1), static_cast<QWidget*>(ui->txtType),
                              static_cast<QWidget*>(ui->cmdRafraichir),
                              static_cast<QWidget*>(ui->cboCommunes),
                              static_cast<QWidget*>(ui->cmdComparer)})
        controle->setEnabled(statut);
}

// The comparing state only swaps the selection page for the progress frame and keeps every size.
// Showing the result freezes the selection's height and records the window height; the window
// grows to that height times HauteurResultatTwips over HauteurSelectionTwips, so 400 pixels
// becomes 800 if the result's twips are twice the selection's. Going back returns to the recorded
// height, never below the designed selection height; before any result only the designed height
// applies.
void frmComparaison::montrerEtat(Etat etat)
{
    m_etat = etat;
    const bool resultat = etat == Etat::Resultat;
    ui->pileSelection->setCurrentWidget(etat == Etat::Comparaison
                                            ? static_cast<QWidget*>(ui->fraEnCours)
                                            : ui->pageListes);
    if (etat == Etat::Comparaison)
        return;

    // The result area lies below the selection: the selection keeps its height and the
    // result takes what the window gains. The two heights keep their designed proportion
    // whatever room the fonts take.
    if (resultat) {
        ui->pileSelection->setMaximumHeight(ui->pileSelection->height());
        m_hauteurSelection = height();
    } else {
        ui->pileSelection->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    ui->fraResultat->setVisible(resultat);
    // Activated first so that minimumSizeHint accounts for the result frame just shown or hidden.
    layout()->activate();
    const int selection = qMax(pixels(HauteurSelectionTwips), minimumSizeHint().height());
    const int hauteur =
        resultat ? qMax(m_hauteurSelection * HauteurResultatTwips / HauteurSelectionTwips,
                        minimumSizeHint().height())
                 : (m_hauteurSelection > 0 ? qMax(m_hauteurSelection, selection) : selection);
    resize(width(), hauteur);

    // The default button follows the state, so Enter starts a comparison or a new one.
    QPushButton* defaut = resultat ? ui->cmdAutreComparaison : ui->cmdComparer;
    defaut->setDefault(true);
    defaut->setFocus();
}

// Everything runs in this call: comparer returns only when both passes end, are cancelled or fail,
// with the window kept responsive through Suivi. Closing during that time only sets
// m_fermerApresAnnulation; the window closes here afterwards, with no error box.
void frmComparaison::lancerComparaison()
{
    if (m_etat != Etat::Selection || m_fichiers->rowCount() == 0 || m_plans->rowCount() == 0)
        return;
    ui->txtResultat->clear();
    ui->lblBarre->setValue(0);
    ui->lblTraitement->setText(QStringLiteral("Traitement en cours..."));
    montrerEtat(Etat::Comparaison);
    ui->fraEnCours->raise();
    ui->cmdAnnuler->setDefault(true);
    ui->cmdAnnuler->setFocus();
    Etat_Controle(false);
    m_annulation = false;
    m_fermerApresAnnulation = false;

    // Copies share their data with the models: nothing is copied.
    const QStringList existants = m_fichiers->stringList();
    const QStringList traites = m_plans->stringList();
    Suivi suivi(*this);
    Resultat resultat = comparer(existants, traites, suivi, m_tailleMaximale, m_clesFichiers);
    // A cancel confirmed after the last check must not carry over to the next comparison.
    m_annulation = false;

    if (resultat.issue == Issue::Erreur && !m_fermerApresAnnulation)
        BoiteMessage::information(this, resultat.erreur + QStringLiteral("\n[Erreur No: ") +
                                            QString::number(resultat.numeroErreur) +
                                            QLatin1Char(']'));
    // A cancelled or failed comparison shows no result: the selection comes back, with Comparer
    // re-ruled.
    if (resultat.issue == Issue::Annulee || resultat.issue == Issue::Erreur ||
        m_fermerApresAnnulation) {
        Etat_Controle(true);
        montrerEtat(Etat::Selection);
        regleComparer();
        if (m_fermerApresAnnulation)
            QDialog::reject();
        return;
    }

    bool afficheAilleurs = false;
    if ((resultat.issue == Issue::TropGrande || resultat.issue == Issue::Memoire) &&
        BoiteMessage::question(
            this, QStringLiteral("Les données sont trop importantes pour être affichées "
                                 "correctement.\nDésirez-vous ouvrir un éditeur de texte externe "
                                 "pour afficher celles-ci ?")) == Reponse::Oui) {
        // Too large to show, the text in memory is written to the report file and opened there.
        if (resultat.issue == Issue::TropGrande) {
            afficheAilleurs = Afficher_WordPad(resultat.document);
        } else {
            // Memory could not hold the result: the passes run again, writing it straight
            // to the editor's file.
            resultat.document.clear();
            afficheAilleurs = ouvrirRapport([&](const QString& chemin) {
                return ecrireDocument(existants, traites, m_clesFichiers, chemin);
            });
        }
    }
    if (afficheAilleurs) {
        afficherResultat(
            QStringLiteral("Les données ont été affichées dans un éditeur de texte externe..."));
    } else {
        // A result that could not be shown whole is replaced by a notice for each pass.
        if (resultat.issue == Issue::TropGrande || resultat.issue == Issue::Memoire)
            resultat.document =
                document(passeTropGrande(PlansExistants), passeTropGrande(PlansTraites));
        // The result, or the two notices, in the read-only field.
        afficherResultat(resultat.document);
    }

    BoiteMessage::information(this, QStringLiteral("Comparaison terminée."));
    montrerEtat(Etat::Resultat);
}

// The field takes line feeds, while the document holds FinLigne line ends.
void frmComparaison::afficherResultat(const QString& document)
{
    QString texte = document;
    texte.replace(FinLigne, QStringLiteral("\n"));
    ui->txtResultat->setPlainText(texte);
}

void frmComparaison::demanderAnnulation()
{
    // The box is opened from within Suivi's processEvents call, so the passes wait until it is
    // answered; Oui is the default answer, and any other answer clears a request made earlier.
    m_annulation = BoiteMessage::question(
                       this,
                       QStringLiteral("Êtes-vous sûr(e) de vouloir annuler la comparaison ?"),
                       Reponse::Oui) == Reponse::Oui;
}

// Escape and the close button come here: during a comparison the window cannot close under the
// running passes, so the passes are asked to stop and lancerComparaison closes it afterwards.
void frmComparaison::reject()
{
    if (m_etat == Etat::Comparaison) {
        // The window closes once the passes have stopped.
        m_annulation = true;
        m_fermerApresAnnulation = true;
        return;
    }
    QDialog::reject();
}

void frmComparaison::autreComparaison()
{
    ui->txtResultat->clear();
    // Clearing the search runs reprendreRecherche, so the next search starts over.
    ui->txtRecherche->clear();
    Etat_Controle(true);
    montrerEtat(Etat::Selection);
    regleComparer();
}

bool frmComparaison::Afficher_WordPad(const QString& texte)
{
    return ouvrirRapport([&texte](const QString& chemin) {
        // The text, with a last line end, in the code page or as UTF-8 behind a byte-order mark,
        // written to the path ouvrirRapport hands over.
        return Documents::ecrire(chemin, Documents::encoderTexte(texte + FinLigne));
    });
}

// The report always goes to rapport.rtf in the data folder, checked by cibleEcriture against the
// configuration first; a refusal or a failed write is shown and returns false. Shell::ouvrir may
// call sansApplication after this method returns, hence the QPointer, which goes null if the
// window is gone; the same handler is applied to the result returned. True unless no application
// could open the file.
bool frmComparaison::ouvrirRapport(const std::function<Ecriture<>(const QString& chemin)>& ecrire)
{
    const CibleEcriture cible =
        cibleEcriture(DossierDonnees() + QStringLiteral("rapport.rtf"), m_contexte.config);
    if (!cible.permise()) {
        BoiteMessage::information(this, cible.refus);
        return false;
    }
    // Written and opened where the check found it.
    const QString chemin = cible.chemin();
    const Ecriture<> ecrit = ecrire(chemin);
    if (!ecrit) {
        BoiteMessage::information(this, ecrit.erreur());
        return false;
    }
    const QPointer<QWidget> fenetre(this);
    const auto sansApplication = [fenetre](ResultatShell resultat) {
        if (resultat == ResultatShell::AucuneApplication)
            BoiteMessage::information(fenetre.data(),
                                      QStringLiteral("Aucune application associée avec le type "
                                                     "de fichier texte (txt) pour afficher les "
                                                     "données."));
    };
    const ResultatShell resultat = Shell::ouvrir(chemin, sansApplication);
    sansApplication(resultat);
    return resultat != ResultatShell::AucuneApplication;
}

QString frmComparaison::texteResultat() const
{
    // The raw text keeps every character (a no-break space stays one); blocks are
    // separated by the paragraph separator.
    QString texte = ui->txtResultat->document()->toRawText();
    // Documents expects CR LF line ends, and the separator is the field's line end.
    texte.replace(QChar::ParagraphSeparator, FinLigne);
    return texte;
}

void frmComparaison::reprendreRecherche()
{
    // A changed search text starts again from the top of the result, as a first search.
    m_nombreTrouves = 0;
    QTextCursor curseur = ui->txtResultat->textCursor();
    curseur.setPosition(0);
    ui->txtResultat->setTextCursor(curseur);
}

bool frmComparaison::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == ui->txtRecherche && evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        // Enter in the search box runs the search instead of pressing the default button; the
        // focus moves to the button first.
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            Boutons[BoutonComparaison::Rechercher]->setFocus();
            clicBouton(BoutonComparaison::Rechercher);
            return true;
        }
    }
    // Enter in the result, which cannot be edited, must not press the default button and
    // throw the result away.
    if (objet == ui->txtResultat && evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter)
            return true;
    }
    // The pattern is saved when the field loses focus, not at each keystroke; a failure is
    // reported with its key.
    if (objet == ui->txtType && evenement->type() == QEvent::FocusOut &&
        !m_parametres.ecrire(Cle::TypeComparaison, ui->txtType->text().trimmed()))
        m_parametres.signalerEchec(this, {QString::fromLatin1(Cle::TypeComparaison)});
    return QDialog::eventFilter(objet, evenement);
}

void frmComparaison::clicBouton(BoutonComparaison bouton)
{
    switch (bouton) {
    case BoutonComparaison::Imprimante:
        // Cancelled or failed: nothing to say.
        Impression::configurer(this);
        break;
    case BoutonComparaison::Imprimer:
        imprimer();
        break;
    case BoutonComparaison::Exporter:
        exporter();
        break;
    case BoutonComparaison::Rechercher:
        rechercher();
        break;
    }
}

// Positions in the document match indexes in toRawText. A first search starts from position 0,
// moved to 1, and looks from index 0. A hit at index 5 for "abc" is selected as 5 to 8; the next
// search starts at 8 and looks from index 7, the hit's last character, so in "ababa" the search
// "aba" finds index 0, then 2. After "nothing more", the count is 0 and the search restarts from
// the hit still selected.
void frmComparaison::rechercher()
{
    const QString cherche = ui->txtRecherche->text().trimmed();
    if (cherche != ui->txtRecherche->text()) {
        // Trimmed in place, without counting as a new search.
        const QSignalBlocker bloqueur(ui->txtRecherche);
        // Blocked so that trimming does not run reprendreRecherche and reset the count.
        ui->txtRecherche->setText(cherche);
    }
    if (cherche.isEmpty()) {
        BoiteMessage::information(this, QStringLiteral("Saisissez un texte à rechercher."));
        ui->txtRecherche->setFocus();
        return;
    }

    QTextCursor curseur = ui->txtResultat->textCursor();
    const int debutSelection = curseur.selectionStart();
    const int longueurSelection = curseur.selectionEnd() - curseur.selectionStart();
    // From the last character of the previous hit; after a search that found nothing more,
    // from the start of the selection, so that the last hit is found again.
    qint64 depart = debutSelection + (m_nombreTrouves != 0 ? longueurSelection : 0);
    if (depart < 1) {
        // In an empty document the character count is 1, so the cursor goes to 0.
        curseur.setPosition(qMin(1, ui->txtResultat->document()->characterCount() - 1));
        ui->txtResultat->setTextCursor(curseur);
        depart = 1;
    }
    ui->txtResultat->setFocus();

    // Letter case ignored character by character, so that positions stay those of the text.
    const QString texte = ui->txtResultat->document()->toRawText();
    const qsizetype position = texte.indexOf(cherche, depart - 1, Qt::CaseInsensitive);
    if (position >= 0) {
        curseur.setPosition(int(position));
        curseur.setPosition(int(position + cherche.size()), QTextCursor::KeepAnchor);
        ui->txtResultat->setTextCursor(curseur);
        ui->txtResultat->setFocus();
        // A non-zero count makes the next search start past this hit and decides which not-found
        // message is shown.
        ++m_nombreTrouves;
        return;
    }
    if (m_nombreTrouves != 0) {
        BoiteMessage::information(
            this, QStringLiteral("Aucun texte supplémentaire recherché n'a été trouvé."));
        m_nombreTrouves = 0;
    } else {
        BoiteMessage::information(this, QStringLiteral("Aucun texte recherché n'a été trouvé."));
    }
}

void frmComparaison::imprimer()
{
    // The printout holds the shown text, a blank line and the closing line.
    QString texte = ui->txtResultat->document()->toRawText();
    texte.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Failures are not reported.
    Impression::imprimerTexte(texte + QStringLiteral("\n\n") + Documents::ligneFinale());
}

void frmComparaison::exporter()
{
    cDlgCom dialogue;
    dialogue.setParent(this);
    dialogue.setDialogTitle(QStringLiteral("Exporter..."));
    dialogue.setFilter(QStringLiteral("Fichier TEXTE (*.txt)|*.txt|Fichier RTF (*.rtf)|*.rtf|"
                                      "Fichier HTML (*.htm)|*.htm"));
    dialogue.setDefaultEx(QStringLiteral("txt"));
    dialogue.setFileName(QString());
    dialogue.setFlags(OptionsExport);
    if (!dialogue.ShowSave())
        return;
    const QString nom = dialogue.FileName();
    // Checked before anything is written: a slip in the dialog must not replace the
    // database or the INI file. The file written and opened is the one judged.
    const CibleEcriture cible = cibleEcriture(nom, m_contexte.config);
    if (!cible.permise()) {
        BoiteMessage::critique(this, cible.refus);
        return;
    }
    const QString chemin = cible.chemin();
    // The format follows the extension of the chosen name, so "bilan.htm" gives HTML and a name
    // ending in anything but rtf or txt also gives HTML; the text is read from the field with CR
    // LF line ends.
    const QByteArray octets = Documents::construire(Documents::formatDuNom(nom), texteResultat());
    const Ecriture<> ecrit = Documents::ecrire(chemin, octets);
    if (!ecrit) {
        BoiteMessage::critique(this, ecrit.erreur());
        return;
    }
    if (BoiteMessage::question(this, QStringLiteral("Désirez-vous ouvrir le fichier créé ?")) !=
        Reponse::Oui)
        return;
    // Checked again before opening, as the file may have gone since it was written.
    if (!FichierExiste(chemin)) {
        BoiteMessage::information(this, QStringLiteral("Fichier [") + nom +
                                            QStringLiteral("] introuvable."));
        return;
    }
    const QPointer<QWidget> fenetre(this);
    // The handler may run after exporter returns, hence the QPointer; the message names the last
    // three characters of the chosen name, such as "htm".
    const auto sansApplication = [fenetre, nom](ResultatShell resultat) {
        if (resultat == ResultatShell::AucuneApplication)
            BoiteMessage::information(fenetre.data(),
                                      QStringLiteral("Aucune application associée avec le type [") +
                                          nom.right(3) + QStringLiteral("] du fichier créé."));
    };
    // Opened by the name chosen, whose extension the user's application goes by.
    sansApplication(Shell::ouvrir(nom, sansApplication));
}
