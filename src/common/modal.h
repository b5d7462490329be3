// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every window the main window opens is shown modally through here, so that the tests
// can see which window was asked for without running its event loop.

#include <functional>

class QDialog;

namespace Modal {

// Shows the window modally and returns its result.
int executer(QDialog& fenetre);

// Test hook: the next windows are handed to this function instead of being shown
// (an empty function brings back the real exec()).
using Gestionnaire = std::function<int(QDialog&)>;
void definirGestionnaire(Gestionnaire gestionnaire);

} // namespace Modal
