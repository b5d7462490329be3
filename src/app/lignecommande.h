// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two options the program answers on its standard output without opening a window;
// any other argument is ignored, as the program takes none.

#include <QStringList>

#include <optional>

namespace LigneCommande {

// The text for the first of --help and --version among the arguments (the program's name
// excluded); nothing when the windows must start.
std::optional<QString> reponse(const QStringList& arguments);

} // namespace LigneCommande
