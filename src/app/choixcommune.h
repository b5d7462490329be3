// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commune chosen in the main window: the list of names and the number beside it, each
// following the other, and the list following the commune register.

#include <QObject>
#include <QString>
#include <utility>

class BaseDonnees;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

class ChoixCommune : public QObject
{
    Q_OBJECT

public:
    // `fenetre` holds the controls and owns the messages; `chercher` looks the number up.
    ChoixCommune(BaseDonnees& base, QComboBox* liste, QLineEdit* numero, QPushButton* chercher,
                 QWidget* fenetre);

    // The communes of the database, blank names left out; nothing chosen.
    void remplir();
    // Looks up the commune whose number is typed and chooses its name.
    void chercherNumero();
    // The number of the name chosen in the list.
    void nomChoisi();
    // The number and the name of the commune chosen; empty when none is.
    std::pair<QString, QString> commune() const;
    // The register added or deleted a commune.
    void ajouter(const QString& libelle);
    void retirer(const QString& libelle);

signals:
    // A name is chosen and the number beside it has followed.
    void choisie();

private:
    QWidget* parentMessages() const;

    BaseDonnees& m_base;
    QComboBox* m_liste;
    QLineEdit* m_numero;
    QWidget* m_fenetre;
};
