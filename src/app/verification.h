#pragma once
// The rules of one verification that need no window: date checks, the enabling rule of
// the selection frame, commune numbers, anomaly numbering and counters, anomaly file names.

#include <QDate>
#include <QString>

namespace Verification {

// Date of verification, checked in this order.
enum class EtatDate {
    Valide,
    Vide,      // nothing typed
    Invalide,  // not a day/month/year date
    Longueur,  // not exactly 10 characters
    Caracteres // 3rd and 6th must be "/", the others digits
};
EtatDate verifierDate(const QString& texte);
// Day/month/year as a French user types it: 1 or 2 digits for day and month, 2 or 4 for
// the year, "/", "-" or "." between them. Null when it is no date.
QDate lireDate(const QString& texte);

// Enabling rule of "Vérification" and "Correction".
bool selectionComplete(bool communeChoisie, const QString& insee, const QString& folio,
                       const QString& date, const QString& utilisateur);

// A commune number worth looking up: 5 characters at least once trimmed, and either
// "2A"/"2B" at its start or digits only.
bool numeroCommuneAcceptable(const QString& numero);

// The "00000" pattern: at least five digits.
QString formatNumero(int valeur);
// Numeric value of a text box (leading-number rule, rounded).
int valeurNumerique(const QString& texte);

// Next anomaly number of a commune: one more than the larger of its counter and the
// highest number already stored, so that a number is never handed out twice.
int prochainNumeroAnomalie(int compteurCommune, int plusGrandStocke);
// Anomaly identifier: "35238-00013".
QString identifiantAnomalie(const QString& insee, int numero);

// Anomaly file: the folder (with or without its closing separator), the identifier and
// the extension. fichierAnomalie() gives the name as built; trouverFichierAnomalie() the
// file on disk, letter case of the extension ignored, or empty when there is none.
QString fichierAnomalie(const QString& dossier, const QString& insee, const QString& numero,
                        const QString& extension);
QString trouverFichierAnomalie(const QString& dossier, const QString& insee,
                               const QString& numero, const QString& extension);

// An extension typed by the user: blanks and every point removed.
QString nettoyerExtension(const QString& saisie);

} // namespace Verification
