// SPDX-License-Identifier: GPL-3.0-or-later
// The files reports are written to, read back: a PDF page is the page the viewer draws,
// its fonts inside it; a workbook gives back its texts and dates as written, also to a
// reader of its own; a CSV file runs no formula; a fault while a file is written leaves
// the older file whole.
#include "donneesrapports.h"

#include "data/basedonnees.h"
#include "reports/definitions.h"
#include "reports/rapport.h"
#include "reports/rendu.h"
#include "reports/tableur.h"
#include "pannes_fichiers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <numeric>

using namespace DonneesRapports;

Q_DECLARE_METATYPE(FormatChamp)

namespace
{

const QString Ville = QStringLiteral("INSERT INTO villes VALUES (?, ?, ?, 2, 3)");

// Darker than this is ink; the light bands behind every other row are not.
constexpr int Encre = 224;

int encrePixel(QRgb pixel)
{
    const int gris = qGray(pixel);
    return gris < Encre ? 255 - gris : 0;
}

// The lines of a page drawn twice: runs of pixel rows with ink in either image, between
// rows blank in both.
QList<QPair<int, int>> lignesEncrees(const QImage& a, const QImage& b)
{
    QList<QPair<int, int>> lignes;
    int debut = -1;
    for (int y = 0; y <= a.height(); ++y) {
        bool encree = false;
        if (y < a.height()) {
            const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width() && !encree; ++x)
                encree = encrePixel(pa[x]) > 0 || encrePixel(pb[x]) > 0;
        }
        if (encree && debut < 0)
            debut = y;
        else if (!encree && debut >= 0) {
            lignes.append({debut, y});
            debut = -1;
        }
    }
    return lignes;
}

// The ink of a band of an image, column by column, each column's spread over its
// neighbours: the few pixels by which two rasterisers differ do not count, a letter
// drawn elsewhere or otherwise does.
QList<double> encre(const QImage& image, int haut, int bas)
{
    QList<double> colonnes(image.width(), 0);
    for (int y = haut; y < bas; ++y) {
        const QRgb* ligne = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            colonnes[x] += encrePixel(ligne[x]);
    }
    QList<double> etale(colonnes.size(), 0);
    for (qsizetype x = 0; x < colonnes.size(); ++x) {
        for (qsizetype k = qMax<qsizetype>(0, x - 3); k <= qMin(colonnes.size() - 1, x + 3); ++k)
            etale[x] += colonnes.at(k);
    }
    return etale;
}

// How much two bands differ, from 0 (the same) to 1 (nothing in common).
double ecart(const QList<double>& a, const QList<double>& b)
{
    double difference = 0;
    for (qsizetype x = 0; x < a.size(); ++x)
        difference += qAbs(a.at(x) - b.at(x));
    const double total = qMax(std::accumulate(a.cbegin(), a.cend(), 0.0),
                              std::accumulate(b.cbegin(), b.cend(), 0.0));
    return total > 0 ? difference / total : 0;
}

// A Python with openpyxl, the reader of workbooks the system's packages bring: the
// system's own interpreter first; empty when there is none.
QString pythonOpenpyxl()
{
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess essai;
        essai.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (essai.waitForFinished(60000) && essai.exitStatus() == QProcess::NormalExit &&
            essai.exitCode() == 0)
            return python;
    }
    return {};
}

} // namespace

class TestFichiers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;

private slots:
    // Page 1 of a PDF export, read back as an image, has its ink where the viewer's painter
    // puts it, band by band: letters joined and ordered as shaped (Arabic, Hebrew with
    // numbers and Latin letters), letters from a fallback font (Han), bold headings,
    // lines, bands and the total. Every font is in the file.
    void pdfCommeEcran()
    {
        const QString chemin = m_dossier.filePath(QStringLiteral("ecran.mdb"));
        QVERIFY(BaseDonnees::creer(chemin));
        QVERIFY(executer(chemin, {{Ville, {"35001", "القاهرة بيروت", 1}},
                                  {Ville, {"35002", "שלום 123 עולם (abc)", 10}},
                                  {Ville, {"35003", "مرحبا 2024 بالعالم", 100}},
                                  {Ville, {"35004", "日本 北京 上海", 1000}},
                                  {Ville, {"35005", "Saint-Malo Αθήνα Москва œuf", 7}}}));
        Rapport rapport(definitionRapport(GenreRapport::Communes), chemin, QString(),
                        QStringLiteral("Ελληνικά — עברית — العربية — 张三"));
        QVERIFY(rapport.ouvrir());
        const QDate jour(2024, 3, 9);
        const QString pdf = m_dossier.filePath(QStringLiteral("ecran.pdf"));
        QCOMPARE(exporterPdf(pdf, rapport, jour, {}).fin, FinTirage::Termine);

        const DefinitionRapport& definition = rapport.definition();
        const RenduRapport rendu(
            definition, RenduRapport::miseEnPage(definition).fullRect(QPageLayout::Point).size());
        constexpr int Echelle = 2; // 144 dots an inch
        QImage ecran((rendu.taillePage() * Echelle).toSize(), QImage::Format_RGB32);
        ecran.fill(Qt::white);
        {
            QPainter p(&ecran);
            p.scale(Echelle, Echelle);
            rendu.dessiner(p, 1, 1, rapport.lignes(0, 100).valeur(), &rapport.totaux(),
                           rapport.sousTitre(), jour);
        }
        const QImage papier = imagePdf(pdf, 1, 72 * Echelle).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(papier.size(), ecran.size());
        // Title, subtitle, headings and their rule, five rows, the total's rule and line,
        // the footer's rule and line.
        const QList<QPair<int, int>> lignes = lignesEncrees(ecran, papier);
        QCOMPARE(lignes.size(), 13);
        for (const auto& [haut, bas] : lignes) {
            const QList<double> a = encre(ecran, haut, bas);
            const QList<double> b = encre(papier, haut, bas);
            if (bas - haut > 4) {
                QVERIFY2(ecart(a, b) < 0.1, qPrintable(QStringLiteral("pixels %1 to %2: %3")
                                                           .arg(haut).arg(bas).arg(ecart(a, b))));
            } else {
                // A rule: from the same place to the same place.
                const auto bords = [](const QList<double>& v) {
                    const auto encree = [](double x) { return x > 0; };
                    const auto debut = std::find_if(v.cbegin(), v.cend(), encree);
                    const auto fin = std::find_if(v.crbegin(), v.crend(), encree);
                    return QPair<qsizetype, qsizetype>(debut - v.cbegin(), fin.base() - v.cbegin());
                };
                QVERIFY(qAbs(bords(a).first - bords(b).first) <= 2);
                QVERIFY(qAbs(bords(a).second - bords(b).second) <= 2);
            }
        }

        const QStringList polices = policesPdf(pdf);
        QVERIFY(!polices.isEmpty());
        for (const QString& police : polices) {
            const QStringList colonnes = police.split(QRegularExpression(QStringLiteral("\\s+")),
                                                      Qt::SkipEmptyParts);
            // Columns from the end: ID, object, uni, sub, emb.
            QVERIFY2(colonnes.size() >= 6 &&
                         colonnes.at(colonnes.size() - 5) == QLatin1String("yes"),
                     qPrintable(police));
        }
    }

    // A workbook's texts read back as written: markup characters, blanks around, letters
    // beyond the basic plane.
    void classeurRelu_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::newRow("balises") << QStringLiteral("A < B & C > \"D\" 'E' &amp;");
        QTest::newRow("blancs") << QStringLiteral("  Saint-Malo  ");
        QTest::newRow("accents") << QStringLiteral("Vérificateur œuf ß");
        QTest::newRow("arabe") << QStringLiteral("القاهرة");
        QTest::newRow("hors du plan de base") << QStringLiteral("Ville 😀 𝔘");
    }
    void classeurRelu()
    {
        QFETCH(QString, texte);
        const QString chemin = m_dossier.filePath(QStringLiteral("relu.mdb"));
        QFile::remove(chemin);
        QVERIFY(BaseDonnees::creer(chemin));
        QVERIFY(executer(chemin, {{Ville, {"35238", texte, 1}}}));
        Rapport rapport(definitionRapport(GenreRapport::Communes), chemin, QString(), texte);
        QVERIFY(rapport.ouvrir());
        const QString fichier = m_dossier.filePath(QStringLiteral("relu.xlsx"));
        QCOMPARE(exporterClasseur(fichier, rapport, {}).fin, FinTirage::Termine);
        QVERIFY(archiveSaine(fichier));
        const QList<QStringList> lu = feuilleXlsx(fichier);
        QCOMPARE(lu.size(), 4);
        QCOMPARE(lu.at(0), QStringList{texte});
        QCOMPARE(lu.at(2), (QStringList{QStringLiteral("35238"), texte, QStringLiteral("1"),
                                        QStringLiteral("2"), QStringLiteral("3")}));
    }

    // Dates are days as spreadsheets count them, whichever form they are stored in; a day
    // they cannot count (before March 1900) stays a text. A cell left empty keeps the
    // next ones in their columns.
    void classeurJours()
    {
        const QString chemin = m_dossier.filePath(QStringLiteral("jours.mdb"));
        QVERIFY(BaseDonnees::creer(chemin));
        const QString plan = QStringLiteral("INSERT INTO plans VALUES (?, ?, '35238', ?, ?)");
        QVERIFY(executer(chemin, {{plan, {"35238AB0001", "1899-12-31", "Durand", 1}},
                                  {plan, {"35238AB0002", "1900-03-01", "Durand", 2}},
                                  {plan, {"35238AB0003", "29/02/2024", QVariant(), 7}}}));
        Rapport rapport(definitionRapport(GenreRapport::Plans), chemin, QString(),
                        QStringLiteral("Tous"));
        QVERIFY(rapport.ouvrir());
        const QString fichier = m_dossier.filePath(QStringLiteral("jours.xlsx"));
        QCOMPARE(exporterClasseur(fichier, rapport, {}).fin, FinTirage::Termine);
        QString xml;
        const QList<QStringList> lu = feuilleXlsx(fichier, &xml);
        QCOMPARE(lu.size(), 6);
        QCOMPARE(lu.at(2), (QStringList{"35238AB0001", "31/12/1899", "35238", "Durand", "1"}));
        QCOMPARE(lu.at(3), (QStringList{"35238AB0002", "61", "35238", "Durand", "2"}));
        QCOMPARE(lu.at(4), (QStringList{"35238AB0003", "45351", "35238", "", "7"}));
        QVERIFY(xml.contains(QStringLiteral("<c s=\"2\"><v>61</v></c>")));
    }

    // A text of the data that a spreadsheet would run as a formula goes to the CSV after an
    // apostrophe; numbers do not, nor texts that begin otherwise.
    void champCsv_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("saisi");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("lien") << "=HYPERLINK(\"http://x.invalid\",\"Clic\")" << true
                              << "\"'=HYPERLINK(\"\"http://x.invalid\"\",\"\"Clic\"\")\"";
        QTest::newRow("calcul") << "=1+2" << true << "'=1+2";
        QTest::newRow("commande") << "=cmd|' /C calc'!A0" << true << "'=cmd|' /C calc'!A0";
        QTest::newRow("arobase") << "@SUM(1+1)" << true << "'@SUM(1+1)";
        QTest::newRow("plus") << "+33 1 23" << true << "'+33 1 23";
        QTest::newRow("moins") << "-2+3" << true << "'-2+3";
        QTest::newRow("tabulation") << "\t=1+2" << true << "'\t=1+2";
        QTest::newRow("retour") << "\r=1+2" << true << "\"'\r=1+2\"";
        QTest::newRow("après des blancs") << "  =1+2" << true << "'  =1+2";
        QTest::newRow("au milieu") << "Saint-Malo =1" << true << "Saint-Malo =1";
        QTest::newRow("zéros en tête") << "01001" << true << "01001";
        QTest::newRow("nombre négatif") << "-5" << false << "-5";
        QTest::newRow("vide") << "" << true << "";
    }
    void champCsv()
    {
        QFETCH(QString, texte);
        QFETCH(bool, saisi);
        QFETCH(QString, attendu);
        QCOMPARE(::champCsv(texte, saisi), attendu);
    }

    // A text goes to the spreadsheet files whole: its line ends as line feeds, which the
    // CSV quotes and the workbook keeps; other controls as spaces; numbers and dates as
    // the report shows them.
    void texteCellule_data()
    {
        QTest::addColumn<QVariant>("valeur");
        QTest::addColumn<FormatChamp>("format");
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<QString>("champ");
        QTest::newRow("lignes") << QVariant("Le Goff\r\nDurand\rMartin\nSimon") << FormatChamp::Texte
                                << "Le Goff\nDurand\nMartin\nSimon"
                                << "\"Le Goff\nDurand\nMartin\nSimon\"";
        QTest::newRow("contrôles") << QVariant("A\x01" "B\tC") << FormatChamp::Texte << "A B\tC"
                                   << "A B\tC";
        QTest::newRow("compteur négatif") << QVariant(-3) << FormatChamp::Compteur << "-3" << "-3";
        QTest::newRow("date") << QVariant("2003-02-15") << FormatChamp::Date << "15/02/2003"
                              << "15/02/2003";
        QTest::newRow("date illisible") << QVariant("=1+2") << FormatChamp::Date << "=1+2"
                                        << "'=1+2";
    }
    void texteCellule()
    {
        QFETCH(QVariant, valeur);
        QFETCH(FormatChamp, format);
        QFETCH(QString, attendu);
        QFETCH(QString, champ);
        QCOMPARE(::texteCellule(valeur, format), attendu);
        const bool saisi = format == FormatChamp::Texte || format == FormatChamp::Date;
        QCOMPARE(::champCsv(::texteCellule(valeur, format), saisi), champ);
    }

    // A whole export: names that would be formulas read back as texts after the
    // apostrophe, a negative counter as a number; the workbook keeps every name as it is,
    // as a text, and the counter as a number.
    void csvSansFormule()
    {
        const QStringList noms{QStringLiteral("=HYPERLINK(\"http://x.invalid\",\"Clic\")"),
                               QStringLiteral("=1+2"), QStringLiteral("=cmd|' /C calc'!A0"),
                               QStringLiteral("@SUM(1+1)")};
        const QString chemin = m_dossier.filePath(QStringLiteral("formules.mdb"));
        QVERIFY(BaseDonnees::creer(chemin));
        QList<QPair<QString, QVariantList>> villes;
        for (int i = 0; i < noms.size(); ++i)
            villes.append({Ville, {QStringLiteral("0100%1").arg(i + 1), noms.at(i), -5 - i}});
        QVERIFY(executer(chemin, villes));
        Rapport rapport(definitionRapport(GenreRapport::Communes), chemin, QString(),
                        QStringLiteral("=1+2"));
        QVERIFY(rapport.ouvrir());

        const QString csv = m_dossier.filePath(QStringLiteral("formules.csv"));
        QCOMPARE(exporterCsv(csv, rapport, {}).fin, FinTirage::Termine);
        const QList<QStringList> lu = lireCsv(QString::fromUtf8(contenu(csv).mid(3)));
        QCOMPARE(lu.size(), noms.size() + 2);
        for (int i = 0; i < noms.size(); ++i)
            QCOMPARE(lu.at(i + 1), (QStringList{QStringLiteral("0100%1").arg(i + 1),
                                                QLatin1Char('\'') + noms.at(i),
                                                QString::number(-5 - i), "2", "3"}));
        QCOMPARE(lu.last().value(2), QStringLiteral("-26"));

        const QString xlsx = m_dossier.filePath(QStringLiteral("formules.xlsx"));
        QCOMPARE(exporterClasseur(xlsx, rapport, {}).fin, FinTirage::Termine);
        QString xml;
        const QList<QStringList> feuille = feuilleXlsx(xlsx, &xml);
        QCOMPARE(feuille.size(), noms.size() + 3);
        for (int i = 0; i < noms.size(); ++i)
            QCOMPARE(feuille.at(i + 2).mid(0, 3),
                     (QStringList{QStringLiteral("0100%1").arg(i + 1), noms.at(i),
                                  QString::number(-5 - i)}));
        QVERIFY(!xml.contains(QStringLiteral("<f>")));
        QVERIFY(xml.contains(QStringLiteral("<v>-5</v>")));
    }

    // A sheet's name a spreadsheet takes, whatever the caption.
    void nomFeuille_data()
    {
        QTest::addColumn<QString>("legende");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("court") << "Liste des communes" << "Liste des communes";
        QTest::newRow("long") << "Liste des anomalies (base de Pacific)"
                              << "Liste des anomalies (base de Pa";
        QTest::newRow("interdits") << "A[1]:B*C?D/E\\F" << "A 1  B C D E F";
        QTest::newRow("apostrophes") << "'Relevé d'été'" << "Relevé d'été";
        QTest::newRow("apostrophe au bout de la coupe")
            << QString(30, QLatin1Char('x')) + QStringLiteral("'abc") << QString(30, QLatin1Char('x'));
        QTest::newRow("vide") << "" << "Feuille1";
        QTest::newRow("rien que des interdits") << "'[]'" << "Feuille1";
        QTest::newRow("lettre hors du plan de base coupée")
            << QString(30, QLatin1Char('x')) + QStringLiteral("𝔘y") << QString(30, QLatin1Char('x'));
    }
    void nomFeuille()
    {
        QFETCH(QString, legende);
        QFETCH(QString, attendu);
        const QString nom = nomFeuilleClasseur(legende);
        QCOMPARE(nom, attendu);
        QVERIFY(nom.size() <= 31);
    }

    // The workbook read by an independent reader (openpyxl): line breaks kept, "_x0041_"
    // given back as written, identifiers with their leading zeros as texts, dates as dates,
    // counters as numbers, the sheet named.
    void classeurLuParOpenpyxl()
    {
        const QString python = pythonOpenpyxl();
        if (python.isEmpty())
            QSKIP("python3 with openpyxl is not installed");
        const QString chemin = m_dossier.filePath(QStringLiteral("openpyxl.mdb"));
        QVERIFY(BaseDonnees::creer(chemin));
        const QString plan = QStringLiteral("INSERT INTO plans VALUES (?, ?, ?, ?, ?)");
        QVERIFY(executer(chemin, {{plan, {"01001000123", "2003-02-15", "01001",
                                          "Le Goff\nDurand\r\nMartin", 3}},
                                  {plan, {"01001000124", "29/02/2024", "01001", "_x0041_", -2}}}));
        Rapport rapport(definitionRapport(GenreRapport::Plans), chemin, QString(),
                        QStringLiteral("(Tous les plans)"));
        QVERIFY(rapport.ouvrir());
        const QString xlsx = m_dossier.filePath(QStringLiteral("openpyxl.xlsx"));
        QCOMPARE(exporterClasseur(xlsx, rapport, {}).fin, FinTirage::Termine);

        // Each cell as [type, value], row by row, then the sheet's name.
        const QString script = QStringLiteral(
            "import json, sys, openpyxl\n"
            "wb = openpyxl.load_workbook(sys.argv[1])\n"
            "ws = wb.worksheets[0]\n"
            "rows = [[[type(c.value).__name__, str(c.value) if c.value is not None else '']"
            " for c in row] for row in ws.iter_rows()]\n"
            "print(json.dumps({'feuille': ws.title, 'lignes': rows,"
            " 'renvoi': ws['D3'].alignment.wrap_text}))\n");
        QProcess lecteur;
        lecteur.start(python, {QStringLiteral("-c"), script, xlsx});
        QVERIFY(lecteur.waitForFinished(60000));
        QVERIFY2(lecteur.exitCode() == 0, lecteur.readAllStandardError().constData());
        const QJsonObject lu = QJsonDocument::fromJson(lecteur.readAllStandardOutput()).object();
        QCOMPARE(lu.value(QLatin1String("feuille")).toString(), QStringLiteral("Liste des plans vérifiés"));
        QVERIFY(lu.value(QLatin1String("renvoi")).toBool());
        const QJsonArray lignes = lu.value(QLatin1String("lignes")).toArray();
        QCOMPARE(lignes.size(), 5);
        const auto cellules = [&lignes](int ligne) {
            QStringList c;
            for (const QJsonValue& cellule : lignes.at(ligne).toArray())
                c << cellule.toArray().at(0).toString() + QLatin1Char(':') +
                         cellule.toArray().at(1).toString();
            return c;
        };
        QCOMPARE(cellules(2), (QStringList{"str:01001000123", "datetime:2003-02-15 00:00:00",
                                           "str:01001", "str:Le Goff\nDurand\nMartin", "int:3"}));
        QCOMPARE(cellules(3), (QStringList{"str:01001000124", "datetime:2024-02-29 00:00:00",
                                           "str:01001", "str:_x0041_", "int:-2"}));
    }

    // An export over an older workbook meets a full disk, a failing write or a failing read
    // at each of its calls: the older file stays whole, nothing else is left, the message
    // names the file, and the same export goes through once the fault is gone, to the same
    // bytes.
    void pannesClasseur_data() { PannesFichiers::lignesDeGenres(); }
    void pannesClasseur()
    {
        QFETCH(PannesFichiers::Genre, genre);
        const QString base = m_dossier.filePath(QStringLiteral("pannes.mdb"));
        if (!QFile::exists(base))
            QVERIFY(creerBase(base));
        Rapport rapport(definitionRapport(GenreRapport::Communes), base, QString(),
                        QStringLiteral("(Toutes les communes)"));
        QVERIFY(rapport.ouvrir());
        PannesFichiers::Ecriture ecriture;
        ecriture.preparer = [](const QString& dossier) {
            QFile ancien(dossier + QStringLiteral("/communes.xlsx"));
            QVERIFY(ancien.open(QIODevice::WriteOnly));
            QVERIFY(ancien.write("ancien classeur") > 0);
        };
        ecriture.faire = [&rapport](const QString& dossier, QString* message) {
            const ResultatTirage resultat =
                exporterClasseur(dossier + QStringLiteral("/communes.xlsx"), rapport, {});
            *message = resultat.erreur;
            return resultat.fin == FinTirage::Termine;
        };
        ecriture.debutMessage = QStringLiteral("Le fichier ");
        const int n = PannesFichiers::essayer(ecriture, genre, m_dossier.path());
        QVERIFY(n >= 0);
        if (genre != PannesFichiers::Genre::Lecture)
            QVERIFY(n > 0);
    }

    // A full disk at any write of an export is named as such, whatever the form.
    void disquePlein_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("PDF") << "pdf";
        QTest::newRow("CSV") << "csv";
        QTest::newRow("classeur") << "xlsx";
    }
    void disquePlein()
    {
        QFETCH(QString, extension);
        const QString base = m_dossier.filePath(QStringLiteral("pannes.mdb"));
        if (!QFile::exists(base))
            QVERIFY(creerBase(base));
        Rapport rapport(definitionRapport(GenreRapport::Communes), base, QString(),
                        QStringLiteral("(Toutes les communes)"));
        QVERIFY(rapport.ouvrir());
        PannesFichiers::Ecriture ecriture;
        ecriture.preparer = [&extension](const QString& dossier) {
            QFile ancien(dossier + QStringLiteral("/communes.") + extension);
            QVERIFY(ancien.open(QIODevice::WriteOnly));
            QVERIFY(ancien.write("ancien") > 0);
        };
        ecriture.faire = [&](const QString& dossier, QString* message) {
            const QString chemin = dossier + QStringLiteral("/communes.") + extension;
            const ResultatTirage resultat =
                extension == QLatin1String("pdf")   ? exporterPdf(chemin, rapport, QDate(2024, 3, 1), {})
                : extension == QLatin1String("csv") ? exporterCsv(chemin, rapport, {})
                                                    : exporterClasseur(chemin, rapport, {});
            *message = QString(resultat.erreur).replace(QDir::toNativeSeparators(chemin), QStringLiteral("@"));
            return resultat.fin == FinTirage::Termine;
        };
        ecriture.debutMessage = QStringLiteral("Le fichier @ ne peut pas être écrit: le disque qui "
                                               "contient le fichier est plein. Libérez de la place, "
                                               "puis recommencez.");
        // The PDF writer stamps the time: two exports are alike when each is a whole PDF.
        if (extension == QLatin1String("pdf"))
            ecriture.memeResultat = [](const PannesFichiers::Etat& a, const PannesFichiers::Etat& b) {
                const QByteArray& pdf = a.value(QStringLiteral("communes.pdf"));
                return a.keys() == b.keys() && pdf.startsWith("%PDF-") &&
                       pdf.trimmed().endsWith("%%EOF");
            };
        QVERIFY(PannesFichiers::essayer(ecriture, PannesFichiers::Genre::DisquePlein, m_dossier.path()) > 0);
    }
};

QObject* creerTestFichiers()
{
    return new TestFichiers;
}

#include "tst_fichiers.moc"
