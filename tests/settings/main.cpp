// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

QObject* creerTestFichierIni();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Owns the test object, which is deleted once Soutien::executer has returned.
    const std::unique_ptr<QObject> ini(creerTestFichierIni());
    return Soutien::executer(argc, argv, {ini.get()});
}
