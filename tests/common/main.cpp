#include "soutien.h"

#include <memory>

QObject* creerTestFenetres();
QObject* creerTestEmplacements();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::unique_ptr<QObject> fenetres(creerTestFenetres());
    const std::unique_ptr<QObject> emplacements(creerTestEmplacements());
    return Soutien::executer(argc, argv, {fenetres.get(), emplacements.get()});
}
