// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/contexte.h"
#include "app/demarrage.h"
#include "app/lignecommande.h"
#include "common/temporaires.h"
#include "platform/traduction.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char** argv)
{
    // --help and --version answer on the terminal, before any window or display is needed.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<QString> texte = LigneCommande::reponse(arguments)) {
        const QByteArray octets = texte->toLocal8Bit();
        // A full disk or a closed pipe is a failure, as for any command-line tool.
        if (std::fwrite(octets.constData(), 1, octets.size(), stdout) != size_t(octets.size())
            || std::fflush(stdout) != 0)
            return 1;
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PLANORAMA"));
    // The menu entry fr.planorama.planorama.desktop and its icon name the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("fr.planorama.planorama"));
    QIcon icone;
    for (const int taille : {16, 22, 24, 32, 48, 64, 128, 256})
        icone.addFile(QStringLiteral(":/icons/planorama-%1.png").arg(taille), QSize(taille, taille));
    QApplication::setWindowIcon(icone);
    Traduction::installerFrancais(application);
    // The program ends when the main window says so, not when the splash goes.
    QApplication::setQuitOnLastWindowClosed(false);

    Contexte contexte;
    Demarrage demarrage(contexte);
    if (!demarrage.lancer())
        return 0;
    QObject::connect(&demarrage, &Demarrage::finProgramme, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    const int fin = application.exec();
    Temporaires::supprimer();
    return fin;
}
