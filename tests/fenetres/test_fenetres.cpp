// The keys every secondary window shares: F1 opens its own help page, F2 the About
// window, Escape closes it.
#include "about/frmapropos.h"
#include "common/contexte.h"
#include "common/modal.h"
#include "common/partage.h"
#include "communes/frmcommunes.h"
#include "correction/frmcorrection.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "reports/frmdateplans.h"
#include "reports/frmlistecommunes.h"
#include "settings/frmparametres.h"
#include "statistics/frmstatistiques.h"

#include <QDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using Fabrique = std::function<QDialog*(Contexte&)>;
// Registering Fabrique lets a window factory be stored in a QTest data column.
Q_DECLARE_METATYPE(Fabrique)

class TestFenetres : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void touches_data();
    void touches();

private:
    QTemporaryDir m_dossier;
    Contexte m_contexte;
};

void TestFenetres::initTestCase()
{
    // initTestCase runs once; every row then shares this folder, its database and m_contexte.
    QVERIFY(m_dossier.isValid());
    // The help pages as the build puts them beside the program.
    DefinirCheminApplication(QStringLiteral(PLANORAMA_RESOURCES));
    // Message boxes and shell calls run in test mode, so their calls are recorded and then read
    // back through messages() and appels().
    BoiteMessage::activerModeTest(true);
    frmApropos::installer();
    Shell::activerModeTest(true);
    const QString base = m_dossier.filePath(QStringLiteral("planorama.mdb"));
    QVERIFY(BaseDonnees::creer(base));
    // The database is created and opened in the temporary folder; the ini and database paths are
    // set in the shared context.
    QVERIFY(m_contexte.base.ouvrir(base));
    m_contexte.config.cheminIni = m_dossier.filePath(QStringLiteral("planorama.ini"));
    m_contexte.config.cheminBase = base;
}

void TestFenetres::cleanupTestCase()
{
    // Clears the modal handler and the application path, so that no later test inherits them.
    Modal::definirGestionnaire({});
    DefinirCheminApplication(QString());
}

void TestFenetres::touches_data()
{
    QTest::addColumn<Fabrique>("fabrique");
    QTest::addColumn<QString>("page");
    // Each row pairs a window factory with the help page name that F1 is expected to open.
    QTest::newRow("paramètres") << Fabrique([](Contexte& c) {
        return new frmParametres(c, false);
    }) << "parametres.htm";
    QTest::newRow("communes") << Fabrique([](Contexte& c) { return new frmCommunes(c); })
                              << "communes.htm";
    QTest::newRow("correction") << Fabrique([](Contexte& c) {
        return new frmCorrection(c, QStringLiteral("35238"), QStringLiteral("AB1234"),
                                 QStringLiteral("Rennes"));
    }) << "correction.htm";
    QTest::newRow("liste des communes") << Fabrique([](Contexte& c) {
        return new frmListeCommunes(c, ModeListe::Communes, QString(), QString());
    }) << "rapports.htm";
    QTest::newRow("dates des plans") << Fabrique([](Contexte& c) { return new frmDatePlans(c); })
                                     << "rapports.htm";
    QTest::newRow("statistiques") << Fabrique([](Contexte&) { return new frmStatistiques(); })
                                  << "recherche.htm";
}

void TestFenetres::touches()
{
    QFETCH(Fabrique, fabrique);
    QFETCH(QString, page);

    // unique_ptr owns the dialog, so it is deleted when the row ends, whatever the outcome.
    std::unique_ptr<QDialog> fenetre(fabrique(m_contexte));
    fenetre->show();
    QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
    // The window is shown, exposed and activated before any keys are sent.
    fenetre->activateWindow();

    // Recorded messages and shell calls are cleared so that only the effects of F1 get counted.
    BoiteMessage::effacer();
    Shell::effacer();
    QTest::keyClick(fenetre.get(), Qt::Key_F1);
    // F1 must open its page with a single shell call and show no message.
    QCOMPARE(BoiteMessage::messages().size(), 0);
    QCOMPARE(Shell::appels().size(), 1);
    // The target is checked by file name, then the next line checks that the file exists under the
    // resource path.
    QCOMPARE(QFileInfo(Shell::appels().first().cible).fileName(), page);
    QVERIFY(QFileInfo::exists(Shell::appels().first().cible));

    QStringList ouvertes;
    // The handler records the class name of each modal dialog and rejects it at once, so F2 does
    // not block the test.
    Modal::definirGestionnaire([&ouvertes](QDialog& d) {
        ouvertes << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    QTest::keyClick(fenetre.get(), Qt::Key_F2);
    // The handler is cleared right after F2, so Escape reaches the window itself.
    Modal::definirGestionnaire({});
    QCOMPARE(ouvertes, QStringList{QStringLiteral("frmApropos")});
    // The About window opened by F2 must leave this window open.
    QVERIFY(fenetre->isVisible());

    QTest::keyClick(fenetre.get(), Qt::Key_Escape);
    // Escape must hide the window.
    QVERIFY(!fenetre->isVisible());
}

QTEST_MAIN(TestFenetres)
#include "test_fenetres.moc"
