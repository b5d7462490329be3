// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop seams: message boxes, input box, file and folder dialogs, shell open/print,
// printing, single instance, first-start record, keep-above, French translation.
#include "pilote.h"
#include "soutien.h"

#include "platform/attente.h"
#include "platform/bureau.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/saisie.h"
#include "platform/shell.h"
#include "platform/traduction.h"

#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

Q_DECLARE_METATYPE(IconeMessage)
Q_DECLARE_METATYPE(Reponse)
Q_DECLARE_METATYPE(std::function<QString()>)

class TestPlateforme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void messageEnregistre();
    void questionReponses();
    void boiteReelleEnFrancais();
    void saisie();
    void attenteSansGel_data();
    void attenteSansGel();

    void filtreVideParDefaut();
    void deuxFiltres();
    void fichierChoisi_data();
    void fichierChoisi();
    void fichierAnnule();
    void dossier();
    void navigateurDeDossiers();

    void shellOuvreEtImprime();
    void shellAucuneApplication();
    void shellLanceurQuiDure();

    void impressionTexte();
    void requeteNonScriptee_data();
    void requeteNonScriptee();
    void reponsesEnTrop();
    void instanceUnique();
    void verrouAbandonne();
    void premierDemarrage();
    void garderAuDessus();

private:
    // Writes an executable sh script `nom` in `dossier`.
    static void ecrireScript(const QString& dossier, const QString& nom, const QString& corps);
    static QStringList lignes(const QString& chemin);

    QByteArray m_path;
    bool m_francais = false;
};

void TestPlateforme::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_francais = Traduction::installerFrancais(*qApp);
    m_path = qgetenv("PATH");
}

void TestPlateforme::init()
{
    Soutien::debutTest();
}

void TestPlateforme::cleanup()
{
    Attente::definirDelai(15000);
    Soutien::finTest();
    qputenv("PATH", m_path);
}

// ---- Message boxes

void TestPlateforme::messageEnregistre()
{
    Scripts::messages().ajouter(Reponse::Non); // not taken by a message with OK alone
    BoiteMessage::exclamation(nullptr, QStringLiteral("Le fichier de donnée n'a pas été trouvé."));
    const MessageAffiche m = Scripts::messages().derniere();
    QCOMPARE(m.titre, QStringLiteral("PLANORAMA"));
    QCOMPARE(m.icone, IconeMessage::Exclamation);
    QCOMPARE(m.texte, QStringLiteral("Le fichier de donnée n'a pas été trouvé."));
    QCOMPARE(m.boutons, QList<Reponse>{Reponse::Ok});
    QCOMPARE(m.defaut, Reponse::Ok);

    BoiteMessage::information(nullptr, QStringLiteral("a"));
    BoiteMessage::critique(nullptr, QStringLiteral("b"));
    QCOMPARE(Scripts::messages().demandes().size(), 3);
    QCOMPARE(Scripts::messages().demandes().at(1).icone, IconeMessage::Information);
    QCOMPARE(Scripts::messages().demandes().at(2).icone, IconeMessage::Critique);
    // The scripted answer is still there for the next question.
    QCOMPARE(BoiteMessage::question(nullptr, QStringLiteral("c")), Reponse::Non);
}

void TestPlateforme::questionReponses()
{
    Scripts::messages().ajouter(Reponse::Oui);
    Scripts::messages().ajouter(Reponse::Oui);
    QCOMPARE(BoiteMessage::question(nullptr, QStringLiteral("q1")), Reponse::Oui);
    QCOMPARE(BoiteMessage::question(nullptr, QStringLiteral("q2"), Reponse::Non), Reponse::Oui);
    Scripts::messages().ajouter(Reponse::Non);
    Scripts::messages().ajouter(Reponse::Annuler);
    QCOMPARE(BoiteMessage::question(nullptr, QStringLiteral("q3")), Reponse::Non);
    QCOMPARE(BoiteMessage::questionAnnuler(nullptr, QStringLiteral("q4")), Reponse::Annuler);

    const MessageAffiche m = Scripts::messages().derniere();
    QCOMPARE(m.icone, IconeMessage::Question);
    QCOMPARE(m.texte, QStringLiteral("q4"));
    QCOMPARE(m.boutons, (QList<Reponse>{Reponse::Oui, Reponse::Non, Reponse::Annuler}));
    QCOMPARE(m.defaut, Reponse::Oui);
    QCOMPARE(Scripts::messages().demandes().at(1).defaut, Reponse::Non);
}

void TestPlateforme::boiteReelleEnFrancais()
{
    QVERIFY2(m_francais, "qtbase_fr.qm not found (package qt6-translations-l10n)");
    const auto boite = BoiteMessage::construire(nullptr, IconeMessage::Question,
                                                QStringLiteral("Êtes-vous sûr(e) ?"),
                                                {Reponse::Oui, Reponse::Non}, Reponse::Non);
    QCOMPARE(boite->windowTitle(), QStringLiteral("PLANORAMA"));
    QCOMPARE(boite->icon(), QMessageBox::Question);
    QCOMPARE(boite->text(), QStringLiteral("Êtes-vous sûr(e) ?"));
    QCOMPARE(boite->buttons().size(), 2);
    QCOMPARE(boite->button(QMessageBox::Yes)->text(), QStringLiteral("&Oui"));
    QCOMPARE(boite->button(QMessageBox::No)->text(), QStringLiteral("&Non"));
    QCOMPARE(static_cast<QAbstractButton*>(boite->defaultButton()), boite->button(QMessageBox::No));

    const auto alerte = BoiteMessage::construire(nullptr, IconeMessage::Exclamation,
                                                 QStringLiteral("x"), {Reponse::Ok}, Reponse::Ok);
    QCOMPARE(alerte->icon(), QMessageBox::Warning);
    QVERIFY(alerte->button(QMessageBox::Ok));
}

void TestPlateforme::saisie()
{
    bool ok = false;
    Scripts::saisies().ajouter(QStringLiteral("pdf"));
    QCOMPARE(BoiteSaisie::demander(nullptr, QStringLiteral("Extension ?"), QString(),
                                   QStringLiteral("pdf"), &ok),
             QStringLiteral("pdf"));
    QVERIFY(ok);
    QCOMPARE(Scripts::saisies().derniere().titre, QStringLiteral("PLANORAMA"));
    QCOMPARE(Scripts::saisies().derniere().valeurDefaut, QStringLiteral("pdf"));
    Scripts::saisies().ajouter(QStringLiteral("doc"));
    Scripts::saisies().ajouter(std::nullopt);
    QCOMPARE(BoiteSaisie::demander(nullptr, QStringLiteral("a"), QStringLiteral("T"), {}, &ok),
             QStringLiteral("doc"));
    QVERIFY(ok);
    QCOMPARE(BoiteSaisie::demander(nullptr, QStringLiteral("b"), QStringLiteral("T"), {}, &ok),
             QString());
    QVERIFY(!ok);
    QCOMPARE(Scripts::saisies().derniere().invite, QStringLiteral("b"));
    QCOMPARE(Scripts::saisies().nombre(), 3);
}

// ---- cDlgCom

// ---- A wait for another thread

void TestPlateforme::attenteSansGel_data()
{
    QTest::addColumn<int>("duree");                  // of the work (ms); 0: until released
    QTest::addColumn<QList<Reponse>>("reponses");    // to the questions, in order
    QTest::addColumn<bool>("abandonLibere");         // giving up ends the work
    QTest::addColumn<bool>("abandon");
    QTest::newRow("réponse rapide") << 100 << QList<Reponse>{} << false << false;
    QTest::newRow("attendre, puis la fin") << 0 << QList<Reponse>{Reponse::Oui} << false << false;
    QTest::newRow("abandonner") << 0 << QList<Reponse>{Reponse::Non} << true << true;
    QTest::newRow("abandon sans effet, puis attendre")
        << 0 << QList<Reponse>{Reponse::Non, Reponse::Oui} << false << true;
}

// The program's events go on while another thread works (timers tick), the user's clicks
// are set aside, the question comes after the delay and again after each further delay.
void TestPlateforme::attenteSansGel()
{
    QFETCH(int, duree);
    QFETCH(QList<Reponse>, reponses);
    QFETCH(bool, abandonLibere);
    QFETCH(bool, abandon);
    Attente::definirDelai(duree ? 2000 : 150);
    std::atomic<bool> libere{false};
    int abandons = 0;
    Attente attente([](int secondes) { return QStringLiteral("depuis %1 s").arg(secondes); },
                    [&] {
                        ++abandons;
                        if (abandonLibere)
                            libere = true;
                    });
    for (Reponse r : reponses)
        Scripts::messages().ajouter(r);
    Scripts::messages().definirTemoin([&](const MessageAffiche&) {
        if (Scripts::messages().nombre() == reponses.size() && reponses.last() == Reponse::Oui)
            libere = true;
    });
    std::thread travail([&] {
        using namespace std::chrono;
        const auto debut = steady_clock::now();
        while (steady_clock::now() - debut < seconds(5) &&
               !(duree ? steady_clock::now() - debut >= milliseconds(duree) : libere.load()))
            std::this_thread::sleep_for(milliseconds(5));
        attente.terminer();
    });

    QPushButton bouton(QStringLiteral("Plan &Vérifié"));
    bouton.show();
    int clics = 0;
    connect(&bouton, &QPushButton::clicked, this, [&] { ++clics; });
    int battements = 0;
    QTimer horloge;
    connect(&horloge, &QTimer::timeout, this, [&] {
        ++battements;
        QTest::mouseClick(&bouton, Qt::LeftButton);
        QTest::keyClick(&bouton, Qt::Key_Space);
    });
    horloge.start(10);
    const bool abandonne = attente.attendre();
    horloge.stop();
    travail.join();

    QCOMPARE(abandonne, abandon);
    QCOMPARE(Scripts::messages().nombre(), int(reponses.size()));
    QCOMPARE(abandons, int(reponses.count(Reponse::Non)));
    for (const MessageAffiche& m : Scripts::messages().demandes()) {
        QCOMPARE(m.icone, IconeMessage::Question);
        QCOMPARE(m.boutons, (QList<Reponse>{Reponse::Oui, Reponse::Non}));
    }
    QVERIFY2(battements >= 3, qPrintable(QString::number(battements)));
    QCOMPARE(clics, 0);
    // Once the wait is over, the button takes clicks again.
    QTest::mouseClick(&bouton, Qt::LeftButton);
    QCOMPARE(clics, 1);
}

void TestPlateforme::filtreVideParDefaut()
{
    cDlgCom dlg;
    Scripts::dialogues().ajouter(QString()); // cancel
    QVERIFY(!dlg.ShowOpen());
    QCOMPARE(dlg.Filter(), QStringLiteral("Tous(*.*)|*.*"));
    QCOMPARE(dlg.FilterIndex(), 1);
    const cDlgCom::Demande d = Scripts::dialogues().derniere();
    QCOMPARE(d.genre, cDlgCom::Demande::Ouvrir);
    QCOMPARE(d.filtres, QStringList{QStringLiteral("Tous(*.*)")});
    QCOMPARE(d.filtreChoisi, 0);
    QCOMPARE(d.titre, QString()); // the dialog's own caption
}

void TestPlateforme::deuxFiltres()
{
    cDlgCom dlg;
    dlg.setFilter(QStringLiteral("Texte|*.txt|Pages|*.htm;*.html|Tous|*.*"));
    dlg.setFilterIndex(2);
    dlg.setDialogTitle(QStringLiteral("Exporter"));
    dlg.setDefaultEx(QStringLiteral("txt"));
    dlg.setInitDir(QStringLiteral("/tmp"));
    Scripts::dialogues().ajouter(QString());
    QVERIFY(!dlg.ShowSave());
    const cDlgCom::Demande d = Scripts::dialogues().derniere();
    QCOMPARE(d.genre, cDlgCom::Demande::Enregistrer);
    QCOMPARE(d.filtres, (QStringList{QStringLiteral("Texte (*.txt)"),
                                     QStringLiteral("Pages (*.htm *.html)"),
                                     QStringLiteral("Tous (*.*)")}));
    QCOMPARE(d.filtreChoisi, 1);
    QCOMPARE(d.titre, QStringLiteral("Exporter"));
    QCOMPARE(d.extensionDefaut, QStringLiteral("txt"));
    QCOMPARE(d.dossierInitial, QStringLiteral("/tmp"));
    QCOMPARE(dlg.Filter(), QStringLiteral("Texte|*.txt|Pages|*.htm;*.html|Tous|*.*"));
    QCOMPARE(dlg.FilterIndex(), 2);
}

void TestPlateforme::fichierChoisi_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("dossier");
    QTest::newRow("dossier") << "/home/u/plans/rapport.txt" << "rapport.txt" << "/home/u/plans";
    QTest::newRow("racine") << "/a.txt" << "a.txt" << "";
    QTest::newRow("espace et apostrophe") << "/tmp/l'Hermitage 2/a b.rtf" << "a b.rtf"
                                          << "/tmp/l'Hermitage 2";
}

void TestPlateforme::fichierChoisi()
{
    QFETCH(QString, chemin);
    QFETCH(QString, titre);
    QFETCH(QString, dossier);
    cDlgCom dlg;
    dlg.setFlags(0x20 | 0x2 | 0x4 | 0x80000); // hook bit, overwrite prompt, hide read-only
    dlg.setFileName(QStringLiteral("propose.txt"));
    Scripts::dialogues().ajouter(chemin);
    QVERIFY(dlg.ShowOpen());
    QCOMPARE(Scripts::dialogues().derniere().flags, quint32(0x6)); // hook bit removed
    QCOMPARE(Scripts::dialogues().derniere().nomPropose, QStringLiteral("propose.txt"));
    QCOMPARE(dlg.FileName(), chemin);
    QCOMPARE(dlg.FileTitle(), titre);
    QCOMPARE(dlg.Folder(), dossier);
    QCOMPARE(dlg.Flags(), quint32(0x6));
}

void TestPlateforme::fichierAnnule()
{
    cDlgCom dlg;
    Scripts::dialogues().ajouter(QStringLiteral("/tmp/plans/a.txt"));
    QVERIFY(dlg.ShowSave());
    dlg.setFlags(0x2);
    Scripts::dialogues().ajouter(QString()); // cancel
    QVERIFY(!dlg.ShowSave());
    QCOMPARE(dlg.FileName(), QString());
    QCOMPARE(dlg.FileTitle(), QString());
    QCOMPARE(dlg.Flags(), quint32(0));
    QCOMPARE(dlg.Folder(), QStringLiteral("/tmp/plans")); // untouched
    QCOMPARE(Scripts::dialogues().nombre(), 2);
}

void TestPlateforme::dossier()
{
    cDlgCom frais;
    frais.setDialogTitle(QStringLiteral("Sélectionnez le dossier des plans"));
    Scripts::dialogues().ajouter(QString());
    QVERIFY(!frais.ShowOpenFolder());
    QCOMPARE(frais.Folder(), QString());
    QCOMPARE(Scripts::dialogues().derniere().genre, cDlgCom::Demande::Dossier);
    QCOMPARE(Scripts::dialogues().derniere().titre, QStringLiteral("Sélectionnez le dossier des plans"));

    Scripts::dialogues().ajouter(QStringLiteral("/srv/plans"));
    QVERIFY(frais.ShowOpenFolder());
    QCOMPARE(frais.Folder(), QStringLiteral("/srv/plans"));
    Scripts::dialogues().ajouter(QString());
    QVERIFY(!frais.ShowOpenFolder());
    QCOMPARE(frais.Folder(), QStringLiteral("/srv/plans"));
}

void TestPlateforme::navigateurDeDossiers()
{
    // The real browser, not executed: the instruction whole above the folder tree.
    const QString instruction = QStringLiteral(
        "Selectionnez le dossier dans lequel se trouve le fichier de données de Pacific "
        "<assemb.mdb>. Généralement, il s'agit du dossier [c:\\program files\\pacific\\base]:");
    QTemporaryDir racine;
    QVERIFY(QDir(racine.path()).mkdir(QStringLiteral("plans")));
    const auto fenetre = cDlgCom::navigateurDossiers(nullptr, instruction);
    QCOMPARE(fenetre->windowTitle(), QStringLiteral("Rechercher un dossier"));
    auto* texte = Soutien::controle<QLabel>(fenetre.get(), QStringLiteral("lblInstruction"));
    auto* arbre = Soutien::controle<QFileDialog>(fenetre.get(), QStringLiteral("dlgDossiers"));
    QVERIFY(texte && arbre);
    arbre->setDirectory(racine.path());
    fenetre->show();
    QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));

    QCOMPARE(texte->text(), instruction);
    QVERIFY(texte->isVisible());
    QVERIFY(texte->wordWrap());
    // Whole: the label is as tall as its wrapped text needs, and not wider than the window.
    QVERIFY(texte->height() >= texte->heightForWidth(texte->width()));
    QVERIFY(texte->geometry().right() <= fenetre->contentsRect().right());
    // Above the folder tree and its buttons.
    QVERIFY(arbre->isVisible());
    QVERIFY(texte->geometry().bottom() < arbre->geometry().top());
    QCOMPARE(arbre->fileMode(), QFileDialog::Directory);
    QVERIFY(arbre->testOption(QFileDialog::ShowDirsOnly));

    // Choosing a folder closes the window with it; cancelling closes it with nothing.
    arbre->setDirectory(racine.filePath(QStringLiteral("plans")));
    static_cast<QDialog*>(arbre)->accept(); // the button "Choisir"
    QCOMPARE(fenetre->result(), int(QDialog::Accepted));
    QVERIFY(!fenetre->isVisible());
    QCOMPARE(QFileInfo(fenetre->property("dossier").toString()).canonicalFilePath(),
             QFileInfo(racine.filePath(QStringLiteral("plans"))).canonicalFilePath());

    const auto annule = cDlgCom::navigateurDossiers(nullptr, QString());
    QVERIFY(Soutien::controle<QLabel>(annule.get(), QStringLiteral("lblInstruction"))->isHidden());
    annule->show();
    QVERIFY(QTest::qWaitForWindowExposed(annule.get()));
    Soutien::controle<QFileDialog>(annule.get(), QStringLiteral("dlgDossiers"))->reject();
    QCOMPARE(annule->result(), int(QDialog::Rejected));
    QVERIFY(!annule->isVisible());
}

// ---- Shell: real processes, fake launchers on PATH

void TestPlateforme::ecrireScript(const QString& dossier, const QString& nom,
                                  const QString& corps)
{
    QFile f(dossier + QLatin1Char('/') + nom);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + corps.toUtf8() + "\n");
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QStringList TestPlateforme::lignes(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<absent>")};
    QString texte = QString::fromUtf8(f.readAll());
    if (texte.endsWith(QLatin1Char('\n')))
        texte.chop(1);
    return texte.split(QLatin1Char('\n'));
}

void TestPlateforme::shellOuvreEtImprime()
{
    Shell::definirGestionnaire({});
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString bin = tmp.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString sortieOuvrir = tmp.filePath(QStringLiteral("ouvrir.txt"));
    const QString sortieImprimer = tmp.filePath(QStringLiteral("imprimer.txt"));
    ecrireScript(bin, QStringLiteral("xdg-open"),
                 QStringLiteral("printf '%s\\n' \"$@\" > '%1'").arg(sortieOuvrir));
    ecrireScript(bin, QStringLiteral("lp"),
                 QStringLiteral("printf '%s\\n' \"$@\" > '%1'").arg(sortieImprimer));
    qputenv("PATH", (bin + QLatin1Char(':')).toLocal8Bit() + m_path);

    const QString fichier = tmp.filePath(QStringLiteral("l'anomalie 2A004-00001.pdf"));
    QFile(fichier).open(QIODevice::WriteOnly);

    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::Reussi);
    QCOMPARE(lignes(sortieOuvrir), QStringList{fichier});
    QCOMPARE(Shell::imprimer(fichier), ResultatShell::Reussi);
    QCOMPARE(lignes(sortieImprimer), (QStringList{QStringLiteral("--"), fichier}));

    // A name beginning with "-" is never an option: absolute for xdg-open, after "--" for lp.
    const QString tiret = QStringLiteral("-d imprimante.pdf");
    QCOMPARE(Shell::ouvrir(tiret), ResultatShell::Reussi);
    QCOMPARE(lignes(sortieOuvrir), QStringList{QDir::current().absoluteFilePath(tiret)});
    QCOMPARE(Shell::imprimer(tiret), ResultatShell::Reussi);
    QCOMPARE(lignes(sortieImprimer), (QStringList{QStringLiteral("--"), tiret}));

    // An address goes as it is.
    QCOMPARE(Shell::ouvrir(QStringLiteral("mailto:contact@example.org")), ResultatShell::Reussi);
    QCOMPARE(lignes(sortieOuvrir), QStringList{QStringLiteral("mailto:contact@example.org")});

    // lp refusing the file: a failure, not "no application".
    ecrireScript(bin, QStringLiteral("lp"), QStringLiteral("exit 1"));
    QCOMPARE(Shell::imprimer(fichier), ResultatShell::Echec);
}

void TestPlateforme::shellAucuneApplication()
{
    Shell::definirGestionnaire({});
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString fichier = tmp.filePath(QStringLiteral("a.xyz"));

    // No launcher on PATH.
    qputenv("PATH", tmp.path().toLocal8Bit());
    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::AucuneApplication);
    QCOMPARE(Shell::imprimer(fichier), ResultatShell::AucuneApplication);

    // xdg-open finds no tool (3) or the action fails (4); other codes are failures.
    ecrireScript(tmp.path(), QStringLiteral("xdg-open"), QStringLiteral("exit 3"));
    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::AucuneApplication);
    ecrireScript(tmp.path(), QStringLiteral("xdg-open"), QStringLiteral("exit 4"));
    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::AucuneApplication);
    ecrireScript(tmp.path(), QStringLiteral("xdg-open"), QStringLiteral("exit 2"));
    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::Echec);

    // Scripted: nothing starts, the call goes to the hook with its command line.
    Scripts::installer();
    Scripts::shell().ajouter(ResultatShell::AucuneApplication);
    Scripts::shell().ajouter(ResultatShell::Reussi);
    QCOMPARE(Shell::ouvrir(fichier), ResultatShell::AucuneApplication);
    QCOMPARE(Shell::imprimer(fichier), ResultatShell::Reussi);
    QCOMPARE(Scripts::shell().demandes().size(), 2);
    QCOMPARE(Scripts::shell().demandes().at(0).verbe, VerbeShell::Ouvrir);
    QCOMPARE(Scripts::shell().demandes().at(1).verbe, VerbeShell::Imprimer);
    QCOMPARE(Scripts::shell().demandes().at(1).cible, fichier);
    QCOMPARE(Scripts::shell().demandes().at(0).programme, QStringLiteral("xdg-open"));
    QCOMPARE(Scripts::shell().demandes().at(0).arguments, QStringList{fichier});
    QCOMPARE(Scripts::shell().demandes().at(1).programme, QStringLiteral("lp"));
    QCOMPARE(Scripts::shell().demandes().at(1).arguments, (QStringList{QStringLiteral("--"), fichier}));
}

void TestPlateforme::shellLanceurQuiDure()
{
    // A launcher still running after the wait has started the application: success, and it
    // is left to finish (not killed).
    Shell::definirGestionnaire({});
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString fini = tmp.filePath(QStringLiteral("fini"));
    ecrireScript(tmp.path(), QStringLiteral("xdg-open"),
                 QStringLiteral("sleep 3.5; echo > '%1'; exit 3").arg(fini));
    qputenv("PATH", (tmp.path() + QLatin1Char(':')).toLocal8Bit() + m_path);
    QCOMPARE(Shell::ouvrir(tmp.filePath(QStringLiteral("a.pdf"))), ResultatShell::Reussi);
    QVERIFY(!QFile::exists(fini));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fini), 5000);
}

// ---- Printing

void TestPlateforme::impressionTexte()
{
    Scripts::impression().ajouter({true});
    Scripts::impression().ajouter({false});
    QVERIFY(Impression::configurer(nullptr));
    QVERIFY(!Impression::configurer(nullptr));
    QCOMPARE(Scripts::nombreImpressions(Impression::Demande::Configuration), 2);
    QVERIFY(Impression::imprimerTexte(QStringLiteral("Plans: 3")));
    QCOMPARE(Scripts::textesImprimes(), QStringList{QStringLiteral("Plans: 3")});

    // The real path, on the shared printer turned into a PDF file.
    Impression::definirGestionnaire({});
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("sortie.pdf"));
    QPrinter& imprimante = Impression::imprimante();
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(pdf);
    const bool imprime = Impression::imprimerTexte(QStringLiteral("Commune: l'Hermitage\nPlans: 3"));
    imprimante.setOutputFileName(QString());
    QVERIFY(imprime);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5) == "%PDF-");
}

// ---- A request no test scripted

using Requete = std::function<QString()>;

void TestPlateforme::requeteNonScriptee_data()
{
    QTest::addColumn<Requete>("requete");
    QTest::addColumn<QString>("debutMessage");
    QTest::addColumn<QString>("reponse");

    QTest::newRow("question") << Requete([] {
        return QString::number(int(BoiteMessage::question(nullptr, QStringLiteral("Quitter ?"))));
    }) << "BoiteMessage: question with no scripted answer: \"Quitter ?\""
       << QString::number(int(Reponse::Non));
    QTest::newRow("question avec annuler") << Requete([] {
        return QString::number(int(BoiteMessage::questionAnnuler(nullptr, QStringLiteral("Q"))));
    }) << "BoiteMessage: question" << QString::number(int(Reponse::Annuler));
    QTest::newRow("saisie") << Requete([] {
        bool ok = true;
        const QString texte = BoiteSaisie::demander(nullptr, QStringLiteral("Extension ?"),
                                                    QString(), QStringLiteral("pdf"), &ok);
        return texte + (ok ? QStringLiteral("/accepté") : QStringLiteral("/annulé"));
    }) << "BoiteSaisie: input box with no scripted answer: \"Extension ?\"" << "/annulé";
    QTest::newRow("fichier") << Requete([] {
        cDlgCom dlg;
        dlg.setDialogTitle(QStringLiteral("Ouvrir un plan"));
        return dlg.ShowOpen() ? dlg.FileName() : QStringLiteral("annulé");
    }) << "cDlgCom: open dialog with no scripted path (title \"Ouvrir un plan\")" << "annulé";
    QTest::newRow("dossier") << Requete([] {
        cDlgCom dlg;
        return dlg.ShowOpenFolder() ? dlg.Folder() : QStringLiteral("annulé");
    }) << "cDlgCom: folder dialog" << "annulé";
    QTest::newRow("configuration de l'imprimante") << Requete([] {
        return Impression::configurer(nullptr) ? QStringLiteral("acceptée") : QStringLiteral("refusée");
    }) << "Impression: printer set-up" << "refusée";
    QTest::newRow("ouverture") << Requete([] {
        return QString::number(int(Shell::ouvrir(QStringLiteral("/tmp/a.pdf"))));
    }) << "Shell: opening \"/tmp/a.pdf\"" << QString::number(int(ResultatShell::Echec));
}

void TestPlateforme::requeteNonScriptee()
{
    QFETCH(Requete, requete);
    QFETCH(QString, debutMessage);
    QFETCH(QString, reponse);

    // Caught here instead of failing this test; cleanup() puts the failing report back.
    QStringList signales;
    Soutien::definirSignalement([&signales](const QString& message) { signales << message; });
    QCOMPARE(requete(), reponse);
    QCOMPARE(signales.size(), 1);
    QVERIFY2(signales.constFirst().startsWith(debutMessage), qPrintable(signales.constFirst()));
}

void TestPlateforme::reponsesEnTrop()
{
    // Answers nobody asked for are named, seam by seam, for finTest to fail the test.
    Scripts::messages().ajouter(Reponse::Oui);
    Scripts::dialogues().ajouter(QStringLiteral("/tmp/a.txt"));
    Scripts::dialogues().ajouter(QString());
    Scripts::impression().ajouter({true});
    QCOMPARE(Scripts::restes(), (QStringList{QStringLiteral("1 BoiteMessage answer(s)"),
                                             QStringLiteral("2 cDlgCom path(s)"),
                                             QStringLiteral("1 Impression answer(s)")}));
    cDlgCom dlg;
    QVERIFY(dlg.ShowOpen());
    QVERIFY(!dlg.ShowSave());
    QCOMPARE(Scripts::restes(), (QStringList{QStringLiteral("1 BoiteMessage answer(s)"),
                                             QStringLiteral("1 Impression answer(s)")}));
    Scripts::installer();
    QVERIFY(Scripts::restes().isEmpty());
}

// ---- Desktop services

void TestPlateforme::instanceUnique()
{
    QTemporaryDir tmp;
    const QString verrou = tmp.filePath(QStringLiteral("planorama.lock"));
    {
        Bureau::InstanceUnique premiere(verrou);
        QVERIFY(premiere.acquerir());
        QVERIFY(premiere.acquerir()); // already held
        Bureau::InstanceUnique seconde(verrou);
        QVERIFY(!seconde.acquerir());
    }
    Bureau::InstanceUnique apres(verrou);
    QVERIFY(apres.acquerir());
    QVERIFY(Bureau::InstanceUnique::cheminParDefaut().endsWith(QStringLiteral("/planorama.lock")));
}

void TestPlateforme::verrouAbandonne()
{
    // A copy that died without releasing its lock does not block the next start.
    QTemporaryDir tmp;
    const QString verrou = tmp.filePath(QStringLiteral("planorama.lock"));
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    QVERIFY(p.waitForFinished());
    const QByteArray pid = p.readAllStandardOutput().trimmed();
    QVERIFY(!pid.isEmpty());
    QFile f(verrou);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pid + "\nplanorama\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();
    Bureau::InstanceUnique instance(verrou);
    QVERIFY(instance.acquerir());
}

void TestPlateforme::premierDemarrage()
{
    QTemporaryDir tmp;
    const QString fichier = tmp.filePath(QStringLiteral("utilisateur.ini"));
    Bureau::definirFichierUtilisateur(fichier);
    QVERIFY(!Bureau::premierDemarrageEnregistre());
    Bureau::enregistrerPremierDemarrage(QStringLiteral("/opt/planorama/"));
    QVERIFY(Bureau::premierDemarrageEnregistre());
    QSettings lu(fichier, QSettings::IniFormat);
    QCOMPARE(lu.value(QStringLiteral("dossierApplication")).toString(),
             QStringLiteral("/opt/planorama/"));
    QVERIFY(lu.contains(QStringLiteral("premierDemarrage")));
    Bureau::definirFichierUtilisateur(QString());
}

void TestPlateforme::garderAuDessus()
{
    QWidget fenetre;
    fenetre.setGeometry(120, 80, 246, 174);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    const QRect avant = fenetre.geometry();
    Bureau::garderAuDessus(&fenetre, true);
    QVERIFY(fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(fenetre.isVisible());
    QCOMPARE(fenetre.geometry(), avant);
    Bureau::garderAuDessus(&fenetre, false);
    QVERIFY(!fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(fenetre.isVisible());
    QCOMPARE(fenetre.geometry(), avant);

    QWidget cachee; // not shown yet: stays hidden
    Bureau::garderAuDessus(&cachee, true);
    QVERIFY(cachee.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!cachee.isVisible());
}

PLANORAMA_TEST_MAIN(TestPlateforme)
#include "tst_platform.moc"
