// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: writes the empty database shipped beside the program.
#include "data/basedonnees.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: creerbase <fichier>\n");
        return 2;
    }
    const Ecriture<> creee = BaseDonnees::creer(QString::fromLocal8Bit(argv[1]));
    if (!creee) {
        std::fprintf(stderr, "%s\n", qPrintable(creee.erreur()));
        return 1;
    }
    return 0;
}
