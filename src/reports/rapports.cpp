// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/rapports.h"

#include "common/modal.h"
#include "reports/frmetat.h"

void AfficherRapport(Contexte& contexte, GenreRapport genre, const QString& formule,
                     const QString& sousTitre, QWidget* parent)
{
    frmEtat fenetre(contexte, genre, formule, sousTitre, parent);
    // A report that cannot be read has said why; no empty viewer follows.
    if (!fenetre.ouvrir())
        return;
    Modal::executer(fenetre);
}

void AfficherRapport(Contexte& contexte, GenreRapport genre, const FiltreLignes& filtre,
                     const QString& sousTitre, QWidget* parent)
{
    frmEtat fenetre(contexte, genre, filtre, sousTitre, parent);
    if (!fenetre.ouvrir())
        return;
    Modal::executer(fenetre);
}
