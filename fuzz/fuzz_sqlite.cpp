// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a database file before it is opened, on any file: it accepts or refuses
// with a message naming the file, and never changes the file.
#include "commun.h"
#include "data/basedonnees.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initialiser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    const QString chemin = Fuzz::fichier(QStringLiteral("fuzz.sqlite"), octets, taille);
    // No journal of an earlier input may be taken for this file's.
    for (const char* suffixe : {"-journal", "-wal", "-shm"})
        QFile::remove(chemin + QLatin1String(suffixe));
    const Ecriture<> verifiee = BaseDonnees::verifier(chemin);
    if (!verifiee)
        FUZZ_VERIFIER(verifiee.erreur().contains(QDir::toNativeSeparators(chemin)));
    QFile fichier(chemin);
    FUZZ_VERIFIER(fichier.open(QIODevice::ReadOnly));
    const QByteArray apres = fichier.readAll();
    FUZZ_VERIFIER(apres == QByteArray(reinterpret_cast<const char*>(octets), qsizetype(taille)));
    return 0;
}
