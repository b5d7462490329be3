// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows that the main window opens, each modally over it, with what it hands to
// each and the checks that come before some of them. The main window wires its buttons and
// menus here and follows what the windows tell back.

#include <QObject>
#include <QString>

struct Contexte;
enum class ModeListe;
class QWidget;

class Aiguillage : public QObject
{
    Q_OBJECT

public:
    // `fenetre`: the main window, parent of the windows opened and of the messages.
    Aiguillage(Contexte& contexte, QWidget* fenetre);

    // `numeroCommune` and `nomCommune`: the commune chosen in the main window, empty when
    // none is chosen.
    void comparaison(const QString& numeroCommune);
    // The register; `numeroCourant` is the main window's commune, empty when none is chosen.
    void communes(const QString& numeroCourant);
    // The anomaly settings are checked first; a missing one is offered to the settings.
    void anomalies(const QString& numeroCommune);
    // True once the plan has been corrected; a plan not found is said.
    bool correction(const QString& numeroCommune, const QString& numeroPlan,
                    const QString& nomCommune);
    // The searches, with the ways they give to the Pacific viewer, the dashboard and the
    // settings, each over the search window.
    void statistiques();
    // The dashboard, over the main window.
    void tableau();
    void rapportPlans();
    // The Pacific report checks that the Pacific database is there, else offers the settings.
    void listeCommunes(ModeListe mode, const QString& numeroCommune, const QString& nomCommune);
    void parametres();
    // The journal of the database's changes, over the main window.
    void journal();
    // The copies of the file database; `verificateur` is named in the journal.
    void sauvegardes(const QString& verificateur);

signals:
    // The register added or deleted a commune.
    void communeAjoutee(const QString& libelle);
    void communeSupprimee(const QString& libelle);
    // The register has closed.
    void communesFermees();
    // The settings window has closed: the values in memory may have changed.
    void parametresFermes();
    // A copy of the database has been restored: what the main window shows is stale.
    void baseRestauree();

private:
    void ouvrirTableau(QWidget* parent);
    void ouvrirParametres(QWidget* parent);
    void ouvrirJournal(QWidget* parent);

    Contexte& m_contexte;
    QWidget* m_fenetre;
};
