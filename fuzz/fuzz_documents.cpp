// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison's three documents: any list of plan names, put through both passes and
// written as text, RTF and HTML, reads back with the same names, in the same order, from
// each document as a reader of its format sees it.
//
// Names are file names (no "/" and no NUL) without line ends (CR, LF, and the Unicode line
// and paragraph separators): the result holds one name per line, and a line end inside a
// name cannot be told from two lines by a reader that honours it.
#include "commun.h"
#include "comparison/comparaison.h"
#include "comparison/documents.h"
#include "common/cp1252.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <vector>

namespace
{

const QString PrefixeExistant = QStringLiteral("Plan existant: ");
const QString SuffixeExistant =
    QStringLiteral(" --> aucun plan traité correspondant à ce plan existant.");
const QString PrefixeTraite = QStringLiteral("Plan traité: ");
const QString SuffixeTraite =
    QStringLiteral(" --> aucun plan existant trouvé correspondant à ce plan traité.");

struct Noms {
    QStringList existants;
    QStringList traites;
    bool operator==(const Noms&) const = default;
};

// The names the lines of a plain text give, each line ended by LF (a CR before it dropped).
Noms nomsDuTexte(const QString& texte)
{
    Noms noms;
    for (QStringView ligne : QStringView(texte).split(u'\n')) {
        if (ligne.endsWith(u'\r'))
            ligne.chop(1);
        if (ligne.startsWith(PrefixeExistant) && ligne.endsWith(SuffixeExistant))
            noms.existants << ligne.sliced(PrefixeExistant.size(), ligne.size() -
                                                                     PrefixeExistant.size() -
                                                                     SuffixeExistant.size())
                                  .toString();
        else if (ligne.startsWith(PrefixeTraite) && ligne.endsWith(SuffixeTraite))
            noms.traites << ligne.sliced(PrefixeTraite.size(), ligne.size() - PrefixeTraite.size() -
                                                                 SuffixeTraite.size())
                                .toString();
    }
    return noms;
}

// A text file: UTF-8 behind its byte-order mark, the code page otherwise.
QString lireTexte(const QByteArray& octets)
{
    if (octets.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(octets.sliced(3));
    return Cp1252::decoder(octets);
}

bool estLettre(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool estChiffre(char c)
{
    return c >= '0' && c <= '9';
}

int valeurHexa(char c)
{
    if (estChiffre(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The visible text of an RTF document, as a word processor reads it: groups, control words
// with their delimiter, control symbols, \'hh bytes, \uN with the characters it replaces
// skipped, destinations left out; raw CR and LF ignored; \par and \line as LF.
QString lireRtf(const QByteArray& octets)
{
    struct Groupe {
        bool ignore = false;
        int uc = 1;
    };
    // The code page's character of each byte.
    static const QString CodePage = [] {
        QByteArray tous(256, '\0');
        for (int b = 0; b < 256; ++b)
            tous[b] = char(b);
        return Cp1252::decoder(tous);
    }();
    std::vector<Groupe> pile{Groupe{}};
    QString texte;
    texte.reserve(octets.size());
    int aSauter = 0; // characters still to skip after a \uN
    const auto ajouter = [&](QChar c) {
        if (pile.back().ignore)
            return;
        if (aSauter > 0) {
            --aSauter;
            return;
        }
        texte += c;
    };
    const qsizetype n = octets.size();
    for (qsizetype i = 0; i < n;) {
        const char c = octets.at(i);
        if (c == '{') {
            pile.push_back(pile.back());
            aSauter = 0;
            ++i;
        } else if (c == '}') {
            FUZZ_VERIFIER(pile.size() > 1);
            pile.pop_back();
            aSauter = 0;
            ++i;
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else if (c != '\\') {
            ajouter(CodePage.at(quint8(c)));
            ++i;
        } else {
            FUZZ_VERIFIER(i + 1 < n);
            const char s = octets.at(i + 1);
            if (!estLettre(s)) {
                i += 2;
                if (s == '\\' || s == '{' || s == '}') {
                    ajouter(QLatin1Char(s));
                } else if (s == '\'') {
                    FUZZ_VERIFIER(i + 1 < n);
                    const int h = valeurHexa(octets.at(i)), l = valeurHexa(octets.at(i + 1));
                    FUZZ_VERIFIER(h >= 0 && l >= 0);
                    ajouter(CodePage.at(h * 16 + l));
                    i += 2;
                } else if (s == '*') {
                    pile.back().ignore = true;
                } else if (s == '~') {
                    ajouter(QChar(0xA0));
                } else if (s == '\r' || s == '\n') {
                    ajouter(QLatin1Char('\n'));
                }
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && estLettre(octets.at(j)))
                ++j;
            const QByteArrayView mot = QByteArrayView(octets).sliced(i + 1, j - i - 1);
            const qsizetype debutParametre = j;
            if (j < n && octets.at(j) == '-')
                ++j;
            while (j < n && estChiffre(octets.at(j)))
                ++j;
            const QByteArrayView texteParametre =
                QByteArrayView(octets).sliced(debutParametre, j - debutParametre);
            const bool aParametre = !texteParametre.isEmpty() && texteParametre != "-";
            const int parametre = aParametre ? texteParametre.toInt() : 0;
            if (j < n && octets.at(j) == ' ')
                ++j;
            i = j;
            if (mot == "par" || mot == "line") {
                ajouter(QLatin1Char('\n'));
            } else if (mot == "tab") {
                ajouter(QLatin1Char('\t'));
            } else if (mot == "uc") {
                pile.back().uc = parametre;
            } else if (mot == "u") {
                FUZZ_VERIFIER(aParametre);
                ajouter(QChar(char16_t(qint16(parametre))));
                if (!pile.back().ignore)
                    aSauter = pile.back().uc;
            } else if (mot == "fonttbl" || mot == "colortbl" || mot == "stylesheet" ||
                       mot == "info") {
                pile.back().ignore = true;
            }
        }
    }
    FUZZ_VERIFIER(pile.size() == 1);
    return texte;
}

// The text of an HTML document as Qt's HTML reader lays it out, a line break as LF.
QString lireHtml(const QByteArray& octets)
{
    QTextDocument document;
    document.setHtml(Cp1252::decoder(octets));
    QString texte = document.toRawText();
    texte.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    // A run of spaces is written as a space and no-break spaces: both read as spaces.
    texte.replace(QChar::Nbsp, u' ');
    return texte;
}

// Names read back from one form; on a difference, both lists go to the log first.
void comparer(const char* forme, const Noms& lus, const Noms& attendus)
{
    if (lus == attendus)
        return;
    const auto montrer = [](const char* quoi, const QStringList& noms) {
        for (const QString& nom : noms) {
            fprintf(stderr, "%s [", quoi);
            for (const QChar c : nom)
                fprintf(stderr, c.unicode() >= 0x20 && c.unicode() < 0x7F ? "%c" : "\\u%04x",
                        c.unicode());
            fprintf(stderr, "]\n");
        }
    };
    fprintf(stderr, "%s:\n", forme);
    montrer("attendu", attendus.existants + attendus.traites);
    montrer("lu     ", lus.existants + lus.traites);
    FUZZ_VERIFIER(lus == attendus);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QGuiApplication application(*argc, *argv);
    return 0;
}

// Input: names separated by LF, as UTF-8; every other name is a processed plan.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    QString entree = QString::fromUtf8(reinterpret_cast<const char*>(octets), qsizetype(taille));
    entree.remove(u'/').remove(u'\0').remove(u'\r').remove(QChar::LineSeparator).remove(
        QChar::ParagraphSeparator);
    QStringList existants, traites;
    bool traite = false;
    for (const QString& nom : entree.split(u'\n')) {
        if (nom.isEmpty())
            continue;
        (traite ? traites : existants) << nom;
        traite = !traite;
    }
    Comparaison::SuiviComparaison suivi;
    const Comparaison::Resultat pass1 = Comparaison::comparer(existants, {}, suivi);
    const Comparaison::Resultat pass2 = Comparaison::comparer({}, traites, suivi);
    FUZZ_VERIFIER(pass1.issue == Comparaison::Issue::Terminee);
    FUZZ_VERIFIER(pass2.issue == Comparaison::Issue::Terminee);
    const QString resultat = Comparaison::document(pass1.passe1(), pass2.passe2());

    Noms attendus;
    for (const QString& nom : existants)
        attendus.existants << nom.toLower();
    attendus.traites = traites;
    FUZZ_VERIFIER(nomsDuTexte(resultat) == attendus);

    comparer("texte", nomsDuTexte(lireTexte(Documents::texte(resultat))), attendus);
    comparer("RTF", nomsDuTexte(lireRtf(Documents::rtf(resultat))), attendus);
    // HTML reads a reference to 128-159 as the code page's character there: a control
    // character of that range, which no byte of the code page holds, is shown as U+FFFD.
    // A no-break space reads as a space, as the spaces of a run are written.
    Noms attendusHtml = attendus;
    for (QStringList* liste : {&attendusHtml.existants, &attendusHtml.traites}) {
        for (QString& nom : *liste) {
            for (QChar& c : nom) {
                if (c.unicode() >= 0x80 && c.unicode() <= 0x9F && Cp1252::octetDe(c.unicode()) < 0)
                    c = QChar(0xFFFD);
                else if (c == QChar::Nbsp)
                    c = u' ';
            }
        }
    }
    comparer("HTML", nomsDuTexte(lireHtml(Documents::html(resultat))), attendusHtml);
    return 0;
}
