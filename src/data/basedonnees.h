#pragma once
// The verification database: communes (villes), verified plans (plans) and anomalies.
// Every statement binds its values. Keys and numbers match exactly, letter case ignored.
// Dates are stored as ISO yyyy-mm-dd.

#include "data/lecture.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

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

// The three counters of a commune as they are written back.
struct Compteurs {
    qint32 anomalies = 0;
    qint32 nombreFolios = 0;
    qint32 foliosAnomalies = 0;
};

class BaseDonnees
{
public:
    BaseDonnees();
    ~BaseDonnees();
    BaseDonnees(const BaseDonnees&) = delete;
    BaseDonnees& operator=(const BaseDonnees&) = delete;

    // Creates a new database file with the three tables. False, with the reason in
    // derniereErreur(), when the file exists or cannot be written.
    static bool creer(const QString& chemin, QString* erreur = nullptr);
    // Checks a file without keeping it open: a readable, writable database holding the
    // three tables. The message names the file and the problem, in French.
    static bool verifier(const QString& chemin, QString* erreur = nullptr);

    // Opens the file (checked as by verifier()). Nothing is written on failure.
    bool ouvrir(const QString& chemin);
    void fermer();
    bool estOuverte() const;
    QString chemin() const;
    // Description of the last failure, in French.
    QString derniereErreur() const;

    // --- villes ---
    // Every commune, by number then name.
    QList<Commune> communes();
    std::optional<Commune> communeParNumero(const QString& numero);
    std::optional<Commune> communeParLibelle(const QString& libelle);
    // Adds a commune with null counters (the register sets only number and name).
    bool ajouterCommune(const QString& numero, const QString& libelle);
    bool supprimerCommune(const QString& numero);
    // Stores the plan count alone.
    bool ecrireNombreFolios(const QString& numero, qint32 nombreFolios);
    // Stores the three counters.
    bool ecrireCompteurs(const QString& numero, const Compteurs& compteurs);

    // --- plans ---
    std::optional<Plan> planParCle(const QString& cle);
    bool planExiste(const QString& cle);
    // Verified plans whose key begins with the commune number (taken literally), by key.
    QList<Plan> plansDeCommune(const QString& numeroCommune);
    // True when a plan refers to the commune (forbids deleting it).
    bool communeAPlans(const QString& numeroCommune);
    QList<Plan> plans();
    // Number of verified plans.
    Lecture<int> nombrePlans();

    // --- anomalies ---
    bool insererAnomalie(const Anomalie& anomalie);
    QList<Anomalie> anomalies();
    // Highest sequence number stored for the commune's anomalies (0 when none).
    int plusGrandNumeroAnomalie(const QString& numeroCommune);

    // --- writes that belong together, each one transaction ---
    // Inserts the plan row and writes the commune's counters.
    bool enregistrerPlan(const Plan& plan, const Compteurs& compteurs);
    // Deletes the plan and its anomalies and writes the commune's counters.
    bool corrigerPlan(const QString& cle, const QString& numeroCommune, const Compteurs& compteurs);
    // Deletes the plan and its anomalies and writes the plan count alone.
    bool corrigerPlanNombreFolios(const QString& cle, const QString& numeroCommune,
                                  qint32 nombreFolios);

    // Largest value of the 16-bit counters.
    static constexpr qint32 CompteurMaximum = 32767;

private:
    struct Prive;
    Prive* d;
};

// Reading rules: a Null value gives the empty text; a counter takes the leading number
// of its text (0 when there is none), rounded to its integer type.
QString valeurTexte(const QVariant& valeur);
qint32 valeurCompteur(const QVariant& valeur);
