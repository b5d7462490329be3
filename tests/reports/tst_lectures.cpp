// SPDX-License-Identifier: GPL-3.0-or-later
// The reports' data: selections run by the data layer, totals, pages, the PDF read back,
// the Access and SQLite sources of the Pacific report, and the unreadable files.
#include "donneesrapports.h"

#include "data/basedonnees.h"
#include "data/dates.h"
#include "data/lecturesrapports.h"
#include "reports/definitions.h"
#include "reports/rapport.h"
#include "reports/rendu.h"
#include "pannes_fichiers.h"
#include "serveur.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace DonneesRapports;

Q_DECLARE_METATYPE(GenreRapport)

namespace
{

const QString AccessFixture = QStringLiteral(PLANORAMA_FIXTURES "/access/users.mdb");
const QString Subtitle = QStringLiteral("(Toutes les communes)");

QStringList premiereColonne(const LignesRapport& lignes)
{
    QStringList valeurs;
    for (const QVariantList& l : lignes)
        valeurs << l.value(0).toString();
    return valeurs;
}

QByteArray empreinte(const QString& chemin)
{
    return QCryptographicHash::hash(contenu(chemin), QCryptographicHash::Sha256);
}

// The values of the rows as the reports show them, a null apart (the drivers give nulls of
// different types).
QList<QStringList> textes(const LignesRapport& lignes)
{
    QList<QStringList> t;
    for (const QVariantList& ligne : lignes) {
        QStringList valeurs;
        for (const QVariant& v : ligne)
            valeurs << (v.isNull() ? QStringLiteral("<nul>") : v.toString());
        t << valeurs;
    }
    return t;
}

} // namespace

// Builds the file a row of a test reads; returns its path.
using Preparation = std::function<QString(const QString& dossier)>;
Q_DECLARE_METATYPE(Preparation)

class TestLectures : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;
    QString m_base;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dossier.isValid());
        m_base = m_dossier.filePath(QStringLiteral("planorama.mdb"));
        QVERIFY(creerBase(m_base));
    }

    void selections_data()
    {
        QTest::addColumn<GenreRapport>("genre");
        QTest::addColumn<QString>("formule");
        QTest::addColumn<QStringList>("attendues");
        QTest::newRow("toutes les communes")
            << GenreRapport::Communes << ""
            << QStringList{"2A004", "35001", "35238", "35_01"};
        QTest::newRow("une commune") << GenreRapport::Communes
                                     << "{villes.numero} startswith '35238'"
                                     << QStringList{"35238"};
        QTest::newRow("casse ignorée") << GenreRapport::Communes
                                       << "{villes.numero} startswith '2a'"
                                       << QStringList{"2A004"};
        QTest::newRow("joker en caractère simple") << GenreRapport::Communes
                                                   << "{villes.numero} startswith '35_'"
                                                   << QStringList{"35_01"};
        QTest::newRow("commune sans ligne") << GenreRapport::Communes
                                            << "{villes.numero} startswith '99'"
                                            << QStringList{};
        QTest::newRow("injection sans effet")
            << GenreRapport::Communes << "{villes.numero} startswith '1' OR '1'='1'"
            << QStringList{};
        QTest::newRow("anomalies d'une commune")
            << GenreRapport::Anomalies << "{anomalies.numero} startswith '35238'"
            << QStringList{"35238-00001", "35238-00002"};
        QTest::newRow("tous les plans")
            << GenreRapport::Plans << ""
            << QStringList{"2A004XY0001", "35001CD0001", "35238AB1234", "35238AB1235"};
        QTest::newRow("période, les deux jours compris")
            << GenreRapport::Plans
            << "{plans.date} in DateTime (2003, 02, 01, 00, 00, 00) to DateTime (2003, 02, "
               "28, 00, 00, 00)"
            << QStringList{"35238AB1234", "35238AB1235"};
        QTest::newRow("un seul jour")
            << GenreRapport::Plans
            << "{plans.date} in DateTime (2003, 03, 01, 00, 00, 00) to DateTime (2003, 03, "
               "01, 00, 00, 00)"
            << QStringList{"35001CD0001"};
        QTest::newRow("dates inversées: rapport vide")
            << GenreRapport::Plans
            << "{plans.date} in DateTime (2003, 02, 28, 00, 00, 00) to DateTime (2003, 02, "
               "01, 00, 00, 00)"
            << QStringList{};
    }
    void selections()
    {
        QFETCH(GenreRapport, genre);
        QFETCH(QString, formule);
        QFETCH(QStringList, attendues);
        Rapport rapport(definitionRapport(genre), m_base, formule, Subtitle);
        QVERIFY2(rapport.ouvrir(), qPrintable(rapport.erreur()));
        QCOMPARE(rapport.totaux().lignes, attendues.size());
        const Lecture<LignesRapport> lignes = rapport.lignes(0, 100);
        QVERIFY(lignes.estTrouve());
        QCOMPARE(premiereColonne(lignes.valeur()), attendues);
    }

    // The same rows, in the same order, with the same totals, from the same data copied to
    // a server.
    void selectionsSurServeur_data() { selections_data(); }
    void selectionsSurServeur()
    {
        QFETCH(GenreRapport, genre);
        QFETCH(QString, formule);
        QFETCH(QStringList, attendues);
        const QString uri = Serveur::adresse();
        if (uri.isEmpty())
            QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
        QVERIFY(Serveur::vider(uri));
        const Ecriture<BilanCopie> copie = BaseDonnees::copierVersServeur(m_base, uri);
        QVERIFY2(copie, qPrintable(copie.erreur()));

        Rapport fichier(definitionRapport(genre), m_base, formule, Subtitle);
        Rapport serveur(definitionRapport(genre), uri, formule, Subtitle);
        QVERIFY(fichier.ouvrir());
        QVERIFY2(serveur.ouvrir(), qPrintable(serveur.erreur()));
        QCOMPARE(serveur.totaux().lignes, attendues.size());
        QCOMPARE(serveur.totaux().sommes, fichier.totaux().sommes);
        const Lecture<LignesRapport> lignes = serveur.lignes(0, 100);
        QVERIFY2(lignes.estTrouve(), qPrintable(lignes.erreur()));
        QCOMPARE(textes(lignes.valeur()), textes(fichier.lignes(0, 100).valeur()));
        // A page further on, and the read that prints and exports.
        if (attendues.size() > 1) {
            QCOMPARE(textes(serveur.lignes(1, 100).valeur()), textes(fichier.lignes(1, 100).valeur()));
            const std::unique_ptr<ParcoursRapport> parcours = serveur.parcourir(1);
            const Lecture<LignesRapport> suite = parcours->suivantes(100);
            QVERIFY2(suite.estTrouve(), qPrintable(suite.erreur()));
            QCOMPARE(premiereColonne(suite.valeur()), attendues.mid(1));
        }
        // Nothing can be written through the reports' connection.
        SourceRapport source;
        QVERIFY(source.ouvrir(uri, false).estTrouve());
        const Lecture<TotauxRapport> absente =
            source.totaux(RequeteRapport{QStringLiteral("absente"), {QStringLiteral("x")}, {}, {}, {}, {}});
        QVERIFY(!absente.estTrouve());
        QVERIFY(absente.erreur().contains(QStringLiteral("absente")));
    }

    // Dates stored as "dd/mm/yyyy" text are read as the program's own "yyyy-mm-dd": the
    // period takes them, the report shows them, and dates sort by day, on a file as on a
    // server.
    void datesDesDeuxFormes_data()
    {
        QTest::addColumn<bool>("serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }
    void datesDesDeuxFormes()
    {
        QFETCH(bool, serveur);
        const QString chemin = m_dossier.filePath(QStringLiteral("dates.mdb"));
        QFile::remove(chemin);
        QVERIFY(BaseDonnees::creer(chemin));
        const QString plan = QStringLiteral("INSERT INTO plans VALUES (?, ?, '35238', 'Durand', 0)");
        QVERIFY(executer(chemin, {{plan, {"P1", "2003-02-01"}},
                                  {plan, {"P2", "15/02/2003"}},
                                  {plan, {"P3", "01/03/2003"}},
                                  {plan, {"P4", "2003-02-28 10:20:00"}},
                                  {plan, {"P5", "31/01/2003"}}}));
        QString source = chemin;
        if (serveur) {
            source = Serveur::adresse();
            if (source.isEmpty())
                QSKIP("PLANORAMA_PG_URI is not set (tools/serveur_pg.sh starts a server)");
            QVERIFY(Serveur::vider(source));
            const Ecriture<BilanCopie> copie = BaseDonnees::copierVersServeur(chemin, source);
            QVERIFY2(copie, qPrintable(copie.erreur()));
        }
        Rapport rapport(definitionRapport(GenreRapport::Plans), source,
                        QStringLiteral("{plans.date} in DateTime (2003, 02, 01, 00, 00, 00) to "
                                       "DateTime (2003, 02, 28, 00, 00, 00)"),
                        Subtitle);
        QVERIFY2(rapport.ouvrir(), qPrintable(rapport.erreur()));
        QCOMPARE(rapport.totaux().lignes, 3);
        const Lecture<LignesRapport> lignes = rapport.lignes(0, 10);
        QVERIFY2(lignes.estTrouve(), qPrintable(lignes.erreur()));
        QCOMPARE(premiereColonne(lignes.valeur()), (QStringList{"P1", "P2", "P4"}));
        QCOMPARE(RenduRapport::texte(lignes->at(1).at(1), FormatChamp::Date),
                 QStringLiteral("15/02/2003"));

        // The Pacific report sorts an identifier's anomalies by their creation day.
        const QString pacific = m_dossier.filePath(QStringLiteral("dates-pacific.mdb"));
        QFile::remove(pacific);
        QVERIFY(creerBasePacific(pacific));
        const QString ano = QStringLiteral("INSERT INTO Ano_Descr (IDENTIFIANT, CREATION_DATE, "
                                           "INFO) VALUES ('35238P0009', ?, ?)");
        QVERIFY(executer(pacific, {{ano, {"2004-05-06", "6 mai"}},
                                   {ano, {"05/06/2004", "5 juin"}},
                                   {ano, {"2004-06-30", "30 juin"}},
                                   {ano, {"20/04/2004", "20 avril"}}}));
        Rapport anomalies(definitionRapport(GenreRapport::Pacific), pacific,
                          QStringLiteral("{Ano_Descr.IDENTIFIANT} startswith '35238P0009'"), Subtitle);
        QVERIFY2(anomalies.ouvrir(), qPrintable(anomalies.erreur()));
        QStringList infos;
        for (const QVariantList& l : anomalies.lignes(0, 10).valeur())
            infos << l.at(9).toString();
        QCOMPARE(infos, (QStringList{"20 avril", "6 mai", "5 juin", "30 juin"}));
    }

    // The one reading of a stored date, both forms, and what is no date.
    void dateStockee_data()
    {
        QTest::addColumn<QVariant>("valeur");
        QTest::addColumn<QDate>("attendue");
        QTest::newRow("iso") << QVariant("2003-02-01") << QDate(2003, 2, 1);
        QTest::newRow("iso et heure") << QVariant("2004-05-06 10:20:00") << QDate(2004, 5, 6);
        QTest::newRow("iso T") << QVariant("2004-05-06T10:20:00") << QDate(2004, 5, 6);
        QTest::newRow("jj/mm/aaaa") << QVariant("15/02/2003") << QDate(2003, 2, 15);
        QTest::newRow("jj/mm/aaaa et heure") << QVariant("15/02/2003 08:00") << QDate(2003, 2, 15);
        QTest::newRow("blancs autour") << QVariant(" 15/02/2003 ") << QDate(2003, 2, 15);
        QTest::newRow("jour impossible") << QVariant("31/02/2003") << QDate();
        QTest::newRow("forme courte") << QVariant("1/2/2003") << QDate();
        QTest::newRow("texte") << QVariant("pas une date") << QDate();
        QTest::newRow("nul") << QVariant(QMetaType::fromType<QString>()) << QDate();
        QTest::newRow("date") << QVariant(QDate(2001, 9, 5)) << QDate(2001, 9, 5);
    }
    void dateStockee()
    {
        QFETCH(QVariant, valeur);
        QFETCH(QDate, attendue);
        QCOMPARE(::dateStockee(valeur), attendue);
    }

    // A server that cannot be reached is named in the message, and no password shows.
    void serveurInjoignable()
    {
        Rapport rapport(definitionRapport(GenreRapport::Communes),
                        QStringLiteral("postgresql://verif@127.0.0.1:1/planorama"), QString(),
                        Subtitle);
        QVERIFY(!rapport.ouvrir());
        QVERIFY2(rapport.erreur().contains(QStringLiteral("postgresql://verif@127.0.0.1:1/planorama")),
                 qPrintable(rapport.erreur()));
        QVERIFY(!rapport.erreur().contains(QStringLiteral("n'existe pas")));
    }

    // The total line of the communes report sums the three counters, nulls as 0.
    void totauxDesCommunes()
    {
        Rapport toutes(definitionRapport(GenreRapport::Communes), m_base, QString(), Subtitle);
        QVERIFY(toutes.ouvrir());
        QCOMPARE(toutes.totaux().sommes, (QList<qint64>{8, 6, 3}));
        Rapport une(definitionRapport(GenreRapport::Communes), m_base,
                    QStringLiteral("{villes.numero} startswith '35238'"), Subtitle);
        QVERIFY(une.ouvrir());
        QCOMPARE(une.totaux().sommes, (QList<qint64>{3, 2, 1}));
        QCOMPARE(RenduRapport::texte(QVariant(QMetaType::fromType<int>()), FormatChamp::Compteur),
                 QStringLiteral("0"));
        QCOMPARE(RenduRapport::texte(QStringLiteral("2003-02-01"), FormatChamp::Date),
                 QStringLiteral("01/02/2003"));
        QCOMPARE(RenduRapport::texte(QStringLiteral("2004-05-06 10:20:00"), FormatChamp::Date),
                 QStringLiteral("06/05/2004"));
        QCOMPARE(RenduRapport::texte(QStringLiteral("pas une date"), FormatChamp::Date),
                 QStringLiteral("pas une date"));
        QCOMPARE(RenduRapport::texte(QStringLiteral("a\nb"), FormatChamp::Texte),
                 QStringLiteral("a b"));
    }

    // The total line adds the counters as the rows show them: halves to the even number,
    // blanks inside a number ignored, the leading number of a text.
    void totauxCommeLesLignes()
    {
        const QString chemin = m_dossier.filePath(QStringLiteral("compteurs.mdb"));
        QVERIFY(BaseDonnees::creer(chemin));
        const QString ville = QStringLiteral("INSERT INTO villes VALUES (?, 'x', ?, ?, ?)");
        QVERIFY(executer(chemin, {{ville, {"1", 2.5, "1 2", "7 plans"}},
                                  {ville, {"2", 3.5, " 4", "-1.5"}},
                                  {ville, {"3", "2.5", 1, QVariant()}}}));
        Rapport rapport(definitionRapport(GenreRapport::Communes), chemin, QString(), Subtitle);
        QVERIFY(rapport.ouvrir());
        QList<qint64> sommes(3, 0);
        for (const QVariantList& ligne : rapport.lignes(0, 10).valeur())
            for (int i = 0; i < 3; ++i)
                sommes[i] += RenduRapport::texte(ligne.at(i + 2), FormatChamp::Compteur).toLongLong();
        QCOMPARE(sommes, (QList<qint64>{8, 17, 5}));
        QCOMPARE(rapport.totaux().sommes, sommes);
    }

    // Pages hold a fixed number of rows; a forward read gives the same rows as the pages.
    void pagesALaDemande()
    {
        const QString chemin = m_dossier.filePath(QStringLiteral("pages.mdb"));
        const DefinitionRapport& definition = definitionRapport(GenreRapport::Anomalies);
        const RenduRapport rendu(definition,
                                 RenduRapport::miseEnPage(definition).fullRect(QPageLayout::Point).size());
        const int parPage = rendu.lignesParPage();
        QVERIFY(parPage > 20);
        QVERIFY(creerBaseAnomalies(chemin, parPage + 3));
        Rapport rapport(definition, chemin, QString(), Subtitle);
        QVERIFY(rapport.ouvrir());
        QCOMPARE(rendu.nombrePages(rapport.totaux().lignes), 2);
        QCOMPARE(rendu.nombrePages(0), 1);
        const Lecture<LignesRapport> page2 = rapport.lignes(parPage, parPage);
        QCOMPARE(page2->size(), 3);
        QCOMPARE(page2->first().first().toString(),
                 QStringLiteral("35238-%1").arg(parPage + 1, 5, 10, QLatin1Char('0')));
        std::unique_ptr<ParcoursRapport> parcours = rapport.parcourir(parPage - 1);
        const Lecture<LignesRapport> suite = parcours->suivantes(10);
        QCOMPARE(suite->size(), 4);
        QCOMPARE(suite->at(1), page2->first());
        QVERIFY(parcours->suivantes(10)->isEmpty());
    }

    // The PDF read back: every page has the title, the subtitle, the headings and its footer;
    // the rows follow one another; the last page has the total.
    void pdfRelu()
    {
        const QString chemin = m_dossier.filePath(QStringLiteral("pdf.mdb"));
        const DefinitionRapport& definition = definitionRapport(GenreRapport::Anomalies);
        const int parPage =
            RenduRapport(definition,
                         RenduRapport::miseEnPage(definition).fullRect(QPageLayout::Point).size())
                .lignesParPage();
        QVERIFY(creerBaseAnomalies(chemin, parPage + 3));
        Rapport rapport(definition, chemin, QStringLiteral("{anomalies.numero} startswith '35238'"),
                        QStringLiteral("Rennes (35238)"));
        QVERIFY(rapport.ouvrir());
        const QString pdf = m_dossier.filePath(QStringLiteral("anomalies.pdf"));
        QList<int> progression;
        const ResultatTirage resultat =
            exporterPdf(pdf, rapport, QDate(2024, 3, 9), [&](int fait, int total) {
                progression << fait << total;
                return true;
            });
        QCOMPARE(resultat.fin, FinTirage::Termine);
        QCOMPARE(resultat.pages, 2);
        QCOMPARE(progression, (QList<int>{1, 2, 2, 2}));
        QCOMPARE(pagesPdf(pdf), 2);
        for (int page = 1; page <= 2; ++page) {
            const QString texte = textePdf(pdf, page, page);
            for (const char* attendu :
                 {"Liste des anomalies", "Rennes (35238)", "N° anomalie", "Commune", "Plan", "Date",
                  "Vérificateur", "INSEE", "Imprimé le 09/03/2024"})
                QVERIFY2(texte.contains(QString::fromUtf8(attendu)),
                         qPrintable(QStringLiteral("page %1: %2").arg(page).arg(QString::fromUtf8(attendu))));
            QVERIFY(texte.contains(QStringLiteral("Page %1 / 2").arg(page)));
            QCOMPARE(texte.contains(QStringLiteral("Total:")), page == 2);
        }
        const QString page1 = textePdf(pdf, 1, 1);
        QVERIFY(page1.contains(QStringLiteral("35238-00001")));
        QVERIFY(page1.contains(QStringLiteral("01/01/2003")));
        QVERIFY(page1.contains(QStringLiteral("35238AB0001")));
        const QString page2 = textePdf(pdf, 2, 2);
        QVERIFY(page2.contains(QStringLiteral("35238-%1").arg(parPage + 3, 5, 10, QLatin1Char('0'))));
        QVERIFY(page2.contains(QStringLiteral("Total: %1 anomalies").arg(parPage + 3)));
    }

    // An empty selection still gives a page with its headings and a total of 0; the totals
    // of the communes stand under their columns.
    void pdfVideEtSommes()
    {
        Rapport vide(definitionRapport(GenreRapport::Communes), m_base,
                     QStringLiteral("{villes.numero} startswith '99'"), QStringLiteral("Nulle part (99)"));
        QVERIFY(vide.ouvrir());
        const QString pdf = m_dossier.filePath(QStringLiteral("vide.pdf"));
        QCOMPARE(exporterPdf(pdf, vide, QDate::currentDate(), {}).fin, FinTirage::Termine);
        QString texte = textePdf(pdf);
        QVERIFY(texte.contains(QStringLiteral("Nulle part (99)")));
        QVERIFY(texte.contains(QStringLiteral("Plans avec anomalies")));
        QVERIFY(texte.contains(QStringLiteral("Total: 0 commune")));
        QVERIFY(texte.contains(QStringLiteral("Page 1 / 1")));

        Rapport toutes(definitionRapport(GenreRapport::Communes), m_base, QString(), Subtitle);
        QVERIFY(toutes.ouvrir());
        QCOMPARE(exporterPdf(pdf, toutes, QDate::currentDate(), {}).fin, FinTirage::Termine);
        texte = textePdf(pdf);
        QVERIFY(texte.contains(QStringLiteral("Acigné")));
        const QString ligneTotal = texte.section(QStringLiteral("Total: 4 communes"), 1).section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(ligneTotal.simplified(), QStringLiteral("8 6 3"));
    }

    // A text longer than a whole page is cut with an ellipsis inside its column; letters of
    // other scripts are drawn with a font that holds them and read back as the same letters.
    void textesLongsEtEcritures()
    {
        const QString chemin = m_dossier.filePath(QStringLiteral("ecritures.mdb"));
        QVERIFY(BaseDonnees::creer(chemin));
        const QString long_ = QStringLiteral("Début") + QString(20000, QLatin1Char('x')) +
                              QStringLiteral("FIN");
        const QString ville = QStringLiteral("INSERT INTO villes VALUES (?, ?, ?, ?, ?)");
        QVERIFY(executer(chemin, {{ville, {"Αθήνα", "Αθήνα Ελληνικά", 1, 1, 1}},
                                  {ville, {"Мос", "Москва Кириллица", 2, 2, 2}},
                                  {ville, {"张三", "张三 北京", 3, 3, 3}},
                                  {ville, {"ق", "القاهرة", 4, 4, 4}},
                                  {ville, {"L", long_, 5, 5, 5}}}));
        Rapport rapport(definitionRapport(GenreRapport::Communes), chemin, QString(),
                        QStringLiteral("Ελληνικά — Кириллица — 张三"));
        QVERIFY(rapport.ouvrir());
        const QString pdf = m_dossier.filePath(QStringLiteral("ecritures.pdf"));
        QCOMPARE(exporterPdf(pdf, rapport, QDate::currentDate(), {}).fin, FinTirage::Termine);
        const QString texte = textePdf(pdf);
        for (const char* attendu : {"Αθήνα Ελληνικά", "Москва Кириллица", "张三 北京",
                                    "Ελληνικά — Кириллица — 张三"})
            QVERIFY2(texte.contains(QString::fromUtf8(attendu)), attendu);
        QVERIFY(texte.contains(QStringLiteral("Débutxxxx")));
        QVERIFY(texte.contains(QChar(0x2026)));
        QVERIFY(!texte.contains(QStringLiteral("xFIN")));
        QVERIFY(texte.contains(QStringLiteral("Total: 5 communes")));
        // The renderer's font is the one asked for.
        QFont police(QStringLiteral("DejaVu Sans"));
        QCOMPARE(QFontInfo(police).family(), QStringLiteral("DejaVu Sans"));
    }

    // A name longer than its field's declared length is drawn whole, on as many lines of
    // its column as it needs, the row growing with it: nothing is cut, no ellipsis.
    void nomsEntiers_data()
    {
        QTest::addColumn<GenreRapport>("genre");
        QTest::addColumn<QString>("nom");
        const QString long_ = QStringLiteral("Saint-Remy-en-Bouzemont-Saint-Genest-et-Isson");
        const QString tresLong =
            QStringLiteral("Communauté de communes du Val de Saône et de la Bresse "
                           "Louhannaise réunies, ancienne commune de Saint-Germain-du-Plain");
        QTest::newRow("communes") << GenreRapport::Communes << long_;
        QTest::newRow("anomalies") << GenreRapport::Anomalies << long_;
        QTest::newRow("anomalies, plus long") << GenreRapport::Anomalies << tresLong;
    }
    void nomsEntiers()
    {
        QFETCH(GenreRapport, genre);
        QFETCH(QString, nom);
        QVERIFY(nom.size() > 40);
        const DefinitionRapport& definition = definitionRapport(genre);
        const int colonne = 1; // the commune's name in both reports
        QCOMPARE(definition.colonnes.at(colonne).longueur, 40);
        const RenduRapport rendu(definition,
                                 RenduRapport::miseEnPage(definition).fullRect(QPageLayout::Point).size());
        const QStringList lignes = rendu.lignesCellule(colonne, nom);
        QVERIFY(!lignes.isEmpty());
        QCOMPARE(lignes.join(QLatin1Char(' ')).remove(QLatin1Char(' ')),
                 QString(nom).remove(QLatin1Char(' ')));
        QVERIFY(!lignes.join(QString()).contains(QChar(0x2026)));
        QFont police(QStringLiteral("DejaVu Sans"));
        police.setPixelSize(8);
        for (const QString& l : lignes)
            QVERIFY2(QFontMetricsF(police).horizontalAdvance(l) <= rendu.largeurColonne(colonne),
                     qPrintable(l));
        // The row is as tall as the name's lines.
        QVariantList ligne(definition.colonnes.size());
        ligne[colonne] = nom;
        QCOMPARE(rendu.hauteur(ligne), int(lignes.size()));

        // The same rows in the report: the page holds them by their height, and the PDF
        // gives every name back whole.
        const QString chemin =
            m_dossier.filePath(QStringLiteral("noms-%1.mdb").arg(QTest::currentDataTag()));
        QVERIFY(BaseDonnees::creer(chemin));
        const int rangees = rendu.lignesParPage() + 1;
        QList<QPair<QString, QVariantList>> instructions;
        for (int r = 0; r < rangees; ++r) {
            const QString numero = QStringLiteral("35%1").arg(r, 3, 10, QLatin1Char('0'));
            if (genre == GenreRapport::Communes)
                instructions.append({QStringLiteral("INSERT INTO villes VALUES (?, ?, 1, 1, 1)"),
                                     {numero, nom}});
            else
                instructions.append({QStringLiteral("INSERT INTO anomalies VALUES (?, ?, ?, ?, ?, ?)"),
                                     {numero + QStringLiteral("-00001"), nom, "35238AB0001",
                                      "2003-01-01", "Durand", numero}});
        }
        QVERIFY(executer(chemin, instructions));
        Rapport rapport(definition, chemin, QString(), Subtitle);
        QVERIFY2(rapport.ouvrir(), qPrintable(rapport.erreur()));
        PaginationRapport pagination(rendu, rapport);
        QVERIFY(pagination.toutes());
        QCOMPARE(pagination.lignes(1), rendu.lignesParPage() / int(lignes.size()));
        const QString pdf =
            m_dossier.filePath(QStringLiteral("noms-%1.pdf").arg(QTest::currentDataTag()));
        QCOMPARE(exporterPdf(pdf, rapport, QDate::currentDate(), {}).fin, FinTirage::Termine);
        const QString texte = textePdf(pdf, 0, 0, true);
        QVERIFY(!texte.contains(QChar(0x2026)));
        const QString serre = QString(texte).remove(QRegularExpression(QStringLiteral("\\s")));
        QCOMPARE(serre.count(QString(nom).remove(QLatin1Char(' '))), rangees);
    }

    // Every field up to its declared length is drawn whole, even in the widest capitals:
    // the columns share the page by their fields' lengths, and a cell that still does not
    // fit goes on more lines, its row growing; the pages hold fewer such rows.
    void champsEntiers_data()
    {
        QTest::addColumn<GenreRapport>("genre");
        QTest::addColumn<int>("lignes");
        QTest::newRow("Pacific") << GenreRapport::Pacific << 60;
        QTest::newRow("anomalies") << GenreRapport::Anomalies << 150;
    }
    void champsEntiers()
    {
        QFETCH(GenreRapport, genre);
        QFETCH(int, lignes);
        const DefinitionRapport& definition = definitionRapport(genre);
        // Words of nine capitals, each numbered, filling the declared length.
        const auto mots = [](const QString& cle, int longueur) {
            QString t;
            for (int i = 0; t.size() < longueur; ++i)
                t += (t.isEmpty() ? QString() : QStringLiteral(" ")) +
                     (cle + QString::number(i)).leftJustified(9, QLatin1Char('W'));
            return t.left(longueur);
        };
        const QString chemin = m_dossier.filePath(QStringLiteral("entiers-%1.mdb").arg(lignes));
        QList<QPair<QString, QVariantList>> instructions;
        QStringList attendus;
        if (genre == GenreRapport::Pacific) {
            QVERIFY(creerBasePacific(chemin));
            instructions.append({QStringLiteral("DELETE FROM Ano_Descr"), {}});
            for (int r = 0; r < lignes; ++r) {
                const QString id = QStringLiteral("P%1").arg(r, 4, 10, QLatin1Char('0'));
                const QVariantList valeurs{id + QStringLiteral("MMMMMMMMMM"), 1, "WMW",
                                           mots(id + QStringLiteral("G"), 25), 2, "2004-05-06",
                                           mots(id + QStringLiteral("A"), 20), "2004-06-07",
                                           mots(id + QStringLiteral("C"), 20),
                                           mots(id + QStringLiteral("I"), 50), "MWM"};
                instructions.append(
                    {QStringLiteral("INSERT INTO Ano_Descr VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     valeurs});
                for (const QVariant& v : valeurs)
                    attendus << v.toString();
            }
        } else {
            QVERIFY(BaseDonnees::creer(chemin));
            for (int r = 0; r < lignes; ++r) {
                const QString id = QStringLiteral("35238-%1").arg(r, 5, 10, QLatin1Char('0'));
                const QVariantList valeurs{id, mots(QStringLiteral("C%1-").arg(r), 40),
                                           QStringLiteral("35238WWWWWWWWWW"), "2003-01-01",
                                           mots(QStringLiteral("V%1-").arg(r), 15), "WWWWWW"};
                instructions.append(
                    {QStringLiteral("INSERT INTO anomalies VALUES (?, ?, ?, ?, ?, ?)"), valeurs});
                for (const QVariant& v : valeurs)
                    attendus << v.toString();
            }
        }
        attendus.removeAll(QStringLiteral("2004-05-06"));
        attendus.removeAll(QStringLiteral("2004-06-07"));
        attendus.removeAll(QStringLiteral("2003-01-01"));
        QVERIFY(executer(chemin, instructions));

        // The cells' lines hold the whole text and fit their column.
        const RenduRapport rendu(definition,
                                 RenduRapport::miseEnPage(definition).fullRect(QPageLayout::Point).size());
        const QFont police = [] {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(8);
            return f;
        }();
        for (int c = 0; c < definition.colonnes.size(); ++c) {
            const QString texte = mots(QStringLiteral("X"), definition.colonnes.at(c).longueur);
            const QStringList morceaux = rendu.lignesCellule(c, texte);
            QCOMPARE(morceaux.join(QString()).remove(QLatin1Char(' ')),
                     QString(texte).remove(QLatin1Char(' ')));
            for (const QString& m : morceaux)
                QVERIFY2(QFontMetricsF(police).horizontalAdvance(m) <= rendu.largeurColonne(c),
                         qPrintable(m));
        }

        Rapport rapport(definition, chemin, QString(), Subtitle);
        QVERIFY2(rapport.ouvrir(), qPrintable(rapport.erreur()));
        PaginationRapport pagination(rendu, rapport);
        QVERIFY(pagination.toutes());
        QVERIFY(pagination.lignes(1) < rendu.lignesParPage());
        const QString pdf = m_dossier.filePath(QStringLiteral("entiers-%1.pdf").arg(lignes));
        const ResultatTirage resultat = exporterPdf(pdf, rapport, QDate::currentDate(), {});
        QCOMPARE(resultat.fin, FinTirage::Termine);
        QCOMPARE(resultat.pages, pagination.pagesConnues());
        // In the file's order, a cell's lines follow one another.
        const QString texte = textePdf(pdf, 0, 0, true);
        const QString serre = QString(texte).remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString& attendu : std::as_const(attendus))
            QVERIFY2(serre.contains(QString(attendu).remove(QLatin1Char(' '))), qPrintable(attendu));
        QVERIFY(!texte.contains(QChar(0x2026)));
        QVERIFY(texte.contains(QStringLiteral("Page %1 / %1").arg(resultat.pages)));
        QVERIFY(texte.contains(QStringLiteral("Total: %1 anomalies").arg(lignes)));
    }

    // Every script is drawn shaped (Arabic letters joined, Hebrew right to left) and its
    // text reads back from the PDF as the characters written.
    void ecrituresRelues_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::newRow("arabe") << QStringLiteral("القاهرة بيروت");
        QTest::newRow("hébreu") << QStringLiteral("ירושלים חיפה");
        QTest::newRow("chinois") << QStringLiteral("日本 北京 上海");
        QTest::newRow("japonais") << QStringLiteral("東京 大阪");
        QTest::newRow("latin") << QStringLiteral("Saint-Malo Pacific œuf");
    }
    void ecrituresRelues()
    {
        QFETCH(QString, texte);
        const QString chemin =
            m_dossier.filePath(QStringLiteral("ecriture-%1.mdb").arg(QTest::currentDataTag()));
        QVERIFY(BaseDonnees::creer(chemin));
        QVERIFY(executer(chemin, {{QStringLiteral("INSERT INTO villes VALUES (?, ?, 1, 1, 1)"),
                                   {"35238", texte}}}));
        Rapport rapport(definitionRapport(GenreRapport::Communes), chemin, QString(), texte);
        QVERIFY(rapport.ouvrir());
        const QString pdf = m_dossier.filePath(QStringLiteral("ecriture.pdf"));
        QCOMPARE(exporterPdf(pdf, rapport, QDate::currentDate(), {}).fin, FinTirage::Termine);
        // pdftotext marks right-to-left runs with embeddings.
        const QStringList lus = textePdf(pdf)
                                    .remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")))
                                    .split(QRegularExpression(QStringLiteral("\\s+")));
        for (const QString& mot : texte.split(QLatin1Char(' ')))
            QVERIFY2(lus.count(mot) == 2, qPrintable(mot + QStringLiteral(" / ") + lus.join(QLatin1Char(' '))));
    }

    // A cancelled export leaves no file, and an existing file stays as it was.
    void exportAnnule()
    {
        const QString chemin = m_dossier.filePath(QStringLiteral("annule.mdb"));
        QVERIFY(creerBaseAnomalies(chemin, 200));
        Rapport rapport(definitionRapport(GenreRapport::Anomalies), chemin, QString(), Subtitle);
        QVERIFY(rapport.ouvrir());
        const QString pdf = m_dossier.filePath(QStringLiteral("annule.pdf"));
        ResultatTirage resultat =
            exporterPdf(pdf, rapport, QDate::currentDate(), [](int fait, int) { return fait < 2; });
        QCOMPARE(resultat.fin, FinTirage::Annule);
        QCOMPARE(resultat.pages, 2);
        QVERIFY(!QFile::exists(pdf));
        QFile ancien(pdf);
        QVERIFY(ancien.open(QIODevice::WriteOnly));
        ancien.write("ancien");
        ancien.close();
        resultat = exporterPdf(pdf, rapport, QDate::currentDate(), [](int, int) { return false; });
        QCOMPARE(resultat.fin, FinTirage::Annule);
        QCOMPARE(contenu(pdf), QByteArray("ancien"));
        resultat = exporterPdf(m_dossier.filePath(QStringLiteral("absent/x.pdf")), rapport,
                               QDate::currentDate(), {});
        QCOMPARE(resultat.fin, FinTirage::Echec);
        QVERIFY(resultat.erreur.contains(QStringLiteral("ne peut pas être écrit")));
    }

    // An export over an older PDF meets a full disk, a failing write or a failing read at
    // each of its calls: the older file stays whole, nothing else is left, the message names
    // the file, and the same export goes through once the fault is gone.
    void pannesPdf_data() { PannesFichiers::lignesDeGenres(); }

    void pannesPdf()
    {
        QFETCH(PannesFichiers::Genre, genre);
        Rapport rapport(definitionRapport(GenreRapport::Communes), m_base, QString(), Subtitle);
        QVERIFY(rapport.ouvrir());
        PannesFichiers::Ecriture ecriture;
        ecriture.preparer = [](const QString& dossier) {
            QFile ancien(dossier + QStringLiteral("/communes.pdf"));
            QVERIFY(ancien.open(QIODevice::WriteOnly));
            QVERIFY(ancien.write("ancien rapport") > 0);
        };
        ecriture.faire = [&rapport](const QString& dossier, QString* message) {
            const ResultatTirage resultat = exporterPdf(dossier + QStringLiteral("/communes.pdf"),
                                                        rapport, QDate(2024, 3, 9), {});
            *message = resultat.erreur;
            return resultat.fin == FinTirage::Termine;
        };
        ecriture.debutMessage = QStringLiteral("Le fichier ");
        // The writer stamps the time: two exports are alike when each is a whole PDF.
        ecriture.memeResultat = [](const PannesFichiers::Etat& a, const PannesFichiers::Etat& b) {
            const QByteArray& pdf = a.value(QStringLiteral("communes.pdf"));
            return a.keys() == b.keys() && pdf.startsWith("%PDF-") &&
                   pdf.trimmed().endsWith("%%EOF");
        };
        const int n = PannesFichiers::essayer(ecriture, genre, m_dossier.path());
        QVERIFY(n >= 0);
        if (genre != PannesFichiers::Genre::Lecture)
            QVERIFY(n > 0);
        qInfo("Pannes injectées: %d, données perdues: 0", n);
    }

    // The Access reader serves any table, its dates as days and its non-Latin texts whole.
    void sourceAccess()
    {
        SourceRapport source;
        const Lecture<bool> ouverte = source.ouvrir(AccessFixture, true);
        QVERIFY2(ouverte.estTrouve(), qPrintable(ouverte.erreur()));
        RequeteRapport requete;
        requete.table = QStringLiteral("Users");
        requete.colonnes = QStringList{"UserId", "UserName", "UserSex", "UserBirthday"};
        requete.tri = QStringList{"UserId"};
        Lecture<TotauxRapport> totaux = source.totaux(requete);
        QVERIFY2(totaux.estTrouve(), qPrintable(totaux.erreur()));
        QCOMPARE(totaux->lignes, 3);
        const Lecture<LignesRapport> lignes = source.lignes(requete, 0, 10);
        QCOMPARE(lignes->size(), 3);
        QCOMPARE(lignes->at(2).at(1).toString(), QStringLiteral("张三"));
        QCOMPARE(lignes->at(2).at(2).toString(), QStringLiteral("男"));
        QCOMPARE(RenduRapport::texte(lignes->at(2).at(3), FormatChamp::Date),
                 QStringLiteral("18/12/1986"));

        requete.filtre.genre = FiltreLignes::Genre::Periode;
        requete.filtre.colonne = QStringLiteral("UserBirthday");
        requete.filtre.debut = QDate(1988, 12, 18);
        requete.filtre.fin = QDate(1989, 1, 25);
        QCOMPARE(source.totaux(requete)->lignes, 2);
        requete.filtre.genre = FiltreLignes::Genre::Prefixe;
        requete.filtre.colonne = QStringLiteral("UserName");
        requete.filtre.prefixe = QStringLiteral("张");
        QCOMPARE(source.totaux(requete)->lignes, 1);

        // Without the Access reader the same file is refused.
        SourceRapport sansAccess;
        const Lecture<bool> refusee = sansAccess.ouvrir(AccessFixture, false);
        QVERIFY(refusee.estEchec());
        QVERIFY(refusee.erreur().contains(QStringLiteral("n'est pas une base de données PLANORAMA")));
    }

    // The Pacific report on a SQLite file at the bdd_pacific path, with its selection.
    void pacificSqlite()
    {
        const QString chemin = m_dossier.filePath(QStringLiteral("assemb.mdb"));
        QVERIFY(creerBasePacific(chemin));
        Rapport rapport(definitionRapport(GenreRapport::Pacific), chemin,
                        QStringLiteral("{Ano_Descr.IDENTIFIANT} startswith '35238'"),
                        QStringLiteral("Rennes (35238)"));
        QVERIFY2(rapport.ouvrir(), qPrintable(rapport.erreur()));
        QCOMPARE(rapport.totaux().lignes, 2);
        const QString pdf = m_dossier.filePath(QStringLiteral("pacific.pdf"));
        QCOMPARE(exporterPdf(pdf, rapport, QDate::currentDate(), {}).fin, FinTirage::Termine);
        const QString texte = textePdf(pdf);
        for (const char* attendu : {"Liste des anomalies (base de Pacific)", "Rennes (35238)",
                                    "Identifiant", "Réseau", "35238P0001", "35238P0002",
                                    "06/05/2004", "01/06/2004", "Câble coupé", "Total: 2 anomalies"})
            QVERIFY2(texte.contains(QString::fromUtf8(attendu)), attendu);
        QVERIFY(!texte.contains(QStringLiteral("2A004P0001")));
    }

    // Files that cannot serve a report: a message naming the file and the problem.
    void fichiersIllisibles_data()
    {
        QTest::addColumn<GenreRapport>("genre");
        QTest::addColumn<Preparation>("preparation");
        QTest::addColumn<QString>("raison");
        const auto absent = [](const QString& d) { return d + QStringLiteral("/absent.mdb"); };
        const auto dossier = [](const QString& d) { return d; };
        const auto texte = [](const QString& d) {
            const QString chemin = d + QStringLiteral("/texte.mdb");
            QFile f(chemin);
            if (f.open(QIODevice::WriteOnly))
                f.write("ceci n'est pas une base de données\n");
            return chemin;
        };
        const auto accessTronque = [](const QString& d) {
            const QString chemin = d + QStringLiteral("/tronque.mdb");
            QFile f(chemin);
            if (f.open(QIODevice::WriteOnly))
                f.write(contenu(AccessFixture).left(5000));
            return chemin;
        };
        const auto sansTable = [](const QString& d) {
            const QString chemin = d + QStringLiteral("/sanstable.mdb");
            executer(chemin, {{QStringLiteral("CREATE TABLE autre (x)"), {}}});
            return chemin;
        };
        const auto sansColonne = [](const QString& d) {
            const QString chemin = d + QStringLiteral("/sanscolonne.mdb");
            executer(chemin, {{QStringLiteral("CREATE TABLE villes (numero, libelle, anomalies, "
                                              "nombrefolios)"),
                               {}}});
            return chemin;
        };
        const auto vide = [](const QString&) { return QString(); };
        QTest::newRow("fichier absent") << GenreRapport::Communes << Preparation(absent)
                                        << "Le fichier %1 n'existe pas.";
        QTest::newRow("dossier") << GenreRapport::Plans << Preparation(dossier)
                                 << "%1 est un dossier";
        QTest::newRow("pas une base") << GenreRapport::Anomalies << Preparation(texte)
                                      << "Le fichier %1 n'est pas une base de données PLANORAMA.";
        QTest::newRow("Pacific: pas une base Access") << GenreRapport::Pacific << Preparation(texte)
                                                      << "n'est pas une base de données Access";
        QTest::newRow("Pacific: Access endommagé") << GenreRapport::Pacific
                                                   << Preparation(accessTronque)
                                                   << "incomplet ou endommagé";
        QTest::newRow("Pacific: Access sans Ano_Descr")
            << GenreRapport::Pacific << Preparation([](const QString&) { return AccessFixture; })
            << "La table « Ano_Descr » n'existe pas dans le fichier %1.";
        QTest::newRow("Pacific: SQLite sans Ano_Descr") << GenreRapport::Pacific
                                                        << Preparation(sansTable)
                                                        << "La table « Ano_Descr » n'existe pas";
        QTest::newRow("table absente") << GenreRapport::Communes << Preparation(sansTable)
                                       << "La table « villes » n'existe pas dans le fichier %1.";
        QTest::newRow("colonne absente")
            << GenreRapport::Communes << Preparation(sansColonne)
            << "La colonne « foliosanomalies » de la table « villes » n'existe pas dans le "
               "fichier %1.";
        QTest::newRow("aucun fichier") << GenreRapport::Pacific << Preparation(vide)
                                       << "Aucun fichier de base de données n'est indiqué.";
    }
    void fichiersIllisibles()
    {
        QFETCH(GenreRapport, genre);
        QFETCH(Preparation, preparation);
        QFETCH(QString, raison);
        QTemporaryDir dossier;
        const QString chemin = preparation(dossier.path());
        Rapport rapport(definitionRapport(genre), chemin, QString(), Subtitle);
        QVERIFY(!rapport.ouvrir());
        QVERIFY2(rapport.erreur().startsWith(
                     QStringLiteral("Erreur dans l'ouverture de la base de données.\n")),
                 qPrintable(rapport.erreur()));
        if (raison.contains(QStringLiteral("%1")))
            raison = raison.arg(QDir::toNativeSeparators(chemin));
        QVERIFY2(rapport.erreur().contains(raison),
                 qPrintable(rapport.erreur()));
        QCOMPARE(rapport.totaux().lignes, 0);
    }

    // Reading, paging and exporting write nothing into either file, even one that cannot
    // be written.
    void rienNEstEcrit()
    {
        const QString pacific = m_dossier.filePath(QStringLiteral("lecture-seule.mdb"));
        QVERIFY(creerBasePacific(pacific));
        QVERIFY(QFile::setPermissions(pacific, QFile::ReadOwner | QFile::ReadGroup));
        const QByteArray avantBase = empreinte(m_base);
        const QByteArray avantPacific = empreinte(pacific);
        const QByteArray avantAccess = empreinte(AccessFixture);
        for (const auto& [genre, chemin] :
             {std::pair{GenreRapport::Communes, m_base}, std::pair{GenreRapport::Plans, m_base},
              std::pair{GenreRapport::Pacific, pacific}}) {
            Rapport rapport(definitionRapport(genre), chemin, QString(), Subtitle);
            QVERIFY2(rapport.ouvrir(), qPrintable(rapport.erreur()));
            QVERIFY(rapport.lignes(0, 10).estTrouve());
            QCOMPARE(exporterPdf(m_dossier.filePath(QStringLiteral("x.pdf")), rapport,
                                 QDate::currentDate(), {})
                         .fin,
                     FinTirage::Termine);
        }
        SourceRapport access;
        QVERIFY(access.ouvrir(AccessFixture, true).estTrouve());
        access.fermer();
        QCOMPARE(empreinte(m_base), avantBase);
        QCOMPARE(empreinte(pacific), avantPacific);
        QCOMPARE(empreinte(AccessFixture), avantAccess);
        QVERIFY(!QFile::exists(m_base + QStringLiteral("-journal")));
        QVERIFY(!QFile::exists(pacific + QStringLiteral("-journal")));
    }
};

QObject* creerTestLectures()
{
    return new TestLectures;
}

#include "tst_lectures.moc"
