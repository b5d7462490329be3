// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/lectureseule.h"

#include "data/adresse.h"
#include "data/basedonnees_p.h"
#include "data/connexion.h"
#include "data/erreursql.h"
#include "data/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace LectureSeule {

// Registers the Qt SQLite connection under `nom`. It stays registered even when opening or the
// first read fails, since nothing here removes it.
QString ouvrirFichier(const QString& nom, const QString& fichier)
{
    QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
    b.setDatabaseName(fichier);
    // Read only, so the file is never written. The busy timeout lets a read wait up to 5000 ms for
    // another connection's lock instead of failing at once.
    b.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!b.open())
        return QStringLiteral("Le fichier %1 ne peut pas être ouvert: %2")
            .arg(Adresse::nomAffichable(fichier), texteErreurSql(b.lastError()));
    // SQLite opens a file lazily, so open() can succeed on a file that is not a database. This
    // first read of sqlite_master makes such a file fail here, with its own message.
    QSqlQuery essai(b);
    if (!essai.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return QStringLiteral("Le fichier %1 ne peut pas être lu: %2")
            .arg(Adresse::nomAffichable(fichier), texteErreurSql(essai.lastError()));
    return {};
}

QString ouvrirServeur(const QString& nom, const QString& adresse, FilServeur* fil)
{
    // Schema::ouvrirSansControle registers and opens the connection `nom`. Its failure text is
    // returned unchanged.
    const Ecriture<> ouverte = Schema::ouvrirSansControle(adresse, nom, fil);
    if (!ouverte)
        return ouverte.erreur();
    QSqlDatabase b = QSqlDatabase::database(nom, false);
    // Both settings go to the same connection. Every later transaction of the session is read
    // only, and a lock wait is capped at BaseInterne::AttenteVerrouServeur.
    const QList<ReponseSql> r = Connexion::executerSur(
        b, {{QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"), {}},
            {QStringLiteral("SET lock_timeout = %1").arg(BaseInterne::AttenteVerrouServeur), {}}});
    // Any failed statement fails the whole opening, with the error of the first one that failed.
    for (const ReponseSql& l : r)
        if (!l.reussi)
            return QStringLiteral("Le serveur %1 ne peut pas être lu: %2")
                .arg(Adresse::nomAffichable(adresse), texteErreurSql(l.erreur));
    return {};
}

} // namespace LectureSeule
