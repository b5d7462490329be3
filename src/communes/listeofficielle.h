// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The official list of the French communes (the "Code officiel géographique" file of the
// INSEE, v_commune_<year>.csv) read without widgets, and what importing a choice of its
// départements would do to the register.
//
// The file: a header line naming the columns, found by name in any order and letter case
// (TYPECOM, COM, DEP, LIBELLE; the others are skipped); "," or ";" between the fields;
// UTF-8 with or without its byte order mark, or windows-1252; fields quoted or not, "" standing for a quote
// inside quotes. A file that is not UTF-8 is read in the Western European code page
// (windows-1252), as a spreadsheet of that system saves it. TYPECOM COM is a commune, COMD and COMA a delegated or associated one,
// ARM (the districts of Paris, Lyon and Marseille) is left out. A row that cannot be read
// is reported with its line number and the others are kept.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

struct Commune;

struct CommuneOfficielle {
    QString numero;      // COM, in capitals
    QString libelle;     // LIBELLE, blanks around it removed
    QString departement; // DEP, or taken from the number
    bool deleguee = false; // COMD or COMA
};

struct LigneEcartee {
    int ligne = 0;  // in the file, from 1 (the header)
    QString raison; // French
};

struct DepartementOfficiel {
    QString code;
    int communes = 0;  // TYPECOM COM
    int deleguees = 0; // COMD and COMA
};

class ListeOfficielle
{
public:
    // Longer than any commune's name: such a row is not a name but a slip or an attack.
    static constexpr int LongueurNomMaximum = 200;

    enum class Codage { Utf8, Windows1252 };

    // Reads the file. False, with the reason in erreur(), when it is not such a list
    // (unreadable, empty, binary, without a COM or LIBELLE column).
    bool lire(const QString& chemin);
    bool lireContenu(const QByteArray& contenu);

    const QString& erreur() const { return m_erreur; }
    // How the text of the last file read was decoded.
    Codage codage() const { return m_codage; }
    const QList<CommuneOfficielle>& communes() const { return m_communes; }
    const QList<LigneEcartee>& ecartees() const { return m_ecartees; }
    // The départements found, in the order of their codes.
    QList<DepartementOfficiel> departements() const;
    // The département of a commune of the file, else the one its number gives.
    QString departementDe(const QString& numero) const;

    // The département a commune number gives: its first 2 characters, or 3 for 97x and 98x.
    static QString departementDuNumero(const QString& numero);
    // A number the register accepts: 5 or 6 characters passing the rule of the register.
    static bool numeroAcceptable(const QString& numero);

private:
    QString m_erreur;
    Codage m_codage = Codage::Utf8;
    QList<CommuneOfficielle> m_communes;
    QList<LigneEcartee> m_ecartees;
};

// A commune registered under the number of a commune of the file, with another name.
struct NomDifferent {
    QString numero;
    QString libelleRegistre; // kept
    QString libelleFichier;
};

struct ApercuImport {
    QList<CommuneOfficielle> aAjouter; // by number
    int memeNom = 0;                   // registered already, under the same name
    QList<NomDifferent> autreNom;      // registered already, under another name
    int doublons = 0; // rows whose number another row of the choice already gave
};

// What importing the communes of `departements` (with the delegated and associated ones or
// not) would do to a register holding `registre` (number in capitals -> name). A number
// given twice is taken once, a commune before a delegated one. Names are compared without
// the blanks around them, letter case ignored.
ApercuImport preparerImport(const QList<CommuneOfficielle>& communes,
                            const QSet<QString>& departements, bool avecDeleguees,
                            const QHash<QString, QString>& registre);

// The register of the database as preparerImport takes it.
QHash<QString, QString> registreDe(const QList<Commune>& communes);
