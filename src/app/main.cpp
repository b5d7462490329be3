#include "common/contexte.h"
#include "app/demarrage.h"
#include "platform/traduction.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PLANORAMA"));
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
