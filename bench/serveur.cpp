// SPDX-License-Identifier: GPL-3.0-or-later
// Round trips to the office server for each daily action, counted on the wire by the tests'
// relay (tests/support/relais.h) between the program and the server of tools/serveur_pg.sh:
//     tools/serveur_pg.sh build/bench/bench_serveur
// A server 40 ms away turns each round trip into 40 ms of waiting, whatever the CPU does.
// The figure is the most round trips any daily action takes (start a verification, create
// an anomaly, record the plan).

#include "data/basedonnees.h"
#include "relais.h"
#include "serveur.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <functional>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString uri = Serveur::adresse();
    if (uri.isEmpty()) {
        std::printf("serveur: no server (run it under tools/serveur_pg.sh)\n");
        return 1;
    }
    if (!Serveur::vider(uri) || !BaseDonnees::creer(uri)) {
        std::printf("serveur: the server's database cannot be prepared\n");
        return 1;
    }
    {
        BaseDonnees directe;
        if (!directe.ouvrir(uri) || !directe.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes"))) {
            std::printf("serveur: the commune cannot be added\n");
            return 1;
        }
    }

    Relais relais(Relais::socketDe(uri));
    const QString parRelais = Relais::adresseParRelais(uri, relais.port());
    BaseDonnees base;
    const auto compter = [&](const char* nom, const std::function<bool()>& action) {
        relais.remettreAZero();
        const bool fait = action();
        const int n = relais.allersRetours();
        std::printf("%-36s %3d round trips%s\n", nom, n, fait ? "" : "  (failed)");
        return fait ? n : 1000;
    };

    const int demarrage = compter("start-up (open, commune list)", [&] {
        return base.ouvrir(parRelais).estReussie() && base.communes().estTrouve();
    });
    int pire = 0;
    const QString cle = QStringLiteral("35238AB0001");
    pire = qMax(pire, compter("start a verification", [&] {
        return base.commencerVerification(QStringLiteral("35238"), cle, QStringLiteral("Alice")).estReussie();
    }));
    for (int i = 0; i < 2; ++i) {
        pire = qMax(pire, compter("create an anomaly", [&] {
            Anomalie a;
            a.commune = QStringLiteral("Rennes");
            a.plan = cle;
            a.date = QDate(2026, 12, 13);
            a.verificateur = QStringLiteral("Alice");
            a.insee = QStringLiteral("35238");
            return base.creerAnomalie(a).estReussie();
        }));
    }
    pire = qMax(pire, compter("record the plan", [&] {
        Plan p;
        p.nom = cle;
        p.date = QDate(2026, 12, 13);
        p.commune = QStringLiteral("35238");
        p.verificateur = QStringLiteral("Alice");
        return base.enregistrerPlan(p).estReussie();
    }));
    std::printf("start-up: %d round trips (target <= 10)\n", demarrage);
    std::printf("serveur: ratio %d (target <= 3)\n", pire);
    return 0;
}
