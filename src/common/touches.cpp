#include "common/touches.h"

#include "common/modal.h"
#include "common/partage.h"

#include <QDialog>
#include <QShortcut>

void InstallerTouches(QWidget* fenetre, std::function<void()> aide, std::function<void()> fermer)
{
    const auto raccourci = [fenetre](Qt::Key touche, std::function<void()> action) {
        auto* r = new QShortcut(QKeySequence(touche), fenetre);
        r->setContext(Qt::WindowShortcut);
        QObject::connect(r, &QShortcut::activated, fenetre, std::move(action));
    };
    raccourci(Qt::Key_F1, std::move(aide));
    raccourci(Qt::Key_F2, [fenetre] { AfficherApropos(fenetre); });
    raccourci(Qt::Key_Escape, std::move(fermer));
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
