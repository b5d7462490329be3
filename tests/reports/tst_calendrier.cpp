// SPDX-License-Identifier: GPL-3.0-or-later
#include "pilote.h"

#include "reports/calendrier.h"
#include "reports/frmcalendrier.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using Deplacement = std::function<void(Calendrier&)>;
// Tests the Calendrier date model and the frmCalendrier dialog that shows it. The model checks
// compare leap years, month lengths and weekdays with QDate, and check where the days fall in the
// grid of cells. Navigation rows carry a Deplacement, a std::function, through QTest's data table,
// which is why the type is declared as a metatype here. The dialog checks find labels by object
// name through Soutien::controle and test their text, colours, font, cursor, tooltip and the
// effect of clicks, double clicks and pointer entry.
Q_DECLARE_METATYPE(Deplacement)

namespace {

// Cell names run lblJourSemaine_0 upward, and day d of the month sits at premiereCase + d - 1, as
// the tests below use.
QLabel* cellule(frmCalendrier& f, int index)
{
    return Soutien::controle<QLabel>(&f, QStringLiteral("lblJourSemaine_%1").arg(index));
}

QLabel* etiquette(frmCalendrier& f, const char* nom)
{
    return Soutien::controle<QLabel>(&f, QString::fromLatin1(nom));
}

} // namespace

class TestCalendrier : public QObject
{
    Q_OBJECT

private slots:
    // 2000 divides by 400 and is leap, 2004 divides by 4, while 1900 and 2100 divide by 100 but
    // not by 400 and are not leap.
    void fevrier_data()
    {
        QTest::addColumn<int>("annee");
        QTest::addColumn<int>("jours");
        QTest::newRow("2000") << 2000 << 29;
        QTest::newRow("2004") << 2004 << 29;
        QTest::newRow("1900") << 1900 << 28;
        QTest::newRow("2003") << 2003 << 28;
        QTest::newRow("2100") << 2100 << 28;
    }
    void fevrier()
    {
        QFETCH(int, annee);
        QFETCH(int, jours);
        QCOMPARE(Calendrier::nombreJours(2, annee), jours);
        QCOMPARE(Calendrier::estBissextile(annee), jours == 29);
    }

    void moisEtSemaines()
    {
        // Every month of the range against the platform's own Gregorian calendar.
        for (int annee = Calendrier::AnneeMinimum; annee <= Calendrier::AnneeMaximum; ++annee) {
            for (int mois = 1; mois <= 12; ++mois) {
                const QDate premier(annee, mois, 1);
                QCOMPARE(Calendrier::nombreJours(mois, annee), premier.daysInMonth());
                // jourSemaine counts Monday as 0, while QDate::dayOfWeek counts Monday as 1, hence
                // the minus one.
                QCOMPARE(Calendrier::jourSemaine(1, mois, annee), premier.dayOfWeek() - 1);
            }
        }
    }

    // premiereCase is the weekday of the 1st, Monday being 0, and the last day falls on
    // premiereCase + days - 1: June 2003 gives 6 + 30 - 1 = 35, August 2004 6 + 31 - 1 = 36,
    // September 2003 0 + 30 - 1 = 29.
    void grille_data()
    {
        QTest::addColumn<QDate>("mois");
        QTest::addColumn<int>("premiereCase");
        QTest::addColumn<int>("derniereCase");
        // 1 June 2003 and 1 August 2004 are Sundays, 1 September 2003 a Monday.
        QTest::newRow("dimanche, 30 jours") << QDate(2003, 6, 1) << 6 << 35;
        QTest::newRow("dimanche, 31 jours") << QDate(2004, 8, 1) << 6 << 36;
        QTest::newRow("lundi") << QDate(2003, 9, 1) << 0 << 29;
        QTest::newRow("février de 28 jours d'un lundi") << QDate(2010, 2, 1) << 0 << 27;
    }
    void grille()
    {
        QFETCH(QDate, mois);
        QFETCH(int, premiereCase);
        QFETCH(int, derniereCase);
        const Calendrier c(mois);
        QCOMPARE(c.premiereCase(), premiereCase);
        // Cells before the 1st hold 0; for a month starting on Monday this asks for cell -1, which
        // must also give 0.
        QCOMPARE(c.jourDeCase(premiereCase - 1), 0);
        QCOMPARE(c.jourDeCase(premiereCase), 1);
        QCOMPARE(c.jourDeCase(derniereCase), mois.daysInMonth());
        QCOMPARE(c.jourDeCase(derniereCase + 1), 0);
        // The last cell of the grid is empty in each of these months.
        QCOMPARE(c.jourDeCase(Calendrier::NombreCases - 1), 0);
    }

    // Moves onto a shorter month clamp the day: 31 March becomes 30 April and 29 February 2000
    // becomes 28 February 2001. In the rows that go past January or December only the month
    // changes, and the expected year stays 2003.
    void fleches_data()
    {
        QTest::addColumn<QDate>("depart");
        QTest::addColumn<Deplacement>("deplacement");
        QTest::addColumn<QString>("attendue");
        QTest::newRow("31 mars, mois suivant")
            << QDate(2003, 3, 31) << Deplacement(&Calendrier::moisSuivant) << "30/04/2003";
        QTest::newRow("29 février 2000, année suivante")
            << QDate(2000, 2, 29) << Deplacement(&Calendrier::anneeSuivante) << "28/02/2001";
        QTest::newRow("janvier, mois précédent")
            << QDate(2003, 1, 15) << Deplacement(&Calendrier::moisPrecedent) << "15/12/2003";
        QTest::newRow("décembre, mois suivant")
            << QDate(2003, 12, 15) << Deplacement(&Calendrier::moisSuivant) << "15/01/2003";
        // At the range limits 1900 and 2100, a further year step leaves the date as it was.
        QTest::newRow("borne 1900")
            << QDate(1900, 6, 1) << Deplacement(&Calendrier::anneePrecedente) << "01/06/1900";
        QTest::newRow("borne 2100")
            << QDate(2100, 6, 1) << Deplacement(&Calendrier::anneeSuivante) << "01/06/2100";
        // February 2003 has no day 29 and no month has day 0; both calls must be ignored, leaving
        // the 10th chosen.
        QTest::newRow("jour hors du mois") << QDate(2003, 2, 10) << Deplacement([](Calendrier& c) {
            c.choisirJour(29);
            c.choisirJour(0);
        }) << "10/02/2003";
    }
    void fleches()
    {
        QFETCH(QDate, depart);
        QFETCH(Deplacement, deplacement);
        QFETCH(QString, attendue);
        Calendrier c(depart);
        deplacement(c);
        QCOMPARE(c.dateChoisie(), attendue);
    }

    void ouvertureSurAujourdhui()
    {
        // Today is read before and after construction, so a run that crosses midnight still
        // matches one of the two dates.
        const QDate avant = QDate::currentDate();
        frmCalendrier f;
        const QDate apres = QDate::currentDate();
        const QDate date(f.calendrier().annee(), f.calendrier().mois(), f.calendrier().jour());
        QVERIFY(date == avant || date == apres);
        QCOMPARE(f.windowTitle(), QStringLiteral("Calendrier"));
        // The dialog shows neither a minimise nor a maximise button.
        QVERIFY(!(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(etiquette(f, "lblMois")->text(), Calendrier::nomMois(date.month()));
        QCOMPARE(etiquette(f, "lblAnnee")->text(), QString::number(date.year()));
        QLabel* jour = cellule(f, f.calendrier().caseChoisie());
        QCOMPARE(jour->text().toInt(), date.day());
        QVERIFY(jour->font().bold());
    }

    void couleursEtBulles()
    {
        // September 2002 starts on a Sunday: cell 6 holds the 1st, cell 11 Friday the 6th.
        frmCalendrier f(nullptr, QDate(2002, 9, 5));
        QCOMPARE(f.calendrier().premiereCase(), 6);
        // The chosen 5th is at cell 6 + 5 - 1 = 10 and is drawn bold, white on CouleurSelection.
        QLabel* choisie = cellule(f, 10);
        QCOMPARE(choisie->text(), QStringLiteral("05"));
        QCOMPARE(choisie->toolTip(), QStringLiteral("Jour: 05 Septembre 2002"));
        QCOMPARE(choisie->palette().color(QPalette::Window), frmCalendrier::CouleurSelection);
        QCOMPARE(choisie->palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(choisie->font().bold());

        // An ordinary weekday is drawn black on white and not bold, while Saturday at cell 12
        // takes CouleurFinDeSemaine and a hand cursor.
        QLabel* vendredi = cellule(f, 11);
        QCOMPARE(vendredi->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(vendredi->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(!vendredi->font().bold());
        QLabel* samedi = cellule(f, 12);
        QCOMPARE(samedi->palette().color(QPalette::WindowText), frmCalendrier::CouleurFinDeSemaine);
        QCOMPARE(samedi->cursor().shape(), Qt::PointingHandCursor);

        // Cell 0 comes before the 1st, so it has no text, no tooltip and the arrow cursor.
        QLabel* vide = cellule(f, 0);
        QVERIFY(vide->text().isEmpty());
        QVERIFY(vide->toolTip().isEmpty());
        QCOMPARE(vide->cursor().shape(), Qt::ArrowCursor);

        // A click moves the selection; one on an empty cell changes nothing.
        QTest::mouseClick(samedi, Qt::LeftButton);
        // The old choice loses its bold text and goes back to a white background.
        QVERIFY(samedi->font().bold());
        QVERIFY(!choisie->font().bold());
        QCOMPARE(choisie->palette().color(QPalette::Window), QColor(Qt::white));
        // A click on an empty cell keeps Saturday the 7th as the choice.
        QTest::mouseClick(vide, Qt::LeftButton);
        QCOMPARE(f.calendrier().dateChoisie(), QStringLiteral("07/09/2002"));
    }

    void flechesDeLaFenetre()
    {
        // From 31 March, the next-month arrow shows April with the 30th selected, and the
        // previous-year arrow then goes from 2003 to 2002.
        frmCalendrier f(nullptr, QDate(2003, 3, 31));
        QLabel* suivant = etiquette(f, "lblMoisSuivant");
        QTest::mouseClick(suivant, Qt::LeftButton);
        QCOMPARE(etiquette(f, "lblMois")->text(), QStringLiteral("Avril"));
        QCOMPARE(cellule(f, f.calendrier().caseChoisie())->text(), QStringLiteral("30"));
        QVERIFY(cellule(f, f.calendrier().caseChoisie())->font().bold());
        QTest::mouseClick(etiquette(f, "lblAnneePrecedente"), Qt::LeftButton);
        QCOMPARE(etiquette(f, "lblAnnee")->text(), QStringLiteral("2002"));

        // The pointer over an arrow frames it.
        QEvent entree(QEvent::Enter);
        QApplication::sendEvent(suivant, &entree);
        QCOMPARE(suivant->frameShape(), QFrame::Box);
        QEvent sortie(QEvent::Leave);
        QApplication::sendEvent(suivant, &sortie);
        QCOMPARE(suivant->frameShape(), QFrame::NoFrame);
    }

    // September 2002 starts at cell 6, so cell 10 is the 5th and accepts with that date, while
    // cell 40 lies past the 30th at cell 35 and rejects with an empty date.
    void doubleClic_data()
    {
        QTest::addColumn<int>("indexCase");
        QTest::addColumn<int>("resultat");
        QTest::addColumn<QString>("date");
        QTest::newRow("jour 5") << 10 << int(QDialog::Accepted) << "05/09/2002";
        QTest::newRow("case vide") << 40 << int(QDialog::Rejected) << "";
    }
    void doubleClic()
    {
        QFETCH(int, indexCase);
        QFETCH(int, resultat);
        QFETCH(QString, date);
        frmCalendrier f(nullptr, QDate(2002, 9, 20));
        // The dialog is shown so the test can see that finishing it hides it.
        f.show();
        QSignalSpy fin(&f, &QDialog::finished);
        QTest::mouseDClick(cellule(f, indexCase), Qt::LeftButton);
        QCOMPARE(fin.size(), 1);
        QCOMPARE(f.result(), resultat);
        QCOMPARE(f.dateRetenue(), date);
        // In both cases the dialog finishes exactly once and ends up hidden.
        QVERIFY(!f.isVisible());
    }
};

// Factory called by main, which owns the object.
QObject* creerTestCalendrier()
{
    return new TestCalendrier;
}

#include "tst_calendrier.moc"
