// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/contexte.h"
#include "pilote.h"
#include "soutien.h"
#include "common/modal.h"
#include "platform/messages.h"
#include "reports/frmcalendrier.h"
#include "reports/frmdateplans.h"
#include "reports/optionsrapport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

namespace {

// What a report viewer was asked to show.
struct Rapport {
    // Tests the plan report dialog frmDatePlans and the date reading it relies on. For each test,
    // init builds a new database in a temporary folder, opens it in a Contexte and installs a
    // Modal handler that takes every modal dialog instead of showing it. Calendars are passed to
    // m_calendrier; any other dialog is recorded as a Rapport from its title and its formule and
    // sousTitre properties, then rejected. Message boxes are checked through Scripts::messages().
    // cleanup removes the handler before it destroys the context and the folder.
    QString titre;
    QString formule;
    QString sousTitre;
};

} // namespace

class TestDatePlans : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void datesSaisies_data();
    void datesSaisies();
    void tousLesPlans();
    void periode_data();
    void periode();
    void refus_data();
    void refus();
    void focusADixCaracteres();
    void options();
    void calendrier_data();
    void calendrier();
    void aucunPlan();
    void plansIllisibles();

private:
    void ajouterPlan();
    std::unique_ptr<frmDatePlans> ouvrir();
    template<typename T = QWidget>
    T* controle(frmDatePlans* f, const QString& nom)
    {
        return Soutien::controle<T>(f, nom);
    }
    // Date field 0 is the start of the period and field 1 its end.
    QLineEdit* date(frmDatePlans* f, int i) { return controle<QLineEdit>(f, QStringLiteral("TXTDate_%1").arg(i)); }

    // Holds the database file for the current test; rebuilt in init.
    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<Contexte> m_contexte;
    QString m_chemin;
    // One entry for each report dialog opened, in order of opening.
    QList<Rapport> m_rapports;
    // Runs on the calendar when one is opened.
    std::function<int(frmCalendrier&)> m_calendrier;
};

void TestDatePlans::init()
{
    // A new folder and a new database for each test, so no test sees the plans of another.
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_contexte = std::make_unique<Contexte>();
    m_chemin = m_dossier->filePath(QStringLiteral("planorama.mdb"));
    QVERIFY(BaseDonnees::creer(m_chemin));
    QVERIFY(m_contexte->base.ouvrir(m_chemin));
    m_contexte->config.cheminBase = m_chemin;
    Soutien::debutTest();
    m_rapports.clear();
    m_calendrier = {};
    Modal::definirGestionnaire([this](QDialog& d) {
        if (auto* calendrier = qobject_cast<frmCalendrier*>(&d))
            return m_calendrier ? m_calendrier(*calendrier) : int(QDialog::Rejected);
        m_rapports << Rapport{d.windowTitle(), d.property("formule").toString(),
                              d.property("sousTitre").toString()};
        // A report is rejected at once, so control goes back to the form under test.
        return int(QDialog::Rejected);
    });
}

void TestDatePlans::cleanup()
{
    // The handler captures this, so it is removed first; then the context, which holds the open
    // database, goes before the folder that holds its file.
    Modal::definirGestionnaire({});
    m_contexte.reset();
    m_dossier.reset();
    Soutien::finTest();
}

// Commune 35238 and one plan checked on 12/02/2003, enough for the dialog to open without a
// message; aucunPlan leaves it out.
void TestDatePlans::ajouterPlan()
{
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
    Plan plan;
    plan.nom = QStringLiteral("35238005501");
    plan.commune = QStringLiteral("35238");
    plan.date = QDate(2003, 2, 12);
    plan.verificateur = QStringLiteral("Martin");
    QCOMPARE(m_contexte->base.enregistrerPlan(plan).etat(), EtatEcriture::Reussie);
}

// The window is shown and activated because the focus checks need an active window; failing
// activation only warns, so the later focus checks report it.
std::unique_ptr<frmDatePlans> TestDatePlans::ouvrir()
{
    auto f = std::make_unique<frmDatePlans>(*m_contexte);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("window not active");
    return f;
}

// Two-digit years up to 29 fall in the 2000s and from 30 in the 1900s, and year 3 becomes 2003; -,
// . and / all separate the parts and surrounding spaces are dropped. Impossible days, month 13, a
// three-digit year, year 0003 and a missing year are refused.
void TestDatePlans::datesSaisies_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QString>("attendue"); // empty: not a date
    QTest::newRow("complète") << "28/02/2003" << "28/02/2003";
    QTest::newRow("courte") << "1/2/03" << "01/02/2003";
    QTest::newRow("tirets et points") << "1-2.2003" << "01/02/2003";
    QTest::newRow("espaces autour") << " 5/9/2002 " << "05/09/2002";
    QTest::newRow("an 29") << "1/1/29" << "01/01/2029";
    QTest::newRow("an 30") << "1/1/30" << "01/01/1930";
    QTest::newRow("an 99") << "31/12/99" << "31/12/1999";
    QTest::newRow("an sur un chiffre") << "1/2/3" << "01/02/2003";
    QTest::newRow("29 février bissextile") << "29/02/2000" << "29/02/2000";
    QTest::newRow("31 février") << "31/02/2003" << "";
    QTest::newRow("29 février 1900") << "29/02/1900" << "";
    QTest::newRow("mois 13") << "01/13/2003" << "";
    QTest::newRow("an sur trois chiffres") << "01/02/203" << "";
    QTest::newRow("an 0003") << "01/02/0003" << "";
    QTest::newRow("sans année") << "01/02" << "";
    QTest::newRow("texte") << "demain" << "";
    QTest::newRow("vide") << "" << "";
}

void TestDatePlans::datesSaisies()
{
    QFETCH(QString, saisie);
    QFETCH(QString, attendue);
    const std::optional<QDate> date = lireDateSaisie(saisie);
    // A value must parse exactly when the row expects one, and texteDate must then give it back in
    // the dd/mm/yyyy form.
    QCOMPARE(date.has_value(), !attendue.isEmpty());
    if (date)
        QCOMPARE(texteDate(*date), attendue);
}

// Option 0, all plans, is checked by default and gives an empty formula; each click opens a new
// report, so two clicks record two.
void TestDatePlans::tousLesPlans()
{
    ajouterPlan();
    auto f = ouvrir();
    QVERIFY(Scripts::messages().demandes().isEmpty());
    QCOMPARE(f->windowTitle(), QStringLiteral("Rapport sur les plans"));
    QVERIFY(!(f->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(controle<QRadioButton>(f.get(), QStringLiteral("optDate_0"))->isChecked());
    controle<QPushButton>(f.get(), QStringLiteral("cmdAfficher"))->click();
    controle<QPushButton>(f.get(), QStringLiteral("cmdAfficher"))->click();
    QCOMPARE(m_rapports.size(), 2);
    QCOMPARE(m_rapports[0].titre, QStringLiteral("Liste des plans vérifiés"));
    QCOMPARE(m_rapports[0].formule, QString());
    QCOMPARE(m_rapports[0].sousTitre, QStringLiteral("(Tous les plans vérifiés)"));
    // The window stays open under the report.
    QVERIFY(f->isVisible());
}

// The formula selects plans.date between two DateTime values at midnight, with the month and day
// on two digits; both fields are first rewritten in dd/mm/yyyy form.
void TestDatePlans::periode_data()
{
    QTest::addColumn<QString>("debut");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<QString>("debutReecrit");
    QTest::addColumn<QString>("finReecrite");
    QTest::addColumn<QString>("formule");
    QTest::newRow("dates courtes")
        << "1/2/03" << "28/02/2003" << "01/02/2003" << "28/02/2003"
        << "{plans.date} in DateTime (2003, 02, 01, 00, 00, 00) to DateTime (2003, 02, 28, 00, "
           "00, 00)";
    // The order of the dates is the user's: a reversed period selects nothing.
    QTest::newRow("inversées") << " 31/12/1999 " << "1-1-99" << "31/12/1999" << "01/01/1999"
                               << "{plans.date} in DateTime (1999, 12, 31, 00, 00, 00) to "
                                  "DateTime (1999, 01, 01, 00, 00, 00)";
}

void TestDatePlans::periode()
{
    QFETCH(QString, debut);
    QFETCH(QString, fin);
    QFETCH(QString, debutReecrit);
    QFETCH(QString, finReecrite);
    QFETCH(QString, formule);
    ajouterPlan();
    auto f = ouvrir();
    controle<QRadioButton>(f.get(), QStringLiteral("optDate_1"))->click();
    date(f.get(), 0)->setText(debut);
    date(f.get(), 1)->setText(fin);
    controle<QPushButton>(f.get(), QStringLiteral("cmdAfficher"))->click();
    QVERIFY(Scripts::messages().demandes().isEmpty());
    QCOMPARE(date(f.get(), 0)->text(), debutReecrit);
    QCOMPARE(date(f.get(), 1)->text(), finReecrite);
    QCOMPARE(m_rapports.size(), 1);
    QCOMPARE(m_rapports[0].titre, QStringLiteral("Liste des plans vérifiés"));
    QCOMPARE(m_rapports[0].formule, formule);
    QCOMPARE(m_rapports[0].sousTitre, QStringLiteral("(plans vérifiés entre le %1 et le %2)")
                                          .arg(debutReecrit, finReecrite));
}

// boite is the field that must get the focus back, 0 for start and 1 for end. A blank field gets
// the "Saisissez une date" text with nothing selected; an unreadable one gets the "date valide"
// text with its whole content selected.
void TestDatePlans::refus_data()
{
    QTest::addColumn<QString>("debut");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<int>("boite");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("selection");
    QTest::newRow("début vide") << "   " << "28/02/2003" << 0
                                << "Saisissez une date de début de vérification." << "";
    QTest::newRow("fin vide") << "1/2/03" << "" << 1
                              << "Saisissez une date de fin de vérification." << "";
    QTest::newRow("début impossible")
        << "31/02/2003" << "28/02/2003" << 0
        << "Saisissez une date valide de début de vérification au format JJ/MM/AAA)."
        << "31/02/2003";
    QTest::newRow("fin illisible")
        << "1/2/03" << "fin 2003" << 1
        << "Saisissez une date valide de fin de vérification au format JJ/MM/AAA)."
        << "fin 2003";
}

void TestDatePlans::refus()
{
    QFETCH(QString, debut);
    QFETCH(QString, fin);
    QFETCH(int, boite);
    QFETCH(QString, message);
    QFETCH(QString, selection);
    ajouterPlan();
    auto f = ouvrir();
    controle<QRadioButton>(f.get(), QStringLiteral("optDate_1"))->click();
    date(f.get(), 0)->setText(debut);
    date(f.get(), 1)->setText(fin);
    // Focus is put on the button first, so the check below shows the dialog moving it to the
    // faulty field.
    controle<QPushButton>(f.get(), QStringLiteral("cmdAfficher"))->setFocus();
    controle<QPushButton>(f.get(), QStringLiteral("cmdAfficher"))->click();
    // A refused period opens no report and raises exactly one information box.
    QVERIFY(m_rapports.isEmpty());
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(Scripts::messages().derniere().titre, QStringLiteral("PLANORAMA"));
    QCOMPARE(Scripts::messages().derniere().texte, message);
    QCOMPARE(QApplication::focusWidget(), date(f.get(), boite));
    QCOMPARE(date(f.get(), boite)->selectedText(), selection);
}

// Choosing a period puts the focus in the start field. Nine characters leave it there, the tenth
// moves it to the end field, and ten more move it to cmdAfficher.
void TestDatePlans::focusADixCaracteres()
{
    ajouterPlan();
    auto f = ouvrir();
    controle<QRadioButton>(f.get(), QStringLiteral("optDate_1"))->click();
    QCOMPARE(QApplication::focusWidget(), date(f.get(), 0));
    QTest::keyClicks(date(f.get(), 0), QStringLiteral("01/02/200"));
    QCOMPARE(QApplication::focusWidget(), date(f.get(), 0));
    QTest::keyClicks(date(f.get(), 0), QStringLiteral("3"));
    QCOMPARE(QApplication::focusWidget(), date(f.get(), 1));
    QTest::keyClicks(date(f.get(), 1), QStringLiteral("28/02/2003"));
    QCOMPARE(QApplication::focusWidget(), controle<QWidget>(f.get(), QStringLiteral("cmdAfficher")));
}

// The calendar buttons and date fields follow optDate_1: disabled for all plans, enabled for a
// period, and disabled again when all plans is chosen back.
void TestDatePlans::options()
{
    ajouterPlan();
    auto f = ouvrir();
    const QStringList ligne = {QStringLiteral("cmdCalendrier_0"), QStringLiteral("TXTDate_0"),
                               QStringLiteral("cmdCalendrier_1"), QStringLiteral("TXTDate_1")};
    for (const QString& nom : ligne)
        QVERIFY2(!controle(f.get(), nom)->isEnabled(), qPrintable(nom));
    controle<QRadioButton>(f.get(), QStringLiteral("optDate_1"))->click();
    for (const QString& nom : ligne)
        QVERIFY2(controle(f.get(), nom)->isEnabled(), qPrintable(nom));
    controle<QRadioButton>(f.get(), QStringLiteral("optDate_0"))->click();
    for (const QString& nom : ligne)
        QVERIFY2(!controle(f.get(), nom)->isEnabled(), qPrintable(nom));
}

// Button 1 picks a day by double click in the end calendar; button 0 closes the start calendar
// without a choice.
void TestDatePlans::calendrier_data()
{
    QTest::addColumn<int>("bouton");
    QTest::addColumn<bool>("doubleClic");
    QTest::newRow("fin, double clic") << 1 << true;
    QTest::newRow("début, fermé") << 0 << false;
}

void TestDatePlans::calendrier()
{
    QFETCH(int, bouton);
    QFETCH(bool, doubleClic);
    ajouterPlan();
    auto f = ouvrir();
    controle<QRadioButton>(f.get(), QStringLiteral("optDate_1"))->click();
    // Both fields start as "avant", so the test can see which one the calendar wrote.
    date(f.get(), 0)->setText(QStringLiteral("avant"));
    date(f.get(), 1)->setText(QStringLiteral("avant"));
    QPoint position;
    // Captures by reference, which works because the script runs during the click on
    // cmdCalendrier, while position and doubleClic still exist; it records where the calendar
    // opened.
    m_calendrier = [&](frmCalendrier& c) {
        position = c.pos();
        if (!doubleClic) {
            c.reject();
            return c.result();
        }
        // From today to September 2002 with the arrows, then day 5.
        const QDate aujourdhui(c.calendrier().annee(), c.calendrier().mois(), 1);
        // From the current month, one previous-year click for each year after 2002 and one month
        // click for each month away from September; September 2002 starts at cell 6, so cell 6 + 4
        // holds the 5th.
        for (int i = 0; i < aujourdhui.year() - 2002; ++i)
            QTest::mouseClick(Soutien::controle<QLabel>(&c, QStringLiteral("lblAnneePrecedente")),
                              Qt::LeftButton);
        const int ecart = aujourdhui.month() - 9;
        for (int i = 0; i < qAbs(ecart); ++i)
            QTest::mouseClick(Soutien::controle<QLabel>(&c, ecart > 0 ? QStringLiteral("lblMoisPrecedent")
                                                             : QStringLiteral("lblMoisSuivant")),
                              Qt::LeftButton);
        const int cellule = c.calendrier().premiereCase() + 4;
        QTest::mouseDClick(Soutien::controle<QLabel>(&c, QStringLiteral("lblJourSemaine_%1").arg(cellule)),
                           Qt::LeftButton);
        return c.result();
    };
    controle<QPushButton>(f.get(), QStringLiteral("cmdCalendrier_%1").arg(bouton))->click();
    // The calendar opens at positionCalendrier of its bound, 0 being Debut and 1 Fin: 60 to the
    // right of the window and 100 below it for the start, and 113 further right for the end.
    QCOMPARE(position, f->positionCalendrier(BorneDate(bouton)));
    QCOMPARE(f->positionCalendrier(BorneDate::Fin) - f->positionCalendrier(BorneDate::Debut),
             QPoint(113, 0));
    QCOMPARE(f->positionCalendrier(BorneDate::Debut) - f->pos(), QPoint(60, 100));
    QCOMPARE(date(f.get(), bouton)->text(),
             doubleClic ? QStringLiteral("05/09/2002") : QStringLiteral("avant"));
    // Only the field of the pressed button changes.
    QCOMPARE(date(f.get(), 1 - bouton)->text(), QStringLiteral("avant"));
}

// Without ajouterPlan the database has no plans, so opening shows one information box and disables
// each control listed below.
void TestDatePlans::aucunPlan()
{
    auto f = ouvrir();
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Le rapport ne peut être affiché car, il n'existe aucuns plans ayant "
                            "été vérifiés."));
    for (const char* nom : {"cmdAfficher", "optDate_0", "optDate_1", "cmdCalendrier_0",
                            "cmdCalendrier_1", "TXTDate_0", "TXTDate_1"})
        QVERIFY2(!controle(f.get(), QString::fromLatin1(nom))->isEnabled(), nom);
}

void TestDatePlans::plansIllisibles()
{
    // A separate connection drops the plans table from the same file. The block ends that
    // QSqlDatabase handle before removeDatabase, which Qt needs in order to drop the connection
    // while it is no longer in use.
    ajouterPlan();
    {
        QSqlDatabase autre = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                       QStringLiteral("illisible"));
        autre.setDatabaseName(m_chemin);
        QVERIFY(autre.open());
        QSqlQuery requete(autre);
        QVERIFY(requete.exec(QStringLiteral("DROP TABLE plans")));
        autre.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("illisible"));
    auto f = ouvrir();
    // Opening then raises one critical message naming the database path with native separators and
    // the plans table, and cmdAfficher stays disabled.
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(Scripts::messages().derniere().texte.contains(QDir::toNativeSeparators(m_chemin)));
    QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("plans")));
    QVERIFY(!controle(f.get(), QStringLiteral("cmdAfficher"))->isEnabled());
}

// Factory called by main, which owns the object.
QObject* creerTestDatePlans()
{
    return new TestDatePlans;
}

#include "tst_dateplans.moc"
