// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

QObject* creerTestFrmJournal();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // A fixed 96 DPI keeps widget sizes the same on any screen.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    // The test object lives until main returns.
    const std::unique_ptr<QObject> journal(creerTestFrmJournal());
    return Soutien::executer(argc, argv, {journal.get()});
}
