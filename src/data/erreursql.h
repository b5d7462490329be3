// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The description of a failed statement, shared by every reader of a database.

#include <QString>

class QSqlError;

// The driver's own words: the database's text, else the driver's, else "erreur inconnue".
QString motsDuPilote(const QSqlError& erreur);
// What the user reads: for the common cases (a locked database, a read-only one, a full disk,
// a missing right) a French sentence that says what happened and what to do, then the
// driver's words in brackets; the driver's words alone otherwise.
QString texteErreurSql(const QSqlError& erreur);
