// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rules on the stored values that several windows share: the form of a commune number,
// the commune counters after a recording or a correction, the next anomaly number.
// Counters are computed in 64 bits and refused past their column's limit, so no
// arithmetic on them can overflow.

#include <QString>
#include <QtGlobal>
#include <optional>

// The three counters of a commune.
struct Compteurs {
    qint32 anomalies = 0;
    qint32 nombreFolios = 0;
    qint32 foliosAnomalies = 0;

    friend bool operator==(const Compteurs&, const Compteurs&) = default;
};

namespace Regles {

// Largest value of the 16-bit counters (villes.anomalies, villes.nombrefolios, and the
// sequence number of an anomaly); foliosanomalies is a 32-bit counter.
inline constexpr qint32 Maximum16 = 32767;
inline constexpr qint32 Maximum32 = 2147483647;

// A commune number: digits only, or "2A"/"2B" (any case) followed by digits. The whole
// text is tested: a blank or a line break anywhere refuses it.
bool numeroCommuneValide(const QString& numero);

// Which counter would pass its limit.
enum class Limite { Aucune, Anomalies, NombreFolios, FoliosAnomalies };

// Counters after a plan holding `anomaliesPlan` anomaly rows is recorded: one more plan,
// one more plan with anomalies when it has any, its rows added to the anomaly count.
// Nothing when a counter would pass its limit (`limite` says which).
std::optional<Compteurs> apresEnregistrement(const Compteurs& actuels, qint64 anomaliesPlan,
                                             Limite* limite = nullptr);
// True when one more plan can still be recorded in the commune.
Limite limiteAvantVerification(const Compteurs& actuels);

// Counters after a plan is withdrawn with `anomaliesSupprimees` anomaly rows: one plan
// less, its rows taken off, one plan with anomalies less when it had any
// (`anomaliesPlan` is the plan's own count). Never below 0.
Compteurs apresCorrection(const Compteurs& actuels, qint64 anomaliesSupprimees,
                          qint64 anomaliesPlan);

// Next anomaly number of a commune: one more than the highest ever handed out there (the
// kept high mark, the commune's counter and the highest number still stored); nothing
// past the 16-bit limit.
std::optional<qint32> prochainNumero(qint64 plusHautDonne, qint64 compteurCommune,
                                     qint64 plusGrandStocke);

// Sequence number of an anomaly identifier ("35238-00013" gives 13); -1 when it has none.
qint64 sequenceAnomalie(const QString& identifiant);

} // namespace Regles
