// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: a Qt application object and one temporary folder for the
// files they write.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace Fuzz {

// Creates the application object once (the SQL drivers are plugins found through it).
inline void initialiser()
{
    static int argc = 1;
    static char nom[] = "planorama-fuzz";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

// A file of the temporary folder holding the bytes given.
inline QString fichier(const QString& nom, const uint8_t* octets, size_t taille)
{
    static QTemporaryDir dossier;
    const QString chemin = dossier.filePath(nom);
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    if (taille && f.write(reinterpret_cast<const char*>(octets), qint64(taille)) != qint64(taille))
        abort();
    f.close();
    return chemin;
}

// The first failed promise stops the run: libFuzzer keeps the input that broke it.
#define FUZZ_VERIFIER(condition)                                                             \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            fprintf(stderr, "%s:%d: promesse non tenue: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                         \
        }                                                                                    \
    } while (0)

} // namespace Fuzz
