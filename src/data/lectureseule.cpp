// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/lectureseule.h"

#include "data/adresse.h"
#include "data/erreursql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace LectureSeule {

QString ouvrirFichier(const QString& nom, const QString& fichier)
{
    QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
    b.setDatabaseName(fichier);
    b.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!b.open())
        return QStringLiteral("Le fichier %1 ne peut pas être ouvert: %2")
            .arg(Adresse::nomAffichable(fichier), texteErreurSql(b.lastError()));
    QSqlQuery essai(b);
    if (!essai.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return QStringLiteral("Le fichier %1 ne peut pas être lu: %2")
            .arg(Adresse::nomAffichable(fichier), texteErreurSql(essai.lastError()));
    return {};
}

QString ouvrirServeur(const QString& nom, const QString& adresse)
{
    const Ecriture<> preparee = Adresse::preparerConnexion(adresse, nom);
    if (!preparee)
        return preparee.erreur();
    QSqlDatabase b = QSqlDatabase::database(nom, false);
    if (!b.open())
        return QStringLiteral("Impossible de se connecter au serveur %1: %2")
            .arg(Adresse::nomAffichable(adresse), texteErreurSql(b.lastError()));
    QSqlQuery lecture(b);
    if (!lecture.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")))
        return QStringLiteral("Le serveur %1 ne peut pas être lu: %2")
            .arg(Adresse::nomAffichable(adresse), texteErreurSql(lecture.lastError()));
    return {};
}

void retirer(const QString& nom)
{
    if (nom.isEmpty() || !QSqlDatabase::contains(nom))
        return;
    {
        QSqlDatabase b = QSqlDatabase::database(nom, false);
        b.close();
    }
    QSqlDatabase::removeDatabase(nom);
}

} // namespace LectureSeule
