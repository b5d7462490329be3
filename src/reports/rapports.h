// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four reports and the one way to open their viewer. The option windows build the
// selection formula and the subtitle and call AfficherRapport(); the viewer reads its
// own data and is shown modally through Modal::executer.
//
// The dialog handed to Modal::executer has the report's caption as its window title and
// carries the dynamic properties "formule" and "sousTitre" (QString) it was opened with,
// so that a test can see which report was asked for without showing it.

#include <QString>

struct Contexte;
struct FiltreLignes;
class QWidget;

enum class GenreRapport { Communes, Plans, Anomalies, Pacific };

void AfficherRapport(Contexte& contexte, GenreRapport genre, const QString& formule,
                     const QString& sousTitre, QWidget* parent);
// The rows a filter selects, for a search made elsewhere; "formule" is then empty.
void AfficherRapport(Contexte& contexte, GenreRapport genre, const FiltreLignes& filtre,
                     const QString& sousTitre, QWidget* parent);
