// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Routines shared by every window.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

// The corner of a frame of size `cadre` centred in `zone`, never above or left of the
// zone's corner (a frame larger than the zone keeps its title bar in it).
QPoint PositionCentree(const QSize& cadre, const QRect& zone);
// Centres the window on the available area (without the desktop's panels) of the screen
// that holds it.
void CentrerFenetre(QWidget* fenetre);
// Centres the window when it first shows, then runs `ensuite` (a layout that needs the
// shown size); later showings keep the place the user gave it.
void CentrerAuPremierAffichage(QWidget* fenetre, std::function<void()> ensuite = {});
// Where a window whose frame would stand at `cadre` goes so that the user can reach it:
// where it is when the whole frame lies on the screens (available areas, the primary
// first), otherwise centred on the primary one (a screen unplugged or smaller, a scaled
// display, a position such as -30000 written while minimised).
QPoint PositionAtteignable(const QRect& cadre, const QList<QRect>& ecrans);
// The same on the screens of this machine.
QPoint PositionAtteignable(const QRect& cadre);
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
// The question asked when the Pacific database cannot be reached: its path not set, or no
// file there (Yes leads to the settings). Empty when the file exists.
QString QuestionPacific(const QString& cheminPacific);
