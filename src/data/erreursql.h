// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The driver's own words for a failed statement, shared by every reader of a database.

#include <QString>

class QSqlError;

// The database's text, else the driver's, else "erreur inconnue".
QString texteErreurSql(const QSqlError& erreur);
