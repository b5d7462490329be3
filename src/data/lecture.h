// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The answer of a read: the value, "absent" (the row is not there), or a failure with its
// description. A caller never takes a failed read for a missing row.

#include <QString>
#include <utility>

template <typename T>
class [[nodiscard]] Lecture
{
public:
    enum class Etat { Trouve, Absent, Echec };

    static Lecture trouve(T valeur) { return Lecture(Etat::Trouve, std::move(valeur), {}); }
    static Lecture absent() { return Lecture(Etat::Absent, T{}, {}); }
    static Lecture echec(QString erreur) { return Lecture(Etat::Echec, T{}, std::move(erreur)); }

    Etat etat() const { return m_etat; }
    bool estTrouve() const { return m_etat == Etat::Trouve; }
    bool estAbsent() const { return m_etat == Etat::Absent; }
    bool estEchec() const { return m_etat == Etat::Echec; }
    // True when the read went through, whether the row was there or not.
    bool reussie() const { return m_etat != Etat::Echec; }

    const T& valeur() const& { return m_valeur; }
    T& valeur() & { return m_valeur; }
    // From a temporary the value is moved out, so `for (x : lire().valeur())` is safe.
    T valeur() && { return std::move(m_valeur); }
    const T* operator->() const { return &m_valeur; }
    const T& operator*() const { return m_valeur; }
    // Description of the failure, in French; empty otherwise.
    const QString& erreur() const { return m_erreur; }

private:
    Lecture(Etat etat, T valeur, QString erreur)
        : m_etat(etat)
        , m_valeur(std::move(valeur))
        , m_erreur(std::move(erreur))
    {
    }

    Etat m_etat;
    T m_valeur;
    QString m_erreur;
};
