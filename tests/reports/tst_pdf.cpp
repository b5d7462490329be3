// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF writer read back from outside: fonts with CFF outlines embedded as fonts and
// their text found again, letters with combining marks shaped, and the cross-reference
// table right on a device that already held bytes.
#include "donneesrapports.h"

#include "data/basedonnees.h"
#include "reports/definitions.h"
#include "reports/pdf.h"
#include "reports/rapport.h"
#include "reports/rendu.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <hb.h>

using namespace DonneesRapports;

namespace
{

const QString Ville = QStringLiteral("INSERT INTO villes VALUES (?, ?, ?, 2, 3)");
const QString Urw = QStringLiteral("/usr/share/fonts/opentype/urw-base35/");

// qpdf's verdict on a file, or true where qpdf is not installed.
bool qpdfAccepte(const QString& chemin, QString* sortie)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return true;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qpdf, {QStringLiteral("--check"), chemin});
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
                    p.exitCode() == 0;
    *sortie = QString::fromUtf8(p.readAll());
    return ok;
}

// One name a line, in `police`'s own glyphs; false when the font lacks one of its letters.
bool ecrireNoms(DocumentPdf& pdf, int police, const QRawFont& brute, const QStringList& noms)
{
    pdf.commencerPage();
    double y = 40;
    for (const QString& nom : noms) {
        QList<quint32> glyphes(nom.size());
        int nombre = int(glyphes.size());
        if (!brute.glyphIndexesForChars(nom.constData(), int(nom.size()), glyphes.data(),
                                        &nombre) ||
            nombre != nom.size() || glyphes.contains(0u))
            return false;
        if (!pdf.glyphes(police, 12, glyphes.constData(), nom.constData(), nombre,
                         QPointF(40, y)))
            return false;
        y += 20;
    }
    return pdf.finirPage();
}

// DejaVu Sans given a weight axis and named instances, as a variable font: its outlines
// stay those of the default instance.
QByteArray dejaVuVariable(const QString& nomInstance)
{
    QFile fichier(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    const QByteArray source = fichier.readAll();
    hb_blob_t* blob = hb_blob_create(source.constData(), unsigned(source.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_face_t* constructeur = hb_face_builder_create();
    hb_tag_t etiquettes[64];
    unsigned nombre = 64;
    hb_face_get_table_tags(face, 0, &nombre, etiquettes);
    for (unsigned i = 0; i < nombre; ++i) {
        hb_blob_t* table = hb_face_reference_table(face, etiquettes[i]);
        hb_face_builder_add_table(constructeur, etiquettes[i], table);
        hb_blob_destroy(table);
    }
    // The instance's name: the style of the font (2) or, when `nomInstance` differs, its
    // family (1), which no style reads.
    const quint16 nom = nomInstance == QLatin1String("Book") ? 2 : 1;
    QByteArray fvar;
    const auto mot = [&fvar](quint32 v, int octets) {
        for (int k = octets - 1; k >= 0; --k)
            fvar += char(v >> (8 * k));
    };
    mot(0x00010000, 4); // version
    mot(16, 2);         // axes
    mot(2, 2);
    mot(1, 2);  // one axis
    mot(20, 2); // of 20 bytes
    mot(1, 2);  // one instance
    mot(8, 2);  // of 8 bytes
    mot(HB_TAG('w', 'g', 'h', 't'), 4);
    mot(400u << 16, 4);
    mot(400u << 16, 4);
    mot(700u << 16, 4);
    mot(0, 2);
    mot(2, 2);
    mot(nom, 2);
    mot(0, 2);
    mot(400u << 16, 4);
    hb_blob_t* table = hb_blob_create(fvar.constData(), unsigned(fvar.size()),
                                      HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
    hb_face_builder_add_table(constructeur, HB_TAG('f', 'v', 'a', 'r'), table);
    hb_blob_destroy(table);
    hb_blob_t* resultat = hb_face_reference_blob(constructeur);
    unsigned longueur = 0;
    const char* donnees = hb_blob_get_data(resultat, &longueur);
    const QByteArray police(donnees, qsizetype(longueur));
    hb_blob_destroy(resultat);
    hb_face_destroy(constructeur);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return police;
}

} // namespace

class TestPdf : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;

private slots:
    // A font with CFF outlines (an OpenType .otf) is embedded as a font, cut down to the
    // glyphs used: no shapes drawn in its place, the text read back whole, the file sound.
    void policeCff_data()
    {
        QTest::addColumn<QString>("fichier");
        QTest::newRow("sans") << QStringLiteral("NimbusSans-Regular.otf");
        QTest::newRow("serif gras") << QStringLiteral("NimbusRoman-Bold.otf");
    }

    void policeCff()
    {
        QFETCH(QString, fichier);
        const QString chemin = Urw + fichier;
        if (!QFile::exists(chemin))
            QSKIP("fonts-urw-base35 is not installed");
        const QRawFont brute(chemin, 12, QFont::PreferNoHinting);
        QVERIFY(brute.isValid());
        QVERIFY(!brute.fontTable("CFF ").isEmpty());

        const QString pdf = m_dossier.filePath(fichier + QStringLiteral(".pdf"));
        const QStringList noms{QStringLiteral("Saint-Malo"), QStringLiteral("Acigné 35001"),
                               QStringLiteral("L'Haÿ-les-Roses"), QStringLiteral("Œuilly"),
                               QStringLiteral("Châteauneuf-d'Ille-et-Vilaine")};
        {
            QFile sortie(pdf);
            QVERIFY(sortie.open(QIODevice::WriteOnly));
            DocumentPdf document(sortie, QSizeF(595, 842), QStringLiteral("Communes"),
                                 QStringLiteral("PLANORAMA"));
            const int police = document.police(brute);
            QVERIFY(police >= 0);
            QVERIFY(ecrireNoms(document, police, brute, noms));
            QVERIFY(document.terminer());
        }
        const QByteArray octets = contenu(pdf);
        QVERIFY(octets.contains("/FontFile3"));
        QVERIFY(octets.contains("/Subtype /OpenType"));
        QVERIFY(octets.contains("/CIDFontType0"));
        QVERIFY(!octets.contains("/Type3"));
        QVERIFY(!octets.contains("/XObject"));
        // Cut down: a fraction of the font file.
        QVERIFY2(octets.size() < QFileInfo(chemin).size() / 2,
                 qPrintable(QString::number(octets.size())));

        const QStringList polices = policesPdf(pdf);
        QCOMPARE(polices.size(), 1);
        QVERIFY2(polices.at(0).contains(QLatin1String("CID Type 0C")), qPrintable(polices.at(0)));
        QVERIFY2(polices.at(0).contains(QRegularExpression(QStringLiteral("yes\\s+yes\\s+yes"))),
                 qPrintable(polices.at(0)));

        const QStringList lus = textePdf(pdf, 0, 0, true).split(QLatin1Char('\n'));
        for (const QString& nom : noms)
            QVERIFY2(lus.contains(nom), qPrintable(nom));
        QString verdict;
        QVERIFY2(qpdfAccepte(pdf, &verdict), qPrintable(verdict));
        // The glyphs draw: ink on the page.
        const QImage page = imagePdf(pdf, 1, 72);
        QVERIFY(!page.isNull());
        int encre = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x)
                encre += qGray(page.pixel(x, y)) < 128;
        }
        QVERIFY2(encre > 200, qPrintable(QString::number(encre)));
    }

    // A letter followed by combining marks is shaped as one: a name typed with them prints
    // as the same name written with precomposed letters, and reads back as that name.
    void marquesCombinees_data()
    {
        QTest::addColumn<QString>("decompose");
        QTest::addColumn<QString>("compose");
        QTest::newRow("aigu") << QStringLiteral("E\u0301vreux") << QStringLiteral("Évreux");
        QTest::newRow("trema et circonflexe") << QStringLiteral("A\u0302ne-Saint-Bri\u0308euc")
                                              << QStringLiteral("Âne-Saint-Brïeuc");
        QTest::newRow("cyrillique") << QStringLiteral("И\u0306ошкар-Ола")
                                    << QStringLiteral("Йошкар-Ола");
    }

    void marquesCombinees()
    {
        QFETCH(QString, decompose);
        QFETCH(QString, compose);
        QImage pages[2];
        QString textes[2];
        const QString formes[2] = {decompose, compose};
        for (int i = 0; i < 2; ++i) {
            const QString base = m_dossier.filePath(QStringLiteral("marques-%1-%2.mdb")
                                                        .arg(QTest::currentDataTag())
                                                        .arg(i));
            QVERIFY(BaseDonnees::creer(base));
            QVERIFY(executer(base, {{Ville, {"35001", formes[i], 1}}}));
            Rapport rapport(definitionRapport(GenreRapport::Communes), base, QString(),
                            QStringLiteral("(Toutes les communes)"));
            QVERIFY(rapport.ouvrir());
            const QString pdf =
                QString(base).replace(QStringLiteral(".mdb"), QStringLiteral(".pdf"));
            QCOMPARE(exporterPdf(pdf, rapport, QDate(2024, 3, 9), {}).fin, FinTirage::Termine);
            pages[i] = imagePdf(pdf, 1, 288).convertToFormat(QImage::Format_Grayscale8);
            QVERIFY(!pages[i].isNull());
            textes[i] = textePdf(pdf, 0, 0, true);
        }
        QVERIFY2(textes[0].normalized(QString::NormalizationForm_C).contains(compose),
                 qPrintable(textes[0]));
        QVERIFY(textes[1].contains(compose));
        QCOMPARE(pages[0].size(), pages[1].size());
        // Ink in one page with none within a pixel in the other: two rasterisers place an
        // edge a fraction of a pixel apart, a misplaced mark is pixels away.
        const auto seule = [](const QImage& a, const QImage& b) {
            int n = 0;
            for (int y = 1; y + 1 < a.height(); ++y) {
                for (int x = 1; x + 1 < a.width(); ++x) {
                    if (a.constScanLine(y)[x] >= 96)
                        continue;
                    bool voisine = false;
                    for (int dy = -1; dy <= 1 && !voisine; ++dy) {
                        for (int dx = -1; dx <= 1 && !voisine; ++dx)
                            voisine = b.constScanLine(y + dy)[x + dx] < 192;
                    }
                    n += !voisine;
                }
            }
            return n;
        };
        const int differents = seule(pages[0], pages[1]) + seule(pages[1], pages[0]);
        QVERIFY2(differents < 4, qPrintable(QString::number(differents)));
    }

    // A variable font is embedded as the instance drawn, or drawn as shapes when that
    // instance cannot be told: never as another instance.
    void policeVariable_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<bool>("embarquee");
        QTest::newRow("instance trouvee") << QStringLiteral("Book") << true;
        QTest::newRow("instance inconnue") << QStringLiteral("DejaVu Sans") << false;
    }

    void policeVariable()
    {
        QFETCH(QString, instance);
        QFETCH(bool, embarquee);
        const QByteArray donnees = dejaVuVariable(instance);
        if (donnees.isEmpty())
            QSKIP("fonts-dejavu-core is not installed");
        const QRawFont brute(donnees, 12, QFont::PreferNoHinting);
        QVERIFY(brute.isValid());
        QVERIFY(!brute.fontTable("fvar").isEmpty());
        QBuffer tampon;
        QVERIFY(tampon.open(QIODevice::WriteOnly));
        DocumentPdf document(tampon, QSizeF(595, 842), QStringLiteral("Communes"),
                             QStringLiteral("PLANORAMA"));
        const int police = document.police(brute);
        QCOMPARE(police >= 0, embarquee);
        if (!embarquee)
            return;
        QVERIFY(ecrireNoms(document, police, brute, {QStringLiteral("Rennes")}));
        QVERIFY(document.terminer());
        // The font program is the instance: no axes left in it.
        const QByteArray octets = tampon.data();
        const qsizetype flux = octets.indexOf("/Length1 ");
        QVERIFY(flux > 0);
        const qsizetype debut = octets.indexOf("stream\n", flux) + 7;
        const qsizetype longueur = octets.lastIndexOf("/Length ", flux);
        const qsizetype taille = octets.mid(longueur + 8).split(' ').at(0).toLongLong();
        QByteArray compresse = octets.mid(debut, taille);
        QByteArray programme;
        for (int essai = 1; essai < 8 && programme.isEmpty(); ++essai) {
            const quint32 attendu = quint32(compresse.size()) << essai;
            QByteArray entete;
            for (int k = 3; k >= 0; --k)
                entete += char(attendu >> (8 * k));
            programme = qUncompress(entete + compresse);
        }
        QVERIFY(programme.size() > 12);
        QVERIFY(!programme.contains("fvar"));
        QVERIFY(programme.contains("glyf"));
        const QString pdf = m_dossier.filePath(QStringLiteral("variable.pdf"));
        QFile fichier(pdf);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        QCOMPARE(fichier.write(octets), octets.size());
        fichier.close();
        QCOMPARE(textePdf(pdf).trimmed(), QStringLiteral("Rennes"));
        QString verdict;
        QVERIFY2(qpdfAccepte(pdf, &verdict), qPrintable(verdict));
    }

    // Each offset of the cross-reference table, and the table's own, count from the
    // device's start: what it held before the file included.
    void renvois_data()
    {
        QTest::addColumn<QByteArray>("avant");
        QTest::newRow("vide") << QByteArray();
        QTest::newRow("deja ecrit") << QByteArray("Préambule d'un autre contenu\n").repeated(7);
    }

    void renvois()
    {
        QFETCH(QByteArray, avant);
        QBuffer tampon;
        tampon.setData(avant);
        QVERIFY(tampon.open(QIODevice::ReadWrite));
        QVERIFY(tampon.seek(avant.size()));
        const QRawFont brute = QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans")));
        {
            DocumentPdf document(tampon, QSizeF(595, 842), QStringLiteral("Titre"),
                                 QStringLiteral("PLANORAMA"));
            const int police = document.police(brute);
            QVERIFY(police >= 0);
            QVERIFY(ecrireNoms(document, police, brute, {QStringLiteral("Rennes")}));
            document.commencerPage();
            QVERIFY(document.finirPage());
            QVERIFY(document.terminer());
        }
        const QByteArray octets = tampon.data();
        QVERIFY(octets.startsWith(avant));
        QCOMPARE(octets.mid(avant.size(), 5), QByteArray("%PDF-"));

        const qsizetype debutFin = octets.lastIndexOf("startxref\n");
        QVERIFY(debutFin > 0);
        const qint64 table = octets.mid(debutFin + 10).split('\n').at(0).toLongLong();
        QVERIFY(octets.mid(table).startsWith("xref\n0 "));
        const QList<QByteArray> lignes = octets.mid(table).split('\n');
        const int nombre = lignes.at(1).split(' ').at(1).toInt();
        QVERIFY(nombre > 5);
        for (int i = 1; i < nombre; ++i) {
            const QByteArray entree = lignes.at(2 + i);
            QVERIFY2(entree.endsWith(" 00000 n "), entree.constData());
            const qint64 position = entree.left(10).toLongLong();
            const QByteArray attendu = QByteArray::number(i) + " 0 obj";
            QVERIFY2(octets.mid(position).startsWith(attendu),
                     qPrintable(QStringLiteral("%1 at %2").arg(i).arg(position)));
        }
    }
};

QObject* creerTestPdf()
{
    return new TestPdf;
}

#include "tst_pdf.moc"
