// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/adresse.h"
#include "data/erreursql.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <utility>

namespace
{

const QString Pilote = QStringLiteral("QSQLITE");
const QString PiloteServeur = QStringLiteral("QPSQL");

// Where the password goes instead of the URI.
const QString OuMettreLeMotDePasse =
    QStringLiteral("Indiquez le mot de passe dans le fichier ~/.pgpass, dans la variable "
                   "d'environnement PGPASSWORD ou dans un fichier de service (pg_service.conf), "
                   "jamais dans l'adresse du serveur.");

// Settings every server connection gets unless the address gives its own. A link that goes
// silent is found by the system (keepalives, and a time-out on data the server never
// acknowledges) instead of leaving a half-open connection for hours; the server, for its
// part, ends a session whose program stopped answering in the middle of a transaction, so
// that the commune it was writing is not held for others.
const QList<std::pair<QString, QString>> ReglagesLiaison = {
    {QStringLiteral("connect_timeout"), QStringLiteral("10")},
    {QStringLiteral("keepalives"), QStringLiteral("1")},
    {QStringLiteral("keepalives_idle"), QStringLiteral("30")},
    {QStringLiteral("keepalives_interval"), QStringLiteral("10")},
    {QStringLiteral("keepalives_count"), QStringLiteral("3")},
    {QStringLiteral("tcp_user_timeout"), QStringLiteral("30000")},
};
const QString ReglagesSession =
    QStringLiteral("-c idle_in_transaction_session_timeout=60000 -c tcp_keepalives_idle=30 "
                   "-c tcp_keepalives_interval=10 -c tcp_keepalives_count=3");

// Where the text begins once the blanks QString::trimmed() drops are passed.
qsizetype debutTexte(const QString& texte)
{
    qsizetype i = 0;
    while (i < texte.size() && texte.at(i).isSpace())
        ++i;
    return i;
}

// Whether `expression` matches right where the text begins.
bool commencePar(const QString& texte, const QRegularExpression& expression)
{
    return expression
        .match(texte, debutTexte(texte), QRegularExpression::NormalMatch,
               QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

// The one form libpq reads: the scheme, then "//".
bool formeUri(const QString& bdd)
{
    static const QRegularExpression forme(QStringLiteral("postgres(?:ql)?://"),
                                          QRegularExpression::CaseInsensitiveOption);
    return commencePar(bdd, forme);
}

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

// "password" and "sslpassword", in any letter case, percent-encoded or not.
bool cleSecrete(const QString& cle)
{
    const QString nom = QUrl::fromPercentEncoding(cle.trimmed().toUtf8()).trimmed().toLower();
    return nom == QLatin1String("password") || nom == QLatin1String("sslpassword");
}

// The password of a URI's user part and its secret parameters taken out. `debut` is where
// the text after "scheme://" begins. Both are looked for in the text as given, and
// everything either finds goes: a malformed address may be read both ways.
QString sansMotDePasseUri(const QString& t, qsizetype debut)
{
    QList<std::pair<qsizetype, qsizetype>> retraits; // [from, to)

    // The user part ends at the last "@" that follows "user:", unless what comes before that
    // "@" is a host with its port, then a path or parameters holding "?...=": the "@" is
    // then in a parameter's value. A password typed raw may hold "@", "/", "?", "&", "=".
    static const QRegularExpression hote(
        QStringLiteral("^([^/?@]*@)?(\\[[^\\]]*\\]|[^:/?@]*)(:\\d*)?[/?]"));
    static const QRegularExpression parametre(QStringLiteral("\\?.*="));
    for (qsizetype arobase = t.lastIndexOf(QLatin1Char('@')); arobase >= debut;
         arobase = arobase > 0 ? t.lastIndexOf(QLatin1Char('@'), arobase - 1) : -1) {
        const QString avant = t.mid(debut, arobase - debut);
        const qsizetype deuxPoints = avant.indexOf(QLatin1Char(':'));
        if (deuxPoints < 0 ||
            (hote.match(avant).hasMatch() && parametre.match(avant).hasMatch()))
            continue;
        retraits.append({debut + deuxPoints, arobase});
        break;
    }

    // A secret parameter goes with the "&" after it, or the one before it when last.
    const qsizetype question = t.indexOf(QLatin1Char('?'), debut);
    for (qsizetype d = question + 1; question >= 0 && d <= t.size();) {
        qsizetype f = t.indexOf(QLatin1Char('&'), d);
        const bool dernier = f < 0;
        if (dernier)
            f = t.size();
        if (cleSecrete(t.mid(d, f - d).section(QLatin1Char('='), 0, 0)))
            retraits.append(dernier ? std::pair{d - 1, f} : std::pair{d, f + 1});
        d = f + 1;
    }

    std::sort(retraits.begin(), retraits.end());
    QString reste;
    qsizetype position = 0;
    for (const auto& [de, a] : retraits) {
        if (de > position)
            reste += t.mid(position, de - position);
        position = qMax(position, a);
    }
    return reste + t.mid(position);
}

// What is wrong with an address QUrl refuses, in our words only: the parser's own text
// quotes the address.
QString formeRefusee(const QString& uri)
{
    static const QString permis = QStringLiteral("-._~:/?#[]@!$&'()*+,;=%");
    for (const QChar c : uri) {
        if ((c.unicode() < 128 && c.isLetterOrNumber()) || permis.contains(c))
            continue;
        const QString nom = c == QLatin1Char(' ') ? QStringLiteral("espace")
                                                  : QStringLiteral("« %1 »").arg(c);
        return QStringLiteral("l'adresse du serveur est mal formée: le caractère %1 n'y est pas "
                              "permis (écrivez %2 à sa place).")
            .arg(nom, QString::fromLatin1(QUrl::toPercentEncoding(QString(c))));
    }
    return QStringLiteral("l'adresse du serveur est mal formée: vérifiez le nom du serveur, le "
                          "port et le nom de la base.");
}

// `uri` holds no password (refused before).
AdresseServeur analyserAdresse(const QString& uri)
{
    AdresseServeur a;
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        a.erreur = formeRefusee(uri);
        return a;
    }
    a.hote = url.host(QUrl::FullyDecoded);
    a.port = url.port(-1);
    a.utilisateur = url.userName(QUrl::FullyDecoded);
    a.base = url.path(QUrl::FullyDecoded).mid(1);
    static const QRegularExpression cleValide(QStringLiteral("^[a-z_]+$"));
    QStringList donnees;
    QString optionsServeur = qEnvironmentVariable("PGOPTIONS");
    for (const auto& [cle, valeur] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The driver splits its options at ";".
        if (!cleValide.match(cle).hasMatch() || valeur.contains(QLatin1Char(';'))) {
            a.erreur = QStringLiteral("le paramètre « %1 » de l'adresse n'est pas accepté.").arg(cle);
            return a;
        }
        donnees << cle;
        if (cle == QLatin1String("host"))
            a.hote = valeur;
        else if (cle == QLatin1String("port"))
            a.port = valeur.toInt();
        else if (cle == QLatin1String("user"))
            a.utilisateur = valeur;
        else if (cle == QLatin1String("dbname"))
            a.base = valeur;
        else if (cle == QLatin1String("options"))
            optionsServeur = valeur;
        else
            a.options << cle + QLatin1Char('=') + valeurLibpq(valeur);
    }
    for (const auto& [cle, valeur] : ReglagesLiaison)
        if (!donnees.contains(cle))
            a.options << cle + QLatin1Char('=') + valeur;
    // Ours first: what the address or PGOPTIONS sets comes after and wins.
    a.options << QStringLiteral("options=") +
                     valeurLibpq((ReglagesSession + QLatin1Char(' ') + optionsServeur).trimmed());
    return a;
}

} // namespace

namespace Adresse
{

bool estServeur(const QString& bdd)
{
    // In any letter case, whatever follows the colon: such an address is never taken for a
    // file's path.
    static const QRegularExpression debut(QStringLiteral("postgres(?:ql)?:"),
                                          QRegularExpression::CaseInsensitiveOption);
    return commencePar(bdd, debut);
}

QString sansMotDePasse(const QString& bdd)
{
    // A scheme with "//", or a server's scheme with one slash or none: the password of a
    // mistyped server address is found all the same.
    static const QRegularExpression schema(
        QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://|postgres(?:ql)?:/?"),
        QRegularExpression::CaseInsensitiveOption);
    // libpq's key=value form: password=secret, password = 'a secret'.
    static const QRegularExpression paire(
        QStringLiteral("(?<!\\S)(?:ssl)?password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'?|\\S*)\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    // Taking one out may show another in a malformed address: again until none is left
    // (each time shortens the text).
    QString t = bdd;
    for (;;) {
        QString suite = t;
        const QRegularExpressionMatch uri =
            schema.match(suite, debutTexte(suite), QRegularExpression::NormalMatch,
                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (uri.hasMatch())
            suite = sansMotDePasseUri(suite, uri.capturedEnd());
        suite.remove(paire);
        if (suite == t)
            return t;
        t = suite;
    }
}

bool contientMotDePasse(const QString& bdd)
{
    return sansMotDePasse(bdd) != bdd;
}

QString nomAffichable(const QString& bdd)
{
    const QString texte = sansMotDePasse(bdd);
    return estServeur(texte) ? texte.trimmed() : QDir::toNativeSeparators(texte);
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
    if (contientMotDePasse(bdd))
        return Ecriture<>::echec(QStringLiteral("Impossible d'utiliser le serveur %1: l'adresse "
                                                "contient un mot de passe. %2")
                                     .arg(affiche, OuMettreLeMotDePasse));
    if (!formeUri(bdd))
        return Ecriture<>::echec(
            QStringLiteral("Impossible d'utiliser le serveur %1: l'adresse du serveur est mal "
                           "formée: elle doit commencer par « postgresql:// » (deux barres "
                           "obliques après les deux points).")
                .arg(affiche));
    const AdresseServeur adresse = analyserAdresse(bdd.trimmed());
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
    const QString texte = motsDuPilote(erreur);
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
