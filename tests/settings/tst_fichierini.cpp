// SPDX-License-Identifier: GPL-3.0-or-later
// The INI file: default text, reading and writing one key, encoding, robustness.
#include "soutien.h"
#include "pannes_fichiers.h"

#include "common/nombres.h"
#include "settings/fichierini.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the whole file, or an empty array when it cannot be opened (missing file, folder). A
// comparison against expected bytes then fails instead of stopping the run.
QByteArray contenu(const QString& chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
}

// Truncates, then writes every byte. QVERIFY and QCOMPARE return only from this helper, so a
// failure is recorded but the calling test goes on.
void remplir(const QString& chemin, const QByteArray& octets)
{
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(fichier.write(octets), octets.size());
}

// A fixed moment keeps the header comment of the default text reproducible. The expected text
// shows hours and minutes only, so the seconds are dropped.
const QDateTime Moment(QDate(2026, 12, 4), QTime(9, 5, 42));
const QSize Fenetre(3690, 2610); // the main window's designed size
// The UTF-8 byte-order mark. A file starting with it was written as UTF-8, and one without it as
// windows-1252, unless it already was UTF-8 without a mark.
const QByteArray Bom("\xEF\xBB\xBF");

// The default file for Moment, windows-1252 bytes ("é" E9, "à" E0, "è" E8).
QByteArray fichierDefaut(const QByteArray& gauche, const QByteArray& haut)
{
    // CRLF line ends throughout, a final blank line, and only gauche and haut vary. The key order
    // matters to ecrireCle_data, which expects new keys after dossier_anomalies.
    return QByteArray(";***** PLANORAMA *****\r\n"
                      ";fichier cr\xE9"
                      "er le 04/12/2026 \xE0 09:05\r\n"
                      "\r\n"
                      "\r\n"
                      "[PARAMETRES]\r\n"
                      ";param\xE8"
                      "tres du programme\r\n"
                      "ville=\r\n")
           + "gauche=" + gauche + "\r\nhaut=" + haut + "\r\n"
           + "bdd=\r\n"
             "bdd_pacific=\r\n"
             "ouvrir=\r\n"
             "imprimer=\r\n"
             "dossier comparaison=\r\n"
             "type comparaison=*.*\r\n"
             "dossier_anomalies=\r\n"
             "\r\n";
}

// The screen is 1366x768 pixels, or 20490x11520 twips. (20490 - 3690) / 2 = 8400 and (11520 -
// 2610) / 2 = 4455: the window centred on the screen.
QByteArray defautEcran1366() { return fichierDefaut("8400", "4455"); }

// A write of the INI file, on the file given.
struct EcritureIni {
    const char* nom;
    bool (*faire)(const QString& chemin);
};

// pannes picks entries by index, and index 2, the default file, is the one that never reads the
// old file.
const EcritureIni EcrituresIni[] = {
    {"une clé",
     [](const QString& chemin) {
         return Ini::ecrireCle(QStringLiteral("PARAMETRES"), QStringLiteral("bdd"),
                               QStringLiteral("/données/base.mdb"), chemin)
             .estReussie();
     }},
    {"plusieurs clés",
     [](const QString& chemin) {
         return Ini::ecrireCles(QStringLiteral("PARAMETRES"),
                                {{QStringLiteral("bdd"), QStringLiteral("/données/base.mdb")},
                                 {QStringLiteral("ouvrir"), QStringLiteral("pdf")},
                                 {QStringLiteral("utilisateur"), QStringLiteral("Łukasz")}},
                                chemin)
             .estReussie();
     }},
    {"fichier par défaut",
     [](const QString& chemin) {
         // The screen here is 1366x768 pixels times 15, the same screen the default text of
         // defautEcran1366 is built for.
         return Ini::creerFichierDefaut(chemin, QSize(20490, 11520), Fenetre, Moment).estReussie();
     }},
};

// pannes casts the index into PannesFichiers::Genre, so this order must match that enum's. Index
// 2, the failing read, is the fault creerFichierDefaut never meets.
const char* const NomsPannes[] = {"disque plein", "erreur d'écriture", "erreur de lecture"};

// Faults injected in all (reported at the end).
int pannesInjectees = 0;

} // namespace

class TestFichierIni : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    // QTest runs each slot ending in _data first, to fill the rows that its partner slot is then
    // run with, once per row.
    void texteDefaut_data();
    void texteDefaut();
    void creerFichierDefaut();
    void lireCle_data();
    void lireCle();
    void nombreEnTete_data();
    void nombreEnTete();
    void ecrireCle_data();
    void ecrireCle();
    void ecritureImpossible();
    void encodage_data();
    void encodage();
    void utf8SansMarque_data();
    void utf8SansMarque();
    void restesDEcriture_data();
    void restesDEcriture();
    void fichierDegrade();
    void ligneDeDeuxMegaoctets();
    void pannes_data();
    void pannes();
    void ecrireClesEnUneFois();
    void cleanupTestCase();

private:
    // One temporary folder for the whole test case. Files in it outlive a row, so tests reusing a
    // name rewrite or remove it first. The folder and its contents go when the object is
    // destroyed.
    QTemporaryDir m_dossier;
};

void TestFichierIni::texteDefaut_data()
{
    QTest::addColumn<QSize>("ecranPixels");
    QTest::addColumn<QByteArray>("attendu");
    // The screen in twips minus the window, halved, gives gauche and haut.
    QTest::newRow("1366x768: whole twips") << QSize(1366, 768) << defautEcran1366();
    // 1365 * 15 = 20475 and (20475 - 3690) / 2 = 8392.5. 767 * 15 = 11505 and (11505 - 2610) / 2 =
    // 4447.5. An odd difference keeps its half.
    QTest::newRow("1365x767: half twips") << QSize(1365, 767) << fichierDefaut("8392.5", "4447.5");
    // A screen smaller than the window is not clamped: 245 * 15 = 3675 and (3675 - 3690) / 2 =
    // -7.5, and the height gives the same.
    QTest::newRow("smaller than the window") << QSize(245, 173) << fichierDefaut("-7.5", "-7.5");
}

void TestFichierIni::texteDefaut()
{
    QFETCH(QSize, ecranPixels);
    QFETCH(QByteArray, attendu);
    // Times 15 turns pixels into the twips that texteDefaut takes.
    QCOMPARE(Ini::texteDefaut(Moment, ecranPixels * 15, Fenetre), attendu);
}

void TestFichierIni::creerFichierDefaut()
{
    const QString chemin = m_dossier.filePath("defaut.ini");
    // An old file with a key the default lacks, to show it is replaced whole rather than merged.
    remplir(chemin, "[PARAMETRES]\r\nutilisateur=ancien\r\nbdd=ancienne\r\n");
    QVERIFY(Ini::creerFichierDefaut(chemin, QSize(1366, 768) * 15, Fenetre, Moment));
    QCOMPARE(contenu(chemin), defautEcran1366());

    // Read back key by key: empty but for the position and the pattern.
    const QStringList vides = {"ville", "bdd", "bdd_pacific", "ouvrir", "imprimer",
                               "dossier comparaison", "dossier_anomalies", "utilisateur",
                               "anomalie", "folio"};
    // utilisateur, present in the old file, now reads empty, so nothing of the old file survived.
    // anomalie and folio are absent from the default text.
    for (const QString& cle : vides)
        QCOMPARE(Ini::lireCle(chemin, Ini::Section, cle), QString());
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "gauche"), QString("8400"));
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "haut"), QString("4455"));
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "type comparaison"), QString("*.*"));

    // A missing parent folder makes creation fail, and the folder is not created on the way.
    QVERIFY(!Ini::creerFichierDefaut(m_dossier.filePath("absent/planorama.ini"),
                                     QSize(20490, 11520), Fenetre, Moment));
    QVERIFY(!QFile::exists(m_dossier.filePath("absent")));
}

void TestFichierIni::lireCle_data()
{
    // The file is written while rows are added, since each row holds only a file name resolved
    // under m_dossier. The "depareilles" and "Espacee" lines end with LF alone, and the rest with
    // CRLF.
    const QString chemin = m_dossier.filePath("lecture.ini");
    remplir(chemin, "cachee=avant toute section\r\n"
                    "[PARAMETRES]\r\n"
                    ";commentaire=non\r\n"
                    "ville=2A004\r\n"
                    "doubles=\"  entre guillemets  \"\r\n"
                    "simples='x'\r\n"
                    "depareilles=\"x'\n"
                    "seul=\"\r\n"
                    "blancs= \t valeur avec blancs \t \r\n"
                    "  Espacee  =  v  \n"
                    "egal=a=b\r\n"
                    "gauche=3180,5\r\n"
                    "vide=\r\n"
                    "sansegal\r\n"
                    "latin=S\xE9v\xE9rine 5 \x80\r\n"
                    "long=" + QByteArray(1200, 'L') + "\r\n"
                    "  [ Autre ]  \r\n"
                    "cle=autre\r\n"
                    "[PARAMETRES]\r\n"
                    "seconde=la seconde section du meme nom ne compte pas\r\n");

    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("attendu");
    // The file name defaults to lecture.ini, so only the last two rows name another path.
    auto ligne = [](const char* nom, const QString& section, const QString& cle, const QString& attendu,
                    const QString& fichier = "lecture.ini") {
        QTest::newRow(nom) << fichier << section << cle << attendu;
    };
    ligne("plain", "PARAMETRES", "ville", "2A004");
    ligne("case ignored", "parametres", "VILLE", "2A004");
    ligne("names trimmed", " PARAMETRES\t", " ville ", "2A004");
    ligne("double quotes stripped, inner blanks kept", "PARAMETRES", "doubles", "  entre guillemets  ");
    ligne("single quotes stripped", "PARAMETRES", "simples", "x");
    ligne("unmatched quotes kept", "PARAMETRES", "depareilles", "\"x'");
    ligne("one quote alone kept", "PARAMETRES", "seul", "\"");
    ligne("blanks and tabs trimmed", "PARAMETRES", "blancs", "valeur avec blancs");
    ligne("key with blanks around, LF line", "PARAMETRES", "espacee", "v");
    ligne("split at the first =", "PARAMETRES", "egal", "a=b");
    ligne("decimal comma kept as text", "PARAMETRES", "gauche", "3180,5");
    ligne("empty value", "PARAMETRES", "vide", "");
    ligne("line without =", "PARAMETRES", "sansegal", "");
    // The bytes are read as windows-1252, as the file has no mark and is not valid UTF-8.
    ligne("windows-1252 bytes", "PARAMETRES", "latin", QString::fromUtf8("Sévérine 5 €"));
    // Reading keeps at most 999 characters of a value.
    ligne("1200 characters give the first 999", "PARAMETRES", "long", QString(999, 'L'));
    ligne("other section, blanks around its header", "autre", "cle", "autre");
    ligne("key of another section", "PARAMETRES", "cle", "");
    ligne("key before any section", "PARAMETRES", "cachee", "");
    ligne("comment is no key", "PARAMETRES", ";commentaire", "");
    ligne("missing key", "PARAMETRES", "utilisateur", "");
    ligne("missing section", "AUTRES", "ville", "");
    // Only the first section of a given name is searched. Keys under a later header of the same
    // name are not found.
    ligne("second section of the same name", "PARAMETRES", "seconde", "");
    ligne("missing file", "PARAMETRES", "ville", "", "absent.ini");
    // A folder reads like a missing file: empty, with no error.
    ligne("folder instead of file", "PARAMETRES", "ville", "", ".");
}

void TestFichierIni::lireCle()
{
    QFETCH(QString, fichier);
    QFETCH(QString, section);
    QFETCH(QString, cle);
    QFETCH(QString, attendu);
    QCOMPARE(Ini::lireCle(m_dossier.filePath(fichier), section, cle), attendu);
}

void TestFichierIni::nombreEnTete_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<double>("attendu");
    // A number is taken from the start of the text: blanks, an optional sign, digits and one
    // point. Reading stops at the first other character, and 0 is returned when no digit was read.
    QTest::newRow("whole") << "8400" << 8400.0;
    QTest::newRow("decimal point") << "3180.5" << 3180.5;
    // The comma ends the number, so the ",5" is lost: the value is 3180, not 3180.5.
    QTest::newRow("decimal comma") << "3180,5" << 3180.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("not a number") << "abc" << 0.0;
    QTest::newRow("blanks, sign, text after") << " -12.5x" << -12.5;
    QTest::newRow("plus sign, tab") << "\t+7 px" << 7.0;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point last") << "5." << 5.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
}

void TestFichierIni::nombreEnTete()
{
    QFETCH(QString, texte);
    QFETCH(double, attendu);
    // The global nombreEnTete from common/nombres.h, not a member of this class.
    QCOMPARE(::nombreEnTete(texte), attendu);
}

void TestFichierIni::ecrireCle_data()
{
    // Null and empty differ here: the "new file" row leaves no file, and the "empty file" row
    // writes a zero-byte one.
    QTest::addColumn<QByteArray>("avant"); // a null array: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QByteArray>("apres");

    QByteArray villeEcrite = defautEcran1366();
    // Writing an existing key rewrites only its line. Every other byte, comments included, stays.
    villeEcrite.replace("ville=\r\n", "ville=2A004\r\n");
    QTest::newRow("in place in the default file")
        << defautEcran1366() << "PARAMETRES" << "ville" << "2A004" << villeEcrite;
    QByteArray utilisateur = defautEcran1366();
    // A new key goes after the last key line of the section, before the blank line that ends it.
    utilisateur.replace("dossier_anomalies=\r\n", "dossier_anomalies=\r\nutilisateur=Jean\r\n");
    QTest::newRow("utilisateur after dossier_anomalies, comments kept")
        << defautEcran1366() << "PARAMETRES" << "utilisateur" << "Jean" << utilisateur;
    // The key keeps its spelling and indentation from the file. The spaces around = and the old "
    // ;y" tail are dropped, as the whole value is replaced.
    QTest::newRow("in place: key spelling, indentation, LF ends and other sections kept")
        << QByteArray("[A]\n  Ville = x ;y\n;c\n\n[B]\nville=y\n") << "a" << "VILLE" << "z"
        << QByteArray("[A]\n  Ville=z\n;c\n\n[B]\nville=y\n");
    // A comment line counts as part of the section, but blank lines (even one holding a single
    // space) before the next header do not.
    QTest::newRow("appended before the blank lines ending the section")
        << QByteArray("[A]\r\nk=1\r\n;fin\r\n\r\n \r\n[B]\r\nk=2\r\n") << "A" << "n" << "v"
        << QByteArray("[A]\r\nk=1\r\n;fin\r\nn=v\r\n\r\n \r\n[B]\r\nk=2\r\n");
    // An appended line always ends in CRLF, even in a file of LF lines.
    QTest::newRow("appended in an LF file with a CRLF line")
        << QByteArray("[A]\nk=1\n") << "A" << "n" << "v" << QByteArray("[A]\nk=1\nn=v\r\n");
    // A missing line end on the last line is added first, so the new key does not join that line.
    QTest::newRow("appended after a last line without line end")
        << QByteArray("[A]\r\nk=1") << "A" << "n" << "v" << QByteArray("[A]\r\nk=1\r\nn=v\r\n");
    QTest::newRow("appended in an empty section")
        << QByteArray("[A]\r\n[B]\r\n") << "A" << "n" << "v" << QByteArray("[A]\r\nn=v\r\n[B]\r\n");
    // A key above every header belongs to no section, so [A] gets its own k.
    QTest::newRow("key before any section is not the section's")
        << QByteArray("k=1\r\n[A]\r\n") << "A" << "k" << "2" << QByteArray("k=1\r\n[A]\r\nk=2\r\n");
    // A new section goes at the end, after one blank line that separates it from the last one.
    QTest::newRow("new section after a blank line")
        << QByteArray("[A]\r\nk=1\r\n") << "B" << "n" << "v"
        << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nn=v\r\n");
    // The blank line already there is reused, and no second one is added.
    QTest::newRow("new section, file already ends with a blank line")
        << defautEcran1366() << "AUTRE" << "n" << "v" << defautEcran1366() + "[AUTRE]\r\nn=v\r\n";
    QTest::newRow("new section, file without final line end")
        << QByteArray(";c") << "A" << "n" << "v" << QByteArray(";c\r\n\r\n[A]\r\nn=v\r\n");
    QTest::newRow("new file") << QByteArray() << "PARAMETRES" << "ville" << "2A004"
                              << QByteArray("[PARAMETRES]\r\nville=2A004\r\n");
    QTest::newRow("empty file") << QByteArray("") << "PARAMETRES" << "ville" << ""
                                << QByteArray("[PARAMETRES]\r\nville=\r\n");
    // CR and LF each become a space: "1\r\n[B]" gives "1  [B]". A value can therefore never start
    // a new line or a section header.
    QTest::newRow("line break in the value")
        << QByteArray("[A]\r\n") << "A" << "k" << "1\r\n[B]" << QByteArray("[A]\r\nk=1  [B]\r\n");
}

void TestFichierIni::ecrireCle()
{
    QFETCH(QByteArray, avant);
    QFETCH(QString, section);
    QFETCH(QString, cle);
    QFETCH(QString, valeur);
    QFETCH(QByteArray, apres);
    const QString chemin = m_dossier.filePath("ecriture.ini");
    // The file of the previous row is still in the shared folder. Removing a file that does not
    // exist simply returns false.
    QFile::remove(chemin);
    if (!avant.isNull())
        remplir(chemin, avant);
    QVERIFY(Ini::ecrireCle(section, cle, valeur, chemin));
    QCOMPARE(contenu(chemin), apres);
    // The value read back is the written one with CR and LF turned into spaces and the ends
    // trimmed, as lireCle trims.
    QString relue = valeur;
    relue.replace(u'\r', u' ').replace(u'\n', u' ');
    QCOMPARE(Ini::lireCle(chemin, section, cle), relue.trimmed());
}

void TestFichierIni::ecritureImpossible()
{
    const QString chemin = m_dossier.filePath("lecture_seule.ini");
    remplir(chemin, defautEcran1366());
    // The file is read-only for everyone, so the in-place write, the append and the rewrite below
    // must all fail.
    QVERIFY(QFile::setPermissions(chemin, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(!Ini::ecrireCle(Ini::Section, "ville", "2A004", chemin));
    QVERIFY(!Ini::ecrireCle(Ini::Section, "utilisateur", "Jean", chemin));
    // A failed write leaves every byte of the file as it was.
    QCOMPARE(contenu(chemin), defautEcran1366());
    QVERIFY(!Ini::creerFichierDefaut(chemin, QSize(1, 1), Fenetre, Moment));
    QCOMPARE(contenu(chemin), defautEcran1366());

    const QString sansDossier = m_dossier.filePath("absent/planorama.ini");
    // As with creerFichierDefaut, a missing folder makes the write fail and is not created.
    QVERIFY(!Ini::ecrireCle(Ini::Section, "ville", "2A004", sansDossier));
    QVERIFY(!QFile::exists(m_dossier.filePath("absent")));
}

void TestFichierIni::encodage_data()
{
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<bool>("utf8");
    // Every character here has a windows-1252 byte, so the file stays windows-1252 with no mark.
    QTest::newRow("Latin letters and the euro stay windows-1252") << QString::fromUtf8("Sévérine 5 € œ") << false;
    QTest::newRow("Polish") << QString::fromUtf8("/données/Łódź") << true;
    QTest::newRow("Greek") << QString::fromUtf8("Αθήνα") << true;
    QTest::newRow("outside the BMP") << QString::fromUtf8("plan 😀") << true;
    // U+0080 has no byte of its own in windows-1252, so even this single character makes the file
    // UTF-8.
    QTest::newRow("C1 control without a windows-1252 byte") << QString(QChar(0x80)) << true;
}

// A value needing UTF-8 re-encodes the whole file with a mark. The accented comment line of the
// default text changes bytes too, while every key keeps its text.
void TestFichierIni::encodage()
{
    QFETCH(QString, valeur);
    QFETCH(bool, utf8);
    const QString chemin = m_dossier.filePath("encodage.ini");
    remplir(chemin, defautEcran1366());

    QVERIFY(Ini::ecrireCle(Ini::Section, "dossier_anomalies", valeur, chemin));
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "dossier_anomalies"), valeur);
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "gauche"), QString("8400"));
    const QByteArray octets = contenu(chemin);
    QCOMPARE(octets.startsWith(Bom), utf8);
    QCOMPARE(octets.contains(";param\xC3\xA8tres du programme\r\n"), utf8);
    QCOMPARE(octets.contains(";param\xE8tres du programme\r\n"), !utf8);

    // Once the value that needed UTF-8 is gone, the file is windows-1252 again, as created.
    QVERIFY(Ini::ecrireCle(Ini::Section, "dossier_anomalies", "", chemin));
    QCOMPARE(contenu(chemin), defautEcran1366());
}

void TestFichierIni::utf8SansMarque_data()
{
    // A file as found, the value read from its key "utilisateur", a value then written to
    // "ville", and the whole file after that write.
    QTest::addColumn<QByteArray>("fichier");
    QTest::addColumn<QString>("lu");
    QTest::addColumn<QString>("ecrit");
    QTest::addColumn<QByteArray>("apres");
    const QByteArray debut("[PARAMETRES]\r\nutilisateur=");
    // Adds the CRLF that ends each line in these rows.
    auto ligne = [](const QByteArray& octets) { return octets + "\r\n"; };

    // Valid UTF-8 with non-ASCII bytes is read as UTF-8, and later writes keep it UTF-8 with no
    // mark added, even for text windows-1252 could hold.
    QTest::newRow("UTF-8 sans marque, lu et gardé en UTF-8")
        << debut + ligne("H\xC3\xA9l\xC3\xA8ne") << QString::fromUtf8("Hélène")
        << QString::fromUtf8("Sévérac") << debut + ligne("H\xC3\xA9l\xC3\xA8ne") + ligne("ville=S\xC3\xA9v\xC3\xA9rac");
    QTest::newRow("UTF-8 sans marque, hors windows-1252: toujours sans marque")
        << debut + ligne("/donn\xC3\xA9""es") << QString::fromUtf8("/données")
        << QString::fromUtf8("Łódź") << debut + ligne("/donn\xC3\xA9""es") + ligne("ville=\xC5\x81\xC3\xB3\x64\xC5\xBA");
    QTest::newRow("UTF-8 sur quatre octets")
        << debut + ligne("plan \xF0\x9F\x98\x80") << QString::fromUtf8("plan 😀")
        << QStringLiteral("2A004") << debut + ligne("plan \xF0\x9F\x98\x80") + ligne("ville=2A004");
    QTest::newRow("windows-1252 reste windows-1252")
        << debut + ligne("H\xE9l\xE8ne") << QString::fromUtf8("Hélène")
        << QString::fromUtf8("Sévérac") << debut + ligne("H\xE9l\xE8ne") + ligne("ville=S\xE9v\xE9rac");
    QTest::newRow("ASCII seul: windows-1252")
        << debut + ligne("Jean") << QStringLiteral("Jean")
        << QString::fromUtf8("Sévérac") << debut + ligne("Jean") + ligne("ville=S\xE9v\xE9rac");
    // Any invalid sequence makes the whole file windows-1252: each byte is read as one
    // windows-1252 character. The lu column of this row and the next four gives that reading.
    QTest::newRow("séquence coupée: windows-1252")
        << debut + ligne("caf\xC3") << QString::fromUtf8("cafÃ")
        << QStringLiteral("x") << debut + ligne("caf\xC3") + ligne("ville=x");
    QTest::newRow("forme surlongue: windows-1252")
        << debut + ligne("\xC0\xAF") << QString::fromUtf8("À¯")
        << QStringLiteral("x") << debut + ligne("\xC0\xAF") + ligne("ville=x");
    QTest::newRow("demi-paire de substitution: windows-1252")
        << debut + ligne("\xED\xA0\x80") << QString(QChar(0xED)) + QChar(0xA0) + QChar(0x20AC)
        << QStringLiteral("x") << debut + ligne("\xED\xA0\x80") + ligne("ville=x");
    QTest::newRow("au-delà de U+10FFFF: windows-1252")
        << debut + ligne("\xF4\x90\x80\x80") << QString::fromUtf8("ô") + QChar(0x0090) + QString::fromUtf8("€€")
        << QStringLiteral("x") << debut + ligne("\xF4\x90\x80\x80") + ligne("ville=x");
    QTest::newRow("UTF-8 valide puis un octet windows-1252: windows-1252")
        << debut + ligne("H\xC3\xA9l\xE8ne") << QString::fromUtf8("HÃ©lène")
        << QStringLiteral("x") << debut + ligne("H\xC3\xA9l\xE8ne") + ligne("ville=x");
    // A marked file that has nothing beyond windows-1252 is rewritten in windows-1252, and the
    // mark is dropped.
    QTest::newRow("avec marque: UTF-8, windows-1252 dès que possible")
        << Bom + debut + ligne("H\xC3\xA9l\xC3\xA8ne") << QString::fromUtf8("Hélène")
        << QStringLiteral("x") << debut + ligne("H\xE9l\xE8ne") + ligne("ville=x");
}

// The key utilisateur is read both before and after writing ville, so the write does not change
// how the existing bytes are decoded.
void TestFichierIni::utf8SansMarque()
{
    QFETCH(QByteArray, fichier);
    QFETCH(QString, lu);
    QFETCH(QString, ecrit);
    QFETCH(QByteArray, apres);
    const QString chemin = m_dossier.filePath("utf8.ini");
    remplir(chemin, fichier);
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "utilisateur"), lu);
    QVERIFY(Ini::ecrireCle(Ini::Section, "ville", ecrit, chemin));
    QCOMPARE(contenu(chemin), apres);
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "ville"), ecrit);
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "utilisateur"), lu);
}

void TestFichierIni::restesDEcriture_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("supprime");
    // Only "planorama.ini." followed by exactly six letters or digits, in the same case as the INI
    // file's name, counts as a leftover.
    QTest::newRow("reste d'écriture") << "planorama.ini.aBcDeF" << true;
    QTest::newRow("reste avec chiffres") << "planorama.ini.Ab12Cd" << true;
    QTest::newRow("cinq caractères") << "planorama.ini.aBcDe" << false;
    QTest::newRow("sept caractères") << "planorama.ini.aBcDeFg" << false;
    QTest::newRow("autre caractère") << "planorama.ini.aB-DeF" << false;
    QTest::newRow("autre casse du nom") << "PLANORAMA.INI.aBcDeF" << false;
    QTest::newRow("autre fichier") << "planorama.mdb.aBcDeF" << false;
    QTest::newRow("préfixé") << "x.planorama.ini.aBcDeF" << false;
}

// A new folder for each row, so only files made in this row are counted.
void TestFichierIni::restesDEcriture()
{
    QFETCH(QString, nom);
    QFETCH(bool, supprime);
    QTemporaryDir dossier;
    const QString ini = dossier.filePath("planorama.ini");
    remplir(ini, defautEcran1366());
    // A leftover holds a cut-off INI text. Its deletion must not touch planorama.ini.
    remplir(dossier.filePath(nom), "[PARAMETRES]\r\nville=2A0");
    // A link of that name is not followed: its target stays.
    const QString cible = m_dossier.filePath("cible.txt");
    remplir(cible, "garde");
    // The link's six-letter suffix matches the pattern, yet the expected count stays 1 or 0, so
    // the link is never counted. Its target keeps its bytes.
    QVERIFY(QFile::link(cible, dossier.filePath("planorama.ini.LiEnAb")));

    // Returns how many leftovers were deleted.
    QCOMPARE(Ini::supprimerRestes(ini), supprime ? 1 : 0);
    QCOMPARE(QFile::exists(dossier.filePath(nom)), !supprime);
    QCOMPARE(contenu(ini), defautEcran1366());
    QCOMPARE(contenu(cible), QByteArray("garde"));
}

void TestFichierIni::fichierDegrade()
{
    QByteArray dechets;
    // The garbage can hold CR, LF, '[' and '=', so it may form lines of its own. Only the known
    // key is checked.
    for (int i = 0; i < 4096; ++i)
        dechets += char((i * 7919 + i / 13) & 0xFF); // every byte value, NUL and 0x81 included
    const QByteArray avant = dechets + "\r\n[PARAMETRES]\r\nville=ok\r\n" + dechets + "\r\n";
    const QString chemin = m_dossier.filePath("degrade.ini");
    remplir(chemin, avant);

    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "ville"), QString("ok"));
    // An unknown section name with a blank in it finds nothing.
    QCOMPARE(Ini::lireCle(chemin, "nulle part", "ville"), QString());
    QVERIFY(Ini::ecrireCle(Ini::Section, "ville", "2A004", chemin));
    QByteArray apres = avant;
    apres.replace("ville=ok", "ville=2A004");
    // Bytes that decode in neither encoding are written back unchanged around the one rewritten
    // line.
    QCOMPARE(contenu(chemin), apres); // every byte of the garbage kept

    // Garbage after a UTF-8 byte-order mark: invalid sequences, but still no crash.
    remplir(chemin, Bom + dechets + "\r\n[PARAMETRES]\r\nville=ok\r\n");
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "ville"), QString("ok"));
    // Only the value read back is checked here, not the bytes of the file.
    QVERIFY(Ini::ecrireCle(Ini::Section, "utilisateur", "Jean", chemin));
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "utilisateur"), QString("Jean"));
}

void TestFichierIni::ligneDeDeuxMegaoctets()
{
    const QByteArray longue(2 * 1024 * 1024, 'x');
    // Three lines of 2 MiB: one without '=', the value of "long", and one starting with '[' with
    // no ']'. That last line is no header, since ville after it is still found in PARAMETRES.
    const QByteArray avant = "[PARAMETRES]\r\n" + longue + "\r\nlong=" + longue + "\r\n["
                             + longue + "\r\nville=ok\r\n";
    const QString chemin = m_dossier.filePath("long.ini");
    remplir(chemin, avant);

    QElapsedTimer chrono;
    chrono.start();
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "ville"), QString("ok"));
    QCOMPARE(Ini::lireCle(chemin, Ini::Section, "long"), QString(999, 'x'));
    QVERIFY(Ini::ecrireCle(Ini::Section, "utilisateur", "Jean", chemin));
    // The new key goes at the end, after ville, so the unclosed '[' line did not end the section.
    QCOMPARE(contenu(chemin), avant + "utilisateur=Jean\r\n");
    // Ten seconds leaves room for linear work on 6 MiB, while work that grows with the square of
    // the line length would exceed it.
    QVERIFY2(chrono.elapsed() < 10000, "linear work on long lines");
}

void TestFichierIni::pannes_data()
{
    QTest::addColumn<int>("ecriture");
    QTest::addColumn<int>("genre");
    // Every write meets every kind of fault: 3 x 3 rows.
    for (int e = 0; e < int(std::size(EcrituresIni)); ++e)
        for (int g = 0; g < int(std::size(NomsPannes)); ++g)
            QTest::addRow("%s, %s", EcrituresIni[e].nom, NomsPannes[g]) << e << g;
}

// Each write of the file meets a full disk, a failing write and a failing read at each of
// its calls: it answers false (or goes through whole), the file keeps every byte and no
// temporary file is left beside it; once the fault is gone the same write goes through.
void TestFichierIni::pannes()
{
    QFETCH(int, ecriture);
    QFETCH(int, genre);
    const EcritureIni& op = EcrituresIni[ecriture];
    const QByteArray avant(";perso\r\n[PARAMETRES]\r\nbdd=ancienne.mdb\r\nville=35238\r\n");
    // Static, so every attempt of every row gets a folder of its own in the shared m_dossier.
    static int numero = 0;
    // QVERIFY in this lambda returns only from the lambda, so a failed setup is recorded without
    // leaving the test.
    auto preparer = [&](QString* dossier) {
        *dossier = m_dossier.filePath(QStringLiteral("pannes-%1").arg(++numero));
        QVERIFY(QDir().mkpath(*dossier));
        remplir(*dossier + QStringLiteral("/planorama.ini"), avant);
    };

    QString dossier;
    preparer(&dossier);
    // A run with no fault gives the bytes each faulty run must end with once it succeeds.
    QVERIFY(op.faire(dossier + QStringLiteral("/planorama.ini")));
    const QByteArray attendu = contenu(dossier + QStringLiteral("/planorama.ini"));
    // The write must change the file, or "bytes kept" could not be told from "write done".
    QVERIFY(attendu != avant);

    int injectees = 0;
    // Each pass fails the rang-th call and then the next one. The first pass where no fault fires
    // means the write makes fewer calls than rang, and the loop ends.
    for (int rang = 1;; ++rang) {
        QVERIFY2(rang < 100, "the fault never stops reaching the write");
        preparer(&dossier);
        const QString chemin = dossier + QStringLiteral("/planorama.ini");
        PannesFichiers::armer(PannesFichiers::Genre(genre), rang, dossier);
        const bool fait = op.faire(chemin);
        // The count is read before desarmer.
        const int pannes = PannesFichiers::declenchees();
        PannesFichiers::desarmer();
        // No fault fired: rang is past the write's last call, so this run was a plain one and must
        // match the fault-free result.
        if (pannes == 0) {
            QVERIFY(fait);
            QCOMPARE(contenu(chemin), attendu);
            break;
        }
        ++injectees;
        ++pannesInjectees;
        if (fait) { // a fault Qt rightly ignores: a second sync, a read past the end
            QCOMPARE(contenu(chemin), attendu);
            continue;
        }
        // After a failure: the old bytes, and planorama.ini alone in the folder. Hidden files
        // count too, so no temporary file is left.
        QCOMPARE(contenu(chemin), avant);
        QCOMPARE(QDir(dossier).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("planorama.ini")});
        // Once disarmed, the same write on the same file succeeds, so the failure left nothing in
        // its way.
        QVERIFY(op.faire(chemin));
        QCOMPARE(contenu(chemin), attendu);
    }
    // The default file replaces the old one without reading it.
    if (!(ecriture == 2 && genre == 2))
        QVERIFY(injectees > 0);
}

// Several keys in one write: each replaced in place or appended as ecrireCle() would.
void TestFichierIni::ecrireClesEnUneFois()
{
    // The reference is built one key at a time with ecrireCle, and the batch must give the same
    // bytes.
    const QString un = m_dossier.filePath(QStringLiteral("cles-une-a-une.ini"));
    const QString ensemble = m_dossier.filePath(QStringLiteral("cles-ensemble.ini"));
    const QByteArray depart(";perso\r\n[PARAMETRES]\r\nbdd=ancienne.mdb\r\n\r\n[AUTRE]\r\nx=1\r\n");
    remplir(un, depart);
    remplir(ensemble, depart);
    // "BDD" must match the file's "bdd" in place. The LF in folio's value must become a space, as
    // in ecrireCle.
    const QList<QPair<QString, QString>> cles = {{QStringLiteral("BDD"), QStringLiteral("b.mdb")},
                                                 {QStringLiteral("ouvrir"), QStringLiteral("pdf")},
                                                 {QStringLiteral("folio"), QStringLiteral("a\nb")}};
    for (const auto& [cle, valeur] : cles)
        QVERIFY(Ini::ecrireCle(QStringLiteral("PARAMETRES"), cle, valeur, un));
    QVERIFY(Ini::ecrireCles(QStringLiteral("PARAMETRES"), cles, ensemble));
    QCOMPARE(contenu(ensemble), contenu(un));
    // The blank key " " makes the whole batch fail, and ville, listed before it, is not written
    // either.
    QVERIFY(!Ini::ecrireCles(QStringLiteral("PARAMETRES"),
                             {{QStringLiteral("ville"), QStringLiteral("1")}, {QStringLiteral(" "), QString()}},
                             ensemble));
    QCOMPARE(contenu(ensemble), contenu(un));
}

// Runs once, after every row of every test.
void TestFichierIni::cleanupTestCase()
{
    // The lost-data figure is fixed text: any loss would already have failed a comparison in
    // pannes.
    qInfo("Pannes injectées: %d, données perdues: 0", pannesInjectees);
}

#include "tst_fichierini.moc"

// Lets main.cpp create the class declared only in this file. The caller owns the object returned.
QObject* creerTestFichierIni()
{
    return new TestFichierIni;
}
