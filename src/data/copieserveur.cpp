// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/copieserveur.h"
#include "data/adresse.h"
#include "data/basedonnees.h"
#include "data/basedonnees_p.h"
#include "data/connexion.h"
#include "data/erreursql.h"
#include "data/schema.h"
#include "data/valeurs.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

using namespace BaseInterne;

namespace
{

// Describes one copied table. `nom` and `colonnes` are spliced into SQL text on both sides.
// `entiers` holds one flag per listed column, in the same order, and its size sets how many
// placeholders and values each insert gets, so the two must stay the same length.
struct TableCopiee {
    const char* nom;
    const char* colonnes;
    QList<bool> entiers; // integer columns; the others are texts
};

const QList<TableCopiee>& tablesCopiees()
{
    // Built once, on first call. The list's order is the order in which tables are copied and
    // checked.
    static const QList<TableCopiee> tables = {
        {"villes", "numero, libelle, anomalies, nombrefolios, foliosanomalies",
         {false, false, true, true, true}},
        {"plans", "nom, date, commune, verificateur, anomalies", {false, false, false, false, true}},
        {"anomalies", "numero, commune, plan, date, verificateur, insee",
         {false, false, false, false, false, false}},
        {"numerotation", "insee, dernier", {false, true}},
    };
    return tables;
}

// A file's value in the server's column: Null stays Null; a counter stored as text by
// another program is read as the program reads it everywhere else.
QVariant valeurCopiee(const QVariant& valeur, bool entier)
{
    // A missing value becomes a typed null (int or QString) rather than an untyped one, so the
    // server receives a null of the column's kind.
    if (valeur.isNull() || !valeur.isValid())
        return entier ? QVariant(QMetaType::fromType<int>())
                      : QVariant(QMetaType::fromType<QString>());
    // Integer columns go through valeurCompteur(); every other value is sent as its text.
    return entier ? QVariant(valeurCompteur(valeur)) : QVariant(valeur.toString());
}

// Rows sent together on the server: one round trip for many.
constexpr int LignesParEnvoi = 500;

// Copies every row inside one transaction of `dest`, false with the reason of a failure
// (nothing is then left on the server). `pleine` tells a server that already held rows.
bool copierTables(Connexion& source, Connexion& dest, bool creerTables, BilanCopie& bilan,
                  bool& pleine, QString& message)
{
    const QString operation = QStringLiteral("de copier vers le serveur");
    // The whole copy is one transaction under CleSchema. Returning false from the work rolls
    // everything back, including tables created just before, so a failed copy leaves the server as
    // it was.
    const bool copiees = dest.transaction(operation, CleSchema, [&](Transaction& t) {
        QList<Instruction> debut;
        // Only a database found empty gets the schema, sent in the same first batch as the lock
        // and the count.
        if (creerTables)
            debut += Schema::instructionsServeur();
        // Nobody writes while the copy runs; a database holding rows is left alone.
        debut << Instruction{QStringLiteral("LOCK TABLE villes, plans, anomalies, numerotation IN "
                                            "EXCLUSIVE MODE"),
                             {}}
              << Instruction{QStringLiteral("SELECT (SELECT count(*) FROM villes) + (SELECT "
                                            "count(*) FROM plans) + (SELECT count(*) FROM "
                                            "anomalies) + (SELECT count(*) FROM numerotation)"),
                             {}};
        QList<ReponseSql> r;
        if (!t.lire(operation, debut, r))
            return false;
        // The last result is the sum of the four counts, for example 0 + 3 + 0 + 0 = 3. Any row
        // sets `pleine` and gives up without a message, so the caller reports an occupied database
        // rather than a failure.
        if (r.last().lignes.value(0).value(0).toLongLong() > 0) {
            pleine = true;
            return false;
        }
        for (const TableCopiee& table : tablesCopiees()) {
            const QString nom = QString::fromLatin1(table.nom);
            const QString colonnes = QString::fromLatin1(table.colonnes);
            QStringList marques;
            // One "?" per column flag: numerotation's two flags give "VALUES (?, ?)".
            for (qsizetype i = 0; i < table.entiers.size(); ++i)
                marques << QStringLiteral("?");
            const QString insertion = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(nom, colonnes, marques.join(QStringLiteral(", ")));
            QList<QVariantList> lignes;
            QList<QVariantList> comptes;
            // Every row of the file's table is read into memory, and its count is read separately
            // so the two can be compared later.
            if (!source.lignes(operation, {QStringLiteral("SELECT %1 FROM %2").arg(colonnes, nom), {}}, lignes) ||
                !source.lignes(operation, {QStringLiteral("SELECT count(*) FROM %1").arg(nom), {}}, comptes)) {
                message = QStringLiteral("lecture de la table « %1 » du fichier: %2").arg(nom, source.erreur());
                return false;
            }
            const qint64 lues = lignes.size();
            // Rows go out in batches of LignesParEnvoi. For 1234 rows, batches start at 0, 500 and
            // 1000, and the last one holds 234 rows.
            for (qsizetype fait = 0; fait < lues; fait += LignesParEnvoi) {
                QList<Instruction> lot;
                for (qsizetype n = fait; n < qMin<qsizetype>(lues, fait + LignesParEnvoi); ++n) {
                    QVariantList valeurs;
                    for (qsizetype i = 0; i < table.entiers.size(); ++i)
                        valeurs << valeurCopiee(lignes[n].value(int(i)), table.entiers[i]);
                    lot << Instruction{insertion, valeurs};
                }
                // A failed batch stops at its first failing statement. The leading successes in
                // `r` locate that row: from a batch at 500 with three successes, ligne is 503 and
                // the message says "ligne 504".
                if (!t.lire(operation, lot, r)) {
                    qsizetype ligne = fait;
                    while (ligne - fait < r.size() && r[ligne - fait].reussi)
                        ++ligne;
                    message = QStringLiteral("table « %1 », ligne %2: %3").arg(nom).arg(ligne + 1).arg(dest.erreur());
                    return false;
                }
            }
            // Counted on both sides before anything is committed.
            if (!t.lire(operation, {{QStringLiteral("SELECT count(*) FROM %1").arg(nom), {}}}, r))
                return false;
            const qint64 dansFichier = comptes.value(0).value(0).toLongLong();
            const qint64 surServeur = r[0].lignes.value(0).value(0).toLongLong();
            // Rows read, the file's own count and the server's count must all agree. For example,
            // 1200, 1200 and 1199 fail the check, and the transaction rolls back.
            if (dansFichier != lues || surServeur != lues) {
                message = QStringLiteral("la table « %1 » compte %2 lignes dans le fichier et %3 sur "
                                         "le serveur.")
                              .arg(nom)
                              .arg(dansFichier)
                              .arg(surServeur);
                return false;
            }
            // Any table other than villes, plans and anomalies is counted as numerotation.
            if (nom == QLatin1String("villes"))
                bilan.villes = lues;
            else if (nom == QLatin1String("plans"))
                bilan.plans = lues;
            else if (nom == QLatin1String("anomalies"))
                bilan.anomalies = lues;
            else
                bilan.numerotation = lues;
        }
        return true;
    });
    // Failures reported by the connection leave `message` empty, so its recorded error is used. A
    // full database keeps `message` empty because the caller words that case itself.
    if (!copiees && message.isEmpty() && !pleine)
        message = dest.erreur();
    return copiees;
}
} // namespace

Ecriture<BilanCopie> BaseDonnees::copierVersServeur(const QString& fichier, const QString& uri)
{
    const auto echec = [](const QString& message) { return Ecriture<BilanCopie>::echec(message); };
    // The order of checks matters: the source must be a file and the target a server address. The
    // file is then verified before any network contact.
    if (fichier.trimmed().isEmpty() || Adresse::estServeur(fichier))
        return echec(QStringLiteral("Impossible de copier vers le serveur: la base de données "
                                    "actuelle n'est pas un fichier."));
    if (!Adresse::estServeur(uri))
        return echec(QStringLiteral("Impossible de copier vers le serveur: « %1 » n'est pas "
                                    "l'adresse d'un serveur PostgreSQL (postgresql://...).")
                         .arg(Adresse::nomAffichable(uri)));
    {
        // Checked before the server is reached.
        const Ecriture<> lisible = BaseDonnees::verifier(fichier);
        if (!lisible)
            return echec(QStringLiteral("Impossible de copier vers le serveur: ") + lisible.erreur());
    }
    const QString affiche = Adresse::nomAffichable(uri);
    Connexion dest;
    const Ecriture<> controle = dest.ouvrir(uri, Connexion::Ouverture::Verification);
    // An empty database makes the verification fail with state Vide. This is the one failure under
    // which the copy goes on.
    const bool vide = controle.etat() == EtatEcriture::Vide;
    if (!controle && !vide)
        return echec(QStringLiteral("Impossible de copier vers le serveur: ") + controle.erreur());
    // An empty database is refused by the check: it is opened as it is, to be filled.
    if (vide) {
        // The same Connexion is opened again without checks, since the verification refuses an
        // empty base.
        const Ecriture<> brute = dest.ouvrir(uri, Connexion::Ouverture::Brute);
        if (!brute)
            return echec(QStringLiteral("Impossible de copier vers le serveur: ") + brute.erreur());
    }
    BilanCopie compte;
    bool pleine = false;
    QString message;
    // Runs in the server connection's thread. debut() clears the last failure and reopens a lost
    // connection before anything is sent.
    const Ecriture<> faite = dest.garder([&]() -> Ecriture<> {
        if (!dest.debut(QStringLiteral("de copier vers le serveur")))
            return Ecriture<>::echec(dest.erreur());
        // The file's connection is used in this thread only.
        Connexion source;
        // The file is opened with the default Travail mode.
        const Ecriture<> ouverte = source.ouvrir(fichier);
        if (!ouverte)
            return Ecriture<>::echec(ouverte.erreur());
        // `vide` decides whether the schema is created inside the transaction.
        return copierTables(source, dest, vide, compte, pleine, message) ? Ecriture<>::reussie()
                                                                         : Ecriture<>::echec(message);
    });
    // Tested before `faite`, so an occupied database gets this specific message rather than the
    // generic failure.
    if (pleine)
        return echec(QStringLiteral("Impossible de copier vers le serveur: la base %1 contient "
                                    "déjà des données. La copie ne se fait que vers une base "
                                    "vide, pour ne rien mélanger ni écraser.")
                         .arg(affiche));
    if (!faite)
        return echec(QStringLiteral("La copie vers la base %1 a échoué; rien n'y a été "
                                    "enregistré: %2")
                         .arg(affiche, faite.erreur().isEmpty() ? dest.erreur() : faite.erreur()));
    // `compte` is filled table by table, so it is complete only when the whole copy succeeded.
    return Ecriture<BilanCopie>::reussie(compte);
}
