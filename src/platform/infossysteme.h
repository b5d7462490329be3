// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's system information program: found on the PATH from a short list of
// well-known programs, started detached.

#include <QString>
#include <QStringList>
#include <functional>

namespace InfosSysteme {

// Programs tried in this order.
QStringList programmesConnus();
// Full path of the first one found on the PATH, else an empty text.
QString trouverProgramme();
// Starts the program found; false when there is none or it does not start.
bool demarrer();

// Test hook: the program found is handed to this function instead of being started; its
// return tells whether it started (an empty function brings back the real start).
using Gestionnaire = std::function<bool(const QString& programme)>;
void definirGestionnaire(Gestionnaire gestionnaire);

} // namespace InfosSysteme
