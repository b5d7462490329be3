// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a stored value is read, whichever program wrote it: a Null value gives the empty
// text or the null date; a counter takes the leading number of its text (0 when there is
// none), rounded half to even to its integer type; a date is stored as ISO yyyy-mm-dd,
// and other programs have left dd/mm/yyyy texts too.

#include <QDate>
#include <QString>
#include <QVariant>

QString valeurTexte(const QVariant& valeur);
qint32 valeurCompteur(const QVariant& valeur);
// A 16-bit counter: valeurCompteur() held within the range of qint16.
qint16 valeurCompteur16(const QVariant& valeur);
// The one reading of stored dates (data/dates: dateStockee); the null date for what is no
// stored date.
QDate valeurDate(const QVariant& valeur);

// The stored forms: a null text stays Null, a date is written ISO (Null when invalid).
QVariant texteStocke(const QString& texte);
QVariant dateStockee(const QDate& date);
