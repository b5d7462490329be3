// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Read-only access to Access (.mdb) files through libmdb.

#include "data/lecture.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// A table as read: its column names and its rows with typed values: QString for text,
// qint64 for integers, double for floating and currency, QDateTime/QDate for dates, bool
// for booleans, a null QVariant for nulls.
struct TableAccess {
    QStringList colonnes;
    QList<QVariantList> lignes;
};

class LecteurAccess
{
public:
    LecteurAccess();
    ~LecteurAccess();
    LecteurAccess(const LecteurAccess&) = delete;
    LecteurAccess& operator=(const LecteurAccess&) = delete;

    // The user tables of the file once open; a failure, with a French message naming the
    // file, for a missing, unreadable, truncated or non-Access file.
    Lecture<QStringList> ouvrir(const QString& chemin);
    void fermer();

    // User tables (system tables left out).
    Lecture<QStringList> tables() const;
    Lecture<QStringList> colonnes(const QString& table);
    // A failure when the table does not exist or cannot be read whole.
    Lecture<TableAccess> lireTable(const QString& table);

private:
    Lecture<TableAccess> lire(const QString& table, bool avecLignes);

    struct Prive;
    std::unique_ptr<Prive> d;
};
