// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal window: every change of the database, newest first, filtered by a period, a
// checker, a commune and an action, read a page at a time; what it shows exported to a
// workbook or a CSV file.

#include "common/rangee.h"
#include "data/journal.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

struct Contexte;
class ModeleJournal;
class QLineEdit;
class QPushButton;

namespace Ui {
class frmJournal;
}

// The calendar buttons beside the two days of the period.
enum class BoutonPeriode { Debut = 0, Fin = 1 };

class frmJournal : public QDialog
{
    Q_OBJECT

public:
    // The calendar belongs to another window: the opener lends it (the button pressed; the
    // day picked as "dd/mm/yyyy", or nothing). Without it the buttons are disabled.
    using ChoixDate = std::function<QString(QWidget* bouton)>;
    // The writers belong to the reports: the opener lends them. Writes the rows the filter
    // keeps to `chemin` (.xlsx or .csv); empty when done, else the message to show.
    using Exportation = std::function<QString(QWidget* parent, const QString& chemin,
                                              LectureJournal& lecture, const FiltreJournal& filtre)>;

    // Opens on the whole journal, its first page already read (a failed read has shown its
    // message and leaves the list empty).
    frmJournal(Contexte& contexte, ChoixDate choisirDate, Exportation exporter,
               QWidget* parent = nullptr);
    ~frmJournal() override;

    // Reads the rows the filter typed keeps. False when a message has said why not.
    bool actualiser();
    const FiltreJournal& filtre() const { return m_filtre; }
    ModeleJournal& modele() const { return *m_modele; }

    static constexpr const char* PageAide = "journal.htm";

private:
    // The filter of the controls; nothing when a date typed is refused (said to the user).
    std::optional<FiltreJournal> lireFiltre();
    void demanderDate(BoutonPeriode bouton);
    void remplirVerificateurs();
    void montrerDetails();
    void exporter();

    const std::unique_ptr<Ui::frmJournal> ui;
    Contexte& m_contexte;
    ChoixDate m_choisirDate;
    Exportation m_exporter;
    Rangee<BoutonPeriode, QPushButton*, 2> cmdCalendrier{};
    LectureJournal m_lecture;
    bool m_ouverte = false;
    ModeleJournal* m_modele;
    FiltreJournal m_filtre;
};
