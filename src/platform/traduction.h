#pragma once
// Loads Qt's own French translation so that standard buttons and dialogs speak French.

class QCoreApplication;

namespace Traduction {
bool installerFrancais(QCoreApplication& application);
}
