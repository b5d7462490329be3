#include "platform/traduction.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PLANORAMA"));
    Traduction::installerFrancais(application);
    return 0;
}
