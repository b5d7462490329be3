// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window: opened through AfficherRapport, its pages, zoom, print, PDF export,
// refresh, and the reports it refuses to show.
#include "donneesrapports.h"
#include "pilote.h"
#include "soutien.h"

#include "common/contexte.h"
#include "common/modal.h"
#include "common/partage.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "reports/frmetat.h"
#include "reports/rapport.h"
#include "reports/rapports.h"
#include "reports/rendu.h"
#include "reports/vuepage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace DonneesRapports;

// Drives the report viewer frmEtat through its own controls, found by object name, and checks what
// it shows and what it writes. initTestCase builds two databases once in a temporary folder and
// sizes the anomalies one from the renderer's rows per page, so that it spans exactly three pages;
// init and cleanup wrap every test with Soutien's setup and teardown. Tests open a viewer either
// directly through ouvrir or through AfficherRapport with a Modal handler standing in for the
// dialog. Answers for message boxes, the shell, printing and file dialogs are queued in Scripts
// before the click that asks for them, and the recorded requests are checked afterwards.
class TestVisionneuse : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dossier;
    // Its paths are set in initTestCase and shared by every test that opens its viewer through
    // ouvrir; tests that need other files build their own Contexte.
    Contexte m_contexte;
    // Rows on one page of the anomalies report, zero until initTestCase computes it. Expected
    // counts derive from it: the base holds 2 * m_parPage + 3 rows, so there are three pages and
    // the last one holds 3 rows.
    int m_parPage = 0;

    // Returns nullptr if the report fails to open or the window is never exposed, so every caller
    // checks the pointer before use; the unique_ptr deletes the window when the test ends.
    std::unique_ptr<frmEtat> ouvrir(GenreRapport genre, const QString& formule = QString(),
                                    const QString& sousTitre = QStringLiteral("(Tous)"))
    {
        auto fenetre = std::make_unique<frmEtat>(m_contexte, genre, formule, sousTitre);
        if (!fenetre->ouvrir())
            return nullptr;
        // Clicks, key presses and geometry checks need a mapped window, hence the wait for
        // exposure before handing it back.
        fenetre->show();
        if (!QTest::qWaitForWindowExposed(fenetre.get()))
            return nullptr;
        return fenetre;
    }

    // Converts the Latin-1 name and defers to Soutien::controle, which returns the named child of
    // the window as a T*.
    template <typename T> static T* controle(QWidget* fenetre, const char* nom)
    {
        return Soutien::controle<T>(fenetre, QString::fromLatin1(nom));
    }

private slots:
    void initTestCase()
    {
        // filePath below is only meaningful once the temporary folder exists.
        QVERIFY(m_dossier.isValid());
        m_contexte.config.cheminBase = m_dossier.filePath(QStringLiteral("planorama.mdb"));
        m_contexte.config.cheminPacific = m_dossier.filePath(QStringLiteral("assemb.mdb"));
        // Lays the anomalies definition out on its page's full rectangle in points and asks the
        // renderer how many rows fit.
        m_parPage = RenduRapport(definitionRapport(GenreRapport::Anomalies),
                                 RenduRapport::miseEnPage(definitionRapport(GenreRapport::Anomalies))
                                     .fullRect(QPageLayout::Point)
                                     .size())
                        .lignesParPage();
        // Two full pages and three rows.
        QVERIFY(creerBaseAnomalies(m_contexte.config.cheminBase, 2 * m_parPage + 3));
        // The Pacific database serves the tests that go through AfficherRapport, which read
        // m_contexte.
        QVERIFY(creerBasePacific(m_contexte.config.cheminPacific));
    }
    void init()
    {
        // Runs before every test, before the application path is pointed at the resource folder.
        Soutien::debutTest();
        DefinirCheminApplication(QStringLiteral(PLANORAMA_RESOURCES));
    }
    void cleanup()
    {
        // After teardown no override cursor may be left, so any action that sets one must restore
        // it, even on failure or cancel.
        Soutien::finTest();
        QVERIFY(!QApplication::overrideCursor());
    }

    // The dialog handed to Modal::executer carries its caption, formula and subtitle. It is
    // a dialog of the window that opened it, so that a window manager keeps it above that
    // window (the main window may be kept above all others), and it can be maximised.
    void afficherRapport()
    {
        // Collects, in order, what the handler sees of the dialog; a single comparison then checks
        // all of it.
        QStringList vus;
        // A stack widget passed as the opener, so the handler can compare the dialog's parent
        // against it.
        QWidget ouvreur;
        // Stands in for the dialog run: it records the dialog and returns Rejected as its result.
        Modal::definirGestionnaire([&](QDialog& d) {
            vus << d.objectName() << d.windowTitle() << d.property("formule").toString()
                << d.property("sousTitre").toString();
            // The cast holds because AfficherRapport hands over a frmEtat; the page count is read
            // while the dialog still exists.
            auto& etat = static_cast<frmEtat&>(d);
            vus << QString::number(etat.nombrePages());
            // All three conditions must hold for the marker to be added; if any fails, the list
            // comparison fails on its last entry.
            if (d.windowType() == Qt::Dialog && d.parentWidget() == &ouvreur &&
                d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint))
                vus << QStringLiteral("dialogue de l'ouvreur");
            return int(QDialog::Rejected);
        });
        AfficherRapport(m_contexte, GenreRapport::Pacific,
                        QStringLiteral("{Ano_Descr.IDENTIFIANT} startswith '35238'"),
                        QStringLiteral("Rennes (35238)"), &ouvreur);
        // The Pacific base gives a single page for this formula, hence "1".
        QCOMPARE(vus, (QStringList{"frmEtatPacific", "Liste des anomalies (base de Pacific)",
                                   "{Ano_Descr.IDENTIFIANT} startswith '35238'",
                                   "Rennes (35238)", "1", "dialogue de l'ouvreur"}));
        // A successful opening asks no message box.
        QVERIFY(Scripts::messages().demandes().isEmpty());
    }

    // A formula or a file the report cannot read: the message, and no viewer.
    void rapportRefuse()
    {
        // Counts calls to the handler; both refusals must leave it at zero.
        int ouvertes = 0;
        Modal::definirGestionnaire([&](QDialog&) {
            ++ouvertes;
            return int(QDialog::Rejected);
        });
        // 31 February 2003 does not exist, so the formula is refused with an information message
        // titled PLANORAMA that quotes the date.
        AfficherRapport(m_contexte, GenreRapport::Plans,
                        QStringLiteral("{plans.date} in DateTime (2003, 02, 31, 00, 00, 00) to "
                                       "DateTime (2003, 03, 01, 00, 00, 00)"),
                        QStringLiteral("x"), nullptr);
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(Scripts::messages().derniere().titre, QStringLiteral("PLANORAMA"));
        QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("la date 31/02/2003 n'existe pas")));

        // A fresh context whose Pacific path names a missing file; the message quotes that path
        // with native separators.
        Contexte autre;
        autre.config.cheminPacific = m_dossier.filePath(QStringLiteral("absent.mdb"));
        AfficherRapport(autre, GenreRapport::Pacific, QString(), QStringLiteral("x"), nullptr);
        QCOMPARE(Scripts::messages().demandes().size(), 2);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Erreur dans l'ouverture de la base de données.\nLe fichier %1 "
                                "n'existe pas.")
                     .arg(QDir::toNativeSeparators(autre.config.cheminPacific)));
        // Neither refusal reached Modal, so no viewer was created for either.
        QCOMPARE(ouvertes, 0);
    }

    void navigation()
    {
        // With 2 * m_parPage + 3 rows: three pages, a full first page starting at 35238-00001, and
        // no way back from page 1.
        const auto fenetre = ouvrir(GenreRapport::Anomalies);
        QVERIFY(fenetre);
        QCOMPARE(fenetre->nombrePages(), 3);
        QCOMPARE(fenetre->page(), 1);
        auto* premiere = controle<QToolButton>(fenetre.get(), "cmdPremiere");
        auto* suivante = controle<QToolButton>(fenetre.get(), "cmdSuivante");
        auto* derniere = controle<QToolButton>(fenetre.get(), "cmdDerniere");
        auto* precedente = controle<QToolButton>(fenetre.get(), "cmdPrecedente");
        auto* numero = controle<QSpinBox>(fenetre.get(), "txtPage");
        QVERIFY(!premiere->isEnabled() && !precedente->isEnabled() && suivante->isEnabled());
        QCOMPARE(fenetre->lignesAffichees().size(), m_parPage);
        QCOMPARE(fenetre->lignesAffichees().first().first().toString(), QStringLiteral("35238-00001"));

        // Page 2 starts at row m_parPage + 1, padded to five digits; for example, with 40 rows per
        // page it starts at 35238-00041.
        QTest::mouseClick(suivante, Qt::LeftButton);
        QCOMPARE(fenetre->page(), 2);
        // The spin box follows the page changed by the button.
        QCOMPARE(numero->value(), 2);
        QCOMPARE(fenetre->lignesAffichees().first().first().toString(),
                 QStringLiteral("35238-%1").arg(m_parPage + 1, 5, 10, QLatin1Char('0')));
        // The last page holds the 3 remaining rows, and the forward buttons are greyed.
        QTest::mouseClick(derniere, Qt::LeftButton);
        QCOMPARE(fenetre->page(), 3);
        QCOMPARE(fenetre->lignesAffichees().size(), 3);
        QVERIFY(!suivante->isEnabled() && !derniere->isEnabled());
        // PageUp goes back one page; setting the spin box's value moves the viewer too.
        QTest::keyClick(fenetre.get(), Qt::Key_PageUp);
        QCOMPARE(fenetre->page(), 2);
        numero->setValue(1);
        QCOMPARE(fenetre->page(), 1);
        // The label shows the total after a slash.
        QCOMPARE(controle<QLabel>(fenetre.get(), "lblPages")->text(), QStringLiteral("/ 3"));
    }

    // The rows cover the default focus and each focusable control of the viewer.
    void touchesDesPages_data()
    {
        QTest::addColumn<QString>("focus"); // empty: where the window puts it at opening
        QTest::newRow("à l'ouverture") << QString();
        QTest::newRow("numéro de page") << "txtPage";
        QTest::newRow("zoom") << "cboZoom";
        QTest::newRow("page") << "scrPage";
    }

    // Ctrl+End and Ctrl+Home go to the last and first pages wherever the focus is.
    void touchesDesPages()
    {
        QFETCH(QString, focus);
        const auto fenetre = ouvrir(GenreRapport::Anomalies);
        QVERIFY(fenetre);
        fenetre->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fenetre.get()));
        if (!focus.isEmpty()) {
            // The focus is put on the named control, then checked to be inside the viewer, so that
            // the keys reach it.
            controle<QWidget>(fenetre.get(), qPrintable(focus))->setFocus();
            QCOMPARE(QApplication::focusWidget()->window(), fenetre.get());
        }
        // Falls back to the window itself when nothing has the focus.
        QWidget* cible = QApplication::focusWidget() ? QApplication::focusWidget() : fenetre.get();
        QTest::keyClick(cible, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(fenetre->page(), 3);
        QTest::keyClick(cible, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(fenetre->page(), 1);
        // PageDown from page 1 goes to page 2.
        QTest::keyClick(cible, Qt::Key_PageDown);
        QCOMPARE(fenetre->page(), 2);
    }

    // The first page shows once its own rows are measured; the pages after it are laid out
    // while the viewer waits for the user, the count shown with a "+" until then.
    void paginationALaDemande()
    {
        // Its own 5000-row base, so that laying out the pages takes more than a single step; the
        // window is opened but never shown.
        Contexte contexte;
        contexte.config.cheminBase = m_dossier.filePath(QStringLiteral("long.mdb"));
        QVERIFY(creerBaseAnomalies(contexte.config.cheminBase, 5000));
        frmEtat fenetre(contexte, GenreRapport::Anomalies, QString(), QStringLiteral("(Tous)"));
        QVERIFY(fenetre.ouvrir());
        auto* pages = controle<QLabel>(&fenetre, "lblPages");
        // Right after ouvrir only the first page is counted, hence the "+".
        QCOMPARE(pages->text(), QStringLiteral("/ 1+"));
        QCOMPARE(fenetre.lignesAffichees().size(), m_parPage);
        // Ceiling division: with 40 rows per page, (5000 + 39) / 40 = 125 pages.
        const int attendu = (5000 + m_parPage - 1) / m_parPage;
        // QTRY spins the event loop until the remaining pages are laid out and the label loses its
        // "+".
        QTRY_COMPARE(pages->text(), QStringLiteral("/ %1").arg(attendu));
        QCOMPARE(fenetre.nombrePages(), attendu);
        QTest::mouseClick(controle<QToolButton>(&fenetre, "cmdDerniere"), Qt::LeftButton);
        // The last page ends with row 5000.
        QCOMPARE(fenetre.lignesAffichees().last().first().toString(), QStringLiteral("35238-05000"));
    }

    void zoom()
    {
        // The zoom choices are picked by their text in the combo box.
        const auto fenetre = ouvrir(GenreRapport::Communes);
        QVERIFY(fenetre);
        auto* zoom = controle<QComboBox>(fenetre.get(), "cboZoom");
        auto* vue = controle<VuePage>(fenetre.get(), "vuePage");
        auto* defilement = controle<QScrollArea>(fenetre.get(), "scrPage");
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("100 %")));
        // At 100 % the page width of 595.28 points is converted to pixels at the logical DPI and
        // rounded up, plus a border on each side; at 96 DPI that gives 794 + 2 * Bord.
        QCOMPARE(vue->width(), qCeil(595.28 * vue->logicalDpiX() / 72.0) + 2 * VuePage::Bord);
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("200 %")));
        QCOMPARE(vue->zoom(), 2.0);
        // Whole page fits the page's height in the viewport; full width fits its width, wasting at
        // most 30 pixels.
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("Page entière")));
        QVERIFY(vue->height() <= defilement->viewport()->height());
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("Pleine largeur")));
        QVERIFY(vue->width() <= defilement->viewport()->width());
        QVERIFY(vue->width() >= defilement->viewport()->width() - 30);
        // The fitted page follows the window.
        fenetre->resize(fenetre->width() / 2, fenetre->height());
        QTRY_VERIFY(vue->width() <= defilement->viewport()->width());
    }

    // The viewer fills the window whatever its size, after a minimise and restore too.
    void remplitLaFenetre()
    {
        const auto fenetre = ouvrir(GenreRapport::Plans);
        QVERIFY(fenetre);
        // The child named CRViewer1 must cover the window's whole rectangle.
        QWidget* visionneuse = controle<QWidget>(fenetre.get(), "CRViewer1");
        fenetre->resize(700, 500);
        QTRY_COMPARE(visionneuse->geometry(), fenetre->rect());
        // A minimise and restore before the second resize, after which the viewer must still
        // follow the window.
        fenetre->showMinimized();
        fenetre->showNormal();
        fenetre->resize(820, 610);
        QTRY_COMPARE(visionneuse->geometry(), fenetre->rect());
    }

    // F1 opens "rapports.htm"; Escape closes the viewer.
    void touches()
    {
        const auto fenetre = ouvrir(GenreRapport::Communes);
        QVERIFY(fenetre);
        fenetre->activateWindow();
        // A successful answer is queued before F1 so that the shell request finds it.
        Scripts::shell().ajouter(ResultatShell::Reussi);
        QTest::keyClick(fenetre.get(), Qt::Key_F1);
        // Exactly one shell request, whose target ends with the help file's name.
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QVERIFY(Scripts::shell().demandes().first().cible.endsWith(QStringLiteral("rapports.htm")));
        QTest::keyClick(fenetre.get(), Qt::Key_Escape);
        QVERIFY(!fenetre->isVisible());
    }

    // Print through the print dialog: the pages chosen, on the printer chosen.
    void impression()
    {
        // The subtitle "Imprimé" is looked for in the printed text.
        const auto fenetre = ouvrir(GenreRapport::Anomalies, QString(), QStringLiteral("Imprimé"));
        QVERIFY(fenetre);
        const QString sortie = m_dossier.filePath(QStringLiteral("impression.pdf"));
        // The first print answer has false as its first field and must leave no file at the output
        // path.
        Scripts::definirSortieImpression(sortie);
        Scripts::impression().ajouter({false});
        QTest::mouseClick(controle<QToolButton>(fenetre.get(), "cmdImprimer"), Qt::LeftButton);
        QVERIFY(!QFile::exists(sortie));

        // The output path is set again before the second print, which asks for pages 2 to 3.
        Scripts::definirSortieImpression(sortie);
        Scripts::impression().ajouter({true, 2, 3});
        QTest::mouseClick(controle<QToolButton>(fenetre.get(), "cmdImprimer"), Qt::LeftButton);
        // The recorded request carries 3, the report's page count.
        QCOMPARE(Scripts::impression().derniere().pages, 3);
        // QTRY polls until the file appears; it then holds exactly the two pages asked for, with
        // the header and subtitle.
        QTRY_VERIFY(QFile::exists(sortie));
        QCOMPARE(pagesPdf(sortie), 2);
        const QString texte = textePdf(sortie);
        QVERIFY(texte.contains(QStringLiteral("Page 2 / 3")));
        QVERIFY(texte.contains(QStringLiteral("Page 3 / 3")));
        QVERIFY(!texte.contains(QStringLiteral("Page 1 / 3")));
        QVERIFY(texte.contains(QStringLiteral("Imprimé")));
        QVERIFY(texte.contains(QStringLiteral("N° anomalie")));
        QVERIFY(Scripts::messages().demandes().isEmpty());
    }

    // Export to PDF through the save dialog.
    void export_()
    {
        // The anomalies report again: three pages, the total on the last one.
        const auto fenetre = ouvrir(GenreRapport::Anomalies);
        QVERIFY(fenetre);
        const QString pdf = m_dossier.filePath(QStringLiteral("export.pdf"));
        // The save dialog's answer is queued before the click.
        Scripts::dialogues().ajouter(pdf);
        QTest::mouseClick(controle<QToolButton>(fenetre.get(), "cmdExporter"), Qt::LeftButton);
        const cDlgCom::Demande demande = Scripts::dialogues().derniere();
        // A save request with the three filters in this order; the proposed name is the report's
        // caption plus ".pdf".
        QCOMPARE(demande.genre, cDlgCom::Demande::Enregistrer);
        QCOMPARE(demande.filtres,
                 (QStringList{QStringLiteral("Document PDF (*.pdf)"),
                              QStringLiteral("Classeur Excel (*.xlsx)"),
                              QStringLiteral("CSV sans types (un tableur ôte les zéros en tête, "
                                             "que le classeur Excel garde) (*.csv)")}));
        QCOMPARE(demande.nomPropose, QStringLiteral("Liste des anomalies.pdf"));
        QCOMPARE(pagesPdf(pdf), 3);
        // The total line on page 3 counts every row, 2 * m_parPage + 3.
        QVERIFY(textePdf(pdf, 3, 3).contains(QStringLiteral("Total: %1 anomalies").arg(2 * m_parPage + 3)));
        QVERIFY(Scripts::messages().demandes().isEmpty());

        // Cancelled from its progress window: no file.
        const QString annule = m_dossier.filePath(QStringLiteral("annule.pdf"));
        // A zero timer fires once the export spins the event loop and cancels the progress dialog
        // if it finds one.
        Scripts::dialogues().ajouter(annule);
        QTimer::singleShot(0, fenetre.get(), [&fenetre] {
            if (auto* progression = fenetre->findChild<QProgressDialog*>())
                progression->cancel();
        });
        QTest::mouseClick(controle<QToolButton>(fenetre.get(), "cmdExporter"), Qt::LeftButton);
        QVERIFY(!QFile::exists(annule));

        // Never over one of the databases, whatever the path that leads to it.
        const QByteArray base = contenu(m_contexte.config.cheminBase);
        const QString detour = m_dossier.filePath(QStringLiteral("sous/../planorama.mdb"));
        // "sous" is created so that the path through "sous/.." leads to the database itself.
        QVERIFY(QDir(m_dossier.path()).mkpath(QStringLiteral("sous")));
        Scripts::dialogues().ajouter(detour);
        QTest::mouseClick(controle<QToolButton>(fenetre.get(), "cmdExporter"), Qt::LeftButton);
        // The message quotes the path as typed, in native separators, and the database is left
        // untouched.
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Le fichier %1 ne peut pas être remplacé: c'est la base de "
                                "données du programme, en cours d'utilisation.")
                     .arg(QDir::toNativeSeparators(detour)));
        QCOMPARE(contenu(m_contexte.config.cheminBase), base);
    }

    // The type chosen is the type written: a name typed without an extension takes the
    // extension of the filter chosen and its form; an extension of a filter typed stays
    // and decides; any other stays, the filter deciding.
    void typeDuFiltre_data()
    {
        // Filter indexes follow the save dialog's order: 0 PDF, 1 workbook, 2 CSV. Each row gives
        // the name typed, the file expected and its first bytes: the PDF header, the ZIP signature
        // of the workbook, or the UTF-8 byte order mark of the CSV.
        QTest::addColumn<int>("filtre");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("fichier");
        QTest::addColumn<QByteArray>("debut");
        QTest::newRow("PDF") << 0 << "sansext" << "sansext.pdf" << QByteArray("%PDF-");
        QTest::newRow("classeur") << 1 << "sansext" << "sansext.xlsx" << QByteArray("PK\x03\x04");
        QTest::newRow("CSV") << 2 << "sansext" << "sansext.csv" << QByteArray("\xEF\xBB\xBF");
        // A dot inside or at the end of the name is not an extension: "relevé 12.03" gets ".csv",
        // and "fin." becomes "fin.csv" without a second dot.
        QTest::newRow("CSV, un point dans le nom")
            << 2 << "relevé 12.03" << "relevé 12.03.csv" << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("CSV, un point au bout") << 2 << "fin." << "fin.csv" << QByteArray("\xEF\xBB\xBF");
        // ".PDF" typed in upper case is kept and makes a PDF despite the CSV filter; ".v2" matches
        // no filter, so it is kept and the workbook filter decides the content.
        QTest::newRow("extension tapée") << 2 << "tape.PDF" << "tape.PDF" << QByteArray("%PDF-");
        QTest::newRow("extension d'aucun filtre")
            << 1 << "releve.v2" << "releve.v2" << QByteArray("PK\x03\x04");
    }
    void typeDuFiltre()
    {
        QFETCH(int, filtre);
        QFETCH(QString, nom);
        QFETCH(QString, fichier);
        QFETCH(QByteArray, debut);
        const auto fenetre = ouvrir(GenreRapport::Communes);
        QVERIFY(fenetre);
        // A fresh folder for each row, so that the listing must show exactly the one file written.
        QTemporaryDir dossier;
        // The answer carries both the path and the filter index chosen.
        Scripts::dialogues().ajouter({QDir(dossier.path()).filePath(nom), filtre});
        QTest::mouseClick(controle<QToolButton>(fenetre.get(), "cmdExporter"), Qt::LeftButton);
        // On failure, shows the text of the first message asked.
        QVERIFY2(Scripts::messages().demandes().isEmpty(),
                 qPrintable(Scripts::messages().demandes().value(0).texte));
        QCOMPARE(QDir(dossier.path()).entryList(QDir::Files), QStringList{fichier});
        QVERIFY(contenu(QDir(dossier.path()).filePath(fichier)).startsWith(debut));
    }

    // Export to a workbook or a CSV file, chosen by the file's extension: read back, the
    // rows, their dates and counters and the total line are the report's; a cancelled
    // export leaves no file, and the INI file is never a target.
    void exportTableur_data()
    {
        // Each report is exported in both formats.
        QTest::addColumn<GenreRapport>("genre");
        QTest::addColumn<QString>("extension");
        QTest::newRow("communes, xlsx") << GenreRapport::Communes << "xlsx";
        QTest::newRow("communes, csv") << GenreRapport::Communes << "csv";
        QTest::newRow("plans, xlsx") << GenreRapport::Plans << "xlsx";
        QTest::newRow("plans, csv") << GenreRapport::Plans << "csv";
    }
    void exportTableur()
    {
        QFETCH(GenreRapport, genre);
        QFETCH(QString, extension);
        Contexte contexte;
        // Its own database and INI paths; the base is removed first so that creerBase starts from
        // nothing.
        contexte.config.cheminBase = m_dossier.filePath(QStringLiteral("tableur.mdb"));
        contexte.config.cheminIni = m_dossier.filePath(QStringLiteral("planorama.ini"));
        QFile::remove(contexte.config.cheminBase);
        QVERIFY(creerBase(contexte.config.cheminBase));
        // The town's name holds a semicolon and quotes, and the plan's name a semicolon, so the
        // CSV must quote them.
        QVERIFY(executer(contexte.config.cheminBase,
                         {{QStringLiteral("INSERT INTO villes VALUES (?, ?, ?, ?, ?)"),
                           {"35999", "Saint-Jean; \"le Haut\"", "1 2", 2.5, 1}},
                          {QStringLiteral("INSERT INTO plans VALUES (?, ?, ?, ?, ?)"),
                           {"35999AB0001", "15/02/2003", "35999", "Le Goff; Jr", "1 2"}}}));
        const QString sousTitre = QStringLiteral("(Sous-titre; \"cité\")");
        const DefinitionRapport& definition = definitionRapport(genre);

        // The report as the database gives it, in the report's own words.
        Rapport rapport(definition, contexte.config.cheminBase, QString(), sousTitre);
        QVERIFY(rapport.ouvrir());
        QList<QStringList> attendu;
        QStringList ligne;
        for (const ColonneRapport& c : definition.colonnes)
            ligne << c.titre;
        attendu << ligne;
        for (const QVariantList& valeurs : rapport.lignes(0, 100).valeur()) {
            ligne.clear();
            for (int i = 0; i < definition.colonnes.size(); ++i)
                ligne << RenduRapport::texte(valeurs.at(i), definition.colonnes.at(i).format);
            attendu << ligne;
        }
        // The first cell counts the rows; the other columns take the next sum in order only when
        // they are summed, so s advances only on those, and are empty otherwise.
        ligne = QStringList{QStringLiteral("Total: ") + definition.nombre(rapport.totaux().lignes)};
        qsizetype s = 0;
        for (int i = 1; i < definition.colonnes.size(); ++i)
            ligne << (definition.colonnes.at(i).somme
                          ? QString::number(rapport.totaux().sommes.at(s++))
                          : QString());
        attendu << ligne;

        // This viewer is never shown; the export works on the window all the same.
        frmEtat fenetre(contexte, genre, QString(), sousTitre);
        QVERIFY(fenetre.ouvrir());
        const QString fichier = m_dossier.filePath(QStringLiteral("rapport.") + extension);
        QFile::remove(fichier);
        Scripts::dialogues().ajouter(fichier);
        QTest::mouseClick(controle<QToolButton>(&fenetre, "cmdExporter"), Qt::LeftButton);
        QVERIFY2(Scripts::messages().demandes().isEmpty(),
                 qPrintable(Scripts::messages().demandes().value(0).texte));
        QList<QStringList> lu;
        // CSV: after the byte order mark, the town's name is quoted with its quotes doubled and
        // followed by the semicolon separator, checked for the towns report only; the mark is cut
        // off before parsing.
        if (extension == QLatin1String("csv")) {
            const QByteArray octets = contenu(fichier);
            QVERIFY(octets.startsWith("\xEF\xBB\xBF"));
            QVERIFY(octets.contains("\"Saint-Jean; \"\"le Haut\"\"\";") || genre != GenreRapport::Communes);
            lu = lireCsv(QString::fromUtf8(octets.mid(3)));
        } else {
            // Workbook: the subtitle row is taken off first; the sheet is split and frozen below
            // two rows, with column widths set.
            QString xml;
            lu = feuilleXlsx(fichier, &xml);
            QVERIFY(!lu.isEmpty());
            QCOMPARE(lu.takeFirst().value(0), sousTitre);
            QVERIFY(xml.contains(QStringLiteral("ySplit=\"2\"")) && xml.contains(QStringLiteral("state=\"frozen\"")));
            QVERIFY(xml.contains(QStringLiteral("<col ")));
            // Dates are day numbers shown dd/mm/yyyy; counters are numbers.
            for (int i = 1; i < lu.size() - 1; ++i)
                for (int c = 0; c < definition.colonnes.size(); ++c)
                    if (c < lu[i].size() && definition.colonnes.at(c).format == FormatChamp::Date)
                        lu[i][c] = QDate(1899, 12, 30).addDays(lu[i][c].toLongLong()).toString(QStringLiteral("dd/MM/yyyy"));
        }
        // Rows are padded to the column count because empty cells at the end of a row may not be
        // read back.
        for (QStringList& l : lu)
            while (l.size() < definition.colonnes.size())
                l << QString();
        QCOMPARE(lu, attendu);

        // Cancelled from its progress window: no file.
        QVERIFY(QFile::remove(fichier));
        Scripts::dialogues().ajouter(fichier);
        QTimer::singleShot(0, &fenetre, [&fenetre] {
            if (auto* progression = fenetre.findChild<QProgressDialog*>())
                progression->cancel();
        });
        QTest::mouseClick(controle<QToolButton>(&fenetre, "cmdExporter"), Qt::LeftButton);
        QVERIFY(!QFile::exists(fichier));

        // Never over the INI file.
        QFile ini(contexte.config.cheminIni);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[PARAMETRES]\r\n");
        ini.close();
        Scripts::dialogues().ajouter(contexte.config.cheminIni);
        QTest::mouseClick(controle<QToolButton>(&fenetre, "cmdExporter"), Qt::LeftButton);
        QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("fichier de paramètres")));
        QCOMPARE(contenu(contexte.config.cheminIni), QByteArray("[PARAMETRES]\r\n"));
    }

    // A refresh reads the file again and applies the viewer's own formula again.
    void actualiser()
    {
        // Its own Pacific file, since rows are added to it and it is then deleted.
        const QString pacific = m_dossier.filePath(QStringLiteral("actualiser.mdb"));
        QVERIFY(creerBasePacific(pacific));
        Contexte contexte;
        contexte.config.cheminPacific = pacific;
        frmEtat fenetre(contexte, GenreRapport::Pacific,
                        QStringLiteral("{Ano_Descr.IDENTIFIANT} startswith '35238'"),
                        QStringLiteral("Rennes (35238)"));
        QVERIFY(fenetre.ouvrir());
        // Two rows match the formula at opening.
        QCOMPARE(fenetre.rapport().totaux().lignes, 2);
        // One added row matches the formula and one does not, so 3 after the refresh shows the
        // formula applied again.
        QVERIFY(executer(pacific,
                         {{QStringLiteral("INSERT INTO Ano_Descr (IDENTIFIANT) VALUES (?), (?)"),
                           {"35238P0003", "35001P0001"}}}));
        QTest::mouseClick(controle<QToolButton>(&fenetre, "cmdActualiser"), Qt::LeftButton);
        QCOMPARE(fenetre.rapport().totaux().lignes, 3);
        QCOMPARE(controle<QLabel>(&fenetre, "lblLignes")->text(), QStringLiteral("3 anomalies"));

        // A file gone since: the reason on the page, the buttons that need data greyed.
        QVERIFY(QFile::remove(pacific));
        QTest::mouseClick(controle<QToolButton>(&fenetre, "cmdActualiser"), Qt::LeftButton);
        QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("n'existe pas")));
        QVERIFY(!controle<QToolButton>(&fenetre, "cmdExporter")->isEnabled());
    }
};

// Returns a new heap instance, owned by the caller.
QObject* creerTestVisionneuse()
{
    return new TestVisionneuse;
}

#include "tst_visionneuse.moc"
