// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/enregistrement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString DisquePlein = QStringLiteral("le disque qui contient le fichier est plein. Libérez "
                                           "de la place, puis recommencez.");

} // namespace

namespace {

// No room left for a user's file where `chemin` lies.
bool disquePlein(const QString& chemin)
{
    struct statvfs infos {};
    const QByteArray dossier = QFile::encodeName(QFileInfo(chemin).absolutePath());
    return ::statvfs(dossier.constData(), &infos) == 0 && infos.f_bavail == 0;
}

} // namespace

QString raisonEcriture(const QIODevice& sortie)
{
    const auto* fichier = qobject_cast<const QFileDevice*>(&sortie);
    // Qt names a full disk only at times (a resource error); the write that met it says
    // "unknown error", and one cut short says nothing. The disk is looked at before the
    // temporary file is given up, while it still fills it.
    const QString description = sortie.errorString();
    const char* anglais = "No space left on device";
    if (description == QLatin1String(anglais) ||
        description == QCoreApplication::translate("QIODevice", anglais) ||
        description == QString::fromLocal8Bit(std::strerror(ENOSPC)) ||
        (fichier && (fichier->error() == QFileDevice::ResourceError ||
                     disquePlein(fichier->fileName()))))
        return DisquePlein;
    return description;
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
