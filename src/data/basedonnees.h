#pragma once
// The verification database: communes (villes), verified plans (plans) and anomalies.
// Every statement binds its values. Keys and numbers match exactly, letter case ignored.
// Dates are stored as ISO yyyy-mm-dd.
// Two engines answer the same operations: a SQLite file (the default, one checker) and a
// PostgreSQL server shared by an office, chosen when `bdd` is a libpq URI
// (postgresql://[user@]host[:port]/database[?param=value...]). A URI never holds a password:
// libpq finds it in ~/.pgpass, PGPASSWORD or a service file.

#include "data/ecriture.h"
#include "data/lecture.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "data/lecture.h"
#include "data/regles.h"

struct Commune {
    QString numero;
    QString libelle;
    qint16 anomalies = 0;
    qint16 nombreFolios = 0;
    qint32 foliosAnomalies = 0;
};

struct Plan {
    QString nom; // commune number + plan number
    QDate date;
    QString commune; // commune number
    QString verificateur;
    qint16 anomalies = 0;
};

struct Anomalie {
    QString numero;  // "35238-00012"
    QString commune; // commune name at the time
    QString plan;    // plan key
    QDate date;
    QString verificateur;
    QString insee; // commune number
};

// Rows copied from a file to a server.
struct BilanCopie {
    qint64 villes = 0;
    qint64 plans = 0;
    qint64 anomalies = 0;
    qint64 numerotation = 0;
};

class QSqlDatabase;

class BaseDonnees
{
public:
    BaseDonnees();
    ~BaseDonnees();
    BaseDonnees(const BaseDonnees&) = delete;
    BaseDonnees& operator=(const BaseDonnees&) = delete;

    // True when `bdd` names a PostgreSQL server (a postgresql:// or postgres:// URI).
    static bool estServeur(const QString& bdd);
    // True when a server URI carries a password (in its user part or as a parameter).
    static bool contientMotDePasse(const QString& bdd);
    // The database as it may be shown: the file's native path, or the URI without any
    // password.
    static QString nomAffichable(const QString& bdd);
    // Adds a Qt SQL connection named `nom` for a file or a server, not yet open. False,
    // with the reason, when the URI cannot be used (password, bad form, missing driver).
    static bool preparerConnexion(const QString& bdd, const QString& nom, QString* erreur);

    // Creates the three tables: in a new file (refused when the file exists), or in a
    // server database that holds none of them yet.
    static bool creer(const QString& chemin, QString* erreur = nullptr);
    // Checks a database without keeping it open: a readable, writable database holding
    // the three tables. The message names the file or the server and the problem, in
    // French. `vide` tells a server database that holds none of the tables.
    static bool verifier(const QString& chemin, QString* erreur = nullptr, bool* vide = nullptr);

    // Copies every row of a file database (the three tables and the kept numbers) into a
    // server database that holds no row (its tables are created when it has none), in one
    // transaction, and checks the counts before it commits.
    static bool copierVersServeur(const QString& fichier, const QString& uri,
                                  BilanCopie* bilan = nullptr, QString* erreur = nullptr);

    // Opens the file (checked as by verifier()). Nothing is written on failure.
    bool ouvrir(const QString& chemin);
    void fermer();
    bool estOuverte() const;
    // True when the last ouvrir() met a server database holding none of the tables.
    bool serveurVide() const;
    QString chemin() const;
    // Description of the last failure, in French.
    QString derniereErreur() const;

    // --- villes ---
    // Every commune, by number then name.
    Lecture<QList<Commune>> communes();
    Lecture<Commune> communeParNumero(const QString& numero);
    Lecture<Commune> communeParLibelle(const QString& libelle);
    // Adds a commune with null counters (the register sets only number and name).
    bool ajouterCommune(const QString& numero, const QString& libelle);
    bool supprimerCommune(const QString& numero);
    // Adds, counters at 0, the communes whose number is not registered yet (nor given
    // earlier in the list), in one transaction: all of them or none. `progression` hears
    // of the rows written (written, to write). The communes added, in the order given.
    Ecriture<QList<Commune>> ajouterCommunes(
        const QList<Commune>& communes,
        const std::function<void(qsizetype, qsizetype)>& progression = {});
    // Stores the three counters.
    bool ecrireCompteurs(const QString& numero, const Compteurs& compteurs);

    // --- plans ---
    Lecture<Plan> planParCle(const QString& cle);
    Lecture<bool> planExiste(const QString& cle);
    // Verified plans whose key begins with the commune number (taken literally), by key.
    Lecture<QList<Plan>> plansDeCommune(const QString& numeroCommune);
    // True when a plan refers to the commune (forbids deleting it).
    Lecture<bool> communeAPlans(const QString& numeroCommune);
    Lecture<QList<Plan>> plans();
    // Number of verified plans.
    Lecture<int> nombrePlans();

    // --- anomalies ---
    // Stores one anomaly row as given (its number already chosen).
    bool insererAnomalie(const Anomalie& anomalie);
    Lecture<QList<Anomalie>> anomalies();
    // Anomaly rows stored for a plan key, by number.
    Lecture<QList<Anomalie>> anomaliesDuPlan(const QString& cle);
    // Highest sequence number handed out in the commune: the kept high mark, the
    // commune's counter and the numbers still stored (0 when none).
    Lecture<qint32> dernierNumeroAnomalie(const QString& numeroCommune);

    // --- writes that belong together, each one transaction ---
    // Numbers and stores a new anomaly of the commune: the number is one more than the
    // highest ever handed out there, taken and kept in the same transaction as the row,
    // so two checkers never get the same one. `anomalie.numero` is ignored; the stored
    // row is returned. Fails past the 16-bit limit (limiteAtteinte() then says so).
    Lecture<Anomalie> creerAnomalie(const Anomalie& anomalie);

    enum class Issue { Reussi, DejaVerifie, Limite, Echec };
    // Records the plan: its anomaly count is the number of anomaly rows stored for its
    // key, and the commune's counters grow from what is stored now (Regles). DejaVerifie
    // when the key is already recorded; Limite when a counter would pass its limit.
    Issue enregistrerPlan(const Plan& plan, qint32* anomaliesComptees = nullptr);
    // Withdraws the plan and its anomaly rows and takes them out of the commune's counters
    // (Regles::apresCorrection on what is stored now). The commune must exist.
    Issue corrigerPlan(const QString& cle, const QString& numeroCommune);

    // True when the last failure was a counter or a number at its limit.
    bool limiteAtteinte() const;

    // Largest value of the 16-bit counters.
    static constexpr qint32 CompteurMaximum = Regles::Maximum16;

private:
    struct Prive;
    Prive* d;
};

// Reading rules: a Null value gives the empty text; a counter takes the leading number
// of its text (0 when there is none), rounded to its integer type.
QString valeurTexte(const QVariant& valeur);
qint32 valeurCompteur(const QVariant& valeur);
