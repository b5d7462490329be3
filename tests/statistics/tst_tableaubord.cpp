// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard drawn on a small database, checked by its figures and charts; its period,
// its empty and failed reads, its calendar, its printing and its files.
#include "environnement.h"
#include "pilote.h"
#include "soutien.h"

#include "common/contexte.h"
#include "common/fichierspropres.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "statistics/frmtableaubord.h"
#include "statistics/tableaubord.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTest>
#include <QAbstractButton>
#include <QGraphicsSimpleTextItem>
#include <QKeySequence>
#include <QValueAxis>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{

// Plans of January to March 2026 (one stored dd/mm/yyyy) and one of 2025.
const QList<QVariantList> PlansTrimestre = {
    {"35238AB0001", "2026-01-05", "35238", "Durand", 2},
    {"35238AB0002", "10/01/2026", "35238", "Martin", 0},
    {"35238AB0003", "2026-02-14", "35238", "Durand", 1},
    {"2A004XY0001", "2026-03-01", "2A004", "Colonna", 0},
    {"35238AB0004", "2025-12-31", "35238", "Durand", 5},
};

// Each tuple is bound in order to the columns of plans; the fifth value is the plan's anomaly
// count, as the figures in periodeEtCommune show. A failing QVERIFY here returns from this helper
// only, recording the failure for the calling test.
void ajouterPlans(const QString& bdd, const QList<QVariantList>& plans = PlansTrimestre)
{
    const QString nom = QStringLiteral("test-tableaubord");
    {
        // Same pattern as the statistics tests: a named connection whose handle ends with the
        // block before removeDatabase.
        QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        base.setDatabaseName(bdd);
        QVERIFY(base.open());
        for (const QVariantList& plan : plans) {
            QSqlQuery q(base);
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO plans VALUES (?, ?, ?, ?, ?)")));
            for (const QVariant& v : plan)
                q.addBindValue(v);
            QVERIFY(q.exec());
        }
    }
    QSqlDatabase::removeDatabase(nom);
}

QString texte(const QWidget* fenetre, const char* nom)
{
    // The text of the QLabel with that object name.
    return Soutien::controle<QLabel>(fenetre, QString::fromLatin1(nom))->text();
}

// The values of each set of a chart's first series, by set name.
QMap<QString, QList<qreal>> valeurs(const QWidget* fenetre, const char* vue)
{
    QMap<QString, QList<qreal>> v;
    const QChart* chart = Soutien::controle<QChartView>(fenetre, QString::fromLatin1(vue))->chart();
    // value(0) gives null when the chart has no series, and qobject_cast gives null for a non-bar
    // series; either way the map stays empty, QMap::value then returns an empty list, and the
    // caller's comparison fails instead of crashing.
    const auto* series = qobject_cast<const QAbstractBarSeries*>(chart->series().value(0));
    if (!series)
        return v;
    for (const QBarSet* set : series->barSets())
        for (int i = 0; i < set->count(); ++i)
            v[set->label()] << set->at(i);
    return v;
}

// The names a chart draws beside or under its bars, visible, with where they stand in
// the view (its own coordinates).
QList<QPair<QString, QRectF>> nomsDessines(const QChartView* vue)
{
    QList<QPair<QString, QRectF>> noms;
    // Every item of the scene, title and axis numbers included; callers filter out what they do
    // not want.
    for (const QGraphicsItem* element : vue->scene()->items()) {
        if (!element->isVisible())
            continue;
        QString texte;
        if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(element))
            texte = simple->text();
        else if (const auto* riche = dynamic_cast<const QGraphicsTextItem*>(element))
            texte = riche->toPlainText();
        // The axis's blanks that keep the names' room are no names.
        if (!QString(texte).remove(QChar(0x200B)).trimmed().isEmpty())
            noms << qMakePair(texte, QRectF(vue->mapFromScene(element->sceneBoundingRect())
                                                .boundingRect()));
    }
    return noms;
}

QStringList textes(const QList<QPair<QString, QRectF>>& noms)
{
    // Keeps the order of noms, so a sorted list stays sorted.
    QStringList t;
    for (const auto& n : noms)
        t << n.first;
    return t;
}

// Fourteen checkers, Martin with the most anomalies, three with Chinese names: eleven
// named bars and "Autres".
const QStringList Verificateurs = {"Martin", "王小明", "Durand", "Le Gall", "李华", "Riou",
                                   "Morvan", "Tanguy", "张伟", "Bernard", "Petit", "Kerjean",
                                   "Moreau", "Guillou"};

struct Tableau {
    // Builds the test database with the given register of commune numbers and names, adds the
    // quarter's plans unless avecPlans is false, writes the INI for it and fills contexte; tests
    // needing their own plans pass false and insert them afterwards.
    Tableau(bool avecPlans = true,
            const QList<QPair<QString, QString>>& registre = {
                {QStringLiteral("35238"), QStringLiteral("Rennes")},
                {QStringLiteral("2A004"), QStringLiteral("Ajaccio")}})
    {
        const QString bdd = env.creerBase(registre);
        if (avecPlans)
            ajouterPlans(bdd);
        env.creerIni(bdd);
        env.remplirContexte(contexte, bdd);
    }
    Environnement env;
    Contexte contexte;
};

} // namespace

class TestTableauBord : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void periodeEtCommune_data()
    {
        // Dates are typed as text, so short forms are accepted too; commune is the combo entry, 0
        // for all communes, 2 for 35238; chiffres are the six labels in the order compared below.
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<int>("commune"); // entry of the list
        QTest::addColumn<QStringList>("chiffres");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QList<qreal>>("avec");
        QTest::addColumn<QList<qreal>>("sans");
        QTest::addColumn<int>("lignes");
        // The plan from the previous year is left out; the four left hold 2, 0, 1 and 0 anomalies:
        // 4 plans, 2 with anomalies, 50,0 %, 3 anomalies, 3/4 = 0,75 per plan, 2 communes. By
        // month, January has one with and one without (the day/month/year one counted), February
        // one with, March one without.
        QTest::newRow("trimestre, toutes les communes")
            << "1/1/26" << "31/03/2026" << 0
            << QStringList{"4", "2", "50,0 %", "3", "0,75", "2"} << "Plans vérifiés par mois"
            << QList<qreal>{1, 1, 0} << QList<qreal>{1, 0, 1} << 2;
        // Only the two January plans of 35238 fall in these two weeks, with 2 and 0 anomalies;
        // both land in the first week, so each series reads 1 then 0.
        QTest::newRow("deux semaines, une commune")
            << "05/01/2026" << "18/01/2026" << 2 // 35238 - Rennes
            << QStringList{"2", "1", "50,0 %", "2", "1,00", "1"} << "Plans vérifiés par semaine"
            << QList<qreal>{1, 0} << QList<qreal>{1, 0} << 1;
        // Four empty months still give four buckets of zero, and no commune row.
        QTest::newRow("période sans plan")
            << "01/06/2026" << "30/09/2026" << 0
            << QStringList{"0", "0", "0,0 %", "0", "0,00", "0"} << "Plans vérifiés par mois"
            << QList<qreal>{0, 0, 0, 0} << QList<qreal>{0, 0, 0, 0} << 0;
    }
    void periodeEtCommune()
    {
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        QFETCH(int, commune);
        QFETCH(QStringList, chiffres);
        QFETCH(QString, titre);
        QFETCH(QList<qreal>, avec);
        QFETCH(QList<qreal>, sans);
        QFETCH(int, lignes);
        Tableau t;
        // An empty second argument means no calendar, as calendrier checks.
        frmTableauBord fenetre(t.contexte, {});
        QVERIFY(Scripts::messages().demandes().isEmpty());
        // Before any change the start field holds the first of January of the current year.
        QCOMPARE(Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->text(),
                 QStringLiteral("01/01/%1").arg(QDate::currentDate().year()));
        auto* communes = Soutien::controle<QComboBox>(&fenetre, QStringLiteral("cboCommune"));
        // All communes, then the two communes of the register.
        QCOMPARE(communes->count(), 3);
        QCOMPARE(communes->itemText(2), QStringLiteral("35238 - Rennes"));

        Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->setText(debut);
        Soutien::champ(&fenetre, QStringLiteral("txtFin"))->setText(fin);
        communes->setCurrentIndex(commune);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdActualiser"));
        // An accepted period refreshes without any message.
        QVERIFY(Scripts::messages().demandes().isEmpty());
        QCOMPARE((QStringList{texte(&fenetre, "lblPlans"), texte(&fenetre, "lblPlansAnomalies"),
                              texte(&fenetre, "lblPart"), texte(&fenetre, "lblAnomalies"),
                              texte(&fenetre, "lblAnomaliesParPlan"),
                              texte(&fenetre, "lblCommunes")}),
                 chiffres);
        QCOMPARE(Soutien::controle<QChartView>(&fenetre, QStringLiteral("chtPlans"))->chart()->title(),
                 titre);
        const auto plans = valeurs(&fenetre, "chtPlans");
        QCOMPARE(plans.value(QStringLiteral("Avec anomalies")), avec);
        QCOMPARE(plans.value(QStringLiteral("Sans anomalie")), sans);
        QCOMPARE(Soutien::controle<QTableView>(&fenetre, QStringLiteral("tblCommunes"))->model()->rowCount(),
                 lignes);
        // The communes chart has one bar per table row.
        QCOMPARE(valeurs(&fenetre, "chtCommunes").value(QStringLiteral("Avec anomalies")).size(), lignes);
    }

    // Five checkers of an office, each name on the chart as the window first shows it:
    // standing bars hid the names that their neighbours overlapped.
    void nomsDesVerificateurs()
    {
        // Tableau(false) leaves plans empty, so these five plans are the only ones; dated today
        // they fall within the period the window opens on, and their counts 10 down to 6 make bars
        // of unequal length.
        Tableau t(false);
        const QStringList noms = {"Claire Martin", "Paul Le Gall", "Anne Riou", "Yann Morvan",
                                  "Sophie Tanguy"};
        const QString jour = QDate::currentDate().toString(Qt::ISODate);
        QList<QVariantList> plans;
        for (int i = 0; i < noms.size(); ++i)
            plans << QVariantList{QStringLiteral("35238AB%1").arg(i, 4, 10, QLatin1Char('0')), jour,
                                  "35238", noms.at(i), 10 - i};
        ajouterPlans(t.contexte.config.cheminBase, plans);
        frmTableauBord fenetre(t.contexte, {});
        // Shown and exposed so the chart lays out its labels before they are read.
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        const QChartView* vue = Soutien::controle<QChartView>(&fenetre, QStringLiteral("chtVerificateurs"));
        // visibles holds every visible text, title and axis numbers too; only the presence of each
        // name is checked.
        const QStringList visibles = textes(nomsDessines(vue));
        for (const QString& nom : noms)
            QVERIFY2(visibles.contains(nom), qPrintable(nom + QStringLiteral(" absent de ") +
                                                       visibles.join(QStringLiteral(", "))));
    }

    // Fourteen checkers at the window's first size (on a 1280 × 1024 screen) and at the
    // smallest it allows: each bar has its whole name, inside the chart, one a row.
    void quatorzeVerificateurs_data()
    {
        QTest::addColumn<bool>("minimum");
        QTest::newRow("taille de départ") << false;
        QTest::newRow("taille minimum") << true;
    }
    void quatorzeVerificateurs()
    {
        QFETCH(bool, minimum);
        Tableau t(false);
        const QString jour = QDate::currentDate().toString(Qt::ISODate);
        QList<QVariantList> plans;
        // Checker i gets 40 − i anomalies, so the counts fall in the list's order, the first name
        // on top with 40; the eleven largest are the first eleven names, and the last three go to
        // "Autres".
        for (int i = 0; i < Verificateurs.size(); ++i)
            plans << QVariantList{QStringLiteral("35238AB%1").arg(i, 4, 10, QLatin1Char('0')), jour,
                                  "35238", Verificateurs.at(i), 40 - i};
        // And one on a day that does not exist: its line takes room in the figures.
        plans << QVariantList{"35238ZZ0001", QStringLiteral("30/02/%1").arg(QDate::currentDate().year()),
                              "35238", "Martin", 0};
        ajouterPlans(t.contexte.config.cheminBase, plans);
        frmTableauBord fenetre(t.contexte, {});
        // The starting size first, then for the minimum row the smallest size the layout allows.
        fenetre.resize(1100, 820);
        if (minimum)
            fenetre.resize(fenetre.minimumSizeHint());
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        // A short wait lets events posted after the first show be handled before measuring.
        QTest::qWait(50);
        const QChartView* vue = Soutien::controle<QChartView>(&fenetre, QStringLiteral("chtVerificateurs"));
        // The chart whole, above the table, and the line of the impossible day whole.
        const QWidget* tableau = Soutien::controle<QTableView>(&fenetre, QStringLiteral("tblCommunes"));
        // The bottom of the chart view, in window coordinates, must not pass the top of the
        // communes' table.
        QVERIFY(vue->mapTo(&fenetre, QPoint(0, vue->height())).y() <=
                tableau->mapTo(&fenetre, QPoint()).y());
        QVERIFY(vue->height() >= vue->minimumHeight());
        // A stored day that does not exist falls in no period: nothing to say of it.
        const QLabel* sansJour = Soutien::controle<QLabel>(&fenetre, QStringLiteral("lblSansJour"));
        QVERIFY(!sansJour->isVisible());
        // The eleven largest names, then the bar that gathers the rest.
        const QStringList attendus = Verificateurs.mid(0, 11) + QStringList{"Autres"};
        QList<QPair<QString, QRectF>> noms;
        // Drops the title and every text starting with a digit, such as axis numbers; front() is
        // safe because nomsDessines keeps no empty text.
        for (const auto& n : nomsDessines(vue))
            if (n.first != vue->chart()->title() && !n.first.front().isDigit())
                noms << n;
        // Sorted by vertical centre, top first, so the order compared is the order drawn.
        std::sort(noms.begin(), noms.end(),
                  [](const auto& a, const auto& b) { return a.second.center().y() < b.second.center().y(); });
        QCOMPARE(textes(noms), attendus);
        // Each name must lie within the visible viewport, and each centre at least 0.6 of the
        // name's height below the one above: with names 20 pixels high, centres 12 pixels apart
        // pass and 10 do not.
        const QRectF vitre = vue->viewport()->rect();
        for (qsizetype i = 0; i < noms.size(); ++i) {
            QVERIFY2(vitre.contains(noms.at(i).second), qPrintable(noms.at(i).first));
            if (i > 0)
                QVERIFY2(noms.at(i).second.center().y() - noms.at(i - 1).second.center().y() >=
                             0.6 * noms.at(i).second.height(),
                         qPrintable(noms.at(i).first + QStringLiteral(" sur son voisin")));
        }

        // Each month under its bar, standing up if need be.
        QStringList mois;
        // Texts starting with a letter on the plans chart are taken as month names; all twelve
        // short names must be drawn.
        for (const auto& n : nomsDessines(Soutien::controle<QChartView>(&fenetre, QStringLiteral("chtPlans"))))
            if (n.first.front().isLetter())
                mois << n.first;
        for (const char* m : {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août",
                              "sept.", "oct.", "nov.", "déc."})
            QVERIFY2(mois.contains(QString::fromUtf8(m)), m);

        // The same names in the PDF file, as text.
        const QString pdf = t.env.chemin(QStringLiteral("verificateurs.pdf"));
        // The save dialog is answered with a .pdf path, so cmdExporter writes its export there.
        Scripts::dialogues().ajouter(pdf);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdExporter"));
        QProcess texte;
        // pdftotext writes the text to standard output ("-"); up to a minute is allowed, and a
        // non-zero exit fails the test.
        texte.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(texte.waitForFinished(60000) && texte.exitCode() == 0);
        const QString lu = QString::fromUtf8(texte.readAllStandardOutput());
        for (const QString& nom : attendus)
            QVERIFY2(lu.contains(nom), qPrintable(nom));
    }

    // Long commune names are shortened at their end, never cut at their start; the title
    // says how many communes the chart holds.
    void nomsDesCommunes()
    {
        QList<QPair<QString, QString>> registre;
        QList<QVariantList> plans;
        const QString jour = QDate::currentDate().toString(Qt::ISODate);
        // Twenty-two communes, 35100 to 35121, with long names; commune i gets i + 1 plans dated
        // today, alternately without and with an anomaly, so the counts all differ and the chart
        // keeps twenty of the twenty-two.
        for (int i = 0; i < 22; ++i) {
            const QString numero = QStringLiteral("35%1").arg(100 + i);
            registre << qMakePair(numero, QStringLiteral("La Bazouge-du-Désert-Saint-Remy-en-Bouzemont %1").arg(i));
            for (int p = 0; p <= i; ++p)
                plans << QVariantList{numero + QStringLiteral("AB%1").arg(p, 4, 10, QLatin1Char('0')),
                                      jour, numero, "Martin", p % 2};
        }
        Tableau t(false, registre);
        ajouterPlans(t.contexte.config.cheminBase, plans);
        frmTableauBord fenetre(t.contexte, {});
        fenetre.resize(1100, 820);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QTest::qWait(50);
        const QChartView* vue = Soutien::controle<QChartView>(&fenetre, QStringLiteral("chtCommunes"));
        // Twenty shown out of twenty-two checked gives the "les plus vérifiées" title.
        QCOMPARE(vue->chart()->title(), QStringLiteral("Les 20 communes les plus vérifiées"));
        // The room kept for the names leaves the title its whole width.
        QVERIFY2(textes(nomsDessines(vue)).contains(vue->chart()->title()),
                 qPrintable(textes(nomsDessines(vue)).join(QStringLiteral(" | "))));
        int communes = 0;
        const QRectF vitre = vue->viewport()->rect();
        // Labels holding " — " are taken as the communes' bar labels: each must keep the start of
        // the name, end with a percentage and lie inside the viewport, and exactly 20 must be
        // found.
        for (const auto& n : nomsDessines(vue)) {
            if (!n.first.contains(QStringLiteral(" — ")))
                continue;
            ++communes;
            QVERIFY2(n.first.startsWith(QStringLiteral("La Bazouge")), qPrintable(n.first));
            QVERIFY2(n.first.endsWith(QStringLiteral(" %")), qPrintable(n.first));
            QVERIFY2(vitre.contains(n.second), qPrintable(n.first));
        }
        QCOMPARE(communes, 20);
    }

    void titreCommunes_data()
    {
        // chartees is how many communes the chart shows and total how many were checked: 20 of 21
        // gives the "les plus vérifiées" title, 7 of 7 the plain count, 1 and 0 their own wording.
        QTest::addColumn<int>("chartees");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("titre");
        QTest::newRow("aucune") << 0 << 0 << "Aucune commune vérifiée";
        QTest::newRow("une") << 1 << 1 << "La commune vérifiée";
        QTest::newRow("toutes") << 7 << 7 << "Les 7 communes vérifiées";
        QTest::newRow("les plus vérifiées") << 20 << 21 << "Les 20 communes les plus vérifiées";
    }
    void titreCommunes()
    {
        QFETCH(int, chartees);
        QFETCH(int, total);
        QFETCH(QString, titre);
        QCOMPARE(TableauBord::titreCommunes(chartees, total), titre);
    }

    // Whole numbers on every value axis: no "0 0 0 0 0 1" when the largest value is 1.
    void graduation_data()
    {
        // For a largest value, haut is the axis top and pas the tick step: 7 gives top 8 in steps
        // of 2, 12 gives 15 in steps of 5, 3 001 rises to 4 000 in steps of 1 000, and 0 still
        // gets top 1 with step 1.
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("haut");
        QTest::addColumn<qint64>("pas");
        QTest::newRow("rien") << qint64(0) << qint64(1) << qint64(1);
        QTest::newRow("1") << qint64(1) << qint64(1) << qint64(1);
        QTest::newRow("5") << qint64(5) << qint64(5) << qint64(1);
        QTest::newRow("7") << qint64(7) << qint64(8) << qint64(2);
        QTest::newRow("12") << qint64(12) << qint64(15) << qint64(5);
        QTest::newRow("3 000") << qint64(3000) << qint64(3000) << qint64(1000);
        QTest::newRow("3 001") << qint64(3001) << qint64(4000) << qint64(1000);
        // Half the largest qint64 must come back as its own top and step, a single step from zero,
        // so rounding up must not overflow.
        QTest::newRow("très grand") << std::numeric_limits<qint64>::max() / 2
                                    << std::numeric_limits<qint64>::max() / 2
                                    << std::numeric_limits<qint64>::max() / 2;
    }
    void graduation()
    {
        QFETCH(qint64, maximum);
        QFETCH(qint64, haut);
        QFETCH(qint64, pas);
        // graduation depends on the maximum alone, so it is checked here without any window.
        const TableauBord::Graduation g = TableauBord::graduation(maximum);
        QCOMPARE(g.haut, haut);
        QCOMPARE(g.pas, pas);
    }

    // One commune, one plan, one anomaly: the axes read 0 and 1, the title speaks of one
    // commune, and a plan stored on a day that does not exist is counted in no period.
    void unPlan()
    {
        Tableau t(false);
        // One plan on a real day with one anomaly, and one stored on a day that does not exist.
        ajouterPlans(t.contexte.config.cheminBase,
                     {{"35238AB0001", "2026-01-05", "35238", "Durand", 1},
                      {"35238AB0002", "30/02/2026", "35238", "Durand", 0}});
        frmTableauBord fenetre(t.contexte, {});
        Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->setText(QStringLiteral("01/01/2026"));
        Soutien::champ(&fenetre, QStringLiteral("txtFin"))->setText(QStringLiteral("31/12/2026"));
        Soutien::cliquer(&fenetre, QStringLiteral("cmdActualiser"));
        // The plan stored on a day that does not exist is in no period: counted nowhere.
        QCOMPARE(texte(&fenetre, "lblPlans"), QStringLiteral("1"));
        // Checked with isVisibleTo so the answer does not depend on the window being shown.
        auto* sansJour = Soutien::controle<QLabel>(&fenetre, QStringLiteral("lblSansJour"));
        QVERIFY(!sansJour->isVisibleTo(&fenetre));
        const auto plans = valeurs(&fenetre, "chtPlans");
        // Across both series of the plans chart exactly one plan is counted.
        QCOMPARE(std::accumulate(plans.value("Avec anomalies").cbegin(), plans.value("Avec anomalies").cend(), 0.0) +
                     std::accumulate(plans.value("Sans anomalie").cbegin(), plans.value("Sans anomalie").cend(), 0.0),
                 1.0);
        const QChartView* communes = Soutien::controle<QChartView>(&fenetre, QStringLiteral("chtCommunes"));
        // The title for one commune shown out of one.
        QCOMPARE(communes->chart()->title(), QStringLiteral("La commune vérifiée"));
        // Each of the three charts has exactly one value axis, and its step (max − min) /
        // (tickCount − 1) must be a whole number of at least 1: an axis from 0 to 1 with 2 ticks
        // gives 1 and passes; with 6 ticks it gives 0,2 and fails.
        for (const char* nom : {"chtPlans", "chtVerificateurs", "chtCommunes"}) {
            const QChart* chart = Soutien::controle<QChartView>(&fenetre, QString::fromLatin1(nom))->chart();
            const auto axes = chart->axes();
            int vus = 0;
            for (const QAbstractAxis* axe : axes)
                if (const auto* v = qobject_cast<const QValueAxis*>(axe)) {
                    ++vus;
                    // Each tick on a whole number.
                    const double pas = (v->max() - v->min()) / (v->tickCount() - 1);
                    QVERIFY2(pas >= 1 && pas == std::floor(pas), nom);
                }
            QCOMPARE(vus, 1);
        }

        // Every plan with a day of the calendar: nothing to say.
        Soutien::champ(&fenetre, QStringLiteral("txtFin"))->setText(QStringLiteral("31/01/2026"));
        Soutien::cliquer(&fenetre, QStringLiteral("cmdActualiser"));
        QVERIFY(!sansJour->isVisibleTo(&fenetre));
    }

    // Each access key of the window leads to one control.
    void touchesAcces()
    {
        Tableau t;
        frmTableauBord fenetre(t.contexte, {});
        QMap<QKeySequence, QString> cles;
        // QKeySequence::mnemonic reads the key after '&' in a button's text; no two buttons may
        // share one, and the message names both.
        for (const QAbstractButton* bouton : fenetre.findChildren<QAbstractButton*>()) {
            const QKeySequence cle = QKeySequence::mnemonic(bouton->text());
            if (cle.isEmpty())
                continue;
            QVERIFY2(!cles.contains(cle), qPrintable(bouton->objectName() + " / " + cles.value(cle)));
            cles.insert(cle, bouton->objectName());
        }
        // Labels with a buddy must carry a key too, distinct from every button's.
        for (const QLabel* libelle : fenetre.findChildren<QLabel*>())
            if (libelle->buddy()) {
                const QKeySequence cle = QKeySequence::mnemonic(libelle->text());
                QVERIFY2(!cle.isEmpty() && !cles.contains(cle), qPrintable(libelle->objectName()));
                cles.insert(cle, libelle->objectName());
            }
        // Seven access keys in all, buttons and labelled fields together.
        QCOMPARE(cles.size(), 7);
    }

    void dateRefusee_data()
    {
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("message");
        QTest::newRow("début impossible") << "31/02/2026" << "31/03/2026"
                                          << "Saisissez une date valide de début de période au format JJ/MM/AAAA.";
        QTest::newRow("fin vide") << "01/01/2026" << ""
                                  << "Saisissez une date valide de fin de période au format JJ/MM/AAAA.";
        QTest::newRow("fin avant début") << "01/03/2026" << "01/01/2026"
                                         << "La date de fin de période précède la date de début.";
    }
    void dateRefusee()
    {
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        QFETCH(QString, message);
        Tableau t;
        frmTableauBord fenetre(t.contexte, {});
        Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->setText(debut);
        Soutien::champ(&fenetre, QStringLiteral("txtFin"))->setText(fin);
        // Each refused period, an impossible start, an empty end or an end before the start, gives
        // exactly one message with the row's text.
        Soutien::cliquer(&fenetre, QStringLiteral("cmdActualiser"));
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().texte, message);
    }

    void lectureEchouee()
    {
        Tableau t;
        // The base path names a file that is never created; the read happens in the constructor,
        // so the message is there before any click, and the figures stay at 0.
        t.contexte.config.cheminBase = t.env.chemin(QStringLiteral("disparue.mdb"));
        frmTableauBord fenetre(t.contexte, {});
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QVERIFY(Scripts::messages().derniere().texte.startsWith(
            QStringLiteral("Le tableau de bord ne peut pas être affiché.\nLe fichier ")));
        QCOMPARE(texte(&fenetre, "lblPlans"), QStringLiteral("0"));
    }

    void calendrier()
    {
        Tableau t;
        QWidget* demandeur = nullptr;
        // The second constructor argument is called with the button pressed and returns the date
        // text to place; here it records the button and returns a fixed date, which must land in
        // txtFin for cmdCalendrier_1.
        frmTableauBord fenetre(t.contexte, [&demandeur](QWidget* bouton) {
            demandeur = bouton;
            return QStringLiteral("15/02/2026");
        });
        Soutien::cliquer(&fenetre, QStringLiteral("cmdCalendrier_1"));
        QCOMPARE(demandeur, Soutien::bouton(&fenetre, QStringLiteral("cmdCalendrier_1")));
        QCOMPARE(Soutien::champ(&fenetre, QStringLiteral("txtFin"))->text(), QStringLiteral("15/02/2026"));
        // Without a calendar the buttons are disabled.
        frmTableauBord sans(t.contexte, {});
        QVERIFY(!Soutien::bouton(&sans, QStringLiteral("cmdCalendrier_0"))->isEnabled());
    }

    void impressionEtFichiers()
    {
        Tableau t;
        frmTableauBord fenetre(t.contexte, {});
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));

        const QString pdfImprime = t.env.chemin(QStringLiteral("imprime.pdf"));
        // Printing is scripted to a PDF file; one page must be reported, and the file must exceed
        // 1000 bytes.
        Scripts::definirSortieImpression(pdfImprime);
        Scripts::impression().ajouter({true, 1, 1});
        Soutien::cliquer(&fenetre, QStringLiteral("cmdImprimer"));
        QCOMPARE(Scripts::impression().derniere().pages, 1);
        QVERIFY(QFile(pdfImprime).size() > 1000);

        const QString png = t.env.chemin(QStringLiteral("tableau.png"));
        // A .png answer to the save dialog gives an image export and no message.
        Scripts::dialogues().ajouter(png);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdExporter"));
        QVERIFY(Scripts::messages().demandes().isEmpty());
        const QImage image(png);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 400);
        // The communes' table below the charts: the image goes on below the page, not blank.
        const int page = 2 * Soutien::controle<QWidget>(&fenetre, QStringLiteral("pagTableau"))->height();
        QVERIFY(image.height() > page + 100);
        const QImage bas = image.copy(0, page, image.width(), image.height() - page)
                               .convertToFormat(QImage::Format_RGB32);
        int marques = 0;
        for (int y = 0; y < bas.height(); ++y)
            for (int x = 0; x < bas.width(); ++x)
                marques += qGray(bas.pixel(x, y)) < 128;
        QVERIFY2(marques > 500, qPrintable(QString::number(marques)));

        // An upper-case .PDF extension still yields a PDF: the file starts with %PDF-.
        const QString pdf = t.env.chemin(QStringLiteral("tableau.PDF"));
        Scripts::dialogues().ajouter(pdf);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdExporter"));
        QFile document(pdf);
        QVERIFY(document.open(QIODevice::ReadOnly));
        QVERIFY(document.read(5) == "%PDF-");
        // Each legend's names side by side, as on screen, not piled at one place.
        QProcess texte;
        // With -bbox, pdftotext writes each word with its box; the pattern takes the xMin of every
        // "Sans" and "Avec" word, the legends' entries.
        texte.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(texte.waitForFinished(60000) && texte.exitCode() == 0);
        QList<double> legendes;
        static const QRegularExpression mot(
            QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>(Sans|Avec)</word>"));
        const QString lu = QString::fromUtf8(texte.readAllStandardOutput());
        for (auto m = mot.globalMatch(lu); m.hasNext();)
            legendes << m.next().captured(1).toDouble();
        // Searchable: letters, not ligatures; the table's heading and rows are there.
        for (const char* attendu : {">Chiffres</word>", ">vérifiés</word>", ">Rennes</word>",
                                    ">Ajaccio</word>", ">Durand</word>", ">Colonna</word>"})
            QVERIFY2(lu.contains(QString::fromUtf8(attendu)), attendu);
        // Tags removed and spaces merged so a phrase spread over several word elements, such as
        // "Part avec anomalies", can be found.
        static const QRegularExpression balise(QStringLiteral("<[^>]*>"));
        const QString mots = QString(lu).remove(balise).simplified();
        QVERIFY2(mots.count(QStringLiteral("Rennes")) >= 2, qPrintable(mots)); // chart and table
        QVERIFY2(mots.contains(QStringLiteral("Part avec anomalies")), qPrintable(mots));
        // U+FB00 to U+FB06 are the Latin ligature characters; none may appear, so a word such as
        // "vérifiés" stays searchable letter by letter.
        static const QRegularExpression ligature(QStringLiteral("[\\x{FB00}-\\x{FB06}]"));
        QVERIFY(!lu.contains(ligature));
        // Two legends of two entries give four words; sorted by x, each must stand more than 10
        // units right of the one before.
        QCOMPARE(legendes.size(), 4);
        std::sort(legendes.begin(), legendes.end());
        for (qsizetype i = 1; i < legendes.size(); ++i)
            QVERIFY2(legendes.at(i) - legendes.at(i - 1) > 10, "two names of a legend drawn at one place");

        // Never onto the program's own files: the database and the INI file stay as they were.
        for (const QString& propre : {t.contexte.config.cheminBase, t.env.ini()}) {
            // The bytes are kept first and messages cleared so the count concerns this attempt
            // only; the export dialog is then answered with the file's own path, exactly the
            // message refusFichierPropre builds for it must appear, and the bytes must be
            // unchanged.
            QFile f(propre);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray contenu = f.readAll();
            f.close();
            Scripts::messages().effacer();
            Scripts::dialogues().ajouter(propre);
            Soutien::cliquer(&fenetre, QStringLiteral("cmdExporter"));
            QCOMPARE(Scripts::messages().demandes().size(), 1);
            QVERIFY(Scripts::messages().derniere().texte.startsWith(QStringLiteral("Le fichier ")));
            QCOMPARE(Scripts::messages().derniere().texte, refusFichierPropre(propre, t.contexte.config));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), contenu);
        }
    }
};

QObject* creerTestTableauBord()
{
    // main.cpp takes this object into a unique_ptr and deletes it after the run.
    return new TestTableauBord;
}

#include "tst_tableaubord.moc"
