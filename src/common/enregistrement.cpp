// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/enregistrement.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

Ecriture<> terminerEcriture(QSaveFile& fichier)
{
    const auto echec = [&](const QString& description) {
        fichier.cancelWriting();
        return Ecriture<>::echec(description);
    };
    if (!fichier.flush())
        return echec(fichier.errorString());
    if (::fsync(fichier.handle()) != 0)
        return echec(QString::fromLocal8Bit(std::strerror(errno)));
    if (!fichier.commit())
        return Ecriture<>::echec(fichier.errorString());
    return Ecriture<>::reussie();
}
