// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to a database of the program, a SQLite file or a PostgreSQL server. Every
// connection of the program is made and used through this class: its name, its thread on a
// server (data/filserveur.h: every wait there is bounded and answerable), opening and
// reopening, the dialect's case-blind comparisons, and one transaction with its retries and
// the check of a COMMIT that got no answer.
//
// On a server, statements go to libpq directly: a bound statement is one round trip (Qt's
// driver spends three: PREPARE, EXECUTE, DEALLOCATE), and a batch of statements goes out in
// one, pipelined. A transaction sends BEGIN and its lock with its first reads, and its
// writes with the COMMIT.

#include "data/ecriture.h"
#include "data/filserveur.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <type_traits>

// A statement and its values, bound in order ("?" in the text).
struct Instruction {
    QString texte;
    QVariantList valeurs;
};

// What a statement gave back.
struct ReponseSql {
    QList<QVariantList> lignes;
    qint64 touchees = 0; // rows written
    QSqlError erreur;
    bool reussi = false;
};

class Connexion;

// The statements of one transaction (Connexion::transaction).
class Transaction
{
public:
    // Runs a batch now, the transaction's start and lock sent with the first one; false on
    // a failure, told by the connection.
    bool lire(const QString& operation, const QList<Instruction>& lot, QList<ReponseSql>& resultats);
    // A statement sent with the COMMIT, once the work says it is done.
    void ecrire(const QString& texte, const QVariantList& valeurs = {});

private:
    friend class Connexion;
    explicit Transaction(Connexion& c) : m_c(c) {}
    Connexion& m_c;
    QList<Instruction> m_debut;     // not sent yet
    QList<Instruction> m_ecritures; // sent with the COMMIT
    bool m_commencee = false;       // BEGIN went out
};

class Connexion
{
public:
    Connexion();
    ~Connexion();
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;

    enum class Ouverture {
        Travail,      // checked, with the settings and tables the program's writes need
        Verification, // checked only (data/schema.h); Vide for an empty server database
        Brute,        // connected only, for the caller to check
        LectureSeule, // read only: a file opened so, a server in read-only transactions
    };
    Ecriture<> ouvrir(const QString& cible, Ouverture ouverture = Ouverture::Travail);
    // Closes, running `avant` first on the open connection.
    void fermer(const std::function<void()>& avant = {});
    bool estOuverte() const { return !m_nom.isEmpty() || m_perdue; }
    bool estServeur() const { return m_serveur; }
    QString cible() const { return m_cible; }
    QString affiche() const { return m_affiche; }
    // Qt's handle on the connection, for readers that stream rows (inside garder()).
    QSqlDatabase base() const { return QSqlDatabase::database(m_nom, false); }

    // A name no other connection of the process uses.
    static QString nouveauNom();
    // Removes a connection once no handle on it is left.
    static void retirer(const QString& nom);

    // Runs `corps`: on a server in the connection's thread, this one waiting without
    // freezing; directly on a file. A call made while a wait is under way is refused.
    template <typename Corps>
    auto garder(Corps corps) -> decltype(corps());
    // True when the user gave up the last wait.
    bool abandonne() const { return m_fil.abandonne(); }

    // --- the dialect ---
    // The statement for the engine: "x = ? COLLATE NOCASE" and "ORDER BY x COLLATE NOCASE"
    // become comparisons of lower() on a server, served by its indexes.
    QString sql(const QString& texte) const;
    // The case-blind equality of a column and a bound value.
    QString egal(const QString& colonne) const;

    // --- statements (inside garder()) ---
    // Starts an operation: clears the last failure, reopens a lost connection; false when
    // the base cannot be used.
    bool debut(const QString& operation);
    // One statement; a failure is recorded.
    bool executer(const QString& operation, const Instruction& instruction, ReponseSql& resultat);
    // Statements sent together; stops at the first failure (recorded).
    bool lot(const QString& operation, const QList<Instruction>& instructions,
             QList<ReponseSql>& resultats);
    // Rows of a query.
    bool lignes(const QString& operation, const Instruction& instruction, QList<QVariantList>& lignes);

    // Runs `travail` in one transaction that serialises the writes of the key `cle` (a file
    // takes its write lock at once; a server the key's lock; no key: none), rolled back
    // when it fails. A server's serialisation failure or deadlock is tried again, twice.
    // After a COMMIT that got no answer, issueInconnue() is true.
    bool transaction(const QString& operation, const QString& cle,
                     const std::function<bool(Transaction&)>& travail);
    bool issueInconnue() const { return m_issueInconnue; }
    // True inside transaction(): what the event loop runs meanwhile must not use it.
    bool enTransaction() const { return m_enTransaction; }

    // The last failure: its French description, its kind when refused by a rule, the
    // driver's code and words.
    const QString& erreur() const { return m_erreur; }
    EtatEcriture etat() const { return m_etat; }
    void refuser(EtatEcriture etat) { m_etat = etat; }
    // Records a failure: "Impossible <operation>: <detail>"; returns false.
    bool echec(const QString& operation, const QString& detail);
    // Records the failure of a statement; returns false.
    bool echecRequete(const QString& operation, const QSqlError& erreur);
    // After a failure: a connection that no longer answers is told as lost, and the next
    // operation opens a new one.
    void verifierConnexion(const QString& operation);
    // The failure told for an operation given up during a wait.
    QString abandon(const QString& operation) const;

    // Statements on any Qt connection (the checks made before a connection is kept).
    static QList<ReponseSql> executerSur(QSqlDatabase& base, const QList<Instruction>& lot);
    // On a file: takes the write lock and gives it back at once; the failure, if any.
    static QSqlError essayerVerrouEcriture(QSqlDatabase& base);

private:
    friend class Transaction;
    Ecriture<> connecter(const QString& cible);
    bool reconnecter(const QString& operation);
    void noterProcessus(const ReponseSql& processus);
    bool essayer(const QString& operation, const QString& cle,
                 const std::function<bool(Transaction&)>& travail);
    void annuler();

    FilServeur m_fil;
    QString m_nom; // empty while closed
    QString m_cible;
    QString m_affiche;
    bool m_serveur = false;
    Ouverture m_ouverture = Ouverture::Travail;
    bool m_perdue = false;
    bool m_enTransaction = false;
    bool m_commitEnvoye = false;
    bool m_issueInconnue = false;
    QString m_erreur;
    EtatEcriture m_etat = EtatEcriture::Echec;
    QString m_code;
    QString m_motsPilote;
    QVariant m_processus, m_debutProcessus; // the server process of the connection
};

template <typename Corps>
auto Connexion::garder(Corps corps) -> decltype(corps())
{
    using Rendu = decltype(corps());
    if (!m_serveur || m_fil.dansLeFil())
        return corps();
    if (m_fil.occupe()) {
        if constexpr (std::is_void_v<Rendu>)
            return;
        else
            return Rendu::echec(QStringLiteral("Impossible pour le moment: PLANORAMA attend "
                                                  "encore la réponse du serveur %1.")
                                       .arg(m_affiche));
    }
    if constexpr (std::is_void_v<Rendu>) {
        m_fil.executer(corps, m_affiche);
    } else {
        std::optional<Rendu> resultat;
        m_fil.executer([&] { resultat.emplace(corps()); }, m_affiche);
        return std::move(*resultat);
    }
}
