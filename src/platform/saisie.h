// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The input box.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

class BoiteSaisie
{
public:
    // Returns the text typed; `ok` false when the user cancelled (the text is then empty).
    // An empty `titre` shows "PLANORAMA".
    static QString demander(QWidget* parent, const QString& invite, const QString& titre,
                            const QString& valeurDefaut = QString(), bool* ok = nullptr);

    // What the box shows.
    struct Demande {
        QString invite;
        QString titre; // the caption shown: "PLANORAMA" for an empty title
        QString valeurDefaut;
    };
    // Test hook: every request goes to this function instead of the screen; its return is
    // the text typed, no value for a cancel (an empty function brings back the real box).
    using Gestionnaire = std::function<std::optional<QString>(const Demande&)>;
    static void definirGestionnaire(Gestionnaire gestionnaire);
};
