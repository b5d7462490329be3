#include "common/listedossier.h"

#include <QDir>
#include <QDirIterator>
#include <algorithm>

QStringList listerDossier(const QString& dossier,
                          const std::function<bool(const QString& nom)>& accepte)
{
    QStringList noms;
    // Without QDir::Readable: a file the user may not read is still listed.
    QDirIterator parcours(dossier, QDir::Files | QDir::NoDotAndDotDot);
    while (parcours.hasNext()) {
        parcours.next();
        const QString nom = parcours.fileName();
        if (accepte(nom))
            noms << nom;
    }
    std::sort(noms.begin(), noms.end(), [](const QString& a, const QString& b) {
        const int ordre = a.compare(b, Qt::CaseInsensitive);
        return ordre != 0 ? ordre < 0 : a < b;
    });
    return noms;
}
