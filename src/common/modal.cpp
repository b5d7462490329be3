// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/modal.h"

#include <QDialog>

namespace {
Modal::Gestionnaire& gestionnaireCourant()
{
    // Built on first call and empty until definirGestionnaire sets it.
    static Modal::Gestionnaire gestionnaire;
    return gestionnaire;
}
} // namespace

namespace Modal {

int executer(QDialog& fenetre)
{
    // A set handler takes the window instead of exec(), and its return stands as the dialog's
    // result.
    if (gestionnaireCourant())
        return gestionnaireCourant()(fenetre);
    return fenetre.exec();
}

void definirGestionnaire(Gestionnaire gestionnaire)
{
    gestionnaireCourant() = std::move(gestionnaire);
}

} // namespace Modal
