// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that hands an anomaly file to the user's application, to open or to print
// it, and tells the user how it went.

#include "platform/shell.h"

#include <QString>

class QWidget;

// Sends `fichier` to the application that opens (VerbeShell::Ouvrir) or prints it. Shows
// through BoiteMessage:
// - a missing file: "Le fichier [...]\nn'existe pas !" (exclamation), nothing launched,
//   the result is Echec;
// - no application: "Aucune application associée avec le type de fichier " + `typeFichier`
//   + "." (information): `typeFichier` is "[pdf]" for a named extension, "choisi" for the
//   user's choice;
// - a launcher that failed: "Le fichier [...]\nn'a pas pu être envoyé à l'application
//   associée." (information);
// - the same two messages, later, when the launcher started but fails afterwards;
// - when `annoncerEnvoi`, a file sent: "OUVERTURE DU FICHIER D'ANOMALIE" (or "IMPRESSION
//   ...") + "\n\nLe fichier [...]\na été envoyé à l'application associée.".
// The messages name the file by `affiche` when given (the file's own path, when `fichier`
// is a link made for the launcher). Returns what the launch gave at once: the launcher is
// never waited for.
ResultatShell envoyerFichier(QWidget* parent, const QString& fichier, VerbeShell verbe,
                             const QString& typeFichier, bool annoncerEnvoi,
                             const QString& affiche = QString());

// The checks before the main window sends its current anomaly file, in this order: the
// folder set, the extension set, the folder a folder. The first that fails is said
// (information) and the result is false; the file itself is checked by envoyerFichier().
bool envoiAnomaliePossible(QWidget* parent, VerbeShell verbe, const QString& dossier,
                           const QString& extension);

// "OUVERTURE DU FICHIER D'ANOMALIE\n\nLe fichier [...]\na été envoyé à l'application
// associée." (or IMPRESSION).
QString messageEnvoi(VerbeShell verbe, const QString& fichier);
