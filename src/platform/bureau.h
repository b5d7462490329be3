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

// Per-user settings store.
bool premierDemarrageEnregistre();
void enregistrerPremierDemarrage(const QString& dossierApplication);
// Test hook: keeps the record in this file instead of the user's store.
void definirFichierUtilisateur(const QString& chemin);

// One running copy. Holds the lock while the object lives.
class InstanceUnique
{
public:
    explicit InstanceUnique(const QString& cheminVerrou = QString());
    ~InstanceUnique();
    // False when another copy holds the lock.
    bool acquerir();
    static QString cheminParDefaut();

private:
    std::unique_ptr<QLockFile> m_verrou;
};

} // namespace Bureau
