// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/contexte.h"
#include "pilote.h"
#include "soutien.h"
#include "common/partage.h"
#include "comparison/comparaison.h"
#include "comparison/documents.h"
#include "comparison/frmcomparaison.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "settings/parametres.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <unistd.h>
#include <memory>
#include <optional>

namespace {

// Text of the information message shown when a comparison runs to its end. Tests use it as an
// expected message, and textesEnCoursEntiers also uses it as the moment to take a snapshot.
const QString Termine = QStringLiteral("Comparaison terminée.");

// The result of the three plan files against the two plans of commune 35047.
QString documentAttendu()
{
    // Traced from init. Pass 1 takes the three .dwg files. 35AB1234x047.dwg matches plan
    // 350471234ab: 35 and 047 give the commune 35047, 1234 the number and AB the letters, with
    // case ignored. The other two files have no plan, so 3 are compared with 2 anomalies. Pass 2
    // takes only the two plans of 35047, since 352389999zz belongs to 35238. 350471234ab has its
    // file and 350473456gh has none, so 2 are compared with 1 anomaly.
    return QStringLiteral(
        "DEBUT COMPARAISON\n\n"
        "1 - Comparaison des plans existants par rapport aux plans traités\n\n"
        "Plan existant: 35cd5678x047.dwg --> aucun plan traité correspondant à ce plan existant.\n"
        "Plan existant: 35ef9012x047.dwg --> aucun plan traité correspondant à ce plan existant.\n\n"
        "--> 3 plan(s) existant(s) comparé(s)\n--> 2 anomalie(s) de comparaison\n\n"
        "2 - Comparaison des plans traités par rapport aux plans existants\n\n"
        "Plan traité: 350473456gh --> aucun plan existant trouvé correspondant à ce plan traité.\n\n"
        "--> 2 plan(s) traité(s) comparé(s)\n--> 1 anomalie(s) de comparaison\n\n"
        "FIN COMPARAISON");
}

// Exported and report files carry CR LF line ends, so their expected bytes are built from the
// on-screen text by turning each LF into CR LF. The text is taken by value, so the caller's string
// is left as it is.
QString avecCrLf(QString texte)
{
    return texte.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Keeps only the texts of the recorded messages, in order. A whole sequence of prompts can then be
// checked with one QCOMPARE, and a failure prints the full list.
QStringList textes(const QList<MessageAffiche>& messages)
{
    QStringList t;
    for (const MessageAffiche& m : messages)
        t << m.texte;
    return t;
}

} // namespace

using Preparation = std::function<void(QProgressBar*, frmComparaison*)>;
// These declarations let a std::function be stored in a QTest data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(Preparation)
Q_DECLARE_METATYPE(std::function<void()>)

class TestFenetre : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and before each data row. Each test therefore gets a fresh
    // temporary folder, database and settings file, and no state passes from one test to the next.
    void init();
    // Resets the context before the folder, so the database is closed before the folder holding it
    // is removed.
    void cleanup();

    void ouverture();
    void dossierParDefaut_data();
    void dossierParDefaut();
    void nombreFichiers_data();
    void nombreFichiers();
    void saisiesIgnorees();
    void communes();
    void lecturesEchouees();
    void clesIni();
    void comparaison();
    void annulation_data();
    void annulation();
    void textesEnCoursEntiers();
    void tropGrande_data();
    void tropGrande();
    void installe();
    void erreursDesPasses_data();
    void erreursDesPasses();
    void nomsParticuliers();
    void nomsNonUtf8();
    void recherche();
    void rechercheParEntree();
    void resultatLectureSeule();
    void impression();
    void exportation_data();
    void exportation();
    void exportationImpossible();
    void exportationSurFichierPropre_data();
    void exportationSurFichierPropre();
    void autreComparaison();

private:
    // Builds the window for the commune code chosen in the main window. The default is the commune
    // given two plans in init, and an empty string means no commune was chosen.
    std::unique_ptr<frmComparaison> fenetre(const QString& commune = QStringLiteral("35047"));
    // Creates each named file, empty, in the plans folder.
    void fichiers(const QStringList& noms);
    // Records a plan whose commune is the first five characters of its name.
    void plan(const QString& nom);
    template <typename T> T* controle(frmComparaison* f, const char* nom)
    {
        return Soutien::controle<T>(f, QString::fromLatin1(nom));
    }
    // Reads the names straight from the model of the list view "File1", in the order the window
    // put them.
    QStringList listeFichiers(frmComparaison* f);
    // Fails the caller if the compare button is disabled. The tests check the result right after
    // this call, so the comparison runs to its end inside click().
    void comparer(frmComparaison* f);
    // The seven widgets used to set up a comparison. Tests expect all of them disabled while the
    // result shows, and all enabled again back in the selection step.
    QList<QWidget*> controlesSelection(frmComparaison* f);

    // Temporary folder holding the database, the settings file, the plans folder and the
    // application folder; it is deleted, with all of these, in cleanup.
    std::unique_ptr<QTemporaryDir> m_dossier;
    // Context handed to every window: the open database and the paths of the base and settings
    // files.
    std::unique_ptr<Contexte> m_contexte;
    // Path of the folder holding the plan files, also written as the default comparison folder.
    QString m_plans;
    // Folder given as the application path. It holds no files, so falling back to it lists
    // nothing, and the report of a too large result is written there.
    QString m_application;
};

void TestFenetre::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_contexte = std::make_unique<Contexte>();
    // The database file is created, opened through the context and its path stored, so the windows
    // and the tests that reach the file directly use the same one.
    const QString base = m_dossier->filePath(QStringLiteral("planorama.mdb"));
    QVERIFY(BaseDonnees::creer(base));
    QVERIFY(m_contexte->base.ouvrir(base));
    m_contexte->config.cheminBase = base;
    m_contexte->config.cheminIni = m_dossier->filePath(QStringLiteral("planorama.ini"));

    // Two communes and three plans: two for 35047 and one for 35238. Tests use the third to check
    // that plans of another commune are left out.
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35047"), QStringLiteral("Bain-de-Bretagne")));
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
    plan(QStringLiteral("350471234ab"));
    plan(QStringLiteral("350473456gh"));
    plan(QStringLiteral("352389999zz"));

    m_plans = m_dossier->filePath(QStringLiteral("plans"));
    QVERIFY(QDir().mkpath(m_plans));
    // Three .dwg names in mixed case plus a .txt that the *.dwg type filters out. They are created
    // out of order, so the window's listing shows its own order.
    fichiers({QStringLiteral("35ef9012x047.dwg"), QStringLiteral("35AB1234x047.dwg"),
              QStringLiteral("35cd5678x047.dwg"), QStringLiteral("notes.txt")});
    // The folder and the file type are preset in the settings file, which the window reads when it
    // opens.
    Parametres parametres(m_contexte->config.cheminIni);
    QVERIFY(parametres.ecrire(Cle::DossierComparaison, m_plans));
    QVERIFY(parametres.ecrire(Cle::TypeComparaison, QStringLiteral("*.dwg")));

    m_application = m_dossier->filePath(QStringLiteral("application"));
    QVERIFY(QDir().mkpath(m_application));
    // installe changes the application path, and this line sets it back for every following test.
    Soutien::debutTest();
    DefinirCheminApplication(m_application);
}

void TestFenetre::cleanup()
{
    m_contexte.reset();
    m_dossier.reset();
    Soutien::finTest();
}

void TestFenetre::plan(const QString& nom)
{
    Plan p;
    p.nom = nom;
    // Example: 352389999zz gives the commune 35238.
    p.commune = nom.left(5);
    p.date = QDate(2024, 5, 2);
    p.verificateur = QStringLiteral("Martin");
    // Records a failure if the write does not report Reussie. The helper then returns, but its
    // caller carries on.
    QCOMPARE(m_contexte->base.enregistrerPlan(p).etat(), EtatEcriture::Reussie);
}

void TestFenetre::fichiers(const QStringList& noms)
{
    for (const QString& nom : noms) {
        QFile f(QDir(m_plans).filePath(nom));
        // QFile closes at the end of each loop step, leaving an empty file behind.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

std::unique_ptr<frmComparaison> TestFenetre::fenetre(const QString& commune)
{
    // The window is shown and activated so that key and focus tests (Return, Escape, typing) reach
    // its widgets.
    auto f = std::make_unique<frmComparaison>(*m_contexte, commune);
    f->show();
    f->activateWindow();
    // A window that is not reported active only gives a warning, so the test continues.
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("window not active");
    return f;
}

QStringList TestFenetre::listeFichiers(frmComparaison* f)
{
    QStringList noms;
    const QAbstractItemModel* modele = controle<QListView>(f, "File1")->model();
    for (int i = 0; i < modele->rowCount(); ++i)
        noms << modele->index(i, 0).data().toString();
    return noms;
}

void TestFenetre::comparer(frmComparaison* f)
{
    QPushButton* bouton = controle<QPushButton>(f, "cmdComparer");
    QVERIFY(bouton->isEnabled());
    bouton->click();
}

QList<QWidget*> TestFenetre::controlesSelection(frmComparaison* f)
{
    return {controle<QWidget>(f, "txtDossier"),    controle<QWidget>(f, "cmdParcourir"),
            controle<QWidget>(f, "File1"),         controle<QWidget>(f, "txtType"),
            controle<QWidget>(f, "cmdRafraichir"), controle<QWidget>(f, "cboCommunes"),
            controle<QWidget>(f, "cmdComparer")};
}

void TestFenetre::ouverture()
{
    auto f = fenetre();
    QCOMPARE(f->windowTitle(), QStringLiteral("Comparaison: plans existants <-> plans traités"));
    // The folder and type come from the settings written in init.
    QCOMPARE(controle<QLineEdit>(f.get(), "txtDossier")->text(), m_plans);
    QCOMPARE(controle<QLineEdit>(f.get(), "txtType")->text(), QStringLiteral("*.dwg"));
    // Only the three .dwg files appear, in name order rather than the creation order used in init;
    // notes.txt is filtered out by *.dwg.
    QCOMPARE(listeFichiers(f.get()),
             (QStringList{"35AB1234x047.dwg", "35cd5678x047.dwg", "35ef9012x047.dwg"}));
    QCOMPARE(controle<QLabel>(f.get(), "lblTotalFichiers")->text(), QStringLiteral("3 Fichiers"));
    QCOMPARE(controle<QComboBox>(f.get(), "cboCommunes")->currentText(),
             QStringLiteral("35047 - Bain-de-Bretagne"));
    // There is one entry per commune in the database, and the current one is the commune passed to
    // the window.
    QCOMPARE(controle<QComboBox>(f.get(), "cboCommunes")->count(), 2);
    const QAbstractItemModel* plans = controle<QListView>(f.get(), "lstEmprises")->model();
    // The two plans of 35047 are listed; 352389999zz, of the other commune, is not.
    QCOMPARE(plans->rowCount(), 2);
    QCOMPARE(plans->index(0, 0).data().toString(), QStringLiteral("350471234ab"));
    QCOMPARE(controle<QLabel>(f.get(), "lblEmprises")->text(),
             QStringLiteral("2 plans traités ont été trouvés sur la commune selectionnée."));
    QVERIFY(controle<QPushButton>(f.get(), "cmdComparer")->isEnabled());
    // The compare button is the default button in the selection step, so Enter starts a
    // comparison.
    QVERIFY(controle<QPushButton>(f.get(), "cmdComparer")->isDefault());
    QVERIFY(!controle<QWidget>(f.get(), "fraEnCours")->isVisible());
    QVERIFY(!controle<QWidget>(f.get(), "fraResultat")->isVisible());
    QCOMPARE(f->etat(), frmComparaison::Etat::Selection);
    // The pass labels carry the titles the result texts begin with.
    QCOMPARE(controle<QLabel>(f.get(), "lblMode_0")->text(),
             Comparaison::titrePasse(Comparaison::PlansExistants));
    QCOMPARE(controle<QLabel>(f.get(), "lblMode_1")->text(),
             Comparaison::titrePasse(Comparaison::PlansTraites));
    // Opening with valid data asks nothing of the user.
    QVERIFY(Scripts::messages().demandes().isEmpty());
}

void TestFenetre::dossierParDefaut_data()
{
    QTest::addColumn<QString>("valeur");
    // Both an empty setting and a folder that does not exist must fall back to the application
    // folder.
    QTest::newRow("vide") << QString();
    QTest::newRow("dossier absent") << QStringLiteral("/dossier/qui/n/existe/pas");
}

void TestFenetre::dossierParDefaut()
{
    QFETCH(QString, valeur);
    QVERIFY(Parametres(m_contexte->config.cheminIni).ecrire(Cle::DossierComparaison, valeur));
    auto f = fenetre();
    // CheminApplication() is the empty folder set in init. That gives no files, "0 Fichier" in the
    // singular and a disabled compare button.
    QCOMPARE(controle<QLineEdit>(f.get(), "txtDossier")->text(), CheminApplication());
    QVERIFY(listeFichiers(f.get()).isEmpty());
    QCOMPARE(controle<QLabel>(f.get(), "lblTotalFichiers")->text(), QStringLiteral("0 Fichier"));
    QVERIFY(!controle<QPushButton>(f.get(), "cmdComparer")->isEnabled());
}

void TestFenetre::nombreFichiers_data()
{
    QTest::addColumn<QString>("motif");
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<bool>("comparer");
    // Four files exist: three .dwg and notes.txt. The label uses the singular for 0 and 1, and the
    // compare button needs at least one file.
    QTest::newRow("aucun") << "*.xyz" << "0 Fichier" << false;
    QTest::newRow("un") << "notes.*" << "1 Fichier" << true;
    // The patterns are split on ';', trimmed, and matched with case ignored. 35ab*.DWG matches
    // 35AB1234x047.dwg and *.TXT matches notes.txt, giving 2.
    QTest::newRow("deux, deux motifs, casse ignorée") << "35ab*.DWG; *.TXT" << "2 Fichiers" << true;
    // *.* matches all four files, the .txt included.
    QTest::newRow("tous") << "*.*" << "4 Fichiers" << true;
}

void TestFenetre::nombreFichiers()
{
    QFETCH(QString, motif);
    QFETCH(QString, libelle);
    QFETCH(bool, comparer);
    auto f = fenetre();
    // Setting the text alone updates the count, with no focus change and no button press.
    controle<QLineEdit>(f.get(), "txtType")->setText(motif);
    QCOMPARE(controle<QLabel>(f.get(), "lblTotalFichiers")->text(), libelle);
    QCOMPARE(controle<QPushButton>(f.get(), "cmdComparer")->isEnabled(), comparer);
}

void TestFenetre::saisiesIgnorees()
{
    auto f = fenetre();
    const QStringList avant = listeFichiers(f.get());
    QLineEdit* dossier = controle<QLineEdit>(f.get(), "txtDossier");
    QLineEdit* type = controle<QLineEdit>(f.get(), "txtType");
    // A folder that does not exist leaves the previous list in place instead of emptying it.
    dossier->setText(QStringLiteral("/dossier/qui/n/existe/pas"));
    QCOMPARE(listeFichiers(f.get()), avant);
    // A type containing a slash, and then a blank type, are ignored in the same way.
    type->setText(QStringLiteral("sous/dossier"));
    QCOMPARE(listeFichiers(f.get()), avant);
    type->setText(QStringLiteral("   "));
    QCOMPARE(listeFichiers(f.get()), avant);
    // A new file shows once the list is read again.
    fichiers({QStringLiteral("35zz0000x047.DWG")});
    // Creating the file alone does not change the list yet.
    QCOMPARE(listeFichiers(f.get()), avant);
    controle<QPushButton>(f.get(), "cmdRafraichir")->click();
    // The upper-case .DWG extension still matches *.dwg, so the count goes from 3 to 4.
    QCOMPARE(listeFichiers(f.get()).size(), avant.size() + 1);
    QCOMPARE(controle<QLabel>(f.get(), "lblTotalFichiers")->text(), QStringLiteral("4 Fichiers"));
    // A typed folder that exists is listed (with spaces in its name).
    const QString autre = m_dossier->filePath(QStringLiteral("autres plans"));
    QVERIFY(QDir().mkpath(autre));
    // Spaces around the folder are trimmed before it is used. The new folder is empty, so the list
    // and the count go to zero.
    dossier->setText(QStringLiteral("  ") + autre + QStringLiteral(" "));
    QVERIFY(listeFichiers(f.get()).isEmpty());
    QCOMPARE(controle<QLabel>(f.get(), "lblTotalFichiers")->text(), QStringLiteral("0 Fichier"));
}

void TestFenetre::communes()
{
    // A plan of the next commune is not listed with this one.
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35048"), QStringLiteral("Bais")));
    // 350480000aa starts with 35048, so it belongs to that commune only.
    plan(QStringLiteral("350480000aa"));
    auto f = fenetre(QStringLiteral("35238"));
    QComboBox* liste = controle<QComboBox>(f.get(), "cboCommunes");
    QCOMPARE(liste->currentText(), QStringLiteral("35238 - Rennes"));
    QCOMPARE(controle<QLabel>(f.get(), "lblEmprises")->text(),
             QStringLiteral("1 plans traités ont été trouvés sur la commune selectionnée."));
    // There are now three communes, and the row counts below show their index order: 35047, then
    // 35048, then 35238.
    QCOMPARE(liste->count(), 3);
    // Index 0 is 35047 with its two plans; index 1 is 35048 with one.
    liste->setCurrentIndex(0);
    QCOMPARE(controle<QListView>(f.get(), "lstEmprises")->model()->rowCount(), 2);
    liste->setCurrentIndex(1);
    QCOMPARE(controle<QListView>(f.get(), "lstEmprises")->model()->rowCount(), 1);

    // No commune chosen in the main window: nothing chosen here.
    auto sans = fenetre(QString());
    // An empty commune code selects nothing: index -1, no plans, a zero count in the label and no
    // comparison.
    QCOMPARE(controle<QComboBox>(sans.get(), "cboCommunes")->currentIndex(), -1);
    QCOMPARE(controle<QListView>(sans.get(), "lstEmprises")->model()->rowCount(), 0);
    QCOMPARE(controle<QLabel>(sans.get(), "lblEmprises")->text(),
             QStringLiteral("0 plans traités ont été trouvés sur la commune selectionnée."));
    QVERIFY(!controle<QPushButton>(sans.get(), "cmdComparer")->isEnabled());
}

// A read that fails is shown, with the database named, and lists nothing.
void TestFenetre::lecturesEchouees()
{
    // Drops a table through a second SQLite connection to the same file, without the window
    // knowing. The handle lives in an inner block so that no copy of the connection is alive when
    // removeDatabase runs.
    const auto supprimerTable = [this](const char* table) {
        {
            QSqlDatabase autre = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("autre"));
            autre.setDatabaseName(m_contexte->config.cheminBase);
            QVERIFY(autre.open());
            QVERIFY(QSqlQuery(autre).exec(QStringLiteral("DROP TABLE ") + QLatin1String(table)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("autre"));
    };
    // The message names the base with native separators, so the expected ending is built the same
    // way.
    const QString base = QDir::toNativeSeparators(m_contexte->config.cheminBase);

    auto f = fenetre();
    // The plans table is removed after the window has loaded, so only the reload on a commune
    // change meets the failure.
    supprimerTable("plans");
    controle<QComboBox>(f.get(), "cboCommunes")->setCurrentIndex(1);
    // The failure is reported exactly once, with a critical icon.
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(Scripts::messages().derniere().texte.startsWith(QStringLiteral("Impossible de lire les plans")));
    QVERIFY(Scripts::messages().derniere().texte.endsWith(QStringLiteral("Base de données: ") + base));
    QCOMPARE(controle<QListView>(f.get(), "lstEmprises")->model()->rowCount(), 0);
    QVERIFY(!controle<QPushButton>(f.get(), "cmdComparer")->isEnabled());

    // Messages are cleared so that the next count covers only the new window.
    Scripts::messages().effacer();
    // Without this table, a new window fails while reading the commune list and leaves the combo
    // box empty.
    supprimerTable("villes");
    auto sansCommunes = fenetre();
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QVERIFY(Scripts::messages().derniere().texte.startsWith(
        QStringLiteral("Impossible de lire la liste des communes")));
    QCOMPARE(controle<QComboBox>(sansCommunes.get(), "cboCommunes")->count(), 0);
}

void TestFenetre::clesIni()
{
    auto f = fenetre();
    Parametres parametres(m_contexte->config.cheminIni);
    QLineEdit* type = controle<QLineEdit>(f.get(), "txtType");
    // The type field saves its value to the settings file when it loses focus. Focus is therefore
    // set on it first and then moved to the folder field.
    type->setFocus();
    type->setText(QStringLiteral(" *.dxf "));
    controle<QLineEdit>(f.get(), "txtDossier")->setFocus();
    // Spaces around the pattern are trimmed before it is saved.
    QCOMPARE(parametres.lire(Cle::TypeComparaison), QStringLiteral("*.dxf"));

    // A folder chosen in the browser goes to the field and the file; a cancel changes nothing.
    const QString autre = m_dossier->filePath(QStringLiteral("autre"));
    QVERIFY(QDir().mkpath(autre));
    // Queues the folder that the next browse dialog returns.
    Scripts::dialogues().ajouter(autre);
    controle<QPushButton>(f.get(), "cmdParcourir")->click();
    QCOMPARE(Scripts::dialogues().derniere().genre, cDlgCom::Demande::Dossier);
    QCOMPARE(Scripts::dialogues().derniere().titre,
             QStringLiteral("Sélectionnez le dossier dans lequel sont stockés les plans:"));
    QCOMPARE(controle<QLineEdit>(f.get(), "txtDossier")->text(), autre);
    QCOMPARE(parametres.lire(Cle::DossierComparaison), autre);
    // An empty answer is the cancel case: both the field and the stored folder must keep the
    // previous folder.
    Scripts::dialogues().ajouter(QString());
    controle<QPushButton>(f.get(), "cmdParcourir")->click();
    QCOMPARE(controle<QLineEdit>(f.get(), "txtDossier")->text(), autre);
    QCOMPARE(parametres.lire(Cle::DossierComparaison), autre);
}

void TestFenetre::comparaison()
{
    auto f = fenetre();
    // The height before comparing, kept to check that the window grows to make room for the result
    // frame.
    const int hauteurSelection = f->height();
    comparer(f.get());
    // Only the end message is shown, with an information icon.
    QCOMPARE(textes(Scripts::messages().demandes()), QStringList{Termine});
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
    QCOMPARE(controle<QPlainTextEdit>(f.get(), "txtResultat")->toPlainText(), documentAttendu());
    QCOMPARE(f->etat(), frmComparaison::Etat::Resultat);
    // The bar ends at 7000, the same value annulation waits for.
    QCOMPARE(controle<QProgressBar>(f.get(), "lblBarre")->value(), 7000);
    QCOMPARE(controle<QLabel>(f.get(), "lblTraitement")->text(),
             Comparaison::texteFinPasse(Comparaison::PlansTraites));
    // At the end, the label of the second pass is bold and the label of the first is not.
    QVERIFY(controle<QLabel>(f.get(), "lblMode_1")->font().bold());
    QVERIFY(!controle<QLabel>(f.get(), "lblMode_0")->font().bold());
    for (QWidget* c : controlesSelection(f.get()))
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(!controle<QWidget>(f.get(), "fraEnCours")->isVisible());
    QVERIFY(controle<QWidget>(f.get(), "fraResultat")->isVisible());
    QVERIFY(controle<QPushButton>(f.get(), "cmdAutreComparaison")->isDefault());
    // The window must be at least 100 pixels taller than in the selection step.
    QVERIFY(f->height() >= hauteurSelection + 100);
}

// The labels of the progress frame that do not show their whole text at the window's
// designed width: cut at the edge, or under another control.
QStringList textesCoupes(QWidget* cadre)
{
    QStringList coupes;
    // Every widget below the frame, at any depth, is a candidate for covering a label.
    const QList<QWidget*> autres = cadre->findChildren<QWidget*>();
    for (QLabel* etiquette : cadre->findChildren<QLabel*>()) {
        // Hidden or empty labels cannot be cut, so they are skipped.
        if (!etiquette->isVisibleTo(cadre) || etiquette->text().isEmpty())
            continue;
        const QRect zone = etiquette->contentsRect();
        const QFontMetrics mesures(etiquette->font());
        // Word-wrapped labels are measured wrapped to their own width, so only extra height
        // counts. Other labels are measured on one line, so extra width counts.
        const QRect besoin =
            etiquette->wordWrap()
                ? mesures.boundingRect(zone, Qt::TextWordWrap, etiquette->text())
                : mesures.boundingRect(etiquette->text());
        // A label whose geometry reaches past the frame's contents rectangle counts as cut.
        bool cache = !cadre->contentsRect().contains(etiquette->geometry());
        // Only visible non-label widgets with the same parent are checked, since their geometries
        // share one coordinate space; labels overlapping other labels are not counted.
        for (QWidget* autre : autres)
            if (autre != etiquette && !qobject_cast<QLabel*>(autre) && autre->isVisibleTo(cadre) &&
                autre->parentWidget() == etiquette->parentWidget() &&
                autre->geometry().intersects(etiquette->geometry()))
                cache = true;
        if (cache || besoin.width() > zone.width() || besoin.height() > zone.height())
            coupes << etiquette->objectName() + QStringLiteral(": ") + etiquette->text();
    }
    return coupes;
}

void TestFenetre::textesEnCoursEntiers()
{
    auto f = fenetre();
    // The window opens at its designed width, given in twips and converted at 15 twips per pixel.
    QCOMPARE(f->width(), frmComparaison::LargeurTwips / 15);
    QWidget* cadre = controle<QWidget>(f.get(), "fraEnCours");
    std::optional<QStringList> pendant;
    std::optional<QStringList> aLaFin;
    // The failure hook serves here as a probe that throws nothing. It runs during the passes while
    // the progress frame is shown, and only its first call takes a snapshot.
    f->definirPanne([&] {
        if (!pendant)
            pendant = textesCoupes(cadre);
    });
    // The message witness runs when the end message is shown. The frame is measured at that point,
    // while its labels hold their final texts.
    Scripts::messages().definirTemoin([&](const MessageAffiche& m) {
        if (m.texte == Termine)
            aLaFin = textesCoupes(cadre);
    });
    comparer(f.get());
    QCOMPARE(textes(Scripts::messages().demandes()), QStringList{Termine});
    // Both snapshots must have been taken; otherwise the checks below would read empty optionals.
    QVERIFY(pendant && aLaFin);
    // The list is joined into one string so that a failure prints every cut label.
    QCOMPARE(pendant->join(QLatin1Char('\n')), QString());
    // The end of the second pass: its label is the longest.
    QCOMPARE(aLaFin->join(QLatin1Char('\n')), QString());
    // After the end message, the progress frame is hidden again.
    QVERIFY(cadre->isHidden());
}

void TestFenetre::annulation_data()
{
    // Each row gives the action taken during the comparison, the messages expected in order,
    // whether the result stays empty and whether the window stays open.
    QTest::addColumn<Preparation>("preparation");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("annulee");
    QTest::addColumn<bool>("ouverte");
    // At the end of pass 1, the user asks to cancel: pass 2 finds the request first.
    QTest::newRow("oui en passe 2") << Preparation([](QProgressBar*, frmComparaison* f) {
        Scripts::messages().ajouter(Reponse::Oui);
        Soutien::controle<QPushButton>(f, QStringLiteral("cmdAnnuler"))->click();
    }) << QStringList{"Êtes-vous sûr(e) de vouloir annuler la comparaison ?"} << true << true;
    // Answering No declines the cancel, so the comparison goes on to its end message and a full
    // result.
    QTest::newRow("non") << Preparation([](QProgressBar*, frmComparaison* f) {
        Scripts::messages().ajouter(Reponse::Non);
        Soutien::controle<QPushButton>(f, QStringLiteral("cmdAnnuler"))->click();
    }) << QStringList{"Êtes-vous sûr(e) de vouloir annuler la comparaison ?", Termine} << false
                         << true;
    // Escape cancels without asking and closes the window; the close button below does the same.
    QTest::newRow("Échap") << Preparation([](QProgressBar*, frmComparaison* f) {
        QTest::keyClick(f, Qt::Key_Escape);
    }) << QStringList{} << true << false;
    QTest::newRow("Fermer") << Preparation([](QProgressBar*, frmComparaison* f) {
        Soutien::controle<QPushButton>(f, QStringLiteral("cmdFermer"))->click();
    }) << QStringList{} << true << false;
}

void TestFenetre::annulation()
{
    QFETCH(Preparation, preparation);
    QFETCH(QStringList, messages);
    QFETCH(bool, annulee);
    QFETCH(bool, ouverte);
    auto f = fenetre();
    QProgressBar* barre = controle<QProgressBar>(f.get(), "lblBarre");
    bool fait = false;
    // The action runs from the bar's valueChanged signal, inside the comparison. The flag makes it
    // run once even if 7000 is reported again.
    connect(barre, &QProgressBar::valueChanged, f.get(), [&](int valeur) {
        if (valeur == 7000 && !fait) {
            fait = true;
            preparation(barre, f.get());
        }
    });
    comparer(f.get());
    // Fails if the bar never reached 7000, meaning the action never ran.
    QVERIFY(fait);
    QCOMPARE(textes(Scripts::messages().demandes()), messages);
    QCOMPARE(controle<QPlainTextEdit>(f.get(), "txtResultat")->toPlainText().isEmpty(), annulee);
    QCOMPARE(f->isVisible(), ouverte);
    // A cancelled comparison returns to the selection step with its controls enabled again and the
    // compare button as default.
    if (annulee) {
        QCOMPARE(f->etat(), frmComparaison::Etat::Selection);
        for (QWidget* c : controlesSelection(f.get()))
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        QVERIFY(controle<QPushButton>(f.get(), "cmdComparer")->isDefault());
        QVERIFY(!controle<QWidget>(f.get(), "fraResultat")->isVisible());
    }
}

void TestFenetre::tropGrande_data()
{
    // Columns: the user's answers and the desktop results, each queued in order, the messages
    // expected, and whether the result is shown outside the window.
    QTest::addColumn<QList<Reponse>>("reponses");
    QTest::addColumn<QList<ResultatShell>>("shell");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("ailleurs");
    const QString question =
        QStringLiteral("Les données sont trop importantes pour être affichées correctement.\n"
                       "Désirez-vous ouvrir un éditeur de texte externe pour afficher celles-ci ?");
    // Yes, and the desktop opens the report: the window then only says where the data went.
    QTest::newRow("éditeur externe") << QList<Reponse>{Reponse::Oui}
                                     << QList<ResultatShell>{ResultatShell::Reussi}
                                     << QStringList{question, Termine} << true;
    // Yes, but no application opens text files. An extra message appears, and the window shows the
    // error text for each pass instead.
    QTest::newRow("aucune application")
        << QList<Reponse>{Reponse::Oui} << QList<ResultatShell>{ResultatShell::AucuneApplication}
        << QStringList{question,
                       "Aucune application associée avec le type de fichier texte (txt) pour "
                       "afficher les données.",
                       Termine}
        << false;
    // No: no desktop call is queued and no report is written.
    QTest::newRow("non") << QList<Reponse>{Reponse::Non} << QList<ResultatShell>{}
                         << QStringList{question, Termine} << false;
}

void TestFenetre::tropGrande()
{
    QFETCH(QList<Reponse>, reponses);
    QFETCH(QList<ResultatShell>, shell);
    QFETCH(QStringList, messages);
    QFETCH(bool, ailleurs);
    for (Reponse r : reponses)
        Scripts::messages().ajouter(r);
    for (ResultatShell r : shell)
        Scripts::shell().ajouter(r);
    auto f = fenetre();
    // A limit of 100 is below the length of the expected document, so each pass reports "données
    // trop importantes".
    f->definirTailleMaximale(100);
    comparer(f.get());
    QCOMPARE(textes(Scripts::messages().demandes()), messages);
    QCOMPARE(f->etat(), frmComparaison::Etat::Resultat);
    // The report is written in the application folder under a .rtf name.
    const QString rapport = QDir(m_application).filePath(QStringLiteral("rapport.rtf"));
    const QString resultat = controle<QPlainTextEdit>(f.get(), "txtResultat")->toPlainText();
    if (ailleurs) {
        QCOMPARE(resultat, QStringLiteral("Les données ont été affichées dans un éditeur de texte "
                                          "externe..."));
    } else {
        QCOMPARE(resultat, QStringLiteral(
                               "DEBUT COMPARAISON\n\n"
                               "1 - Comparaison des plans existants par rapport aux plans traités\n"
                               "-> Erreur lors de la comparaison: données trop importantes.\n\n"
                               "2 - Comparaison des plans traités par rapport aux plans existants\n"
                               "-> Erreur lors de la comparaison: données trop importantes.\n\n"
                               "FIN COMPARAISON"));
    }
    if (!shell.isEmpty()) {
        // The whole result, as plain text in the code page, and a line end.
        QFile fichier(rapport);
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        QCOMPARE(fichier.readAll(),
                 Documents::encoderTexte(avecCrLf(documentAttendu()) + QStringLiteral("\r\n")));
        // There is exactly one open request, and it targets the report file.
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(Scripts::shell().demandes().constFirst().verbe, VerbeShell::Ouvrir);
        QCOMPARE(Scripts::shell().demandes().constFirst().cible, rapport);
    } else {
        // After No, no report file is created.
        QVERIFY(!QFile::exists(rapport));
    }
}

// Installed (<prefix>/bin beside <prefix>/share/planorama), the default folder and
// "rapport.rtf" are the user's data folder, never the executable's.
void TestFenetre::installe()
{
    const QString racine = m_dossier->filePath(QStringLiteral("installation"));
    // Creates usr/bin beside usr/share/planorama, the layout described in the comment above for an
    // installed program.
    QVERIFY(QDir().mkpath(racine + QStringLiteral("/usr/bin")));
    QVERIFY(QDir().mkpath(racine + QStringLiteral("/usr/share/planorama")));
    const QString donnees = racine + QStringLiteral("/donnees/planorama/");
    QVERIFY(QDir().mkpath(donnees));
    // The current XDG_DATA_HOME, and whether it was set at all, are saved so the guard can restore
    // either case.
    const QByteArray ancien = qgetenv("XDG_DATA_HOME");
    const bool defini = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    // Points the user data home into the temporary folder, so the expected data folder is
    // donnees/planorama/ there, with a trailing slash.
    qputenv("XDG_DATA_HOME", QFile::encodeName(racine + QStringLiteral("/donnees")));
    DefinirCheminApplication(racine + QStringLiteral("/usr/bin"));
    // The guard restores the variable when the function returns, including after a failed check.
    const auto remettre = qScopeGuard([&] {
        if (defini)
            qputenv("XDG_DATA_HOME", ancien);
        else
            qunsetenv("XDG_DATA_HOME");
    });
    // With no folder saved, the field shows the data folder rather than the executable's.
    QVERIFY(Parametres(m_contexte->config.cheminIni).ecrire(Cle::DossierComparaison, QString()));
    auto sansDossier = fenetre();
    QCOMPARE(controle<QLineEdit>(sansDossier.get(), "txtDossier")->text(), donnees);
    // The first window is closed before the second one is made.
    sansDossier.reset();

    QVERIFY(Parametres(m_contexte->config.cheminIni).ecrire(Cle::DossierComparaison, m_plans));
    // A Yes to the too-large question and a successful open, so the report is written.
    Scripts::messages().ajouter(Reponse::Oui);
    Scripts::shell().ajouter(ResultatShell::Reussi);
    auto f = fenetre();
    f->definirTailleMaximale(100);
    comparer(f.get());
    QCOMPARE(Scripts::shell().demandes().size(), 1);
    // The report goes to the data folder, and the bin folder stays empty.
    QCOMPARE(Scripts::shell().demandes().constFirst().cible, donnees + QStringLiteral("rapport.rtf"));
    QVERIFY(QFile::exists(donnees + QStringLiteral("rapport.rtf")));
    QVERIFY(QDir(racine + QStringLiteral("/usr/bin")).isEmpty());
}

void TestFenetre::erreursDesPasses_data()
{
    // Columns: the hook thrown during the passes, the answers queued, the messages expected, and
    // the expected result text, which is empty when the comparison is abandoned.
    QTest::addColumn<std::function<void()>>("panne");
    QTest::addColumn<QList<Reponse>>("reponses");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("resultat");
    const QString question =
        QStringLiteral("Les données sont trop importantes pour être affichées correctement.\n"
                       "Désirez-vous ouvrir un éditeur de texte externe pour afficher celles-ci ?");
    // bad_alloc is expected to behave like the size limit in tropGrande, with the same question
    // and the same result texts.
    const auto memoire = std::function<void()>([] { throw std::bad_alloc(); });
    QTest::newRow("mémoire, éditeur externe")
        << memoire << QList<Reponse>{Reponse::Oui} << QStringList{question, Termine}
        << "Les données ont été affichées dans un éditeur de texte externe...";
    QTest::newRow("mémoire, non")
        << memoire << QList<Reponse>{Reponse::Non} << QStringList{question, Termine}
        << "DEBUT COMPARAISON\n\n"
           "1 - Comparaison des plans existants par rapport aux plans traités\n"
           "-> Erreur lors de la comparaison: données trop importantes.\n\n"
           "2 - Comparaison des plans traités par rapport aux plans existants\n"
           "-> Erreur lors de la comparaison: données trop importantes.\n\n"
           "FIN COMPARAISON";
    // Any other exception shows its what() text followed by the error number, and leaves no
    // result.
    QTest::newRow("autre erreur")
        << std::function<void()>([] { throw std::runtime_error("panne imprévue"); })
        << QList<Reponse>{} << QStringList{"panne imprévue\n[Erreur No: 51]"} << "";
}

// Memory running out in the passes asks whether to use an external editor (which then
// gets the whole result); any other error is shown with its number, and the window goes
// back to the selection.
void TestFenetre::erreursDesPasses()
{
    QFETCH(std::function<void()>, panne);
    QFETCH(QList<Reponse>, reponses);
    QFETCH(QStringList, messages);
    QFETCH(QString, resultat);
    for (Reponse r : reponses)
        Scripts::messages().ajouter(r);
    // The external-editor row is recognised by its result text, and only that row gets a
    // successful desktop answer.
    const bool ailleurs = resultat.startsWith(QStringLiteral("Les données"));
    if (ailleurs)
        Scripts::shell().ajouter(ResultatShell::Reussi);
    auto f = fenetre();
    // The hook throws from inside the passes.
    f->definirPanne(panne);
    comparer(f.get());
    QCOMPARE(textes(Scripts::messages().demandes()), messages);
    QCOMPARE(controle<QPlainTextEdit>(f.get(), "txtResultat")->toPlainText(), resultat);
    const QString rapport = QDir(m_application).filePath(QStringLiteral("rapport.rtf"));
    if (ailleurs) {
        QFile fichier(rapport);
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        // The report holds the full result even though the passes ran out of memory.
        QCOMPARE(fichier.readAll(),
                 Documents::encoderTexte(avecCrLf(documentAttendu()) + QStringLiteral("\r\n")));
    } else {
        QVERIFY(!QFile::exists(rapport));
    }
    // With no result, the window is back in the selection step; the last message is expected to
    // carry the information icon.
    if (resultat.isEmpty()) {
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(f->etat(), frmComparaison::Etat::Selection);
        for (QWidget* c : controlesSelection(f.get()))
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        QVERIFY(controle<QPushButton>(f.get(), "cmdComparer")->isDefault());
    } else {
        QCOMPARE(f->etat(), frmComparaison::Etat::Resultat);
    }
}

void TestFenetre::nomsParticuliers()
{
    // The first name has braces, angle brackets, an ampersand, an accent and Greek letters. The
    // second has the same key characters as 35AB1234x047.dwg: 35, ab, 1234 and 047.
    const QStringList noms = {QStringLiteral("plan {1} <é> & Ωμέγα.dwg"),
                              QStringLiteral("35ab1234 047 copie.dwg")};
    fichiers(noms);
    auto f = fenetre();
    // The unusual name appears in the list unchanged.
    QVERIFY(listeFichiers(f.get()).contains(noms.first()));
    comparer(f.get());
    const QString resultat = controle<QPlainTextEdit>(f.get(), "txtResultat")->toPlainText();
    // In the result the name is shown in lower case, Ω becoming ω, with no matching plan.
    QVERIFY(resultat.contains(QStringLiteral(
        "Plan existant: plan {1} <é> & ωμέγα.dwg --> aucun plan traité correspondant")));
    // Character 9 is not part of the key: a name differing only there matches the same plan.
    QVERIFY(!resultat.contains(QStringLiteral("copie")));
    // Five files are compared: the three from init and the two new ones.
    QVERIFY(resultat.contains(QStringLiteral("--> 5 plan(s) existant(s) comparé(s)")));
}

// Plan files named in Latin-1 are listed, counted and compared: the key is read from the
// name's bytes, the name shown with the replacement mark.
void TestFenetre::nomsNonUtf8()
{
    // Paths are built as bytes and the files made with open(2), so the exact bytes reach the file
    // system.
    const QByteArray dossier = QFile::encodeName(m_plans) + '/';
    // The first name carries the key 35, gh, 3456 and 047, with a non-UTF-8 byte at the ninth
    // position, which is not part of the key. The second name matches no plan.
    for (const QByteArray& nom : {QByteArray("35gh3456\xe9" "047.dwg"), QByteArray("\xe9t\xe9.dwg")}) {
        const int fd = ::open((dossier + nom).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    auto f = fenetre();
    // decodeName turns the bytes into the same QString the window lists for them.
    const QString ete = QFile::decodeName("\xe9t\xe9.dwg");
    QVERIFY(listeFichiers(f.get()).contains(QFile::decodeName("35gh3456\xe9" "047.dwg")));
    QVERIFY(listeFichiers(f.get()).contains(ete));
    // Five files: three from init and the two new .dwg files.
    QCOMPARE(controle<QLabel>(f.get(), "lblTotalFichiers")->text(), QStringLiteral("5 Fichiers"));
    comparer(f.get());
    const QString resultat = controle<QPlainTextEdit>(f.get(), "txtResultat")->toPlainText();
    // 350473456gh is now matched by the first new name, so pass 2 reports no anomaly.
    QVERIFY2(!resultat.contains(QStringLiteral("Plan traité: 350473456gh")), qPrintable(resultat));
    QVERIFY(resultat.contains(QStringLiteral("Plan existant: ") + ete +
                              QStringLiteral(" --> aucun plan traité correspondant")));
    // In pass 1, 35cd5678x047.dwg, 35ef9012x047.dwg and the second new name lack a plan, giving 3
    // anomalies out of 5.
    QVERIFY(resultat.contains(QStringLiteral("--> 5 plan(s) existant(s) comparé(s)\n"
                                             "--> 3 anomalie(s) de comparaison")));
    QVERIFY(resultat.contains(QStringLiteral("--> 2 plan(s) traité(s) comparé(s)\n"
                                             "--> 0 anomalie(s) de comparaison")));
}

void TestFenetre::recherche()
{
    auto f = fenetre();
    comparer(f.get());
    Scripts::messages().effacer();
    QPlainTextEdit* resultat = controle<QPlainTextEdit>(f.get(), "txtResultat");
    QLineEdit* recherche = controle<QLineEdit>(f.get(), "txtRecherche");
    QPushButton* rechercher = controle<QPushButton>(f.get(), "Boutons_3");
    // The position where the first hit is expected in the result.
    const qsizetype position = documentAttendu().indexOf(QStringLiteral("35cd5678"));

    // The search trims the field and ignores case: "  35CD5678 " finds and selects the lower-case
    // "35cd5678".
    recherche->setText(QStringLiteral("  35CD5678 "));
    rechercher->click();
    QCOMPARE(recherche->text(), QStringLiteral("35CD5678"));
    QCOMPARE(resultat->textCursor().selectionStart(), position);
    QCOMPARE(resultat->textCursor().selectedText(), QStringLiteral("35cd5678"));
    QVERIFY(Scripts::messages().demandes().isEmpty());

    // There is no second hit, so a message says so.
    rechercher->click();
    QCOMPARE(textes(Scripts::messages().demandes()),
             QStringList{"Aucun texte supplémentaire recherché n'a été trouvé."});
    // The next click starts again from the top and selects the same hit, with no further message.
    rechercher->click();
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(resultat->textCursor().selectionStart(), position);
    QCOMPARE(resultat->textCursor().selectedText(), QStringLiteral("35cd5678"));

    // A word that is nowhere, then an empty field.
    recherche->setText(QStringLiteral("introuvable"));
    // Changing the text puts the cursor back at the start with no selection.
    QCOMPARE(resultat->textCursor().selectionStart(), 0);
    QVERIFY(!resultat->textCursor().hasSelection());
    rechercher->click();
    QCOMPARE(Scripts::messages().derniere().texte, QStringLiteral("Aucun texte recherché n'a été trouvé."));
    recherche->setText(QStringLiteral("   "));
    // A blank field brings a request for text, and the field is emptied.
    rechercher->click();
    QCOMPARE(Scripts::messages().derniere().texte, QStringLiteral("Saisissez un texte à rechercher."));
    QVERIFY(recherche->text().isEmpty());

    // Each "plan existant:" is found in turn.
    recherche->setText(QStringLiteral("plan existant:"));
    // The text appears twice in the result, as "Plan existant:"; the second click moves past the
    // first hit.
    rechercher->click();
    const int premier = resultat->textCursor().selectionStart();
    rechercher->click();
    QVERIFY(resultat->textCursor().selectionStart() > premier);
    QCOMPARE(resultat->textCursor().selectedText().toLower(), QStringLiteral("plan existant:"));
}

void TestFenetre::rechercheParEntree()
{
    auto f = fenetre();
    comparer(f.get());
    Scripts::messages().effacer();
    QLineEdit* recherche = controle<QLineEdit>(f.get(), "txtRecherche");
    // Focus must be in the search field for Return to reach it.
    recherche->setFocus();
    recherche->setText(QStringLiteral("350473456gh"));
    QTest::keyClick(recherche, Qt::Key_Return);
    // The search ran; "Autre Comparaison", the default button, did not.
    QCOMPARE(f->etat(), frmComparaison::Etat::Resultat);
    QCOMPARE(controle<QPlainTextEdit>(f.get(), "txtResultat")->textCursor().selectedText(),
             QStringLiteral("350473456gh"));
    // No message is shown, since the search found its text.
    QVERIFY(Scripts::messages().demandes().isEmpty());
}

// A hit found and the focus in the result: typing changes nothing, Enter neither (nor does
// it press "Autre Comparaison"); the hit can still be selected and copied.
void TestFenetre::resultatLectureSeule()
{
    auto f = fenetre();
    comparer(f.get());
    Scripts::messages().effacer();
    QPlainTextEdit* resultat = controle<QPlainTextEdit>(f.get(), "txtResultat");
    controle<QLineEdit>(f.get(), "txtRecherche")->setText(QStringLiteral("35cd5678"));
    controle<QPushButton>(f.get(), "Boutons_3")->click();
    // A found hit moves the focus into the result.
    QVERIFY(resultat->hasFocus());
    // Return, typed letters and Delete must leave both the text and the step unchanged.
    QTest::keyClick(resultat, Qt::Key_Return);
    QTest::keyClicks(resultat, QStringLiteral("xyz"));
    QTest::keyClick(resultat, Qt::Key_Delete);
    QCOMPARE(resultat->toPlainText(), documentAttendu());
    QCOMPARE(f->etat(), frmComparaison::Etat::Resultat);
    // Home then Shift+End selects the first line, which is then copied to the system clipboard.
    QTest::keyClick(resultat, Qt::Key_Home);
    QTest::keyClick(resultat, Qt::Key_End, Qt::ShiftModifier);
    QVERIFY(resultat->textCursor().hasSelection());
    resultat->copy();
    QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());
    QVERIFY(Scripts::messages().demandes().isEmpty());
}

void TestFenetre::impression()
{
    auto f = fenetre();
    comparer(f.get());
    // Boutons_1 prints. The text sent is the result, a blank line, and the closing line from
    // Documents.
    controle<QPushButton>(f.get(), "Boutons_1")->click();
    QCOMPARE(Scripts::textesImprimes(),
             QStringList{documentAttendu() + QStringLiteral("\n\n") + Documents::ligneFinale()});
    // Queues the answer of the printer set-up dialog opened by Boutons_0.
    Scripts::impression().ajouter({true, 0, 0, QStringLiteral("atelier")});
    controle<QPushButton>(f.get(), "Boutons_0")->click();
    QCOMPARE(Scripts::nombreImpressions(Impression::Demande::Configuration), 1);
    // The result then goes to the printer chosen in the set-up.
    QCOMPARE(Scripts::impression().demandes().constFirst().imprimante, QString());
    controle<QPushButton>(f.get(), "Boutons_1")->click();
    QCOMPARE(Scripts::textesImprimes().size(), 2);
    // The second print goes to the printer chosen in the set-up.
    QCOMPARE(Scripts::impression().derniere().imprimante, QStringLiteral("atelier"));
}

void TestFenetre::exportation_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<Documents::Format>("format");
    QTest::addColumn<Reponse>("ouvrir");
    QTest::addColumn<ResultatShell>("shell");
    QTest::addColumn<QString>("message");
    // An upper-case .TXT still gives plain text.
    QTest::newRow("texte, ouvert") << "resultat.TXT" << Documents::Format::Texte << Reponse::Oui
                                   << ResultatShell::Reussi << QString();
    // Answering No to opening means no desktop call, and the accented file name is written as
    // given.
    QTest::newRow("rtf, pas ouvert") << "résultat.rtf" << Documents::Format::Rtf << Reponse::Non
                                     << ResultatShell::Reussi << QString();
    QTest::newRow("html") << "resultat.html" << Documents::Format::Html << Reponse::Oui
                          << ResultatShell::Reussi << QString();
    // A .doc name is written as HTML, and a failed open adds a message naming the extension.
    QTest::newRow("doc, aucune application")
        << "resultat.doc" << Documents::Format::Html << Reponse::Oui
        << ResultatShell::AucuneApplication
        << "Aucune application associée avec le type [doc] du fichier créé.";
}

void TestFenetre::exportation()
{
    QFETCH(QString, nom);
    QFETCH(Documents::Format, format);
    QFETCH(Reponse, ouvrir);
    QFETCH(ResultatShell, shell);
    QFETCH(QString, message);
    auto f = fenetre();
    comparer(f.get());
    Scripts::messages().effacer();
    const QString chemin = m_dossier->filePath(nom);
    // The save dialog will return this path; the answer to the open question comes next.
    Scripts::dialogues().ajouter(chemin);
    Scripts::messages().ajouter(ouvrir);
    // The file is handed to the desktop only when the user asks for it.
    if (ouvrir == Reponse::Oui)
        Scripts::shell().ajouter(shell);
    controle<QPushButton>(f.get(), "Boutons_2")->click();

    const cDlgCom::Demande demande = Scripts::dialogues().derniere();
    // The save dialog is opened with three filters, txt as the default extension and no proposed
    // name.
    QCOMPARE(demande.genre, cDlgCom::Demande::Enregistrer);
    QCOMPARE(demande.titre, QStringLiteral("Exporter..."));
    QCOMPARE(demande.filtres, (QStringList{"Fichier TEXTE (*.txt)", "Fichier RTF (*.rtf)",
                                           "Fichier HTML (*.htm)"}));
    QCOMPARE(demande.extensionDefaut, QStringLiteral("txt"));
    QVERIFY(demande.nomPropose.isEmpty());

    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    // The file holds the result with CR LF line ends, built in the expected format.
    QCOMPARE(fichier.readAll(), Documents::construire(format, avecCrLf(documentAttendu())));
    // The open question always comes first, and a failed open adds its own message.
    QStringList attendus{"Désirez-vous ouvrir le fichier créé ?"};
    if (!message.isEmpty())
        attendus << message;
    QCOMPARE(textes(Scripts::messages().demandes()), attendus);
    if (ouvrir == Reponse::Oui) {
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(Scripts::shell().demandes().constFirst().cible, chemin);
    } else {
        QVERIFY(Scripts::shell().demandes().isEmpty());
    }
}

void TestFenetre::exportationImpossible()
{
    auto f = fenetre();
    comparer(f.get());
    Scripts::messages().effacer();
    // Cancelled: nothing at all.
    Scripts::dialogues().ajouter(QString());
    controle<QPushButton>(f.get(), "Boutons_2")->click();
    QVERIFY(Scripts::messages().demandes().isEmpty());
    // A folder that is not there: the error, no question, no file.
    const QString chemin = m_dossier->filePath(QStringLiteral("absent/resultat.txt"));
    // The chosen folder does not exist, so writing fails.
    Scripts::dialogues().ajouter(chemin);
    controle<QPushButton>(f.get(), "Boutons_2")->click();
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    // A critical message names the path with native separators; no file is created and nothing is
    // opened.
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(Scripts::messages().derniere().texte.startsWith(
        QStringLiteral("Le fichier [%1] n'a pas pu être écrit.").arg(QDir::toNativeSeparators(chemin))));
    QVERIFY(!QFile::exists(chemin));
    QVERIFY(Scripts::shell().demandes().isEmpty());
}

void TestFenetre::exportationSurFichierPropre_data()
{
    QTest::addColumn<QString>("cible"); // in the temporary folder
    QTest::addColumn<QString>("propre");
    QTest::addColumn<QString>("raison");
    // The reason shown for every path that leads to the database file.
    const QString base = "c'est la base de données du programme, en cours d'utilisation.";
    // The rows reach the database directly, through "..", through a link, through a linked folder
    // with "..", and through a relative link inside a linked folder; the last row targets the
    // settings file.
    QTest::newRow("la base") << "planorama.mdb" << "planorama.mdb" << base;
    QTest::newRow("la base par ..") << "plans/../planorama.mdb" << "planorama.mdb" << base;
    QTest::newRow("un lien vers la base") << "lien.htm" << "planorama.mdb" << base;
    // "partage" leads to "autre/profond": the system reads "partage/.." as "autre".
    QTest::newRow("un dossier lié puis ..") << "partage/../planorama.mdb" << "planorama.mdb" << base;
    QTest::newRow("un lien relatif dans un dossier lié") << "partage/x.htm" << "planorama.mdb" << base;
    QTest::newRow("le fichier de paramètres") << "planorama.ini" << "planorama.ini"
                                              << "c'est le fichier de paramètres du programme, "
                                                 "en cours d'utilisation.";
}

// "Sauvegarder" onto one of the program's files in use: refused before anything is
// written, whatever the path chosen.
void TestFenetre::exportationSurFichierPropre()
{
    QFETCH(QString, cible);
    QFETCH(QString, propre);
    QFETCH(QString, raison);
    // lien.htm is a symbolic link to the database.
    QVERIFY(QFile::link(m_contexte->config.cheminBase, m_dossier->filePath(QStringLiteral("lien.htm"))));
    QVERIFY(QDir(m_dossier->path()).mkpath(QStringLiteral("autre/profond")));
    // partage is a link to the folder autre/profond.
    QVERIFY(QFile::link(m_dossier->filePath(QStringLiteral("autre/profond")),
                        m_dossier->filePath(QStringLiteral("partage"))));
    // x.htm, reached as partage/x.htm, is a relative link "../planorama.mdb" inside that folder.
    QVERIFY(::symlink("../planorama.mdb",
                      QFile::encodeName(m_dossier->filePath(QStringLiteral("autre/profond/x.htm"))).constData()) == 0);
    // The bytes of the protected file are saved, to check afterwards that nothing was written to
    // it.
    const QString fichierPropre = m_dossier->filePath(propre);
    QFile avant(fichierPropre);
    QVERIFY(avant.open(QIODevice::ReadOnly));
    const QByteArray contenu = avant.readAll();
    avant.close();

    auto f = fenetre();
    comparer(f.get());
    Scripts::messages().effacer();
    const QString chemin = m_dossier->filePath(cible);
    Scripts::dialogues().ajouter(chemin);
    controle<QPushButton>(f.get(), "Boutons_2")->click();

    // Exactly one message, naming the chosen path and the reason, and no question about opening.
    QCOMPARE(textes(Scripts::messages().demandes()),
             QStringList{QStringLiteral("Le fichier %1 ne peut pas être remplacé: %2")
                             .arg(QDir::toNativeSeparators(chemin), raison)});
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QVERIFY(avant.open(QIODevice::ReadOnly));
    // The contents are unchanged, the link is still a link, and nothing was opened.
    QCOMPARE(avant.readAll(), contenu);
    QVERIFY(QFileInfo(m_dossier->filePath(QStringLiteral("lien.htm"))).isSymLink());
    QVERIFY(Scripts::shell().demandes().isEmpty());
}

void TestFenetre::autreComparaison()
{
    auto f = fenetre();
    comparer(f.get());
    controle<QLineEdit>(f.get(), "txtRecherche")->setText(QStringLiteral("plan"));
    // Going back to selection clears both the result and the search text.
    controle<QPushButton>(f.get(), "cmdAutreComparaison")->click();
    QCOMPARE(f->etat(), frmComparaison::Etat::Selection);
    QVERIFY(controle<QPlainTextEdit>(f.get(), "txtResultat")->toPlainText().isEmpty());
    QVERIFY(controle<QLineEdit>(f.get(), "txtRecherche")->text().isEmpty());
    for (QWidget* c : controlesSelection(f.get()))
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    QVERIFY(controle<QPushButton>(f.get(), "cmdComparer")->isDefault());
    QVERIFY(!controle<QWidget>(f.get(), "fraResultat")->isVisible());
    // And the same comparison again.
    Scripts::messages().effacer();
    // The same comparison can run again and produces the same document.
    comparer(f.get());
    QCOMPARE(controle<QPlainTextEdit>(f.get(), "txtResultat")->toPlainText(), documentAttendu());
}

#include "tst_frmcomparaison.moc"

// Runs every test of the class with the given command-line arguments and returns QTest::qExec's
// result, which is 0 when all tests pass.
int lancerTestFenetre(int argc, char** argv)
{
    TestFenetre test;
    return QTest::qExec(&test, argc, argv);
}
