// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The anomaly files of one commune and one kind: search, open, print, copy, move, delete.

#include "anomalies/apercu.h"
#include "anomalies/filtre.h"
#include "anomalies/operations.h"
#include "common/rangee.h"
#include "settings/parametres.h"

#include <QDialog>
#include <QElapsedTimer>
#include <array>
#include <memory>

class QComboBox;
class QModelIndex;
class ModeleFichiers;
struct Contexte;

namespace Ui {
class frmAnomalies;
}

// The two commune lists (cboInsee): "numéro - nom" shown, the number hidden beside it.
enum class ListeInsee { Affichee = 0, Numeros = 1 };

class frmAnomalies : public QDialog
{
    Q_OBJECT

public:
    // Opens on the commune `numeroCommune` (the main window's), when the list holds it.
    frmAnomalies(Contexte& contexte, const QString& numeroCommune, QWidget* parent = nullptr);
    ~frmAnomalies() override;

    // True ends an operation (panel hidden, controls enabled), false begins one.
    void Etat_Controles(bool etat);
    // Reads the folder again and rewrites the total; the selected files that are still
    // listed stay selected.
    void rafraichir();

    // The pattern of the list, as the desktop writes it ("35238*.pdf").
    QString motif() const { return m_motif.texte(); }
    // The names listed, in list order.
    QStringList fichiers() const;

public slots:
    // Escape, the close box and "Fermer": during an operation, the window closes once the
    // file being handled is done.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    // A failed read is shown and leaves the list empty.
    void chargerCommunes(const QString& numeroCommune);
    void choisirCommune();
    void choisirType();
    // Reads the folder with the pattern and selects its last file.
    void appliquerMotif(const MotifFichiers& motif);
    void afficherTotal();
    void rechercher();
    void configurerImprimante();
    void doubleClic(const QModelIndex& index);
    void executer(Operation operation);
    void placerPanneau();
    // Draws the panel as its texts stand and takes the user's events (a request to close),
    // now when `forcer`, else at most every 50 ms.
    void montrerProgression(bool forcer);
    // The preview follows the current file, also within a multiple selection.
    void montrerApercu();
    // Shows or hides the preview: the window grows to the right of its list, or shrinks
    // back; the choice is kept in the INI file.
    void basculerApercu(bool visible);

    const std::unique_ptr<Ui::frmAnomalies> ui;
    Contexte& m_contexte;
    Parametres m_parametres;
    Rangee<ListeInsee, QComboBox*, 2> cboInsee{};
    const std::unique_ptr<ModeleFichiers> m_modele;
    MotifFichiers m_motif;
    QString m_dossier;
    QString m_extensionOuvrir;
    QString m_extensionImprimer;
    QElapsedTimer m_affichage;
    bool m_occupe = false;
    bool m_fermerApresOperation = false;
    // The preview's width, given back to it when it is shown again.
    int m_largeurApercu = 0;
};
