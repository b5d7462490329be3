// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

QObject* creerTestStatistiques();
QObject* creerTestTableauBord();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Fixes the logical resolution at 96 DPI so the sizes and text layout the tests measure do not
    // follow the screen's own setting.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    // Both test objects are owned here and deleted only after Soutien::executer has run them.
    const std::unique_ptr<QObject> statistiques(creerTestStatistiques());
    const std::unique_ptr<QObject> tableau(creerTestTableauBord());
    return Soutien::executer(argc, argv, {statistiques.get(), tableau.get()});
}
