// SPDX-License-Identifier: GPL-3.0-or-later
// The import of the official list, driven from the register as the user does.
#include "soutien.h"
#include "pilote.h"

#include "about/frmapropos.h"
#include "common/contexte.h"
#include "common/modal.h"
#include "common/partage.h"
#include "communes/frmcommunes.h"
#include "communes/frmimportcommunes.h"
#include "platform/dlgcom.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QMap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The sample list under PLANORAMA_FIXTURES; it is read in init and passed to the windows as their
// file name.
const QString Extrait = QStringLiteral(PLANORAMA_FIXTURES "/communes/v_commune_extrait.csv");

// Text of the QLabel with that object name.
QString texte(const QWidget* fenetre, const char* nom)
{
    return Soutien::controle<QLabel>(fenetre, QLatin1String(nom))->text();
}

// Matches the code followed by " : ", so "35" finds "35 : 3 communes" and not a line for "350";
// nullptr when no line matches.
QListWidgetItem* departement(const QWidget* fenetre, const QString& code)
{
    auto* liste = Soutien::controle<QListWidget>(fenetre, QStringLiteral("lstDepartements"));
    for (int i = 0; i < liste->count(); ++i)
        if (liste->item(i)->text().startsWith(code + QStringLiteral(" : ")))
            return liste->item(i);
    return nullptr;
}

// Texts of the ticked lines in list order, e.g. {"35 : 3 communes"} when only 35 is ticked.
QStringList coches(const QWidget* fenetre)
{
    auto* liste = Soutien::controle<QListWidget>(fenetre, QStringLiteral("lstDepartements"));
    QStringList c;
    for (int i = 0; i < liste->count(); ++i)
        if (liste->item(i)->checkState() == Qt::Checked)
            c << liste->item(i)->text();
    return c;
}

} // namespace

// Tests frmImportCommunes both on its own and opened from the register, over a fresh base holding
// two communes, with the sample list read into m_liste.
class TestFrmImportCommunes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void apercuEtImport();
    void depuisLeRegistre_data();
    void depuisLeRegistre();
    void baseFermee();
    void milliersEtCodage();
    void touches();
    void touchesAcces();

private:
    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<Contexte> m_contexte;
    ListeOfficielle m_liste;
};

void TestFrmImportCommunes::init()
{
    Soutien::debutTest();
    m_dossier = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dossier->isValid());
    m_contexte = std::make_unique<Contexte>();
    const QString chemin = m_dossier->filePath(QStringLiteral("planorama.mdb"));
    QVERIFY(BaseDonnees::creer(chemin));
    QVERIFY(m_contexte->base.ouvrir(chemin));
    // 35238 is stored under the list's name and 35001 under another, so the preview has one
    // commune of each kind.
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35238"), QStringLiteral("Rennes")));
    QVERIFY(m_contexte->base.ajouterCommune(QStringLiteral("35001"),
                                            QStringLiteral("Acigné-le-Vieux")));
    QVERIFY(m_liste.lire(Extrait));
}

void TestFrmImportCommunes::cleanup()
{
    // Removes the handler a test installed, whose lambda holds that test's locals by reference, so
    // later dialogs are not sent to it.
    Modal::definirGestionnaire({});
    m_contexte.reset();
    m_dossier.reset();
    Soutien::finTest();
}

void TestFrmImportCommunes::apercuEtImport()
{
    // The last argument is the main window's commune, 35238, which ticks département 35 when the
    // window opens.
    frmImportCommunes fenetre(*m_contexte, m_liste, Extrait, QStringLiteral("35238"));
    QSignalSpy ajouts(&fenetre, &frmImportCommunes::communeAjoutee);
    auto* importer = Soutien::bouton(&fenetre, QStringLiteral("cmdImporter"));

    // The main window's commune gives the département ticked at first.
    QCOMPARE(coches(&fenetre), QStringList{QStringLiteral("35 : 3 communes")});
    QCOMPARE(departement(&fenetre, QStringLiteral("01"))->text(), QStringLiteral("01 : 2 communes"));
    // Of the three communes in 35, 35238 has the same name and 35001 another name, which leaves
    // one to add.
    QCOMPARE(texte(&fenetre, "lblAjouts"), QStringLiteral("1 commune sera ajoutée."));
    QCOMPARE(texte(&fenetre, "lblMemeNom"),
             QStringLiteral("1 commune est déjà enregistrée sous le même nom."));
    QCOMPARE(texte(&fenetre, "lblAutreNom"),
             QStringLiteral("1 commune est enregistrée sous le même numéro avec un autre nom; le "
                            "nom enregistré est gardé:"));
    auto* autreNom = Soutien::controle<QListView>(&fenetre, QStringLiteral("lstAutreNom"));
    QCOMPARE(autreNom->model()->index(0, 0).data().toString(),
             QStringLiteral("35001: « Acigné-le-Vieux » gardé (« Acigné » dans la liste)"));
    QCOMPARE(texte(&fenetre, "lblEcartees"), QStringLiteral("3 lignes du fichier sont écartées:"));
    auto* ecartees = Soutien::controle<QListView>(&fenetre, QStringLiteral("lstEcartees"));
    QCOMPARE(ecartees->model()->index(1, 0).data().toString(),
             QStringLiteral("Ligne 11: guillemet non fermé"));

    // Ticking 01 adds its two communes: 1 + 2 = 3.
    departement(&fenetre, QStringLiteral("01"))->setCheckState(Qt::Checked);
    QCOMPARE(texte(&fenetre, "lblAjouts"), QStringLiteral("3 communes seront ajoutées."));
    // chkDeleguees brings in 01's two delegated or associated communes, but one of them carries a
    // number already in the list: 3 + 2 - 1 = 4.
    QTest::mouseClick(Soutien::controle<QCheckBox>(&fenetre, QStringLiteral("chkDeleguees")),
                      Qt::LeftButton);
    QCOMPARE(departement(&fenetre, QStringLiteral("01"))->text(),
             QStringLiteral("01 : 2 communes et 2 déléguées ou associées"));
    QCOMPARE(texte(&fenetre, "lblAjouts"), QStringLiteral("4 communes seront ajoutées."));
    QCOMPARE(texte(&fenetre, "lblDoublons"),
             QStringLiteral("1 commune porte le numéro d'une autre commune de la liste: elle "
                            "n'est pas ajoutée."));
    QVERIFY(m_contexte->base.communes()->size() == 2); // nothing written before Importer

    Soutien::cliquer(&fenetre, QStringLiteral("cmdImporter"));
    QVERIFY(Scripts::messages().demandes().isEmpty());
    // One signal per added commune; the second carries 01015, Arboys en Bugey.
    QCOMPARE(ajouts.size(), 4);
    QCOMPARE(ajouts.at(1).at(0).toString(), QStringLiteral("01015"));
    QCOMPARE(ajouts.at(1).at(1).toString(), QStringLiteral("Arboys en Bugey"));
    QCOMPARE(texte(&fenetre, "lblResultat"), QStringLiteral("4 communes ont été ajoutées."));
    QCOMPARE(Soutien::controle<QProgressBar>(&fenetre, QStringLiteral("barProgression"))->value(), 4);
    const QList<Commune> communes = m_contexte->base.communes().valeur();
    QCOMPARE(communes.size(), 6);
    // The import keeps the stored name of 35001.
    QCOMPARE(m_contexte->base.communeParNumero(QStringLiteral("35001"))->libelle,
             QStringLiteral("Acigné-le-Vieux"));
    // The quotes and the comma inside the field are kept in the stored name.
    QCOMPARE(m_contexte->base.communeParNumero(QStringLiteral("35239"))->libelle,
             QStringLiteral("Le Rheu, \"près de Rennes\""));
    // Done: the same choice has nothing left to add.
    QCOMPARE(texte(&fenetre, "lblAjouts"), QStringLiteral("Aucune commune à ajouter."));
    // 5 = 1 before + 4 just added; with nothing left to add, Importer is disabled.
    QCOMPARE(texte(&fenetre, "lblMemeNom"),
             QStringLiteral("5 communes sont déjà enregistrées sous le même nom."));
    QVERIFY(!importer->isEnabled());

    Soutien::cliquer(&fenetre, QStringLiteral("cmdToutDecocher"));
    QVERIFY(coches(&fenetre).isEmpty());
    // The result spoke of the choice before.
    QCOMPARE(texte(&fenetre, "lblResultat"), QString());
    Soutien::cliquer(&fenetre, QStringLiteral("cmdToutCocher"));
    // All six départements ticked; the count covers only the communes still missing from the base.
    QCOMPARE(coches(&fenetre).size(), 6);
    QCOMPARE(texte(&fenetre, "lblAjouts"), QStringLiteral("4 communes seront ajoutées."));
}

void TestFrmImportCommunes::depuisLeRegistre_data()
{
    QTest::addColumn<QByteArray>("contenu"); // empty: the fixture
    QTest::addColumn<QString>("message");    // empty: the import window opens
    QTest::newRow("liste officielle") << QByteArray() << QString();
    QTest::newRow("une autre liste")
        << QByteArray("nom;prenom\nDupont;Jean\n")
        << QStringLiteral("Le fichier n'est pas une liste de communes: les colonnes COM et "
                          "LIBELLE manquent dans sa ligne de titres.");
}

// Opens the import from frmCommunes as a user does: the file dialog's answer is queued, and the
// import window goes to a Modal handler.
void TestFrmImportCommunes::depuisLeRegistre()
{
    QFETCH(QByteArray, contenu);
    QFETCH(QString, message);
    QString fichier = Extrait;
    if (!contenu.isEmpty()) {
        // Other content is written to autre.csv in the temporary folder.
        fichier = m_dossier->filePath(QStringLiteral("autre.csv"));
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(contenu) == contenu.size());
    }

    frmCommunes registre(*m_contexte);
    // The commune is given in lower case, and the handler below still expects 2A to be ticked.
    registre.definirCommuneCourante(QStringLiteral("2a004"));
    QSignalSpy ajouts(&registre, &frmCommunes::communeAjoutee);
    QStringList ouvertes;
    // Each modal dialog goes to this handler. It records the class, checks the ticks, presses
    // Importer then Fermer and returns the dialog's result.
    Modal::definirGestionnaire([&](QDialog& d) {
        ouvertes << QString::fromLatin1(d.metaObject()->className());
        Soutien::verifier(coches(&d) == QStringList{QStringLiteral("2A : 1 commune")},
                          "the main window's département ticked");
        Soutien::cliquer(&d, QStringLiteral("cmdImporter"));
        Soutien::cliquer(&d, QStringLiteral("cmdFermer"));
        return d.result();
    });

    // Queues the file name the open dialog will return.
    Scripts::dialogues().ajouter(fichier);
    Soutien::cliquer(&registre, QStringLiteral("cmdImporter"));
    QCOMPARE(Scripts::dialogues().derniere().genre, cDlgCom::Demande::Ouvrir);
    // A file without COM and LIBELLE stops before any window opens, with one message joining the
    // native path and the reason.
    if (!message.isEmpty()) {
        QVERIFY(ouvertes.isEmpty());
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Impossible d'importer le fichier %1.\n")
                         .arg(QDir::toNativeSeparators(fichier)) + message);
        QCOMPARE(ajouts.size(), 0);
        return;
    }
    QCOMPARE(ouvertes, QStringList{QStringLiteral("frmImportCommunes")});
    // Passed on as an addition by hand, and the register shows it.
    QCOMPARE(ajouts.size(), 1);
    QCOMPARE(ajouts.first().at(0).toString(), QStringLiteral("2A004"));
    QCOMPARE(ajouts.first().at(1).toString(), QStringLiteral("Ajaccio"));
    QCOMPARE(registre.nombreCommunes(), 3);

    // A cancelled dialog does nothing.
    Scripts::dialogues().ajouter(QString());
    Soutien::cliquer(&registre, QStringLiteral("cmdImporter"));
    QCOMPARE(ouvertes.size(), 1);
}

void TestFrmImportCommunes::baseFermee()
{
    // With no main-window commune nothing is ticked, and Importer stays disabled until a
    // département is ticked.
    frmImportCommunes fenetre(*m_contexte, m_liste, Extrait, QString());
    QSignalSpy ajouts(&fenetre, &frmImportCommunes::communeAjoutee);
    QVERIFY(coches(&fenetre).isEmpty());
    QVERIFY(!Soutien::bouton(&fenetre, QStringLiteral("cmdImporter"))->isEnabled());
    departement(&fenetre, QStringLiteral("971"))->setCheckState(Qt::Checked);
    // Closed after ticking 971, so the failure comes at the write.
    m_contexte->base.fermer();
    Soutien::cliquer(&fenetre, QStringLiteral("cmdImporter"));
    QCOMPARE(Scripts::messages().demandes().size(), 1);
    QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
    QCOMPARE(Scripts::messages().derniere().texte,
             QStringLiteral("Impossible d'importer les communes.\nImpossible d'ajouter les "
                            "communes: la base de données n'est pas ouverte."));
    QCOMPARE(ajouts.size(), 0);
    // Nothing was added, so the preview still counts one commune for 971.
    QCOMPARE(texte(&fenetre, "lblAjouts"), QStringLiteral("1 commune sera ajoutée."));
}

// A département of 1,234 communes saved by a spreadsheet of Windows: its counts with the
// thousands separator, and the window says how the file was read.
void TestFrmImportCommunes::milliersEtCodage()
{
    // Lines end in CR LF; numbers run from 350001 to 351234, i.e. "35" followed by i padded to
    // four digits, so i = 12 gives 350012, read back below.
    QByteArray contenu("TYPECOM;COM;DEP;LIBELLE\r\n");
    for (int i = 1; i <= 1234; ++i)
        contenu += "COM;35" + QByteArray::number(i).rightJustified(4, '0') + ";35;Ch\xE2teau " +
                   QByteArray::number(i) + "\r\n";
    ListeOfficielle liste;
    QVERIFY(liste.lireContenu(contenu));
    frmImportCommunes fenetre(*m_contexte, liste, QStringLiteral("liste.csv"), QStringLiteral("35238"));
    // lblCodage shows for this content and stays hidden for the UTF-8 sample at the end.
    QVERIFY(Soutien::controle<QLabel>(&fenetre, QStringLiteral("lblCodage"))->isVisibleTo(&fenetre));
    // Thousands are separated by a narrow no-break space, U+202F.
    QCOMPARE(coches(&fenetre), QStringList{QStringLiteral("35 : 1\u202F234 communes")});
    QCOMPARE(texte(&fenetre, "lblAjouts"), QStringLiteral("1\u202F234 communes seront ajoutées."));

    Soutien::cliquer(&fenetre, QStringLiteral("cmdImporter"));
    QCOMPARE(texte(&fenetre, "lblResultat"), QStringLiteral("1\u202F234 communes ont été ajoutées."));
    QCOMPARE(m_contexte->base.communeParNumero(QStringLiteral("350012"))->libelle,
             QStringLiteral("Château 12"));
    // Another choice: the result of the import no longer stands, nor its full bar.
    QTest::mouseClick(Soutien::controle<QCheckBox>(&fenetre, QStringLiteral("chkDeleguees")),
                      Qt::LeftButton);
    // Toggling chkDeleguees clears the result and sets the progress bar back to 0.
    QCOMPARE(texte(&fenetre, "lblResultat"), QString());
    QCOMPARE(Soutien::controle<QProgressBar>(&fenetre, QStringLiteral("barProgression"))->value(), 0);

    // A file in UTF-8 says nothing of it.
    frmImportCommunes utf8(*m_contexte, m_liste, Extrait, QString());
    QVERIFY(!Soutien::controle<QLabel>(&utf8, QStringLiteral("lblCodage"))->isVisibleTo(&utf8));
}

void TestFrmImportCommunes::touches()
{
    frmImportCommunes fenetre(*m_contexte, m_liste, Extrait, QString());
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowActive(&fenetre));
    // Help is looked up under PLANORAMA_RESOURCES; the queued Reussi answers the one shell request
    // F1 makes, whose target is communes.htm.
    DefinirCheminApplication(QStringLiteral(PLANORAMA_RESOURCES));
    Scripts::shell().ajouter(ResultatShell::Reussi);
    QTest::keyClick(&fenetre, Qt::Key_F1);
    QCOMPARE(Scripts::shell().demandes().size(), 1);
    QCOMPARE(QFileInfo(Scripts::shell().demandes().first().cible).fileName(), QStringLiteral("communes.htm"));

    // After installer, F2 opens frmApropos; the handler records it and rejects it at once.
    frmApropos::installer();
    QStringList ouvertes;
    Modal::definirGestionnaire([&ouvertes](QDialog& d) {
        ouvertes << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    QTest::keyClick(&fenetre, Qt::Key_F2);
    QCOMPARE(ouvertes, QStringList{QStringLiteral("frmApropos")});

    // Escape and Fermer each hide the window without importing, so the base keeps its two
    // communes.
    QTest::keyClick(&fenetre, Qt::Key_Escape);
    QVERIFY(!fenetre.isVisible());
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    Soutien::cliquer(&fenetre, QStringLiteral("cmdFermer"));
    QVERIFY(!fenetre.isVisible());
    QVERIFY(m_contexte->base.communes()->size() == 2);
}

// Every button and the list have an access key of their own, and a key presses its button.
void TestFrmImportCommunes::touchesAcces()
{
    frmImportCommunes fenetre(*m_contexte, m_liste, Extrait, QString());
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowActive(&fenetre));
    QMap<QKeySequence, QString> cles;
    // Takes the mnemonic of a control's text. It must exist and differ from each one noted so far,
    // or the test fails naming both controls.
    const auto noter = [&cles](const QString& texteControle, const QString& nom) {
        const QKeySequence cle = QKeySequence::mnemonic(texteControle);
        Soutien::verifier(!cle.isEmpty(), qPrintable(nom + QStringLiteral(" sans touche d'accès")));
        Soutien::verifier(!cles.contains(cle),
                          qPrintable(nom + QStringLiteral(" partage sa touche avec ") + cles.value(cle)));
        cles.insert(cle, nom);
    };
    // Every button is checked, and every label that has a buddy: 6 keys in all.
    for (const QAbstractButton* bouton : fenetre.findChildren<QAbstractButton*>())
        noter(bouton->text(), bouton->objectName());
    for (const QLabel* libelle : fenetre.findChildren<QLabel*>())
        if (libelle->buddy())
            noter(libelle->text(), libelle->objectName());
    QCOMPARE(cles.size(), 6);

    // Keys are sent to the window handle so they pass through shortcut handling as typed keys do;
    // QTRY waits for the effect.
    QTest::keyClick(fenetre.windowHandle(), Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(coches(&fenetre).size(), 6);
    // Alt+D belongs to the list's label, so it focuses the list.
    QTest::keyClick(fenetre.windowHandle(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(),
             Soutien::controle<QListWidget>(&fenetre, QStringLiteral("lstDepartements")));
    QTest::keyClick(fenetre.windowHandle(), Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(m_contexte->base.communes()->size(), 9);
}

// The test runner in main takes ownership of the returned object.
QObject* creerTestFrmImportCommunes()
{
    return new TestFrmImportCommunes;
}
#include "tst_frmimportcommunes.moc"
