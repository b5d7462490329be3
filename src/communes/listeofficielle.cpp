// SPDX-License-Identifier: GPL-3.0-or-later
#include "communes/listeofficielle.h"

#include "common/cp1252.h"
#include "data/basedonnees.h"
#include "data/regles.h"

#include <QFile>
#include <QLocale>
#include <QMap>
#include <QStringDecoder>

#include <algorithm>

namespace {

// 64 × 1024 × 1024 bytes, that is 64 Mo; lire refuses a larger file before reading it.
constexpr qint64 TailleMaximum = 64 * 1024 * 1024;

enum class Decoupage { Bonne, GuillemetNonFerme, GuillemetMalPlace };

// Splits one line into its fields; a quoted field keeps what lies between its quotes, ""
// giving one quote.
Decoupage decouper(QStringView ligne, QChar separateur, QList<QStringView>& champs,
                 QList<QString>& guillemets)
{
    // Both lists grow together, one entry per field: a quoted field gets a null view and its text
    // in guillemets, an unquoted one gets its view and a null QString; champ() in lireContenu
    // relies on this to choose.
    champs.clear();
    guillemets.clear();
    const qsizetype n = ligne.size();
    qsizetype i = 0;
    for (;;) {
        if (i < n && ligne[i] == u'"') {
            // The unquoted text is kept apart; the view points into it.
            QString texte;
            // Example: in `"a""b",c` the first closing quote is followed by another, so `a"` is
            // kept and the scan resumes after the pair; the next quote ends the field as `a"b`,
            // the comma follows, and `c` is read as an unquoted field.
            qsizetype j = i + 1;
            for (;;) {
                const qsizetype fin = ligne.indexOf(u'"', j);
                if (fin < 0)
                    return Decoupage::GuillemetNonFerme;
                texte += ligne.mid(j, fin - j);
                if (fin + 1 < n && ligne[fin + 1] == u'"') {
                    texte += u'"';
                    j = fin + 2;
                    continue;
                }
                i = fin + 1;
                break;
            }
            guillemets << texte;
            champs << QStringView();
            // Text such as `"a"b` is refused, because the closing quote must end the field or the
            // line.
            if (i < n && ligne[i] != separateur)
                return Decoupage::GuillemetMalPlace;
        } else {
            qsizetype fin = ligne.indexOf(separateur, i);
            if (fin < 0)
                fin = n;
            champs << ligne.mid(i, fin - i);
            guillemets << QString();
            i = fin;
        }
        // A line ending with a separator gets an empty last field: "a," yields "a" and "". An
        // empty line yields one empty field.
        if (i >= n)
            return Decoupage::Bonne;
        ++i; // the separator
    }
}

// The separator of the header: the one of "," and ";" it holds more of outside quotes.
QChar separateurDe(QStringView entete)
{
    qsizetype virgules = 0, pointsVirgules = 0;
    bool entreGuillemets = false;
    for (const QChar c : entete) {
        if (c == u'"')
            entreGuillemets = !entreGuillemets;
        else if (!entreGuillemets && c == u',')
            ++virgules;
        else if (!entreGuillemets && c == u';')
            ++pointsVirgules;
    }
    // A tie, including a header with neither character, gives a comma. An unclosed quote makes the
    // rest of the header count as quoted.
    return pointsVirgules > virgules ? QChar(u';') : QChar(u',');
}

QString nombre(qsizetype n)
{
    return QLocale(QLocale::French, QLocale::France).toString(qint64(n));
}

QString pluriel(qsizetype n, const char* singulier, const char* plurielTexte)
{
    // The words go through QLatin1String, so only unaccented words such as "champ" are passed
    // here.
    return QStringLiteral("%1 %2").arg(nombre(n), QLatin1String(n > 1 ? plurielTexte : singulier));
}

// A value of the file quoted in a reason: a field of megabytes is not copied whole.
QString cite(QStringView valeur)
{
    // A longer value keeps its first 19 characters followed by the character U+2026, 20 in all.
    constexpr qsizetype Longueur = 20;
    if (valeur.size() <= Longueur)
        return valeur.toString();
    return valeur.left(Longueur - 1).toString() + QChar(0x2026);
}

} // namespace

bool ListeOfficielle::lire(const QString& chemin)
{
    QFile fichier(chemin);
    // The previous list is cleared too, so a failed read never leaves an older list looking
    // current.
    if (!fichier.open(QIODevice::ReadOnly)) {
        m_communes.clear();
        m_ecartees.clear();
        m_erreur = QStringLiteral("Le fichier ne peut pas être lu: %1.").arg(fichier.errorString());
        return false;
    }
    // The national list is a few megabytes: a file chosen by mistake is not read whole.
    if (fichier.size() > TailleMaximum) {
        m_communes.clear();
        m_ecartees.clear();
        m_erreur = QStringLiteral("Le fichier n'est pas une liste de communes: il est bien trop "
                                  "gros (%1 Mo).")
                       .arg(fichier.size() / (1024 * 1024));
        return false;
    }
    return lireContenu(fichier.readAll());
}

bool ListeOfficielle::lireContenu(const QByteArray& contenu)
{
    m_communes.clear();
    m_ecartees.clear();
    m_erreur.clear();
    // Every read starts from an empty state; refuser clears again, so a refused file leaves no
    // partial list.
    m_codage = Codage::Utf8;
    const auto refuser = [this](const QString& raison) {
        m_communes.clear();
        m_ecartees.clear();
        m_erreur = raison;
        return false;
    };

    // A zero byte is taken as a sign of non-text content, and it is checked before any decoding.
    if (contenu.contains('\0'))
        return refuser(QStringLiteral("Le fichier n'est pas une liste de communes: ce n'est pas "
                                      "un fichier texte."));
    // The whole content is decoded at once, and hasError reports any invalid sequence anywhere in
    // it.
    QStringDecoder decodeur(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texte = decodeur(contenu);
    if (decodeur.hasError()) {
        // A file that says it is UTF-8 and is not is damaged: read otherwise, its accented
        // letters would come out as two or three wrong ones.
        if (contenu.startsWith("\xEF\xBB\xBF"))
            return refuser(QStringLiteral("Le fichier n'est pas une liste de communes: son texte "
                                          "n'est pas en UTF-8."));
        // Every byte string decodes there; accented letters are lone bytes that UTF-8 refuses.
        texte = Cp1252::decoder(contenu);
        m_codage = Codage::Windows1252;
    }
    // A leading U+FEFF character is removed so that it does not stick to the first column title.
    if (texte.startsWith(QChar(0xFEFF)))
        texte.remove(0, 1);

    // Lines and unquoted fields are views into texte, which lives until the function returns; only
    // the number, name and département are copied out as strings.
    const QStringView tout(texte);
    qsizetype debut = 0;
    int numeroLigne = 0;
    // The next line without its end; false at the end of the text.
    const auto ligneSuivante = [&](QStringView& ligne) {
        if (debut >= tout.size())
            return false;
        // Handles both "\n" and "\r\n" endings. numeroLigne counts blank lines as well, so a
        // reported number is the line's 1-based position in the file.
        qsizetype fin = tout.indexOf(u'\n', debut);
        if (fin < 0)
            fin = tout.size();
        ligne = tout.mid(debut, fin - debut);
        if (ligne.endsWith(u'\r'))
            ligne.chop(1);
        debut = fin + 1;
        ++numeroLigne;
        return true;
    };

    QStringView entete;
    bool trouve = false;
    // Blank lines before the header are skipped; the header is the first line that is not blank.
    while (!trouve && ligneSuivante(entete))
        trouve = !entete.trimmed().isEmpty();
    if (!trouve)
        return refuser(QStringLiteral("Le fichier est vide: ce n'est pas une liste de communes."));

    const QChar separateur = separateurDe(entete);
    QList<QStringView> champs;
    QList<QString> guillemets;
    const auto champ = [&](qsizetype i) -> QStringView {
        return guillemets[i].isNull() ? champs[i] : QStringView(guillemets[i]);
    };
    if (decouper(entete, separateur, champs, guillemets) != Decoupage::Bonne)
        return refuser(QStringLiteral("Le fichier n'est pas une liste de communes: sa première "
                                      "ligne n'est pas une ligne de titres de colonnes."));
    const qsizetype nombreChamps = champs.size();
    qsizetype colType = -1, colCom = -1, colDep = -1, colLibelle = -1;
    // Titles are trimmed and compared without regard to case; the first column with a given title
    // is kept. Columns may come in any order, and TYPECOM and DEP are optional.
    for (qsizetype i = 0; i < nombreChamps; ++i) {
        const QStringView nom = champ(i).trimmed();
        const auto est = [&](const char* attendu) {
            return nom.compare(QLatin1String(attendu), Qt::CaseInsensitive) == 0;
        };
        if (est("TYPECOM") && colType < 0)
            colType = i;
        else if (est("COM") && colCom < 0)
            colCom = i;
        else if (est("DEP") && colDep < 0)
            colDep = i;
        else if (est("LIBELLE") && colLibelle < 0)
            colLibelle = i;
    }
    if (colCom < 0 || colLibelle < 0) {
        const QString manque = colCom < 0 && colLibelle < 0
                                   ? QStringLiteral("les colonnes COM et LIBELLE manquent")
                                   : colCom < 0 ? QStringLiteral("la colonne COM manque")
                                                : QStringLiteral("la colonne LIBELLE manque");
        return refuser(QStringLiteral("Le fichier n'est pas une liste de communes: %1 dans sa "
                                      "ligne de titres.")
                           .arg(manque));
    }

    // The same département text shared by all its communes.
    QHash<QString, QString> departements;
    // Each département code is stored once and returned as an implicitly shared QString, so all
    // communes of a département share one buffer.
    const auto partage = [&departements](const QString& code) {
        auto it = departements.constFind(code);
        if (it == departements.cend())
            it = departements.insert(code, code);
        return *it;
    };
    // Only a capacity hint, of about one commune per 80 bytes of file.
    m_communes.reserve(contenu.size() / 80);

    QStringView ligne;
    while (ligneSuivante(ligne)) {
        if (ligne.trimmed().isEmpty())
            continue;
        const auto ecarter = [&](const QString& raison) {
            m_ecartees << LigneEcartee{numeroLigne, raison};
        };
        const Decoupage lecture = decouper(ligne, separateur, champs, guillemets);
        if (lecture == Decoupage::GuillemetNonFerme) {
            ecarter(QStringLiteral("guillemet non fermé"));
            continue;
        }
        if (lecture == Decoupage::GuillemetMalPlace) {
            ecarter(QStringLiteral("texte après un guillemet fermant"));
            continue;
        }
        // Every data line must have as many fields as the header: a line with 11 fields under a
        // 12-field header is reported as "11 champs au lieu de 12".
        if (champs.size() != nombreChamps) {
            ecarter(QStringLiteral("%1 au lieu de %2")
                        .arg(pluriel(champs.size(), "champ", "champs"), nombre(nombreChamps)));
            continue;
        }
        bool deleguee = false;
        // ARM lines are dropped silently and are not listed as discarded; COMD and COMA mark
        // delegated communes, COM an ordinary one, and any other type is discarded. Without a
        // TYPECOM column, every line counts as an ordinary commune.
        if (colType >= 0) {
            const QStringView type = champ(colType).trimmed();
            if (type.compare(QLatin1String("ARM"), Qt::CaseInsensitive) == 0)
                continue;
            if (type.compare(QLatin1String("COMD"), Qt::CaseInsensitive) == 0 ||
                type.compare(QLatin1String("COMA"), Qt::CaseInsensitive) == 0)
                deleguee = true;
            else if (type.compare(QLatin1String("COM"), Qt::CaseInsensitive) != 0) {
                ecarter(QStringLiteral("type de commune « %1 » inconnu").arg(cite(type)));
                continue;
            }
        }
        const QStringView texteNumero = champ(colCom).trimmed();
        // Text longer than 6 characters becomes a null string, which numeroAcceptable refuses by
        // its length; the reason quotes the text cut down by cite.
        const QString numero = texteNumero.size() <= 6 ? texteNumero.toString().toUpper() : QString();
        if (!numeroAcceptable(numero)) {
            ecarter(QStringLiteral("numéro de commune « %1 » non valide")
                        .arg(cite(texteNumero).toUpper()));
            continue;
        }
        const QStringView texteLibelle = champ(colLibelle).trimmed();
        if (texteLibelle.isEmpty()) {
            ecarter(QStringLiteral("commune %1 sans nom").arg(numero));
            continue;
        }
        if (texteLibelle.size() > LongueurNomMaximum) {
            ecarter(QStringLiteral("commune %1: nom de %2 caractères, %3 au plus")
                        .arg(numero, nombre(texteLibelle.size()), nombre(LongueurNomMaximum)));
            continue;
        }
        const QString libelle = texteLibelle.toString();
        QString departement;
        // The DEP value is upper-cased; when the column is missing or empty, the département comes
        // from the number.
        if (colDep >= 0)
            departement = champ(colDep).trimmed().toString().toUpper();
        if (departement.isEmpty())
            departement = departementDuNumero(numero);
        // Returns true even when every line was discarded; callers find those lines in m_ecartees.
        m_communes << CommuneOfficielle{numero, libelle, partage(departement), deleguee};
    }
    return true;
}

QList<DepartementOfficiel> ListeOfficielle::departements() const
{
    // Keyed by code, so the result is in string order of codes ("2A" after "19", "971" after
    // "95"); each commune adds to either the ordinary or the delegated count.
    QMap<QString, DepartementOfficiel> parCode;
    for (const CommuneOfficielle& c : m_communes) {
        DepartementOfficiel& d = parCode[c.departement];
        d.code = c.departement;
        ++(c.deleguee ? d.deleguees : d.communes);
    }
    return parCode.values();
}

QString ListeOfficielle::departementDe(const QString& numero) const
{
    // Trimmed and upper-cased like the stored numbers; the first matching commune gives the
    // answer.
    const QString cherche = numero.trimmed().toUpper();
    if (cherche.isEmpty())
        return {};
    for (const CommuneOfficielle& c : m_communes)
        if (c.numero == cherche)
            return c.departement;
    return departementDuNumero(cherche);
}

QString ListeOfficielle::departementDuNumero(const QString& numero)
{
    // Overseas départements and collectivities have 3 characters: 971 to 978, 984 to 989.
    const bool outreMer = numero.startsWith(QLatin1String("97")) ||
                          numero.startsWith(QLatin1String("98"));
    return numero.left(outreMer ? 3 : 2).toUpper();
}

bool ListeOfficielle::numeroAcceptable(const QString& numero)
{
    // A null string, produced by text over 6 characters, has size 0 and fails here.
    return numero.size() >= 5 && numero.size() <= 6 && Regles::numeroCommuneValide(numero);
}

// The register's keys must be upper-cased numbers as registreDe makes them, matching the
// upper-cased numbers from lireContenu. Each number is taken at most once, and any later commune
// with that number adds to doublons.
ApercuImport preparerImport(const QList<CommuneOfficielle>& communes,
                            const QSet<QString>& departements, bool avecDeleguees,
                            const QHash<QString, QString>& registre)
{
    ApercuImport apercu;
    QSet<QString> vus;
    const auto prendre = [&](const CommuneOfficielle& c) {
        if (vus.contains(c.numero)) {
            ++apercu.doublons;
            return;
        }
        vus.insert(c.numero);
        // Names are compared without regard to case or surrounding spaces, so "Saint-Denis" and
        // "saint-denis " count as the same name.
        const auto present = registre.constFind(c.numero);
        if (present == registre.cend())
            apercu.aAjouter << c;
        else if (present->trimmed().compare(c.libelle.trimmed(), Qt::CaseInsensitive) == 0)
            ++apercu.memeNom;
        else
            apercu.autreNom << NomDifferent{c.numero, *present, c.libelle};
    };
    // Communes first: a delegated commune often bears the number of its new commune.
    for (const CommuneOfficielle& c : communes)
        if (!c.deleguee && departements.contains(c.departement))
            prendre(c);
    // Delegated communes come only after all ordinary ones, so one that shares the number of a
    // chosen ordinary commune is counted in doublons rather than taken.
    if (avecDeleguees)
        for (const CommuneOfficielle& c : communes)
            if (c.deleguee && departements.contains(c.departement))
                prendre(c);
    const auto parNumero = [](const auto& a, const auto& b) { return a.numero < b.numero; };
    // Communes to add and names that differ are both sorted by number string, and communes sharing
    // a number keep the order in which they were taken.
    std::stable_sort(apercu.aAjouter.begin(), apercu.aAjouter.end(), parNumero);
    std::stable_sort(apercu.autreNom.begin(), apercu.autreNom.end(), parNumero);
    return apercu;
}

QHash<QString, QString> registreDe(const QList<Commune>& communes)
{
    QHash<QString, QString> registre;
    registre.reserve(communes.size());
    for (const Commune& c : communes)
        registre.insert(c.numero.trimmed().toUpper(), c.libelle);
    return registre;
}
