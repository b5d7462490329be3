// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the report option windows turn the user's choice into: the selection formula and
// the subtitle handed to the viewer, and the dates typed in their short forms.

#include "common/saisiedate.h"
#include "reports/rapports.h"

#include <QDate>
#include <QString>
#include <optional>

// The three reports that cover all communes or one of them.
enum class ModeListe { Communes, Anomalies, Pacific };

GenreRapport genreRapport(ModeListe mode);

// A text literal of the formula language: in single quotes, a quote inside doubled, so
// that the value read back is exactly `texte`.
QString litteralFormule(const QString& texte);

// Selection of the rows of one commune: "{villes.numero} startswith '35238'".
QString formuleCommune(ModeListe mode, const QString& numero);
// "Rennes (35238)".
QString sousTitreCommune(const QString& nom, const QString& numero);
inline const QString SousTitreToutesCommunes = QStringLiteral("(Toutes les communes)");

// Plans verified between the two days, both included.
QString formulePeriode(QDate debut, QDate fin);
QString sousTitrePeriode(QDate debut, QDate fin);
inline const QString SousTitreTousPlans = QStringLiteral("(Tous les plans vérifiés)");

