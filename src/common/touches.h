// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keys that every secondary window takes before its controls: F1 shows its help page,
// F2 the About window, Escape closes it; Enter on a focused command button presses it.

#include <QString>
#include <functional>

class QWidget;

// `aide` and `fermer` run on F1 and Escape; F2 always opens the About window. Enter on
// the window's command buttons as InstallerEntreeBoutons.
void InstallerTouches(QWidget* fenetre, std::function<void()> aide, std::function<void()> fermer);
// The usual case: F1 opens `pageAide`, Escape rejects the dialog.
class QDialog;
void InstallerTouches(QDialog* fenetre, const QString& pageAide);

// Enter or Return on a focused command button (push or tool button) of the window clicks
// it, as the space bar does; the buttons need not be default buttons, so Enter in a text
// box still presses nothing. Applies to the buttons the window holds when called.
void InstallerEntreeBoutons(QWidget* fenetre);

// Shows the About window modally over `parent`. The About window sits above this layer:
// the start-up code hands over how to open it.
void AfficherApropos(QWidget* parent);
void DefinirFenetreApropos(std::function<void(QWidget*)> ouvrir);
