// SPDX-License-Identifier: GPL-3.0-or-later
#include "anomalies/filtre.h"

namespace {
// Extensions compare without regard to letter case, so "PDF" and "pdf" count as one kind and get
// one entry in the list of kinds.
bool memeExtension(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

// With two different extensions the printing one comes first in the combined entry. For example,
// opening "pdf" and printing "doc" give "Tous les fichiers d'anomalies (*.doc;*.pdf)", then the
// opening entry, then the printing entry.
QStringList typesFichiers(const QString& extensionOuvrir, const QString& extensionImprimer)
{
    const QString& o = extensionOuvrir;
    const QString& p = extensionImprimer;
    if (memeExtension(o, p))
        return {QStringLiteral("Tous les fichiers d'anomalies (*.") + o + QLatin1Char(')')};
    return {QStringLiteral("Tous les fichiers d'anomalies (*.") + p + QStringLiteral(";*.") + o +
                QLatin1Char(')'),
            QStringLiteral("Fichier d'anomalies [ouverture (*.") + o + QStringLiteral(")]"),
            QStringLiteral("Fichier d'anomalies [impression (*.") + p + QStringLiteral(")]")};
}

MotifFichiers MotifFichiers::aucun()
{
    return MotifFichiers();
}

MotifFichiers MotifFichiers::pour(const QString& numero, int type, const QString& extensionOuvrir,
                                  const QString& extensionImprimer)
{
    QStringList extensions;
    // Positions follow typesFichiers(). With one shared extension only position 0 exists.
    // Otherwise 0 is both kinds, 1 is opening and 2 is printing. Any other position leaves the
    // list empty, so the pattern stays aucun().
    if (memeExtension(extensionOuvrir, extensionImprimer)) {
        if (type == 0)
            extensions = {extensionOuvrir};
    } else if (type == 0) {
        extensions = {extensionImprimer, extensionOuvrir};
    } else if (type == 1) {
        extensions = {extensionOuvrir};
    } else if (type == 2) {
        extensions = {extensionImprimer};
    }
    MotifFichiers motif;
    if (extensions.isEmpty())
        return motif;
    motif.m_aucun = false;
    motif.m_prefixe = numero;
    for (const QString& extension : extensions)
        motif.m_suffixes << QLatin1Char('.') + extension;
    return motif;
}

QString MotifFichiers::texte() const
{
    if (m_aucun)
        return QStringLiteral("*.vwxyz");
    QStringList parties;
    for (const QString& suffixe : m_suffixes)
        parties << m_prefixe + QLatin1Char('*') + suffixe;
    return parties.join(QLatin1Char(';'));
}

bool MotifFichiers::correspond(const QString& nom) const
{
    // An empty prefix matches any name, which gives the every-commune pattern.
    if (m_aucun || !nom.startsWith(m_prefixe, Qt::CaseInsensitive))
        return false;
    for (const QString& suffixe : m_suffixes) {
        // The "*" between them may be empty, but the two parts never overlap.
        if (nom.size() >= m_prefixe.size() + suffixe.size() &&
            nom.endsWith(suffixe, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
