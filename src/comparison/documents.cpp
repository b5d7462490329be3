// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparison/documents.h"

#include "common/enregistrement.h"
#include "common/version.h"
#include "common/cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Documents {

namespace {

const QString Fin = QStringLiteral("\r\n");
const QString Tirets48(48, QLatin1Char('-'));
const QString Tirets53(53, QLatin1Char('-'));

bool estLettreOuChiffre(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// A control word ends at the first character that cannot continue it; a space there is
// eaten as its delimiter. So a control word followed by a letter, a digit, a hyphen or a
// space gets its own delimiting space. (The usual text, a line feed or "DEBUT" after
// "\f0", needs none.)
void delimiter(QString& sortie, QStringView suite, bool apresParametre)
{
    if (suite.isEmpty())
        return;
    const QChar c = suite.front();
    const bool continuerait = apresParametre
                                  ? (c.isDigit() && c.unicode() < 0x80) || c == QLatin1Char(' ')
                                  : estLettreOuChiffre(c) || c == QLatin1Char('-') ||
                                        c == QLatin1Char(' ');
    if (continuerait)
        sortie += QLatin1Char(' ');
}

// The text for the RTF body: reserved characters escaped, each carriage return a \par,
// characters beyond the code page as \u escapes (a 16-bit signed value, then "?" for the
// readers that skip it).
QString texteRtf(QStringView texte)
{
    QString sortie;
    sortie.reserve(texte.size() + texte.size() / 16);
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            sortie += QLatin1Char('\\');
            sortie += c;
            break;
        case u'\r':
            sortie += QStringLiteral("\\par");
            delimiter(sortie, texte.sliced(i + 1), false);
            break;
        default:
            if (Cp1252::octetDe(c.unicode()) < 0) {
                sortie += QStringLiteral("\\u") + QString::number(qint16(c.unicode())) +
                          QLatin1Char('?');
            } else {
                sortie += c;
            }
        }
    }
    return sortie;
}

// The text for an HTML body: reserved characters escaped, each CR LF pair a <br>, the
// spaces of a run after the first as &nbsp;, characters beyond the code page as numeric
// references.
QString texteHtml(QStringView texte)
{
    QString sortie;
    sortie.reserve(texte.size() + texte.size() / 16);
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        switch (c.unicode()) {
        case u'&':
            sortie += QStringLiteral("&amp;");
            break;
        case u'<':
            sortie += QStringLiteral("&lt;");
            break;
        case u'>':
            sortie += QStringLiteral("&gt;");
            break;
        case u' ':
            // Readers that ignore the paragraph's style fold a run of spaces into one: the
            // spaces after the first are no-break spaces, which every reader keeps.
            if (i > 0 && texte.at(i - 1) == QLatin1Char(' '))
                sortie += QStringLiteral("&nbsp;");
            else
                sortie += c;
            break;
        case u'\r':
            if (i + 1 < texte.size() && texte.at(i + 1) == QLatin1Char('\n')) {
                sortie += QStringLiteral("<br>");
                ++i;
            } else {
                sortie += c;
            }
            break;
        default:
            if (Cp1252::octetDe(c.unicode()) >= 0) {
                sortie += c;
            } else if (c.isHighSurrogate() && i + 1 < texte.size() &&
                       texte.at(i + 1).isLowSurrogate()) {
                sortie += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, texte.at(i + 1)));
                ++i;
            } else {
                // A reference to 128-159 is read as the code page's character there (137 as
                // "‰"): a control character of that range shows as the replacement mark.
                const bool illisible = c.isSurrogate() || (c.unicode() >= 0x80 && c.unicode() <= 0x9F);
                sortie += QStringLiteral("&#%1;").arg(illisible ? 0xFFFD : c.unicode());
            }
        }
    }
    return sortie;
}

// Text made of code page characters only.
QByteArray enCodePage(const QString& texte)
{
    return Cp1252::encoder(texte).value_or(QByteArray());
}

} // namespace

Format formatDuNom(const QString& nomFichier)
{
    const QString fin = nomFichier.right(3).toLower();
    if (fin == QLatin1String("rtf"))
        return Format::Rtf;
    if (fin == QLatin1String("txt"))
        return Format::Texte;
    return Format::Html;
}

QString ligneFinale()
{
    return QStringLiteral("PLANORAMA - © %1 %2")
        .arg(QString::fromUtf8(AnneeProgramme), QString::fromUtf8(ConcepteurProgramme));
}

QByteArray construire(Format format, const QString& resultat)
{
    switch (format) {
    case Format::Texte:
        return texte(resultat);
    case Format::Rtf:
        return rtf(resultat);
    case Format::Html:
        break;
    }
    return html(resultat);
}

QByteArray texte(const QString& resultat)
{
    QString document;
    document.reserve(resultat.size() + 256);
    document += QStringLiteral("PLANORAMA") + Fin;
    document += Tirets53 + Fin;
    document += resultat + Fin;
    document += Tirets53 + Fin;
    document += ligneFinale() + Fin;
    document += Fin;
    return encoderTexte(document);
}

QByteArray rtf(const QString& resultat)
{
    QString corps = QStringLiteral("\\f0");
    delimiter(corps, resultat, true);
    corps += texteRtf(resultat);

    QString document;
    document.reserve(corps.size() + 1024);
    document += QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss"
                               "\\fprq2\\fcharset0 Tahoma;}{\\f1\\fnil\\fcharset0 Times New Roman;}}") +
                Fin;
    document += QStringLiteral("{\\colortbl ;\\red0\\green0\\blue128;}") + Fin;
    document += QStringLiteral("\\viewkind4\\uc1\\pard\\cf1\\b\\f0\\fs28 PLANORAMA\\cf0\\b0\\f1\\fs20"
                               "\\par") +
                Fin;
    document += Tirets48 + QStringLiteral("\\b0\\f1\\par") + Fin;
    document += corps + QStringLiteral("\\f1\\par") + Fin;
    document += QStringLiteral("\\par") + Fin;
    document += Tirets53 + QStringLiteral("\\f1\\par") + Fin;
    document += QStringLiteral("\\f0 ") + texteRtf(ligneFinale()) + QStringLiteral("\\par") + Fin;
    document += QStringLiteral("}") + Fin;
    document += Fin;
    return enCodePage(document);
}

QByteArray html(const QString& resultat)
{
    const QString mail = QString::fromUtf8(MailProgramme);
    const QString concepteur = texteHtml(QString::fromUtf8(ConcepteurProgramme));
    const QStringList lignes = {
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta http-equiv='content-type' content='text/html; charset=ISO-8859-1'>"),
        QStringLiteral("<title>PLANORAMA - resultat de comparaison</title>"),
        QStringLiteral("<meta name='Author' content='%1'>").arg(concepteur),
        QStringLiteral("<style>"),
        QStringLiteral("<!--"),
        QStringLiteral("a { font-family:'Arial Narrow'; font-style:normal; font-weight:normal; "
                       "color:blue; font-size:10pt; text-decoration:none; }"),
        QStringLiteral("a:hover { font-family:'Arial Narrow'; font-style:normal; font-weight:normal; "
                       "font-size:10pt; color:blue; text-decoration:underline; }"),
        QStringLiteral("-->"),
        QStringLiteral("</style>"),
        QStringLiteral("<meta name='generator' content='Namo WebEditor v4.0(Trial)'>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body bgcolor='white' text='black' link='blue' vlink='purple' alink='red'>"),
        QStringLiteral("<p><b><font color='navy' size='5' face='Tahoma'>PLANORAMA</font></b><br>"),
        QStringLiteral("<hr size='1' align='center'></p>"),
        // Blanks are kept as they stand: a plan name may hold a run of spaces or a tab.
        QStringLiteral("<p style='white-space:pre-wrap'><font face='Tahoma' size='2'>") +
            texteHtml(resultat) +
            QStringLiteral("</font></p>"),
        QStringLiteral("<p>&nbsp;</p>"),
        QStringLiteral("<hr size='1' align='center'>"),
        // The closing line, the maker's name linked to the mailbox.
        QStringLiteral("<p><font face='Tahoma' size='2'>") +
            texteHtml(ligneFinale()).replace(concepteur, QStringLiteral("<a href='mailto:%1'>%2</a>")
                                                             .arg(mail, concepteur)) +
            QStringLiteral("</font></p>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return enCodePage(lignes.join(Fin) + Fin);
}

QByteArray encoderTexte(const QString& texte)
{
    if (const auto octets = Cp1252::encoder(texte))
        return *octets;
    return QByteArray("\xEF\xBB\xBF") + texte.toUtf8();
}

Ecriture<> ecrire(const QString& chemin, const QByteArray& octets)
{
    const auto echec = [&](const QString& description) {
        return Ecriture<>::echec(QStringLiteral("Le fichier [%1] n'a pas pu être écrit.\n%2")
                                     .arg(QDir::toNativeSeparators(chemin), description));
    };
    // The file is replaced by renaming a complete copy over it: a read-only file must be
    // refused here, as an open for writing would refuse it.
    const QFileInfo info(chemin);
    if (info.exists() && (info.isDir() || !info.isWritable()))
        return echec(info.isDir() ? QStringLiteral("Un dossier porte ce nom.")
                                  : QStringLiteral("Accès refusé."));
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
        return echec(raisonEcriture(fichier));
    if (fichier.write(octets) != octets.size()) {
        const QString description = raisonEcriture(fichier);
        fichier.cancelWriting();
        return echec(description);
    }
    const Ecriture<> ecrit = terminerEcriture(fichier);
    if (!ecrit)
        return echec(ecrit.erreur());
    return Ecriture<>::reussie();
}

} // namespace Documents
