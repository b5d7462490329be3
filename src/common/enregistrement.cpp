#include "common/enregistrement.h"

#include "common/contexte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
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

bool estFichierDuProgramme(const Configuration& config, const QString& chemin)
{
    if (chemin.trimmed().isEmpty())
        return false;
    struct stat cible{};
    const bool cibleExiste = ::stat(QFile::encodeName(chemin).constData(), &cible) == 0;
    const QString absolu = QDir::cleanPath(QFileInfo(chemin).absoluteFilePath());
    for (const QString& fichier : {config.cheminBase, config.cheminPacific, config.cheminIni}) {
        if (fichier.trimmed().isEmpty())
            continue;
        struct stat propre{};
        if (cibleExiste && ::stat(QFile::encodeName(fichier).constData(), &propre) == 0) {
            if (propre.st_dev == cible.st_dev && propre.st_ino == cible.st_ino)
                return true;
        } else if (QDir::cleanPath(QFileInfo(fichier).absoluteFilePath()) == absolu) {
            return true;
        }
    }
    return false;
}
