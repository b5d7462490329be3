// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's settings menu: the anomalies folder, the two extensions and the
// folder of the Pacific database, each asked of the user and written to the INI file and
// to the configuration in memory. Each returns true when something changed.

#include <QString>

class QWidget;
class Parametres;
struct Configuration;

namespace MenuParametres {

bool choisirDossierAnomalies(QWidget* parent, Parametres& parametres, Configuration& config);
// `ouvrir`: the extension of the files opened (true) or printed (false).
bool demanderExtension(QWidget* parent, bool ouvrir, Parametres& parametres,
                       Configuration& config);
bool choisirDossierPacific(QWidget* parent, Parametres& parametres, Configuration& config);

// An extension typed by the user: blanks and every point removed.
QString nettoyerExtension(const QString& saisie);

} // namespace MenuParametres
