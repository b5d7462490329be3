// SPDX-License-Identifier: GPL-3.0-or-later
// The rules on stored values as tables: commune numbers, counters after a recording or a
// correction, the next anomaly number, a hold whose checker is gone, a stored date.
#include "data/dates.h"
#include "data/datessql.h"
#include "data/detention.h"
#include "data/regles.h"
#include "data/valeurs.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <limits>

Q_DECLARE_METATYPE(Compteurs)

class TestRegles : public QObject
{
    Q_OBJECT

private slots:
    // One reading of a stored date: what it takes is a date for every reader, what it
    // refuses is a date for none.
    void dateStockee_data()
    {
        QTest::addColumn<QVariant>("valeur");
        QTest::addColumn<QDate>("attendue"); // invalid: refused
        const QDate jour(2024, 3, 9);
        QTest::newRow("iso") << QVariant("2024-03-09") << jour;
        QTest::newRow("iso, heure") << QVariant("2024-03-09 14:05") << jour;
        QTest::newRow("iso, secondes") << QVariant("2024-03-09 14:05:00") << jour;
        QTest::newRow("iso T, fraction et zone") << QVariant("2024-03-09T14:05:00.250+01:00") << jour;
        QTest::newRow("jj/mm/aaaa") << QVariant("09/03/2024") << jour;
        QTest::newRow("jj/mm/aaaa, heure") << QVariant("09/03/2024 08:00:00") << jour;
        QTest::newRow("blancs autour") << QVariant("\t2024-03-09 ") << jour;
        QTest::newRow("29 février") << QVariant("2024-02-29") << QDate(2024, 2, 29);
        QTest::newRow("date du pilote") << QVariant(jour) << jour;
        QTest::newRow("horodatage du pilote") << QVariant(QDateTime(jour, QTime(23, 59))) << jour;
        QTest::newRow("lettre après le jour") << QVariant("2024-03-09x") << QDate();
        QTest::newRow("texte après un blanc") << QVariant("2024-03-09 matin") << QDate();
        QTest::newRow("T seul") << QVariant("2024-03-09T") << QDate();
        QTest::newRow("heure à la française") << QVariant("2024-03-09 14h05") << QDate();
        QTest::newRow("jj/mm/aaaa, lettre") << QVariant("09/03/2024x") << QDate();
        QTest::newRow("chiffres seuls") << QVariant("2024-3-9") << QDate();
        QTest::newRow("barres dans l'ordre iso") << QVariant("2024/03/09") << QDate();
        QTest::newRow("tirets, jour d'abord") << QVariant("09-03-2024") << QDate();
        QTest::newRow("jour impossible") << QVariant("2023-02-29") << QDate();
        QTest::newRow("mois 13") << QVariant("13/13/2024") << QDate();
        QTest::newRow("an zéro") << QVariant("0000-01-01") << QDate();
        QTest::newRow("vide") << QVariant("") << QDate();
        QTest::newRow("nul") << QVariant(QMetaType::fromType<QString>()) << QDate();
    }
    void dateStockee()
    {
        QFETCH(QVariant, valeur);
        QFETCH(QDate, attendue);
        QCOMPARE(::dateStockee(valeur), attendue);
        // The windows' reading of a row is the same reading.
        QCOMPARE(valeurDate(valeur), attendue);
        // So is the reading in SQL of the reports' periods and the dashboard's days.
        QVariant jour;
        {
            QSqlDatabase base =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dates"));
            base.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(base.open());
            QSqlQuery q(base);
            QVERIFY(q.prepare(QStringLiteral("SELECT %1 FROM (SELECT ? AS v)")
                                  .arg(jourStockeSql(QStringLiteral("v"), false))));
            q.addBindValue(valeur);
            QVERIFY(q.exec() && q.next());
            jour = q.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("dates"));
        if (valeur.isNull())
            QVERIFY(jour.isNull());
        else
            QCOMPARE(jour.toString(), attendue.isValid() ? attendue.toString(Qt::ISODate) : QString());
    }

    void numeroCommune_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("valide");
        QTest::newRow("chiffres") << "35238" << true;
        QTest::newRow("Corse") << "2A004" << true;
        QTest::newRow("Corse en minuscules") << "2b033" << true;
        QTest::newRow("lettre ailleurs") << "35A23" << false;
        QTest::newRow("2C") << "2C004" << false;
        QTest::newRow("blanc autour") << " 35238" << false;
        QTest::newRow("saut de ligne final") << "35238\n" << false;
        QTest::newRow("vide") << "" << false;
        QTest::newRow("chiffres arabes") << QString::fromUtf8("٣٥٢٣٨") << false;
    }
    void numeroCommune()
    {
        QFETCH(QString, numero);
        QFETCH(bool, valide);
        QCOMPARE(Regles::numeroCommuneValide(numero), valide);
    }

    void enregistrement_data()
    {
        QTest::addColumn<Compteurs>("avant");
        QTest::addColumn<qint64>("anomaliesPlan");
        QTest::addColumn<bool>("accepte");
        QTest::addColumn<Compteurs>("apres");
        QTest::addColumn<int>("limite");
        const int aucune = int(Regles::Limite::Aucune);
        QTest::newRow("sans anomalie") << Compteurs{30, 12, 7} << qint64(0) << true
                                       << Compteurs{30, 13, 7} << aucune;
        QTest::newRow("trois anomalies") << Compteurs{30, 12, 7} << qint64(3) << true
                                         << Compteurs{33, 13, 8} << aucune;
        QTest::newRow("compteurs nuls") << Compteurs{} << qint64(1) << true << Compteurs{1, 1, 1}
                                        << aucune;
        QTest::newRow("compteur négatif lu") << Compteurs{-4, -1, -9} << qint64(0) << true
                                             << Compteurs{0, 1, 0} << aucune;
        QTest::newRow("plans à la limite") << Compteurs{0, 32767, 0} << qint64(0) << false
                                           << Compteurs{} << int(Regles::Limite::NombreFolios);
        QTest::newRow("anomalies au-delà") << Compteurs{32766, 1, 1} << qint64(2) << false
                                           << Compteurs{} << int(Regles::Limite::Anomalies);
        QTest::newRow("32 bits à la limite")
            << Compteurs{0, 1, std::numeric_limits<qint32>::max()} << qint64(1) << false
            << Compteurs{} << int(Regles::Limite::FoliosAnomalies);
        QTest::newRow("32 bits, plan sans anomalie")
            << Compteurs{0, 1, std::numeric_limits<qint32>::max()} << qint64(0) << true
            << Compteurs{0, 2, std::numeric_limits<qint32>::max()} << aucune;
    }
    void enregistrement()
    {
        QFETCH(Compteurs, avant);
        QFETCH(qint64, anomaliesPlan);
        QFETCH(bool, accepte);
        QFETCH(Compteurs, apres);
        QFETCH(int, limite);
        Regles::Limite l = Regles::Limite::Aucune;
        const std::optional<Compteurs> resultat = Regles::apresEnregistrement(avant, anomaliesPlan, &l);
        QCOMPARE(resultat.has_value(), accepte);
        if (accepte)
            QCOMPARE(*resultat, apres);
        QCOMPARE(int(l), limite);
    }

    void correction_data()
    {
        QTest::addColumn<Compteurs>("avant");
        QTest::addColumn<qint64>("supprimees");
        QTest::addColumn<qint64>("anomaliesPlan");
        QTest::addColumn<Compteurs>("apres");
        QTest::newRow("plan à 4 anomalies") << Compteurs{30, 12, 7} << qint64(4) << qint64(4)
                                            << Compteurs{26, 11, 6};
        QTest::newRow("plan sans anomalie") << Compteurs{30, 12, 7} << qint64(0) << qint64(0)
                                            << Compteurs{30, 11, 7};
        QTest::newRow("dernier plan") << Compteurs{3, 1, 1} << qint64(3) << qint64(3)
                                      << Compteurs{0, 0, 0};
        // Rows of a verification cut short, never counted on the plan: they are what goes.
        QTest::newRow("lignes au-delà du compte") << Compteurs{4, 2, 1} << qint64(3) << qint64(1)
                                                  << Compteurs{1, 1, 0};
        QTest::newRow("jamais sous zéro") << Compteurs{1, 0, 0} << qint64(5) << qint64(5)
                                          << Compteurs{0, 0, 0};
    }
    void correction()
    {
        QFETCH(Compteurs, avant);
        QFETCH(qint64, supprimees);
        QFETCH(qint64, anomaliesPlan);
        QFETCH(Compteurs, apres);
        QCOMPARE(Regles::apresCorrection(avant, supprimees, anomaliesPlan), apres);
    }

    void prochainNumero_data()
    {
        QTest::addColumn<qint64>("marque");
        QTest::addColumn<qint64>("compteur");
        QTest::addColumn<qint64>("stocke");
        QTest::addColumn<int>("attendu"); // -1: refused
        QTest::newRow("commune neuve") << qint64(0) << qint64(0) << qint64(0) << 1;
        QTest::newRow("compteur à 12") << qint64(0) << qint64(12) << qint64(0) << 13;
        QTest::newRow("lignes non comptées") << qint64(0) << qint64(12) << qint64(14) << 15;
        QTest::newRow("après une correction") << qint64(14) << qint64(12) << qint64(12) << 15;
        QTest::newRow("dernier possible") << qint64(32766) << qint64(0) << qint64(0) << 32767;
        QTest::newRow("au-delà") << qint64(32767) << qint64(0) << qint64(0) << -1;
    }
    void prochainNumero()
    {
        QFETCH(qint64, marque);
        QFETCH(qint64, compteur);
        QFETCH(qint64, stocke);
        QFETCH(int, attendu);
        const std::optional<qint32> n = Regles::prochainNumero(marque, compteur, stocke);
        QCOMPARE(n.value_or(-1), attendu);
    }

    void sequence()
    {
        QCOMPARE(Regles::sequenceAnomalie(QStringLiteral("35238-00013")), qint64(13));
        QCOMPARE(Regles::sequenceAnomalie(QStringLiteral("2A004-123456")), qint64(123456));
        QCOMPARE(Regles::sequenceAnomalie(QStringLiteral("35238")), qint64(-1));
        QCOMPARE(Regles::sequenceAnomalie(QStringLiteral("35238-1x")), qint64(-1));
    }
};

QObject* creerTestRegles()
{
    return new TestRegles;
}
#include "tst_regles.moc"
