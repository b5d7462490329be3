// SPDX-License-Identifier: GPL-3.0-or-later
// Adding many communes at once, as the import of the official list does.
#include "data/basedonnees.h"
#include "data/erreursql.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace {

// Rows written by one statement: 2 bound values each, below the 999 values older SQLite
// libraries take, so each statement costs the driver once instead of once a row.
constexpr int LignesParInstruction = 400;

// Waits this long for a file another program holds (ms), as the other writes do.
constexpr int AttenteFichier = 5000;

QString instructionInsertion(int lignes)
{
    QString texte = QStringLiteral(
        "INSERT INTO villes (numero, libelle, anomalies, nombrefolios, foliosanomalies) VALUES ");
    texte.reserve(texte.size() + lignes * 20);
    for (int i = 0; i < lignes; ++i)
        texte += i == 0 ? QStringLiteral("(?, ?, 0, 0, 0)") : QStringLiteral(", (?, ?, 0, 0, 0)");
    return texte;
}

class Import
{
public:
    Import(const QSqlDatabase& base, bool serveur) : m_base(base), m_serveur(serveur) {}

    // The communes added, or the driver's words.
    bool executer(const QList<Commune>& communes,
                  const std::function<void(qsizetype, qsizetype)>& progression,
                  QList<Commune>& ajoutees)
    {
        QSqlQuery q(m_base);
        if (!m_serveur) {
            for (const QString& reglage :
                 {QStringLiteral("PRAGMA busy_timeout = %1").arg(AttenteFichier),
                  QStringLiteral("PRAGMA synchronous = FULL")})
                if (!q.exec(reglage))
                    return echec(q);
        }
        if (!q.exec(m_serveur ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
            return echec(q);
        // On a server, nobody adds a commune between the read of the numbers and the
        // commit; readers go on.
        if (m_serveur && !q.exec(QStringLiteral("LOCK TABLE villes IN SHARE ROW EXCLUSIVE MODE")))
            return annuler(q);

        QSet<QString> pris;
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT numero FROM villes")))
            return annuler(q);
        while (q.next())
            pris.insert(q.value(0).toString().trimmed().toUpper());
        if (q.lastError().isValid())
            return annuler(q);
        q.finish();

        for (const Commune& c : communes) {
            const QString cle = c.numero.trimmed().toUpper();
            if (pris.contains(cle))
                continue;
            pris.insert(cle);
            ajoutees << c;
        }

        const qsizetype total = ajoutees.size();
        QSqlQuery pleine(m_base);
        bool preparee = false;
        for (qsizetype fait = 0; fait < total;) {
            const int lignes = int(qMin<qsizetype>(LignesParInstruction, total - fait));
            QSqlQuery reste(m_base);
            QSqlQuery& insertion = lignes == LignesParInstruction ? pleine : reste;
            if (&insertion == &reste || !preparee) {
                if (!insertion.prepare(instructionInsertion(lignes)))
                    return annuler(insertion);
                preparee = preparee || &insertion == &pleine;
            }
            for (int i = 0; i < lignes; ++i) {
                const Commune& c = ajoutees[fait + i];
                insertion.addBindValue(c.numero);
                insertion.addBindValue(c.libelle);
            }
            if (!insertion.exec())
                return annuler(insertion);
            fait += lignes;
            if (progression)
                progression(fait, total);
        }
        if (!q.exec(QStringLiteral("COMMIT")))
            return annuler(q);
        return true;
    }

    const QString& erreur() const { return m_erreur; }

private:
    bool echec(const QSqlQuery& q)
    {
        m_erreur = texteErreurSql(q.lastError());
        return false;
    }

    bool annuler(const QSqlQuery& q)
    {
        echec(q);
        QSqlQuery(m_base).exec(QStringLiteral("ROLLBACK"));
        return false;
    }

    QSqlDatabase m_base;
    bool m_serveur;
    QString m_erreur;
};

} // namespace

Ecriture<QList<Commune>>
BaseDonnees::ajouterCommunes(const QList<Commune>& communes,
                             const std::function<void(qsizetype, qsizetype)>& progression)
{
    using Resultat = Ecriture<QList<Commune>>;
    const auto echouer = [](const QString& raison) {
        return Resultat::echec(QStringLiteral("Impossible d'ajouter les communes: %1").arg(raison));
    };
    if (!estOuverte())
        return echouer(QStringLiteral("la base de données n'est pas ouverte."));

    // A connection of its own, on the database this one uses: the write is one transaction
    // from start to end whatever the other connection does meanwhile.
    static std::atomic<int> compteur{0};
    const QString nom = QStringLiteral("planorama-import-%1").arg(++compteur);
    const Ecriture<> preparee = preparerConnexion(chemin(), nom);
    if (!preparee) {
        QSqlDatabase::removeDatabase(nom);
        return Resultat::echec(preparee.erreur());
    }
    Resultat resultat = Resultat::reussie();
    {
        QSqlDatabase base = QSqlDatabase::database(nom, false);
        if (!base.open()) {
            resultat = echouer(texteErreurSql(base.lastError()));
        } else {
            Import import(base, estServeur(chemin()));
            QList<Commune> ajoutees;
            if (import.executer(communes, progression, ajoutees))
                resultat = Resultat::reussie(std::move(ajoutees));
            else
                resultat = echouer(import.erreur());
            base.close();
        }
    }
    QSqlDatabase::removeDatabase(nom);
    return resultat;
}
