// SPDX-License-Identifier: GPL-3.0-or-later
// Creates anomalies of one commune as fast as it can, as one checker would one after the
// other; several copies run at once test that no number is handed out twice.
//   numeroteur BDD COMMUNE COUNT
// Prints the numbers it got, one a line; exits 1 when a creation failed even when tried again.
#include "data/basedonnees.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    if (arguments.size() != 4) {
        erreurs << "usage: numeroteur BDD COMMUNE COUNT\n";
        return 2;
    }
    BaseDonnees base;
    // The opening check gives up quickly on a file the other copies are writing to.
    Ecriture<> ouverte = base.ouvrir(arguments.at(1));
    for (int essai = 0; essai < 100 && !ouverte; ++essai) {
        QThread::msleep(20);
        ouverte = base.ouvrir(arguments.at(1));
    }
    if (!ouverte) {
        erreurs << ouverte.erreur() << '\n';
        return 1;
    }
    Anomalie modele;
    modele.insee = arguments.at(2);
    modele.commune = QStringLiteral("Commune %1").arg(modele.insee);
    modele.plan = modele.insee + QStringLiteral("AB0001");
    modele.date = QDate(2024, 3, 1);
    modele.verificateur = QStringLiteral("numeroteur %1").arg(QCoreApplication::applicationPid());
    const int nombre = arguments.at(3).toInt();
    for (int i = 0; i < nombre; ++i) {
        // A checker whose click met a busy database clicks again.
        Ecriture<Anomalie> creee = base.creerAnomalie(modele);
        for (int essai = 0; !creee && essai < 20; ++essai)
            creee = base.creerAnomalie(modele);
        if (!creee) {
            erreurs << creee.erreur() << '\n';
            return 1;
        }
        sortie << creee->numero << '\n';
    }
    return 0;
}
