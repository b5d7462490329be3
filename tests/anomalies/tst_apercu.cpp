// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of anomaly files: the reading and drawing without widgets, the background
// loader, and the pane of the real window driven from its list.
#include "anomalies/apercu.h"
#include "anomalies/frmanomalies.h"
#include "common/contexte.h"
#include "pilote.h"
#include "settings/fichierini.h"
#include "soutien.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Declared so QTest data columns and QFETCH can carry these enum values.
Q_DECLARE_METATYPE(RefusApercu)
Q_DECLARE_METATYPE(GenreApercu)
Q_DECLARE_METATYPE(ZoomApercu)

namespace {

// A PDF of `pages` A4 pages, each with its number written large, as a folio marked up.
QByteArray pdf(int pages)
{
    // The writer and the painter live in an inner scope. Destroying the painter ends it, which
    // finishes the PDF into the buffer before octets is returned.
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    {
        QPdfWriter ecrivain(&tampon);
        ecrivain.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one unit is one point. The 500x700 text box therefore fits inside
        // the A4 page of 595x842 points.
        ecrivain.setResolution(72);
        QPainter peintre(&ecrivain);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                ecrivain.newPage();
            QFont police = peintre.font();
            // The font size cycles through 60, 100, 140, 180 and 220 pixels with page modulo 5,
            // and the ring moves 20 points per page modulo 10. Neighbouring pages therefore draw
            // differently, which the dessiner slot relies on.
            police.setPixelSize(60 + 40 * (page % 5));
            peintre.setFont(police);
            peintre.drawText(QRect(0, 0, 500, 700), Qt::AlignCenter, QString::number(page + 1));
            peintre.setPen(QPen(Qt::red, 6));
            peintre.drawEllipse(QRect(40 + 20 * (page % 10), 60, 200, 120));
        }
    }
    return octets;
}

// A PDF of these objects, numbered from 1, the catalog first; `trailer` adds to its trailer.
QByteArray pdfDe(const QList<QByteArray>& objets, const QByteArray& trailer = {})
{
    QByteArray texte = "%PDF-1.4\n";
    // The byte offset where each object begins is recorded, so the xref table can point at it.
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < objets.size(); ++i) {
        positions << texte.size();
        texte += QByteArray::number(i + 1) + " 0 obj\n" + objets[i] + "\nendobj\n";
    }
    const qsizetype xref = texte.size();
    // The xref subsection starts at object 0 and counts the objects plus one. The extra row is the
    // free entry with generation 65535 that heads every table.
    texte += "xref\n0 " + QByteArray::number(objets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype position : positions)
        texte += QByteArray::number(position).rightJustified(10, '0') + " 00000 n \n";
    // Size counts the free entry too; startxref gives the byte offset where the xref keyword
    // begins.
    texte += "trailer\n<< /Size " + QByteArray::number(objets.size() + 1) + " /Root 1 0 R " +
             trailer + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return texte;
}

// A PDF locked by a password: its security dictionary matches no empty password.
QByteArray pdfProtege()
{
    // The trailer's /Encrypt points at object 4, a Standard security handler, and supplies the /ID
    // array such a handler reads. The ouvrir rows expect MotDePasse for it.
    return pdfDe({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
                  "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(64, 'a') + "> /U <" +
                      QByteArray(64, 'b') + "> /P -4 >>"},
                 "/Encrypt 4 0 R /ID [<0123456789abcdef0123456789abcdef>"
                 "<0123456789abcdef0123456789abcdef>]");
}

// Page trees Qt's PDF reader would walk without end: a node among its own kids, or each
// level listing the next one twice, 2^40 paths to one page.
QByteArray pdfBouclant()
{
    // Object 2 lists itself before its page and claims two pages, so a walk that does not remember
    // visited nodes comes back to it forever.
    return pdfDe({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"});
}

QByteArray pdfAuxCheminsSansNombre()
{
    QList<QByteArray> objets{"<< /Type /Catalog /Pages 2 0 R >>"};
    // niveau runs from 2 to 41. That gives forty Pages objects, each naming object niveau+1 twice,
    // so the paths double at every level.
    for (int niveau = 2; niveau < 42; ++niveau) {
        const QByteArray suivant = QByteArray::number(niveau + 1);
        objets << "<< /Type /Pages /Kids [" + suivant + " 0 R " + suivant + " 0 R] /Count 2 >>";
    }
    // Object 42 is the only leaf; its parent is the last Pages node, object 41.
    objets << "<< /Type /Page /Parent 41 0 R /MediaBox [0 0 595 842] >>";
    return pdfDe(objets);
}

// Encodes a white picture whose top-left quarter is blue in the given format. A failed write stops
// the whole run with the writer's error.
QByteArray image(const char* format, QSize taille = QSize(300, 200))
{
    QImage dessin(taille, QImage::Format_RGB32);
    dessin.fill(Qt::white);
    QPainter(&dessin).fillRect(QRect(QPoint(0, 0), taille / 2), Qt::blue);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter ecrivain(&tampon, format);
    if (!ecrivain.write(dessin))
        qFatal("image de test: %s", qPrintable(ecrivain.errorString()));
    return octets;
}

// Writes a file; `ancien` dates it a minute back, as a file written and done with.
QString ecrire(const QString& chemin, const QByteArray& octets, bool ancien = true)
{
    QFile fichier(chemin);
    // Opening or a short write is fatal, so no test goes on with a file other than the one it
    // meant.
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        fichier.write(octets) != octets.size())
        qFatal("fichier de test");
    // Written out first: the write at closing would date it again.
    if (!fichier.flush())
        qFatal("fichier de test");
    // With ancien false the file keeps the current time, so the loader may take it as still being
    // written. enEcriture and fichierEnCoursDEcriture depend on this.
    if (ancien)
        fichier.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                            QFileDevice::FileModificationTime);
    // Returns the path so calls can be nested in other expressions.
    return chemin;
}

QByteArray natif(const QString& chemin)
{
    // The local 8-bit file name form, which DocumentApercu::ouvrir and the loader's requests take.
    return QFile::encodeName(chemin);
}

// Holds every read of the preview until it is let go, as a share that does not answer;
// let go on every way out of a test.
class Barrage
{
public:
    // The gate counts each read, then takes the semaphore's token and gives it straight back. Once
    // lacher releases a single token, every held read and every later one passes in turn.
    Barrage()
    {
        // Shared with the reads still held when the test ends.
        ChargeurApercu::definirPorte([etat = m_etat](const QByteArray&) {
            ++etat->lectures;
            etat->feu.acquire();
            etat->feu.release();
        });
    }
    ~Barrage()
    {
        // The gate is removed before the token is given. Reads that start after this are neither
        // counted nor held, and those already waiting are freed by lacher.
        ChargeurApercu::definirPorte({});
        lacher();
    }
    void lacher()
    {
        // The token is released at most once, whether lacher is called by the test or by the
        // destructor.
        if (!m_ouvert) {
            m_ouvert = true;
            m_etat->feu.release();
        }
    }
    int lectures() const { return m_etat->lectures.load(); }

private:
    // A default QSemaphore holds no token, so every read waits from the start until lacher.
    struct Etat {
        QSemaphore feu;
        // Atomic because reads made through the gate increment it while the test thread reads it.
        std::atomic<int> lectures{0};
    };
    // Captured by copy in the gate, so reads still waiting after the Barrage is gone keep the
    // semaphore alive.
    const std::shared_ptr<Etat> m_etat = std::make_shared<Etat>();
    bool m_ouvert = false;
};

} // namespace

// Reading and drawing through DocumentApercu, and the ChargeurApercu loader, without any window.
class TestApercu : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    // Each row gives a file name, its bytes, the expected refusal, the detected kind and the page
    // count. The kind follows the content, not the name: a PNG named .pdf is an Image and a PDF
    // without extension is a Pdf. Refused unknown formats still report Pdf.
    void ouvrir_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<RefusApercu>("refus");
        QTest::addColumn<GenreApercu>("genre");
        QTest::addColumn<int>("pages");

        const QByteArray troisPages = pdf(3);
        QTest::newRow("PDF") << "35238-00001.pdf" << troisPages << RefusApercu::Aucun
                             << GenreApercu::Pdf << 3;
        QTest::newRow("PDF de 200 pages") << "35238-00002.pdf" << pdf(200) << RefusApercu::Aucun
                                          << GenreApercu::Pdf << 200;
        QTest::newRow("PDF sans extension") << "35238-00001" << troisPages << RefusApercu::Aucun
                                            << GenreApercu::Pdf << 3;
        QTest::newRow("PDF coupé") << "35238-00001.pdf" << troisPages.left(troisPages.size() / 2)
                                   << RefusApercu::Endommage << GenreApercu::Pdf << 0;
        QTest::newRow("PDF qui n'en est pas un") << "35238-00001.pdf" << QByteArray("35238-00001")
                                                 << RefusApercu::Endommage << GenreApercu::Pdf << 0;
        QTest::newRow("PDF dont l'arbre des pages boucle") << "35238-00001.pdf" << pdfBouclant()
                                                           << RefusApercu::Endommage << GenreApercu::Pdf << 0;
        QTest::newRow("PDF aux chemins sans nombre") << "35238-00001.pdf" << pdfAuxCheminsSansNombre()
                                                     << RefusApercu::Endommage << GenreApercu::Pdf << 0;
        QTest::newRow("PDF protégé") << "35238-00001.pdf" << pdfProtege()
                                     << RefusApercu::MotDePasse << GenreApercu::Pdf << 0;
        QTest::newRow("vide") << "35238-00001.pdf" << QByteArray() << RefusApercu::Vide
                              << GenreApercu::Pdf << 0;
        QTest::newRow("PNG") << "35238-00001.png" << image("png") << RefusApercu::Aucun
                             << GenreApercu::Image << 1;
        QTest::newRow("JPEG") << "35238-00001.jpg" << image("jpeg") << RefusApercu::Aucun
                              << GenreApercu::Image << 1;
        QTest::newRow("TIFF") << "35238-00001.tif" << image("tiff") << RefusApercu::Aucun
                              << GenreApercu::Image << 1;
        QTest::newRow("PNG nommé pdf") << "35238-00001.pdf" << image("png") << RefusApercu::Aucun
                                       << GenreApercu::Image << 1;
        QTest::newRow("image qui n'en est pas une")
            << "35238-00001.png" << QByteArray("pas une image") << RefusApercu::Endommage
            << GenreApercu::Image << 0;
        QTest::newRow("texte") << "35238-00001.txt" << QByteArray("Folio 12: cote absente\n")
                               << RefusApercu::Aucun << GenreApercu::Texte << 1;
        QTest::newRow("document Word")
            << "35238-00001.doc" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0", 11)
            << RefusApercu::Inconnu << GenreApercu::Pdf << 0;
        QTest::newRow("RTF") << "35238-00001.rtf" << QByteArray("{\\rtf1\\ansi Folio}")
                             << RefusApercu::Inconnu << GenreApercu::Pdf << 0;
    }

    void ouvrir()
    {
        QFETCH(QString, nom);
        QFETCH(QByteArray, octets);
        QFETCH(RefusApercu, refus);
        QFETCH(GenreApercu, genre);
        QFETCH(int, pages);
        QTemporaryDir dossier;
        const QString chemin = ecrire(dossier.filePath(nom), octets);
        const DocumentApercu::Ouverture ouverture = DocumentApercu::ouvrir(natif(chemin));
        QCOMPARE(ouverture.refus, refus);
        QCOMPARE(ouverture.genre, genre);
        // A document comes back exactly when nothing is refused. A refusal carries a message
        // explaining it; an accepted file carries none.
        QCOMPARE(bool(ouverture.document), refus == RefusApercu::Aucun);
        if (ouverture.document) {
            QCOMPARE(ouverture.document->genre(), genre);
            QCOMPARE(ouverture.document->nombrePages(), pages);
            QVERIFY(ouverture.message().isEmpty());
        } else {
            QVERIFY(!ouverture.message().isEmpty());
        }
    }

    // A directory and a FIFO, both named like PDFs, must be refused as PasUnFichier without ever
    // reading. A path that does not exist gives Introuvable.
    void pasUnFichier()
    {
        QTemporaryDir dossier;
        QVERIFY(QDir(dossier.path()).mkdir(QStringLiteral("35238-00001.pdf")));
        // A pipe nobody writes to: opening it to read would wait for ever.
        const QByteArray tube = natif(dossier.filePath(QStringLiteral("35238-00002.pdf")));
        QCOMPARE(::mkfifo(tube.constData(), 0600), 0);
        for (const QByteArray& chemin :
             {natif(dossier.filePath(QStringLiteral("35238-00001.pdf"))), tube})
            QCOMPARE(DocumentApercu::ouvrir(chemin).refus, RefusApercu::PasUnFichier);
        QCOMPARE(DocumentApercu::ouvrir(natif(dossier.filePath(QStringLiteral("absent.pdf")))).refus,
                 RefusApercu::Introuvable);
    }

    void nomNonUtf8()
    {
        QTemporaryDir dossier;
        // The file name contains bytes that are not valid UTF-8. It is written through fopen on
        // the raw bytes, so no QString conversion touches it, and ouvrir must open it by those
        // bytes.
        const QByteArray chemin = natif(dossier.path()) + "/35238-\xE9t\xE9.pdf";
        const QByteArray octets = pdf(2);
        FILE* f = ::fopen(chemin.constData(), "wb");
        QVERIFY(f);
        QCOMPARE(::fwrite(octets.constData(), 1, size_t(octets.size()), f), size_t(octets.size()));
        ::fclose(f);
        const DocumentApercu::Ouverture ouverture = DocumentApercu::ouvrir(chemin);
        ::unlink(chemin.constData());
        QCOMPARE(ouverture.refus, RefusApercu::Aucun);
        QCOMPARE(ouverture.document->nombrePages(), 2);
    }

    // ageMs is how long after the file's modification time ouvrir is told it runs. At 100 ms, a
    // truncated or empty file counts as still being written. At 5000 ms, it is Endommage or Vide.
    // A negative age, a file dated a day ahead, is not taken as fresh either.
    void enEcriture_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<RefusApercu>("refus");
        const QByteArray debut = pdf(2).left(300);
        QTest::newRow("commencé à l'instant") << debut << 100 << RefusApercu::EnEcriture;
        QTest::newRow("créé à l'instant, encore vide") << QByteArray() << 100
                                                        << RefusApercu::EnEcriture;
        QTest::newRow("laissé ainsi depuis") << debut << 5000 << RefusApercu::Endommage;
        QTest::newRow("vide depuis") << QByteArray() << 5000 << RefusApercu::Vide;
        // The clock of a share that runs ahead.
        QTest::newRow("daté de demain") << debut << -86400000 << RefusApercu::Endommage;
    }

    void enEcriture()
    {
        QFETCH(QByteArray, octets);
        QFETCH(int, ageMs);
        QFETCH(RefusApercu, refus);
        QTemporaryDir dossier;
        const QString chemin = ecrire(dossier.filePath(QStringLiteral("35238-00001.pdf")), octets,
                                      false);
        // The file's own modification time is the reference; the current time would not give an
        // exact age.
        const QDateTime ecrit = QFileInfo(chemin).lastModified();
        const DocumentApercu::Ouverture ouverture =
            DocumentApercu::ouvrir(natif(chemin), {}, ecrit.addMSecs(ageMs));
        QCOMPARE(ouverture.refus, refus);
    }

    // Expected pixel sizes. Page fits the whole page in the frame, while Largeur fills the frame's
    // width. A4 in 400x400 by Page gives 400*595/842 = 282.7, rounded to 283; by Largeur,
    // 400*842/595 = 566.05 gives 566. A 10x14400 column by Largeur stops at 8000 high, its width
    // 10*8000/14400 = 5.6 rounded to 6. A zero page or zero frame gives 1x1.
    void ajuster_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSize>("cadre");
        QTest::addColumn<ZoomApercu>("zoom");
        QTest::addColumn<QSize>("taille");
        const QSizeF a4(595, 842);
        QTest::newRow("A4 entière") << a4 << QSize(400, 400) << ZoomApercu::Page << QSize(283, 400);
        QTest::newRow("A4 en largeur") << a4 << QSize(400, 400) << ZoomApercu::Largeur
                                       << QSize(400, 566);
        QTest::newRow("A3 paysage entière") << QSizeF(1191, 842) << QSize(400, 400)
                                            << ZoomApercu::Page << QSize(400, 283);
        QTest::newRow("bande démesurée") << QSizeF(14400, 10) << QSize(400, 400)
                                         << ZoomApercu::Page << QSize(400, 1);
        QTest::newRow("colonne en largeur") << QSizeF(10, 14400) << QSize(400, 400)
                                            << ZoomApercu::Largeur << QSize(6, 8000);
        QTest::newRow("page sans taille") << QSizeF(0, 0) << QSize(400, 400) << ZoomApercu::Page
                                          << QSize(1, 1);
        QTest::newRow("cadre nul") << a4 << QSize(0, 0) << ZoomApercu::Page << QSize(1, 1);
    }

    void ajuster()
    {
        QFETCH(QSizeF, page);
        QFETCH(QSize, cadre);
        QFETCH(ZoomApercu, zoom);
        QFETCH(QSize, taille);
        QCOMPARE(DocumentApercu::ajuster(page, cadre, zoom), taille);
    }

    void dessiner()
    {
        // A three-page PDF drawn by Page into 400x500. The height fills 500, and the width is
        // 500*595/842 = 353.3, which the check accepts as 354 plus or minus 1.
        QTemporaryDir dossier;
        const QString chemin = ecrire(dossier.filePath(QStringLiteral("35238-00001.pdf")), pdf(3));
        const auto document = DocumentApercu::ouvrir(natif(chemin)).document;
        QVERIFY(document);
        const DessinApercu premiere = document->dessiner(0, QSize(400, 500), ZoomApercu::Page);
        QVERIFY(premiere.message.isEmpty());
        QCOMPARE(premiere.image.height(), 500);
        QVERIFY(qAbs(premiere.image.width() - 354) <= 1);
        // Not a blank page: the number and the red ring are drawn.
        QImage blanche(premiere.image.size(), premiere.image.format());
        blanche.fill(Qt::white);
        QVERIFY(premiere.image != blanche);
        // On white paper, not on the pane's ground.
        QVERIFY(!premiere.image.hasAlphaChannel());
        QCOMPARE(premiere.image.pixelColor(1, 1), QColor(Qt::white));
        const DessinApercu deuxieme = document->dessiner(1, QSize(400, 500), ZoomApercu::Page);
        QVERIFY(deuxieme.image != premiere.image);
        // Largeur fills the full 400-pixel width.
        QCOMPARE(document->dessiner(0, QSize(400, 500), ZoomApercu::Largeur).image.width(), 400);
        // Index 3 is past the last page, since pages count from 0. The result has no image, and
        // the message numbers pages from 1.
        const DessinApercu horsLimites = document->dessiner(3, QSize(400, 500), ZoomApercu::Page);
        QVERIFY(horsLimites.image.isNull());
        QCOMPARE(horsLimites.message, QStringLiteral("La page 4 ne peut pas être dessinée."));
    }

    void imageCoupee()
    {
        // An 800x600 PNG cut to a third of its bytes. Either it is refused as Endommage, or it
        // opens. If it opens, drawing either fails with the damaged-image message or fills the
        // 400x300 that 800x600 scales to.
        QTemporaryDir dossier;
        const QByteArray png = image("png", QSize(800, 600));
        const QString chemin =
            ecrire(dossier.filePath(QStringLiteral("35238-00001.png")), png.left(png.size() / 3));
        const auto ouverture = DocumentApercu::ouvrir(natif(chemin));
        // The header reads; the picture does not.
        if (ouverture.document) {
            const DessinApercu dessin = ouverture.document->dessiner(0, QSize(400, 300),
                                                                     ZoomApercu::Page);
            QVERIFY(dessin.image.isNull() ||
                    dessin.image.size() == QSize(400, 300));
            if (dessin.image.isNull())
                QCOMPARE(dessin.message, QStringLiteral("L'image est endommagée ou incomplète: "
                                                        "elle ne peut pas être affichée."));
        } else {
            QCOMPARE(ouverture.refus, RefusApercu::Endommage);
        }
    }

    void derniereDemandeSeule()
    {
        // Five requests are made while every read is held. Once released, only the last one is
        // answered, and only once, with the number demander returned for it; nothing else comes
        // within 100 ms more.
        QTemporaryDir dossier;
        QList<QByteArray> chemins;
        for (int i = 1; i <= 5; ++i)
            chemins << natif(ecrire(dossier.filePath(QStringLiteral("35238-0000%1.pdf").arg(i)),
                                    pdf(i)));
        ChargeurApercu chargeur;
        QSignalSpy prets(&chargeur, &ChargeurApercu::pret);
        quint64 derniere = 0;
        {
            // Leaving this scope destroys the barrage, which releases the held reads.
            Barrage barrage;
            for (const QByteArray& chemin : chemins)
                derniere = chargeur.demander({chemin, 0, QSize(200, 200), ZoomApercu::Page});
            // The reads held, nothing is given.
            QTest::qWait(50);
            QCOMPARE(prets.size(), 0);
        }
        QTRY_COMPARE(prets.size(), 1);
        QTest::qWait(100);
        QCOMPARE(prets.size(), 1);
        const auto rendu = prets.first().first().value<RenduApercu>();
        QCOMPARE(rendu.numero, derniere);
        QCOMPARE(rendu.demande.chemin, chemins.last());
        QCOMPARE(rendu.pages, 5);
        QVERIFY(!rendu.image.isNull());

        // A page of the same file: the page asked, kept within the document.
        prets.clear();
        // Page 9 of a five-page file comes back as page 4, the last one counted from 0.
        chargeur.demander({chemins.last(), 9, QSize(200, 200), ZoomApercu::Page});
        QTRY_COMPARE(prets.size(), 1);
        QCOMPARE(prets.first().first().value<RenduApercu>().demande.page, 4);
    }

    void fichierEnCoursDEcriture()
    {
        // The first 200 bytes of a PDF, dated now, first give EnEcriture. After the whole file is
        // written, the loader tries again by itself, within three RelanceEcritureMs periods plus 2
        // s, and then shows its 2 pages.
        QTemporaryDir dossier;
        const QByteArray complet = pdf(2);
        const QString chemin =
            ecrire(dossier.filePath(QStringLiteral("35238-00001.pdf")), complet.left(200), false);
        ChargeurApercu chargeur;
        QSignalSpy prets(&chargeur, &ChargeurApercu::pret);
        chargeur.demander({natif(chemin), 0, QSize(200, 200), ZoomApercu::Page});
        QTRY_COMPARE(prets.size(), 1);
        QCOMPARE(prets.last().first().value<RenduApercu>().refus, RefusApercu::EnEcriture);
        // Finished meanwhile: shown once it is read again.
        ecrire(chemin, complet, false);
        QTRY_VERIFY_WITH_TIMEOUT(prets.last().first().value<RenduApercu>().refus ==
                                     RefusApercu::Aucun,
                                 3 * ChargeurApercu::RelanceEcritureMs + 2000);
        QCOMPARE(prets.last().first().value<RenduApercu>().pages, 2);
    }
};

// The pane in the anomaly files window.
class TestPanneauApercu : public QObject
{
    Q_OBJECT

    struct Poste {
        // Makes a test database with commune 35238 and an anomalies folder in a temporary
        // directory, and points the configuration at them. It uses pdf for both extensions and the
        // given ini path, empty by default.
        explicit Poste(const QString& ini = QString())
        {
            const QString base = dossier.filePath(QStringLiteral("planorama.mdb"));
            if (!BaseDonnees::creer(base) || !contexte.base.ouvrir(base))
                qFatal("base de test");
            QVERIFY(contexte.base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
            QDir(dossier.path()).mkdir(QStringLiteral("anomalies"));
            anomalies = dossier.filePath(QStringLiteral("anomalies"));
            contexte.config.dossierAnomalies = anomalies;
            contexte.config.extensionOuvrir = QStringLiteral("pdf");
            contexte.config.extensionImprimer = QStringLiteral("pdf");
            contexte.config.cheminIni = ini;
        }
        QString fichier(const QString& nom, const QByteArray& octets) const
        {
            // Files are written dated a minute back, so the pane treats them as finished.
            return ecrire(anomalies + QLatin1Char('/') + nom, octets);
        }
        frmAnomalies* ouvrir()
        {
            // Any previous window is replaced. The new one is shown and waited for, because the
            // pane draws to its real size.
            fenetre = std::make_unique<frmAnomalies>(contexte, QStringLiteral("35238"));
            fenetre->show();
            if (!QTest::qWaitForWindowExposed(fenetre.get()))
                qFatal("fenêtre non affichée");
            return fenetre.get();
        }
        template <typename T = QWidget>
        T* controle(const char* nom) const
        {
            return Soutien::controle<T>(fenetre.get(), QString::fromLatin1(nom));
        }
        QListView* liste() const { return controle<QListView>("File1"); }
        QString page() const { return controle<QLabel>("lblPageApercu")->text(); }
        QString message() const
        {
            // Empty unless the message label is the stack's current page. imageAffichee likewise
            // returns an image only while defApercu is shown.
            auto* pile = controle<QStackedWidget>("pilApercu");
            return pile->currentWidget() == controle("lblMessageApercu")
                       ? controle<QLabel>("lblMessageApercu")->text()
                       : QString();
        }
        QImage imageAffichee() const
        {
            auto* pile = controle<QStackedWidget>("pilApercu");
            if (pile->currentWidget() != controle("defApercu"))
                return {};
            return controle<QLabel>("imgApercu")->pixmap().toImage();
        }
        void touche(Qt::Key touche) const { QTest::keyClick(liste(), touche); }

        QTemporaryDir dossier;
        Contexte contexte;
        QString anomalies;
        std::unique_ptr<frmAnomalies> fenetre;
    };

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void premierePageEtPages()
    {
        // The first file opens on page 1 of 3, drawn no larger than defApercu and at most 10
        // pixels short of its height. PageDown and PageUp step through pages, End and Home jump,
        // and a step past either end stays put. The list row never moves.
        Poste p;
        p.fichier(QStringLiteral("35238-00001.pdf"), pdf(3));
        p.ouvrir();
        QTRY_COMPARE(p.page(), QStringLiteral("Page 1 sur 3"));
        QTRY_VERIFY(!p.imageAffichee().isNull());
        // Drawn at the pane's size: the whole page in sight.
        const QSize vue = p.controle<QWidget>("defApercu")->size();
        const QImage premiere = p.imageAffichee();
        QVERIFY2(premiere.width() <= vue.width() && premiere.height() <= vue.height() &&
                     premiere.height() >= vue.height() - 10,
                 qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                .arg(premiere.width())
                                .arg(premiere.height())
                                .arg(vue.width())
                                .arg(vue.height())));

        p.liste()->setFocus();
        p.touche(Qt::Key_PageDown);
        // The page label changes at once; only the image is waited for.
        QCOMPARE(p.page(), QStringLiteral("Page 2 sur 3"));
        QTRY_VERIFY(!p.imageAffichee().isNull() && p.imageAffichee() != premiere);
        p.touche(Qt::Key_End);
        QCOMPARE(p.page(), QStringLiteral("Page 3 sur 3"));
        p.touche(Qt::Key_PageDown);
        QCOMPARE(p.page(), QStringLiteral("Page 3 sur 3"));
        p.touche(Qt::Key_Home);
        QCOMPARE(p.page(), QStringLiteral("Page 1 sur 3"));
        QTRY_COMPARE(p.imageAffichee(), premiere);
        p.touche(Qt::Key_PageUp);
        QCOMPARE(p.page(), QStringLiteral("Page 1 sur 3"));
        // The list kept its file.
        QCOMPARE(p.liste()->currentIndex().row(), 0);

        // As wide as the pane.
        p.controle<QRadioButton>("optLargeur")->click();
        // Largeur must draw wider than the fitted page.
        QTRY_VERIFY(p.imageAffichee().width() > premiere.width());
    }

    void pourquoiPasDApercu_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("message");
        const QByteArray troisPages = pdf(3);
        QTest::newRow("PDF endommagé")
            << "35238-00001.pdf" << troisPages.left(troisPages.size() / 2)
            << "Le fichier PDF est endommagé ou incomplet: il ne peut pas être affiché.";
        QTest::newRow("PDF protégé")
            << "35238-00001.pdf" << pdfProtege()
            << "Le fichier PDF est protégé par un mot de passe: il ne peut pas être affiché ici. "
               "«\u00A0Ouvrir\u00A0» le confie à son application.";
        QTest::newRow("fichier vide") << "35238-00001.pdf" << QByteArray()
                                      << "Le fichier est vide (0 octet): il n'y a rien à afficher.";
        QTest::newRow("type inconnu")
            << "35238-00001.doc" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0", 11)
            << "Ce type de fichier ne peut pas être affiché ici. «\u00A0Ouvrir\u00A0» le confie à son "
               "application.";
    }

    // When a file cannot be previewed, the row's message shows with no page label. PageDown leaves
    // that message as it was.
    void pourquoiPasDApercu()
    {
        QFETCH(QString, nom);
        QFETCH(QByteArray, octets);
        QFETCH(QString, message);
        Poste p;
        // Set before the window opens.
        p.contexte.config.extensionOuvrir = QStringLiteral("doc");
        p.fichier(nom, octets);
        p.ouvrir();
        QTRY_COMPARE(p.message(), message);
        QCOMPARE(p.page(), QString());
        // The keys go back to the list: there are no pages to turn.
        p.touche(Qt::Key_PageDown);
        QCOMPARE(p.message(), message);
    }

    void texteEtImage()
    {
        // Both files are listed. The text file, whose bytes are not valid UTF-8, shows the
        // accented text given, with no page label. Moving up to the PNG shows it as page 1 of 1.
        Poste p;
        p.contexte.config.extensionOuvrir = QStringLiteral("txt");
        p.contexte.config.extensionImprimer = QStringLiteral("png");
        p.fichier(QStringLiteral("35238-00001.png"), image("png"));
        p.fichier(QStringLiteral("35238-00001.txt"), "Folio 12: cote absente, d\xE9j\xE0 vue");
        p.ouvrir();
        // The last file is selected: the text one.
        QTRY_COMPARE(p.controle<QStackedWidget>("pilApercu")->currentWidget(),
                     p.controle("txtApercu"));
        QCOMPARE(p.controle<QPlainTextEdit>("txtApercu")->toPlainText(),
                 QStringLiteral("Folio 12: cote absente, déjà vue"));
        QCOMPARE(p.page(), QString());
        p.touche(Qt::Key_Up);
        QTRY_VERIFY(!p.imageAffichee().isNull());
        QCOMPARE(p.page(), QStringLiteral("Page 1 sur 1"));
    }

    void selectionMultiple()
    {
        // Rows 0 and 2 are selected and the current index is moved to row 1. The preview follows
        // the current row, a three-page file, not the selection.
        Poste p;
        p.fichier(QStringLiteral("35238-00001.pdf"), pdf(2));
        p.fichier(QStringLiteral("35238-00002.pdf"), pdf(3));
        p.fichier(QStringLiteral("35238-00003.pdf"), pdf(4));
        p.ouvrir();
        QTRY_COMPARE(p.page(), QStringLiteral("Page 1 sur 4"));
        QItemSelectionModel* selection = p.liste()->selectionModel();
        const QAbstractItemModel* modele = p.liste()->model();
        selection->select(modele->index(0, 0), QItemSelectionModel::ClearAndSelect);
        selection->select(modele->index(2, 0), QItemSelectionModel::Select);
        selection->setCurrentIndex(modele->index(1, 0), QItemSelectionModel::Select);
        QTRY_COMPARE(p.page(), QStringLiteral("Page 1 sur 3"));
    }

    void etatGardeDansLIni()
    {
        // Unticking chkApercu hides the pane, narrows the window by the pane's width within 10
        // pixels, and leaves the list where it was. It also writes apercu=0. Ticking it again
        // after a reopen restores the width and writes apercu=1. The zoom choice is kept under
        // "zoom apercu".
        QTemporaryDir dossierIni;
        const QString ini = dossierIni.filePath(QStringLiteral("planorama.ini"));
        Poste p(ini);
        p.fichier(QStringLiteral("35238-00001.pdf"), pdf(2));
        p.fichier(QStringLiteral("35238-00002.pdf"), pdf(2));
        frmAnomalies* f = p.ouvrir();
        auto* panneau = p.controle("pnlApercu");
        auto* case_ = p.controle<QCheckBox>("chkApercu");
        QVERIFY(case_->isChecked());
        QVERIFY(panneau->isVisible());
        const int largeur = f->width();
        const int largeurPanneau = panneau->width();
        const QRect liste = p.liste()->geometry();

        case_->click();
        QVERIFY(panneau->isHidden());
        // The window gives back the pane's room, and only that: the list and its buttons
        // stay as they were.
        QVERIFY2(qAbs(f->width() - (largeur - largeurPanneau)) <= 10,
                 qPrintable(QStringLiteral("%1 - %2 -> %3")
                                .arg(largeur)
                                .arg(largeurPanneau)
                                .arg(f->width())));
        QTRY_COMPARE(p.liste()->geometry(), liste);
        QCOMPARE(Ini::lireCle(ini, QString::fromLatin1(Ini::Section), QStringLiteral("apercu")),
                 QStringLiteral("0"));
        // Hidden, the keys are the list's.
        p.liste()->setFocus();
        p.touche(Qt::Key_Home);
        QCOMPARE(p.liste()->currentIndex().row(), 0);

        // Destroying and reopening the window makes it read the ini back.
        p.fenetre.reset();
        f = p.ouvrir();
        QVERIFY(!p.controle<QCheckBox>("chkApercu")->isChecked());
        QVERIFY(p.controle("pnlApercu")->isHidden());
        const int etroite = f->width();
        const QRect listeEtroite = p.liste()->geometry();
        p.controle<QCheckBox>("chkApercu")->click();
        QVERIFY(p.controle("pnlApercu")->isVisible());
        // Back to the width it had with its preview.
        QVERIFY2(qAbs(f->width() - largeur) <= 10,
                 qPrintable(QStringLiteral("%1 -> %2").arg(etroite).arg(f->width())));
        QTRY_COMPARE(p.liste()->geometry(), listeEtroite);
        QCOMPARE(Ini::lireCle(ini, QString::fromLatin1(Ini::Section), QStringLiteral("apercu")),
                 QStringLiteral("1"));
        QTRY_COMPARE(p.page(), QStringLiteral("Page 1 sur 2"));

        // The zoom too.
        p.controle<QRadioButton>("optLargeur")->click();
        QCOMPARE(Ini::lireCle(ini, QString::fromLatin1(Ini::Section),
                              QStringLiteral("zoom apercu")),
                 QStringLiteral("largeur"));
        p.fenetre.reset();
        p.ouvrir();
        QVERIFY(p.controle<QRadioButton>("optLargeur")->isChecked());
    }

    void selectionRapideSansAttente()
    {
        // 100 two-page files and a seven-page last one. With every read held, 100 Down presses
        // still reach row 100 at once, and the page label stays empty. After release only the
        // current file is shown, with at most 6 reads counted.
        Poste p;
        const QByteArray document = pdf(2);
        for (int i = 1; i <= 100; ++i)
            p.fichier(QStringLiteral("35238-%1.pdf").arg(i, 5, 10, QLatin1Char('0')), document);
        p.fichier(QStringLiteral("35238-00101.pdf"), pdf(7));
        p.ouvrir();
        QTRY_COMPARE(p.page(), QStringLiteral("Page 1 sur 7"));
        p.liste()->setFocus();
        // Back to row 0 before the reads are held.
        p.liste()->setCurrentIndex(p.liste()->model()->index(0, 0));
        int lectures = 0;
        {
            // Every read held, as on a share that does not answer: the list moves on.
            Barrage barrage;
            for (int i = 0; i < 100; ++i)
                p.touche(Qt::Key_Down);
            QCOMPARE(p.liste()->currentIndex().row(), 100);
            p.touche(Qt::Key_Up);
            p.touche(Qt::Key_Down);
            QCOMPARE(p.liste()->currentIndex().row(), 100);
            QCOMPARE(p.page(), QString());
            barrage.lacher();
            QTRY_COMPARE(p.page(), QStringLiteral("Page 1 sur 7"));
            lectures = barrage.lectures();
        }
        // The files passed over were never read.
        QVERIFY2(lectures <= 6, qPrintable(QString::number(lectures)));
    }
};

int lancerTestApercu(int argc, char** argv)
{
    TestApercu logique;
    TestPanneauApercu panneau;
    // Both suites run in turn, and the result is the sum of what qExec returns for each.
    return QTest::qExec(&logique, argc, argv) + QTest::qExec(&panneau, argc, argv);
}

#include "tst_apercu.moc"
