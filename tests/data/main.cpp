#include "soutien.h"

#include <memory>

QObject* creerTestData();
QObject* creerTestRegles();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::unique_ptr<QObject> donnees(creerTestData());
    const std::unique_ptr<QObject> regles(creerTestRegles());
    return Soutien::executer(argc, argv, {donnees.get(), regles.get()});
}
