// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/frmapropos.h"
#include "ui_frmapropos.h"

#include "platform/infossysteme.h"
#include "common/modal.h"
#include "common/partage.h"
#include "common/touches.h"
#include "common/version.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>

namespace {
const char* const Concepteur = ConcepteurProgramme;
const char* const Site = SiteProgramme;
const char* const Mail = MailProgramme;

// Keys that only change others; pressed alone, before the key they go with, they must not close
// the window.
bool estModificateur(int touche)
{
    return touche == Qt::Key_Shift || touche == Qt::Key_Control || touche == Qt::Key_Alt ||
           touche == Qt::Key_Meta || touche == Qt::Key_AltGr || touche == Qt::Key_CapsLock ||
           touche == Qt::Key_NumLock;
}
} // namespace

frmApropos::frmApropos(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmApropos)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // lblUrl is indexed by LienApropos: lblUrl_0 is the Site link and lblUrl_1 the Mail link.
    // eventFilter and ouvrirLien rely on this order.
    lblUrl = {ui->lblUrl_0, ui->lblUrl_1};

    // When the application has no icon, a standard one is used, so the 48x48 picture is never
    // empty.
    QIcon icone = QApplication::windowIcon();
    if (icone.isNull())
        icone = style()->standardIcon(QStyle::SP_ComputerIcon);
    ui->Image1->setPixmap(icone.pixmap(48, 48));

    QFont titre = ui->lblTitle->font();
    titre.setBold(true);
    // The title is 1.6 times the label's own size; for example, a 9 pt font gives 14.4 pt.
    titre.setPointSizeF(titre.pointSizeF() * 1.6);
    ui->lblTitle->setFont(titre);

    ui->lblVersion->setText(QStringLiteral("Version ") + versionProgramme());
    ui->lblTitle->setText(QStringLiteral("PLANORAMA"));
    ui->lblConcepteur->setText(QString::fromUtf8(Concepteur));
    ui->lblUrl_0->setText(QString::fromUtf8(Site));
    ui->lblUrl_1->setText(QString::fromUtf8(Mail));
    ui->txtInformations->setPlainText(QStringLiteral(
        "Ce programme permet d'avoir un suivi de la vérification de plans. Spécifiquement "
        "destiné aux utilisateurs du programme Pacific (did-evu), ce logiciel peut également "
        "convenir à tous bureaux d'études effectuant des vérifications sur leurs plans et ainsi "
        "avoir des rapports complets de l'état de celles-ci.\n"));

    // Room for the description and its closing line break, whatever the font.
    QPlainTextEdit* texte = ui->txtInformations;
    // Seven lines plus the frame and the document margin on both sides. For example, a line
    // spacing of 16, a frame of 1 and a margin of 4 give 112 + 2 + 8 = 122 pixels.
    texte->setFixedHeight(texte->fontMetrics().lineSpacing() * 7 + 2 * texte->frameWidth() +
                          2 * int(texte->document()->documentMargin()));

    for (QLabel* label : lblUrl) {
        label->setCursor(Qt::PointingHandCursor);
        // The Link role colours the text as a link; souligner adds the underline only while the
        // pointer is over it.
        label->setForegroundRole(QPalette::Link);
    }

    // The window sees every key and mouse move before its controls.
    setMouseTracking(true);
    ui->txtInformations->viewport()->setMouseTracking(true);
    // The filter goes only on the children that exist here, after setupUi. A key pressed in
    // whichever control has focus reaches eventFilter first.
    for (QWidget* enfant : findChildren<QWidget*>())
        enfant->installEventFilter(this);

    connect(ui->cmdOK, &QAbstractButton::clicked, this, &QWidget::close);
    connect(ui->cmdSysInfo, &QAbstractButton::clicked, this, &frmApropos::afficherInfosSysteme);

    ui->cmdOK->setFocus();
    CentrerAuPremierAffichage(this);
}

frmApropos::~frmApropos() = default;

// Returning true stops the event here: a key the window took never reaches the control, and a left
// click on a link never reaches the label.
bool frmApropos::eventFilter(QObject* objet, QEvent* evenement)
{
    switch (evenement->type()) {
    case QEvent::KeyPress:
        if (toucheFenetre(static_cast<QKeyEvent*>(evenement)))
            return true;
        break;
    // Entering a link underlines that link alone; entering the description's viewport clears every
    // underline.
    case QEvent::Enter:
        if (auto* label = qobject_cast<QLabel*>(objet); label && estLien(label))
            souligner(label);
        else if (objet == ui->txtInformations->viewport())
            souligner(nullptr);
        break;
    case QEvent::Leave:
        if (auto* label = qobject_cast<QLabel*>(objet); label && estLien(label))
            souligner(nullptr);
        break;
    // Mouse tracking on the viewport makes these moves arrive with no button pressed.
    case QEvent::MouseMove:
        if (objet == ui->txtInformations->viewport())
            souligner(nullptr);
        break;
    case QEvent::MouseButtonRelease:
        if (auto* label = qobject_cast<QLabel*>(objet); label && estLien(label) &&
            static_cast<QMouseEvent*>(evenement)->button() == Qt::LeftButton) {
            // Any link label other than the Site one is treated as Mail.
            ouvrirLien(label == lblUrl[LienApropos::Site] ? LienApropos::Site : LienApropos::Mail);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(objet, evenement);
}

void frmApropos::keyPressEvent(QKeyEvent* evenement)
{
    // Keys not taken, such as F1 or a lone modifier, go on to QDialog's own handling.
    if (!toucheFenetre(evenement))
        QDialog::keyPressEvent(evenement);
}

void frmApropos::mouseMoveEvent(QMouseEvent* evenement)
{
    // Only moves over the dialog's own surface, outside its children, arrive here; they clear
    // every underline.
    souligner(nullptr);
    QDialog::mouseMoveEvent(evenement);
}

bool frmApropos::toucheFenetre(QKeyEvent* evenement)
{
    // Any key closes the window but F1: this window has no help page.
    const int touche = evenement->key();
    // F1 is reported as taken but does nothing. Modifiers and Key_unknown are not taken. Every
    // other key, Escape and Enter included, closes the window.
    if (touche == Qt::Key_F1 || estModificateur(touche) || touche == Qt::Key_unknown)
        return touche == Qt::Key_F1;
    close();
    return true;
}

bool frmApropos::estLien(const QLabel* label) const
{
    return std::find(lblUrl.begin(), lblUrl.end(), label) != lblUrl.end();
}

void frmApropos::souligner(QLabel* label)
{
    for (QLabel* l : lblUrl) {
        QFont police = l->font();
        // Only the given label ends up underlined; nullptr clears both.
        police.setUnderline(l == label);
        l->setFont(police);
    }
}

void frmApropos::ouvrirLien(LienApropos lien)
{
    const bool site = lien == LienApropos::Site;
    const QString message =
        site ? QStringLiteral("Aucune application ne permet de visiter le site Internet.")
             : QStringLiteral("Aucune application ne permet d'envoyer un e-mail à l'adresse "
                              "selectionnée.");
    // Said at once, or when the launcher finds no application after it has started.
    const QPointer<QWidget> fenetre(this);
    // If the dialog is destroyed before a late report, the QPointer turns null, so the message box
    // is not given a dead parent.
    const auto sansApplication = [fenetre, message](ResultatShell resultat) {
        if (resultat == ResultatShell::AucuneApplication)
            BoiteMessage::information(fenetre.data(), message);
    };
    // The same lambda checks the result Shell::ouvrir returns at once and is also handed to it for
    // a later report. The mail label's text gets a "mailto:" prefix; the site text is passed
    // unchanged.
    sansApplication(Shell::ouvrir(site ? lblUrl[lien]->text()
                                       : QStringLiteral("mailto:") + lblUrl[lien]->text(),
                                  sansApplication));
}

void frmApropos::afficherInfosSysteme()
{
    // A message is shown only when InfosSysteme::demarrer returns false.
    if (!InfosSysteme::demarrer())
        BoiteMessage::information(
            this, QStringLiteral("Les informations système ne sont pas disponibles actuellement"));
}

void frmApropos::installer()
{
    // Each call builds a new dialog on the callback's stack with the given parent; it is destroyed
    // when Modal::executer returns.
    DefinirFenetreApropos([](QWidget* parent) {
        frmApropos apropos(parent);
        Modal::executer(apropos);
    });
}
