// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/contexte.h"
#include "pilote.h"
#include "soutien.h"
#include "common/modal.h"
#include "platform/messages.h"
#include "donneesrapports.h"
#include "reports/frmlistecommunes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Registers ModeListe with Qt's meta-type system so it can be a QTest data column
// (addColumn<ModeListe>) and be read back with QFETCH in modes().
Q_DECLARE_METATYPE(ModeListe)

namespace {

// One report the window asked to show, as recorded by the modal handler set in init: the dialog's
// title and its "formule" and "sousTitre" properties.
struct Rapport {
    QString titre;
    QString formule;
    QString sousTitre;
};

} // namespace

// Each test gets a fresh database file in its own temporary folder from init, opens
// frmListeCommunes through ouvrir, then checks the reports recorded in m_rapports and the messages
// recorded by Scripts::messages().
class TestListeCommunes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modes_data();
    void modes();
    void toutesLesCommunes();
    void aucuneCommuneChoisie();
    void liste();
    void communeDeLaFenetrePrincipale_data();
    void communeDeLaFenetrePrincipale();
    void numeroAvecApostrophe();
    void baseVide();
    void communesIllisibles();

private:
    // Runs a statement on the database file behind the program's back.
    void executer(const QString& instruction);
    void remplir();
    std::unique_ptr<frmListeCommunes> ouvrir(ModeListe mode, const QString& numero = QString(),
                                             const QString& nom = QString());
    template<typename T = QWidget>
    T* controle(frmListeCommunes* f, const char* nom)
    {
        return Soutien::controle<T>(f, QString::fromLatin1(nom));
    }

    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<Contexte> m_contexte;
    QString m_chemin;
    QList<Rapport> m_rapports;
};

// The order matters here: the temporary folder must be valid before the database path is built in
// it, and the base is created before it is opened and its path stored in the configuration.
void TestListeCommunes::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_contexte = std::make_unique<Contexte>();
    m_chemin = m_dossier->filePath(QStringLiteral("planorama.mdb"));
    QVERIFY(BaseDonnees::creer(m_chemin));
    QVERIFY(m_contexte->base.ouvrir(m_chemin));
    m_contexte->config.cheminBase = m_chemin;
    Soutien::debutTest();
    m_rapports.clear();
    // Stands in for showing any modal dialog. It records the dialog's title and its two
    // properties, then returns Rejected at once so no report window ever waits for a user.
    Modal::definirGestionnaire([this](QDialog& d) {
        m_rapports << Rapport{d.windowTitle(), d.property("formule").toString(),
                              d.property("sousTitre").toString()};
        return int(QDialog::Rejected);
    });
}

// The handler is cleared first so no later test records into this object. The context, which holds
// the open base, is released before the temporary folder with its file is removed.
void TestListeCommunes::cleanup()
{
    Modal::definirGestionnaire({});
    m_contexte.reset();
    m_dossier.reset();
    Soutien::finTest();
}

// Opens a second SQLite connection named "autre" on the same file, so rows can be written that the
// program's own API would not write. The inner block destroys the connection handle and the query
// before removeDatabase runs, because Qt warns if a connection is removed while still in use.
void TestListeCommunes::executer(const QString& instruction)
{
    {
        QSqlDatabase autre =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("autre"));
        autre.setDatabaseName(m_chemin);
        QVERIFY(autre.open());
        QSqlQuery requete(autre);
        QVERIFY2(requete.exec(instruction), qPrintable(instruction));
        autre.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("autre"));
}

// Three communes, added out of number order (35238, 2A004, 35047), so that liste() can show that
// the combo box orders them by number.
void TestListeCommunes::remplir()
{
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("2A004"), QStringLiteral("Ajaccio")));
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35047"), QStringLiteral("Bruz")));
}

// The window is shown and activated so that focus checks, as in aucuneCommuneChoisie, can run. If
// activation times out, the helper only warns and still returns the window.
std::unique_ptr<frmListeCommunes> TestListeCommunes::ouvrir(ModeListe mode, const QString& numero,
                                                            const QString& nom)
{
    auto f = std::make_unique<frmListeCommunes>(*m_contexte, mode, numero, nom);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("window not active");
    return f;
}

// There is one row per ModeListe. Anomalies and Pacific share a title and an explanation, but each
// has its own button text, report title and formula field; the Pacific field is
// Ano_Descr.IDENTIFIANT.
void TestListeCommunes::modes_data()
{
    QTest::addColumn<ModeListe>("mode");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("explication");
    QTest::addColumn<QString>("bouton");
    QTest::addColumn<QString>("rapport");
    QTest::addColumn<QString>("formule");
    const QString anomalies = QStringLiteral(
        "Vous pouvez afficher les anomalies de toutes les communes ou simplement d'une commune "
        "determinée. Choisissez, ci-dessous, l'option voulue:");
    QTest::newRow("communes")
        << ModeListe::Communes << "Rapport sur les communes"
        << "Vous pouvez afficher les données de toutes les communes ou simplement d'une commune "
           "determinée. Choisissez, ci-dessous, l'option voulue:"
        << "&Afficher le rapport sur les communes" << "Liste des communes"
        << "{villes.numero} startswith '35238'";
    QTest::newRow("anomalies") << ModeListe::Anomalies << "Rapport sur les anomalies" << anomalies
                               << "&Afficher le rapport sur les anomalies" << "Liste des anomalies"
                               << "{anomalies.numero} startswith '35238'";
    QTest::newRow("pacific") << ModeListe::Pacific << "Rapport sur les anomalies" << anomalies
                             << "&Afficher le rapport sur les anomalies (Pacific)"
                             << "Liste des anomalies (base de Pacific)"
                             << "{Ano_Descr.IDENTIFIANT} startswith '35238'";
}

void TestListeCommunes::modes()
{
    QFETCH(ModeListe, mode);
    QFETCH(QString, titre);
    QFETCH(QString, explication);
    QFETCH(QString, bouton);
    QFETCH(QString, rapport);
    QFETCH(QString, formule);
    remplir();
    // The Pacific report reads a database of its own.
    m_contexte->config.cheminPacific = m_dossier->filePath(QStringLiteral("assemb.mdb"));
    QVERIFY(DonneesRapports::creerBasePacific(m_contexte->config.cheminPacific));
    // With no number or name passed in, the "one commune" option (optCommune_1) starts checked.
    // Choosing Rennes then gives exactly one report, with a startswith formula on 35238, the
    // subtitle "Rennes (35238)" and no message.
    auto f = ouvrir(mode);
    QCOMPARE(f->windowTitle(), titre);
    // The window offers neither a minimise nor a maximise button.
    QVERIFY(!(f->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(controle<QLabel>(f.get(), "lblTitre")->text(), explication);
    QCOMPARE(controle<QPushButton>(f.get(), "cmdAfficher")->text(), bouton);
    QVERIFY(controle<QRadioButton>(f.get(), "optCommune_1")->isChecked());

    auto* liste = controle<QComboBox>(f.get(), "cboCommunes_0");
    liste->setCurrentIndex(liste->findText(QStringLiteral("35238 - Rennes")));
    controle<QPushButton>(f.get(), "cmdAfficher")->click();
    QVERIFY(Scripts::messages().demandes().isEmpty());
    QCOMPARE(m_rapports.size(), 1);
    QCOMPARE(m_rapports[0].titre, rapport);
    QCOMPARE(m_rapports[0].formule, formule);
    QCOMPARE(m_rapports[0].sousTitre, QStringLiteral("Rennes (35238)"));
    // The window stays open for another report.
    QVERIFY(f->isVisible());
}

// Choosing all communes (optCommune_0) disables the list and gives a report with an empty formula
// and the subtitle "(Toutes les communes)". Going back to optCommune_1 enables the list again.
void TestListeCommunes::toutesLesCommunes()
{
    remplir();
    auto f = ouvrir(ModeListe::Anomalies, QStringLiteral("35238"), QStringLiteral("Rennes"));
    auto* liste = controle<QComboBox>(f.get(), "cboCommunes_0");
    QVERIFY(liste->isEnabled());
    controle<QRadioButton>(f.get(), "optCommune_0")->click();
    QVERIFY(!liste->isEnabled());
    controle<QPushButton>(f.get(), "cmdAfficher")->click();
    QCOMPARE(m_rapports.size(), 1);
    QCOMPARE(m_rapports[0].titre, QStringLiteral("Liste des anomalies"));
    QCOMPARE(m_rapports[0].formule, QString());
    QCOMPARE(m_rapports[0].sousTitre, QStringLiteral("(Toutes les communes)"));
    controle<QRadioButton>(f.get(), "optCommune_1")->click();
    QVERIFY(liste->isEnabled());
}

// Without a starting commune nothing is selected (index -1). Showing the report then gives one
// information message and no report.
void TestListeCommunes::aucuneCommuneChoisie()
{
    remplir();
    auto f = ouvrir(ModeListe::Communes);
    auto* liste = controle<QComboBox>(f.get(), "cboCommunes_0");
    QCOMPARE(liste->currentIndex(), -1);
    // Focus is put on the button first, so the check at the end proves that the window moved focus
    // back to the list.
    controle<QPushButton>(f.get(), "cmdAfficher")->setFocus();
    controle<QPushButton>(f.get(), "cmdAfficher")->click();
    QVERIFY(m_rapports.isEmpty());
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(Scripts::messages().derniere().texte, QStringLiteral("Sélectionnez une commune dans la liste."));
    QCOMPARE(QApplication::focusWidget(), liste);
}

void TestListeCommunes::liste()
{
    remplir();
    // A number of spaces is not listed; a missing name leaves the number alone.
    executer(QStringLiteral("INSERT INTO villes (numero, libelle) VALUES ('   ', 'Sans numéro')"));
    executer(QStringLiteral("INSERT INTO villes (numero, libelle) VALUES ('56260', NULL)"));
    auto f = ouvrir(ModeListe::Communes);
    QStringList entrees;
    auto* liste = controle<QComboBox>(f.get(), "cboCommunes_0");
    for (int i = 0; i < liste->count(); ++i)
        entrees << liste->itemText(i);
    // The expected list shows the order by number: "2A004", "35047", "35238", "56260". The blank
    // number is left out, and the NULL name leaves "56260 - ".
    QCOMPARE(entrees, (QStringList{QStringLiteral("2A004 - Ajaccio"), QStringLiteral("35047 - Bruz"),
                                   QStringLiteral("35238 - Rennes"), QStringLiteral("56260 - ")}));
    // The hidden lists follow the visible one.
    auto* numeros = controle<QComboBox>(f.get(), "cboCommunes_1");
    auto* noms = controle<QComboBox>(f.get(), "cboCommunes_2");
    // cboCommunes_1 and cboCommunes_2 stay hidden. When index 1 (Bruz) is chosen in the visible
    // list, they show 35047 and Bruz.
    QVERIFY(numeros->isHidden() && noms->isHidden());
    liste->setCurrentIndex(1);
    QCOMPARE(numeros->currentText(), QStringLiteral("35047"));
    QCOMPARE(noms->currentText(), QStringLiteral("Bruz"));
}

void TestListeCommunes::communeDeLaFenetrePrincipale_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("choisie");
    // The lower-case "2a004" still selects "2A004 - Ajaccio", so the number match ignores case. A
    // name alone selects by name, and with neither nothing is selected.
    QTest::newRow("numéro et nom") << "2a004" << "Ajaccio" << "2A004 - Ajaccio";
    QTest::newRow("nom seul") << "" << "Bruz" << "35047 - Bruz";
    QTest::newRow("aucune") << "" << "" << "";
}

void TestListeCommunes::communeDeLaFenetrePrincipale()
{
    QFETCH(QString, numero);
    QFETCH(QString, nom);
    QFETCH(QString, choisie);
    remplir();
    auto f = ouvrir(ModeListe::Communes, numero, nom);
    QCOMPARE(controle<QComboBox>(f.get(), "cboCommunes_0")->currentText(), choisie);
}

// The SQL literal '35''2' stores the number 35'2. Because the window opens with that number and
// name already chosen, one click gives the report. Inside the formula's quotes the apostrophe is
// doubled, while the subtitle keeps it single.
void TestListeCommunes::numeroAvecApostrophe()
{
    // The number is one literal of the formula, whatever it holds.
    executer(QStringLiteral("INSERT INTO villes (numero, libelle) VALUES ('35''2', 'Piège')"));
    auto f = ouvrir(ModeListe::Communes, QStringLiteral("35'2"), QStringLiteral("Piège"));
    controle<QPushButton>(f.get(), "cmdAfficher")->click();
    QCOMPARE(m_rapports.size(), 1);
    QCOMPARE(m_rapports[0].formule, QStringLiteral("{villes.numero} startswith '35''2'"));
    QCOMPARE(m_rapports[0].sousTitre, QStringLiteral("Piège (35'2)"));
}

// Here remplir is skipped, so the villes table is empty. Opening the window gives one information
// message and disables each option, list and button. The control name passed to QVERIFY2 shows
// which one failed.
void TestListeCommunes::baseVide()
{
    auto f = ouvrir(ModeListe::Communes);
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Le rapport ne peut être affiché car, il n'existe aucune commune."));
    for (const char* nom : {"optCommune_0", "optCommune_1", "cboCommunes_0", "cboCommunes_1",
                            "cboCommunes_2", "cmdAfficher"})
        QVERIFY2(!controle(f.get(), nom)->isEnabled(), nom);
}

void TestListeCommunes::communesIllisibles()
{
    remplir();
    // The table is dropped through the second connection, so the window's read of the communes
    // fails. It shows one critical message that contains the database path with native separators,
    // leaves the list empty and disables the button.
    executer(QStringLiteral("DROP TABLE villes"));
    auto f = ouvrir(ModeListe::Communes);
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(Scripts::messages().derniere().texte.contains(QDir::toNativeSeparators(m_chemin)));
    QVERIFY(!controle(f.get(), "cmdAfficher")->isEnabled());
    QCOMPARE(controle<QComboBox>(f.get(), "cboCommunes_0")->count(), 0);
}

// Hands the caller a new instance of this test class, to be run as one of the test objects.
QObject* creerTestListeCommunes()
{
    return new TestListeCommunes;
}

#include "tst_listecommunes.moc"
