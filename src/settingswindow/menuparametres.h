// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's settings menu: the anomalies folder, the two extensions and the
// folder of the Pacific database, each asked of the user and written to the INI file, then
// to the configuration in memory: a write the file refused is told, and memory keeps the
// value it had. Each returns true when something changed.

#include <QString>

class QWidget;
class Parametres;
struct Configuration;

// The menu's entries, by their index in the main window's form.
enum class EntreeParametres {
    DossierAnomalies = 0,
    ExtensionOuvrir = 1,
    ExtensionImprimer = 2,
    Separateur = 3,
    DossierPacific = 4,
    SeparateurBase = 5,
    // Opened by the main window: the windows belong to another folder.
    Journal = 6,
    RestaurerSauvegarde = 7,
};

namespace MenuParametres {

// Asks what the entry is about; true when the anomalies folder changed.
bool choisir(QWidget* parent, EntreeParametres entree, Parametres& parametres,
             Configuration& config);

bool choisirDossierAnomalies(QWidget* parent, Parametres& parametres, Configuration& config);
// `ouvrir`: the extension of the files opened (true) or printed (false).
bool demanderExtension(QWidget* parent, bool ouvrir, Parametres& parametres,
                       Configuration& config);
bool choisirDossierPacific(QWidget* parent, Parametres& parametres, Configuration& config);

// An extension typed by the user: blanks and every point removed.
QString nettoyerExtension(const QString& saisie);

} // namespace MenuParametres
