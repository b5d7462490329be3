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

void ajouterPlans(const QString& bdd, const QList<QVariantList>& plans = PlansTrimestre)
{
    const QString nom = QStringLiteral("test-tableaubord");
    {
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
    return Soutien::controle<QLabel>(fenetre, QString::fromLatin1(nom))->text();
}

// The values of each set of a chart's first series, by set name.
QMap<QString, QList<qreal>> valeurs(const QWidget* fenetre, const char* vue)
{
    QMap<QString, QList<qreal>> v;
    const QChart* chart = Soutien::controle<QChartView>(fenetre, QString::fromLatin1(vue))->chart();
    const auto* series = qobject_cast<const QAbstractBarSeries*>(chart->series().value(0));
    if (!series)
        return v;
    for (const QBarSet* set : series->barSets())
        for (int i = 0; i < set->count(); ++i)
            v[set->label()] << set->at(i);
    return v;
}

struct Tableau {
    Tableau(bool avecPlans = true)
    {
        const QString bdd = env.creerBase({{QStringLiteral("35238"), QStringLiteral("Rennes")},
                                           {QStringLiteral("2A004"), QStringLiteral("Ajaccio")}});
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
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<int>("commune"); // entry of the list
        QTest::addColumn<QStringList>("chiffres");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QList<qreal>>("avec");
        QTest::addColumn<QList<qreal>>("sans");
        QTest::addColumn<int>("lignes");
        QTest::newRow("trimestre, toutes les communes")
            << "1/1/26" << "31/03/2026" << 0
            << QStringList{"4", "2", "50,0 %", "3", "0,75", "2"} << "Plans vérifiés par mois"
            << QList<qreal>{1, 1, 0} << QList<qreal>{1, 0, 1} << 2;
        QTest::newRow("deux semaines, une commune")
            << "05/01/2026" << "18/01/2026" << 2 // 35238 - Rennes
            << QStringList{"2", "1", "50,0 %", "2", "1,00", "1"} << "Plans vérifiés par semaine"
            << QList<qreal>{1, 0} << QList<qreal>{1, 0} << 1;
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
        frmTableauBord fenetre(t.contexte, {});
        QVERIFY(Scripts::messages().demandes().isEmpty());
        QCOMPARE(Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->text(),
                 QStringLiteral("01/01/%1").arg(QDate::currentDate().year()));
        auto* communes = Soutien::controle<QComboBox>(&fenetre, QStringLiteral("cboCommune"));
        QCOMPARE(communes->count(), 3);
        QCOMPARE(communes->itemText(2), QStringLiteral("35238 - Rennes"));

        Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->setText(debut);
        Soutien::champ(&fenetre, QStringLiteral("txtFin"))->setText(fin);
        communes->setCurrentIndex(commune);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdActualiser"));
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
        QCOMPARE(valeurs(&fenetre, "chtCommunes").value(QStringLiteral("Avec anomalies")).size(), lignes);
    }

    // Five checkers of an office, each name on the chart as the window first shows it:
    // standing bars hid the names that their neighbours overlapped.
    void nomsDesVerificateurs()
    {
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
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        const QChartView* vue = Soutien::controle<QChartView>(&fenetre, QStringLiteral("chtVerificateurs"));
        QStringList visibles;
        for (const QGraphicsItem* element : vue->scene()->items())
            if (const auto* libelle = dynamic_cast<const QGraphicsTextItem*>(element);
                libelle && libelle->isVisible())
                visibles << libelle->toPlainText();
        for (const QString& nom : noms)
            QVERIFY2(visibles.contains(nom), qPrintable(nom + QStringLiteral(" absent de ") +
                                                       visibles.join(QStringLiteral(", "))));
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
        Soutien::cliquer(&fenetre, QStringLiteral("cmdActualiser"));
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().texte, message);
    }

    void lectureEchouee()
    {
        Tableau t;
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
        Scripts::definirSortieImpression(pdfImprime);
        Scripts::impression().ajouter({true, 1, 1});
        Soutien::cliquer(&fenetre, QStringLiteral("cmdImprimer"));
        QCOMPARE(Scripts::impression().derniere().pages, 1);
        QVERIFY(QFile(pdfImprime).size() > 1000);

        const QString png = t.env.chemin(QStringLiteral("tableau.png"));
        Scripts::dialogues().ajouter(png);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdExporter"));
        QVERIFY(Scripts::messages().demandes().isEmpty());
        const QImage image(png);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 400);

        const QString pdf = t.env.chemin(QStringLiteral("tableau.PDF"));
        Scripts::dialogues().ajouter(pdf);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdExporter"));
        QFile document(pdf);
        QVERIFY(document.open(QIODevice::ReadOnly));
        QVERIFY(document.read(5) == "%PDF-");
        // Each legend's names side by side, as on screen, not piled at one place.
        QProcess texte;
        texte.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(texte.waitForFinished(60000) && texte.exitCode() == 0);
        QList<double> legendes;
        static const QRegularExpression mot(
            QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>(Sans|Avec)</word>"));
        for (auto m = mot.globalMatch(QString::fromUtf8(texte.readAllStandardOutput())); m.hasNext();)
            legendes << m.next().captured(1).toDouble();
        QCOMPARE(legendes.size(), 4);
        std::sort(legendes.begin(), legendes.end());
        for (qsizetype i = 1; i < legendes.size(); ++i)
            QVERIFY2(legendes.at(i) - legendes.at(i - 1) > 10, "two names of a legend drawn at one place");

        // Never onto the program's own files: the database and the INI file stay as they were.
        for (const QString& propre : {t.contexte.config.cheminBase, t.env.ini()}) {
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
    return new TestTableauBord;
}

#include "tst_tableaubord.moc"
