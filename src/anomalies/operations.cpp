#include "anomalies/operations.h"

#include "anomalies/envoifichier.h"
#include "anomalies/listefichiers.h"
#include "common/enregistrement.h"
#include "platform/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>

namespace {

TextesOperation textes(Operation operation)
{
    const QString envoye = QStringLiteral("a été envoyé à l'application associée.");
    const QString envoyes =
        QStringLiteral("Les fichiers sélectionnés ont été envoyés à l'application associée.");
    switch (operation) {
    case Operation::Ouvrir:
        return {QStringLiteral("Aucun fichier n'existe."), {}, {},
                QStringLiteral("OUVERTURE DU FICHIER D'ANOMALIE"),
                QStringLiteral("OUVERTURE DES FICHIERS D'ANOMALIE"),
                QStringLiteral("fichier ouvert)"), QStringLiteral("fichiers ouverts)"), envoye,
                envoyes, {}};
    case Operation::Imprimer:
        return {QStringLiteral("Aucun fichier à imprimer."), {}, {},
                QStringLiteral("IMPRESSION DU FICHIER D'ANOMALIE"),
                QStringLiteral("IMPRESSION DES FICHIERS D'ANOMALIE"),
                QStringLiteral("fichier imprimé)"), QStringLiteral("fichiers imprimés)"), envoye,
                envoyes, {}};
    case Operation::Copier:
        return {QStringLiteral("Aucun fichier à copier."),
                QStringLiteral("Êtes vous sûr(e) de vouloir copier le ou les fichiers "
                               "d'anomalies sélectionnés ?"),
                QStringLiteral("Selectionnez le dossier dans lequel vont être copiés le ou les "
                               "fichiers d'anomalies sélectionnés:"),
                QStringLiteral("COPIE DU FICHIER D'ANOMALIE"),
                QStringLiteral("COPIE DES FICHIERS D'ANOMALIE"), QStringLiteral("fichier copié)"),
                QStringLiteral("fichiers copiés)"), QStringLiteral("a été copié."),
                QStringLiteral("Les fichiers sélectionnés ont été copiés."),
                QStringLiteral("Une erreur est intervenue lors de la copie d'un fichier.")};
    case Operation::Deplacer:
        return {QStringLiteral("Aucun fichier à déplacer."),
                QStringLiteral("Êtes vous sûr(e) de vouloir déplacer le ou les fichiers "
                               "d'anomalies sélectionnés ?"),
                QStringLiteral("Selectionnez le dossier dans lequel vont être déplacés le ou les "
                               "fichiers d'anomalies sélectionnés:"),
                QStringLiteral("DEPLACEMENT DU FICHIER D'ANOMALIE"),
                QStringLiteral("DEPLACEMENT DES FICHIERS D'ANOMALIE"),
                QStringLiteral("fichier déplacé)"), QStringLiteral("fichiers déplacés)"),
                QStringLiteral("a été déplacé."),
                QStringLiteral("Les fichiers sélectionnés ont été déplacés."),
                QStringLiteral("Une erreur est intervenue lors du déplacement d'un fichier.")};
    case Operation::Supprimer:
        return {QStringLiteral("Aucun fichier à supprimer."),
                QStringLiteral("Êtes vous sûr(e) de vouloir supprimer le ou les fichiers "
                               "d'anomalies sélectionnés ?\nAttention: toute suppression est "
                               "définitive. Il est impossible de récupérer le fichier supprimé."),
                {}, QStringLiteral("SUPPRESSION DU FICHIER D'ANOMALIE"),
                QStringLiteral("SUPPRESSION DES FICHIERS D'ANOMALIE"),
                QStringLiteral("fichier supprimé)"), QStringLiteral("fichiers supprimés)"),
                QStringLiteral("a été supprimé."),
                QStringLiteral("Les fichiers sélectionnés ont été supprimés."),
                QStringLiteral("Une erreur est intervenue lors de la suppression d'un fichier.")};
    }
    return {};
}

std::filesystem::path cheminSysteme(const QString& chemin)
{
    return std::filesystem::path(QFile::encodeName(chemin).toStdString());
}

} // namespace

const TextesOperation& textesOperation(Operation operation)
{
    static const TextesOperation tous[] = {textes(Operation::Ouvrir), textes(Operation::Imprimer),
                                           textes(Operation::Copier), textes(Operation::Deplacer),
                                           textes(Operation::Supprimer)};
    return tous[int(operation)];
}

bool changeLesFichiers(Operation operation)
{
    return operation == Operation::Copier || operation == Operation::Deplacer ||
           operation == Operation::Supprimer;
}

QString texteProgression(Operation operation, qint32 compte)
{
    const TextesOperation& t = textesOperation(operation);
    return QStringLiteral("Veuillez patienter...(") + QString::number(compte) + QLatin1Char(' ') +
           (compte < 2 ? t.progresUn : t.progresPlusieurs);
}

QString messageFin(Operation operation, qint32 compte, const QString& chemin)
{
    const TextesOperation& t = textesOperation(operation);
    if (compte == 1)
        return t.titreUn + QStringLiteral("\n\nLe fichier [") + QDir::toNativeSeparators(chemin) +
               QStringLiteral("]\n") + t.finUn;
    if (compte > 1)
        return t.titrePlusieurs + QStringLiteral("\n\n") + t.finPlusieurs;
    return {};
}

bool memeEmplacement(const QString& a, const QString& b)
{
    std::error_code erreur;
    return std::filesystem::equivalent(cheminSysteme(a), cheminSysteme(b), erreur) && !erreur;
}

bool copierFichier(const QString& source, const QString& cible,
                   const std::function<void()>& pendant)
{
    // Writing over the source would destroy the only copy.
    if (memeEmplacement(source, cible))
        return false;
    QFile entree(source);
    if (!QFileInfo(source).isFile() || !entree.open(QIODevice::ReadOnly))
        return false;
    QSaveFile sortie(cible);
    if (!sortie.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 Bloc = 1 << 20;
    qint64 ecrits = 0;
    while (!entree.atEnd()) {
        const QByteArray donnees = entree.read(Bloc);
        if (donnees.isEmpty() && entree.error() != QFileDevice::NoError)
            break;
        if (sortie.write(donnees) != donnees.size())
            break;
        ecrits += donnees.size();
        if (donnees.isEmpty())
            break;
        if (pendant)
            pendant();
    }
    if (ecrits != entree.size() || entree.error() != QFileDevice::NoError) {
        // The temporary file goes with the object; the old one stays.
        sortie.cancelWriting();
        return false;
    }
    if (!terminerEcriture(sortie))
        return false;
    QFile::setPermissions(cible, entree.permissions());
    return QFileInfo(cible).size() == QFileInfo(source).size();
}

TraitementFichiers::TraitementFichiers(Operation operation, QString dossier, QString destination)
    : m_operation(operation)
    , m_dossier(std::move(dossier))
    , m_destination(std::move(destination))
{
}

Bilan TraitementFichiers::executer(QWidget* parent, const QStringList& noms)
{
    Bilan bilan;
    const TextesOperation& t = textesOperation(m_operation);
    const bool versDossier = m_operation == Operation::Copier || m_operation == Operation::Deplacer;
    // Into the folder that holds the files: every copy would be the file itself.
    if (versDossier && (m_destination.isEmpty() || memeEmplacement(m_dossier, m_destination))) {
        BoiteMessage::critique(parent, t.erreur);
        return bilan;
    }
    for (const QString& nom : noms) {
        ++bilan.compte;
        bilan.dernier = cheminFichier(m_dossier, nom);
        if (avant)
            avant(bilan.compte, bilan.dernier);
        if (!traiter(parent, bilan.dernier, nom))
            return bilan;
        if (apres)
            apres(bilan.compte);
    }
    bilan.complet = true;
    return bilan;
}

bool TraitementFichiers::traiter(QWidget* parent, const QString& chemin, const QString& nom)
{
    bool reussi = false;
    switch (m_operation) {
    case Operation::Ouvrir:
    case Operation::Imprimer:
        return envoyerFichier(parent, chemin,
                              m_operation == Operation::Ouvrir ? VerbeShell::Ouvrir
                                                               : VerbeShell::Imprimer,
                              QStringLiteral("choisi"), false) == ResultatShell::Reussi;
    case Operation::Copier:
        reussi = copierFichier(chemin, cheminFichier(m_destination, nom), pendant);
        break;
    case Operation::Deplacer:
        // The file leaves the anomalies folder only once its copy is complete.
        reussi = copierFichier(chemin, cheminFichier(m_destination, nom), pendant) &&
                 QFile::remove(chemin);
        break;
    case Operation::Supprimer:
        reussi = QFileInfo(chemin).isFile() && QFile::remove(chemin);
        break;
    }
    if (!reussi)
        BoiteMessage::critique(parent, textesOperation(m_operation).erreur);
    return reussi;
}
