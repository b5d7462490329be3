// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/adresse.h"
#include "data/erreursql.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace
{

const QString Pilote = QStringLiteral("QSQLITE");
const QString PiloteServeur = QStringLiteral("QPSQL");

// Where the password goes instead of the URI.
const QString OuMettreLeMotDePasse =
    QStringLiteral("Indiquez le mot de passe dans le fichier ~/.pgpass, dans la variable "
                   "d'environnement PGPASSWORD ou dans un fichier de service (pg_service.conf), "
                   "jamais dans l'adresse du serveur.");

// The parts of a server URI as Qt's PostgreSQL driver takes them.
struct AdresseServeur {
    QString hote;
    int port = -1;
    QString utilisateur;
    QString base;
    QStringList options; // key='value' for libpq
    QString erreur;
};

QString valeurLibpq(QString valeur)
{
    valeur.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    valeur.replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + valeur + QLatin1Char('\'');
}

AdresseServeur analyserAdresse(const QString& uri)
{
    AdresseServeur a;
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        a.erreur = QStringLiteral("l'adresse du serveur est mal formée (%1).").arg(url.errorString());
        return a;
    }
    if (!url.password().isEmpty()) {
        a.erreur = QStringLiteral("l'adresse contient un mot de passe. ") + OuMettreLeMotDePasse;
        return a;
    }
    a.hote = url.host(QUrl::FullyDecoded);
    a.port = url.port(-1);
    a.utilisateur = url.userName(QUrl::FullyDecoded);
    a.base = url.path(QUrl::FullyDecoded).mid(1);
    static const QRegularExpression cleValide(QStringLiteral("^[a-z_]+$"));
    bool delai = false;
    for (const auto& [cle, valeur] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (cle == QLatin1String("password")) {
            a.erreur = QStringLiteral("l'adresse contient un mot de passe. ") + OuMettreLeMotDePasse;
            return a;
        }
        // The driver splits its options at ";".
        if (!cleValide.match(cle).hasMatch() || valeur.contains(QLatin1Char(';'))) {
            a.erreur = QStringLiteral("le paramètre « %1 » de l'adresse n'est pas accepté.").arg(cle);
            return a;
        }
        if (cle == QLatin1String("host"))
            a.hote = valeur;
        else if (cle == QLatin1String("port"))
            a.port = valeur.toInt();
        else if (cle == QLatin1String("user"))
            a.utilisateur = valeur;
        else if (cle == QLatin1String("dbname"))
            a.base = valeur;
        else
            a.options << cle + QLatin1Char('=') + valeurLibpq(valeur);
        delai = delai || cle == QLatin1String("connect_timeout");
    }
    // A server that does not answer is reported instead of hanging the window.
    if (!delai)
        a.options << QStringLiteral("connect_timeout=10");
    return a;
}

} // namespace

namespace Adresse
{

bool estServeur(const QString& bdd)
{
    const QString texte = bdd.trimmed();
    return texte.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           texte.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool contientMotDePasse(const QString& bdd)
{
    if (!estServeur(bdd))
        return false;
    const QUrl url(bdd.trimmed());
    if (!url.password().isEmpty())
        return true;
    // A form QUrl does not take may still hold "user:secret@".
    if (!url.isValid()) {
        const QString reste = bdd.trimmed().section(QLatin1String("://"), 1);
        const QString autorite = reste.section(QLatin1Char('/'), 0, 0);
        if (autorite.contains(QLatin1Char('@')) &&
            autorite.section(QLatin1Char('@'), 0, 0).contains(QLatin1Char(':')))
            return true;
    }
    return QUrlQuery(url).hasQueryItem(QStringLiteral("password"));
}

QString nomAffichable(const QString& bdd)
{
    if (!estServeur(bdd))
        return QDir::toNativeSeparators(bdd);
    QUrl url(bdd.trimmed());
    if (!url.isValid())
        return contientMotDePasse(bdd) ? QStringLiteral("(adresse de serveur mal formée)")
                                       : bdd.trimmed();
    url.setPassword(QString());
    QUrlQuery requete(url);
    requete.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(requete);
    return url.toString(QUrl::RemovePassword | QUrl::PrettyDecoded);
}

Ecriture<> preparerConnexion(const QString& bdd, const QString& nom)
{
    if (!estServeur(bdd)) {
        QSqlDatabase base = QSqlDatabase::addDatabase(Pilote, nom);
        base.setDatabaseName(bdd);
        return Ecriture<>::reussie();
    }
    const QString affiche = nomAffichable(bdd);
    if (!QSqlDatabase::isDriverAvailable(PiloteServeur))
        return Ecriture<>::echec(
            QStringLiteral("Impossible d'utiliser le serveur %1: le pilote PostgreSQL de Qt "
                           "(paquet libqt6sql6-psql) n'est pas installé.")
                .arg(affiche));
    const AdresseServeur adresse = analyserAdresse(bdd);
    if (!adresse.erreur.isEmpty())
        return Ecriture<>::echec(
            QStringLiteral("Impossible d'utiliser le serveur %1: %2").arg(affiche, adresse.erreur));
    QSqlDatabase base = QSqlDatabase::addDatabase(PiloteServeur, nom);
    base.setHostName(adresse.hote);
    if (adresse.port > 0)
        base.setPort(adresse.port);
    base.setUserName(adresse.utilisateur);
    base.setDatabaseName(adresse.base);
    base.setConnectOptions(adresse.options.join(QLatin1Char(';')));
    return Ecriture<>::reussie();
}

QString expliquerConnexion(const QSqlError& erreur)
{
    const QString texte = texteErreurSql(erreur);
    QString cause;
    if (texte.contains(QLatin1String("could not translate host name")))
        cause = QStringLiteral("le serveur est inconnu (nom d'hôte introuvable)");
    else if (texte.contains(QLatin1String("Connection refused")) ||
             texte.contains(QLatin1String("No such file or directory")))
        cause = QStringLiteral("le serveur refuse la connexion: il n'est pas démarré ou "
                               "n'écoute pas à cette adresse");
    else if (texte.contains(QLatin1String("timeout expired")))
        cause = QStringLiteral("le serveur ne répond pas (délai dépassé)");
    else if (texte.contains(QLatin1String("password authentication failed")))
        cause = QStringLiteral("le mot de passe est refusé. ") + OuMettreLeMotDePasse;
    else if (texte.contains(QLatin1String("no password supplied")))
        cause = QStringLiteral("le serveur demande un mot de passe. ") + OuMettreLeMotDePasse;
    else if (texte.contains(QLatin1String("database \"")) &&
             texte.contains(QLatin1String("does not exist")))
        cause = QStringLiteral("cette base de données n'existe pas sur le serveur");
    else if (texte.contains(QLatin1String("role \"")) &&
             texte.contains(QLatin1String("does not exist")))
        cause = QStringLiteral("cet utilisateur est inconnu du serveur");
    else if (texte.contains(QLatin1String("permission denied")) ||
             texte.contains(QLatin1String("no pg_hba.conf entry")))
        cause = QStringLiteral("l'accès à cette base de données n'est pas autorisé pour cet "
                               "utilisateur");
    else
        return texte;
    return cause + QStringLiteral(" (") + texte + QLatin1Char(')');
}

} // namespace Adresse
