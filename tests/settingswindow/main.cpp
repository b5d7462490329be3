// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

QObject* creerTestFrmParametres();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::unique_ptr<QObject> parametres(creerTestFrmParametres());
    return Soutien::executer(argc, argv, {parametres.get()});
}
