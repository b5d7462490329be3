// SPDX-License-Identifier: GPL-3.0-or-later
#include "anomalies/operations.h"

#include "anomalies/descripteur.h"
#include "anomalies/envoifichier.h"
#include "anomalies/listefichiers.h"
#include "common/enregistrement.h"
#include "common/fichierspropres.h"
#include "common/temporaires.h"
#include "platform/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The ten texts follow the order of TextesOperation's fields; an empty confirmation, folder choice
// or error means that step is skipped or left to the launcher.
TextesOperation textes(Operation operation)
{
    const QString envoye = QStringLiteral("a été envoyé à l'application associée.");
    const QString envoyes =
        QStringLiteral("Les fichiers sélectionnés ont été envoyés à l'application associée.");
    switch (operation) {
    case Operation::Ouvrir:
        // Open and print ask nothing, choose no folder and have no error of their own, since the
        // launcher reports its failures.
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
    // Reached only by a value outside the enum; every field is then empty.
    return {};
}

std::filesystem::path cheminSysteme(const QString& chemin)
{
    // Goes through Qt's file name encoding, so the filesystem sees the same bytes that open() and
    // stat() get elsewhere.
    return std::filesystem::path(QFile::encodeName(chemin).toStdString());
}

} // namespace

const TextesOperation& textesOperation(Operation operation)
{
    // Built once and indexed by the enum's integer value, so the entries must stay in the enum's
    // order; a new operation goes in at its own position.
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

QString texteConfirmation(Operation operation, qint32 nombre)
{
    const QString& question = textesOperation(operation).confirmation;
    if (operation != Operation::Supprimer)
        return question;
    // Delete of 1 file adds "\n1 fichier sera supprimé."; delete of 3 adds "\n3 fichiers seront
    // supprimés."; other operations get the bare question.
    return question + (nombre < 2 ? QStringLiteral("\n%1 fichier sera supprimé.")
                                  : QStringLiteral("\n%1 fichiers seront supprimés."))
                          .arg(nombre);
}

QString texteProgression(Operation operation, qint32 compte)
{
    const TextesOperation& t = textesOperation(operation);
    // 0 also takes the singular: copy with compte 0 gives "Veuillez patienter...(0 fichier
    // copié)".
    return QStringLiteral("Veuillez patienter...(") + QString::number(compte) + QLatin1Char(' ') +
           (compte < 2 ? t.progresUn : t.progresPlusieurs);
}

QString messageFin(Operation operation, qint32 compte, const QString& chemin)
{
    const TextesOperation& t = textesOperation(operation);
    // A single file is named by its native path; several get the plural title and sentence; zero
    // gives an empty message.
    if (compte == 1)
        return t.titreUn + QStringLiteral("\n\nLe fichier [") + QDir::toNativeSeparators(chemin) +
               QStringLiteral("]\n") + t.finUn;
    if (compte > 1)
        return t.titrePlusieurs + QStringLiteral("\n\n") + t.finPlusieurs;
    return {};
}

QString messageErreur(Operation operation, const QString& chemin)
{
    return textesOperation(operation).erreur + QStringLiteral("\n\nLe fichier [") +
           QDir::toNativeSeparators(chemin) + QLatin1Char(']');
}

bool memeEmplacement(const QString& a, const QString& b)
{
    std::error_code erreur;
    // equivalent sets the error when a path does not exist; that counts as not the same place.
    return std::filesystem::equivalent(cheminSysteme(a), cheminSysteme(b), erreur) && !erreur;
}

namespace {

bool memeFichier(const QByteArray& a, const QByteArray& b)
{
    struct stat infosA {};
    struct stat infosB {};
    // Same device and inode means the same file, also through links; a stat failure, such as a
    // target not yet made, gives false so a new target can be written.
    return ::stat(a.constData(), &infosA) == 0 && ::stat(b.constData(), &infosB) == 0 &&
           infosA.st_dev == infosB.st_dev && infosA.st_ino == infosB.st_ino;
}

QByteArray dossierDe(const QByteArray& chemin)
{
    // "a/b.pdf" gives "a", "b.pdf" gives ".", and "/b.pdf" gives "/".
    const qsizetype barre = chemin.lastIndexOf('/');
    if (barre < 0)
        return QByteArrayLiteral(".");
    return barre == 0 ? QByteArrayLiteral("/") : chemin.left(barre);
}

bool toutEcrire(int fd, const char* donnees, qint64 taille)
{
    // write may take only part of the buffer, so the rest is written again; an interrupted call is
    // retried, and a zero return counts as failure rather than looping forever.
    while (taille > 0) {
        const ssize_t n = ::write(fd, donnees, size_t(taille));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        donnees += n;
        taille -= n;
    }
    return true;
}

} // namespace

namespace {

// The system's words for the last failure; a full disk named as such.
QString cause()
{
    // errno must still hold the failing call's value, so this is read right after that call.
    return raisonSysteme(errno);
}

} // namespace

Ecriture<> copierFichier(const QByteArray& source, const QByteArray& cible,
                         const std::function<void()>& pendant)
{
    // Writing over the source would destroy the only copy.
    if (memeFichier(source, cible))
        return Ecriture<>::echec(QStringLiteral("La copie remplacerait le fichier par lui-même."));
    // The opened descriptor is checked with fstat, so the type and size come from the file that is
    // actually read.
    Descripteur entree{::open(source.constData(), O_RDONLY | O_CLOEXEC)};
    struct stat infos {};
    if (entree.fd < 0 || ::fstat(entree.fd, &infos) != 0)
        return Ecriture<>::echec(QStringLiteral("Le fichier ne peut pas être lu: ") + cause());
    // Directories, devices and pipes are refused; only regular files are copied.
    if (!S_ISREG(infos.st_mode))
        return Ecriture<>::echec(QStringLiteral("Ce n'est pas un fichier."));
    // A complete copy beside the target takes its place in one step.
    QByteArray temporaire = dossierDe(cible) + "/.planorama-copie-XXXXXX";
    Descripteur sortie{::mkostemp(temporaire.data(), O_CLOEXEC)};
    if (sortie.fd < 0)
        return Ecriture<>::echec(QStringLiteral("Le dossier de destination ne peut pas recevoir "
                                                "le fichier: ") +
                                 cause());
    // Removes the partial copy; the argument, with its cause(), is built before the unlink runs,
    // so errno still holds the failing call's value.
    const auto echec = [&temporaire](const QString& raison) {
        ::unlink(temporaire.constData());
        return Ecriture<>::echec(raison);
    };
    const QString ecriture = QStringLiteral("La copie n'a pas pu être écrite: ");
    // Copies in 1 MiB blocks; a 3.5 MiB file takes four reads that return data, and so four calls
    // of pendant.
    constexpr qint64 Bloc = 1 << 20;
    QByteArray tampon(Bloc, Qt::Uninitialized);
    qint64 copies = 0;
    for (;;) {
        const ssize_t n = ::read(entree.fd, tampon.data(), size_t(Bloc));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return echec(QStringLiteral("Le fichier ne peut pas être lu: ") + cause());
        if (n == 0)
            break;
        if (!toutEcrire(sortie.fd, tampon.constData(), n))
            return echec(ecriture + cause());
        copies += n;
        if (pendant)
            pendant();
    }
    // The bytes read are compared with the size taken at open; a file that grew or shrank
    // meanwhile is refused.
    if (copies != infos.st_size)
        return echec(QStringLiteral("Le fichier a changé pendant sa copie."));
    // The copy keeps the source's permissions and modification time.
    const timespec dates[2] = {infos.st_atim, infos.st_mtim};
    // Mode bits are masked to the permission and special bits; fsync puts the data on disk before
    // the rename makes it the target.
    if (::fchmod(sortie.fd, infos.st_mode & 07777) != 0 || ::futimens(sortie.fd, dates) != 0 ||
        ::fsync(sortie.fd) != 0)
        return echec(ecriture + cause());
    // The descriptor is taken out of sortie before closing, so it is closed here once and the
    // close's failure, which can report a failed write, is caught.
    const int fd = sortie.fd;
    sortie.fd = -1;
    if (::close(fd) != 0)
        return echec(ecriture + cause());
    // rename replaces an existing target in one step, so the target is either the old file or the
    // full copy.
    if (::rename(temporaire.constData(), cible.constData()) != 0)
        return echec(QStringLiteral("La copie n'a pas pu prendre la place du fichier de "
                                    "destination: ") +
                     cause());
    return Ecriture<>::reussie();
}

Ecriture<> copierFichier(const QString& source, const QString& cible,
                         const std::function<void()>& pendant)
{
    return copierFichier(QFile::encodeName(source), QFile::encodeName(cible), pendant);
}

QString cheminLancement(const QByteArray& natif, const QString& texte)
{
    // When the text encodes back to the same bytes, the name survives the round trip and the
    // file's own path is handed over.
    if (QFile::encodeName(texte) == natif)
        return texte;
    // In the run's temporary folder, removed when the program ends.
    const QByteArray dossier = Temporaires::nouveauDossier();
    // No temporary folder gives an empty result, which callers treat as no link.
    if (dossier.isEmpty())
        return {};
    // The link is named by the readable file name, so the application shows that name.
    const QString lien =
        QFile::decodeName(dossier) + QLatin1Char('/') + QFileInfo(texte).fileName();
    if (::symlink(natif.constData(), QFile::encodeName(lien).constData()) != 0)
        return {};
    return lien;
}

TraitementFichiers::TraitementFichiers(Operation operation, QString dossier, QString destination,
                                       const Configuration& config)
    : m_operation(operation)
    , m_dossier(std::move(dossier))
    , m_destination(std::move(destination))
    , m_config(config)
{
}

Bilan TraitementFichiers::executer(QWidget* parent, const QStringList& noms)
{
    QList<NomFichier> entrees;
    for (const QString& nom : noms)
        entrees << NomFichier::depuisTexte(nom);
    return executer(parent, entrees);
}

Bilan TraitementFichiers::executer(QWidget* parent, const QList<NomFichier>& noms)
{
    Bilan bilan;
    const TextesOperation& t = textesOperation(m_operation);
    // Only copy and move need a destination; open, print and delete skip the next two checks.
    const bool versDossier = m_operation == Operation::Copier || m_operation == Operation::Deplacer;
    // Into the folder that holds the files: every copy would be the file itself, from the
    // first one on.
    if (versDossier && (m_destination.isEmpty() || memeEmplacement(m_dossier, m_destination))) {
        // With no names, only the operation's sentence is shown; otherwise the first file is
        // named.
        BoiteMessage::critique(parent, noms.isEmpty() ? t.erreur
                                                      : messageErreur(m_operation,
                                                                      cheminFichier(m_dossier,
                                                                                    noms.first().texte)));
        return bilan;
    }
    if (versDossier) {
        // Every destination is checked before any file is handled, so a refusal leaves the folder
        // untouched.
        for (const NomFichier& nom : noms) {
            const QString refus = refusFichierPropre(cheminNatif(m_destination, nom), m_config);
            if (!refus.isEmpty()) {
                BoiteMessage::critique(parent, refus);
                return bilan;
            }
        }
    }
    for (const NomFichier& nom : noms) {
        // A stop request leaves complet false and compte at the files already started.
        if (arreter && arreter())
            return bilan;
        // compte grows before the action, so a failure on the third of five files gives compte 3
        // and complet false.
        ++bilan.compte;
        bilan.dernier = cheminFichier(m_dossier, nom.texte);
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

bool TraitementFichiers::traiter(QWidget* parent, const QString& chemin, const NomFichier& nom)
{
    // The native bytes name the file on disk; chemin, built from the text, is used only for
    // messages and launching.
    const QByteArray source = cheminNatif(m_dossier, nom);
    bool reussi = false;
    QString raison;
    switch (m_operation) {
    case Operation::Ouvrir:
    case Operation::Imprimer: {
        // A file gone is reported by its own path, whatever is handed to the launcher.
        struct stat infos {};
        const bool present = ::stat(source.constData(), &infos) == 0 && S_ISREG(infos.st_mode);
        // Only an existing regular file gets a launch path; a missing one is handed by its text
        // path, so the launcher reports it by that path.
        const QString lancement = present ? cheminLancement(source, chemin) : chemin;
        // An empty launch path, when no link could be made, falls back to the text path.
        return envoyerFichier(parent, lancement.isEmpty() ? chemin : lancement,
                              m_operation == Operation::Ouvrir ? VerbeShell::Ouvrir
                                                               : VerbeShell::Imprimer,
                              QStringLiteral("choisi"), false, chemin) == ResultatShell::Reussi;
    }
    case Operation::Copier:
    case Operation::Deplacer: {
        // Copied where the check finds the target, judged again as the folder may have
        // changed since the list was checked.
        const CibleEcriture cible = cibleEcriture(cheminNatif(m_destination, nom), m_config);
        if (!cible.permise()) {
            BoiteMessage::critique(parent, cible.refus);
            return false;
        }
        // The copy goes to cible.octets, the target as the check resolved it, not to the raw
        // destination path.
        const Ecriture<> copie = copierFichier(source, cible.octets, pendant);
        raison = copie.erreur();
        reussi = copie.estReussie();
        // The file leaves the anomalies folder only once its copy is complete.
        if (reussi && m_operation == Operation::Deplacer && ::unlink(source.constData()) != 0) {
            raison = QStringLiteral("Le fichier a été copié mais ne peut pas être retiré du "
                                    "dossier: ") +
                     cause();
            reussi = false;
        }
        break;
    }
    case Operation::Supprimer: {
        struct stat infos {};
        // The file is checked with stat first, so a non-regular entry is reported as such instead
        // of being unlinked.
        if (::stat(source.constData(), &infos) != 0)
            raison = QStringLiteral("Le fichier est introuvable: ") + cause();
        else if (!S_ISREG(infos.st_mode))
            raison = QStringLiteral("Ce n'est pas un fichier.");
        else if (::unlink(source.constData()) != 0)
            raison = QStringLiteral("Le fichier ne peut pas être supprimé: ") + cause();
        reussi = raison.isEmpty();
        break;
    }
    }
    // Copy, move and delete failures share one message: the operation's sentence, the file, then
    // the reason on its own line. Open and print return before this point.
    if (!reussi)
        BoiteMessage::critique(parent, messageErreur(m_operation, chemin) +
                                           (raison.isEmpty() ? QString() : QLatin1Char('\n') + raison));
    return reussi;
}
