// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the program reads a number typed or stored as text (the INI file's sizes, the main
// window's counters): the leading number, whatever follows it.

#include <QString>

// Blanks, an optional sign, digits and a decimal point at the start; anything after is
// ignored; empty or non-numeric text gives 0.
double nombreEnTete(const QString& texte);
