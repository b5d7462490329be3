// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

// Each factory returns a new test object from its own file, and main owns them.
QObject* creerTestFrmCommunes();
QObject* creerTestListeOfficielle();
QObject* creerTestFrmImportCommunes();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // A fixed 96 DPI keeps sizes from depending on the screen.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    const std::unique_ptr<QObject> registre(creerTestFrmCommunes());
    const std::unique_ptr<QObject> liste(creerTestListeOfficielle());
    const std::unique_ptr<QObject> import(creerTestFrmImportCommunes());
    // Runs the three test objects; the unique_ptrs outlive the call.
    return Soutien::executer(argc, argv, {registre.get(), liste.get(), import.get()});
}
