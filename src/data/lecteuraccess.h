#pragma once
// Read-only access to Access (.mdb) files through libmdb.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class LecteurAccess
{
public:
    LecteurAccess();
    ~LecteurAccess();
    LecteurAccess(const LecteurAccess&) = delete;
    LecteurAccess& operator=(const LecteurAccess&) = delete;

    // False, with a French message naming the file, for a missing, unreadable,
    // truncated or non-Access file.
    bool ouvrir(const QString& chemin);
    void fermer();
    QString derniereErreur() const;

    // User tables (system tables left out).
    QStringList tables();
    QStringList colonnes(const QString& table);
    // Rows with typed values: QString for text, qint64 for integers, double for
    // floating and currency, QDateTime/QDate for dates, bool for booleans, a null
    // QVariant for nulls. False when the table does not exist or cannot be read.
    bool lireTable(const QString& table, QList<QVariantList>* lignes,
                   QStringList* nomsColonnes = nullptr);

private:
    struct Prive;
    Prive* d;
};
