// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The comparison of the plans that exist as files with the plans recorded as processed,
// for one commune. No widget here: progress and cancel go through SuiviComparaison.
//
// Two passes: every existing plan is looked for among the processed plans, then every
// processed plan among the existing plans; each plan without a counterpart gives one line.
// One side is indexed by its four-part key and the other scanned once, so the cost grows
// with n + m; the text is the same, line for line, as the plain nested scan's.

#include "data/ecriture.h"

#include <QString>
#include <QStringList>
#include <QLatin1StringView>
#include <QStringView>

namespace Comparaison {

// Line end of the result texts and of the documents made from them.
inline constexpr QLatin1StringView FinLigne{"\r\n"};
// Width of the progress bar at the end of a pass.
inline constexpr int LargeurBarre = 7000;
// Beyond this many characters (both passes together) the result is not shown in the window.
inline constexpr qint64 TailleMaximale = 63000000;

enum Passe { PlansExistants = 0, PlansTraites = 1 };

// "1 - Comparaison des plans existants par rapport aux plans traités" and its pass 2 pair.
QString titrePasse(Passe passe);
// Label shown after a plan: "TRAITEMENT EN COURS (p %): plan existant nom" (or "plan traité").
QString texteTraitement(Passe passe, int largeur, const QString& nom);
// Label shown at the end of a pass.
QString texteFinPasse(Passe passe);
// Width added to the bar per plan: 7000 divided by the number of plans, integer division.
int pas(qsizetype nombrePlans);
// Width of the bar once `faits` of `total` plans are compared: in proportion, whatever the
// number of plans (a step of 0 would leave the bar empty past 7000 plans).
int largeurApres(qsizetype faits, qsizetype total);
// Share of the bar, in percent, rounded to the nearest whole number (halves to the even one).
int pourcentage(int largeur);

// The matching rule on two lower-cased names: characters 1-2, 3-4, 5-8 and 10-12 of the
// existing plan's name against characters 1-2, 10-11, 6-9 and 3-5 of the processed plan's
// (from 1; a part that runs past the end is shorter, or empty).
bool correspondent(QStringView existant, QStringView traite);

// What the passes tell the window. Each call has an empty default, so a plain instance
// runs the comparison silently.
class SuiviComparaison
{
public:
    virtual ~SuiviComparaison() = default;
    // Bar back to 0, the pass's label in bold.
    virtual void debutPasse(Passe) {}
    // Lets the window take the user's events (a click on the cancel button).
    virtual void traiterEvenements() {}
    virtual bool annulationDemandee() { return false; }
    // After each plan: the bar's new width and the plan's name as it is shown
    // (lower-cased for an existing plan).
    virtual void planCompare(Passe, int /*largeur*/, const QString& /*nom*/) {}
    // Bar at 7000, the pass's closing label.
    virtual void finPasse(Passe) {}
};

enum class Issue {
    Terminee,
    Annulee,    // both passes discarded
    TropGrande, // more than the size limit: the document is kept
    Memoire,    // memory ran out (or a size overflowed): the document has been dropped
    Erreur      // any other error: its description and number are given
};

// The number of an error the passes did not expect, as the runtime numbers an internal error.
inline constexpr int ErreurInterne = 51;

// The result document: "DEBUT COMPARAISON", the two passes, "FIN COMPARAISON" (no line
// end after it), built as the passes go.
struct Resultat {
    Issue issue = Issue::Annulee;
    QString document; // empty unless the passes ended
    qsizetype anomalies1 = 0;
    qsizetype anomalies2 = 0;
    qsizetype longueur1 = 0; // length of each pass's text within the document
    qsizetype longueur2 = 0;
    QString erreur;          // Issue::Erreur: the error's description and number
    int numeroErreur = 0;

    QStringView passe1() const;
    QStringView passe2() const;
};

// Runs both passes. The progress calls follow the plans in list order; pass 1 lets events
// through before testing the cancel request, pass 2 tests it first. `clesExistants`, when
// given, holds for each existing plan the text its key is read from (a name that is not
// UTF-8 is shown with the replacement mark but keyed by its bytes).
Resultat comparer(const QStringList& existants, const QStringList& traites,
                  SuiviComparaison& suivi, qint64 tailleMaximale = TailleMaximale,
                  const QStringList& clesExistants = {});

// Runs both passes again, silently, and writes the result document straight to `chemin`
// as the external editor takes it (the code page, or UTF-8 behind a byte-order mark when a
// name is beyond it; a line end after it), without holding it in memory: for a result
// that memory cannot hold.
Ecriture<> ecrireDocument(const QStringList& existants, const QStringList& traites,
                          const QStringList& clesExistants, const QString& chemin);

// The plain nested scan (n × m), kept as the reference that the indexed comparison must
// match line for line. No progress, no cancel.
Resultat comparerBalayage(const QStringList& existants, const QStringList& traites);

// "DEBUT COMPARAISON", the two passes, "FIN COMPARAISON" (no line end after it).
QString document(QStringView passe1, QStringView passe2);
// The text that stands for a pass whose result is too large to be shown.
QString passeTropGrande(Passe passe);

} // namespace Comparaison
