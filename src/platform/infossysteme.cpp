#include "platform/infossysteme.h"

#include <QProcess>
#include <QStandardPaths>

namespace InfosSysteme {

namespace {
struct Reglages {
    bool cheminsForces = false;
    QStringList chemins;
    std::function<bool(const QString&)> lanceur;
};

Reglages& reglages()
{
    static Reglages r;
    return r;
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
    const Reglages& r = reglages();
    if (r.cheminsForces && r.chemins.isEmpty())
        return QString();
    for (const QString& nom : programmesConnus()) {
        const QString chemin = r.cheminsForces ? QStandardPaths::findExecutable(nom, r.chemins)
                                               : QStandardPaths::findExecutable(nom);
        if (!chemin.isEmpty())
            return chemin;
    }
    return QString();
}

bool demarrer()
{
    const QString programme = trouverProgramme();
    if (programme.isEmpty())
        return false;
    if (reglages().lanceur)
        return reglages().lanceur(programme);
    return QProcess::startDetached(programme, {});
}

void definirCheminsRecherche(const QStringList& dossiers, bool actif)
{
    reglages().cheminsForces = actif;
    reglages().chemins = actif ? dossiers : QStringList();
}

void definirLanceur(std::function<bool(const QString&)> lanceur)
{
    reglages().lanceur = std::move(lanceur);
}

} // namespace InfosSysteme
