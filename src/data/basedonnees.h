// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The verification database: communes (villes), verified plans (plans) and anomalies.
// Every statement binds its values. Keys and numbers match exactly, letter case ignored.
// Dates are stored as ISO yyyy-mm-dd.
// Two engines answer the same operations: a SQLite file (the default, one checker) and a
// PostgreSQL server shared by an office, chosen when `bdd` is a libpq URI (data/adresse.h).
// Every write returns an Ecriture, every read a Lecture.

#include "data/adresse.h"
#include "data/copieserveur.h"
#include "data/detention.h"
#include "data/ecriture.h"
#include "data/lecture.h"
#include "data/regles.h"
#include "data/valeurs.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

struct Instruction;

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

// What the start of a verification reads, in the transaction that takes the plan.
struct DebutVerification {
    std::optional<Commune> commune;
    Detention detention;       // this checker's hold, or the one that stands in the way
    QList<Anomalie> reprises;  // rows already stored for the plan, by number
    qint32 dernier = 0;        // highest anomaly number handed out in the commune
};

class BaseDonnees
{
public:
    BaseDonnees();
    ~BaseDonnees();
    BaseDonnees(const BaseDonnees&) = delete;
    BaseDonnees& operator=(const BaseDonnees&) = delete;

    // The address of a database (data/adresse.h), for the callers that hold a base.
    static bool estServeur(const QString& bdd) { return Adresse::estServeur(bdd); }
    static bool contientMotDePasse(const QString& bdd) { return Adresse::contientMotDePasse(bdd); }
    static QString nomAffichable(const QString& bdd) { return Adresse::nomAffichable(bdd); }
    static Ecriture<> preparerConnexion(const QString& bdd, const QString& nom)
    {
        return Adresse::preparerConnexion(bdd, nom);
    }

    // Creates the three tables: in a new file (refused when the file exists), or in a
    // server database that holds none of them yet.
    static Ecriture<> creer(const QString& chemin);
    // Checks a database without keeping it open: a readable, writable database holding
    // the three tables. The message names the file or the server and the problem, in
    // French. Vide: a server database that holds none of the tables.
    static Ecriture<> verifier(const QString& chemin);

    // Copies every row of a file database (the three tables and the kept numbers) into a
    // server database that holds no row (its tables are created when it has none), in one
    // transaction, and checks the counts before it commits. Returns the rows copied.
    static Ecriture<BilanCopie> copierVersServeur(const QString& fichier, const QString& uri);

    // Opens the database (checked as by verifier(), Vide for an empty server database).
    // Nothing is written on failure.
    Ecriture<> ouvrir(const QString& chemin);
    // Closes the base, giving back every hold it took.
    void fermer();
    bool estOuverte() const;
    QString chemin() const;

    // --- villes ---
    // Every commune, by number then name.
    Lecture<QList<Commune>> communes();
    Lecture<Commune> communeParNumero(const QString& numero);
    Lecture<Commune> communeParLibelle(const QString& libelle);
    // Adds a commune with null counters (the register sets only number and name).
    Ecriture<> ajouterCommune(const QString& numero, const QString& libelle);
    // Refused (Occupee) when plans or anomalies stand under the commune, checked in the
    // deletion's own transaction.
    Ecriture<> supprimerCommune(const QString& numero);
    // Adds, counters at 0, the communes whose number is not registered yet (nor given
    // earlier in the list), in one transaction: all of them or none. `progression` hears
    // of the rows written (written, to write). The communes added, in the order given.
    Ecriture<QList<Commune>> ajouterCommunes(
        const QList<Commune>& communes,
        const std::function<void(qsizetype, qsizetype)>& progression = {});
    // Stores the three counters.
    Ecriture<> ecrireCompteurs(const QString& numero, const Compteurs& compteurs);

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
    Ecriture<> insererAnomalie(const Anomalie& anomalie);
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
    // row is returned. Limite past the 16-bit limit; DejaVerifie when the plan is already
    // recorded.
    Ecriture<Anomalie> creerAnomalie(const Anomalie& anomalie);

    // Records the plan and drops any hold on it: its anomaly count is the number of anomaly
    // rows stored for its key, and the commune's counters grow from what is stored now
    // (Regles). Returns the anomalies counted; DejaVerifie when the key is already
    // recorded; Limite when a counter would pass its limit.
    Ecriture<qint32> enregistrerPlan(const Plan& plan);
    // Withdraws the plan and its anomaly rows and takes them out of the commune's counters
    // (Regles::apresCorrection on what is stored now). The commune must exist. With `vu`,
    // the plan as the checker was shown it: refused (Occupee) when the stored row is no
    // longer that one (withdrawn and recorded again meanwhile).
    Ecriture<> corrigerPlan(const QString& cle, const QString& numeroCommune,
                            const std::optional<Plan>& vu = std::nullopt);

    // --- holds on plans (data/detention.h), each one transaction ---
    // Takes the plan for `verificateur`, or renews this base's own hold. PlanTenu when
    // another checker still at work holds it, PlanDelaisse when its holder is gone (taken
    // over only with `reprendre`), the holder travelling with the refusal; DejaVerifie when
    // the plan is already recorded.
    Ecriture<Detention> prendrePlan(const QString& cle, const QString& verificateur,
                                    bool reprendre = false);
    // The start of a verification in one transaction: the commune `insee` (Absente when it
    // is not registered; Limite, with it, when no plan can be recorded there any more), the
    // plan's hold taken as prendrePlan() does, the rows already stored for the plan and the
    // highest number handed out in the commune.
    Ecriture<DebutVerification> commencerVerification(const QString& insee, const QString& cle,
                                                      const QString& verificateur,
                                                      bool reprendre = false);
    // Gives back this base's hold on the plan (nothing when it holds none).
    Ecriture<> libererPlan(const QString& cle);
    // On a file, renews the heartbeat of this base's holds and watches the others'; done
    // every BattementMs by the program's event loop while the base is open.
    void entretenirDetentions();
    // The computer this base runs on, as its holds and their watching see it.
    void definirPoste(const Ordinateur& poste);

    // Largest value of the 16-bit counters.
    static constexpr qint32 CompteurMaximum = Regles::Maximum16;

private:
    // The writes whose COMMIT got no answer, once the server is asked what it holds: done
    // (with a notice), absent (no value), or still not known (a failure).
    std::optional<Ecriture<Anomalie>> resoudreAnomalie(const QString& operation);
    std::optional<Ecriture<qint32>> resoudrePlan(const QString& operation);
    Lecture<QVariant> constater(const QString& operation, const Instruction& lecture);
    QString issueAVerifier(const QString& operation) const;
    QString rienEnregistre(const QString& operation) const;
    QString bienEnregistre(const QString& quoi) const;
    // Starts or stops the heartbeat as this base holds plans or not.
    void suivreDetentions();
    // The plan is no longer this base's to write (given back or recorded).
    void oublierDetention(const QString& cle);

    struct Prive;
    std::unique_ptr<Prive> d;
};
