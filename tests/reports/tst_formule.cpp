// SPDX-License-Identifier: GPL-3.0-or-later
// Selection formulas: the forms the option windows build, the empty formula, and the ones
// that must give a clear message instead of a report.
#include "reports/definitions.h"
#include "reports/formule.h"
#include "reports/rapport.h"

#include <QTest>

// Tests of the selection formula reader and of the report table. lireFormule turns a formula text
// into a FormuleLue holding valide, erreur and a selection made of a genre, a field name, a prefix
// and two dates. formesLues checks accepted forms part by part, and formulesRefusees checks that
// each refused one gives a message containing a given phrase. filtreDuRapport also checks the
// field against one report's definition, so that its message names the formula and the report's
// caption. The two metatype declarations let Selection::Genre and GenreRapport be QTest data
// columns.
Q_DECLARE_METATYPE(Selection::Genre)
Q_DECLARE_METATYPE(GenreRapport)

class TestFormule : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a formula and the selection expected from it: its genre, the field without
    // its table, the prefix for startswith and the two dates for a period. Parts a genre does not
    // use stay as an empty string or a null QDate.
    void formesLues_data()
    {
        QTest::addColumn<QString>("formule");
        QTest::addColumn<Selection::Genre>("genre");
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("prefixe");
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QDate>("fin");
        const auto toutes = Selection::Genre::Toutes;
        const auto prefixe = Selection::Genre::Prefixe;
        const auto periode = Selection::Genre::Periode;
        // An empty formula, or one of only blanks and tabs, selects everything and names no field.
        QTest::newRow("vide") << "" << toutes << "" << "" << QDate() << QDate();
        QTest::newRow("blancs") << "  \t " << toutes << "" << "" << QDate() << QDate();
        QTest::newRow("communes") << "{villes.numero} startswith '35238'" << prefixe
                                  << "numero" << "35238" << QDate() << QDate();
        QTest::newRow("anomalies") << "{anomalies.numero} startswith '2A004'" << prefixe
                                   << "numero" << "2A004" << QDate() << QDate();
        QTest::newRow("pacific") << "{Ano_Descr.IDENTIFIANT} startswith '35238'" << prefixe
                                 << "IDENTIFIANT" << "35238" << QDate() << QDate();
        QTest::newRow("période")
            << "{plans.date} in DateTime (2003, 02, 01, 00, 00, 00) to DateTime (2003, 02, "
               "28, 00, 00, 00)"
            << periode << "date" << "" << QDate(2003, 2, 1) << QDate(2003, 2, 28);
        // The reader neither swaps nor refuses a start after an end: 1 March to 1 February comes
        // back in that order.
        QTest::newRow("dates inversées lues telles quelles")
            << "{plans.date} in DateTime (2003, 03, 01, 00, 00, 00) to DateTime (2003, 02, "
               "01, 00, 00, 00)"
            << periode << "date" << "" << QDate(2003, 3, 1) << QDate(2003, 2, 1);
        // Keywords match whatever their case, blanks may be left out or added, and both DateTime
        // and Date take just the three numbers of a day.
        QTest::newRow("mots-clés sans égard à la casse et blancs")
            << "{plans.date}IN datetime(2003,2,1) TO Date ( 2003 , 2 , 2 )" << periode
            << "date" << "" << QDate(2003, 2, 1) << QDate(2003, 2, 2);
        // As the expected prefix shows, the literal runs from its first apostrophe to its last, so
        // an apostrophe inside it stays part of the text.
        QTest::newRow("apostrophe dans le littéral")
            << "{villes.numero} startswith 'D'Arc'" << prefixe << "numero" << "D'Arc"
            << QDate() << QDate();
        // A doubled apostrophe gives back one apostrophe in the prefix.
        QTest::newRow("apostrophe doublée") << "{villes.numero} startswith 'D''Arc'" << prefixe
                                            << "numero" << "D'Arc" << QDate() << QDate();
        QTest::newRow("guillemets") << "{villes.numero} startswith \"35\"" << prefixe
                                    << "numero" << "35" << QDate() << QDate();
        // Everything between the first and the last apostrophe becomes the prefix, so "1' OR
        // '1'='1" is only text to match.
        QTest::newRow("injection dans le littéral")
            << "{villes.numero} startswith '1' OR '1'='1'" << prefixe << "numero"
            << "1' OR '1'='1" << QDate() << QDate();
        // The % and _ characters stay as written in the prefix.
        QTest::newRow("jokers gardés") << "{villes.numero} startswith '3%_'" << prefixe
                                       << "numero" << "3%_" << QDate() << QDate();
    }
    // QTEST fetches each expected value from its column by name; QVERIFY2 shows the reader's
    // message if an accepted form is refused.
    void formesLues()
    {
        QFETCH(QString, formule);
        QFETCH(Selection::Genre, genre);
        const FormuleLue lue = lireFormule(formule);
        QVERIFY2(lue.valide, qPrintable(lue.erreur));
        QCOMPARE(lue.selection.genre, genre);
        QTEST(lue.selection.champ, "champ");
        QTEST(lue.selection.prefixe, "prefixe");
        QTEST(lue.selection.debut, "debut");
        QTEST(lue.selection.fin, "fin");
    }

    // Each row pairs a refused formula with a phrase that its message must contain, not the whole
    // message.
    void formulesRefusees_data()
    {
        QTest::addColumn<QString>("formule");
        QTest::addColumn<QString>("raison");
        QTest::newRow("sans accolades") << "villes.numero startswith '1'" << "accolades";
        QTest::newRow("champ sans table") << "{numero} startswith '1'" << "{table.champ}";
        QTest::newRow("opérateur inconnu") << "{villes.numero} = '1'" << "startswith";
        QTest::newRow("littéral non fermé") << "{villes.numero} startswith '35" << "apostrophes";
        QTest::newRow("littéral absent") << "{villes.numero} startswith" << "apostrophes";
        // A day the calendar lacks is refused, and the message gives it as 31/02/2003.
        QTest::newRow("date qui n'existe pas")
            << "{plans.date} in DateTime (2003, 02, 31, 00, 00, 00) to DateTime (2003, 03, "
               "01, 00, 00, 00)"
            << "la date 31/02/2003 n'existe pas";
        QTest::newRow("mois 13")
            << "{plans.date} in DateTime (2003, 13, 01, 00, 00, 00) to DateTime (2003, 03, "
               "01, 00, 00, 00)"
            << "n'existe pas";
        // The hours, minutes and seconds are checked as well, and the message quotes the
        // impossible time.
        QTest::newRow("heure impossible")
            << "{plans.date} in DateTime (2003, 02, 01, 25, 00, 00) to DateTime (2003, 03, "
               "01, 00, 00, 00)"
            << "l'heure 25:00:00";
        // Four numbers in a date are refused, with a message that speaks of three numbers.
        QTest::newRow("quatre nombres")
            << "{plans.date} in DateTime (2003, 02, 01, 00) to DateTime (2003, 03, 01)"
            << "trois nombres";
        QTest::newRow("sans to")
            << "{plans.date} in DateTime (2003, 02, 01) DateTime (2003, 03, 01)" << "« to »";
        // Anything left after the second date is refused; the message says that text follows the
        // end.
        QTest::newRow("texte après")
            << "{plans.date} in DateTime (2003, 02, 01) to DateTime (2003, 03, 01) or 1"
            << "suit la fin";
        // Unlike the accepted row with "OR '1'='1'", this text after the literal does not end on
        // an apostrophe, so the literal is not closed and the message speaks of apostrophes.
        QTest::newRow("injection") << "{villes.numero} startswith '1' OR 1=1 --" << "apostrophes";
    }
    void formulesRefusees()
    {
        QFETCH(QString, formule);
        QFETCH(QString, raison);
        const FormuleLue lue = lireFormule(formule);
        QVERIFY(!lue.valide);
        QVERIFY2(lue.erreur.contains(raison), qPrintable(lue.erreur));
    }

    // The formula must name a field of the report it is given to, of the right kind.
    void champDuRapport_data()
    {
        QTest::addColumn<GenreRapport>("genre");
        QTest::addColumn<QString>("formule");
        QTest::addColumn<QString>("raison"); // empty: accepted
        QTest::newRow("communes") << GenreRapport::Communes
                                  << "{villes.numero} startswith '35'" << "";
        // Table and field names are matched regardless of case: ano_descr.identifiant is accepted
        // for the Pacific report.
        QTest::newRow("casse du champ") << GenreRapport::Pacific
                                        << "{ano_descr.identifiant} startswith '35'" << "";
        QTest::newRow("champ inconnu")
            << GenreRapport::Communes << "{villes.nom} startswith '35'"
            << "le champ {villes.nom} n'existe pas dans ce rapport";
        QTest::newRow("table d'un autre rapport")
            << GenreRapport::Communes << "{anomalies.numero} startswith '35'"
            << "le champ {anomalies.numero} n'existe pas dans ce rapport";
        // The kind of operator has to fit the field: a period needs a date field, and a prefix
        // needs a text field, not a date or a counter.
        QTest::newRow("période sur un texte")
            << GenreRapport::Plans
            << "{plans.nom} in DateTime (2003, 1, 1) to DateTime (2003, 1, 2)"
            << "n'est pas une date";
        QTest::newRow("préfixe sur une date") << GenreRapport::Plans
                                              << "{plans.date} startswith '2003'"
                                              << "n'est pas un texte";
        QTest::newRow("préfixe sur un compteur") << GenreRapport::Communes
                                                 << "{villes.anomalies} startswith '1'"
                                                 << "n'est pas un texte";
    }
    void champDuRapport()
    {
        QFETCH(GenreRapport, genre);
        QFETCH(QString, formule);
        QFETCH(QString, raison);
        // filtreDuRapport takes the report's definition, so the same formula can be accepted by
        // one report and refused by another.
        const FiltreLu lu = filtreDuRapport(definitionRapport(genre), formule);
        QCOMPARE(lu.valide, raison.isEmpty());
        if (!raison.isEmpty()) {
            QVERIFY2(lu.erreur.contains(raison), qPrintable(lu.erreur));
            // A refusal quotes the whole formula and the report's caption, so the message says
            // what was refused and where.
            QVERIFY(lu.erreur.contains(formule));
            QVERIFY(lu.erreur.contains(definitionRapport(genre).legende));
        }
    }

    // The four reports are four rows of one table, with the captions the windows show.
    void quatreDefinitions()
    {
        // There are exactly four definitions, no more.
        const QList<DefinitionRapport>& d = definitionsRapports();
        QCOMPARE(d.size(), 4);
        const QStringList legendes{
            QStringLiteral("Liste des communes"), QStringLiteral("Liste des plans vérifiés"),
            QStringLiteral("Liste des anomalies"),
            QStringLiteral("Liste des anomalies (base de Pacific)")};
        const QStringList fenetres{QStringLiteral("frmEtatCommunes"),
                                   QStringLiteral("frmEtatPlans"),
                                   QStringLiteral("frmEtatAnomalies"),
                                   QStringLiteral("frmEtatPacific")};
        const QList<GenreRapport> genres{GenreRapport::Communes, GenreRapport::Plans,
                                         GenreRapport::Anomalies, GenreRapport::Pacific};
        // Position i in the three lists stands for the same report, so the caption and the window
        // name are checked per kind of report.
        for (int i = 0; i < 4; ++i) {
            const DefinitionRapport& r = definitionRapport(genres.at(i));
            QCOMPARE(r.legende, legendes.at(i));
            QCOMPARE(r.fenetre, fenetres.at(i));
        }
        QCOMPARE(definitionRapport(GenreRapport::Pacific).colonnes.size(), 11);
        // nombre(n) writes the count with its noun: the singular at zero ("0 commune") and the
        // plural at two ("2 plans vérifiés").
        QCOMPARE(definitionRapport(GenreRapport::Communes).nombre(0), QStringLiteral("0 commune"));
        QCOMPARE(definitionRapport(GenreRapport::Plans).nombre(2),
                 QStringLiteral("2 plans vérifiés"));
    }
};

// Returns a new TestFormule on the heap, as creerTestFichiers does for its own tests.
QObject* creerTestFormule()
{
    return new TestFormule;
}

#include "tst_formule.moc"
