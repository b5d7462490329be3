// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commune register: pages through the communes, adds and deletes them.

#include "common/rangee.h"
#include "data/basedonnees.h"

#include <QDialog>
#include <QList>
#include <memory>

class QToolButton;
struct Contexte;

namespace Ui {
class frmCommunes;
}

// The entries of the row of buttons, by their index in the form.
enum class BoutonCommunes { Ajouter = 0, Supprimer = 1, Valider = 2, Annuler = 3 };

class frmCommunes : public QDialog
{
    Q_OBJECT

public:
    explicit frmCommunes(Contexte& contexte, QWidget* parent = nullptr);
    ~frmCommunes() override;

    // 1-based position of the current commune, 0 before the first and past the last.
    int position() const;
    int nombreCommunes() const;
    bool enAjout() const { return m_ajout; }
    // The commune chosen in the main window (its number; empty when none): an import
    // proposes its département.
    void definirCommuneCourante(const QString& numero) { m_communeCourante = numero; }

signals:
    // Emitted once the database holds the change.
    void communeAjoutee(const QString& numero, const QString& libelle);
    void communeSupprimee(const QString& numero, const QString& libelle);

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void clicBouton(BoutonCommunes bouton);
    void ajouter();
    void valider();
    void supprimer();
    void annuler();
    void importer();

    // Re-reads the communes and shows the first one.
    void relire();
    void allerA(int index);
    void afficherCourante();
    void etatConsultation();
    void refuser(const QString& texte, QWidget* champ);

    const std::unique_ptr<Ui::frmCommunes> ui;
    Contexte& m_contexte;
    Rangee<BoutonCommunes, QToolButton*, 4> Boutons{};
    QList<Commune> m_communes;
    // Index in m_communes; -1 before the first, m_communes.size() past the last.
    int m_courante = -1;
    bool m_ajout = false;
    QString m_communeCourante;
};

