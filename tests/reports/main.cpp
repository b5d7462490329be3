// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

// Creates the eight report test objects through the factory functions the test files define, keeps
// them alive for the run and passes them to Soutien::executer, whose result becomes the exit code.
QObject* creerTestFormule();
QObject* creerTestLectures();
QObject* creerTestFichiers();
QObject* creerTestVisionneuse();
QObject* creerTestCalendrier();
QObject* creerTestDatePlans();
QObject* creerTestListeCommunes();
QObject* creerTestPdf();

int main(int argc, char** argv)
{
    // The dialog tests build widgets, which needs a QApplication first.
    QApplication application(argc, argv);
    // Each unique_ptr deletes its test when main returns; the array order is the order of the list
    // handed to the runner.
    const std::unique_ptr<QObject> tests[] = {
        std::unique_ptr<QObject>(creerTestFormule()),     std::unique_ptr<QObject>(creerTestLectures()),
        std::unique_ptr<QObject>(creerTestVisionneuse()), std::unique_ptr<QObject>(creerTestCalendrier()),
        std::unique_ptr<QObject>(creerTestDatePlans()),   std::unique_ptr<QObject>(creerTestListeCommunes()),
        std::unique_ptr<QObject>(creerTestFichiers()),    std::unique_ptr<QObject>(creerTestPdf()),
    };
    QList<QObject*> liste;
    for (const auto& test : tests)
        liste << test.get();
    return Soutien::executer(argc, argv, liste);
}
