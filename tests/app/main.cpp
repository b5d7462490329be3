#include "soutien.h"

#include <memory>

QObject* creerTestDemarrage();
QObject* creerTestFolio();
QObject* creerTestVerificationRoute();
QObject* creerTestVerification();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::unique_ptr<QObject> demarrage(creerTestDemarrage());
    const std::unique_ptr<QObject> folio(creerTestFolio());
    const std::unique_ptr<QObject> parcours(creerTestVerificationRoute());
    const std::unique_ptr<QObject> verification(creerTestVerification());
    return Soutien::executer(argc, argv,
                             {demarrage.get(), folio.get(), parcours.get(), verification.get()});
}
