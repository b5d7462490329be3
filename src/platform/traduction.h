// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loads Qt's own French translation so that standard buttons and dialogs speak French.

class QCoreApplication;

namespace Traduction {
bool installerFrancais(QCoreApplication& application);
}
