// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A row of like controls (Bouton_0, Bouton_1…) held as one array and addressed by the
// enumeration that names its entries, so that the code says which entry it means.

#include <QObject>
#include <array>
#include <cstddef>

template<typename Entree, typename T, std::size_t N>
struct Rangee : std::array<T, N> {
    using std::array<T, N>::operator[];

    T& operator[](Entree entree) { return (*this)[static_cast<std::size_t>(entree)]; }
    const T& operator[](Entree entree) const { return (*this)[static_cast<std::size_t>(entree)]; }

    // The entry at position `i`, for the loops that wire the whole row.
    static constexpr Entree entree(std::size_t i) { return static_cast<Entree>(i); }

    // Wires the signal of every entry to one handler that receives the entry; the null
    // entries (a menu's separators) are left out.
    template<typename Signal, typename Gestionnaire>
    void relier(Signal signal, const QObject* contexte, Gestionnaire gestionnaire) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if ((*this)[i])
                QObject::connect((*this)[i], signal, contexte,
                                 [gestionnaire, i] { gestionnaire(entree(i)); });
    }
};
