// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/basedonnees.h"
#include "data/adresse.h"
#include "data/basedonnees_p.h"
#include "data/erreursql.h"
#include "data/filserveur.h"
#include "data/schema.h"
#include "data/valeurs.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <atomic>
#include <limits>
#include <optional>
#include <type_traits>

namespace BaseInterne
{

QString nouveauNomConnexion()
{
    static std::atomic<int> compteur{0};
    return QStringLiteral("planorama-bdd-%1").arg(++compteur);
}

void retirerConnexion(const QString& nom)
{
    if (nom.isEmpty() || !QSqlDatabase::contains(nom))
        return;
    {
        QSqlDatabase base = QSqlDatabase::database(nom, false);
        base.close();
    }
    QSqlDatabase::removeDatabase(nom);
}

} // namespace BaseInterne

using namespace BaseInterne;

namespace
{

QString texteErreur(const QSqlError& erreur)
{
    return texteErreurSql(erreur);
}

} // namespace

struct BaseDonnees::Prive {
    // A write whose COMMIT got no answer: what to look for on the server before the same
    // write is tried again, so that nothing is counted twice.
    struct Incertain {
        enum class Genre { Aucun, Plan, Anomalie } genre = Genre::Aucun;
        QString commune;
        QString plan;
        Anomalie anomalie; // the row the transaction stored
    };

    FilServeur fil; // on a server, every use of the connection happens in its thread
    QString affiche; // the address as it may be shown, for the question of a long wait
    QString connexion; // empty while closed
    QString chemin;
    QString erreur;             // description of the last failure, in French
    EtatEcriture etat = EtatEcriture::Echec; // and its kind, when it was a refusal by rule
    bool serveur = false;
    bool perdue = false;        // the server connection broke; the next operation reopens it
    bool enTransaction = false;
    bool commitEnvoye = false;  // the transaction under way has sent its COMMIT
    bool issueInconnue = false; // the last transaction's COMMIT got no answer
    Incertain incertain;
    QVariant processus, debutProcessus; // the server process of the connection, and its start
    QString code;               // the driver's code of the last failed statement
    QString motsPilote;         // and its words
    // Marks this base's holds on plans: two bases of one program are two checkers.
    const QString jeton = QUuid::createUuid().toString(QUuid::WithoutBraces);

    QSqlDatabase base() const { return QSqlDatabase::database(connexion, false); }

    // Opens `cible` (file or server, checked) as this base's connection.
    Ecriture<> connecter(const QString& cible)
    {
        const QString nom = nouveauNomConnexion();
        const bool surServeur = Adresse::estServeur(cible);
        const Ecriture<> verifiee = Schema::ouvrirVerifiee(cible, nom, surServeur ? &fil : nullptr);
        if (!verifiee)
            return verifiee;
        QSqlDatabase b = QSqlDatabase::database(nom, false);
        const QString probleme = Schema::preparerTravail(b, surServeur);
        if (surServeur && probleme.isEmpty())
            noterProcessus(b);
        b = QSqlDatabase();
        if (!probleme.isEmpty()) {
            if (surServeur)
                fil.oublier();
            retirerConnexion(nom);
            return Ecriture<>::echec(
                (surServeur ? QStringLiteral("La base %1 ne peut pas être modifiée: %2")
                            : QStringLiteral("Le fichier %1 ne peut pas être modifié: %2"))
                    .arg(Adresse::nomAffichable(cible), probleme));
        }
        connexion = nom;
        chemin = cible;
        serveur = surServeur;
        perdue = false;
        return Ecriture<>::reussie();
    }

    // On a server: ends the process of the connection that broke, if it still runs (a link
    // gone silent leaves it waiting in the middle of a transaction, holding its commune),
    // then notes the process of the new one. Nothing is said when it cannot be done.
    void noterProcessus(QSqlDatabase& b)
    {
        QSqlQuery q(b);
        if (processus.isValid()) {
            q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE pid = ? AND backend_start = CAST(? AS timestamptz)"));
            q.addBindValue(processus);
            q.addBindValue(debutProcessus);
            q.exec();
        }
        processus.clear();
        debutProcessus.clear();
        if (q.exec(QStringLiteral("SELECT pid, CAST(backend_start AS TEXT) FROM pg_stat_activity "
                                  "WHERE pid = pg_backend_pid()")) &&
            q.next()) {
            processus = q.value(0);
            debutProcessus = q.value(1);
        }
    }

    // Runs an operation: on a server in the base's thread, this one waiting without freezing
    // (data/filserveur.h); directly on a file. A call made from the events processed during
    // that wait is refused.
    template <typename Corps>
    auto garder(Corps corps) -> decltype(corps())
    {
        using Resultat = decltype(corps());
        if (!serveur || fil.dansLeFil())
            return corps();
        if (fil.occupe()) {
            if constexpr (std::is_void_v<Resultat>)
                return;
            else
                return Resultat::echec(
                    QStringLiteral("Impossible pour le moment: PLANORAMA attend encore la "
                                   "réponse du serveur %1.")
                        .arg(affiche));
        }
        if constexpr (std::is_void_v<Resultat>) {
            fil.executer(corps, affiche);
        } else {
            std::optional<Resultat> resultat;
            fil.executer([&] { resultat.emplace(corps()); }, affiche);
            return std::move(*resultat);
        }
    }

    // The outcome of an operation, from what it recorded.
    template <typename T = Rien>
    Ecriture<T> issue(bool reussi, T valeur = T{}) const
    {
        return reussi ? Ecriture<T>::reussie(std::move(valeur)) : Ecriture<T>::refus(etat, erreur);
    }

    // After a failure on a server: when the connection no longer answers, the failure is
    // told as a lost connection, and the next operation opens a new one.
    void verifierConnexion(const QString& operation)
    {
        if (!serveur || connexion.isEmpty())
            return;
        QSqlDatabase b = base();
        if (b.isOpen()) {
            QSqlQuery sonde(b);
            if (sonde.exec(QStringLiteral("SELECT 1")))
                return;
        }
        perdue = true;
        if (fil.abandonne()) {
            erreur = abandon(operation);
            return;
        }
        erreur = QStringLiteral("Impossible %1: la connexion au serveur %2 a été perdue (%3). "
                                "Elle sera rétablie à la prochaine action.")
                     .arg(operation, Adresse::nomAffichable(chemin),
                          motsPilote.isEmpty() ? QStringLiteral("le serveur ne répond plus")
                                               : motsPilote);
    }

    QString abandon(const QString& operation) const
    {
        return QStringLiteral("Impossible %1: le serveur %2 ne répondait plus et vous avez "
                              "abandonné l'attente. La connexion sera rétablie à la prochaine "
                              "action.")
            .arg(operation, Adresse::nomAffichable(chemin));
    }

    bool reconnecter(const QString& operation)
    {
        const QString cible = chemin;
        if (serveur)
            fil.oublier();
        retirerConnexion(connexion);
        connexion.clear();
        const Ecriture<> reouverte = connecter(cible);
        if (reouverte)
            return true;
        chemin = cible;
        erreur = fil.abandonne()
                     ? abandon(operation)
                     : QStringLiteral("Impossible %1: la connexion au serveur a été perdue et ne "
                                      "peut pas être rétablie. %2")
                           .arg(operation, reouverte.erreur());
        return false;
    }

    // The statement for the engine: on a server, the case-insensitive comparisons and
    // orders of SQLite's NOCASE become comparisons of lower(), served by the indexes.
    QString sql(const QString& texte) const
    {
        if (!serveur)
            return texte;
        static const QRegularExpression egal(QStringLiteral("(\\w+) = \\? COLLATE NOCASE"));
        static const QRegularExpression tri(QStringLiteral("(\\w+) COLLATE NOCASE"));
        QString t = texte;
        t.replace(egal, QStringLiteral("lower(\\1) = lower(CAST(? AS TEXT))"));
        t.replace(tri, QStringLiteral("lower(\\1)"));
        return t;
    }

    // Starts an operation: clears the last error; false when the base is closed.
    bool debut(const QString& operation)
    {
        erreur.clear();
        etat = EtatEcriture::Echec;
        if (perdue && !reconnecter(operation))
            return false;
        if (connexion.isEmpty()) {
            erreur = QStringLiteral("Impossible %1: la base de données n'est pas ouverte.")
                         .arg(operation);
            return false;
        }
        return true;
    }

    bool echec(const QString& operation, const QString& detail)
    {
        erreur = QStringLiteral("Impossible %1: %2").arg(operation, detail);
        return false;
    }

    bool echecRequete(const QString& operation, const QSqlQuery& requete)
    {
        const QSqlError e = requete.lastError();
        code = e.nativeErrorCode();
        motsPilote = motsDuPilote(e);
        if (serveur ? code == PgUnique : codeSqlite(e) == SqliteConstraint)
            echec(operation, QStringLiteral("cet enregistrement existe déjà (%1).").arg(motsPilote));
        else
            echec(operation, texteErreur(e));
        if (!enTransaction)
            verifierConnexion(operation);
        return false;
    }

    // Prepares and runs a statement with its values bound in order.
    bool executer(QSqlQuery& requete, const QString& texte, const QVariantList& valeurs)
    {
        requete.setForwardOnly(true);
        if (!requete.prepare(sql(texte)))
            return false;
        for (const QVariant& v : valeurs)
            requete.addBindValue(v);
        return requete.exec();
    }

    bool verifierCompteur(const QString& operation, const QString& numero, const char* colonne,
                          qint64 valeur, qint64 maximum)
    {
        if (valeur < 0)
            return echec(operation,
                         QStringLiteral("le compteur « %1 » de la commune %2 serait négatif (%3).")
                             .arg(QLatin1String(colonne), numero)
                             .arg(valeur));
        if (valeur > maximum)
            return echec(operation,
                         QStringLiteral("le compteur « %1 » de la commune %2 dépasserait %3.")
                             .arg(QLatin1String(colonne), numero)
                             .arg(maximum));
        return true;
    }

    bool verifierCompteurs(const QString& operation, const QString& numero, const Compteurs& c)
    {
        return verifierCompteur(operation, numero, "anomalies", c.anomalies,
                                BaseDonnees::CompteurMaximum) &&
               verifierCompteur(operation, numero, "nombrefolios", c.nombreFolios,
                                BaseDonnees::CompteurMaximum) &&
               verifierCompteur(operation, numero, "foliosanomalies", c.foliosAnomalies,
                                std::numeric_limits<qint32>::max());
    }

    // UPDATE of a commune's counters; a commune that does not exist is a failure.
    bool mettreAJour(const QString& operation, const QString& numero, const QString& texte,
                     QVariantList valeurs)
    {
        QSqlQuery requete(base());
        valeurs << numero;
        if (!executer(requete, texte, valeurs))
            return echecRequete(operation, requete);
        if (requete.numRowsAffected() == 0)
            return echec(operation,
                         QStringLiteral("la commune %1 n'existe pas dans la base.").arg(numero));
        return true;
    }

    bool ecrireTroisCompteurs(const QString& operation, const QString& numero, const Compteurs& c)
    {
        return mettreAJour(operation, numero,
                           QStringLiteral("UPDATE villes SET anomalies = ?, nombrefolios = ?, "
                                          "foliosanomalies = ? WHERE numero = ? COLLATE NOCASE"),
                           {c.anomalies, c.nombreFolios, c.foliosAnomalies});
    }

    // Runs `travail` in one transaction that serialises the writes of the commune `cle`,
    // so that what it reads cannot change before it writes; rolls back when it fails. A
    // file takes its write lock at once; a server takes the commune's lock. A server's
    // serialisation failure or deadlock is tried again, twice at most.
    template <typename Travail>
    bool transaction(const QString& operation, const QString& cle, Travail travail)
    {
        issueInconnue = false;
        for (int essai = 1;; ++essai) {
            code.clear();
            motsPilote.clear();
            enTransaction = true;
            const bool reussi = essayerTransaction(operation, cle, travail);
            enTransaction = false;
            if (reussi)
                return true;
            const bool conflit = serveur && (code == PgSerialisation || code == PgInterblocage);
            if (!conflit || essai == 3) {
                verifierConnexion(operation);
                issueInconnue = perdue && commitEnvoye;
                return false;
            }
        }
    }

    template <typename Travail>
    bool essayerTransaction(const QString& operation, const QString& cle, Travail& travail)
    {
        commitEnvoye = false;
        QSqlQuery debut(base());
        if (!debut.exec(serveur ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
            return echecRequete(operation, debut);
        // A broken connection has nothing left to roll back: the server does it.
        const auto annuler = [this] {
            if (base().isOpen())
                QSqlQuery(base()).exec(QStringLiteral("ROLLBACK"));
        };
        if (serveur) {
            QSqlQuery verrou(base());
            if (!executer(verrou,
                          QStringLiteral("SELECT pg_advisory_xact_lock(?, "
                                         "hashtext(lower(CAST(? AS TEXT))))"),
                          {EspaceVerrous, cle})) {
                echecRequete(operation, verrou);
                annuler();
                return false;
            }
        }
        if (!travail()) {
            annuler();
            return false;
        }
        QSqlQuery fin(base());
        commitEnvoye = true;
        if (!fin.exec(QStringLiteral("COMMIT"))) {
            echecRequete(operation, fin);
            annuler();
            return false;
        }
        return true;
    }

    // Runs a query and hands each row to `ligne`; a failure is recorded and returned.
    template <typename Ligne>
    bool parcourir(const QString& operation, const QString& texte, const QVariantList& valeurs,
                   Ligne ligne)
    {
        QSqlQuery q(base());
        if (!executer(q, texte, valeurs))
            return echecRequete(operation, q);
        while (q.next())
            ligne(q);
        if (q.lastError().isValid())
            return echecRequete(operation, q);
        return true;
    }

    // A list read: every row, or the failure.
    template <typename T, typename Convertir>
    Lecture<QList<T>> liste(const QString& operation, const QString& texte,
                            const QVariantList& valeurs, Convertir convertir)
    {
        if (!debut(operation))
            return Lecture<QList<T>>::echec(erreur);
        QList<T> resultat;
        if (!parcourir(operation, texte, valeurs,
                       [&](const QSqlQuery& q) { resultat << convertir(q); }))
            return Lecture<QList<T>>::echec(erreur);
        return Lecture<QList<T>>::trouve(resultat);
    }

    // A one-row read: the first row, absent, or the failure.
    template <typename T, typename Convertir>
    Lecture<T> une(const QString& operation, const QString& texte, const QVariantList& valeurs,
                   Convertir convertir)
    {
        Lecture<QList<T>> l = liste<T>(operation, texte, valeurs, convertir);
        if (l.estEchec())
            return Lecture<T>::echec(l.erreur());
        if (l->isEmpty())
            return Lecture<T>::absent();
        return Lecture<T>::trouve(l->first());
    }

    // Counters of a commune as stored now, inside the caller's transaction.
    bool lireCompteurs(const QString& operation, const QString& numero, Compteurs& compteurs)
    {
        bool trouve = false;
        if (!parcourir(operation,
                       QStringLiteral("SELECT anomalies, nombrefolios, foliosanomalies FROM villes "
                                      "WHERE numero = ? COLLATE NOCASE"),
                       {numero}, [&](const QSqlQuery& q) {
                           if (trouve)
                               return;
                           trouve = true;
                           compteurs.anomalies = valeurCompteur(q.value(0));
                           compteurs.nombreFolios = valeurCompteur(q.value(1));
                           compteurs.foliosAnomalies = valeurCompteur(q.value(2));
                       }))
            return false;
        if (!trouve)
            return echec(operation,
                         QStringLiteral("la commune %1 n'existe pas dans la base.").arg(numero));
        return true;
    }

    // Highest number handed out in the commune, inside the caller's transaction.
    bool lireDernierNumero(const QString& operation, const QString& numero, qint64& dernier)
    {
        qint64 marque = 0, compteur = 0, stocke = 0;
        if (!parcourir(operation,
                       QStringLiteral("SELECT dernier FROM numerotation WHERE insee = ? COLLATE NOCASE"),
                       {numero}, [&](const QSqlQuery& q) { marque = qMax(marque, q.value(0).toLongLong()); }))
            return false;
        if (!parcourir(operation,
                       QStringLiteral("SELECT anomalies FROM villes WHERE numero = ? COLLATE NOCASE"),
                       {numero},
                       [&](const QSqlQuery& q) { compteur = qMax(compteur, qint64(valeurCompteur(q.value(0)))); }))
            return false;
        if (!parcourir(operation,
                       QStringLiteral("SELECT numero FROM anomalies WHERE insee = ? COLLATE NOCASE"),
                       {numero}, [&](const QSqlQuery& q) {
                           stocke = qMax(stocke, Regles::sequenceAnomalie(valeurTexte(q.value(0))));
                       }))
            return false;
        dernier = std::max({marque, compteur, stocke});
        return true;
    }

    // After a COMMIT that got no answer: asks the server what it holds, on a new connection
    // and under the commune's lock, which the broken transaction held until its end. The
    // first column of the row `texte` finds; absent when there is none; a failure when the
    // server cannot be asked now.
    Lecture<QVariant> constater(const QString& operation, const QString& commune,
                                const QString& texte, const QVariantList& valeurs)
    {
        erreur.clear();
        if (fil.abandonne() || (perdue && !reconnecter(operation)) || connexion.isEmpty())
            return Lecture<QVariant>::echec(erreur);
        std::optional<QVariant> valeur;
        if (!transaction(operation, commune, [&] {
                return parcourir(operation, texte, valeurs,
                                 [&](const QSqlQuery& q) { valeur = q.value(0); });
            }))
            return Lecture<QVariant>::echec(erreur);
        return valeur ? Lecture<QVariant>::trouve(*valeur) : Lecture<QVariant>::absent();
    }

    // The write whose outcome is not known yet.
    QString issueAVerifier(const QString& operation) const
    {
        return (fil.abandonne()
                    ? QStringLiteral("Impossible %1: vous avez abandonné l'attente du serveur %2 "
                                     "au moment de l'enregistrement")
                    : QStringLiteral("Impossible %1: la connexion au serveur %2 a été coupée au "
                                     "moment de l'enregistrement"))
                   .arg(operation, Adresse::nomAffichable(chemin)) +
               QStringLiteral(", et l'on ne sait pas encore s'il a été fait. Recommencez quand le "
                              "serveur répondra: PLANORAMA vérifiera d'abord ce qu'il a "
                              "enregistré, sans rien compter deux fois.");
    }
    QString rienEnregistre(const QString& operation) const
    {
        return QStringLiteral("Impossible %1: la connexion au serveur %2 a été coupée au moment "
                              "de l'enregistrement. Vérification faite après reconnexion, rien "
                              "n'a été enregistré: vous pouvez recommencer.")
            .arg(operation, Adresse::nomAffichable(chemin));
    }
    QString bienEnregistre(const QString& quoi) const
    {
        return QStringLiteral("La connexion au serveur %1 a été coupée pendant l'enregistrement "
                              "%2. Vérification faite après reconnexion, il a bien été fait, "
                              "une seule fois.")
            .arg(Adresse::nomAffichable(chemin), quoi);
    }

};

namespace
{
const QString ColonnesVilles =
    QStringLiteral("numero, libelle, anomalies, nombrefolios, foliosanomalies");
const QString ColonnesPlans = QStringLiteral("nom, date, commune, verificateur, anomalies");
const QString ColonnesAnomalies =
    QStringLiteral("numero, commune, plan, date, verificateur, insee");

Commune lireCommune(const QSqlQuery& q)
{
    Commune c;
    c.numero = valeurTexte(q.value(0));
    c.libelle = valeurTexte(q.value(1));
    c.anomalies = valeurCompteur16(q.value(2));
    c.nombreFolios = valeurCompteur16(q.value(3));
    c.foliosAnomalies = valeurCompteur(q.value(4));
    return c;
}

Plan lirePlan(const QSqlQuery& q)
{
    Plan p;
    p.nom = valeurTexte(q.value(0));
    p.date = valeurDate(q.value(1));
    p.commune = valeurTexte(q.value(2));
    p.verificateur = valeurTexte(q.value(3));
    p.anomalies = valeurCompteur16(q.value(4));
    return p;
}

Anomalie lireAnomalie(const QSqlQuery& q)
{
    Anomalie a;
    a.numero = valeurTexte(q.value(0));
    a.commune = valeurTexte(q.value(1));
    a.plan = valeurTexte(q.value(2));
    a.date = valeurDate(q.value(3));
    a.verificateur = valeurTexte(q.value(4));
    a.insee = valeurTexte(q.value(5));
    return a;
}
} // namespace

BaseDonnees::BaseDonnees() : d(std::make_unique<Prive>()) {}

BaseDonnees::~BaseDonnees()
{
    fermer();
}

Ecriture<> BaseDonnees::creer(const QString& chemin)
{
    return Schema::creer(chemin);
}

Ecriture<> BaseDonnees::verifier(const QString& chemin)
{
    const QString nom = nouveauNomConnexion();
    const Ecriture<> verifiee = Schema::ouvrirVerifiee(chemin, nom);
    retirerConnexion(nom);
    return verifiee;
}

Ecriture<> BaseDonnees::ouvrir(const QString& chemin)
{
    fermer();
    d->serveur = Adresse::estServeur(chemin);
    d->affiche = Adresse::nomAffichable(chemin);
    const Ecriture<> ouverte = d->garder([&] { return d->connecter(chemin); });
    if (!ouverte)
        d->serveur = false;
    return ouverte;
}

void BaseDonnees::fermer()
{
    d->garder([&] {
        if (!d->connexion.isEmpty() && !d->perdue) {
            // A hold left here would be taken for a checker at work until the program ends.
            // Looked for first: a base that held nothing does not wait for the write lock.
            QSqlQuery q(d->base());
            if (d->executer(q,
                            QStringLiteral("SELECT 1 FROM verifications WHERE jeton = ? LIMIT 1"),
                            {d->jeton}) &&
                q.next()) {
                q.finish();
                d->executer(q, QStringLiteral("DELETE FROM verifications WHERE jeton = ?"),
                            {d->jeton});
            }
        }
        if (d->serveur)
            d->fil.oublier();
        retirerConnexion(d->connexion);
        d->connexion.clear();
    });
    if (d->fil.occupe() && !d->fil.dansLeFil())
        return;
    d->chemin.clear();
    d->perdue = false;
    d->serveur = false;
    d->incertain = {};
    d->processus.clear();
    d->debutProcessus.clear();
}

bool BaseDonnees::estOuverte() const
{
    // A lost server connection is still this base: the next operation reopens it.
    return !d->connexion.isEmpty() || d->perdue;
}

QString BaseDonnees::chemin() const
{
    return d->chemin;
}

bool BaseDonnees::executerOperation(const std::function<void()>& tache, QString* refus)
{
    const Ecriture<> faite = d->garder([&]() -> Ecriture<> {
        tache();
        return Ecriture<>::reussie();
    });
    if (!faite && refus)
        *refus = faite.erreur();
    return faite.estReussie();
}

bool BaseDonnees::commencer(const QString& operation, QString* erreur)
{
    if (d->debut(operation))
        return true;
    *erreur = d->erreur;
    return false;
}

QString BaseDonnees::apresEchec(const QString& operation, const QString& erreur)
{
    d->erreur = erreur;
    d->motsPilote.clear();
    d->verifierConnexion(operation);
    return d->erreur;
}

QString BaseDonnees::nomConnexion() const
{
    return d->connexion;
}

QString BaseDonnees::jeton() const
{
    return d->jeton;
}

// --- villes ---

Lecture<QList<Commune>> BaseDonnees::communes()
{
    return d->garder([&]() -> Lecture<QList<Commune>> {
        return d->liste<Commune>(QStringLiteral("de lire la liste des communes"),
                                 QStringLiteral("SELECT %1 FROM villes ORDER BY numero COLLATE NOCASE, "
                                                "libelle COLLATE NOCASE")
                                     .arg(ColonnesVilles),
                                 {}, lireCommune);
    });
}

Lecture<Commune> BaseDonnees::communeParNumero(const QString& numero)
{
    return d->garder([&]() -> Lecture<Commune> {
        return d->une<Commune>(
            QStringLiteral("de lire la commune %1").arg(numero),
            QStringLiteral("SELECT %1 FROM villes WHERE numero = ? COLLATE NOCASE").arg(ColonnesVilles),
            {numero}, lireCommune);
    });
}

Lecture<Commune> BaseDonnees::communeParLibelle(const QString& libelle)
{
    return d->garder([&]() -> Lecture<Commune> {
        const QString operation = QStringLiteral("de lire la commune « %1 »").arg(libelle);
        Lecture<Commune> trouvee =
            d->une<Commune>(operation,
                            QStringLiteral("SELECT %1 FROM villes WHERE libelle = ? COLLATE NOCASE "
                                           "ORDER BY numero COLLATE NOCASE LIMIT 1")
                                .arg(ColonnesVilles),
                            {libelle}, lireCommune);
        if (!trouvee.estAbsent())
            return trouvee;
        // SQLite folds the case of ASCII letters only: "ÉVRY" finds "Évry" here.
        const Lecture<QList<Commune>> toutes = communes();
        if (toutes.estEchec())
            return Lecture<Commune>::echec(toutes.erreur());
        for (const Commune& c : *toutes)
            if (c.libelle.compare(libelle, Qt::CaseInsensitive) == 0)
                return Lecture<Commune>::trouve(c);
        return Lecture<Commune>::absent();
    });
}

Ecriture<> BaseDonnees::ajouterCommune(const QString& numero, const QString& libelle)
{
    return d->garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("d'ajouter la commune %1").arg(numero);
        if (!d->debut(operation))
            return d->issue(false);
        return d->issue(d->transaction(operation, numero, [&] {
            bool existe = false;
            if (!d->parcourir(operation,
                              QStringLiteral("SELECT 1 FROM villes WHERE numero = ? COLLATE NOCASE"),
                              {numero}, [&](const QSqlQuery&) { existe = true; }))
                return false;
            if (existe)
                return d->echec(operation, QStringLiteral("une commune de ce numéro existe déjà."));
            QSqlQuery q(d->base());
            if (!d->executer(q, QStringLiteral("INSERT INTO villes (numero, libelle) VALUES (?, ?)"),
                             {numero, texteStocke(libelle)}))
                return d->echecRequete(operation, q);
            return true;
        }));
    });
}

Ecriture<> BaseDonnees::supprimerCommune(const QString& numero)
{
    return d->garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("de supprimer la commune %1").arg(numero);
        if (!d->debut(operation))
            return d->issue(false);
        QSqlQuery q(d->base());
        if (!d->executer(q, QStringLiteral("DELETE FROM villes WHERE numero = ? COLLATE NOCASE"),
                         {numero}))
            return d->issue(d->echecRequete(operation, q));
        if (q.numRowsAffected() == 0)
            return d->issue(d->echec(operation, QStringLiteral("elle n'existe pas dans la base.")));
        return d->issue(true);
    });
}

Ecriture<> BaseDonnees::ecrireCompteurs(const QString& numero, const Compteurs& compteurs)
{
    return d->garder([&]() -> Ecriture<> {
        const QString operation =
            QStringLiteral("d'enregistrer les compteurs de la commune %1").arg(numero);
        return d->issue(d->debut(operation) && d->verifierCompteurs(operation, numero, compteurs) &&
                        d->ecrireTroisCompteurs(operation, numero, compteurs));
    });
}

// --- plans ---

Lecture<Plan> BaseDonnees::planParCle(const QString& cle)
{
    return d->garder([&]() -> Lecture<Plan> {
        return d->une<Plan>(
            QStringLiteral("de lire le plan %1").arg(cle),
            QStringLiteral("SELECT %1 FROM plans WHERE nom = ? COLLATE NOCASE").arg(ColonnesPlans),
            {cle}, lirePlan);
    });
}

Lecture<bool> BaseDonnees::planExiste(const QString& cle)
{
    return d->garder([&]() -> Lecture<bool> {
        const Lecture<int> l =
            d->une<int>(QStringLiteral("de rechercher le plan %1").arg(cle),
                        QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"), {cle},
                        [](const QSqlQuery&) { return 1; });
        if (l.estEchec())
            return Lecture<bool>::echec(l.erreur());
        return Lecture<bool>::trouve(l.estTrouve());
    });
}

Lecture<QList<Plan>> BaseDonnees::plansDeCommune(const QString& numeroCommune)
{
    return d->garder([&]() -> Lecture<QList<Plan>> {
        // The prefix is compared as text: "%" and "_" in it are plain characters.
        return d->liste<Plan>(QStringLiteral("de lire les plans de la commune %1").arg(numeroCommune),
                              QStringLiteral("SELECT %1 FROM plans WHERE lower(substr(nom, 1, "
                                             "length(CAST(? AS TEXT)))) = lower(CAST(? AS TEXT)) "
                                             "ORDER BY nom COLLATE NOCASE")
                                  .arg(ColonnesPlans),
                              {numeroCommune, numeroCommune}, lirePlan);
    });
}

Lecture<bool> BaseDonnees::communeAPlans(const QString& numeroCommune)
{
    return d->garder([&]() -> Lecture<bool> {
        const Lecture<int> l = d->une<int>(
            QStringLiteral("de rechercher les plans de la commune %1").arg(numeroCommune),
            QStringLiteral("SELECT 1 FROM plans WHERE commune = ? COLLATE NOCASE LIMIT 1"),
            {numeroCommune}, [](const QSqlQuery&) { return 1; });
        if (l.estEchec())
            return Lecture<bool>::echec(l.erreur());
        return Lecture<bool>::trouve(l.estTrouve());
    });
}

Lecture<QList<Plan>> BaseDonnees::plans()
{
    return d->garder([&]() -> Lecture<QList<Plan>> {
        return d->liste<Plan>(
            QStringLiteral("de lire la liste des plans"),
            QStringLiteral("SELECT %1 FROM plans ORDER BY nom COLLATE NOCASE").arg(ColonnesPlans), {},
            lirePlan);
    });
}

Lecture<int> BaseDonnees::nombrePlans()
{
    return d->garder([&]() -> Lecture<int> {
        const QString operation = QStringLiteral("de compter les plans vérifiés");
        if (!d->debut(operation))
            return Lecture<int>::echec(d->erreur);
        QSqlQuery q(d->base());
        if (!d->executer(q, QStringLiteral("SELECT COUNT(*) FROM plans"), {}) || !q.next()) {
            d->echecRequete(operation, q);
            return Lecture<int>::echec(d->erreur);
        }
        return Lecture<int>::trouve(q.value(0).toInt());
    });
}

// --- anomalies ---

Ecriture<> BaseDonnees::insererAnomalie(const Anomalie& a)
{
    return d->garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("d'enregistrer l'anomalie %1").arg(a.numero);
        if (!d->debut(operation))
            return d->issue(false);
        QSqlQuery q(d->base());
        if (!d->executer(q,
                         QStringLiteral("INSERT INTO anomalies (%1) VALUES (?, ?, ?, ?, ?, ?)")
                             .arg(ColonnesAnomalies),
                         {a.numero, texteStocke(a.commune), texteStocke(a.plan), dateStockee(a.date),
                          texteStocke(a.verificateur), texteStocke(a.insee)}))
            return d->issue(d->echecRequete(operation, q));
        return d->issue(true);
    });
}

Lecture<QList<Anomalie>> BaseDonnees::anomalies()
{
    return d->garder([&]() -> Lecture<QList<Anomalie>> {
        return d->liste<Anomalie>(QStringLiteral("de lire la liste des anomalies"),
                                  QStringLiteral("SELECT %1 FROM anomalies ORDER BY numero COLLATE NOCASE")
                                      .arg(ColonnesAnomalies),
                                  {}, lireAnomalie);
    });
}

Lecture<QList<Anomalie>> BaseDonnees::anomaliesDuPlan(const QString& cle)
{
    return d->garder([&]() -> Lecture<QList<Anomalie>> {
        return d->liste<Anomalie>(
            QStringLiteral("de lire les anomalies du plan %1").arg(cle),
            QStringLiteral("SELECT %1 FROM anomalies WHERE plan = ? COLLATE NOCASE "
                           "ORDER BY numero COLLATE NOCASE")
                .arg(ColonnesAnomalies),
            {cle}, lireAnomalie);
    });
}

Lecture<qint32> BaseDonnees::dernierNumeroAnomalie(const QString& numeroCommune)
{
    return d->garder([&]() -> Lecture<qint32> {
        const QString operation =
            QStringLiteral("de lire les anomalies de la commune %1").arg(numeroCommune);
        if (!d->debut(operation))
            return Lecture<qint32>::echec(d->erreur);
        qint64 dernier = 0;
        if (!d->lireDernierNumero(operation, numeroCommune, dernier))
            return Lecture<qint32>::echec(d->erreur);
        return Lecture<qint32>::trouve(qint32(qMin<qint64>(dernier, Regles::Maximum32)));
    });
}

// --- writes that belong together ---

Ecriture<Anomalie> BaseDonnees::creerAnomalie(const Anomalie& modele)
{
    return d->garder([&]() -> Ecriture<Anomalie> {
        const QString operation =
            QStringLiteral("de créer une anomalie de la commune %1").arg(modele.insee);
        if (!d->debut(operation))
            return d->issue<Anomalie>(false);
        using Genre = Prive::Incertain::Genre;
        // An anomaly of this plan whose recording is not known yet: if the server holds it, it
        // is the one asked for now.
        if (d->incertain.genre == Genre::Anomalie &&
            d->incertain.plan.compare(modele.plan, Qt::CaseInsensitive) == 0) {
            const std::optional<Ecriture<Anomalie>> connue = resoudreAnomalie(operation);
            if (connue)
                return *connue;
        }
        Anomalie a = modele;
        const bool reussi = d->transaction(operation, modele.insee, [&] {
            // Read under the commune's lock, as the recording writes it: no row joins a plan
            // once its count is stored.
            bool enregistre = false;
            if (!d->parcourir(operation,
                              QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"),
                              {modele.plan}, [&](const QSqlQuery&) { enregistre = true; }))
                return false;
            if (enregistre) {
                d->etat = EtatEcriture::DejaVerifie;
                return d->echec(operation, QStringLiteral("le plan %1 est déjà enregistré.")
                                               .arg(modele.plan));
            }
            qint64 dernier = 0;
            if (!d->lireDernierNumero(operation, modele.insee, dernier))
                return false;
            const std::optional<qint32> numero = Regles::prochainNumero(dernier, 0, 0);
            if (!numero) {
                d->etat = EtatEcriture::Limite;
                return d->echec(operation, QStringLiteral("la commune a atteint le nombre maximum "
                                                          "d'anomalies (%1).")
                                               .arg(Regles::Maximum16));
            }
            a.numero = modele.insee + QLatin1Char('-') +
                       QStringLiteral("%1").arg(*numero, 5, 10, QLatin1Char('0'));
            QSqlQuery q(d->base());
            if (!d->executer(q,
                             QStringLiteral("INSERT INTO anomalies (%1) VALUES (?, ?, ?, ?, ?, ?)")
                                 .arg(ColonnesAnomalies),
                             {a.numero, texteStocke(a.commune), texteStocke(a.plan),
                              dateStockee(a.date), texteStocke(a.verificateur), texteStocke(a.insee)}))
                return d->echecRequete(operation, q);
            QSqlQuery marque(d->base());
            if (!d->executer(marque,
                             QStringLiteral("UPDATE numerotation SET dernier = ? WHERE insee = ? "
                                            "COLLATE NOCASE"),
                             {*numero, modele.insee}))
                return d->echecRequete(operation, marque);
            if (marque.numRowsAffected() > 0)
                return true;
            QSqlQuery premiere(d->base());
            if (!d->executer(premiere,
                             QStringLiteral("INSERT INTO numerotation (insee, dernier) VALUES (?, ?)"),
                             {modele.insee, *numero}))
                return d->echecRequete(operation, premiere);
            return true;
        });
        if (!reussi && d->issueInconnue) {
            d->incertain = {Genre::Anomalie, modele.insee, modele.plan, a};
            const std::optional<Ecriture<Anomalie>> connue = resoudreAnomalie(operation);
            return connue ? *connue : Ecriture<Anomalie>::echec(d->rienEnregistre(operation));
        }
        return d->issue(reussi, a);
    });
}

// The anomaly left without an answer: held by the server (done), absent (no value: it may be
// numbered again), or not known yet (a failure, still to be checked).
std::optional<Ecriture<Anomalie>> BaseDonnees::resoudreAnomalie(const QString& operation)
{
    const Anomalie a = d->incertain.anomalie;
    const Lecture<QVariant> lue = d->constater(
        operation, d->incertain.commune,
        QStringLiteral("SELECT numero FROM anomalies WHERE numero = ? COLLATE NOCASE"), {a.numero});
    if (lue.estEchec())
        return Ecriture<Anomalie>::echec(d->issueAVerifier(operation));
    d->incertain = {};
    if (lue.estAbsent())
        return std::nullopt;
    return Ecriture<Anomalie>::reussieAvecAvis(
        a, d->bienEnregistre(QStringLiteral("de l'anomalie %1").arg(a.numero)));
}

Ecriture<qint32> BaseDonnees::enregistrerPlan(const Plan& plan)
{
    return d->garder([&]() -> Ecriture<qint32> {
        const QString operation = QStringLiteral("d'enregistrer le plan %1").arg(plan.nom);
        if (!d->debut(operation))
            return d->issue<qint32>(false);
        using Genre = Prive::Incertain::Genre;
        // A recording of this plan whose outcome is not known yet: the server says first.
        if (d->incertain.genre == Genre::Plan &&
            d->incertain.plan.compare(plan.nom, Qt::CaseInsensitive) == 0) {
            const std::optional<Ecriture<qint32>> connue = resoudrePlan(operation);
            if (connue)
                return *connue;
        }
        bool dejaVerifie = false;
        qint32 comptees = 0;
        const bool reussi = d->transaction(operation, plan.commune, [&] {
            if (!d->parcourir(operation,
                              QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"),
                              {plan.nom}, [&](const QSqlQuery&) { dejaVerifie = true; }))
                return false;
            if (dejaVerifie) {
                d->etat = EtatEcriture::DejaVerifie;
                return d->echec(operation, QStringLiteral("ce plan est déjà enregistré."));
            }
            qint64 lignes = 0;
            if (!d->parcourir(operation,
                              QStringLiteral("SELECT count(*) FROM anomalies WHERE plan = ? COLLATE NOCASE"),
                              {plan.nom}, [&](const QSqlQuery& q) { lignes = q.value(0).toLongLong(); }))
                return false;
            Compteurs actuels;
            if (!d->lireCompteurs(operation, plan.commune, actuels))
                return false;
            Regles::Limite limite = Regles::Limite::Aucune;
            const std::optional<Compteurs> apres = Regles::apresEnregistrement(actuels, lignes, &limite);
            if (!apres || lignes > Regles::Maximum16) {
                d->etat = EtatEcriture::Limite;
                return d->echec(operation, QStringLiteral("un compteur de la commune %1 dépasserait "
                                                          "sa limite.")
                                               .arg(plan.commune));
            }
            QSqlQuery q(d->base());
            if (!d->executer(
                    q,
                    QStringLiteral("INSERT INTO plans (%1) VALUES (?, ?, ?, ?, ?)").arg(ColonnesPlans),
                    {plan.nom, dateStockee(plan.date), texteStocke(plan.commune),
                     texteStocke(plan.verificateur), qint32(lignes)}))
                return d->echecRequete(operation, q);
            comptees = qint32(lignes);
            QSqlQuery detention(d->base());
            if (!d->executer(detention,
                             QStringLiteral("DELETE FROM verifications WHERE plan = ? COLLATE NOCASE"),
                             {plan.nom}))
                return d->echecRequete(operation, detention);
            return d->ecrireTroisCompteurs(operation, plan.commune, *apres);
        });
        if (!reussi && d->issueInconnue) {
            d->incertain = {Genre::Plan, plan.commune, plan.nom, {}};
            const std::optional<Ecriture<qint32>> connue = resoudrePlan(operation);
            return connue ? *connue : Ecriture<qint32>::echec(d->rienEnregistre(operation));
        }
        return d->issue(reussi, comptees);
    });
}

// The plan left without an answer, as resoudreAnomalie(); its anomalies as the server counted.
std::optional<Ecriture<qint32>> BaseDonnees::resoudrePlan(const QString& operation)
{
    const QString cle = d->incertain.plan;
    const Lecture<QVariant> lue = d->constater(
        operation, d->incertain.commune,
        QStringLiteral("SELECT anomalies FROM plans WHERE nom = ? COLLATE NOCASE"), {cle});
    if (lue.estEchec())
        return Ecriture<qint32>::echec(d->issueAVerifier(operation));
    d->incertain = {};
    if (lue.estAbsent())
        return std::nullopt;
    return Ecriture<qint32>::reussieAvecAvis(valeurCompteur(*lue),
                                             d->bienEnregistre(QStringLiteral("du plan %1").arg(cle)));
}

Ecriture<> BaseDonnees::corrigerPlan(const QString& cle, const QString& numeroCommune)
{
    return d->garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("de corriger le plan %1").arg(cle);
        if (!d->debut(operation))
            return d->issue(false);
        const bool reussi = d->transaction(operation, numeroCommune, [&] {
            qint64 anomaliesPlan = -1;
            if (!d->parcourir(operation,
                              QStringLiteral("SELECT anomalies FROM plans WHERE nom = ? COLLATE NOCASE"),
                              {cle}, [&](const QSqlQuery& q) { anomaliesPlan = valeurCompteur(q.value(0)); }))
                return false;
            Compteurs actuels;
            if (!d->lireCompteurs(operation, numeroCommune, actuels))
                return false;
            QSqlQuery plans(d->base());
            if (!d->executer(plans, QStringLiteral("DELETE FROM plans WHERE nom = ? COLLATE NOCASE"),
                             {cle}))
                return d->echecRequete(operation, plans);
            if (plans.numRowsAffected() == 0)
                return d->echec(operation,
                                QStringLiteral("le plan %1 n'existe pas dans la base.").arg(cle));
            QSqlQuery anomalies(d->base());
            if (!d->executer(anomalies,
                             QStringLiteral("DELETE FROM anomalies WHERE plan = ? COLLATE NOCASE"), {cle}))
                return d->echecRequete(operation, anomalies);
            const qint64 supprimees = qMax(0, anomalies.numRowsAffected());
            // A negative count on the plan's row cannot be trusted: the counters stay as they are.
            if (anomaliesPlan < 0)
                return true;
            return d->ecrireTroisCompteurs(operation, numeroCommune,
                                           Regles::apresCorrection(actuels, supprimees, anomaliesPlan));
        });
        return d->issue(reussi);
    });
}

