// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fichierspropres.h"

#include "common/contexte.h"
#include "data/basedonnees.h"
#include "platform/dlgcom.h"
#include "platform/messages.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Propre {
    QByteArray chemin;
    QString raison;
};

struct Identite {
    dev_t appareil;
    ino_t inode;
    bool operator==(const Identite& autre) const
    {
        return appareil == autre.appareil && inode == autre.inode;
    }
};

std::optional<Identite> identite(const QByteArray& chemin)
{
    struct stat etat {};
    if (chemin.isEmpty() || ::stat(chemin.constData(), &etat) != 0)
        return std::nullopt;
    return Identite{etat.st_dev, etat.st_ino};
}

// Folder and name of a path, as bytes ("." for a bare name).
QByteArray dossierDe(const QByteArray& chemin)
{
    const qsizetype barre = chemin.lastIndexOf('/');
    if (barre < 0)
        return QByteArrayLiteral(".");
    return barre == 0 ? QByteArrayLiteral("/") : chemin.left(barre);
}

QByteArray nomDe(const QByteArray& chemin)
{
    return chemin.mid(chemin.lastIndexOf('/') + 1);
}

bool memesNoms(const QByteArray& a, const QByteArray& b)
{
    return QFile::decodeName(a).compare(QFile::decodeName(b), Qt::CaseInsensitive) == 0 ||
           a.toLower() == b.toLower();
}

QList<Propre> fichiersPropres(const Configuration& config)
{
    QList<Propre> propres;
    const auto base = [&propres](const QString& chemin, const QString& quoi) {
        if (chemin.trimmed().isEmpty() || BaseDonnees::estServeur(chemin))
            return;
        const QByteArray octets = QFile::encodeName(chemin);
        const QString enCours = QStringLiteral(", en cours d'utilisation.");
        propres.append({octets, QStringLiteral("c'est la ") + quoi + enCours});
        for (const char* journal : {"-journal", "-wal", "-shm"})
            propres.append({octets + journal, QStringLiteral("c'est un journal de la ") + quoi + enCours});
    };
    base(config.cheminBase, QStringLiteral("base de données du programme"));
    base(config.cheminPacific, QStringLiteral("base de données de Pacific"));
    if (!config.cheminIni.trimmed().isEmpty())
        propres.append({QFile::encodeName(config.cheminIni),
                        QStringLiteral("c'est le fichier de paramètres du programme, en cours "
                                       "d'utilisation.")});
    return propres;
}

constexpr int SautsMaximum = 40; // links followed before giving up, as the system does

bool estLien(const QByteArray& chemin)
{
    struct stat etat {};
    return ::lstat(chemin.constData(), &etat) == 0 && S_ISLNK(etat.st_mode);
}

QByteArray lireLien(const QByteArray& chemin)
{
    QByteArray lien(4096, '\0');
    const ssize_t n = ::readlink(chemin.constData(), lien.data(), size_t(lien.size()));
    lien.truncate(n > 0 ? n : 0);
    return lien;
}

QByteArray absolu(const QByteArray& chemin)
{
    if (chemin.startsWith('/'))
        return chemin;
    return QFile::encodeName(QDir::currentPath()) + '/' + chemin;
}

// The path as its text reads: each ".." takes away the name before it, whatever that
// name leads to.
QByteArray nettoyer(const QByteArray& chemin)
{
    QList<QByteArray> parties;
    for (const QByteArray& partie : chemin.split('/')) {
        if (partie.isEmpty() || partie == ".")
            continue;
        if (partie == "..") {
            if (!parties.isEmpty())
                parties.removeLast();
        } else {
            parties.append(partie);
        }
    }
    QByteArray net;
    for (const QByteArray& partie : parties)
        net += '/' + partie;
    return net.isEmpty() ? QByteArrayLiteral("/") : net;
}

// Where a reader of the text would say the write lands: links followed, ".." taken by the
// text (as Qt reads a path).
QByteArray lectureTextuelle(const QByteArray& demande)
{
    QByteArray chemin = nettoyer(absolu(demande));
    for (int saut = 0; saut < SautsMaximum && estLien(chemin); ++saut) {
        const QByteArray lien = lireLien(chemin);
        if (lien.isEmpty())
            break;
        chemin = nettoyer(lien.startsWith('/') ? lien : dossierDe(chemin) + '/' + lien);
    }
    return chemin;
}

// Where the system writes `demande`: its folder resolved by the system (links followed
// as they come, ".." taken from where they lead), then a link in its last place followed
// to the file it leads to, existing or not. Empty, with the system's error, when the
// folder cannot be reached.
QByteArray resolutionSysteme(const QByteArray& demande, int& erreur)
{
    QByteArray chemin = absolu(demande);
    for (int saut = 0; saut < SautsMaximum; ++saut) {
        const QByteArray nom = nomDe(chemin);
        const bool dossierSeul = nom.isEmpty() || nom == "." || nom == "..";
        char* reel = ::realpath((dossierSeul ? chemin : dossierDe(chemin)).constData(), nullptr);
        if (!reel) {
            erreur = errno;
            return {};
        }
        const QByteArray dossier(reel);
        std::free(reel);
        // A folder is no file to write: the writer will say so.
        if (dossierSeul)
            return dossier;
        const QByteArray complet = (dossier == "/" ? QByteArray() : dossier) + '/' + nom;
        if (!estLien(complet))
            return complet;
        const QByteArray lien = lireLien(complet);
        if (lien.isEmpty()) {
            erreur = errno;
            return {};
        }
        chemin = lien.startsWith('/') ? lien : dossier + '/' + lien;
    }
    erreur = ELOOP;
    return {};
}

bool memeFichier(const QByteArray& cible, const QByteArray& propre)
{
    if (const auto idCible = identite(cible)) {
        const auto idPropre = identite(propre);
        return idPropre && *idCible == *idPropre;
    }
    const auto dossierCible = identite(dossierDe(cible));
    const auto dossierPropre = identite(dossierDe(propre));
    return dossierCible && dossierPropre && *dossierCible == *dossierPropre &&
           memesNoms(nomDe(cible), nomDe(propre));
}

// The reason `chemin` (a path as the system holds it) is one of the program's own files.
QString raisonPropre(const QByteArray& chemin, const QList<Propre>& propres)
{
    for (const Propre& propre : propres) {
        if (memeFichier(chemin, propre.chemin))
            return propre.raison;
    }
    return {};
}

QString nomAffiche(const QByteArray& chemin)
{
    return QDir::toNativeSeparators(QFile::decodeName(chemin));
}

} // namespace

QString CibleEcriture::chemin() const
{
    return QFile::decodeName(octets);
}

CibleEcriture cibleEcriture(const QByteArray& demande, const Configuration& config)
{
    if (demande.isEmpty())
        return {};
    const QList<Propre> propres = fichiersPropres(config);
    const auto refus = [&demande](const QString& raison) {
        return CibleEcriture{{}, QStringLiteral("Le fichier %1 ne peut pas être remplacé: %2")
                                     .arg(nomAffiche(demande), raison)};
    };
    // A path that reads as one of them is refused, even where the system would lead it
    // elsewhere: the user would believe it written there.
    if (const QString raison = raisonPropre(lectureTextuelle(demande), propres); !raison.isEmpty())
        return refus(raison);
    int erreur = 0;
    const QByteArray resolue = resolutionSysteme(demande, erreur);
    if (resolue.isEmpty()) {
        // A folder that is not there, named plainly: the writer, which reads it as the
        // system does, says it cannot write there. With "." or "..", Qt would read it by
        // its text and might reach a file the system would not: refused.
        const QByteArray tel = absolu(demande);
        if (erreur == ENOENT && nettoyer(tel) == tel)
            return {tel, {}};
        return {{},
                QStringLiteral("Le fichier %1 ne peut pas être écrit: %2")
                    .arg(nomAffiche(demande), QString::fromLocal8Bit(std::strerror(erreur)))};
    }
    if (const QString raison = raisonPropre(resolue, propres); !raison.isEmpty())
        return refus(raison);
    return {resolue, {}};
}

CibleEcriture cibleEcriture(const QString& demande, const Configuration& config)
{
    CibleEcriture cible = cibleEcriture(QFile::encodeName(demande), config);
    // The writer is handed text: a place it would not give back byte for byte (a folder
    // named otherwise than in UTF-8 on the way) is not the one judged.
    if (cible.permise() && QFile::encodeName(cible.chemin()) != cible.octets)
        return {{},
                QStringLiteral("Le fichier %1 ne peut pas être écrit: %2")
                    .arg(QDir::toNativeSeparators(demande),
                         QString::fromLocal8Bit(std::strerror(EILSEQ)))};
    return cible;
}

QString refusFichierPropre(const QByteArray& cible, const Configuration& config)
{
    return cibleEcriture(cible, config).refus;
}

QString refusFichierPropre(const QString& cible, const Configuration& config)
{
    return refusFichierPropre(QFile::encodeName(cible), config);
}

ChoixExport cibleExport(QWidget* parent, const Configuration& config, const QString& titre,
                        const QString& filtre, const QString& extension, const QString& nom)
{
    // OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST
    constexpr quint32 OptionsEnregistrement = 0x2 | 0x4 | 0x800;
    cDlgCom dialogue;
    dialogue.setParent(parent);
    dialogue.setDialogTitle(titre);
    dialogue.setFilter(filtre);
    dialogue.setDefaultEx(extension);
    dialogue.setFileName(nom);
    dialogue.setFlags(OptionsEnregistrement);
    if (!dialogue.ShowSave())
        return {};
    ChoixExport choix;
    choix.filtre = dialogue.FilterIndex() - 1;
    choix.nom = QDir::fromNativeSeparators(dialogue.FileName());
    // A slip in the dialog must not replace a database or the settings by an export.
    choix.cible = cibleEcriture(choix.nom, config);
    if (!choix.cible.refus.isEmpty())
        BoiteMessage::information(parent, choix.cible.refus);
    return choix;
}
