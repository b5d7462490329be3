// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparison/listefichiers.h"

#include "common/cp1252.h"
#include "common/listedossier.h"

std::optional<MotifListe> MotifListe::lire(const QString& motif)
{
    // Blanks around the whole pattern are dropped before any check, so "  *.dwg " reads as
    // "*.dwg".
    const QString texte = motif.trimmed();
    if (texte.isEmpty() || texte.contains(QLatin1Char('/')) || texte.contains(QChar(0)))
        return std::nullopt;
    MotifListe resultat;
    resultat.m_texte = texte;
    // Pieces that are empty or only blanks add nothing: "*.dwg; ;*.dxf" gives two expressions.
    for (const QString& morceau : texte.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString joker = morceau.trimmed();
        if (joker.isEmpty())
            continue;
        // Any other pieces are still built, but accepte() returns true before looking at them.
        if (joker == QLatin1String("*") || joker == QLatin1String("*.*")) {
            resultat.m_tous = true;
            continue;
        }
        QString expression;
        // Each character other than a wildcard is escaped, so "a?.dwg" becomes a, any one
        // character, a literal dot, then dwg.
        for (const QChar c : joker) {
            if (c == QLatin1Char('*'))
                expression += QStringLiteral(".*");
            else if (c == QLatin1Char('?'))
                expression += QLatin1Char('.');
            else
                expression += QRegularExpression::escape(QString(c));
        }
        // The pattern is anchored, so the whole name must match, not just part of it.
        resultat.m_expressions << QRegularExpression(
            QRegularExpression::anchoredPattern(expression),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    }
    // A pattern such as ";;" has text but names nothing, so it is refused like an empty one.
    if (!resultat.m_tous && resultat.m_expressions.isEmpty())
        return std::nullopt;
    return resultat;
}

bool MotifListe::accepte(const QString& nomFichier) const
{
    if (m_tous)
        return true;
    return std::any_of(m_expressions.cbegin(), m_expressions.cend(),
                       [&](const QRegularExpression& e) { return e.match(nomFichier).hasMatch(); });
}

namespace ListeFichiers {

QList<NomFichier> lister(const QString& dossier, const MotifListe& motif)
{
    return listerDossier(dossier, [&motif](const QString& nom) { return motif.accepte(nom); });
}

QString texteCle(const NomFichier& nom)
{
    return nom.exact() ? nom.texte : Cp1252::decoder(nom.octets);
}

} // namespace ListeFichiers
