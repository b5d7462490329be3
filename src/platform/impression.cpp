// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/impression.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Test hook shared by configurer, imprimerTexte and choisirPages: while it holds a function, each
// of them sends it a Demande and uses its Choix instead of opening a dialog or printing.
Impression::Gestionnaire& gestionnaireCourant()
{
    static Impression::Gestionnaire gestionnaire;
    return gestionnaire;
}

// The printer name the user chose, empty while none has been chosen; choisirImprimante and an
// accepted choisirPages set it, and every Demande carries it.
QString& nomChoisi()
{
    static QString nom;
    return nom;
}

// Any state outside the four listed gives an empty text.
QString texteEtat(QPrinter::PrinterState etat)
{
    switch (etat) {
    case QPrinter::Idle:
        return QStringLiteral("Prête");
    case QPrinter::Active:
        return QStringLiteral("Occupée");
    case QPrinter::Aborted:
        return QStringLiteral("Arrêtée");
    case QPrinter::Error:
        return QStringLiteral("Erreur");
    }
    return {};
}

// The set-up dialog: the printer with what the system says of it, the paper, the
// orientation.
class DialogueConfiguration : public QDialog
{
public:
    // The paper and orientation are read from the shared printer before a printer is selected, so
    // that the first fill of the paper list can keep the size last set up.
    DialogueConfiguration(QWidget* parent, const QStringList& imprimantes, const QString& courante)
        : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Configuration de l'impression"));
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* disposition = new QVBoxLayout(this);

        auto* groupeImprimante = new QGroupBox(QStringLiteral("Imprimante"), this);
        auto* formulaire = new QFormLayout(groupeImprimante);
        m_imprimante = new QComboBox(groupeImprimante);
        m_imprimante->setObjectName(QStringLiteral("cboImprimante"));
        m_imprimante->addItems(imprimantes);
        formulaire->addRow(QStringLiteral("&Nom:"), m_imprimante);
        // Plain text, so that the name, location and comment the system reports are shown as they
        // are.
        for (QLabel** etiquette : {&m_etat, &m_type, &m_emplacement, &m_commentaire}) {
            *etiquette = new QLabel(groupeImprimante);
            (*etiquette)->setTextFormat(Qt::PlainText);
        }
        m_etat->setObjectName(QStringLiteral("lblEtat"));
        formulaire->addRow(QStringLiteral("État:"), m_etat);
        formulaire->addRow(QStringLiteral("Type:"), m_type);
        formulaire->addRow(QStringLiteral("Emplacement:"), m_emplacement);
        formulaire->addRow(QStringLiteral("Commentaire:"), m_commentaire);
        disposition->addWidget(groupeImprimante);

        auto* rangee = new QHBoxLayout;
        auto* groupePapier = new QGroupBox(QStringLiteral("Papier"), this);
        auto* formulairePapier = new QFormLayout(groupePapier);
        m_papier = new QComboBox(groupePapier);
        m_papier->setObjectName(QStringLiteral("cboPapier"));
        formulairePapier->addRow(QStringLiteral("&Taille:"), m_papier);
        rangee->addWidget(groupePapier, 1);
        auto* groupeOrientation = new QGroupBox(QStringLiteral("Orientation"), this);
        auto* orientation = new QVBoxLayout(groupeOrientation);
        m_portrait = new QRadioButton(QStringLiteral("P&ortrait"), groupeOrientation);
        m_portrait->setObjectName(QStringLiteral("optPortrait"));
        m_paysage = new QRadioButton(QStringLiteral("P&aysage"), groupeOrientation);
        m_paysage->setObjectName(QStringLiteral("optPaysage"));
        orientation->addWidget(m_portrait);
        orientation->addWidget(m_paysage);
        rangee->addWidget(groupeOrientation);
        disposition->addLayout(rangee);

        m_boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        // "OK" whatever the translation: the button of a set-up, not of a printout.
        m_boutons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
        disposition->addWidget(m_boutons);
        connect(m_boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(m_boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        const QPageLayout mise = Impression::imprimante().pageLayout();
        (mise.orientation() == QPageLayout::Landscape ? m_paysage : m_portrait)->setChecked(true);
        m_papierVoulu = mise.pageSize();
        connect(m_imprimante, &QComboBox::currentIndexChanged, this,
                &DialogueConfiguration::montrerImprimante);
        // A current printer that is not in the list gives -1 from findText, so the first printer
        // is shown.
        const int position = m_imprimante->findText(courante, Qt::MatchExactly);
        m_imprimante->setCurrentIndex(qMax(0, position));
        // addItems already made index 0 current before the connection existed, and
        // setCurrentIndex(0) then emits no change; without this call the labels and the paper list
        // would stay empty.
        montrerImprimante();
    }

    // An accepted dialog leaves its result in the properties "imprimante", "papier" (a QPageSize)
    // and "orientation" (a QPageLayout::Orientation as int), which configurer reads; a cancelled
    // one sets none.
    void done(int resultat) override
    {
        if (resultat == QDialog::Accepted) {
            setProperty("imprimante", m_imprimante->currentText());
            setProperty("papier", m_papier->currentData());
            setProperty("orientation", int(m_paysage->isChecked() ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait));
        }
        QDialog::done(resultat);
    }

private:
    // With no printer, OK is disabled and the paper list still gets the usual sizes.
    void montrerImprimante()
    {
        const bool aucune = m_imprimante->count() == 0;
        m_boutons->button(QDialogButtonBox::Ok)->setEnabled(!aucune);
        if (aucune) {
            m_etat->setText(QStringLiteral("Aucune imprimante n'est installée."));
            remplirPapier({}, {});
            return;
        }
        const QPrinterInfo infos = QPrinterInfo::printerInfo(m_imprimante->currentText());
        m_etat->setText(infos.isNull() ? QString() : texteEtat(infos.state()));
        m_type->setText(infos.makeAndModel());
        m_emplacement->setText(infos.location());
        m_commentaire->setText(infos.description());
        remplirPapier(infos.supportedPageSizes(), infos.defaultPageSize());
    }

    // The paper chosen before the refill is kept when the new printer offers an equivalent size,
    // else the printer's default, else the first size: with A4 chosen, a printer offering Letter,
    // A4 keeps A4 (index 1); one offering Letter, Legal with default Legal gets Legal.
    void remplirPapier(QList<QPageSize> tailles, const QPageSize& parDefaut)
    {
        // At the first fill the list is empty (index -1), so the size read from the printer in the
        // constructor stays the one wanted.
        if (m_papier->currentIndex() >= 0)
            m_papierVoulu = m_papier->currentData().value<QPageSize>();
        // A queue that says nothing of its paper (a raw queue) takes the usual sizes.
        if (tailles.isEmpty())
            for (const QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A5,
                                                   QPageSize::Letter, QPageSize::Legal})
                tailles << QPageSize(id);
        m_papier->clear();
        for (const QPageSize& taille : tailles)
            m_papier->addItem(taille.name(), QVariant::fromValue(taille));
        int choix = -1;
        for (int i = 0; i < tailles.size() && choix < 0; ++i)
            if (tailles.at(i).isEquivalentTo(m_papierVoulu))
                choix = i;
        for (int i = 0; i < tailles.size() && choix < 0; ++i)
            if (tailles.at(i).isEquivalentTo(parDefaut))
                choix = i;
        // No equivalent of either size: qMax turns -1 into the first entry.
        m_papier->setCurrentIndex(qMax(0, choix));
    }

    QComboBox* m_imprimante = nullptr;
    QLabel* m_etat = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_emplacement = nullptr;
    QLabel* m_commentaire = nullptr;
    QComboBox* m_papier = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_paysage = nullptr;
    QDialogButtonBox* m_boutons = nullptr;
    QPageSize m_papierVoulu;
};

} // namespace

// One high-resolution printer for the whole program: the name, paper and orientation set by
// configurer or choisirPages stay on it for every later printout.
QPrinter& Impression::imprimante()
{
    static QPrinter imprimante(QPrinter::HighResolution);
    return imprimante;
}

QString Impression::nomImprimante()
{
    return nomChoisi();
}

// An empty name is recorded as no choice; when the system has no default either, the printer keeps
// the name it had.
void Impression::choisirImprimante(const QString& nom)
{
    nomChoisi() = nom;
    // Back to none chosen: the system's default, when it has one.
    const QString reelle = nom.isEmpty() ? QPrinterInfo::defaultPrinterName() : nom;
    if (!reelle.isEmpty())
        imprimante().setPrinterName(reelle);
}

std::unique_ptr<QDialog> Impression::dialogueConfiguration(QWidget* parent,
                                                           const QStringList& imprimantes,
                                                           const QString& courante)
{
    return std::make_unique<DialogueConfiguration>(parent, imprimantes, courante);
}

// Through the hook only the printer name is applied, never paper or orientation. Through the
// dialog a cancel returns false and leaves the printer as it was; an accept applies name, paper
// and orientation.
bool Impression::configurer(QWidget* parent)
{
    if (gestionnaireCourant()) {
        // A set-up request carries no text and no page count, only the printer chosen so far.
        const Choix choix = gestionnaireCourant()({Demande::Configuration, {}, 0, nomChoisi()});
        if (choix.accepte && !choix.imprimante.isEmpty())
            choisirImprimante(choix.imprimante);
        return choix.accepte;
    }
    const QString courante =
        nomChoisi().isEmpty() ? QPrinterInfo::defaultPrinterName() : nomChoisi();
    const auto dialogue =
        dialogueConfiguration(parent, QPrinterInfo::availablePrinterNames(), courante);
    if (dialogue->exec() != QDialog::Accepted)
        return false;
    choisirImprimante(dialogue->property("imprimante").toString());
    QPrinter& imprimante = Impression::imprimante();
    imprimante.setPageSize(dialogue->property("papier").value<QPageSize>());
    imprimante.setPageOrientation(
        QPageLayout::Orientation(dialogue->property("orientation").toInt()));
    return true;
}

// The text is laid out by QTextDocument on the shared printer's pages; false when that printer is
// not valid or ends in the Error state.
bool Impression::imprimerTexte(const QString& texte)
{
    if (gestionnaireCourant())
        return gestionnaireCourant()({Demande::Texte, texte, 0, nomChoisi()}).accepte;
    QPrinter& imprimante = Impression::imprimante();
    if (!imprimante.isValid())
        return false;
    QTextDocument document;
    document.setPlainText(texte);
    document.print(&imprimante);
    return imprimante.printerState() != QPrinter::Error;
}

// The page count is at least 1 and both bounds come back within it: with 10 pages, a range 12 to
// 15 gives 10 to 10, a range 3 to 2 gives 3 to 3, and no range gives 1 to 10.
bool Impression::choisirPages(QWidget* parent, int pages, int* premiere, int* derniere)
{
    pages = qMax(1, pages);
    Choix choix;
    if (gestionnaireCourant()) {
        choix = gestionnaireCourant()({Demande::Pages, {}, pages, nomChoisi()});
    } else {
        QPrinter& imprimante = Impression::imprimante();
        QPrintDialog dialogue(&imprimante, parent);
        dialogue.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialogue.setMinMax(1, pages);
        // Reset before each dialog, so that it offers all pages rather than the previous
        // printout's range.
        imprimante.setPrintRange(QPrinter::AllPages);
        imprimante.setFromTo(1, pages);
        choix.accepte = dialogue.exec() == QDialog::Accepted;
        // Only a page range with a real first page gives bounds; otherwise they stay as Choix has
        // them, and any value not above 0 later stands for the first or last page.
        if (imprimante.printRange() == QPrinter::PageRange && imprimante.fromPage() > 0) {
            choix.premiere = imprimante.fromPage();
            choix.derniere = imprimante.toPage();
        }
        // A printer chosen here is the printer from now on, as in the set-up.
        if (choix.accepte && imprimante.outputFormat() == QPrinter::NativeFormat &&
            !imprimante.printerName().isEmpty())
            nomChoisi() = imprimante.printerName();
    }
    if (!choix.accepte)
        return false;
    *premiere = choix.premiere > 0 ? qMin(choix.premiere, pages) : 1;
    *derniere = choix.derniere > 0 ? qBound(*premiere, choix.derniere, pages) : pages;
    return true;
}

// An empty function brings back the real dialogs and printing.
void Impression::definirGestionnaire(Gestionnaire gestionnaire)
{
    gestionnaireCourant() = std::move(gestionnaire);
}
