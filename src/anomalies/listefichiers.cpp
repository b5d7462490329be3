#include "anomalies/listefichiers.h"

#include <QDir>
#include <QDirIterator>
#include <algorithm>

QStringList listerFichiers(const QString& dossier, const MotifFichiers& motif)
{
    QStringList noms;
    if (dossier.isEmpty() || motif.estAucun())
        return noms;
    // Without QDir::Readable: a file the user may not read is still listed.
    QDirIterator parcours(dossier, QDir::Files | QDir::NoDotAndDotDot);
    while (parcours.hasNext()) {
        parcours.next();
        const QString nom = parcours.fileName();
        if (motif.correspond(nom))
            noms << nom;
    }
    std::sort(noms.begin(), noms.end(), [](const QString& a, const QString& b) {
        const int ordre = a.compare(b, Qt::CaseInsensitive);
        return ordre != 0 ? ordre < 0 : a < b;
    });
    return noms;
}

int rechercherFichier(const QStringList& noms, const QString& saisie)
{
    const QString debut = saisie.toLower().trimmed();
    if (debut.isEmpty())
        return -1;
    for (int i = 0; i < noms.size(); ++i)
        if (noms[i].toLower().startsWith(debut))
            return i;
    return -1;
}

QString avecSeparateur(const QString& dossier)
{
    if (dossier.endsWith(QLatin1Char('/')) || dossier.endsWith(QDir::separator()))
        return dossier;
    return dossier + QDir::separator();
}

QString cheminFichier(const QString& dossier, const QString& nom)
{
    return avecSeparateur(dossier) + nom;
}

ModeleFichiers::ModeleFichiers(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ModeleFichiers::relire(const QString& dossier, const MotifFichiers& motif)
{
    QStringList noms = listerFichiers(dossier, motif);
    beginResetModel();
    m_noms = std::move(noms);
    endResetModel();
}

int ModeleFichiers::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_noms.size());
}

QVariant ModeleFichiers::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_noms.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_noms[index.row()];
    return {};
}
