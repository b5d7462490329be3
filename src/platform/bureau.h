// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small desktop services: keeping a window above the others, the per-user record of
// the first start, and the test for a running copy of the program, which a later copy asks
// to come forward.

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace Bureau {

// Keeps the window above other windows (true) or releases it (false), without moving it.
void garderAuDessus(QWidget* fenetre, bool auDessus);
// Brings the window forward: shown, no longer minimised, raised and made active.
void amenerAuPremierPlan(QWidget* fenetre);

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

    // The copy that holds the lock listens, on a local socket beside the lock that only its
    // user can reach, for the copies started after it: `appel` runs on the user-interface
    // thread at each one's call. False when it cannot listen.
    bool ecouter(std::function<void()> appel);
    // A copy that found the lock taken asks the running one to come forward; true once that
    // copy has answered. Waits at most `delaiMs`, handling events meanwhile.
    bool appelerCopieEnCours(int delaiMs = 2000) const;
    // The socket of the lock `cheminVerrou`: "planorama.lock" gives "planorama.socket".
    static QString cheminAppel(const QString& cheminVerrou);

private:
    QString m_chemin;
    std::unique_ptr<QLockFile> m_verrou;
    std::unique_ptr<QLocalServer> m_serveur;
};

} // namespace Bureau
