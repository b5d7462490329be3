// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which anomaly files the window lists: the kinds of file offered for the two extensions,
// and the pattern built from a commune number and a kind.

#include <QString>
#include <QStringList>

// The kinds of file, in the order of the list: one entry when the two extensions are the
// same (letter case ignored), three otherwise.
QStringList typesFichiers(const QString& extensionOuvrir, const QString& extensionImprimer);

// A file pattern: names that begin with a commune number and end with one of the
// extensions. The number and the extensions are taken literally (a "*" or "?" in them is
// a plain character); letter case is ignored, as in the file list of the desktop.
class MotifFichiers
{
public:
    // The pattern that matches no file (no commune chosen).
    static MotifFichiers aucun();
    // The pattern of the kind at `type` (position in typesFichiers()) for the commune
    // `numero` (empty: every commune). An unknown position gives aucun().
    static MotifFichiers pour(const QString& numero, int type, const QString& extensionOuvrir,
                              const QString& extensionImprimer);

    // Written as the desktop writes patterns: "35238*.pdf;35238*.doc"; aucun() is
    // "*.vwxyz".
    QString texte() const;
    bool correspond(const QString& nom) const;
    bool estAucun() const { return m_aucun; }

private:
    bool m_aucun = true;
    QString m_prefixe;
    QStringList m_suffixes; // ".pdf"
};
