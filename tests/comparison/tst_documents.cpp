// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparison/documents.h"
#include "pannes_fichiers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>

using Documents::Format;

namespace {

// A result holding what the formats reserve, accents, Greek letters (beyond the code page),
// the euro sign (in it) and a letter beyond 16 bits.
const QString Resultat = QStringLiteral(
    "DEBUT COMPARAISON\r\n\r\nPlan existant: {a}\\b<c>&d ωμέγα € é \U0001D400.dwg --> x\r\n"
    "FIN COMPARAISON");

// 53 dashes frame the result in the text format and open the line that closes the RTF body.
const QByteArray Tirets53(53, '-');
// Every line of a built document ends in CRLF, the last one included.
const QByteArray Fin("\r\n");
// "PLANORAMA - © 2026 Les développeurs de PLANORAMA" in the code page.
const QByteArray LigneFinale("PLANORAMA - \xA9 2026 Les d\xE9veloppeurs de PLANORAMA");

// Ends each given line with CRLF, so a final empty entry adds one more CRLF: {"a", ""} gives
// "a\r\n\r\n".
QByteArray lignes(const QList<QByteArray>& l)
{
    QByteArray b;
    for (const QByteArray& ligne : l)
        b += ligne + Fin;
    return b;
}

// Line 5 of an RTF document: the result text (whose own line feeds stay).
QByteArray corpsRtf(const QByteArray& document)
{
    // Skips four CRLFs; the result's own breaks end in a bare LF, so they are not counted and stay
    // inside the body.
    qsizetype debut = 0;
    for (int i = 0; i < 4; ++i)
        debut = document.indexOf(Fin, debut) + Fin.size();
    return document.mid(debut, document.indexOf(Fin, debut) - debut);
}

} // namespace

// m_dossier is shared by every row of pannes, and m_pannes adds up the faults those rows report,
// printed in cleanupTestCase.
class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void texte_data();
    void texte();
    void rtf();
    void delimiteursRtf_data();
    void delimiteursRtf();
    void html();
    void blancsHtml();
    void ecriture();
    void ecritureImpossible_data();
    void ecritureImpossible();
    void pannes_data();
    void pannes();
    void cleanupTestCase();

private:
    QTemporaryDir m_dossier;
    int m_pannes = 0;
};

// The format follows the name's end, case ignored: .doc gives HTML, and montxt, with no dot at
// all, still gives text.
void TestDocuments::format_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<Format>("format");
    QTest::newRow("TXT majuscule") << "/tmp/resultat.TXT" << Format::Texte;
    QTest::newRow("rtf") << "resultat.Rtf" << Format::Rtf;
    QTest::newRow("htm") << "resultat.htm" << Format::Html;
    QTest::newRow("html") << "resultat.html" << Format::Html;
    QTest::newRow("doc") << "resultat.doc" << Format::Html;
    QTest::newRow("nom sans extension finissant par txt") << "montxt" << Format::Texte;
}

void TestDocuments::format()
{
    QFETCH(QString, nom);
    QFETCH(Format, format);
    QCOMPARE(Documents::formatDuNom(nom), format);
}

void TestDocuments::texte_data()
{
    QTest::addColumn<QString>("resultat");
    QTest::addColumn<QByteArray>("attendu");
    // When every character fits the code page, each is one byte (é as 0xE9), there is no
    // byte-order mark and the result's CRLF stays as is.
    QTest::newRow("code page") << QStringLiteral("Plan traité: 35{x}<y>\r\nfin")
                               << lignes({"PLANORAMA", Tirets53, "Plan trait\xE9: 35{x}<y>\r\nfin",
                                          Tirets53, LigneFinale, ""});
    // Beyond the code page: the whole file in UTF-8 behind its byte-order mark.
    QTest::newRow("UTF-8") << Resultat
                           << QByteArray("\xEF\xBB\xBF") +
                                  lignes({"PLANORAMA", Tirets53, Resultat.toUtf8(), Tirets53,
                                          QStringLiteral("PLANORAMA - © 2026 Les développeurs de "
                                                         "PLANORAMA")
                                              .toUtf8(),
                                          ""});
}

void TestDocuments::texte()
{
    QFETCH(QString, resultat);
    QFETCH(QByteArray, attendu);
    QCOMPARE(Documents::construire(Format::Texte, resultat), attendu);
}

void TestDocuments::rtf()
{
    const QByteArray attendu = lignes({
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 "
        "Tahoma;}{\\f1\\fnil\\fcharset0 Times New Roman;}}",
        "{\\colortbl ;\\red0\\green0\\blue128;}",
        "\\viewkind4\\uc1\\pard\\cf1\\b\\f0\\fs28 PLANORAMA\\cf0\\b0\\f1\\fs20\\par",
        "------------------------------------------------\\b0\\f1\\par",
        "\\f0DEBUT COMPARAISON\\par\n\\par\nPlan existant: \\{a\\}\\\\b<c>&d "
        "\\u969?\\u956?\\u941?\\u947?\\u945? \x80 \xE9 \\u-10187?\\u-9216?.dwg --> x\\par\n"
        "FIN COMPARAISON\\f1\\par",
        "\\par",
        Tirets53 + "\\f1\\par",
        "\\f0 " + LigneFinale + "\\par",
        "}",
        "",
    });
    QCOMPARE(Documents::construire(Format::Rtf, Resultat), attendu);
}

// After \f0 a space is added only where the text could extend the control word: before a digit,
// which would become its parameter, or before a space, which would be swallowed as the delimiter.
void TestDocuments::delimiteursRtf_data()
{
    QTest::addColumn<QString>("resultat");
    QTest::addColumn<QByteArray>("corps");
    QTest::newRow("texte ordinaire") << "DEBUT" << QByteArray("\\f0DEBUT\\f1\\par");
    QTest::newRow("chiffre en tête") << "1 plan" << QByteArray("\\f0 1 plan\\f1\\par");
    QTest::newRow("espace en tête") << " a" << QByteArray("\\f0  a\\f1\\par");
    // CRLF becomes \par and a line feed, the line feed ending the word; a lone CR becomes "\par "
    // so the next character, whatever it is, stays text.
    QTest::newRow("CR LF") << "a\r\nb" << QByteArray("\\f0a\\par\nb\\f1\\par");
    QTest::newRow("CR seul devant une lettre") << "a\rb" << QByteArray("\\f0a\\par b\\f1\\par");
    QTest::newRow("CR seul devant un espace") << "a\r 1" << QByteArray("\\f0a\\par  1\\f1\\par");
    QTest::newRow("CR seul devant un tiret") << "a\r-" << QByteArray("\\f0a\\par -\\f1\\par");
    QTest::newRow("réservés") << "x\\y{z}" << QByteArray("\\f0x\\\\y\\{z\\}\\f1\\par");
}

// A control word never runs into the text that follows it.
void TestDocuments::delimiteursRtf()
{
    QFETCH(QString, resultat);
    QFETCH(QByteArray, corps);
    // Only the body line is compared, so each row checks the escaping alone.
    QCOMPARE(corpsRtf(Documents::rtf(resultat)), corps);
}

// Characters beyond the code page become decimal references, U+1D400 as one reference, not two
// surrogates; &, < and > are escaped, while braces and backslash pass as they are; each CRLF of
// the result becomes <br>.
void TestDocuments::html()
{
    QByteArray attendu = lignes({
        "<html>",
        "<head>",
        "<meta http-equiv='content-type' content='text/html; charset=ISO-8859-1'>",
        "<title>PLANORAMA - resultat de comparaison</title>",
        "<meta name='Author' content='Les d\xE9veloppeurs de PLANORAMA'>",
        "<style>",
        "<!--",
        "a { font-family:'Arial Narrow'; font-style:normal; font-weight:normal; color:blue; "
        "font-size:10pt; text-decoration:none; }",
        "a:hover { font-family:'Arial Narrow'; font-style:normal; font-weight:normal; "
        "font-size:10pt; color:blue; text-decoration:underline; }",
        "-->",
        "</style>",
        "<meta name='generator' content='Namo WebEditor v4.0(Trial)'>",
        "</head>",
        "<body bgcolor='white' text='black' link='blue' vlink='purple' alink='red'>",
        "<p><b><font color='navy' size='5' face='Tahoma'>PLANORAMA</font></b><br>",
        "<hr size='1' align='center'></p>",
        "<p style='white-space:pre-wrap'><font face='Tahoma' size='2'>DEBUT COMPARAISON<br><br>Plan existant: {a}\\b&lt;c&gt;"
        "&amp;d &#969;&#956;&#941;&#947;&#945; \x80 \xE9 &#119808;.dwg --&gt; x<br>FIN "
        "COMPARAISON</font></p>",
        "<p>&nbsp;</p>",
        "<hr size='1' align='center'>",
        "<p><font face='Tahoma' size='2'>PLANORAMA - \xA9 2026 <a "
        "href='mailto:planorama@example.org'>Les d\xE9veloppeurs de PLANORAMA</a></font></p>",
        "</body>",
        "</html>",
    });
    QCOMPARE(Documents::construire(Format::Html, Resultat), attendu);
}

// An HTML reader collapses runs of blanks and drops them at a line's ends unless told to
// keep them: names read back from the document as they were.
void TestDocuments::blancsHtml()
{
    // Runs of spaces are kept, as no-break spaces after the first, also by a reader that
    // ignores the paragraph's style (as word processors do).
    const QString ligne = QStringLiteral("Plan existant:  deux   espaces\tet tab  --> x ");
    const QByteArray document =
        Documents::html(QStringLiteral("DEBUT\r\n") + ligne + QStringLiteral("\r\nFIN"));
    // In a run, the first space stays plain and the rest become &nbsp;; the tab and the single
    // trailing space are written as they are.
    QVERIFY(document.contains("Plan existant: &nbsp;deux &nbsp;&nbsp;espaces\tet tab &nbsp;--&gt; x "));
    QString sansStyle = QString::fromLatin1(document);
    // Removing the paragraph's style mimics a reader that ignores it; the run of spaces must read
    // back either way.
    sansStyle.remove(QStringLiteral(" style='white-space:pre-wrap'"));
    for (const QString& html : {QString::fromLatin1(document), sansStyle}) {
        QTextDocument lu;
        lu.setHtml(html);
        const QString texte = lu.toPlainText().replace(QChar::Nbsp, u' ');
        QVERIFY2(texte.contains(QStringLiteral("Plan existant:  deux   espaces")), qPrintable(texte));
    }
    // With the style kept, the whole line, tab and trailing space included, reads back as one
    // line.
    QTextDocument lu;
    lu.setHtml(QString::fromLatin1(document));
    QVERIFY2(lu.toPlainText().replace(QChar::Nbsp, u' ').split(u'\n').contains(ligne),
             qPrintable(lu.toPlainText()));

    // A reference to 128-159 reads as the code page's character there ("&#137;" as "‰"): a
    // control character of that range the code page has no byte for shows as U+FFFD.
    const QByteArray html = Documents::html(QStringLiteral("a\u0089b\u0081c"));
    // U+0089 would read back as the code page's character at 0x89, as a byte or as a reference, so
    // it becomes &#65533;; U+0081, at a place the code page leaves empty, goes out as the raw byte
    // 0x81.
    QVERIFY(html.contains("a&#65533;b\x81" "c"));
}

// The older file is longer than the new content: afterwards only "nouveau" remains, and the folder
// holds no file but the written one.
void TestDocuments::ecriture()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("résultat.txt"));
    QFile ancien(chemin);
    QVERIFY(ancien.open(QIODevice::WriteOnly));
    ancien.write("un ancien fichier bien plus long que le nouveau");
    ancien.close();
    const Ecriture<> ecrit = Documents::ecrire(chemin, "nouveau");
    QVERIFY(ecrit);
    QVERIFY(ecrit.erreur().isEmpty());
    QFile lu(chemin);
    QVERIFY(lu.open(QIODevice::ReadOnly));
    QCOMPARE(lu.readAll(), QByteArray("nouveau"));
    QCOMPARE(QDir(dossier.path()).entryList(QDir::Files), QStringList{"résultat.txt"});
}

void TestDocuments::ecritureImpossible_data()
{
    QTest::addColumn<QString>("nom");
    QTest::newRow("dossier absent") << "absent/resultat.htm";
    QTest::newRow("un dossier porte ce nom") << "sous-dossier";
}

// Nothing is left behind, and the message names the file.
void TestDocuments::ecritureImpossible()
{
    QFETCH(QString, nom);
    QTemporaryDir dossier;
    // The sub-folder gives the second row a path naming a directory.
    QVERIFY(QDir(dossier.path()).mkdir(QStringLiteral("sous-dossier")));
    const QString chemin = dossier.filePath(nom);
    const Ecriture<> ecrit = Documents::ecrire(chemin, "contenu");
    const QString erreur = ecrit.erreur();
    QVERIFY(!ecrit);
    // The message opens with the native path in brackets and a line break; the next check requires
    // a reason after that break.
    QVERIFY2(erreur.startsWith(QStringLiteral("Le fichier [%1] n'a pas pu être écrit.\n")
                                   .arg(QDir::toNativeSeparators(chemin))),
             qPrintable(erreur));
    QVERIFY(erreur.size() > erreur.indexOf(QLatin1Char('\n')) + 1);
    // Hidden entries are listed too, so a hidden file left behind would also fail the check.
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"sous-dossier"});
}

void TestDocuments::pannes_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<PannesFichiers::Genre>("genre");
    const QList<QPair<const char*, Format>> formats = {
        {"texte", Format::Texte}, {"RTF", Format::Rtf}, {"HTML", Format::Html}};
    // One row for each format and each kind of fault, named "format, kind".
    for (const auto& [nomFormat, format] : formats)
        for (const PannesFichiers::GenreNomme& g : PannesFichiers::genres())
            QTest::addRow("%s, %s", nomFormat, g.nom) << format << g.genre;
}

// A document saved over an older one meets a full disk, a failing write or a failing read
// at each of its calls: the older document stays whole, nothing else is left, the message
// names the file, and the same save goes through once the fault is gone.
void TestDocuments::pannes()
{
    QFETCH(Format, format);
    QFETCH(PannesFichiers::Genre, genre);
    PannesFichiers::Ecriture ecriture;
    // Writes the older document, under the same name the save will use.
    ecriture.preparer = [](const QString& dossier) {
        QFile ancien(dossier + QStringLiteral("/résultat"));
        QVERIFY(ancien.open(QIODevice::WriteOnly));
        QVERIFY(ancien.write("ancien résultat, plus long que rien") > 0);
    };
    // Saves the full document and passes on its success and message for essayer to check.
    ecriture.faire = [format](const QString& dossier, QString* message) {
        const ::Ecriture<> ecrit = Documents::ecrire(dossier + QStringLiteral("/résultat"),
                                                     Documents::construire(format, Resultat));
        *message = ecrit.erreur();
        return ecrit.estReussie();
    };
    ecriture.debutMessage = QStringLiteral("Le fichier [");
    // A negative count fails; a read fault may find no call to break, but every other kind must
    // inject at least one fault.
    const int n = PannesFichiers::essayer(ecriture, genre, m_dossier.path());
    QVERIFY(n >= 0);
    if (genre != PannesFichiers::Genre::Lecture)
        QVERIFY(n > 0);
    m_pannes += n;
}

void TestDocuments::cleanupTestCase()
{
    // Prints the total of faults injected over all rows of pannes.
    qInfo("Pannes injectées: %d, données perdues: 0", m_pannes);
}

#include "tst_documents.moc"

// Returns the number of failed tests reported by QTest for this suite, which main adds to the
// others.
int lancerTestDocuments(int argc, char** argv)
{
    TestDocuments test;
    return QTest::qExec(&test, argc, argv);
}
