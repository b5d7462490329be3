// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window that follows a long printing or export and lets the user stop it.

#include "reports/rendu.h"

#include <QString>
#include <functional>

class QWidget;

// Runs `travail`, which reports its progress to the Progression it is given (false: stop),
// under a modal progress window over `parent` that shows after a short while.
ResultatTirage avecProgression(QWidget* parent, const QString& texte,
                               const std::function<ResultatTirage(const Progression&)>& travail);
