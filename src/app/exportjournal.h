// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal written for spreadsheets by the reports' writers: what the journal window
// borrows for its export, which it cannot reach itself.

#include <QString>

class LectureJournal;
class QWidget;
struct FiltreJournal;

// Writes the rows `filtre` keeps, newest first, to `chemin`: a workbook for ".xlsx", a CSV
// file otherwise. Empty when done (or cancelled), else the message to show.
QString ExporterJournal(QWidget* parent, const QString& chemin, LectureJournal& lecture,
                        const FiltreJournal& filtre);
// The subtitle that says what the filter keeps.
QString SousTitreJournal(const FiltreJournal& filtre);
