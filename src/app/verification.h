// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of one verification that need no window: date checks, the enabling rule of
// the selection frame, commune numbers, anomaly numbering and counters, anomaly file names.

#include "data/basedonnees.h"

#include <QDate>
#include <QString>

namespace Verification {

// Date of verification, checked in this order.
enum class EtatDate {
    Valide,
    Vide,      // nothing typed
    Invalide,  // not a day/month/year date
    Longueur,  // not exactly 10 characters
    Caracteres // 3rd and 6th must be "/", the others digits
};
EtatDate verifierDate(const QString& texte);
// Day/month/year as a French user types it: 1 or 2 digits for day and month, 2 or 4 for
// the year, "/", "-" or "." between them. Null when it is no date.
QDate lireDate(const QString& texte);

// Enabling rule of "Vérification" and "Correction".
bool selectionComplete(bool communeChoisie, const QString& insee, const QString& folio,
                       const QString& date, const QString& utilisateur);

// A commune number worth looking up: 5 characters at least once trimmed, and the one rule
// of commune numbers (Regles::numeroCommuneValide) on the trimmed text.
bool numeroCommuneAcceptable(const QString& numero);

// The "00000" pattern: at least five digits.
QString formatNumero(int valeur);
// Numeric value of a text box (leading-number rule, rounded).
int valeurNumerique(const QString& texte);

// Anomaly identifier: "35238-00013".
QString identifiantAnomalie(const QString& insee, int numero);

// Anomaly file: the folder (with or without its closing separator), the identifier and
// the extension. fichierAnomalie() gives the name as built; trouverFichierAnomalie() the
// file on disk, letter case of the extension ignored, or empty when there is none.
QString fichierAnomalie(const QString& dossier, const QString& insee, const QString& numero,
                        const QString& extension);
QString trouverFichierAnomalie(const QString& dossier, const QString& insee,
                               const QString& numero, const QString& extension);
// The file on disk, or else the name as built, which the sending reports as missing.
QString cheminAnomalie(const QString& dossier, const QString& insee, const QString& numero,
                       const QString& extension);

// The anomaly number after or before `valeur`, within 0 and the greatest counter; `valeur`
// itself when there is none (or when `valeur` is no number).
int numeroVoisin(int valeur, bool suivant);
} // namespace Verification

// The verification of one plan, from its start to its recording, without a window: the
// checks, the mode, the counters and the writes. Each step returns its outcome; the main
// window turns outcomes into messages and control states.
class VerificationEnCours
{
public:
    enum class Mode { SelectionPlan, Verification, VerificationAnomalie };

    // What the checker typed, as the fields hold it.
    struct Selection {
        QString insee;
        QString folio;
        QString date;
        QString utilisateur;
        QString libelle; // the commune chosen in the list
    };

    enum class Debut {
        Commencee,
        DateVide,
        DateInvalide,
        DateLongueur,
        DateCaracteres,
        FolioInvalide,   // fewer than 6 characters once trimmed
        CommuneInvalide, // fewer than 5 characters once trimmed
        CommuneAbsente,
        DejaVerifie,
        LimitePlans,     // the commune cannot take one more plan
        PlanTenu,        // another checker is verifying it: detenteur() says who and since when
        PlanDelaisse,    // its checker is gone: start again with `reprendre` to take it over
        Echec,           // a read failed: erreur() says why
    };
    // PlanPerdu: the plan is no longer this verification's (taken over by another checker
    // while this program looked gone); nothing was written and the verification is over.
    enum class Creation { Creee, Limite, DejaVerifie, PlanPerdu, Echec };
    enum class Enregistrement { Enregistre, DejaVerifie, Limite, PlanPerdu, Echec };

    explicit VerificationEnCours(BaseDonnees& base);

    Mode mode() const { return m_mode; }

    // Checks the selection and starts the verification. Anomaly rows already stored for
    // the plan by a verification that was cut short are carried on: anomaliesReprises()
    // counts them and the mode is then VerificationAnomalie. The plan is held for this
    // checker until it is recorded or left; a hold left by a checker who is gone is taken
    // over only with `reprendre`.
    Debut commencer(const Selection& selection, bool reprendre = false);
    // Numbers and stores one anomaly of the plan. DejaVerifie: recorded meanwhile by
    // another checker; the verification can only be left.
    Creation creerAnomalie();
    // Records the plan. On failure the verification stays open and may be left.
    Enregistrement enregistrer();
    // Back to plan selection, the plan given back; anomalies already stored stay with
    // their numbers. Back to selection even when the plan could not be given back: the
    // failure says so.
    Ecriture<> abandonner();

    // True when the plan may be left without recording it: no anomaly yet, or a recording
    // that failed.
    bool peutAbandonner() const;
    bool enregistrementEchoue() const { return m_echec; }

    QString cle() const { return m_cle; }
    QString insee() const { return m_selection.insee; }
    const Selection& selection() const { return m_selection; }
    qint32 anomaliesPlan() const { return m_anomaliesPlan; }
    qint32 anomaliesReprises() const { return m_reprises; }
    // The number shown: the last created, or the commune's last when none yet.
    qint32 numeroCourant() const { return m_numero; }
    void definirNumeroCourant(qint32 numero) { m_numero = numero; }
    // The identifier of the last anomaly created on this plan.
    QString derniereAnomalie() const { return m_derniere; }
    // Description of the last failure.
    QString erreur() const { return m_erreur; }
    // The notice that came with the last anomaly or recording done (its outcome checked on
    // the server after the connection broke); empty most of the time.
    QString avis() const { return m_avis; }
    // Who holds the plan, after PlanTenu or PlanDelaisse.
    const Detention& detenteur() const { return m_detenteur; }

private:
    void perdre();
    BaseDonnees& m_base;
    Mode m_mode = Mode::SelectionPlan;
    Selection m_selection;
    QString m_cle;
    qint32 m_anomaliesPlan = 0;
    qint32 m_reprises = 0;
    qint32 m_numero = 0;
    QString m_derniere;
    bool m_echec = false;
    QString m_erreur;
    QString m_avis;
    Detention m_detenteur;
};
