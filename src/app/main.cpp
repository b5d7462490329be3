#include "common/contexte.h"
#include "app/demarrage.h"
#include "platform/traduction.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PLANORAMA"));
    // The menu entry planorama.desktop and its icon name the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("planorama"));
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
    return application.exec();
}
