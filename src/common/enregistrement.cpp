// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/enregistrement.h"

#include <QFileDevice>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const QString DisquePlein = QStringLiteral("le disque qui contient le fichier est plein. Libérez "
                                           "de la place, puis recommencez.");

} // namespace

QString raisonEcriture(const QIODevice& sortie)
{
    // Qt reports a write refused for want of space (ENOSPC) as a resource error.
    if (const auto* fichier = qobject_cast<const QFileDevice*>(&sortie);
        fichier && fichier->error() == QFileDevice::ResourceError)
        return DisquePlein;
    return sortie.errorString();
}

QString raisonSysteme(int erreur)
{
    if (erreur == ENOSPC || erreur == EDQUOT)
        return DisquePlein;
    return QString::fromLocal8Bit(std::strerror(erreur));
}

Ecriture<> terminerEcriture(QSaveFile& fichier)
{
    const auto echec = [&](const QString& description) {
        fichier.cancelWriting();
        return Ecriture<>::echec(description);
    };
    if (!fichier.flush())
        return echec(raisonEcriture(fichier));
    if (::fsync(fichier.handle()) != 0)
        return echec(raisonSysteme(errno));
    if (!fichier.commit())
        return Ecriture<>::echec(raisonEcriture(fichier));
    return Ecriture<>::reussie();
}
