// SPDX-License-Identifier: GPL-3.0-or-later
// The INI file: any file, one of the program's keys written into it with any value, then
// every key read again. The key written reads back as the profile reader gives it; every
// other key keeps its value.
#include "commun.h"
#include "common/cp1252.h"
#include "settings/fichierini.h"
#include "settings/parametres.h"

#include <QStringList>

namespace
{

const char* const Cles[] = {Cle::Ville,       Cle::Gauche,   Cle::Haut,
                            Cle::Bdd,         Cle::BddPacific, Cle::Ouvrir,
                            Cle::Imprimer,    Cle::DossierComparaison,
                            Cle::TypeComparaison, Cle::DossierAnomalies,
                            Cle::Utilisateur, Cle::Anomalie, Cle::Folio,
                            Cle::Apercu, Cle::ZoomApercu};
const char* const Sections[] = {Ini::Section, "parametres", "AUTRE"};

bool memeNom(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value as the reader gives it back: one line, blanks trimmed, one pair of enclosing
// quotes stripped, at most 999 characters.
QString relu(QString valeur)
{
    valeur.replace(u'\r', u' ').replace(u'\n', u' ');
    qsizetype debut = 0, fin = valeur.size();
    auto blanc = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; };
    while (debut < fin && blanc(valeur[debut]))
        ++debut;
    while (fin > debut && blanc(valeur[fin - 1]))
        --fin;
    valeur = valeur.sliced(debut, fin - debut);
    if (valeur.size() >= 2 && (valeur.front() == u'"' || valeur.front() == u'\'') &&
        valeur.back() == valeur.front())
        valeur = valeur.sliced(1, valeur.size() - 2);
    if (valeur.size() > 999)
        valeur.truncate(valeur[998].isHighSurrogate() ? 998 : 999);
    return valeur;
}

// Names of keys the file may hold: the program's, and the first few "name=" of the file
// (each name costs two reads of the whole file).
QStringList nomsDeCles(const QByteArray& octets)
{
    QStringList noms;
    for (const char* cle : Cles)
        noms << QString::fromLatin1(cle);
    int autres = 0;
    for (const QByteArray& ligne : octets.split('\n')) {
        const qsizetype egal = ligne.indexOf('=');
        if (egal > 0 && ++autres <= 6)
            noms << QString::fromLatin1(ligne.left(egal)).trimmed();
    }
    noms.removeDuplicates();
    return noms;
}

// The file's text as UTF-8 and as the code page, case folded.
QString textePlie(const QByteArray& octets)
{
    return (QString::fromUtf8(octets) + u'\n' + Cp1252::decoder(octets)).toCaseFolded();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initialiser();
    return 0;
}

// Input: one byte choosing the key and section, the value up to the first NUL byte, then
// the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    if (taille < 1)
        return 0;
    const QByteArray donnees(reinterpret_cast<const char*>(octets), qsizetype(taille));
    const int choix = quint8(donnees.at(0));
    const QString cle = QString::fromLatin1(Cles[choix % std::size(Cles)]);
    const QString section = QString::fromLatin1(Sections[(choix / 16) % std::size(Sections)]);
    const qsizetype nul = donnees.indexOf('\0', 1);
    const QString valeur = QString::fromUtf8(donnees.mid(1, nul < 0 ? -1 : nul - 1));
    const QByteArray contenu = nul < 0 ? QByteArray() : donnees.mid(nul + 1);

    const QString chemin =
        Fuzz::fichier(QStringLiteral("planorama.ini"),
                      reinterpret_cast<const uint8_t*>(contenu.constData()), size_t(contenu.size()));
    const QStringList noms = nomsDeCles(contenu);
    // A key whose name the file's text does not hold, read in either encoding the reader
    // may choose and compared as the reader compares (case folded), reads as empty: such a
    // key is not read.
    const auto lire = [&](const QString& textePlie, const QString& nom) {
        if (!textePlie.contains(nom.trimmed().toCaseFolded()))
            return QString();
        return Ini::lireCle(chemin, section, nom);
    };
    const QString avantPlie = textePlie(contenu);
    QStringList avant;
    for (const QString& nom : noms)
        avant << lire(avantPlie, nom);

    FUZZ_VERIFIER(Ini::ecrireCle(section, cle, valeur, chemin));

    QFile ecrit(chemin);
    FUZZ_VERIFIER(ecrit.open(QIODevice::ReadOnly));
    const QString apresPlie = textePlie(ecrit.readAll());
    for (qsizetype i = 0; i < noms.size(); ++i) {
        const QString lu = lire(apresPlie, noms.at(i));
        if (memeNom(noms.at(i).trimmed(), cle))
            FUZZ_VERIFIER(lu == relu(valeur));
        else
            FUZZ_VERIFIER(lu == avant.at(i));
    }
    return 0;
}
