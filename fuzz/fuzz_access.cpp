// The Access reader on any file: opened, every table listed and read. It either reads or
// refuses with a message naming the file; it never crashes, hangs or prints without end.
#include "commun.h"
#include "data/lecteuraccess.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initialiser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    const QString chemin = Fuzz::fichier(QStringLiteral("fuzz.mdb"), octets, taille);
    const QString nom = QDir::toNativeSeparators(chemin);
    LecteurAccess lecteur;
    if (!lecteur.ouvrir(chemin)) {
        FUZZ_VERIFIER(lecteur.derniereErreur().contains(nom));
        return 0;
    }
    for (const QString& table : lecteur.tables()) {
        QList<QVariantList> lignes;
        QStringList colonnes;
        if (lecteur.lireTable(table, &lignes, &colonnes)) {
            for (const QVariantList& ligne : lignes)
                FUZZ_VERIFIER(ligne.size() == colonnes.size());
        } else {
            FUZZ_VERIFIER(lecteur.derniereErreur().contains(nom));
            FUZZ_VERIFIER(lignes.isEmpty());
        }
    }
    return 0;
}
