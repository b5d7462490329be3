// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compares, for one commune, the plan files of a folder with the plans recorded as verified;
// shows the result, searches it, prints it and saves it as text, RTF or HTML.

#include "common/rangee.h"
#include "comparison/comparaison.h"
#include "comparison/listefichiers.h"
#include "data/ecriture.h"
#include "settings/parametres.h"

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <memory>

class QLabel;
class QPushButton;
class QStringListModel;
struct Contexte;

namespace Ui {
class frmComparaison;
}

// The entries of the row of buttons under the result, by their index in the form.
enum class BoutonComparaison { Imprimante = 0, Imprimer = 1, Exporter = 2, Rechercher = 3 };

class frmComparaison : public QDialog
{
    Q_OBJECT

public:
    // `numeroCommune`: the commune chosen in the main window, preselected here (empty: none).
    frmComparaison(Contexte& contexte, const QString& numeroCommune, QWidget* parent = nullptr);
    ~frmComparaison() override;

    // Selection of the lists, comparison running, result shown.
    enum class Etat { Selection, Comparaison, Resultat };
    Etat etat() const { return m_etat; }

    // Designed size, in twips: one width, a height per state (the result area lies below
    // the selection height).
    static constexpr int LargeurTwips = 7830;
    static constexpr int HauteurSelectionTwips = 3500;
    static constexpr int HauteurResultatTwips = 5895;

    // Largest result, in characters, shown in the window (the tests lower it).
    void definirTailleMaximale(qint64 taille) { m_tailleMaximale = taille; }
    // Test hook: runs after each plan compared, so that a test can make the passes meet
    // the errors they must survive (memory running out, any other error).
    void definirPanne(std::function<void()> panne) { m_panne = std::move(panne); }

public slots:
    // Escape, the close box and "Fermer": during a comparison, cancels it and closes once
    // it has stopped.
    void reject() override;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    class Suivi;
    friend class Suivi;

    // The plans verified in the commune chosen.
    void listerPlans();
    void changerDossier();
    void changerType();
    // Asks for the folder of the plan files.
    void parcourir();
    void lancerComparaison();
    // Asks whether the comparison running must stop.
    void demanderAnnulation();
    // Back to the selection for another comparison.
    void autreComparaison();
    // A new text to search: the search starts again from the top.
    void reprendreRecherche();

    void remplirCommunes(const QString& numeroCommune);
    // Shows the failure of a read, when there is one; true then.
    bool afficherErreurLecture(const QString& erreur);
    // The file list reads its folder again through its pattern.
    void listerFichiers();
    void compterFichiers();
    void clicBouton(BoutonComparaison bouton);
    // "Comparer" is enabled when both lists hold a plan.
    void regleComparer();
    void Etat_Controle(bool statut);
    // Writes the text to rapport.rtf in the data folder and opens it with the
    // user's application; false when it could not be shown.
    bool Afficher_WordPad(const QString& texte);
    // Writes rapport.rtf through `ecrire` and opens it; false when it could not be shown.
    bool ouvrirRapport(const std::function<Ecriture<>(const QString& chemin)>& ecrire);
    void montrerEtat(Etat etat);
    void afficherResultat(const QString& document);
    // The result text as the documents take it: CR LF line ends, every character kept.
    QString texteResultat() const;
    void rechercher();
    void imprimer();
    void exporter();

    const std::unique_ptr<Ui::frmComparaison> ui;
    Contexte& m_contexte;
    Parametres m_parametres;
    Rangee<BoutonComparaison, QPushButton*, 4> Boutons{};
    Rangee<Comparaison::Passe, QLabel*, 2> lblMode{};
    const std::unique_ptr<QStringListModel> m_plans;
    const std::unique_ptr<QStringListModel> m_fichiers;
    // For each listed file, the text its key is read from.
    QStringList m_clesFichiers;
    // Folder and pattern of the file list.
    QString m_dossierFichiers;
    MotifListe m_motif;
    bool m_chargement = true;
    Etat m_etat = Etat::Selection;
    bool m_annulation = false;
    bool m_fermerApresAnnulation = false;
    qint32 m_nombreTrouves = 0;
    qint64 m_tailleMaximale;
    std::function<void()> m_panne;
    // Height of the window in the selection state, kept while the result shows.
    int m_hauteurSelection = 0;
};
