// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/emplacements.h"

#include "common/partage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

const QString NomBase = QStringLiteral("planorama.mdb");
// Relative to the executable's folder: where the installation puts the shipped files.
const QString PartageInstalle = QStringLiteral("../share/planorama");

// Cleans the path, collapsing ".." and doubled separators, and ends it with exactly one separator
// so a file name can be appended; e.g. "/opt/app/bin/../share/planorama" gives
// "/opt/app/share/planorama/".
QString dossier(const QString& chemin)
{
    QString propre = QDir::cleanPath(chemin);
    if (!propre.endsWith(QLatin1Char('/')))
        propre += QLatin1Char('/');
    return propre;
}

// An XDG base folder: the variable when it holds an absolute path, else the default
// under the home folder (the XDG rules ignore relative paths).
QString baseXdg(const QString& variable, const QString& home, const QString& defaut)
{
    if (!variable.isEmpty() && QDir::isAbsolutePath(variable))
        return variable;
    // With no home at all, the default goes under the root; e.g. an empty home with ".config"
    // gives "//.config", which dossier() later cleans into "/.config/planorama/".
    return (home.isEmpty() ? QStringLiteral("/") : home) + QLatin1Char('/') + defaut;
}

QString homeDuCompte()
{
    // sysconf returns -1 when the system sets no limit, and 16384 bytes is then used for the
    // buffer that getpwuid_r fills.
    long taille = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (taille <= 0)
        taille = 16384;
    std::vector<char> tampon(static_cast<size_t>(taille));
    passwd compte{};
    passwd* resultat = nullptr;
    // A failed lookup, no entry for the uid, or an entry without a home folder all give an empty
    // home, which baseXdg then places under the root.
    if (getpwuid_r(getuid(), &compte, tampon.data(), tampon.size(), &resultat) != 0 || !resultat ||
        !resultat->pw_dir)
        return QString();
    return QFile::decodeName(resultat->pw_dir);
}

} // namespace

EnvironnementUtilisateur EnvironnementUtilisateur::courant()
{
    EnvironnementUtilisateur utilisateur;
    // HOME takes precedence over the account database; the lookup runs only when HOME is unset or
    // empty.
    utilisateur.home = qEnvironmentVariable("HOME");
    if (utilisateur.home.isEmpty())
        utilisateur.home = homeDuCompte();
    utilisateur.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    utilisateur.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    return utilisateur;
}

QString Emplacements::baseProposee() const
{
    return dossierDonnees + NomBase;
}

Emplacements Emplacements::pour(const QString& dossierExecutable,
                                const EnvironnementUtilisateur& utilisateur)
{
    Emplacements lieux;
    const QString executable = dossier(dossierExecutable);
    const QString partage = dossier(executable + PartageInstalle);
    // The program counts as installed only when its folder is named bin and the share folder
    // beside it exists. cleanPath drops the trailing separator so that fileName() gives the
    // folder's name rather than an empty string.
    lieux.installe = QFileInfo(QDir::cleanPath(executable)).fileName() == QLatin1String("bin") &&
                     QFileInfo(partage).isDir();
    // When not installed, the configuration, data and help folders are all the executable's
    // folder, so baseVide and baseProposee() name the same file.
    if (!lieux.installe) {
        lieux.dossierConfiguration = executable;
        lieux.dossierDonnees = executable;
        lieux.dossierAide = executable;
        lieux.baseVide = executable + NomBase;
    } else {
        // e.g. with XDG_CONFIG_HOME unset and HOME "/home/u", the folder becomes
        // "/home/u/.config/planorama/".
        lieux.dossierConfiguration =
            dossier(baseXdg(utilisateur.configHome, utilisateur.home, QStringLiteral(".config")) +
                    QStringLiteral("/planorama"));
        lieux.dossierDonnees =
            dossier(baseXdg(utilisateur.dataHome, utilisateur.home, QStringLiteral(".local/share")) +
                    QStringLiteral("/planorama"));
        lieux.dossierAide = partage;
        lieux.baseVide = partage + NomBase;
    }
    // Set after either branch, because the INI file's place depends on the configuration folder
    // chosen there.
    lieux.fichierIni = lieux.dossierConfiguration + QString::fromLatin1(NomFichierIni);
    return lieux;
}

Emplacements EmplacementsCourants()
{
    return Emplacements::pour(CheminApplication(), EnvironnementUtilisateur::courant());
}

QString DossierDonnees()
{
    return EmplacementsCourants().dossierDonnees;
}

Ecriture<> CreerDossiers(const Emplacements& lieux)
{
    // The program's own folder is taken as it is, writable or not.
    if (!lieux.installe)
        return Ecriture<>::reussie();
    // mkpath also succeeds for a folder that already exists, so an existing folder passes only if
    // it is a writable folder.
    for (const QString& chemin : {lieux.dossierConfiguration, lieux.dossierDonnees}) {
        // A folder that exists but cannot be written is as useless as a missing one.
        if (QDir().mkpath(chemin) && QFileInfo(chemin).isDir() && QFileInfo(chemin).isWritable())
            continue;
        return Ecriture<>::echec(QStringLiteral("Impossible de créer le dossier:\n<") +
                                 QDir::toNativeSeparators(QDir::cleanPath(chemin)) +
                                 QStringLiteral(">\nVérifiez que votre dossier personnel existe et "
                                                "que vous pouvez y écrire."));
    }
    return Ecriture<>::reussie();
}

Ecriture<> CopierBaseVide(const Emplacements& lieux)
{
    const QString destination = lieux.baseProposee();
    // Nothing is copied when not installed, since both paths are the same file, or when a database
    // already stands at the destination, which is therefore not replaced.
    if (!lieux.installe || QFileInfo::exists(destination))
        return Ecriture<>::reussie();
    // The shipped file is read-only for the user; the copy is the user's own database.
    QFile copie(destination);
    // The owner's read and write bits are added to whatever permissions the copy ends up with. A
    // failure of either the copy or the permission change reports both places.
    if (QFile::copy(lieux.baseVide, destination) &&
        copie.setPermissions(copie.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner))
        return Ecriture<>::reussie();
    return Ecriture<>::echec(
        QStringLiteral("Impossible de copier la base de données vide du programme:\n<") +
        QDir::toNativeSeparators(lieux.baseVide) + QStringLiteral(">\ndans le dossier:\n<") +
        QDir::toNativeSeparators(QDir::cleanPath(lieux.dossierDonnees)) + QStringLiteral(">"));
}
