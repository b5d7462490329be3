// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

QObject* creerTestFrmParametres();
QObject* creerTestMenuParametres();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::unique_ptr<QObject> parametres(creerTestFrmParametres());
    const std::unique_ptr<QObject> menu(creerTestMenuParametres());
    return Soutien::executer(argc, argv, {parametres.get(), menu.get()});
}
