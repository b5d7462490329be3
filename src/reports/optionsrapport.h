#pragma once
// What the report option windows turn the user's choice into: the selection formula and
// the subtitle handed to the viewer, and the dates typed in their short forms.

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

// A date typed day first: "28/02/2003", "1/2/03", "1-2-2003" or "1.2.03". A year of one or
// two digits is 2000-2029 for 0-29 and 1930-1999 for 30-99. Null for any other text and
// for a day that does not exist (31/02/2003).
std::optional<QDate> lireDateSaisie(const QString& texte);
// "dd/mm/yyyy".
QString texteDate(QDate date);
