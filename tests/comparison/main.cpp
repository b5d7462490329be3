// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <QApplication>

int lancerTestMoteur(int argc, char** argv);
int lancerTestDocuments(int argc, char** argv);
int lancerTestFenetre(int argc, char** argv);

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Soutien::activer();
    // Adds up the counts returned by the three runners, each given the same arguments, so the
    // program exits with zero only when every runner returns zero.
    int echecs = 0;
    echecs += lancerTestMoteur(argc, argv);
    echecs += lancerTestDocuments(argc, argv);
    echecs += lancerTestFenetre(argc, argv);
    return echecs;
}
