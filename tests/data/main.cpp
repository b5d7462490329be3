// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

QObject* creerTestData();
QObject* creerTestRegles();
QObject* creerTestImportCommunes();
QObject* creerTestTableau();
QObject* creerTestServeur();
QObject* creerTestFilServeur();
QObject* creerTestJournal();

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::unique_ptr<QObject> donnees(creerTestData());
    const std::unique_ptr<QObject> regles(creerTestRegles());
    const std::unique_ptr<QObject> import(creerTestImportCommunes());
    const std::unique_ptr<QObject> tableau(creerTestTableau());
    const std::unique_ptr<QObject> serveur(creerTestServeur());
    const std::unique_ptr<QObject> fil(creerTestFilServeur());
    const std::unique_ptr<QObject> journal(creerTestJournal());
    return Soutien::executer(argc, argv, {donnees.get(), regles.get(), import.get(), tableau.get(),
                                          serveur.get(), fil.get(), journal.get()});
}
