#pragma once
// Routines shared by every window.

#include <QSize>
#include <QString>

class QWidget;

// Centres the window on the screen that holds it.
void CentrerFenetre(QWidget* fenetre);
// Keeps the window above the other windows (true) or releases it (false).
void PremierPlan(QWidget* fenetre, bool auDessus);
// Folder of the executable, ending with a separator.
QString CheminApplication();
// Test hook: another application folder (empty: back to the executable's).
void DefinirCheminApplication(const QString& dossier);
// True for an existing file (not a folder, not hidden).
bool FichierExiste(const QString& chemin);
// True for an existing folder or file; false for the empty path.
bool DossierExiste(const QString& chemin);
// Opens the help page `fichier` of the help folder (the application folder, or the
// installed data folder) with the user's application.
void AfficherAide(QWidget* fenetre, const QString& fichier);
