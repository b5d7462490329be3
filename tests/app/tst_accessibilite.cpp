// SPDX-License-Identifier: GPL-3.0-or-later
// Every window's controls reachable by the keyboard carry a name or a description for the
// assistive technologies (a screen reader says nothing useful of a control without one).

#include "environnement.h"
#include "soutien.h"

#include "about/frmapropos.h"
#include "anomalies/frmanomalies.h"
#include "app/frmfolio.h"
#include "app/frmintro.h"
#include "communes/frmcommunes.h"
#include "communes/frmimportcommunes.h"
#include "communes/listeofficielle.h"
#include "comparison/frmcomparaison.h"
#include "correction/frmcorrection.h"
#include "reports/frmcalendrier.h"
#include "reports/frmdateplans.h"
#include "reports/frmetat.h"
#include "reports/frmlistecommunes.h"
#include "reports/optionsrapport.h"
#include "reports/rapports.h"
#include "settingswindow/frmparametres.h"
#include "statistics/frmstatistiques.h"
#include "statistics/frmtableaubord.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using Fabrique = std::function<std::unique_ptr<QWidget>(Contexte&)>;

// The controls of `fenetre` that take the focus by the keyboard and say nothing of
// themselves, by object name.
QStringList sansNom(QWidget* fenetre)
{
    QStringList muets;
    // findChildren searches every descendant, not only direct children, so controls nested in
    // layouts, group boxes and pages are all visited.
    for (QWidget* w : fenetre->findChildren<QWidget*>()) {
        // A drop-down list's pop-up belongs to its list, which is checked.
        if (w->window() != fenetre || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // A part of a control speaks through that control: Qt's own parts of it (the
        // field of a spin box), the area a scrolled control draws in, a focus proxy.
        QWidget* parent = w->parentWidget();
        // This is null when the parent is no scroll area, and also for a widget with no parent,
        // since qobject_cast of a null pointer gives null.
        const auto* defilee = qobject_cast<QAbstractScrollArea*>(parent);
        if (w->objectName().startsWith(QLatin1String("qt_")) ||
            (defilee && defilee->viewport() == w) || (parent && parent->focusProxy() == w))
            continue;
        // A control with no accessible interface at all is counted as silent. Names or
        // descriptions made only of spaces count as empty, because both are trimmed before the
        // test.
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(w);
        if (!interface || (interface->text(QAccessible::Name).trimmed().isEmpty() &&
                           interface->text(QAccessible::Description).trimmed().isEmpty()))
            muets << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
    }
    // Sorted so that the list in the failure message comes out the same way on every run.
    muets.sort();
    return muets;
}

} // namespace

// Registering Fabrique as a metatype is what lets it be a QTest data column, read back with
// QFETCH.
Q_DECLARE_METATYPE(Fabrique)

class TestAccessibilite : public QObject
{
    Q_OBJECT

private slots:
    // Each data row gets its own debutTest/finTest pair, so one window's messages and state do not
    // carry into the next row.
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    // Each row builds one window from the Contexte that nomsDesControles prepares. The folio and
    // state windows are returned only after charger() and ouvrir() have run on them.
    void nomsDesControles_data()
    {
        QTest::addColumn<Fabrique>("fabrique");
        QTest::newRow("frmIntro") << Fabrique([](Contexte&) { return std::make_unique<frmIntro>(); });
        QTest::newRow("frmFolio") << Fabrique([](Contexte& c) {
            auto f = std::make_unique<frmFolio>(c);
            f->charger();
            return f;
        });
        QTest::newRow("frmApropos") << Fabrique([](Contexte&) { return std::make_unique<frmApropos>(); });
        QTest::newRow("frmCommunes") << Fabrique([](Contexte& c) { return std::make_unique<frmCommunes>(c); });
        QTest::newRow("frmImportCommunes") << Fabrique([](Contexte& c) {
            // Static, so the list still exists after the lambda returns, while the window it was
            // handed stays open. Its content is read again on each call: one commune, 35238
            // Rennes, the same one the test database holds.
            static ListeOfficielle liste;
            liste.lireContenu("COM;LIBELLE\n35238;Rennes\n");
            return std::make_unique<frmImportCommunes>(c, liste, QStringLiteral("communes.csv"),
                                                       QStringLiteral("35238"));
        });
        QTest::newRow("frmAnomalies") << Fabrique([](Contexte& c) {
            return std::make_unique<frmAnomalies>(c, QStringLiteral("35238"));
        });
        QTest::newRow("frmCorrection") << Fabrique([](Contexte& c) {
            return std::make_unique<frmCorrection>(c, QStringLiteral("35238"),
                                                   QStringLiteral("AB1234"), QStringLiteral("Rennes"));
        });
        QTest::newRow("frmComparaison") << Fabrique([](Contexte& c) {
            return std::make_unique<frmComparaison>(c, QStringLiteral("35238"));
        });
        QTest::newRow("frmListeCommunes") << Fabrique([](Contexte& c) {
            return std::make_unique<frmListeCommunes>(c, ModeListe::Anomalies, QStringLiteral("35238"),
                                                      QStringLiteral("Rennes"));
        });
        QTest::newRow("frmDatePlans") << Fabrique([](Contexte& c) { return std::make_unique<frmDatePlans>(c); });
        QTest::newRow("frmCalendrier") << Fabrique([](Contexte&) { return std::make_unique<frmCalendrier>(); });
        QTest::newRow("frmEtat") << Fabrique([](Contexte& c) {
            auto f = std::make_unique<frmEtat>(c, GenreRapport::Communes, QString(), QString());
            f->ouvrir();
            return f;
        });
        QTest::newRow("frmParametres") << Fabrique([](Contexte& c) {
            return std::make_unique<frmParametres>(c, false);
        });
        QTest::newRow("frmStatistiques") << Fabrique([](Contexte& c) {
            return std::make_unique<frmStatistiques>(c.config);
        });
        QTest::newRow("frmTableauBord") << Fabrique([](Contexte& c) {
            return std::make_unique<frmTableauBord>(c, [](QWidget*) { return QString(); });
        });
    }

    void nomsDesControles()
    {
        QFETCH(Fabrique, fabrique);
        // The base holds the single commune 35238 Rennes, and the INI file names it. Every
        // factory's numbers and names refer to that commune.
        Environnement env;
        env.creerIni(env.creerBase({{QStringLiteral("35238"), QStringLiteral("Rennes")}}));
        Contexte contexte;
        env.remplirContexte(contexte, env.chemin(QStringLiteral("planorama.mdb")));
        // The anomalies folder is made before the window is built, because config.dossierAnomalies
        // is pointed at it.
        QVERIFY(QDir().mkpath(env.chemin(QStringLiteral("anomalies"))));
        contexte.config.dossierAnomalies = env.chemin(QStringLiteral("anomalies"));
        const std::unique_ptr<QWidget> fenetre = fabrique(contexte);
        fenetre->show();
        // The controls are searched only once the window is exposed on screen.
        QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
        const QStringList muets = sansNom(fenetre.get());
        QVERIFY2(muets.isEmpty(), qPrintable(QStringLiteral("without a name: ") + muets.join(QStringLiteral(", "))));
        // Drops the messages the window asked for while it was built and shown, before cleanup
        // runs.
        Scripts::messages().effacer();
    }
};

QObject* creerTestAccessibilite()
{
    // The caller owns the returned object; main holds it in a unique_ptr.
    return new TestAccessibilite;
}
#include "tst_accessibilite.moc"
