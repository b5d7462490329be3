// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/partage.h"

#include "common/emplacements.h"
#include "platform/bureau.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>

namespace {
// Function-local static: empty means the executable's folder; DefinirCheminApplication sets it.
QString& dossierForce()
{
    static QString dossier;
    return dossier;
}

QString avecSeparateur(QString dossier)
{
    if (!dossier.endsWith(QLatin1Char('/')))
        dossier += QLatin1Char('/');
    return dossier;
}
} // namespace

// Worked: an 800×600 frame in an area of 1920×1040 at (0,0) goes to (560,220); a frame 2000 wide
// keeps x at 0.
QPoint PositionCentree(const QSize& cadre, const QRect& zone)
{
    // Larger than the area: its corner, and so its title bar, stays within reach.
    return QPoint(zone.x() + qMax(0, (zone.width() - cadre.width()) / 2),
                  zone.y() + qMax(0, (zone.height() - cadre.height()) / 2));
}

void CentrerFenetre(QWidget* fenetre)
{
    if (!fenetre)
        return;
    // A window not yet on a screen falls back to the primary one; with no screen at all, nothing
    // moves.
    QScreen* ecran = fenetre->screen() ? fenetre->screen() : QGuiApplication::primaryScreen();
    if (!ecran)
        return;
    // frameGeometry counts the title bar and borders, so the whole frame is centred and not just
    // the client area.
    fenetre->move(PositionCentree(fenetre->frameGeometry().size(), ecran->availableGeometry()));
}

namespace {
// Lives as the window's child and goes once it has centred it.
class CentrageInitial : public QObject
{
public:
    // As the window's child, it is destroyed with a window that never shows.
    CentrageInitial(QWidget* fenetre, std::function<void()> ensuite)
        : QObject(fenetre)
        , m_fenetre(fenetre)
        , m_ensuite(std::move(ensuite))
    {
        fenetre->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        // The filter comes off at once, so a later Show after a hide leaves the place alone;
        // deleteLater is used because this runs inside the window's event dispatch; false lets the
        // show go on.
        if (objet == m_fenetre && evenement->type() == QEvent::Show) {
            m_fenetre->removeEventFilter(this);
            CentrerFenetre(m_fenetre);
            if (m_ensuite)
                m_ensuite();
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_fenetre;
    std::function<void()> m_ensuite;
};
} // namespace

void CentrerAuPremierAffichage(QWidget* fenetre, std::function<void()> ensuite)
{
    if (fenetre)
        new CentrageInitial(fenetre, std::move(ensuite));
}

QPoint PositionAtteignable(const QRect& cadre, const QList<QRect>& ecrans)
{
    if (ecrans.isEmpty())
        return cadre.topLeft();
    // Whole on the screens, across two of them if they touch; otherwise centred, as at a
    // first start.
    QRegion surface;
    for (const QRect& ecran : ecrans)
        surface += ecran;
    // Nothing left of the frame once the screens are cut away means it lies wholly on them: a
    // 400-wide frame at x=1800 over two 1920-wide screens side by side is kept.
    if (QRegion(cadre).subtracted(surface).isEmpty())
        return cadre.topLeft();
    // first() is the primary screen when the list comes from the overload below, which puts it
    // first.
    return PositionCentree(cadre.size(), ecrans.first());
}

QPoint PositionAtteignable(const QRect& cadre)
{
    QList<QRect> ecrans;
    if (const QScreen* principal = QGuiApplication::primaryScreen())
        ecrans << principal->availableGeometry();
    // Each other screen follows, with the primary one skipped so that it is not listed twice.
    for (const QScreen* ecran : QGuiApplication::screens())
        if (ecran != QGuiApplication::primaryScreen())
            ecrans << ecran->availableGeometry();
    return PositionAtteignable(cadre, ecrans);
}

void PremierPlan(QWidget* fenetre, bool auDessus)
{
    Bureau::garderAuDessus(fenetre, auDessus);
}

QString CheminApplication()
{
    if (!dossierForce().isEmpty())
        return avecSeparateur(dossierForce());
    return avecSeparateur(QCoreApplication::applicationDirPath());
}

void DefinirCheminApplication(const QString& dossier)
{
    dossierForce() = dossier;
}

bool FichierExiste(const QString& chemin)
{
    if (chemin.isEmpty())
        return false;
    const QFileInfo info(chemin);
    // A hidden file counts as absent, as it does in the folder lists.
    return info.exists() && !info.isDir() && !info.isHidden();
}

bool DossierExiste(const QString& chemin)
{
    return !chemin.isEmpty() && QFileInfo::exists(chemin);
}

void AfficherAide(QWidget* fenetre, const QString& fichier)
{
    const QString dossier = EmplacementsCourants().dossierAide;
    const QString chemin = dossier + fichier;
    // The message names the folder searched, so the user can check where the page should be.
    if (!FichierExiste(chemin)) {
        BoiteMessage::critique(fenetre, QStringLiteral("Fichier d'aide [") + fichier +
                                            QStringLiteral("] introuvable.\n") +
                                            QStringLiteral("Assurez-vous que celui-ci doit se "
                                                           "trouver dans le dossier:\n") +
                                            QDir::toNativeSeparators(dossier));
        return;
    }
    // Said at once, or when the launcher finds no application after it has started.
    const QPointer<QWidget> parent(fenetre);
    const auto sansApplication = [parent](ResultatShell resultat) {
        if (resultat == ResultatShell::AucuneApplication)
            BoiteMessage::information(
                parent.data(),
                QStringLiteral("Aucune application associée avec ce type de fichier [HTM]."));
    };
    // The same function takes the immediate result and the later one; any result other than
    // AucuneApplication says nothing.
    sansApplication(Shell::ouvrir(chemin, sansApplication));
}

QString QuestionPacific(const QString& cheminPacific)
{
    // An empty path means it was never set; an existing file asks nothing, which the empty return
    // signals.
    if (cheminPacific.isEmpty())
        return QStringLiteral("L'accès au fichier de données de Pacific <assemb.mdb> n'a pas été "
                              "défini.\nDésirez-vous le définir maintenant ?");
    if (FichierExiste(cheminPacific))
        return {};
    return QStringLiteral("Impossible d'afficher le rapport des anomalies de la base Pacific.\nLe "
                          "fichier de données de Pacific <assemb.mdb> doit normalement se trouver "
                          "dans le dossier:\n") +
           cheminPacific + QStringLiteral("\n\nDésirez-vous le redéfinir maintenant ?");
}
