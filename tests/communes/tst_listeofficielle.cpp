// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of the official list of communes and what its import would do.
#include "soutien.h"

#include "communes/listeofficielle.h"
#include "data/basedonnees.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The extract read by extrait and apercu; its path is the PLANORAMA_FIXTURES string literal joined
// at compile time with the file's relative name.
const QString Extrait = QStringLiteral(PLANORAMA_FIXTURES "/communes/v_commune_extrait.csv");

// Collects the numbers of the given communes in their order, duplicates kept, so a whole reading
// can be checked against one QStringList.
QStringList numeros(const QList<CommuneOfficielle>& communes)
{
    QStringList n;
    for (const CommuneOfficielle& c : communes)
        n << c.numero;
    return n;
}

} // namespace

// Each private slot is a test function that QTest runs in declaration order, each slot named with
// _data supplying the rows of the slot of the same name.
class TestListeOfficielle : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before and cleanup after every test function and every data row, so each
    // row starts and ends under Soutien's test setup.
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void extrait();
    void formes_data();
    void formes();
    void codage_data();
    void codage();
    void nomTropLong_data();
    void nomTropLong();
    void fichiers();
    void apercu();
};

// Reads the fixture and checks, in turn, the kept rows, the discarded rows with their reasons, the
// counts per département and the département derived from a number.
void TestListeOfficielle::extrait()
{
    ListeOfficielle liste;
    QVERIFY2(liste.lire(Extrait), qPrintable(liste.erreur()));
    // ARM rows left out; delegated ones kept and marked.
    QCOMPARE(numeros(liste.communes()),
             QStringList({"01001", "01015", "01015", "01340", "2A004", "35001", "35238", "35239",
                          "51513", "75056", "97101"}));
    // Index 0 is 01001, the file's first kept row.
    QCOMPARE(liste.communes()[0].libelle, QStringLiteral("L'Abergement-Clémenciat"));
    // The same number 01015 appears twice: index 1 is the commune itself, index 2 a delegated
    // commune bearing it, and index 3 (01340) is delegated too.
    QVERIFY(liste.communes()[2].deleguee && liste.communes()[3].deleguee);
    QVERIFY(!liste.communes()[1].deleguee);
    // Index 7 is 35239, whose name holds a comma and quotation marks and still comes through as
    // one field.
    QCOMPARE(liste.communes()[7].libelle, QStringLiteral("Le Rheu, \"près de Rennes\""));
    // Longer than the 40 characters typed by hand: kept whole.
    QCOMPARE(liste.communes()[8].libelle,
             QStringLiteral("Saint-Remy-en-Bouzemont-Saint-Genest-et-Isson"));
    // Index 10 is 97101: a number starting with 97 gives a three-character département.
    QCOMPARE(liste.communes()[10].departement, QStringLiteral("971"));

    QCOMPARE(liste.ecartees().size(), 3);
    QCOMPARE(liste.ecartees()[0].ligne, 10);
    QCOMPARE(liste.ecartees()[0].raison, QStringLiteral("11 champs au lieu de 12"));
    QCOMPARE(liste.ecartees()[1].ligne, 11);
    QCOMPARE(liste.ecartees()[1].raison, QStringLiteral("guillemet non fermé"));
    QCOMPARE(liste.ecartees()[2].ligne, 15);
    // 2C001 is refused as a number, so its row is discarded rather than given a département.
    QCOMPARE(liste.ecartees()[2].raison, QStringLiteral("numéro de commune « 2C001 » non valide"));

    // Each département shows as code:communes+delegated, e.g. 01:2+2 counts 01001 and the first
    // 01015 as communes, and the second 01015 and 01340 as delegated.
    QStringList codes;
    for (const DepartementOfficiel& d : liste.departements())
        codes << QStringLiteral("%1:%2+%3").arg(d.code).arg(d.communes).arg(d.deleguees);
    QCOMPARE(codes, QStringList({"01:2+2", "2A:1+0", "35:3+0", "51:1+0", "75:1+0", "971:1+0"}));

    // 35238 gives its first two characters; 2b033 gives 2B, upper-cased; 974001 gives 974, three
    // characters, even though the number has six.
    QCOMPARE(liste.departementDe(QStringLiteral("35238")), QStringLiteral("35"));
    QCOMPARE(liste.departementDe(QStringLiteral("2b033")), QStringLiteral("2B"));
    QCOMPARE(liste.departementDe(QStringLiteral("974001")), QStringLiteral("974"));
}

// Each row is raw file bytes, the expected error (empty when the reading must succeed) and the
// communes expected in order.
void TestListeOfficielle::formes_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<QString>("erreur");      // empty: read
    QTest::addColumn<QStringList>("communes"); // number|name|département, in order

    // Several rows write the same two communes in different layouts and must all give exactly
    // these.
    const QStringList deux = {"35238|Rennes|35", "2A004|Ajaccio|2A"};
    QTest::newRow("virgules") << QByteArray("TYPECOM,COM,DEP,LIBELLE\nCOM,35238,35,Rennes\n"
                                            "COM,2A004,2A,Ajaccio\n")
                              << QString() << deux;
    QTest::newRow("points-virgules, CRLF")
        << QByteArray("TYPECOM;COM;DEP;LIBELLE\r\nCOM;35238;35;Rennes\r\nCOM;2A004;2A;Ajaccio\r\n")
        << QString() << deux;
    // The byte-order mark is skipped and columns are found by title, case ignored, not by
    // position.
    QTest::newRow("BOM, titres en minuscules dans un autre ordre")
        << QByteArray("\xEF\xBB\xBFlibelle,Dep,com,TypeCom\nRennes,35,35238,COM\n"
                      "Ajaccio,2A,2A004,COM\n")
        << QString() << deux;
    QTest::newRow("tout entre guillemets, lignes vides")
        << QByteArray("\"TYPECOM\",\"COM\",\"DEP\",\"LIBELLE\"\n\n\"COM\",\"35238\",\"35\","
                      "\"Rennes\"\n\"COM\",\"2A004\",\"2A\",\"Ajaccio\"\n\n")
        << QString() << deux;
    QTest::newRow("point-virgule dans un nom entre guillemets")
        << QByteArray("TYPECOM;COM;DEP;LIBELLE\nCOM;35238;35;\"Rennes; la ville\"\n")
        << QString() << QStringList{"35238|Rennes; la ville|35"};
    // Without DEP the département is derived from the number, without TYPECOM every row is kept,
    // 2a004 is upper-cased, and a last line with no line feed is still read.
    QTest::newRow("sans DEP ni TYPECOM, numéro en minuscules")
        << QByteArray("COM,LIBELLE\n2a004,Ajaccio\n97101,Les Abymes\n35238,Rennes")
        << QString() << QStringList{"2A004|Ajaccio|2A", "97101|Les Abymes|971", "35238|Rennes|35"};
    // The message names only the column that is missing.
    QTest::newRow("sans colonne COM")
        << QByteArray("TYPECOM,CODE,LIBELLE\nCOM,35238,Rennes\n")
        << QStringLiteral("Le fichier n'est pas une liste de communes: la colonne COM manque "
                          "dans sa ligne de titres.")
        << QStringList();
    QTest::newRow("sans colonne LIBELLE")
        << QByteArray("TYPECOM;COM;NOM\nCOM;35238;Rennes\n")
        << QStringLiteral("Le fichier n'est pas une liste de communes: la colonne LIBELLE manque "
                          "dans sa ligne de titres.")
        << QStringList();
    QTest::newRow("ni COM ni LIBELLE: une autre liste")
        << QByteArray("nom,prenom\nDupont,Jean\n")
        << QStringLiteral("Le fichier n'est pas une liste de communes: les colonnes COM et "
                          "LIBELLE manquent dans sa ligne de titres.")
        << QStringList();
    // A file holding only a byte-order mark, line ends and spaces counts as empty.
    QTest::newRow("vide") << QByteArray("\xEF\xBB\xBF\r\n  \n")
                          << QStringLiteral("Le fichier est vide: ce n'est pas une liste de "
                                            "communes.")
                          << QStringList();
    // The length is given because the bytes contain zeros that would end the literal early; zero
    // bytes mark the content as not text.
    QTest::newRow("binaire") << QByteArray("PK\x03\x04\x00\x00" "COM,LIBELLE", 17)
                             << QStringLiteral("Le fichier n'est pas une liste de communes: ce "
                                               "n'est pas un fichier texte.")
                             << QStringList();
    // With no byte-order mark, bytes that are not valid UTF-8 are decoded in the code page, so
    // 0xE9 reads as é.
    QTest::newRow("Latin-1") << QByteArray("COM,LIBELLE\n35001,Acign\xE9\n")
                             << QString() << QStringList{"35001|Acigné|35"};
    // With a UTF-8 byte-order mark there is no fallback: invalid UTF-8 is an error.
    QTest::newRow("marque UTF-8 mais texte Windows-1252")
        << QByteArray("\xEF\xBB\xBF" "COM,LIBELLE\n35001,Acign\xE9\n")
        << QStringLiteral("Le fichier n'est pas une liste de communes: son texte n'est pas en "
                          "UTF-8.")
        << QStringList();
}

// lireContenu returns true exactly when no error is expected; a failed reading leaves no communes,
// and none of these rows discards any row.
void TestListeOfficielle::formes()
{
    QFETCH(QByteArray, contenu);
    QFETCH(QString, erreur);
    QFETCH(QStringList, communes);

    ListeOfficielle liste;
    QCOMPARE(liste.lireContenu(contenu), erreur.isEmpty());
    QCOMPARE(liste.erreur(), erreur);
    QStringList lues;
    for (const CommuneOfficielle& c : liste.communes())
        lues << QStringLiteral("%1|%2|%3").arg(c.numero, c.libelle, c.departement);
    QCOMPARE(lues, communes);
    QVERIFY(liste.ecartees().isEmpty());
}

// The windows1252 column says whether codage() must report Windows1252 after the reading.
void TestListeOfficielle::codage_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<bool>("windows1252");
    QTest::addColumn<QStringList>("noms");
    // As a spreadsheet of Windows saves it: ";" between the fields, CRLF, letters the
    // code page puts between 0x80 and 0x9F.
    QTest::newRow("tableur de Windows")
        << QByteArray("TYPECOM;COM;DEP;LIBELLE\r\nCOM;35001;35;Acign\xE9\r\n"
                      "COM;52247;52;Le \x8C" "uf-en-Ternois\r\nCOM;68001;68;L\x92Isle\r\n")
        << true << QStringList{"Acigné", "Le Œuf-en-Ternois", "L’Isle"};
    // Valid UTF-8 with an accent is not taken for the code page.
    QTest::newRow("UTF-8") << QByteArray("COM,LIBELLE\n35001,Acigné\n") << false
                           << QStringList{"Acigné"};
    // Pure ASCII is valid in both encodings and is not reported as Windows1252.
    QTest::newRow("ASCII") << QByteArray("COM,LIBELLE\n35238,Rennes\n") << false
                           << QStringList{"Rennes"};
}

void TestListeOfficielle::codage()
{
    QFETCH(QByteArray, contenu);
    QFETCH(bool, windows1252);
    QFETCH(QStringList, noms);
    ListeOfficielle liste;
    // What a file read before was decoded in does not stay.
    QVERIFY(liste.lireContenu("COM,LIBELLE\n35001,Acign\xE9\n"));
    QVERIFY(liste.lireContenu(contenu));
    QCOMPARE(liste.codage() == ListeOfficielle::Codage::Windows1252, windows1252);
    QStringList lus;
    for (const CommuneOfficielle& c : liste.communes())
        lus << c.libelle;
    QCOMPARE(lus, noms);
}

// Names of up to 200 characters are kept; a longer one discards its row, with the length written
// with narrow no-break spaces between thousands.
void TestListeOfficielle::nomTropLong_data()
{
    QTest::addColumn<QByteArray>("numero");
    QTest::addColumn<int>("longueur");
    QTest::addColumn<QString>("raison"); // empty: kept
    QTest::newRow("200 caractères") << QByteArray("35238") << 200 << QString();
    QTest::newRow("201 caractères")
        << QByteArray("35238") << 201
        << QStringLiteral("commune 35238: nom de 201 caractères, 200 au plus");
    QTest::newRow("10 millions de caractères")
        << QByteArray("35238") << 10'000'000
        << QStringLiteral("commune 35238: nom de 10\u202F000\u202F000 caractères, 200 au plus");
    // A number of megabytes is not copied whole into the reason either.
    QTest::newRow("numéro de 10 millions de caractères")
        << QByteArray(10'000'000, '7') << 6
        << QStringLiteral("numéro de commune « 7777777777777777777… » non valide");
}

void TestListeOfficielle::nomTropLong()
{
    QFETCH(QByteArray, numero);
    QFETCH(int, longueur);
    QFETCH(QString, raison);
    const QByteArray contenu = "COM;LIBELLE\n2A004;Ajaccio\n" + numero + ";\"" +
                               QByteArray(longueur, 'a') + "\"\n35001;Acigné\n";
    ListeOfficielle liste;
    QVERIFY(liste.lireContenu(contenu));
    QStringList numeros;
    for (const CommuneOfficielle& c : liste.communes())
        numeros << c.numero;
    if (raison.isEmpty()) {
        QCOMPARE(numeros, QStringList({"2A004", "35238", "35001"}));
        // The 200-character name is kept whole, not cut.
        QCOMPARE(liste.communes().at(1).libelle.size(), longueur);
        QVERIFY(liste.ecartees().isEmpty());
        return;
    }
    QCOMPARE(numeros, QStringList({"2A004", "35001"}));
    QCOMPARE(liste.ecartees().size(), 1);
    QCOMPARE(liste.ecartees().first().ligne, 3);
    QCOMPARE(liste.ecartees().first().raison, raison);
}

// A missing file fails with a fixed prefix followed by the reason for the failure.
void TestListeOfficielle::fichiers()
{
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    ListeOfficielle liste;
    QVERIFY(!liste.lire(dossier.filePath(QStringLiteral("absent.csv"))));
    QVERIFY2(liste.erreur().startsWith(QStringLiteral("Le fichier ne peut pas être lu: ")),
             qPrintable(liste.erreur()));

    // A file chosen by mistake is not read whole (sparse: nothing is written).
    QFile gros(dossier.filePath(QStringLiteral("film.csv")));
    // resize grows the file to 200 MiB without writing its bytes; the reading is refused on size
    // alone, with the size given in Mo.
    QVERIFY(gros.open(QIODevice::WriteOnly) && gros.resize(qint64(200) * 1024 * 1024));
    gros.close();
    QVERIFY(!liste.lire(gros.fileName()));
    QCOMPARE(liste.erreur(), QStringLiteral("Le fichier n'est pas une liste de communes: il est "
                                            "bien trop gros (200 Mo)."));
    QVERIFY(liste.communes().isEmpty());
}

// The registry holds 35238 as " RENNES " and 35001 as "Acigné-le-Vieux"; only départements 01 and
// 35 are chosen.
void TestListeOfficielle::apercu()
{
    ListeOfficielle liste;
    QVERIFY(liste.lire(Extrait));
    QList<Commune> registre(2);
    registre[0].numero = QStringLiteral("35238");
    registre[0].libelle = QStringLiteral(" RENNES ");
    registre[1].numero = QStringLiteral("35001");
    registre[1].libelle = QStringLiteral("Acigné-le-Vieux");
    const QSet<QString> choix = {"01", "35"};

    // Without delegated communes: 35238 matches its registry name once case and outer blanks are
    // ignored, so it only counts in memeNom; 35001 differs and goes to autreNom with both names;
    // 2A, 51, 75 and 971 lie outside the choice.
    ApercuImport sansDeleguees = preparerImport(liste.communes(), choix, false, registreDe(registre));
    QCOMPARE(numeros(sansDeleguees.aAjouter), QStringList({"01001", "01015", "35239"}));
    QCOMPARE(sansDeleguees.memeNom, 1);
    QCOMPARE(sansDeleguees.autreNom.size(), 1);
    QCOMPARE(sansDeleguees.autreNom[0].numero, QStringLiteral("35001"));
    QCOMPARE(sansDeleguees.autreNom[0].libelleRegistre, QStringLiteral("Acigné-le-Vieux"));
    QCOMPARE(sansDeleguees.autreNom[0].libelleFichier, QStringLiteral("Acigné"));
    QCOMPARE(sansDeleguees.doublons, 0);

    // A delegated commune bearing its new commune's number is not taken for it.
    ApercuImport avecDeleguees = preparerImport(liste.communes(), choix, true, registreDe(registre));
    // With delegated communes 01340 is added, while the second 01015 repeats a number already to
    // be added and only counts in doublons.
    QCOMPARE(numeros(avecDeleguees.aAjouter), QStringList({"01001", "01015", "01340", "35239"}));
    QCOMPARE(avecDeleguees.aAjouter[1].libelle, QStringLiteral("Arboys en Bugey"));
    QCOMPARE(avecDeleguees.doublons, 1);

    // An empty choice gives nothing to add, whatever the registry.
    QVERIFY(preparerImport(liste.communes(), {}, true, {}).aAjouter.isEmpty());
}

// Allocates the test object and hands it to the caller, which must delete it.
QObject* creerTestListeOfficielle()
{
    return new TestListeOfficielle;
}
#include "tst_listeofficielle.moc"
