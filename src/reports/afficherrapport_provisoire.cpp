/*
 * Shows a modal, empty 400 by 300 dialog over the parent, titled with the caption for the report's
 * kind, and keeps the selection formula and subtitle on it as the dynamic properties "formule" and
 * "sousTitre". The context is not read. The dialog lives on the stack, so it exists only for the
 * duration of this call.
 */
#include "reports/rapports.h"

#include "common/modal.h"

#include <QDialog>

// Stands in for the report viewer: an empty window that carries what it was asked for.
void AfficherRapport(Contexte& contexte, GenreRapport genre, const QString& formule,
                     const QString& sousTitre, QWidget* parent)
{
    Q_UNUSED(contexte);
    QString titre;
    // The four titles repeat the captions given to the same kinds in definitions.cpp.
    switch (genre) {
    case GenreRapport::Communes:
        titre = QStringLiteral("Liste des communes");
        break;
    case GenreRapport::Plans:
        titre = QStringLiteral("Liste des plans vérifiés");
        break;
    case GenreRapport::Anomalies:
        titre = QStringLiteral("Liste des anomalies");
        break;
    case GenreRapport::Pacific:
        titre = QStringLiteral("Liste des anomalies (base de Pacific)");
        break;
    }
    QDialog fenetre(parent);
    fenetre.setWindowTitle(titre);
    fenetre.setProperty("formule", formule);
    fenetre.setProperty("sousTitre", sousTitre);
    fenetre.resize(400, 300);
    Modal::executer(fenetre);
}
