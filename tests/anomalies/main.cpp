// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <QApplication>

int lancerTestLogique(int argc, char** argv);
int lancerTestFenetre(int argc, char** argv);
int lancerTestApercu(int argc, char** argv);

int main(int argc, char** argv)
{
    // One QApplication serves all three suites. It is created before Soutien::activer and before
    // any widget.
    QApplication application(argc, argv);
    Soutien::activer();
    // The suites run in turn, and their results are added together.
    return lancerTestLogique(argc, argv) + lancerTestFenetre(argc, argv) +
           lancerTestApercu(argc, argv);
}
