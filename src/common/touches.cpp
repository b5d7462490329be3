// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/touches.h"

#include "common/modal.h"
#include "common/partage.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace {

// Installed only on push and tool buttons by InstallerEntreeBoutons, which is why the watched
// object is cast to a button.
class EntreeBouton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() != QEvent::KeyPress)
            return false;
        const auto* touche = static_cast<QKeyEvent*>(evenement);
        // The keypad flag is dropped so that the keypad's Enter counts like Return; Ctrl+Enter or
        // Shift+Enter pass on untouched.
        const Qt::KeyboardModifiers modificateurs = touche->modifiers() & ~Qt::KeypadModifier;
        if ((touche->key() != Qt::Key_Return && touche->key() != Qt::Key_Enter) ||
            modificateurs != Qt::NoModifier)
            return false;
        auto* bouton = static_cast<QAbstractButton*>(objet);
        // A held key does not press the button again and again.
        if (!touche->isAutoRepeat() && bouton->isEnabled())
            bouton->click();
        // Consumed even when nothing is clicked, so that the dialog does not also take the key as
        // a press of its default button.
        return true;
    }
};

// Escape while a pop-up is open (a drop-down list, a menu) belongs to the pop-up, which
// closes itself: no window's Escape shortcut may take it and close the whole window.
class EchapPourLesPopups : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* evenement) override
    {
        // Only while a pop-up is open; otherwise the window's Escape shortcut runs as usual.
        if (evenement->type() != QEvent::ShortcutOverride || !QApplication::activePopupWidget())
            return false;
        auto* touche = static_cast<QKeyEvent*>(evenement);
        if (touche->key() != Qt::Key_Escape)
            return false;
        // Accepted here, the key goes on to the pop-up as a plain key press.
        touche->accept();
        return true;
    }
};

void InstallerEchapPourLesPopups()
{
    // One filter for the whole application, however many windows call this; the QPointer turns
    // null once the application deletes it, so a later application gets a new one.
    static QPointer<EchapPourLesPopups> filtre;
    if (filtre || !qApp)
        return;
    filtre = new EchapPourLesPopups(qApp);
    qApp->installEventFilter(filtre);
}

} // namespace

void InstallerEntreeBoutons(QWidget* fenetre)
{
    auto* filtre = new EntreeBouton(fenetre);
    // findChildren searches the whole tree, nested buttons included; check boxes and radio buttons
    // are left out.
    for (QAbstractButton* bouton : fenetre->findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(bouton) || qobject_cast<QToolButton*>(bouton))
            bouton->installEventFilter(filtre);
}

void InstallerTouches(QWidget* fenetre, std::function<void()> aide, std::function<void()> fermer)
{
    const auto raccourci = [fenetre](Qt::Key touche, std::function<void()> action) {
        auto* r = new QShortcut(QKeySequence(touche), fenetre);
        // WindowShortcut: the key acts wherever the focus is in this window, and never in another
        // window.
        r->setContext(Qt::WindowShortcut);
        QObject::connect(r, &QShortcut::activated, fenetre, std::move(action));
    };
    raccourci(Qt::Key_F1, std::move(aide));
    // F2 goes through the hook that DefinirFenetreApropos sets.
    raccourci(Qt::Key_F2, [fenetre] { AfficherApropos(fenetre); });
    raccourci(Qt::Key_Escape, std::move(fermer));
    InstallerEchapPourLesPopups();
    InstallerEntreeBoutons(fenetre);
}

void InstallerTouches(QDialog* fenetre, const QString& pageAide)
{
    InstallerTouches(
        fenetre, [fenetre, pageAide] { AfficherAide(fenetre, pageAide); },
        [fenetre] { fenetre->reject(); });
}

namespace {
std::function<void(QWidget*)>& fenetreApropos()
{
    // Empty until the start-up code sets it; AfficherApropos does nothing meanwhile.
    static std::function<void(QWidget*)> ouvrir;
    return ouvrir;
}
} // namespace

void DefinirFenetreApropos(std::function<void(QWidget*)> ouvrir)
{
    fenetreApropos() = std::move(ouvrir);
}

void AfficherApropos(QWidget* parent)
{
    if (fenetreApropos())
        fenetreApropos()(parent);
}
