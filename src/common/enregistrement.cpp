#include "common/enregistrement.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

bool terminerEcriture(QSaveFile& fichier, QString* erreur)
{
    const auto echec = [&](const QString& description) {
        if (erreur)
            *erreur = description;
        fichier.cancelWriting();
        return false;
    };
    if (!fichier.flush())
        return echec(fichier.errorString());
    if (::fsync(fichier.handle()) != 0)
        return echec(QString::fromLocal8Bit(std::strerror(errno)));
    if (!fichier.commit()) {
        if (erreur)
            *erreur = fichier.errorString();
        return false;
    }
    return true;
}
