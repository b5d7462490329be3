// SPDX-License-Identifier: GPL-3.0-or-later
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
    const Lecture<QStringList> tables = lecteur.ouvrir(chemin);
    if (tables.estEchec()) {
        FUZZ_VERIFIER(tables.erreur().contains(nom));
        return 0;
    }
    for (const QString& table : *tables) {
        const Lecture<TableAccess> lue = lecteur.lireTable(table);
        if (lue.estTrouve()) {
            for (const QVariantList& ligne : lue->lignes)
                FUZZ_VERIFIER(ligne.size() == lue->colonnes.size());
        } else {
            FUZZ_VERIFIER(lue.erreur().contains(nom));
            FUZZ_VERIFIER(lue->lignes.isEmpty());
        }
    }
    return 0;
}
