#pragma once
// The main window: plan selection, verification in progress, and the buttons and menus
// that open every other window.

#include "app/verification.h"
#include "settings/parametres.h"

#include <QMainWindow>
#include <array>
#include <optional>

struct Contexte;
enum class ModeListe;
class QAction;
class QLineEdit;
class QPushButton;

namespace Ui {
class frmFolio;
}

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

public slots:
    // Looks up the commune whose number is in txtInsee and selects its name.
    void Command1_Click();

protected:
    void closeEvent(QCloseEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void showEvent(QShowEvent* evenement) override;

private slots:
    void cboCommunes_Click();
    void appliquerRegleSelection();
    void txtFolio_Edite(const QString& texte);
    void txtFolio_Entree();
    void Bouton_Click(int index);
    void cmdPlan_Click(int index);
    void mnuDeRapport_Click(int index);
    void mnuDeParametres_Click(int index);
    void cmdComparaison_Click();
    void cmdGestionVilles_Click();
    void cmdAnomalies_Click();
    void cmdParametres_Click();
    void cmdRecherche_Click();
    void cmdApropos_Click();
    void cmdAide_Click();
    void cmdImprimante_Click();
    void cmdCorrigerFolio_Click();
    void cmdAutreFolio_Click();
    void cmdCreerAnomalie_Click();
    void cmdOuvrir_Click();
    void cmdImprimer_Click();
    void cmdPlusMoins_Click(int index);
    void cmdDossier_Click();

    // Work of the verification itself, filled in with the anomaly entry and the validation.
    void cmdValiderFolio_Click();
    void enregistrerPlanVerifie();

    // Windows still to come: each is opened modally from here.
    void ouvrirComparaison();
    void ouvrirCommunes();
    void ouvrirAnomalies();
    void ouvrirCorrection();
    void ouvrirRapportPlans();
    void ouvrirListeCommunes(ModeListe mode);

private:
    // Over `parent` when given, else over this window once it shows.
    void ouvrirParametres(bool premiereUtilisation, QWidget* parent = nullptr);
    // The dashboard, over the window that asks for it.
    void ouvrirTableau(QWidget* parent);
    void ouvrirApropos();
    void ecrireClesFin();
    bool toucheFenetre(int touche);
    void preparerAides();
    // Shows a refusal, selects the whole text of the field and gives it the focus.
    void refuser(const QString& texte, QLineEdit* champ);
    // Open (true) or print (false) the current anomaly file.
    void envoyerFichierAnomalie(bool ouvrir);
    // The register changed the communes: the list follows at once.
    void communeAjoutee(const QString& libelle);
    void communeSupprimee(const QString& libelle);
    // Back to plan selection after a recording or a correction.
    void suivreListe();
    // After a recording that failed, asks whether the plan may be left; true otherwise.
    bool quitterPlanEchoue();
    void revenirSelection();

    Ui::frmFolio* ui;
    Contexte& m_contexte;
    std::array<QPushButton*, 3> Bouton{};
    std::array<QPushButton*, 2> cmdPlan{};
    std::array<QPushButton*, 2> cmdPlusMoins{};
    std::array<QAction*, 7> mnuDeRapport{};
    std::array<QAction*, 5> mnuDeParametres{};
    // Position read at loading (the frame's corner), given before the window exists.
    std::optional<QPoint> m_positionInitiale;

    Parametres m_parametres;
    VerificationEnCours m_verification;
};
