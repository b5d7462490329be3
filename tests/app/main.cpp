// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include <memory>

QObject* creerTestDemarrage();
QObject* creerTestFolio();
QObject* creerTestVerificationRoute();
QObject* creerTestVerification();
QObject* creerTestArretBrutal();
QObject* creerTestLigneCommande();
QObject* creerTestAccessibilite();
// The child process of the crash-safety test, when this program is started as one.
bool estTravailleurVerification();
int travailleurVerification(int argc, char** argv);

int main(int argc, char** argv)
{
    // When the crash-safety test starts this same executable again as its child, it sets the
    // worker variable, and the child's endless verification loop runs here instead of the tests.
    // This check must come before the QApplication, since the child makes its own
    // QCoreApplication.
    if (estTravailleurVerification())
        return travailleurVerification(argc, argv);
    QApplication application(argc, argv);
    // Each test object is held by a unique_ptr and freed when main returns, after
    // Soutien::executer has finished. The QApplication, made first, is destroyed last, so it
    // outlives every test.
    const std::unique_ptr<QObject> demarrage(creerTestDemarrage());
    const std::unique_ptr<QObject> folio(creerTestFolio());
    const std::unique_ptr<QObject> parcours(creerTestVerificationRoute());
    const std::unique_ptr<QObject> verification(creerTestVerification());
    const std::unique_ptr<QObject> arrets(creerTestArretBrutal());
    const std::unique_ptr<QObject> ligneCommande(creerTestLigneCommande());
    const std::unique_ptr<QObject> accessibilite(creerTestAccessibilite());
    return Soutien::executer(argc, argv, {demarrage.get(), folio.get(), parcours.get(),
                                          verification.get(), arrets.get(),
                                          ligneCommande.get(), accessibilite.get()});
}
