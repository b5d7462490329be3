// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/copieserveur.h"
#include "data/adresse.h"
#include "data/basedonnees.h"
#include "data/basedonnees_p.h"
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

QString texteErreur(const QSqlError& erreur)
{
    return texteErreurSql(erreur);
}

struct TableCopiee {
    const char* nom;
    const char* colonnes;
    QList<bool> entiers; // integer columns; the others are texts
};

const QList<TableCopiee>& tablesCopiees()
{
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
    if (valeur.isNull() || !valeur.isValid())
        return entier ? QVariant(QMetaType::fromType<int>())
                      : QVariant(QMetaType::fromType<QString>());
    return entier ? QVariant(valeurCompteur(valeur)) : QVariant(valeur.toString());
}

// Copies every row inside one transaction of `dest`; returns the reason of a failure
// (nothing is then left on the server). `pleine` tells a server that already held rows.
QString copierTables(QSqlDatabase& source, QSqlDatabase& dest, bool creerTables,
                     BilanCopie& bilan, bool& pleine)
{
    QSqlQuery q(dest);
    if (!q.exec(QStringLiteral("BEGIN")))
        return texteErreur(q.lastError());
    const QString message = [&]() -> QString {
        q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?, 0)"));
        q.addBindValue(EspaceVerrous);
        if (!q.exec())
            return texteErreur(q.lastError());
        if (creerTables) {
            const QString m = Schema::creerTablesServeur(dest);
            if (!m.isEmpty())
                return m;
        }
        // Nobody writes while the copy runs; a database holding rows is left alone.
        if (!q.exec(QStringLiteral("LOCK TABLE villes, plans, anomalies, numerotation IN "
                                   "EXCLUSIVE MODE")) ||
            !q.exec(QStringLiteral("SELECT (SELECT count(*) FROM villes) + (SELECT count(*) "
                                   "FROM plans) + (SELECT count(*) FROM anomalies) + (SELECT "
                                   "count(*) FROM numerotation)")) ||
            !q.next())
            return texteErreur(q.lastError());
        if (q.value(0).toLongLong() > 0) {
            pleine = true;
            return QStringLiteral("plein");
        }
        for (const TableCopiee& table : tablesCopiees()) {
            const QString nom = QString::fromLatin1(table.nom);
            const QString colonnes = QString::fromLatin1(table.colonnes);
            QSqlQuery lecture(source);
            lecture.setForwardOnly(true);
            if (!lecture.exec(QStringLiteral("SELECT %1 FROM %2").arg(colonnes, nom)))
                return QStringLiteral("lecture de la table « %1 » du fichier: %2")
                    .arg(nom, texteErreur(lecture.lastError()));
            QStringList marques;
            for (qsizetype i = 0; i < table.entiers.size(); ++i)
                marques << QStringLiteral("?");
            QSqlQuery ecriture(dest);
            if (!ecriture.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(nom, colonnes, marques.join(QStringLiteral(", ")))))
                return texteErreur(ecriture.lastError());
            qint64 lues = 0;
            while (lecture.next()) {
                for (qsizetype i = 0; i < table.entiers.size(); ++i)
                    ecriture.bindValue(int(i), valeurCopiee(lecture.value(int(i)), table.entiers[i]));
                if (!ecriture.exec())
                    return QStringLiteral("table « %1 », ligne %2: %3")
                        .arg(nom)
                        .arg(lues + 1)
                        .arg(texteErreur(ecriture.lastError()));
                ++lues;
            }
            if (lecture.lastError().isValid())
                return QStringLiteral("lecture de la table « %1 » du fichier: %2")
                    .arg(nom, texteErreur(lecture.lastError()));
            // Counted on both sides before anything is committed.
            QSqlQuery compteSource(source);
            QSqlQuery compteDest(dest);
            const QString compter = QStringLiteral("SELECT count(*) FROM %1").arg(nom);
            if (!compteSource.exec(compter) || !compteSource.next())
                return texteErreur(compteSource.lastError());
            if (!compteDest.exec(compter) || !compteDest.next())
                return texteErreur(compteDest.lastError());
            const qint64 dansFichier = compteSource.value(0).toLongLong();
            const qint64 surServeur = compteDest.value(0).toLongLong();
            if (dansFichier != lues || surServeur != lues)
                return QStringLiteral("la table « %1 » compte %2 lignes dans le fichier et %3 sur "
                                      "le serveur.")
                    .arg(nom)
                    .arg(dansFichier)
                    .arg(surServeur);
            if (nom == QLatin1String("villes"))
                bilan.villes = lues;
            else if (nom == QLatin1String("plans"))
                bilan.plans = lues;
            else if (nom == QLatin1String("anomalies"))
                bilan.anomalies = lues;
            else
                bilan.numerotation = lues;
        }
        if (!q.exec(QStringLiteral("COMMIT")))
            return texteErreur(q.lastError());
        return {};
    }();
    if (!message.isEmpty())
        QSqlQuery(dest).exec(QStringLiteral("ROLLBACK"));
    return message;
}
} // namespace

Ecriture<BilanCopie> BaseDonnees::copierVersServeur(const QString& fichier, const QString& uri)
{
    const auto echec = [](const QString& message) { return Ecriture<BilanCopie>::echec(message); };
    if (fichier.trimmed().isEmpty() || Adresse::estServeur(fichier))
        return echec(QStringLiteral("Impossible de copier vers le serveur: la base de données "
                                    "actuelle n'est pas un fichier."));
    if (!Adresse::estServeur(uri))
        return echec(QStringLiteral("Impossible de copier vers le serveur: « %1 » n'est pas "
                                    "l'adresse d'un serveur PostgreSQL (postgresql://...).")
                         .arg(Adresse::nomAffichable(uri)));
    BaseDonnees source;
    const Ecriture<> ouverte = source.ouvrir(fichier);
    if (!ouverte)
        return echec(QStringLiteral("Impossible de copier vers le serveur: ") + ouverte.erreur());
    const QString affiche = Adresse::nomAffichable(uri);
    const QString nom = nouveauNomConnexion();
    const Ecriture<> controle = Schema::controlerServeur(uri, nom);
    const bool vide = controle.etat() == EtatEcriture::Vide;
    QString message = controle.erreur();
    BilanCopie compte;
    bool pleine = false;
    if (controle || vide) {
        QSqlDatabase dest = QSqlDatabase::database(nom, false);
        QSqlDatabase src = QSqlDatabase::database(source.nomConnexion(), false);
        message = copierTables(src, dest, vide, compte, pleine);
        if (pleine)
            message = QStringLiteral("Impossible de copier vers le serveur: la base %1 contient "
                                     "déjà des données. La copie ne se fait que vers une base "
                                     "vide, pour ne rien mélanger ni écraser.")
                          .arg(affiche);
        else if (!message.isEmpty())
            message = QStringLiteral("La copie vers la base %1 a échoué; rien n'y a été "
                                     "enregistré: %2")
                          .arg(affiche, message);
    } else {
        message = QStringLiteral("Impossible de copier vers le serveur: ") + message;
    }
    retirerConnexion(nom);
    if (!message.isEmpty())
        return echec(message);
    return Ecriture<BilanCopie>::reussie(compte);
}
