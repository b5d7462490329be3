// SPDX-License-Identifier: GPL-3.0-or-later
#include "anomalies/listefichiers.h"

#include "common/listedossier.h"

#include <QDir>

QList<NomFichier> listerFichiers(const QString& dossier, const MotifFichiers& motif)
{
    // An empty folder name, or a pattern whose estAucun holds, gives an empty list without
    // touching the disk.
    if (dossier.isEmpty() || motif.estAucun())
        return {};
    return listerDossier(dossier, [&motif](const QString& nom) { return motif.correspond(nom); });
}

int rechercherFichier(const QStringList& noms, const QString& saisie)
{
    // Only the answer is trimmed; the names are lowered but kept whole, so the answer "  3523 "
    // finds "35238.pdf".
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
    // The folder is read before the reset begins, so views keep the old list during the read and
    // the reset brackets only the swap.
    QList<NomFichier> noms = listerFichiers(dossier, motif);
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
    // A row past the end, such as an index kept from before a reset, gets an empty value.
    if (!index.isValid() || index.row() >= m_noms.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_noms[index.row()].texte;
    return {};
}
