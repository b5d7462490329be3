// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/saisie.h"

#include "platform/messages.h"

#include <QInputDialog>

namespace {

// Function-local static shared by demander and definirGestionnaire; empty until a test sets it.
BoiteSaisie::Gestionnaire& gestionnaireCourant()
{
    static BoiteSaisie::Gestionnaire gestionnaire;
    return gestionnaire;
}

std::optional<QString> afficher(QWidget* parent, const BoiteSaisie::Demande& demande)
{
    QInputDialog boite(parent);
    boite.setWindowTitle(demande.titre);
    boite.setLabelText(demande.invite);
    boite.setInputMode(QInputDialog::TextInput);
    boite.setTextValue(demande.valeurDefaut);
    // Cancel, Escape or closing the window all give no value; accepting gives the typed text,
    // which may be empty.
    if (boite.exec() != QDialog::Accepted)
        return std::nullopt;
    return boite.textValue();
}

} // namespace

QString BoiteSaisie::demander(QWidget* parent, const QString& invite, const QString& titre,
                              const QString& valeurDefaut, bool* ok)
{
    // As the input box of the system: an empty title shows the program's name.
    const Demande demande{invite, titre.isEmpty() ? QString::fromUtf8(BoiteMessage::Titre) : titre,
                          valeurDefaut};
    const std::optional<QString> reponse =
        gestionnaireCourant() ? gestionnaireCourant()(demande) : afficher(parent, demande);
    // `ok` may be null. It is true whenever a value came back, even an empty one, so it is the
    // only way a caller can tell an empty entry from a cancel.
    if (ok)
        *ok = reponse.has_value();
    return reponse.value_or(QString());
}

void BoiteSaisie::definirGestionnaire(Gestionnaire gestionnaire)
{
    gestionnaireCourant() = std::move(gestionnaire);
}
