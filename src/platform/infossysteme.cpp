// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/infossysteme.h"

#include <QProcess>
#include <QStandardPaths>

namespace InfosSysteme {

namespace {
// Function-local static shared by demarrer and definirGestionnaire; it starts empty, so the real
// start is used until a test installs a hook.
Gestionnaire& gestionnaireCourant()
{
    static Gestionnaire gestionnaire;
    return gestionnaire;
}
} // namespace

QStringList programmesConnus()
{
    return {QStringLiteral("hardinfo2"),       QStringLiteral("hardinfo"),
            QStringLiteral("kinfocenter"),     QStringLiteral("gnome-system-monitor"),
            QStringLiteral("xfce4-taskmanager"), QStringLiteral("mate-system-monitor"),
            QStringLiteral("lxtask"),          QStringLiteral("ksysguard")};
}

QString trouverProgramme()
{
    // Tries the names in list order and returns on the first hit, so when several are installed
    // the earlier entry wins; for example, hardinfo2 is taken over kinfocenter.
    for (const QString& nom : programmesConnus()) {
        const QString chemin = QStandardPaths::findExecutable(nom);
        if (!chemin.isEmpty())
            return chemin;
    }
    return QString();
}

bool demarrer()
{
    const QString programme = trouverProgramme();
    // The search comes before the hook: with no program on the PATH, false comes back and the hook
    // is never called.
    if (programme.isEmpty())
        return false;
    if (gestionnaireCourant())
        return gestionnaireCourant()(programme);
    // Started detached with no arguments and not waited for; only its start decides the result.
    return QProcess::startDetached(programme, {});
}

void definirGestionnaire(Gestionnaire gestionnaire)
{
    gestionnaireCourant() = std::move(gestionnaire);
}

} // namespace InfosSysteme
