// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file list of the anomalies folder: one read of the folder per refresh, filtered in
// memory by the pattern, shown through a model.

#include "anomalies/filtre.h"
#include "common/listedossier.h"

#include <QAbstractListModel>
#include <QStringList>

// The names of the folder's files (no sub-folders, no hidden files) that the pattern
// matches, sorted by name with letter case ignored; a name that is not UTF-8 is listed
// too. A folder that cannot be read (gone, not a folder, no permission) gives an empty
// list.
QList<NomFichier> listerFichiers(const QString& dossier, const MotifFichiers& motif);

// Position of the first name, in list order, that begins with the answer once lowered and
// trimmed; letter case of the names ignored. -1 for an empty answer or when none begins
// with it.
int rechercherFichier(const QStringList& noms, const QString& saisie);

// The folder with a closing separator, and the full path of one of its files.
QString avecSeparateur(const QString& dossier);
QString cheminFichier(const QString& dossier, const QString& nom);

class ModeleFichiers : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ModeleFichiers(QObject* parent = nullptr);

    // Reads the folder again with the pattern.
    void relire(const QString& dossier, const MotifFichiers& motif);

    // The texts of the names, in list order.
    QStringList noms() const { return textes(m_noms); }
    const QList<NomFichier>& entrees() const { return m_noms; }
    NomFichier nom(int ligne) const { return m_noms.value(ligne); }
    int nombre() const { return int(m_noms.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<NomFichier> m_noms;
};
