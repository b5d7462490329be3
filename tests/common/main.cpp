// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

QObject* creerTestFenetres();
QObject* creerTestEmplacements();
QObject* creerTestFichiersPropres();
QObject* creerTestTemporaires();

int main(int argc, char** argv)
{
    // The QApplication is created first and so outlives the four test objects. The unique_ptrs
    // delete those objects, in reverse order, when main returns after Soutien::executer has run
    // them.
    QApplication application(argc, argv);
    const std::unique_ptr<QObject> fenetres(creerTestFenetres());
    const std::unique_ptr<QObject> emplacements(creerTestEmplacements());
    const std::unique_ptr<QObject> propres(creerTestFichiersPropres());
    const std::unique_ptr<QObject> temporaires(creerTestTemporaires());
    return Soutien::executer(argc, argv,
                             {fenetres.get(), emplacements.get(), propres.get(), temporaires.get()});
}
