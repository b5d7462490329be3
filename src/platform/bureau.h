// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small desktop services: keeping a window above the others, the per-user record of
// the first start, and the test for a running copy of the program.

#include <QString>
#include <memory>

class QLockFile;
class QWidget;

namespace Bureau {

// Keeps the window above other windows (true) or releases it (false), without moving it.
void garderAuDessus(QWidget* fenetre, bool auDessus);

// Per-user settings store: QSettings("PLANORAMA", "planorama"), native format. The record
// is the key "premierDemarrage" (date and time of the first start, ISO 8601) with the key
// "dossierApplication" beside it.
bool premierDemarrageEnregistre();
void enregistrerPremierDemarrage(const QString& dossierApplication);
// Test hook: keeps the record in this INI file instead of the user's store (empty: back
// to the user's store).
void definirFichierUtilisateur(const QString& chemin);

// One running copy. Holds the lock while the object lives. A lock left by a copy that
// is no longer running is taken over (QLockFile's own check of the owner process); a
// running copy's lock never goes stale with time.
class InstanceUnique
{
public:
    explicit InstanceUnique(const QString& cheminVerrou = QString());
    ~InstanceUnique();
    // False when another copy holds the lock.
    bool acquerir();
    // "planorama.lock" in the user's runtime folder, else in the temporary folder.
    static QString cheminParDefaut();

private:
    std::unique_ptr<QLockFile> m_verrou;
};

} // namespace Bureau
