// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/modelejournal.h"

ModeleJournal::ModeleJournal(QObject* parent)
    : QAbstractTableModel(parent)
{
}

bool ModeleJournal::charger(LectureJournal* lecture, const FiltreJournal& filtre)
{
    // A full reset: the rows, the error and the completion state from any earlier charger are
    // dropped. With a null lecture the model ends up empty and complete, and the call returns
    // true.
    beginResetModel();
    m_lecture = lecture;
    m_filtre = filtre;
    m_lignes.clear();
    m_complet = true;
    m_erreur.clear();
    bool ok = true;
    if (m_lecture) {
        // The first page starts from nullptr; fetchMore later passes the last row held as the
        // point to continue from.
        const Lecture<QList<EntreeJournal>> page = m_lecture->page(m_filtre, nullptr, TaillePage);
        if (page.reussie()) {
            m_lignes = page.valeur();
            // A short page means the end was reached. 200 rows leave m_complet false, while 150
            // set it true; a total of exactly 200 costs one more read, which comes back empty.
            m_complet = m_lignes.size() < TaillePage;
        } else {
            m_erreur = page.erreur();
            ok = false;
        }
    }
    endResetModel();
    return ok;
}

int ModeleJournal::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table: a valid parent index has no children.
    return parent.isValid() ? 0 : int(m_lignes.size());
}

int ModeleJournal::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : NombreColonnes;
}

QString ModeleJournal::titre(int colonne)
{
    switch (colonne) {
    case Quand:
        return QStringLiteral("Date et heure");
    case Verificateur:
        return QStringLiteral("Vérificateur");
    case Poste:
        return QStringLiteral("Poste");
    case Action:
        return QStringLiteral("Action");
    case Commune:
        return QStringLiteral("N° commune");
    case Plan:
        return QStringLiteral("Plan");
    case Anomalie:
        return QStringLiteral("N° anomalie");
    case Details:
        return QStringLiteral("Détails");
    }
    return {};
}

QVariant ModeleJournal::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lignes.size())
        return {};
    const EntreeJournal& e = m_lignes.at(index.row());
    // The tooltip of the details column carries the whole text, while the cell below shows only
    // its first line.
    if (role == Qt::ToolTipRole && index.column() == Details)
        return e.details;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Quand:
        return e.quand.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Verificateur:
        return e.verificateur;
    case Poste:
        return e.poste;
    case Action:
        return Journal::libelleAction(e.action);
    case Commune:
        return e.commune;
    case Plan:
        return e.plan;
    case Anomalie:
        return e.anomalie;
    case Details: {
        // The first line only; the whole text shows below the list.
        const qsizetype fin = e.details.indexOf(QLatin1Char('\n'));
        // For example, "a\nb" is shown as "a …".
        return fin < 0 ? e.details : e.details.left(fin) + QStringLiteral(" …");
    }
    }
    return {};
}

QVariant ModeleJournal::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titre(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModeleJournal::canFetchMore(const QModelIndex& parent) const
{
    // The view asks for more rows only while a source is set and the last page read was full.
    return !parent.isValid() && m_lecture && !m_complet;
}

void ModeleJournal::fetchMore(const QModelIndex& parent)
{
    // The last row held is the starting point for the next page, so an empty list cannot go on.
    if (!canFetchMore(parent) || m_lignes.isEmpty())
        return;
    const Lecture<QList<EntreeJournal>> page = m_lecture->page(m_filtre, &m_lignes.last(), TaillePage);
    if (!page.reussie()) {
        // Marking the model complete stops the view from asking again; the rows already shown are
        // kept.
        m_complet = true;
        m_erreur = page.erreur();
        emit lectureEchouee(m_erreur);
        return;
    }
    m_complet = page->size() < TaillePage;
    // When the page is empty there is nothing to insert; beginInsertRows would get a last row
    // before its first.
    if (page->isEmpty())
        return;
    const int debut = int(m_lignes.size());
    // With 200 rows held and 150 new ones, rows 200 to 349 are inserted.
    beginInsertRows({}, debut, debut + int(page->size()) - 1);
    m_lignes += page.valeur();
    endInsertRows();
}
