// SPDX-License-Identifier: GPL-3.0-or-later
#include "anomalies/frmanomalies.h"
#include "ui_frmanomalies.h"

#include "anomalies/listefichiers.h"
#include "anomalies/panneauapercu.h"
#include "common/contexte.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/saisie.h"

#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSet>
#include <algorithm>

namespace {
// The panel is shown again at most this often during an operation.
constexpr qint64 IntervalleAffichageMs = 50;
// The window's width without its preview: its list and buttons as they were designed.
constexpr int LargeurSansApercu = 620;
} // namespace

// The combo boxes are filled with their signals blocked, and choisirType() is called once by hand.
// Only after that are the combo signals connected, so the folder is listed once at opening.
frmAnomalies::frmAnomalies(Contexte& contexte, const QString& numeroCommune, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmAnomalies)
    , m_contexte(contexte)
    , m_parametres(contexte.config.cheminIni)
    , m_modele(std::make_unique<ModeleFichiers>())
    , m_dossier(contexte.config.dossierAnomalies)
    , m_extensionOuvrir(contexte.config.extensionOuvrir)
    , m_extensionImprimer(contexte.config.extensionImprimer)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The two combo boxes stay at the same position: Affichee shows "number - label" and Numeros
    // holds the bare number that the pattern uses.
    cboInsee = {ui->cboInsee_0, ui->cboInsee_1};
    ui->File1->setModel(m_modele.get());
    ui->txtTitre->setFont([this] {
        QFont gras = ui->txtTitre->font();
        gras.setBold(true);
        return gras;
    }());
    ui->picMessage->hide();

    // The list keeps its width; the preview takes the rest, and what the window gains when
    // it is made larger.
    ui->splApercu->setStretchFactor(0, 0);
    ui->splApercu->setStretchFactor(1, 1);
    // This is the preview's width kept for later toggles. A dialog laid out 1000 pixels wide gives
    // 380.
    m_largeurApercu = width() - LargeurSansApercu;
    ui->splApercu->setSizes({LargeurSansApercu, m_largeurApercu});
    // Without an INI file (a window built on its own), the preview is shown whole.
    const auto lire = [this](const char* cle) {
        // With no INI path every key reads empty, so the zoom is Page and the pane stays shown.
        return m_contexte.config.cheminIni.isEmpty() ? QString() : m_parametres.lire(cle);
    };
    ui->pnlApercu->definirZoom(lire(Cle::ZoomApercu) == QLatin1String("largeur")
                                   ? ZoomApercu::Largeur
                                   : ZoomApercu::Page);
    // Only "0" hides the pane; a missing or other value leaves it shown. The blocker keeps
    // basculerApercu() from running, which would shrink the window a second time and write the
    // setting back.
    if (lire(Cle::Apercu) == QLatin1String("0")) {
        const QSignalBlocker bloqueur(ui->chkApercu);
        ui->chkApercu->setChecked(false);
        ui->pnlApercu->hide();
        resize(LargeurSansApercu, height());
    }
    connect(ui->chkApercu, &QCheckBox::toggled, this, &frmAnomalies::basculerApercu);
    // The zoom is saved with the same two words that are read above; a failed write is reported to
    // the user.
    connect(ui->pnlApercu, &PanneauApercu::zoomChoisi, this, [this](ZoomApercu zoom) {
        if (!m_parametres.ecrire(Cle::ZoomApercu, zoom == ZoomApercu::Largeur
                                                      ? QStringLiteral("largeur")
                                                      : QStringLiteral("page")))
            m_parametres.signalerEchec(this, Parametres::noms({{Cle::ZoomApercu, QString()}}));
    });
    connect(ui->File1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &frmAnomalies::montrerApercu);
    // The filter lets the preview take its page keys while the list has focus (see eventFilter).
    ui->File1->installEventFilter(this);

    connect(ui->cmdOuvrir, &QPushButton::clicked, this, [this] { executer(Operation::Ouvrir); });
    connect(ui->cmdImprimer, &QPushButton::clicked, this,
            [this] { executer(Operation::Imprimer); });
    connect(ui->cmdCopier, &QPushButton::clicked, this, [this] { executer(Operation::Copier); });
    connect(ui->cmdSauver, &QPushButton::clicked, this, [this] { executer(Operation::Deplacer); });
    connect(ui->cmdSupprimer, &QPushButton::clicked, this,
            [this] { executer(Operation::Supprimer); });
    connect(ui->cmdImprimante, &QPushButton::clicked, this, &frmAnomalies::configurerImprimante);
    connect(ui->cmdRechercher, &QPushButton::clicked, this, &frmAnomalies::rechercher);
    connect(ui->cmdRafraichir, &QPushButton::clicked, this, &frmAnomalies::rafraichir);
    connect(ui->cmdFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->File1, &QAbstractItemView::doubleClicked, this, &frmAnomalies::doubleClic);

    InstallerTouches(this, QStringLiteral("anomalies.htm"));
    PremierPlan(this, true);
    Etat_Controles(true);

    {
        const QSignalBlocker bloqueur(ui->cboType);
        ui->cboType->clear();
        ui->cboType->addItems(typesFichiers(m_extensionOuvrir, m_extensionImprimer));
    }
    // Communes that cannot be read leave the list without a commune: the files of the kind
    // chosen are listed for every commune, as when the user chooses none.
    chargerCommunes(numeroCommune);
    {
        const QSignalBlocker bloqueur(ui->cboType);
        // Setting position 0 under a blocker and then calling choisirType() makes the list read
        // happen once.
        ui->cboType->setCurrentIndex(0);
    }
    choisirType();

    connect(ui->cboInsee_0, &QComboBox::currentIndexChanged, this, &frmAnomalies::choisirCommune);
    connect(ui->cboType, &QComboBox::currentIndexChanged, this, &frmAnomalies::choisirType);
    CentrerAuPremierAffichage(this);
}

frmAnomalies::~frmAnomalies() = default;

void frmAnomalies::chargerCommunes(const QString& numeroCommune)
{
    // Clearing and filling the combo boxes must not call choisirCommune() while the two lists are
    // out of step.
    const QSignalBlocker bloqueur0(cboInsee[ListeInsee::Affichee]);
    const QSignalBlocker bloqueur1(cboInsee[ListeInsee::Numeros]);
    cboInsee[ListeInsee::Affichee]->clear();
    cboInsee[ListeInsee::Numeros]->clear();
    const Lecture<QList<Commune>> communes = m_contexte.base.communes();
    // A failed read leaves the list empty, and says why.
    if (communes.estEchec()) {
        BoiteMessage::critique(this, communes.erreur());
        return;
    }
    for (const Commune& commune : communes.valeur()) {
        const QString numero = commune.numero.trimmed();
        // A blank number is skipped in both boxes together, so positions stay paired.
        if (numero.isEmpty())
            continue;
        cboInsee[ListeInsee::Affichee]->addItem(numero + QStringLiteral(" - ") + commune.libelle);
        cboInsee[ListeInsee::Numeros]->addItem(numero);
    }
    // findText gives -1 for a commune not listed, which leaves both boxes with no commune;
    // choisirType() then lists the chosen kind for every commune.
    const int position = cboInsee[ListeInsee::Numeros]->findText(numeroCommune.trimmed(), Qt::MatchExactly);
    cboInsee[ListeInsee::Affichee]->setCurrentIndex(position);
    cboInsee[ListeInsee::Numeros]->setCurrentIndex(position);
}

void frmAnomalies::resizeEvent(QResizeEvent* evenement)
{
    QDialog::resizeEvent(evenement);
    placerPanneau();
}

void frmAnomalies::placerPanneau()
{
    QWidget* panneau = ui->picMessage;
    // The panel is three quarters of the window, at least 480 pixels, but keeps 20 pixels free on
    // each side. For example, 1000 gives 750, and 500 gives min(460, 480) = 460. It is centred
    // both ways.
    const int largeur = qMin(width() - 40, qMax(480, width() * 3 / 4));
    const int hauteur = panneau->sizeHint().height();
    panneau->setGeometry((width() - largeur) / 2, (height() - hauteur) / 2, largeur, hauteur);
}

void frmAnomalies::Etat_Controles(bool etat)
{
    if (!etat) {
        // The panel is placed before it is shown, so it is centred at the current size. raise()
        // puts it above the list and the preview.
        placerPanneau();
        ui->picMessage->show();
        ui->picMessage->raise();
    } else {
        ui->picMessage->hide();
    }
    for (QWidget* controle :
         std::initializer_list<QWidget*>{cboInsee[ListeInsee::Affichee], cboInsee[ListeInsee::Numeros], ui->File1, ui->cmdOuvrir,
                                         ui->cmdSauver, ui->cmdSupprimer, ui->cmdRechercher,
                                         ui->cmdCopier, ui->cmdImprimer, ui->cmdImprimante,
                                         ui->cmdRafraichir, ui->cboType, ui->chkApercu,
                                         ui->pnlApercu})
        controle->setEnabled(etat);
}

QStringList frmAnomalies::fichiers() const
{
    return m_modele->noms();
}

void frmAnomalies::choisirCommune()
{
    {
        const QSignalBlocker bloqueur(cboInsee[ListeInsee::Numeros]);
        // The number list moves to the position of the commune shown, so choisirType() reads that
        // commune's number.
        cboInsee[ListeInsee::Numeros]->setCurrentIndex(cboInsee[ListeInsee::Affichee]->currentIndex());
    }
    // A commune cleared from the box here lists no file (aucun()). This differs from the
    // constructor, where a commune not found lists every commune.
    if (cboInsee[ListeInsee::Affichee]->currentIndex() >= 0)
        choisirType();
    else
        appliquerMotif(MotifFichiers::aucun());
}

void frmAnomalies::choisirType()
{
    const int type = ui->cboType->currentIndex();
    // -1 means the kind box is empty, and the list is then left as it is.
    if (type < 0)
        return;
    const QString numero = cboInsee[ListeInsee::Numeros]->currentIndex() >= 0 ? cboInsee[ListeInsee::Numeros]->currentText() : QString();
    appliquerMotif(MotifFichiers::pour(numero, type, m_extensionOuvrir, m_extensionImprimer));
}

void frmAnomalies::appliquerMotif(const MotifFichiers& motif)
{
    m_motif = motif;
    m_modele->relire(m_dossier, m_motif);
    afficherTotal();
    // After a new read the last file becomes current and selected and is scrolled into view. The
    // preview follows in either case, with nothing when the list is empty.
    if (m_modele->nombre() > 0) {
        const QModelIndex dernier = m_modele->index(m_modele->nombre() - 1);
        ui->File1->selectionModel()->setCurrentIndex(dernier, QItemSelectionModel::ClearAndSelect);
        ui->File1->scrollTo(dernier);
    }
    montrerApercu();
}

void frmAnomalies::rafraichir()
{
    QSet<QByteArray> choisis;
    // The selection is kept by file name bytes, not by row: relire() can remove or shift rows.
    for (const QModelIndex& index : ui->File1->selectionModel()->selectedIndexes())
        choisis.insert(m_modele->nom(index.row()).octets);
    const QByteArray courant = m_modele->nom(ui->File1->currentIndex().row()).octets;

    m_modele->relire(m_dossier, m_motif);
    afficherTotal();

    QItemSelectionModel* selection = ui->File1->selectionModel();
    QItemSelection garde;
    QModelIndex nouveauCourant;
    QModelIndex dernierChoisi;
    // When nothing was selected the loop does not run, so the current file is not looked for
    // either.
    for (int i = 0; i < m_modele->nombre() && !choisis.isEmpty(); ++i) {
        const QByteArray& nom = m_modele->entrees()[i].octets;
        if (choisis.contains(nom)) {
            garde.select(m_modele->index(i), m_modele->index(i));
            dernierChoisi = m_modele->index(i);
        }
        if (!courant.isEmpty() && nom == courant)
            nouveauCourant = m_modele->index(i);
    }
    // The current file gone, the current entry follows the selection: a file that looks
    // selected can be handled.
    if (!nouveauCourant.isValid())
        nouveauCourant = dernierChoisi;
    // NoUpdate moves the current entry without touching the selection. ClearAndSelect then
    // replaces the selection with the rows kept; an empty set clears it.
    if (nouveauCourant.isValid())
        selection->setCurrentIndex(nouveauCourant, QItemSelectionModel::NoUpdate);
    selection->select(garde, QItemSelectionModel::ClearAndSelect);
    montrerApercu();
}

void frmAnomalies::montrerApercu()
{
    const QModelIndex courant = ui->File1->currentIndex();
    // With no current entry the pane gets an empty path.
    ui->pnlApercu->montrer(courant.isValid()
                               ? cheminNatif(m_dossier, m_modele->nom(courant.row()))
                               : QByteArray());
}

void frmAnomalies::basculerApercu(bool visible)
{
    const int poignee = ui->splApercu->handleWidth();
    // The window's least size follows the pane at once, not at the next layout: the
    // window could not shrink below the size it had with the pane. Shown, the pane
    // widens the window to its least size first: the width before counts.
    const int largeur = width();
    if (visible) {
        // The list's width is read before the pane comes back, so the splitter gives it the same
        // width after the window grows.
        const int fichiers = ui->fraFichiers->width();
        ui->pnlApercu->show();
        ui->splApercu->updateGeometry();
        layout()->activate();
        // The window grows by the pane plus its handle. For example, 620 + 380 + 5 = 1005.
        resize(largeur + m_largeurApercu + poignee, height());
        ui->splApercu->setSizes({fichiers, m_largeurApercu});
    } else {
        if (ui->pnlApercu->isVisible())
            m_largeurApercu = ui->pnlApercu->width();
        ui->pnlApercu->hide();
        ui->splApercu->updateGeometry();
        layout()->activate();
        resize(largeur - m_largeurApercu - poignee, height());
    }
    if (!m_parametres.ecrire(Cle::Apercu, visible ? QStringLiteral("1") : QStringLiteral("0")))
        m_parametres.signalerEchec(this, Parametres::noms({{Cle::Apercu, QString()}}));
}

bool frmAnomalies::eventFilter(QObject* objet, QEvent* evenement)
{
    // The viewer's keys turn the preview's pages from the list; with a modifier they keep
    // their effect on the list (Shift+Page Down extends the selection).
    if (objet == ui->File1 && evenement->type() == QEvent::KeyPress &&
        !ui->pnlApercu->isHidden()) {
        const auto* clavier = static_cast<QKeyEvent*>(evenement);
        // touche() reports whether the pane used the key. A used key is consumed so the list's
        // current row does not move.
        if (clavier->modifiers() == Qt::NoModifier && ui->pnlApercu->touche(clavier->key()))
            return true;
    }
    return QDialog::eventFilter(objet, evenement);
}

void frmAnomalies::afficherTotal()
{
    // The word stays plural whatever the number.
    ui->lblNb_anomalies->setText(QStringLiteral("Liste des anomalies (total: ") +
                                 QString::number(m_modele->nombre()) +
                                 QStringLiteral(" fichiers)"));
}

void frmAnomalies::rechercher()
{
    if (m_modele->nombre() == 0) {
        BoiteMessage::information(this, QStringLiteral("Aucun fichier n'existe."));
        return;
    }
    const QString saisie = BoiteSaisie::demander(
        this, QStringLiteral("Saisissez le nom du fichier à rechercher:"),
        QString::fromLatin1(BoiteMessage::Titre));
    // A blank entry stops without any message.
    if (saisie.trimmed().isEmpty())
        return;
    const int ligne = rechercherFichier(m_modele->noms(), saisie);
    if (ligne < 0) {
        BoiteMessage::information(this, QStringLiteral("Pas de fichier trouvé."));
        return;
    }
    const QModelIndex index = m_modele->index(ligne);
    // Select adds the found row to the selection and makes it current, which also moves the
    // preview. Rows already selected stay selected.
    ui->File1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select);
    ui->File1->scrollTo(index);
}

void frmAnomalies::configurerImprimante()
{
    // A cancel, like any failure of the dialog, shows nothing.
    Impression::configurer(this);
}

void frmAnomalies::doubleClic(const QModelIndex&)
{
    const QModelIndex courant = ui->File1->currentIndex();
    if (!courant.isValid())
        return;
    // The current entry is used, not the clicked index, which is normally the same row.
    const QString nom = m_modele->nom(courant.row()).texte;
    const auto finitPar = [&nom](const QString& extension) {
        // The extension is compared without its dot, so "pdf" also matches a name ending "xpdf".
        // The opening extension is checked first, so when both extensions are the same the file is
        // opened.
        return nom.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0;
    };
    if (finitPar(m_extensionOuvrir))
        executer(Operation::Ouvrir);
    else if (finitPar(m_extensionImprimer))
        executer(Operation::Imprimer);
}

void frmAnomalies::montrerProgression(bool forcer)
{
    // Progress is shown at most once per interval unless forced. The first call, before the timer
    // has started, always shows it.
    if (!forcer && m_affichage.isValid() && m_affichage.elapsed() < IntervalleAffichageMs)
        return;
    // The event loop lays the panel out and paints it, with whatever a closed dialog or
    // another window uncovered; the controls that could start anything are disabled.
    QCoreApplication::processEvents();
    ui->picMessage->repaint();
    m_affichage.start();
}

void frmAnomalies::reject()
{
    // A close during an operation is only recorded. The operation's stop check returns it, and
    // executer() closes the dialog once the work returns.
    if (m_occupe) {
        m_fermerApresOperation = true;
        return;
    }
    QDialog::reject();
}

void frmAnomalies::executer(Operation operation)
{
    // The guard matters because processEvents() during an operation can still deliver clicks or
    // keys here.
    if (m_occupe)
        return;
    const TextesOperation& textes = textesOperation(operation);
    // Any panel left from a previous run is hidden before the checks below show their messages.
    Etat_Controles(true);
    if (m_modele->nombre() == 0) {
        BoiteMessage::information(this, textes.listeVide);
        return;
    }
    QModelIndexList lignes = ui->File1->selectionModel()->selectedIndexes();
    if (lignes.isEmpty()) {
        BoiteMessage::information(this, QStringLiteral("Sélectionnez un fichier dans la liste."));
        return;
    }
    if (!ui->File1->currentIndex().isValid()) {
        BoiteMessage::information(this, QStringLiteral("Selectionnez un fichier dans la liste."));
        return;
    }
    // Only operations with a confirmation text ask first, naming the count of rows selected; any
    // answer but Oui stops.
    if (!textes.confirmation.isEmpty() &&
        BoiteMessage::question(this, texteConfirmation(operation, qint32(lignes.size())),
                               Reponse::Oui) != Reponse::Oui)
        return;
    QString destination;
    if (!textes.choixDossier.isEmpty()) {
        cDlgCom dialogue;
        dialogue.setParent(this);
        dialogue.setDialogTitle(textes.choixDossier);
        dialogue.ShowOpenFolder();
        destination = dialogue.Folder();
        if (destination.isEmpty())
            return;
        destination = avecSeparateur(destination);
    }

    // In list order, whatever the order in which they were selected.
    std::sort(lignes.begin(), lignes.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<NomFichier> noms;
    for (const QModelIndex& index : lignes)
        noms << m_modele->nom(index.row());

    // From here m_occupe stays true until the work returns; the panel covers the window and the
    // controls are disabled.
    Etat_Controles(false);
    ui->txtTitre->setText(textes.titreUn);
    ui->txtFichier->clear();
    ui->txtInfo->setText(QStringLiteral("Veuillez patienter..."));
    m_occupe = true;
    m_fermerApresOperation = false;
    montrerProgression(true);

    // The user's application may take its time to take a file: the panel names it first.
    const bool lanceur = operation == Operation::Ouvrir || operation == Operation::Imprimer;
    TraitementFichiers traitement(operation, m_dossier, destination, m_contexte.config);
    // The stop check also keeps the window painted and events flowing, and it returns the close
    // request so the work can stop.
    traitement.arreter = [this] {
        montrerProgression(false);
        return m_fermerApresOperation;
    };
    // Before each file its path is shown. For opening and printing the display is forced, because
    // the launcher may hold the program before the next update.
    traitement.avant = [this, lanceur](qint32, const QString& chemin) {
        ui->txtFichier->setText(QDir::toNativeSeparators(chemin));
        montrerProgression(lanceur);
    };
    traitement.pendant = [this] { montrerProgression(false); };
    traitement.apres = [this, operation](qint32 compte) {
        ui->txtInfo->setText(texteProgression(operation, compte));
        montrerProgression(false);
    };
    const Bilan bilan = traitement.executer(this, noms);
    m_occupe = false;
    // A close asked during the work skips the end message and the refresh: the controls are
    // enabled again and the dialog closes.
    if (m_fermerApresOperation) {
        Etat_Controles(true);
        QDialog::reject();
        return;
    }
    // Only a complete run shows its end message and, for operations that change the files, reads
    // the folder again.
    if (bilan.complet) {
        montrerProgression(true);
        const QString fin = messageFin(operation, bilan.compte, bilan.dernier);
        if (!fin.isEmpty())
            BoiteMessage::information(this, fin);
    }
    Etat_Controles(true);
    if (bilan.complet && changeLesFichiers(operation))
        rafraichir();
}
