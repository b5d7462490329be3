// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fichierspropres.h"

#include "common/contexte.h"
#include "data/basedonnees.h"
#include "platform/dlgcom.h"
#include "platform/messages.h"

#include <QDir>
#include <QFile>
#include <QList>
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

// Where writing `cible` lands: a link that leads nowhere yet is followed to the file it
// would create.
QByteArray destinationReelle(QByteArray cible)
{
    for (int niveau = 0; niveau < 40; ++niveau) {
        struct stat etat {};
        if (::lstat(cible.constData(), &etat) != 0 || !S_ISLNK(etat.st_mode))
            return cible;
        QByteArray lien(4096, '\0');
        const ssize_t n = ::readlink(cible.constData(), lien.data(), size_t(lien.size()));
        if (n <= 0)
            return cible;
        lien.truncate(n);
        cible = lien.startsWith('/') ? lien : dossierDe(cible) + '/' + lien;
    }
    return cible;
}

bool memeFichier(const QByteArray& cible, const QByteArray& propre)
{
    if (const auto idCible = identite(cible)) {
        const auto idPropre = identite(propre);
        return idPropre && *idCible == *idPropre;
    }
    const QByteArray reelle = destinationReelle(cible);
    const auto dossierCible = identite(dossierDe(reelle));
    const auto dossierPropre = identite(dossierDe(propre));
    return dossierCible && dossierPropre && *dossierCible == *dossierPropre &&
           memesNoms(nomDe(reelle), nomDe(propre));
}

} // namespace

QString refusFichierPropre(const QByteArray& cible, const Configuration& config)
{
    if (cible.isEmpty())
        return {};
    for (const Propre& propre : fichiersPropres(config)) {
        if (memeFichier(cible, propre.chemin))
            return QStringLiteral("Le fichier %1 ne peut pas être remplacé: %2")
                .arg(QDir::toNativeSeparators(QFile::decodeName(cible)), propre.raison);
    }
    return {};
}

QString refusFichierPropre(const QString& cible, const Configuration& config)
{
    return refusFichierPropre(QFile::encodeName(cible), config);
}

QString cibleExport(QWidget* parent, const Configuration& config, const QString& titre,
                    const QString& filtre, const QString& extension, const QString& nom,
                    int* filtreChoisi)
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
    if (filtreChoisi)
        *filtreChoisi = dialogue.FilterIndex() - 1;
    const QString chemin = QDir::fromNativeSeparators(dialogue.FileName());
    // A slip in the dialog must not replace a database or the settings by an export.
    const QString refus = refusFichierPropre(chemin, config);
    if (!refus.isEmpty()) {
        BoiteMessage::information(parent, refus);
        return {};
    }
    return chemin;
}
