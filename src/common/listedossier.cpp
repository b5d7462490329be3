// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/listedossier.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

NomFichier NomFichier::depuisOctets(const QByteArray& octets)
{
    return {octets, QFile::decodeName(octets)};
}

NomFichier NomFichier::depuisTexte(const QString& texte)
{
    return {QFile::encodeName(texte), texte};
}

bool NomFichier::exact() const
{
    return QFile::encodeName(texte) == octets;
}

QStringList textes(const QList<NomFichier>& noms)
{
    QStringList liste;
    liste.reserve(noms.size());
    for (const NomFichier& nom : noms)
        liste << nom.texte;
    return liste;
}

QByteArray cheminNatif(const QString& dossier, const NomFichier& nom)
{
    QByteArray chemin = QFile::encodeName(dossier);
    if (!chemin.endsWith('/'))
        chemin += '/';
    return chemin + nom.octets;
}

QList<NomFichier> listerDossier(const QString& dossier,
                                const std::function<bool(const QString& nom)>& accepte)
{
    QList<NomFichier> noms;
    if (dossier.isEmpty())
        return noms;
    // Read by bytes: a name that is not UTF-8 must still be listed and reached.
    DIR* flux = ::opendir(QFile::encodeName(dossier).constData());
    if (!flux)
        return noms;
    const int descripteur = ::dirfd(flux);
    while (const dirent* entree = ::readdir(flux)) {
        // Hidden files, "." and ".." are left out, as the desktop's file lists do.
        if (entree->d_name[0] == '.')
            continue;
        bool fichier = entree->d_type == DT_REG;
        if (entree->d_type == DT_LNK || entree->d_type == DT_UNKNOWN) {
            // A link counts for the file it leads to; a broken one is left out.
            struct stat infos {};
            fichier = ::fstatat(descripteur, entree->d_name, &infos, 0) == 0 &&
                      S_ISREG(infos.st_mode);
        }
        if (!fichier)
            continue;
        NomFichier nom = NomFichier::depuisOctets(QByteArray(entree->d_name));
        if (accepte(nom.texte))
            noms << std::move(nom);
    }
    ::closedir(flux);
    std::sort(noms.begin(), noms.end(), [](const NomFichier& a, const NomFichier& b) {
        const int ordre = a.texte.compare(b.texte, Qt::CaseInsensitive);
        if (ordre != 0)
            return ordre < 0;
        return a.texte != b.texte ? a.texte < b.texte : a.octets < b.octets;
    });
    return noms;
}
