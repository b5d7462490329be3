// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The five operations on the selected anomaly files: open, print, copy, move, delete.
// Their words, and the loop that handles the files one by one.

#include "common/contexte.h"
#include "common/listedossier.h"
#include "data/ecriture.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

enum class Operation { Ouvrir, Imprimer, Copier, Deplacer, Supprimer };

struct TextesOperation {
    QString listeVide;
    QString confirmation;   // empty: no confirmation
    QString choixDossier;   // empty: no destination folder
    QString titreUn;
    QString titrePlusieurs;
    QString progresUn;      // "fichier copié)"
    QString progresPlusieurs;
    QString finUn;          // "a été copié."
    QString finPlusieurs;
    QString erreur;         // empty: the launcher's own messages
};

const TextesOperation& textesOperation(Operation operation);

// True for the operations that change the folder (the list is read again after them).
bool changeLesFichiers(Operation operation);

// The confirmation asked before handling `nombre` files; empty for none. The delete
// question adds, on its own line, how many files it will delete.
QString texteConfirmation(Operation operation, qint32 nombre);

// "Veuillez patienter...(2 fichiers copiés)": singular below 2, plural from 2.
QString texteProgression(Operation operation, qint32 compte);

// The closing message: empty for no file; for one file it names `chemin`, its full path in
// the anomalies folder.
QString messageFin(Operation operation, qint32 compte, const QString& chemin);

// The error of a copy, a move or a delete that stopped at the file `chemin` (its full path
// in the anomalies folder): the operation's sentence, then the file.
QString messageErreur(Operation operation, const QString& chemin);

// Copies `source` to `cible`, replacing a file of that name: the new file takes the old
// one's place only once it is complete and has the size of the source, so a failed copy
// leaves the old one as it was. The copy keeps the source's modification time and
// permissions. Fails when both name the same file. `pendant` runs after each block
// copied, so that a long copy can show that it goes on. Paths as the system takes them.
// A failure says why, in French, with the system's words.
Ecriture<> copierFichier(const QByteArray& source, const QByteArray& cible,
                         const std::function<void()>& pendant = {});
Ecriture<> copierFichier(const QString& source, const QString& cible,
                         const std::function<void()>& pendant = {});

// The path to hand to the user's application for the file `natif` shown as `texte`: the
// file's own when its name is text; otherwise a link named by the text, in a folder of its
// own in the run's temporary folder (removed when the program ends), since the launchers
// take text. Empty when no link can be made.
QString cheminLancement(const QByteArray& natif, const QString& texte);

// True when the two paths name the same existing folder or file (also through links).
bool memeEmplacement(const QString& a, const QString& b);

// What a run of an operation did.
struct Bilan {
    qint32 compte = 0;    // files counted, the failing one included
    bool complet = false; // every file handled
    QString dernier;      // full path of the last file, in the anomalies folder
};

// Handles the named files of `dossier`, in the order given, one after the other. The
// first failure shows its message (the operation's error, or the launcher's for open and
// print) and stops the run; files handled before it stay handled. A copy or a move that
// would replace one of the program's own files (`config`) is refused before any file is
// handled.
class TraitementFichiers
{
public:
    TraitementFichiers(Operation operation, QString dossier, QString destination,
                       const Configuration& config);

    // Called before a file's action (count, full path), during a long copy, and after
    // the action (count).
    std::function<void(qint32, const QString&)> avant;
    std::function<void()> pendant;
    std::function<void(qint32)> apres;
    // Asked before each file: true stops the run there, the files handled staying handled.
    std::function<bool()> arreter;

    Bilan executer(QWidget* parent, const QList<NomFichier>& noms);
    Bilan executer(QWidget* parent, const QStringList& noms);

private:
    bool traiter(QWidget* parent, const QString& chemin, const NomFichier& nom);

    Operation m_operation;
    QString m_dossier;
    QString m_destination;
    Configuration m_config;
};
