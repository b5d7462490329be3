// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/fichierini.h"

#include "common/enregistrement.h"
#include "common/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace Ini {

namespace {

constexpr qsizetype LongueurMax = 999; // the profile reader's buffer of 1000, less its NUL
constexpr char Bom[] = "\xEF\xBB\xBF";
const QString FinDeLigne = QStringLiteral("\r\n");

bool estBlanc(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r';
}

QStringView rogner(QStringView texte)
{
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && estBlanc(texte[debut]))
        ++debut;
    while (fin > debut && estBlanc(texte[fin - 1]))
        --fin;
    return texte.sliced(debut, fin - debut);
}

bool memeNom(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the text: its content [debut, fin) without the line end, the next line at suivante.
struct Ligne {
    qsizetype debut = 0;
    qsizetype fin = 0;
    qsizetype suivante = 0;
};

// Walks the lines once; each call gives the next line, false at the end of the text.
class Lignes
{
public:
    explicit Lignes(QStringView texte) : m_texte(texte) {}
    bool suivante(Ligne& ligne)
    {
        if (m_position >= m_texte.size())
            return false;
        ligne.debut = m_position;
        const qsizetype saut = m_texte.indexOf(u'\n', m_position);
        if (saut < 0) {
            ligne.fin = ligne.suivante = m_texte.size();
        } else {
            ligne.fin = (saut > m_position && m_texte[saut - 1] == u'\r') ? saut - 1 : saut;
            ligne.suivante = saut + 1;
        }
        m_position = ligne.suivante;
        return true;
    }

private:
    QStringView m_texte;
    qsizetype m_position = 0;
};

enum class Genre { Vide, Commentaire, Section, Cle };

struct Analyse {
    Genre genre = Genre::Vide;
    QStringView nom;    // section or key name, blanks trimmed
    QStringView valeur; // value of a key, blanks trimmed
};

// A line is "[section]", ";comment", blank, or "key=value" (split at the first "=");
// a line without "=" is a key without value, as the Windows profile reader has it.
Analyse analyser(QStringView contenu)
{
    const QStringView ligne = rogner(contenu);
    if (ligne.isEmpty())
        return {};
    if (ligne.front() == u';')
        return {Genre::Commentaire, {}, {}};
    if (ligne.front() == u'[') {
        const qsizetype fermeture = ligne.lastIndexOf(u']');
        if (fermeture > 0)
            return {Genre::Section, rogner(ligne.sliced(1, fermeture - 1)), {}};
    }
    const qsizetype egal = ligne.indexOf(u'=');
    if (egal < 0)
        return {Genre::Cle, ligne, {}};
    return {Genre::Cle, rogner(ligne.first(egal)), rogner(ligne.sliced(egal + 1))};
}

// How a file was read, so that a write gives it back in the same form.
enum class Forme {
    Cp1252,   // or UTF-8 behind a byte-order mark, by the rule of encoderFichier
    Utf8Nu,   // UTF-8 without a byte-order mark, as editors of other systems save it
};

struct Contenu {
    QString texte;
    Forme forme = Forme::Cp1252;
};

// True for bytes that are well-formed UTF-8 (no overlong form, no surrogate, nothing past
// U+10FFFF) holding at least one multi-byte sequence. A windows-1252 text with accents
// almost never passes: an accented letter alone is a lone lead or continuation byte.
bool utf8Multioctet(QByteArrayView octets)
{
    bool multioctet = false;
    const qsizetype n = octets.size();
    for (qsizetype i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(octets[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int suite = 0;
        unsigned char min = 0x80;
        unsigned char max = 0xBF; // bounds of the byte after the lead byte
        if (c >= 0xC2 && c <= 0xDF) {
            suite = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            suite = 2;
            if (c == 0xE0)
                min = 0xA0; // overlong
            else if (c == 0xED)
                max = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            suite = 3;
            if (c == 0xF0)
                min = 0x90; // overlong
            else if (c == 0xF4)
                max = 0x8F; // past U+10FFFF
        } else {
            return false;
        }
        if (i + suite >= n)
            return false;
        for (int k = 1; k <= suite; ++k) {
            const auto s = static_cast<unsigned char>(octets[i + k]);
            if (s < (k == 1 ? min : 0x80) || s > (k == 1 ? max : 0xBF))
                return false;
        }
        multioctet = true;
        i += suite + 1;
    }
    return multioctet;
}

// A file that begins with the UTF-8 byte-order mark is UTF-8; so is a file whose bytes are
// well-formed UTF-8 with at least one multi-byte sequence; any other is windows-1252.
Contenu decoderFichier(const QByteArray& octets)
{
    if (octets.startsWith(Bom))
        return {QString::fromUtf8(QByteArrayView(octets).sliced(3)), Forme::Cp1252};
    if (utf8Multioctet(octets))
        return {QString::fromUtf8(octets), Forme::Utf8Nu};
    return {Cp1252::decoder(octets), Forme::Cp1252};
}

// A file read as UTF-8 without a mark stays so. Otherwise windows-1252 when the whole
// text fits in it, else UTF-8 behind a byte-order mark.
QByteArray encoderFichier(const QString& texte, Forme forme = Forme::Cp1252)
{
    if (forme == Forme::Utf8Nu)
        return texte.toUtf8();
    if (auto octets = Cp1252::encoder(texte); octets && !octets->startsWith(Bom))
        return *octets;
    return QByteArray(Bom) + texte.toUtf8();
}

// Read-only as Windows means it: no write permission, or no write bit at all (which
// also stops the super-user, as the read-only attribute stops an administrator).
bool ecrivable(const QFileInfo& info)
{
    constexpr auto BitsEcriture = QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                  | QFileDevice::WriteOther; // the mode bits, whoever asks
    return info.isFile() && info.isWritable() && (info.permissions() & BitsEcriture);
}

// Writes the whole file through a temporary file renamed over it, so that a crash never
// leaves half a file. In a folder that cannot hold the temporary file, the file is
// written directly, as the Windows profile writer would.
Ecriture<> lectureSeule(const QString& chemin)
{
    return Ecriture<>::echec(QStringLiteral("Le fichier %1 est en lecture seule.")
                                 .arg(QDir::toNativeSeparators(chemin)));
}

Ecriture<> ecrireFichier(const QString& chemin, const QByteArray& octets)
{
    const QFileInfo info(chemin);
    if (info.exists() && !ecrivable(info))
        return lectureSeule(chemin);
    const auto echec = [&](const QString& raison) {
        return Ecriture<>::echec(QStringLiteral("Le fichier %1 ne peut pas être écrit: %2")
                                     .arg(QDir::toNativeSeparators(chemin), raison));
    };
    QSaveFile fichier(chemin);
    fichier.setDirectWriteFallback(true);
    if (!fichier.open(QIODevice::WriteOnly))
        return echec(raisonEcriture(fichier));
    if (fichier.write(octets) != octets.size()) {
        const QString raison = raisonEcriture(fichier);
        fichier.cancelWriting();
        return echec(raison);
    }
    return terminerEcriture(fichier);
}

QString valeurLue(QStringView valeur)
{
    if (valeur.size() >= 2 && (valeur.front() == u'"' || valeur.front() == u'\'')
        && valeur.back() == valeur.front())
        valeur = valeur.sliced(1, valeur.size() - 2);
    if (valeur.size() > LongueurMax) {
        qsizetype longueur = LongueurMax;
        if (valeur[longueur - 1].isHighSurrogate())
            --longueur; // never half a character
        valeur = valeur.first(longueur);
    }
    return valeur.toString();
}

// The text with the key set: replaced in place, or appended after the last non-blank line
// of its section, or in a new section at the end.
QString avecCle(const QString& texte, QStringView section, QStringView cle, const QString& valeur)
{
    Lignes lignes(texte);
    Ligne ligne;
    bool dansSection = false;
    bool sectionTrouvee = false;
    qsizetype insertion = 0;
    while (lignes.suivante(ligne)) {
        const Analyse analyse = analyser(QStringView(texte).sliced(ligne.debut, ligne.fin - ligne.debut));
        if (analyse.genre == Genre::Section) {
            if (dansSection)
                break;
            if (!sectionTrouvee && memeNom(analyse.nom, section)) {
                dansSection = sectionTrouvee = true;
                insertion = ligne.suivante;
            }
            continue;
        }
        if (!dansSection)
            continue;
        if (analyse.genre == Genre::Cle && memeNom(analyse.nom, cle)) {
            // The key keeps its spelling and indentation; the line keeps its line end.
            const qsizetype debutNom = analyse.nom.data() - texte.constData();
            QString resultat;
            resultat.reserve(texte.size() + valeur.size());
            resultat.append(QStringView(texte).first(debutNom)).append(analyse.nom).append(u'=');
            resultat.append(valeur).append(QStringView(texte).sliced(ligne.fin));
            return resultat;
        }
        if (analyse.genre != Genre::Vide)
            insertion = ligne.suivante;
    }

    QString nouvelleLigne = cle.toString();
    nouvelleLigne.append(u'=').append(valeur).append(FinDeLigne);
    if (sectionTrouvee) {
        QString resultat;
        resultat.reserve(texte.size() + nouvelleLigne.size() + 2);
        resultat.append(QStringView(texte).first(insertion));
        if (texte[insertion - 1] != u'\n')
            resultat.append(FinDeLigne); // the section's last line ended the file without a line end
        resultat.append(nouvelleLigne).append(QStringView(texte).sliced(insertion));
        return resultat;
    }

    QString resultat = texte;
    if (!resultat.isEmpty()) {
        if (!resultat.endsWith(u'\n'))
            resultat += FinDeLigne;
        // A blank line before the new section, unless the file already ends with one.
        const QStringView sansFin = QStringView(resultat).chopped(1);
        const QStringView derniere = sansFin.sliced(sansFin.lastIndexOf(u'\n') + 1);
        if (!rogner(derniere).isEmpty())
            resultat += FinDeLigne;
    }
    resultat.append(u'[').append(section).append(u']').append(FinDeLigne).append(nouvelleLigne);
    return resultat;
}

QString demiDifference(int ecran, int fenetre)
{
    const qint64 difference = qint64(ecran) - fenetre;
    if (difference % 2 == 0)
        return QString::number(difference / 2);
    return QString::number(difference / 2.0, 'f', 1);
}

bool estChiffre(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString lireCle(const QString& chemin, const QString& section, const QString& cle)
{
    const QStringView nomSection = rogner(section);
    const QStringView nomCle = rogner(cle);
    if (nomSection.isEmpty() || nomCle.isEmpty())
        return {};
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    const QString texte = decoderFichier(fichier.readAll()).texte;

    Lignes lignes(texte);
    Ligne ligne;
    bool dansSection = false;
    while (lignes.suivante(ligne)) {
        const Analyse analyse = analyser(QStringView(texte).sliced(ligne.debut, ligne.fin - ligne.debut));
        if (analyse.genre == Genre::Section) {
            if (dansSection)
                return {}; // only the first section of that name counts
            dansSection = memeNom(analyse.nom, nomSection);
        } else if (dansSection && analyse.genre == Genre::Cle && memeNom(analyse.nom, nomCle)) {
            return valeurLue(analyse.valeur);
        }
    }
    return {};
}

Ecriture<> ecrireCle(const QString& section, const QString& cle, const QString& valeur,
                     const QString& chemin)
{
    return ecrireCles(section, {{cle, valeur}}, chemin);
}

Ecriture<> ecrireCles(const QString& section, const QList<QPair<QString, QString>>& cles,
                      const QString& chemin)
{
    const QStringView nomSection = rogner(section);
    if (nomSection.isEmpty())
        return Ecriture<>::echec(QStringLiteral("Le nom de la section est vide."));
    for (const auto& cle : cles)
        if (rogner(cle.first).isEmpty())
            return Ecriture<>::echec(QStringLiteral("Le nom d'une clé est vide."));

    Contenu contenu;
    const QFileInfo info(chemin);
    if (info.exists()) {
        if (!ecrivable(info))
            return lectureSeule(chemin);
        QFile fichier(chemin);
        const auto illisible = [&] {
            return Ecriture<>::echec(QStringLiteral("Le fichier %1 ne peut pas être lu: %2")
                                         .arg(QDir::toNativeSeparators(chemin), fichier.errorString()));
        };
        if (!fichier.open(QIODevice::ReadOnly))
            return illisible();
        const QByteArray octets = fichier.readAll();
        if (fichier.error() != QFileDevice::NoError)
            return illisible();
        contenu = decoderFichier(octets);
    }
    for (const auto& [cle, valeur] : cles) {
        // A value is one line: a line break in it would start another key.
        QString uneLigne = valeur;
        uneLigne.replace(u'\r', u' ').replace(u'\n', u' ');
        contenu.texte = avecCle(contenu.texte, nomSection, rogner(cle), uneLigne);
    }
    return ecrireFichier(chemin, encoderFichier(contenu.texte, contenu.forme));
}

QByteArray texteDefaut(const QDateTime& maintenant, const QSize& ecranTwips,
                       const QSize& fenetreTwips)
{
    const QDateTime moment = maintenant.isValid() ? maintenant : QDateTime::currentDateTime();
    const QDate date = moment.date();
    const QTime heure = moment.time();
    const QStringList lignes = {
        QStringLiteral(";***** PLANORAMA *****"),
        QString::asprintf(";fichier créer le %02d/%02d/%04d à %02d:%02d", date.day(), date.month(),
                          date.year(), heure.hour(), heure.minute()),
        QString(),
        QString(),
        QStringLiteral("[PARAMETRES]"),
        QStringLiteral(";paramètres du programme"),
        QStringLiteral("ville="),
        QStringLiteral("gauche=") + demiDifference(ecranTwips.width(), fenetreTwips.width()),
        QStringLiteral("haut=") + demiDifference(ecranTwips.height(), fenetreTwips.height()),
        QStringLiteral("bdd="),
        QStringLiteral("bdd_pacific="),
        QStringLiteral("ouvrir="),
        QStringLiteral("imprimer="),
        QStringLiteral("dossier comparaison="),
        QStringLiteral("type comparaison=*.*"),
        QStringLiteral("dossier_anomalies="),
    };
    QString texte;
    for (const QString& ligne : lignes)
        texte += ligne + FinDeLigne;
    texte += FinDeLigne;
    return encoderFichier(texte);
}

Ecriture<> creerFichierDefaut(const QString& chemin, const QSize& ecranTwips,
                              const QSize& fenetreTwips, const QDateTime& maintenant)
{
    return ecrireFichier(chemin, texteDefaut(maintenant, ecranTwips, fenetreTwips));
}

int supprimerRestes(const QString& chemin)
{
    const QFileInfo info(chemin);
    const QString prefixe = info.fileName() + u'.';
    QDir dossier = info.absoluteDir();
    int supprimes = 0;
    const QStringList noms = dossier.entryList({prefixe + QStringLiteral("??????")},
                                               QDir::Files | QDir::Hidden | QDir::System |
                                                   QDir::CaseSensitive);
    for (const QString& nom : noms) {
        const QStringView suffixe = QStringView(nom).sliced(prefixe.size());
        const bool gabarit = std::all_of(suffixe.begin(), suffixe.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || estChiffre(c);
        });
        // A link is never followed: only a file of this folder is a leftover.
        if (gabarit && !QFileInfo(dossier.filePath(nom)).isSymLink() && dossier.remove(nom))
            ++supprimes;
    }
    return supprimes;
}

} // namespace Ini
