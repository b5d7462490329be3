// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingswindow/menuparametres.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "platform/dlgcom.h"
#include "platform/messages.h"
#include "platform/saisie.h"
#include "settings/parametres.h"

#include <QDir>

namespace MenuParametres {

namespace {

// Memory follows the file: a value the file did not take is told and not kept.
bool ecrireOuSignaler(QWidget* parent, Parametres& parametres, const char* cle,
                      const QString& valeur)
{
    // A false Ecriture means the file did not take the key. The failure is then reported under
    // that one key's name.
    if (parametres.ecrire(cle, valeur))
        return true;
    parametres.signalerEchec(parent, {QString::fromLatin1(cle)});
    return false;
}

} // namespace

// Only the anomalies entry reports a change. The extension and Pacific entries return false even
// after storing a new value, and the separators, Journal and RestaurerSauvegarde do nothing here.
bool choisir(QWidget* parent, EntreeParametres entree, Parametres& parametres,
             Configuration& config)
{
    switch (entree) {
    case EntreeParametres::DossierAnomalies:
        return choisirDossierAnomalies(parent, parametres, config);
    case EntreeParametres::ExtensionOuvrir:
    case EntreeParametres::ExtensionImprimer:
        demanderExtension(parent, entree == EntreeParametres::ExtensionOuvrir, parametres, config);
        return false;
    case EntreeParametres::DossierPacific:
        choisirDossierPacific(parent, parametres, config);
        return false;
    case EntreeParametres::Separateur:
    case EntreeParametres::SeparateurBase:
    case EntreeParametres::Journal:
    case EntreeParametres::RestaurerSauvegarde:
        break;
    }
    return false;
}

// The second trim removes blanks that a removed point had left at the edge: ". pdf" trims to ".
// pdf", loses the point to become " pdf", then trims to "pdf".
QString nettoyerExtension(const QString& saisie)
{
    QString e = saisie.trimmed();
    e.remove(QLatin1Char('.'));
    return e.trimmed();
}

bool choisirDossierAnomalies(QWidget* parent, Parametres& parametres, Configuration& config)
{
    cDlgCom dialogue;
    dialogue.setParent(parent);
    dialogue.setDialogTitle(QStringLiteral(
        "Selectionnez le dossier dans lequel sont stockées les fichiers d'anomalies:"));
    // A false return from the dialog leaves both the file and memory unchanged.
    if (!dialogue.ShowOpenFolder())
        return false;
    // Kept as chosen: on a file system that minds letter case, the folder in lower case
    // would be another folder.
    const QString dossier = dialogue.Folder();
    if (!ecrireOuSignaler(parent, parametres, Cle::DossierAnomalies, dossier))
        return false;
    config.dossierAnomalies = dossier;
    return true;
}

bool demanderExtension(QWidget* parent, bool ouvrir, Parametres& parametres,
                       Configuration& config)
{
    // A reference into the configuration: it is the text first shown in the input box, and the
    // assignment at the end updates that extension in memory.
    QString& extension = ouvrir ? config.extensionOuvrir : config.extensionImprimer;
    const QString invite =
        ouvrir ? QStringLiteral("Saisissez l'extension, sans point, des fichiers d'anomalies à "
                                "ouvrir ou convertir (ex: pdf).")
               : QStringLiteral("Saisissez l'extension, sans point, des fichiers d'anomalies à "
                                "imprimer (ex: pdf).");
    bool accepte = false;
    const QString saisie = BoiteSaisie::demander(
        parent, invite, QString::fromLatin1(BoiteMessage::Titre), extension, &accepte);
    // Nothing left once cleaned ("." alone) is no extension: nothing changes.
    const QString nettoyee = nettoyerExtension(saisie);
    // Cancelling returns false even when text was typed, and nothing is written.
    if (!accepte || nettoyee.isEmpty())
        return false;
    if (!ecrireOuSignaler(parent, parametres, ouvrir ? Cle::Ouvrir : Cle::Imprimer,
                          nettoyee.toLower()))
        return false;
    extension = nettoyee;
    return true;
}

bool choisirDossierPacific(QWidget* parent, Parametres& parametres, Configuration& config)
{
    cDlgCom dialogue;
    dialogue.setParent(parent);
    dialogue.setDialogTitle(QStringLiteral(
        "Selectionnez le dossier dans lequel se trouve le fichier de données de Pacific "
        "<assemb.mdb>. Généralement, il s'agit du dossier [c:\\program files\\pacific\\base]:"));
    if (!dialogue.ShowOpenFolder())
        return false;
    // QDir::filePath() joins with '/', whether or not the chosen folder ends with a separator.
    QString chemin = QDir(dialogue.Folder()).filePath(QStringLiteral("assemb.mdb"));
    if (!FichierExiste(chemin)) {
        BoiteMessage::information(parent, QStringLiteral("Le fichier <assemb.mdb> ne se trouve pas "
                                                         "dans le dossier sélectionné."));
        // The path is cleared instead of returning. The Pacific key is then written empty, memory
        // follows, and the function returns true, so a folder without assemb.mdb removes the
        // previous setting.
        chemin.clear();
    }
    if (!ecrireOuSignaler(parent, parametres, Cle::BddPacific, chemin))
        return false;
    config.cheminPacific = chemin;
    return true;
}

} // namespace MenuParametres
