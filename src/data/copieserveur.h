// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copy of a file database to a server (BaseDonnees::copierVersServeur): what it reports.

#include <QtGlobal>

// Rows copied from a file to a server.
struct BilanCopie {
    qint64 villes = 0;
    qint64 plans = 0;
    qint64 anomalies = 0;
    qint64 numerotation = 0;
};
