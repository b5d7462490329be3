// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

QObject* creerTestApropos();
QObject* creerTestAide();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Both test objects live until main returns, Soutien::executer running them in this order.
    const std::unique_ptr<QObject> apropos(creerTestApropos());
    const std::unique_ptr<QObject> aide(creerTestAide());
    return Soutien::executer(argc, argv, {apropos.get(), aide.get()});
}
