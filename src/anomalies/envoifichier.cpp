// SPDX-License-Identifier: GPL-3.0-or-later
#include "anomalies/envoifichier.h"

#include "platform/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

QString messageEnvoi(VerbeShell verbe, const QString& fichier)
{
    return (verbe == VerbeShell::Ouvrir ? QStringLiteral("OUVERTURE DU FICHIER D'ANOMALIE")
                                        : QStringLiteral("IMPRESSION DU FICHIER D'ANOMALIE")) +
           QStringLiteral("\n\nLe fichier [") + QDir::toNativeSeparators(fichier) +
           QStringLiteral("]\na été envoyé à l'application associée.");
}

bool envoiAnomaliePossible(QWidget* parent, VerbeShell verbe, const QString& dossier,
                           const QString& extension)
{
    const QString redefinir = QStringLiteral(
        "Vous ne pouvez la définir qu'en mode de sélection de plan en affichant la fenêtre des "
        "paramètres.");
    if (dossier.isEmpty()) {
        BoiteMessage::information(
            parent, QStringLiteral("Le dossier de stockage des fichiers d'anomalies n'est pas "
                                   "défini.\nVous ne pouvez le définir qu'en mode de sélection de "
                                   "plan en affichant la fenêtre des paramètres."));
        return false;
    }
    if (extension.isEmpty()) {
        BoiteMessage::information(
            parent, (verbe == VerbeShell::Ouvrir
                         ? QStringLiteral("L'extension pour ouvrir les fichiers d'anomalies n'a "
                                          "pas été définie.\n")
                         : QStringLiteral("L'extension pour imprimer les fichiers d'anomalies n'a "
                                          "pas été définie.\n")) +
                        redefinir);
        return false;
    }
    if (!QFileInfo(dossier).isDir()) {
        BoiteMessage::information(
            parent, QStringLiteral("Le dossier de stockage des fichiers d'anomalies n'est pas un "
                                   "dossier valide.\nVous pouvez le redéfinir en affichant la "
                                   "fenêtre des paramètres en mode de sélection de plan."));
        return false;
    }
    return true;
}

namespace {

// What the user is told of a launch that failed, at once or later. Without a window shown
// to stand on, the message stands above every window: the main window, kept above the
// others, would hide it, and it would hold the program without being seen.
void direEchec(QWidget* parent, ResultatShell resultat, const QString& nom,
               const QString& typeFichier)
{
    QString texte;
    if (resultat == ResultatShell::AucuneApplication)
        texte = QStringLiteral("Aucune application associée avec le type de fichier ") +
                typeFichier + QLatin1Char('.');
    else if (resultat == ResultatShell::Echec)
        // A launcher that failed is not a file sent.
        texte = QStringLiteral("Le fichier [") + nom +
                QStringLiteral("]\nn'a pas pu être envoyé à l'application associée.");
    else
        return;
    if (parent && parent->isVisible())
        BoiteMessage::information(parent, texte);
    else
        BoiteMessage::informationAuDessus(texte);
}

} // namespace

ResultatShell envoyerFichier(QWidget* parent, const QString& fichier, VerbeShell verbe,
                             const QString& typeFichier, bool annoncerEnvoi,
                             const QString& affiche)
{
    const QString nom = QDir::toNativeSeparators(affiche.isEmpty() ? fichier : affiche);
    // A file removed since it was listed is not handed to a launcher that would only fail.
    if (!QFileInfo(fichier).isFile()) {
        BoiteMessage::exclamation(parent, QStringLiteral("Le fichier [") + nom +
                                              QStringLiteral("]\nn'existe pas !"));
        return ResultatShell::Echec;
    }
    // The launcher is not waited for: a failure it meets later is told when it comes, above
    // the window if it is still open.
    const QPointer<QWidget> fenetre(parent);
    const Shell::SuiteEchec siEchec = [fenetre, nom, typeFichier](ResultatShell resultat) {
        direEchec(fenetre.data(), resultat, nom, typeFichier);
    };
    const ResultatShell resultat = verbe == VerbeShell::Ouvrir ? Shell::ouvrir(fichier, siEchec)
                                                               : Shell::imprimer(fichier, siEchec);
    if (resultat == ResultatShell::Reussi) {
        if (annoncerEnvoi)
            BoiteMessage::information(parent,
                                      messageEnvoi(verbe, affiche.isEmpty() ? fichier : affiche));
    } else {
        direEchec(parent, resultat, nom, typeFichier);
    }
    return resultat;
}
