// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Import of communes from the official list: the départements to take, what the import
// would do to the register, and the import itself.

#include "communes/listeofficielle.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QListWidgetItem;
class QStringListModel;
struct Contexte;

namespace Ui {
class frmImportCommunes;
}

class frmImportCommunes : public QDialog
{
    Q_OBJECT

public:
    // `communeCourante`: the number of the commune chosen in the main window, whose
    // département is ticked at first; empty when none is chosen.
    frmImportCommunes(Contexte& contexte, const ListeOfficielle& liste, const QString& fichier,
                      const QString& communeCourante, QWidget* parent = nullptr);
    ~frmImportCommunes() override;

    const ApercuImport& apercu() const { return m_apercu; }

signals:
    // Once per commune the database holds, as after an addition by hand.
    void communeAjoutee(const QString& numero, const QString& libelle);

private:
    void remplirDepartements(const QString& departementCoche);
    void ecrireComptes();
    void cocherTout(bool coche);
    // The counts and lists after a change of choice.
    void suivreChoix();
    void importer();

    const std::unique_ptr<Ui::frmImportCommunes> ui;
    Contexte& m_contexte;
    const ListeOfficielle& m_liste;
    QList<DepartementOfficiel> m_departements;
    QHash<QString, QString> m_registre;
    bool m_registreLu = false;
    ApercuImport m_apercu;
    QStringListModel* m_autreNom;
    QStringListModel* m_ecartees;
};
