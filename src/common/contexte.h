// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the windows share: the configuration values held in memory and the database.
// Owned by the start-up code and passed to each window through its constructor.

#include "data/basedonnees.h"

#include <QString>

struct Configuration {
    QString cheminIni;         // planorama.ini in the application folder
    QString cheminBase;        // bdd
    QString cheminPacific;     // bdd_pacific
    QString dossierAnomalies;  // dossier_anomalies
    QString extensionOuvrir;   // ouvrir
    QString extensionImprimer; // imprimer
};

struct Contexte {
    Configuration config;
    BaseDonnees base;
};
