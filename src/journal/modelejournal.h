// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal's rows for a view, newest first, read a page at a time as the view scrolls
// down: the window opens as fast on a million rows as on ten.

#include "data/journal.h"

#include <QAbstractTableModel>
#include <QList>

class ModeleJournal : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Colonne { Quand, Verificateur, Poste, Action, Commune, Plan, Anomalie, Details, NombreColonnes };
    static constexpr int TaillePage = 200;

    explicit ModeleJournal(QObject* parent = nullptr);

    // Reads the first page of the rows the filter keeps. False with the message in erreur().
    bool charger(LectureJournal* lecture, const FiltreJournal& filtre);
    QString erreur() const { return m_erreur; }
    const EntreeJournal& entree(int ligne) const { return m_lignes.at(ligne); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The headings, for the view and for the export.
    static QString titre(int colonne);

signals:
    // A page could not be read; the rows already shown stay.
    void lectureEchouee(const QString& message);

private:
    LectureJournal* m_lecture = nullptr;
    FiltreJournal m_filtre;
    QList<EntreeJournal> m_lignes;
    bool m_complet = true;
    QString m_erreur;
};
