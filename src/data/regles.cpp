// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/regles.h"

#include <QRegularExpression>
#include <algorithm>

namespace Regles {

// Accepts "0612", "2a15" and "2B1"; refuses "2C1", "2A" with no digits after it, and the empty
// text, since at least one digit is required.
bool numeroCommuneValide(const QString& numero)
{
    // Anchored on the whole text: "$" alone would let a pasted trailing line break through.
    static const QRegularExpression motif(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+|2[ABab][0-9]+")));
    return motif.match(numero).hasMatch();
}

// The count is widened to 64 bits before adding one, so a stored 2147483647 cannot wrap; at 32767
// folios the answer is NombreFolios.
Limite limiteAvantVerification(const Compteurs& actuels)
{
    if (qint64(actuels.nombreFolios) + 1 > Maximum16)
        return Limite::NombreFolios;
    return Limite::Aucune;
}

std::optional<Compteurs> apresEnregistrement(const Compteurs& actuels, qint64 anomaliesPlan,
                                             Limite* limite)
{
    const auto refuser = [limite](Limite l) -> std::optional<Compteurs> {
        if (limite)
            *limite = l;
        return std::nullopt;
    };
    if (limite)
        *limite = Limite::Aucune;
    // Negative inputs count as 0. For example {10, 5, 3} with a plan of 4 rows gives {14, 6, 4},
    // and with 0 rows it gives {10, 6, 3}. The limits are tested in this order, so only the first
    // counter past its limit is reported.
    const qint64 plan = std::max<qint64>(0, anomaliesPlan);
    const qint64 anomalies = std::max<qint64>(0, actuels.anomalies) + plan;
    const qint64 folios = std::max<qint64>(0, actuels.nombreFolios) + 1;
    const qint64 foliosAnomalies =
        std::max<qint64>(0, actuels.foliosAnomalies) + (plan > 0 ? 1 : 0);
    if (anomalies > Maximum16)
        return refuser(Limite::Anomalies);
    if (folios > Maximum16)
        return refuser(Limite::NombreFolios);
    if (foliosAnomalies > Maximum32)
        return refuser(Limite::FoliosAnomalies);
    return Compteurs{qint32(anomalies), qint32(folios), qint32(foliosAnomalies)};
}

Compteurs apresCorrection(const Compteurs& actuels, qint64 anomaliesSupprimees,
                          qint64 anomaliesPlan)
{
    // For example {10, 5, 3} with 4 rows removed gives {6, 4, 2}. Each counter stops at 0 rather
    // than going negative.
    const qint64 supprimees = std::max<qint64>(0, anomaliesSupprimees);
    const bool avecAnomalies = supprimees > 0 || anomaliesPlan > 0;
    Compteurs c;
    c.anomalies = qint32(std::max<qint64>(0, qint64(actuels.anomalies) - supprimees));
    c.nombreFolios = qint32(std::max<qint64>(0, qint64(actuels.nombreFolios) - 1));
    c.foliosAnomalies = qint32(
        std::max<qint64>(0, qint64(actuels.foliosAnomalies) - (avecAnomalies ? 1 : 0)));
    return c;
}

std::optional<qint32> prochainNumero(qint64 plusHautDonne, qint64 compteurCommune,
                                     qint64 plusGrandStocke)
{
    // For example, marks of 40, 37 and 41 give 42, and all marks at or below 0 give 1. A result of
    // 32768 or more gives nothing.
    const qint64 suivant = std::max({qint64(0), plusHautDonne, compteurCommune, plusGrandStocke}) + 1;
    if (suivant > Maximum16)
        return std::nullopt;
    return qint32(suivant);
}

qint64 sequenceAnomalie(const QString& identifiant)
{
    const qsizetype tiret = identifiant.lastIndexOf(QLatin1Char('-'));
    if (tiret < 0)
        return -1;
    const QString chiffres = identifiant.mid(tiret + 1).trimmed();
    // More than 18 digits is refused so that toLongLong cannot overflow. "12-abc" and "12-" give
    // -1, and blanks around the digits are trimmed first.
    if (chiffres.isEmpty() || chiffres.size() > 18)
        return -1;
    for (const QChar c : chiffres)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return chiffres.toLongLong();
}

} // namespace Regles
