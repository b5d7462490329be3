// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: plan selection, verification in progress, and the buttons and menus
// that open every other window.

#include "app/verification.h"
#include "common/rangee.h"
#include "platform/shell.h"
#include "settings/parametres.h"
#include "settingswindow/menuparametres.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class Aiguillage;
class CopieDuJour;
class ChoixCommune;
struct Contexte;
class QAction;
class QLineEdit;
class QPushButton;

namespace Ui {
class frmFolio;
}

// The entries of the main window's rows, by their index in the form.
enum class BoutonFolio { PlanVerifie = 0, Fermer = 1, Rapports = 2 };
enum class BoutonPlan { ArrierePlan = 0, AuPremierPlan = 1 };
enum class BoutonPlusMoins { Precedente = 0, Suivante = 1 };
enum class EntreeRapport {
    Plans = 0,
    Communes = 1,
    Anomalies = 2,
    Separateur = 3,
    Pacific = 4,
    SeparateurTableau = 5,
    Tableau = 6,
};
class frmFolio : public QMainWindow
{
    Q_OBJECT

public:
    // The three modes, held by the verification in progress.
    using Mode = VerificationEnCours::Mode;

    explicit frmFolio(Contexte& contexte, QWidget* parent = nullptr);
    ~frmFolio() override;

    // Loading steps of the window. False when the program must end (no usable database);
    // the message has then been shown.
    bool charger();

    // Frames shown and controls enabled for a mode.
    void Etat_Controles(Mode mode);
    Mode mode() const;
    const VerificationEnCours& verification() const { return m_verification; }
    // True when the commune list holds at least one name.
    bool listeRemplie() const;

    // Designed size of the window, in twips.
    static QSize tailleTwips();

    static constexpr const char* TexteAide = "Pour l'aide, appuyez sur la touche F1...";

signals:
    // The window has closed for good: the program ends.
    void programmeTermine();

protected:
    void closeEvent(QCloseEvent* evenement) override;
    void showEvent(QShowEvent* evenement) override;

private slots:
    // Checks the selection and starts the verification of the plan.
    void commencerVerification();

private:
    void clicBouton(BoutonFolio bouton);
    void clicPlan(BoutonPlan bouton);
    void choixRapport(EntreeRapport entree);
    void choixParametres(EntreeParametres entree);
    void changerNumeroAnomalie(BoutonPlusMoins sens);

    void appliquerRegleSelection();
    void creerAnomalie();
    void enregistrerPlanVerifie();
    void abandonnerPlan();
    // Opens or prints the current anomaly file.
    void envoyerFichierAnomalie(VerbeShell verbe);

    void ouvrirCorrection();
    // The whole check before the day's copy found the base damaged: the newest sound copy
    // is offered.
    void proposerCopieSaine(const QString& defaut);

    void ecrireClesFin();
    // Shows a refusal, selects the whole text of the field and gives it the focus.
    void refuser(const QString& texte, QLineEdit* champ);
    // The buttons that lead to the lists of the register's communes.
    void activerListes(bool actif);
    // After a recording that failed, asks whether the plan may be left; true otherwise.
    bool quitterPlanEchoue();
    void revenirSelection();

    const std::unique_ptr<Ui::frmFolio> ui;
    Contexte& m_contexte;
    std::unique_ptr<ChoixCommune> m_choix;
    std::unique_ptr<Aiguillage> m_aiguillage;
    Rangee<BoutonFolio, QPushButton*, 3> Bouton{};
    Rangee<BoutonPlan, QPushButton*, 2> cmdPlan{};
    Rangee<BoutonPlusMoins, QPushButton*, 2> cmdPlusMoins{};
    Rangee<EntreeRapport, QAction*, 7> mnuDeRapport{};
    Rangee<EntreeParametres, QAction*, 8> mnuDeParametres{};
    // Position read at loading (the frame's corner), given before the window exists.
    std::optional<QPoint> m_positionInitiale;

    Parametres m_parametres;
    VerificationEnCours m_verification;
    // The day's copy of a file database, made while the window is at work.
    std::unique_ptr<CopieDuJour> m_copieDuJour;
};
