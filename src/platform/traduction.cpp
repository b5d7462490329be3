// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/traduction.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool Traduction::installerFrancais(QCoreApplication& application)
{
    // Parented to the application, so the installed translator lives as long as the application
    // does.
    auto* traducteur = new QTranslator(&application);
    if (!traducteur->load(QStringLiteral("qtbase_fr"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Nothing else holds the translator when loading fails, so it is freed here and false
        // returned.
        delete traducteur;
        return false;
    }
    return QCoreApplication::installTranslator(traducteur);
}
