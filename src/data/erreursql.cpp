// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/erreursql.h"

#include <QSqlError>
#include <QStringList>

namespace
{

// A common failure: SQLite's primary result codes, PostgreSQL's SQLSTATE codes, and the
// words that tell it when a driver gives no code.
struct CasConnu {
    QList<int> codesSqlite;
    QStringList codesPostgres;
    QStringList mots;
    // UTF-8 text, read with QString::fromUtf8.
    const char* phrase;
};

const QList<CasConnu>& casConnus()
{
    // Cases are tried in this order, and the first that matches wins.
    static const QList<CasConnu> cas = {
        {{5, 6},
         {QStringLiteral("55P03"), QStringLiteral("55006")},
         {QStringLiteral("database is locked"), QStringLiteral("database table is locked")},
         "la base de données est verrouillée par un autre programme ou un autre poste. "
         "Attendez qu'il ait fini, puis recommencez."},
        {{8},
         {QStringLiteral("25006")},
         {QStringLiteral("readonly database"), QStringLiteral("read-only transaction")},
         "la base de données est en lecture seule: rien ne peut y être enregistré. Vérifiez le "
         "droit d'écrire dans le fichier et dans son dossier, ou demandez à l'administrateur du "
         "serveur, puis recommencez."},
        {{13},
         {QStringLiteral("53100")},
         {QStringLiteral("disk is full"), QStringLiteral("No space left on device")},
         "le disque qui contient la base de données est plein. Libérez de la place, puis "
         "recommencez."},
        {{3, 23},
         {QStringLiteral("42501")},
         {QStringLiteral("permission denied"), QStringLiteral("access permission denied")},
         "vous n'avez pas le droit de faire cette opération dans la base de données. Demandez "
         "ce droit à son administrateur, puis recommencez."},
    };
    return cas;
}

const CasConnu* reconnaitre(const QSqlError& erreur, const QString& mots)
{
    // A SQLSTATE has five characters; a SQLite code (extended ones included) fewer digits.
    const QString code = erreur.nativeErrorCode().trimmed();
    bool nombre = false;
    // Masking with 0xff turns an extended SQLite code into its primary one: 517 gives 5, the
    // locked-database case. A five-character code, or text that is no number, is compared with the
    // SQLSTATE lists; an empty code matches nothing.
    const int sqlite = code.size() < 5 ? code.toInt(&nombre) & 0xff : -1;
    for (const CasConnu& cas : casConnus()) {
        if (nombre ? cas.codesSqlite.contains(sqlite) : cas.codesPostgres.contains(code))
            return &cas;
    }
    // Only when no code matched are the driver's words searched, case-blind.
    for (const CasConnu& cas : casConnus())
        for (const QString& m : cas.mots)
            if (mots.contains(m, Qt::CaseInsensitive))
                return &cas;
    return nullptr;
}

} // namespace

// With a native code "55P03" a trailing "(55P03)" is cut; with no code, a trailing "()" is.
QString motsDuPilote(const QSqlError& erreur)
{
    QString texte = erreur.databaseText().trimmed();
    // Qt's PostgreSQL driver puts the SQLSTATE in brackets (empty ones without it) after
    // libpq's lines.
    const QString code = QLatin1Char('(') + erreur.nativeErrorCode() + QLatin1Char(')');
    if (texte.endsWith(code))
        texte.chop(code.size());
    texte = texte.simplified();
    if (texte.isEmpty())
        texte = erreur.driverText().simplified();
    if (texte.isEmpty())
        texte = QStringLiteral("erreur inconnue");
    return texte;
}

// A recognised case prefixes its French sentence and keeps the driver's words in brackets; an
// unknown one gives the words alone.
QString texteErreurSql(const QSqlError& erreur)
{
    const QString mots = motsDuPilote(erreur);
    const CasConnu* cas = reconnaitre(erreur, mots);
    if (!cas)
        return mots;
    return QString::fromUtf8(cas->phrase) + QStringLiteral(" (") + mots + QLatin1Char(')');
}
