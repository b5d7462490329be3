// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Behaviours given to a window's controls once, in its constructor.

#include <QList>

class QAction;
class QLabel;
class QLineEdit;
class QWidget;

// The status line of a window: entering a control writes its hint (status tip) into
// `ligne`; moving over one of `surfaces` (the window's background and frames) brings back
// the general hint `aideGenerale`, which those surfaces carry as their own. Applies to the
// controls the window holds when called.
void InstallerAidesAuSurvol(QWidget* fenetre, QLabel* ligne, const QString& aideGenerale,
                            const QList<QWidget*>& surfaces);

// Letters typed into the field show in upper case; the cursor stays where it was in the
// text, which upper case may lengthen ("ß" gives "SS").
void MajusculesALaSaisie(QLineEdit* champ);

// A field the user cannot type into looks locked: the window's colour as its background.
void AspectVerrouille(QLineEdit* champ);

// The action is enabled and disabled with the control, from now on; disabled, it gives up
// its access key to the window's other controls.
void SuivreActivation(QWidget* controle, QAction* action);
