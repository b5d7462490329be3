#pragma once
// The desktop's system information program: found on the PATH from a short list of
// well-known programs, started detached.

#include <QString>
#include <QStringList>
#include <functional>

namespace InfosSysteme {

// Programs tried in this order.
QStringList programmesConnus();
// Full path of the first one found, else an empty text.
QString trouverProgramme();
// Starts the program found; false when there is none or it does not start.
bool demarrer();

// Test hooks. Search these folders instead of the PATH (an empty list finds nothing);
// `actif` false goes back to the PATH.
void definirCheminsRecherche(const QStringList& dossiers, bool actif = true);
// Replaces the launch; null goes back to QProcess::startDetached.
void definirLanceur(std::function<bool(const QString& programme)> lanceur);

} // namespace InfosSysteme
