// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The answer of a write: done, refused by a rule (nothing written), or failed, with the
// description of what went wrong. Every write of the program returns one, so a caller
// never has to ask an object for its last error after the fact, and a refusal by rule
// (a counter at its limit, a plan already recorded) is never taken for a failure.
// A write that hands back what it stored (the numbered anomaly, the rows copied) carries
// it as its value. A write done may carry a notice the user must read (its outcome was
// checked on the server after the connection broke).

#include <QString>
#include <utility>

struct Rien {
};

enum class EtatEcriture {
    Reussie,
    DejaVerifie, // the plan is already recorded
    Limite,      // a counter or a number would pass its limit
    Vide,        // the server database holds none of the program's tables yet
    PlanTenu,    // another checker, still at work, holds the plan
    PlanDelaisse, // the plan's holder is gone: it may be taken over
    Absente,     // the row the write needs is not there
    Occupee,     // rows still refer to it: a commune under which plans or anomalies stand
    Echec,
};

template <typename T = Rien>
class [[nodiscard]] Ecriture
{
public:
    using Etat = EtatEcriture;

    static Ecriture reussie(T valeur = T{}) { return Ecriture(Etat::Reussie, std::move(valeur), {}); }
    static Ecriture reussieAvecAvis(T valeur, QString avis)
    {
        Ecriture e(Etat::Reussie, std::move(valeur), {});
        e.m_avis = std::move(avis);
        return e;
    }
    static Ecriture echec(QString erreur) { return Ecriture(Etat::Echec, T{}, std::move(erreur)); }
    static Ecriture refus(Etat etat, QString erreur = {}) { return Ecriture(etat, T{}, std::move(erreur)); }
    // A refusal that tells what stood in the way (the checker holding a plan).
    static Ecriture refus(Etat etat, QString erreur, T valeur)
    {
        return Ecriture(etat, std::move(valeur), std::move(erreur));
    }
    // The same outcome and description, for a write of another value type.
    template <typename U>
    static Ecriture depuis(const Ecriture<U>& autre)
    {
        return Ecriture(autre.etat(), T{}, autre.erreur());
    }

    Etat etat() const { return m_etat; }
    bool estReussie() const { return m_etat == Etat::Reussie; }
    bool estEchec() const { return m_etat == Etat::Echec; }
    explicit operator bool() const { return estReussie(); }

    const T& valeur() const& { return m_valeur; }
    T valeur() && { return std::move(m_valeur); }
    const T* operator->() const { return &m_valeur; }
    const T& operator*() const { return m_valeur; }
    // Description of the failure or refusal, in French; empty when the write was done.
    const QString& erreur() const { return m_erreur; }
    // The notice that goes with a write done; empty most of the time.
    const QString& avis() const { return m_avis; }

private:
    Ecriture(Etat etat, T valeur, QString erreur)
        : m_etat(etat)
        , m_valeur(std::move(valeur))
        , m_erreur(std::move(erreur))
    {
    }

    Etat m_etat;
    T m_valeur;
    QString m_erreur;
    QString m_avis;
};
