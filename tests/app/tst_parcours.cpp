// SPDX-License-Identifier: GPL-3.0-or-later
// The road of one verification through the main window: start, anomalies, recording,
// anomaly files, settings menu, and what the register and the correction change in it.

#include "pilote.h"
#include "soutien.h"
#include "environnement.h"

#include "app/frmfolio.h"
#include "communes/frmcommunes.h"
#include "platform/dlgcom.h"
#include "platform/messages.h"
#include "platform/saisie.h"
#include "platform/shell.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using Mode = frmFolio::Mode;

namespace {

// Default commune name. It is used both to pick the combo entry and as the commune expected on
// stored anomalies.
const QString Rennes = QStringLiteral("Rennes");

// One commune to seed: its number, its label and its counters. The tests read Compteurs in this
// order: anomalies, plans, plans with anomalies. With {12, 3, 2}, recording one plan with two
// anomalies gives 14, 4 and 3.
struct Communes {
    QString numero;
    QString libelle;
    Compteurs compteurs;
};

// A main window on its own database and INI file, with a checker and a date typed.
struct Poste {
    // Setup order matters. The database and its communes come first, then the counters through a
    // local BaseDonnees, then the INI file, then the optional preparer while that base is still in
    // scope. The window is built only after the block ends.
    explicit Poste(const QList<Communes>& communes = {{QStringLiteral("35238"), Rennes, {12, 3, 2}}},
                   const std::function<void(Environnement&, BaseDonnees&)>& preparer = {})
    {
        QList<QPair<QString, QString>> liste;
        for (const Communes& c : communes)
            liste.append({c.numero, c.libelle});
        const QString fichier = env.creerBase(liste);
        {
            BaseDonnees base;
            const Ecriture<> ouverte = base.ouvrir(fichier);
            // Stops the whole run: a station without its data could only produce misleading
            // failures later.
            if (!ouverte)
                qFatal("%s", qPrintable(ouverte.erreur()));
            for (const Communes& c : communes) {
                const Ecriture<> ecrits = base.ecrireCompteurs(c.numero, c.compteurs);
                if (!ecrits)
                    qFatal("%s", qPrintable(ecrits.erreur()));
            }
            env.creerIni(fichier);
            if (preparer)
                preparer(env, base);
        }
        // Clears scripted folder and input answers before the window loads, so answers left over
        // from another test cannot be taken up.
        Scripts::dialogues().effacer();
        Scripts::saisies().effacer();
        folio = std::make_unique<frmFolio>(contexte);
        // qFatal here too: a window that failed to load cannot be tested.
        if (!folio->charger())
            qFatal("loading failed");
        folio->show();
        folio->activateWindow();
        // Only a warning, because the later QApplication::focusWidget comparisons will show the
        // problem themselves.
        if (!QTest::qWaitForWindowActive(folio.get()))
            qWarning("the window is not active: focus checks will fail");
        // Cleared after loading, so demandes() afterwards holds only what each test's own steps
        // cause.
        Scripts::messages().effacer();
        // The date typed here reappears as QDate(2003, 5, 12) on stored plans and anomalies, and
        // the checker as D'Arc.
        champ("TXTDate")->setText(QStringLiteral("12/05/2003"));
        champ("txtUtilisateur")->setText(QStringLiteral("D'Arc"));
    }

    template<typename T = QWidget>
    T* controle(const QString& nom) const
    {
        // Typed lookup through Soutien::controle on the window. champ, bouton and communes fix the
        // type, and communes also fixes the name cboCommunes.
        return Soutien::controle<T>(folio.get(), nom);
    }
    QLineEdit* champ(const QString& nom) const { return controle<QLineEdit>(nom); }
    QPushButton* bouton(const QString& nom) const { return controle<QPushButton>(nom); }
    QComboBox* communes() const { return controle<QComboBox>(QStringLiteral("cboCommunes")); }

    // Picks the commune, types the plan and starts its verification.
    void commencer(const QString& plan, const QString& commune = Rennes)
    {
        // findText returns -1 for a name not in the list, and index -1 leaves no commune chosen.
        communes()->setCurrentIndex(communes()->findText(commune));
        champ("txtFolio")->clear();
        // Typed key by key, so the field handles each character as a user's. Typing ab1234 still
        // shows as 35238AB1234 once started.
        QTest::keyClicks(champ("txtFolio"), plan);
        bouton("cmdValiderFolio")->click();
    }
    void creerAnomalie() const { bouton("cmdCreerAnomalie")->click(); }
    void enregistrer(Reponse reponse = Reponse::Oui) const
    {
        // The answer is queued before the click because Bouton_0 asks for confirmation first.
        // Reponse::Non keeps the verification going.
        Scripts::messages().ajouter(reponse);
        bouton("Bouton_0")->click();
    }
    Commune commune(const QString& numero = QStringLiteral("35238")) const
    {
        // valeur() takes the result out directly; the default number is the commune of the default
        // Poste.
        return contexte.base.communeParNumero(numero).valeur();
    }
    QStringList numerosAnomalies() const
    {
        // Numbers of every stored anomaly, in the order anomalies() returns them.
        QStringList numeros;
        for (const Anomalie& a : contexte.base.anomalies().valeur())
            numeros << a.numero;
        return numeros;
    }

    Environnement env;
    // mutable lets const helpers such as commune() and numerosAnomalies() reach contexte.base.
    mutable Contexte contexte;
    // Declared after env and contexte, so it is destroyed before both: the window goes before the
    // context and files it was given.
    std::unique_ptr<frmFolio> folio;
};

using Preparer = std::function<void(Poste&)>;

// One statement on the checker's file through a connection of its own, as another program
// would run it.
bool parUnAutreProgramme(const Poste& p, const QString& instruction)
{
    // fait becomes true only if open and exec both succeed; a failed open skips the statement.
    bool fait = false;
    {
        // A named connection, separate from the window's. The inner block ends this handle before
        // removeDatabase, because Qt expects no live QSqlDatabase copy when a connection is
        // removed.
        QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("autre"));
        b.setDatabaseName(p.contexte.config.cheminBase);
        fait = b.open() && QSqlQuery(b).exec(instruction);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("autre"));
    return fait;
}

// The access keys ("&P") that more than one control of the window within reach claims:
// its shown, enabled buttons and the enabled menus of its menu bar.
QStringList touchesEnDouble(QWidget* fenetre)
{
    // Only controls within reach count: buttons visible relative to the window and enabled, plus
    // menu-bar actions that are enabled and visible.
    QStringList textes;
    for (QAbstractButton* b : fenetre->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(fenetre) && b->isEnabled())
            textes << b->text();
    for (QMenuBar* barre : fenetre->findChildren<QMenuBar*>())
        for (QAction* a : barre->actions())
            if (a->isEnabled() && a->isVisible())
                textes << a->text();
    QMap<QString, int> compte;
    for (const QString& t : textes) {
        // mnemonic reads the letter after "&". "&Paramètres" and "Autre &Plan" would both give
        // Alt+P, a count of 2, so that key would be returned. Texts without "&" give an empty
        // sequence and are skipped.
        const QKeySequence touche = QKeySequence::mnemonic(t);
        if (!touche.isEmpty())
            ++compte[touche.toString()];
    }
    QStringList doubles;
    // Keys come back in QMap order, so an empty list is the only result the tests accept.
    for (auto it = compte.cbegin(); it != compte.cend(); ++it)
        if (it.value() > 1)
            doubles << it.key();
    return doubles;
}

QString question(const QString& plan, int anomalies)
{
    // The exact confirmation text. question("35238AB1234", 2) gives "Numéro du plan:
    // 35238AB1234\nNombre d'anomalies: 2\n\nÊtes-vous sûr(e) ...".
    return QStringLiteral("Numéro du plan: ") + plan + QStringLiteral("\nNombre d'anomalies: ") +
           QString::number(anomalies) +
           QStringLiteral("\n\nÊtes-vous sûr(e) de la vérification du plan selectionné ?");
}

// What a row of the anomaly file table sets up: before the plan is started (the file and
// the folder named), and once it is being verified (the folder, the extension keys).
struct Amenagement {
    std::function<void(Poste& p, const QString& dossier)> avant;
    // ouvrir tells the step which button the row will press, so it can clear just that extension
    // key.
    std::function<void(Poste& p, const QString& dossier, bool ouvrir)> pendant;
};

} // namespace

// Both aliases must be metatypes before they can be QTest columns read back by QFETCH.
Q_DECLARE_METATYPE(Preparer)
Q_DECLARE_METATYPE(Amenagement)

class TestVerificationRoute : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void routeDUneVerification()
    {
        Poste p;
        p.commencer(QStringLiteral("ab1234"));
        QCOMPARE(p.folio->mode(), Mode::Verification);
        QVERIFY(Scripts::messages().demandes().isEmpty());
        // The field shows the commune's last number, 12, padded to five digits.
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00012"));
        QCOMPARE(p.champ("txtNumeroFolio")->text(), QStringLiteral("35238AB1234"));
        QCOMPARE(p.controle<QLabel>(QStringLiteral("lblFolio"))->text(),
                 QStringLiteral("Folio: 35238AB1234"));
        QCOMPARE(QApplication::focusWidget(), p.bouton("cmdCreerAnomalie"));

        // Each anomaly is stored at once; the commune's counters wait for the recording.
        p.creerAnomalie();
        // After a creation the field shows the number just used. Stored numbers join the commune
        // number and those five digits, as in 35238-00013.
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00013"));
        QCOMPARE(p.folio->mode(), Mode::VerificationAnomalie);
        QCOMPARE(QApplication::focusWidget(), p.bouton("cmdOuvrir"));
        p.creerAnomalie();
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00014"));
        QCOMPARE(p.numerosAnomalies(),
                 (QStringList{QStringLiteral("35238-00013"), QStringLiteral("35238-00014")}));
        const Anomalie premiere = p.contexte.base.anomalies().valeur().constFirst();
        QCOMPARE(premiere.commune, Rennes);
        QCOMPARE(premiere.plan, QStringLiteral("35238AB1234"));
        QCOMPARE(premiere.date, QDate(2003, 5, 12));
        QCOMPARE(premiere.verificateur, QStringLiteral("D'Arc"));
        QCOMPARE(premiere.insee, QStringLiteral("35238"));
        // The commune counter still reads 12 although two rows exist; only the recording moves it.
        QCOMPARE(p.commune().anomalies, qint16(12));
        QVERIFY(Scripts::messages().demandes().isEmpty());

        // "No" leaves the verification going on.
        p.enregistrer(Reponse::Non);
        QCOMPARE(p.folio->mode(), Mode::VerificationAnomalie);
        // After "Non" nothing is recorded for the plan.
        QVERIFY(!p.contexte.base.planExiste(QStringLiteral("35238AB1234")).valeur());

        p.enregistrer();
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Question);
        QCOMPARE(Scripts::messages().derniere().texte, question(QStringLiteral("35238AB1234"), 2));
        const Plan plan = p.contexte.base.planParCle(QStringLiteral("35238AB1234")).valeur();
        QCOMPARE(plan.anomalies, qint16(2));
        QCOMPARE(plan.commune, QStringLiteral("35238"));
        QCOMPARE(plan.verificateur, QStringLiteral("D'Arc"));
        QCOMPARE(plan.date, QDate(2003, 5, 12));
        Commune c = p.commune();
        // Counters after recording: anomalies 12 + 2 = 14, plans 3 + 1 = 4, plans with anomalies 2
        // + 1 = 3.
        QCOMPARE(c.anomalies, qint16(14));
        QCOMPARE(c.nombreFolios, qint16(4));
        QCOMPARE(c.foliosAnomalies, 3);
        QCOMPARE(p.folio->mode(), Mode::SelectionPlan);
        // Back in selection the plan field is emptied, while the commune and the checker stay for
        // the next plan.
        QVERIFY(p.champ("txtFolio")->text().isEmpty());
        QCOMPARE(p.communes()->currentText(), Rennes);
        QCOMPARE(p.champ("txtUtilisateur")->text(), QStringLiteral("D'Arc"));
        QCOMPARE(QApplication::focusWidget(), p.champ("txtFolio"));

        // The next plan of the commune, without anomaly, counts only as a plan.
        Scripts::messages().effacer();
        p.commencer(QStringLiteral("AB1235"));
        // 00014 is the last number handed out, shown before any creation.
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00014"));
        p.enregistrer();
        QCOMPARE(Scripts::messages().derniere().texte, question(QStringLiteral("35238AB1235"), 0));
        c = p.commune();
        QCOMPARE(c.anomalies, qint16(14));
        // Plans go from 4 to 5, while plans with anomalies stay at 3 because this plan has none.
        QCOMPARE(c.nombreFolios, qint16(5));
        QCOMPARE(c.foliosAnomalies, 3);
        QCOMPARE(p.contexte.base.planParCle(QStringLiteral("35238AB1235"))->anomalies, qint16(0));
    }

    void controlesDuDebut_data()
    {
        // Each row gives a date, an optional commune number typed over the chosen one, a plan, the
        // one expected message, and the field that must end with focus and all its text selected.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("insee");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("champ");
        const QString longueur = QStringLiteral(
            "Veuillez saisir une date de vérification sur 10 caractères au format JJ/MM/AAAA.");
        QTest::newRow("date vide") << "" << "" << "AB1234" << longueur << "TXTDate";
        // Ten characters pass the length check, but the calendar refuses 31 February.
        QTest::newRow("31 février") << "31/02/2003" << "" << "AB1234"
                                    << "La date de vérification est incorrecte. (format requis: JJ/MM/AAAA)"
                                    << "TXTDate";
        // 1/2/2003 has 8 characters, so the length message comes first.
        QTest::newRow("courte") << "1/2/2003" << "" << "AB1234" << longueur << "TXTDate";
        // The right length with the wrong separators gives a third, distinct message.
        QTest::newRow("tirets") << "12-05-2003" << "" << "AB1234"
                                << "Veuillez saisir une date de vérification au format JJ/MM/AAAA."
                                << "TXTDate";
        QTest::newRow("commune inconnue")
            << "12/05/2003" << "35999" << "AB1234"
            << "Le numéro de commune que vous avez saisi n'existe pas.\nSi il s'agit d'une nouvelle "
               "commune, veuillez appuyez sur le bouton situé à droite de la liste des communes afin "
               "de l'enregistrer."
            << "txtInsee";
        // Typed in lower case, ab0001 still meets 35238AB0001, which the preparer has recorded.
        QTest::newRow("déjà vérifié") << "12/05/2003" << "" << "ab0001"
                                      << "Le folio selectionné a déjà été vérifié." << "txtFolio";
    }

    void controlesDuDebut()
    {
        QFETCH(QString, date);
        QFETCH(QString, insee);
        QFETCH(QString, plan);
        QFETCH(QString, message);
        QFETCH(QString, champ);
        // If QVERIFY fails inside the lambda, it only leaves the lambda; Qt still records the
        // failure against the test.
        Poste p({{QStringLiteral("35238"), Rennes, {}}}, [](Environnement&, BaseDonnees& base) {
            Plan verifie{QStringLiteral("35238AB0001"), QDate(2003, 1, 2), QStringLiteral("35238"),
                         QStringLiteral("Martin"), 0};
            QVERIFY(base.enregistrerPlan(verifie));
        });
        p.communes()->setCurrentIndex(0);
        QTest::keyClicks(p.champ("txtFolio"), plan);
        if (!insee.isEmpty())
            p.champ("txtInsee")->setText(insee);
        // The date last: an empty one would keep the button disabled.
        p.champ("TXTDate")->setText(date);
        if (date.isEmpty())
            QMetaObject::invokeMethod(p.folio.get(), "commencerVerification");
        else
            p.bouton("cmdValiderFolio")->click();
        // Exactly one Information message, and the window stays in selection.
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(Scripts::messages().derniere().texte, message);
        QCOMPARE(p.folio->mode(), Mode::SelectionPlan);
        QCOMPARE(QApplication::focusWidget(), p.champ(champ));
        QCOMPARE(p.champ(champ)->selectedText(), p.champ(champ)->text());
    }

    void dossierDisparuAuDebut()
    {
        Poste p({{QStringLiteral("35238"), Rennes, {}}}, [](Environnement& env, BaseDonnees&) {
            // The INI names a folder "parti" that is never created.
            env.ecrire(QStringLiteral("dossier_anomalies"), env.chemin(QStringLiteral("parti")));
        });
        p.commencer(QStringLiteral("AB1234"));
        QCOMPARE(p.folio->mode(), Mode::Verification);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Le dossier de stockage des fichiers d'anomalies n'est pas un dossier "
                                "valide.\nVous ne pourrez pas ouvrir ou imprimer les fichiers "
                                "d'anomùalies.\nPour redéfinir ce dossier, vous devez passer en mode de "
                                "sélection de plan et afficher la fenêtre des paramètres."));
        // The missing folder is dropped from both the field and the configuration, and the
        // verification goes on.
        QVERIFY(p.champ("txtDossier")->text().isEmpty());
        QVERIFY(p.contexte.config.dossierAnomalies.isEmpty());
        QCOMPARE(QApplication::focusWidget(), p.bouton("cmdCreerAnomalie"));

        // Abandoned: nothing stored, back to the selection with the plan emptied.
        p.bouton("cmdAutreFolio")->click();
        QCOMPARE(p.folio->mode(), Mode::SelectionPlan);
        QVERIFY(p.champ("txtFolio")->text().isEmpty());
        // An abandoned plan leaves no plan row and the plan counter at 0.
        QVERIFY(p.contexte.base.plans().valeur().isEmpty());
        QCOMPARE(p.commune().nombreFolios, qint16(0));
    }

    void repriseApresAnomaliesNonEnregistrees()
    {
        // A verification stopped after its first anomaly left row 00013, counter still 12.
        Poste p({{QStringLiteral("35238"), Rennes, {12, 3, 2}}}, [](Environnement&, BaseDonnees& base) {
            // A row 35238-00013 for plan 35238AB1234 by Martin, while the commune counter stays at
            // 12.
            QVERIFY(base.insererAnomalie({QStringLiteral("35238-00013"), Rennes,
                                          QStringLiteral("35238AB1234"), QDate(2003, 5, 12),
                                          QStringLiteral("Martin"), QStringLiteral("35238")}));
        });
        p.commencer(QStringLiteral("AB1234"));
        // The checker is told, and the row is carried on: the plan is tied to its anomaly.
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("35238-00013")));
        QCOMPARE(p.folio->mode(), Mode::VerificationAnomalie);
        // The window takes up the existing row: it shows 00013 and starts in VerificationAnomalie.
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00013"));
        Scripts::messages().effacer();
        p.creerAnomalie();
        QVERIFY(Scripts::messages().demandes().isEmpty());
        // The next creation gives 00014 with no message, so the carried row is not counted twice.
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00014"));
        QCOMPARE(p.numerosAnomalies(),
                 (QStringList{QStringLiteral("35238-00013"), QStringLiteral("35238-00014")}));
        p.enregistrer();
        QCOMPARE(Scripts::messages().derniere().texte, question(QStringLiteral("35238AB1234"), 2));
        // Counters follow the rows: two anomalies, one plan with anomalies.
        QCOMPARE(p.commune().anomalies, qint16(14));
        // Anomalies 12 + 2 = 14; plans with anomalies 2 + 1 = 3.
        QCOMPARE(p.commune().foliosAnomalies, 3);
        QCOMPARE(p.contexte.base.planParCle(QStringLiteral("35238AB1234"))->anomalies, qint16(2));
    }

    // After a correction the withdrawn plan's numbers are never handed out again.
    void numerosJamaisReutilises()
    {
        Poste p;
        p.commencer(QStringLiteral("AB1234"));
        p.creerAnomalie();
        p.creerAnomalie();
        p.enregistrer();
        QCOMPARE(p.numerosAnomalies(),
                 (QStringList{QStringLiteral("35238-00013"), QStringLiteral("35238-00014")}));
        // corrigerPlan withdraws the plan and its two anomalies, so the commune counter goes back
        // from 14 to 12.
        QCOMPARE(p.contexte.base.corrigerPlan(QStringLiteral("35238AB1234"), QStringLiteral("35238")).etat(),
                 EtatEcriture::Reussie);
        QCOMPARE(p.commune().anomalies, qint16(12));
        p.commencer(QStringLiteral("AB1234"));
        // Although the counter is 12, the field shows 00014, the highest number already handed
        // out.
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00014"));
        p.creerAnomalie();
        // The new anomaly is 00015, and it is the only row, since the earlier two left with the
        // correction.
        QCOMPARE(p.numerosAnomalies(), QStringList{QStringLiteral("35238-00015")});
    }

    // Whatever makes a recording fail, the checker can leave the plan and the program.
    void jamaisPiege_data()
    {
        // Each preparer runs after one anomaly exists. message is a fragment that the last message
        // must contain.
        QTest::addColumn<Preparer>("preparer");
        QTest::addColumn<QString>("message");
        QTest::newRow("plan enregistré entre-temps") << Preparer([](Poste& p) {
            // By a program that takes no hold.
            QVERIFY(parUnAutreProgramme(p, QStringLiteral("DELETE FROM verifications")));
            BaseDonnees autre;
            QVERIFY(autre.ouvrir(p.contexte.config.cheminBase));
            QCOMPARE(autre.enregistrerPlan({QStringLiteral("35238AB1234"), QDate(2003, 5, 12),
                                            QStringLiteral("35238"), QStringLiteral("Autre"), 0}).etat(),
                     EtatEcriture::Reussie);
        }) << QStringLiteral("Le folio selectionné a déjà été vérifié.");
        QTest::newRow("compteur d'anomalies à sa limite") << Preparer([](Poste& p) {
            // 32767 is the largest qint16, the type of the anomaly counter, so adding this plan's
            // anomaly would go past it.
            QVERIFY(p.contexte.base.ecrireCompteurs(QStringLiteral("35238"), {32767, 3, 2}));
        }) << QStringLiteral("dépasserait sa limite");
        QTest::newRow("commune supprimée entre-temps") << Preparer([](Poste& p) {
            // Removed by another program: the register refuses a commune with anomalies.
            QVERIFY(parUnAutreProgramme(p, QStringLiteral("DELETE FROM villes WHERE numero = '35238'")));
        }) << QStringLiteral("n'existe pas");
    }
    void jamaisPiege()
    {
        QFETCH(Preparer, preparer);
        QFETCH(QString, message);
        Poste p;
        p.commencer(QStringLiteral("AB1234"));
        p.creerAnomalie();
        preparer(p);
        Scripts::messages().effacer();
        p.enregistrer();
        // Two messages: the confirmation question and the failure.
        QCOMPARE(Scripts::messages().demandes().size(), 2);
        QVERIFY2(Scripts::messages().derniere().texte.contains(message),
                 qPrintable(Scripts::messages().derniere().texte));
        QCOMPARE(p.folio->mode(), Mode::VerificationAnomalie);
        // The verification stays open and cmdAutreFolio stays enabled, so the checker is not
        // stuck.
        QVERIFY(p.bouton("cmdAutreFolio")->isEnabled());

        // Leaving asks first; "Non" keeps the plan on screen.
        Scripts::messages().ajouter(Reponse::Non);
        p.bouton("cmdAutreFolio")->click();
        QCOMPARE(p.folio->mode(), Mode::VerificationAnomalie);
        QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("restent enregistrées")));
        Scripts::messages().ajouter(Reponse::Oui);
        p.bouton("cmdAutreFolio")->click();
        QCOMPARE(p.folio->mode(), Mode::SelectionPlan);
        // The anomaly created before the failure stays stored after leaving.
        QCOMPARE(p.numerosAnomalies(), QStringList{QStringLiteral("35238-00013")});
        // And the program can be closed.
        Scripts::messages().ajouter(Reponse::Oui);
        // The queued "Oui" answers the closing question; close() returns true when the window
        // accepts.
        QVERIFY(p.folio->close());
    }

    // In each mode a key with Alt reaches one control only: Alt+P during a verification
    // presses "Autre Plan", not the settings menu, out of reach then.
    void touchesDAcces()
    {
        Poste p;
        // The menu is looked up here so that it can be checked later as out of reach.
        auto* parametres = p.folio->findChild<QMenu*>(QStringLiteral("mnuParametres"));
        QVERIFY(parametres);
        QCOMPARE(touchesEnDouble(p.folio.get()), QStringList());
        p.commencer(QStringLiteral("AB1234"));
        QCOMPARE(p.folio->mode(), Mode::Verification);
        QCOMPARE(touchesEnDouble(p.folio.get()), QStringList());
        QVERIFY(p.folio->isActiveWindow());
        // Alt+P goes to whichever control has focus, as a user's key would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        // A button's access key presses it after a short show of the press.
        QTRY_COMPARE(p.folio->mode(), Mode::SelectionPlan);
        // During the verification Alt+P did not open the settings menu.
        QVERIFY(!parametres->isVisible());
        // Back in selection, the menu has its key again.
        QCOMPARE(parametres->menuAction()->text(), QStringLiteral("&Paramètres"));
        QCOMPARE(touchesEnDouble(p.folio.get()), QStringList());
    }

    // The start applies the recording's rules to the same trimmed values.
    void blancsAutourDuPlan()
    {
        Poste p;
        p.communes()->setCurrentIndex(0);
        // The button is enabled despite the surrounding spaces. The trimmed ABCD has four
        // characters and is refused.
        p.champ("txtFolio")->setText(QStringLiteral("  ABCD  "));
        QVERIFY(p.bouton("cmdValiderFolio")->isEnabled());
        p.bouton("cmdValiderFolio")->click();
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Saisissez un numéro de plan valide sur 5 caractères: rivoli + "
                                "numéro plan"));
        QCOMPARE(p.folio->mode(), Mode::SelectionPlan);
        // Trimmed to AB1234, the plan starts and is shown as 35238AB1234.
        p.champ("txtFolio")->setText(QStringLiteral("  AB1234 "));
        p.bouton("cmdValiderFolio")->click();
        QCOMPARE(p.folio->mode(), Mode::Verification);
        QCOMPARE(p.champ("txtNumeroFolio")->text(), QStringLiteral("35238AB1234"));
    }

    void insertionRefusee()
    {
        // The number 35238-00013 is taken by a row filed under another commune number.
        Poste p({{QStringLiteral("35238"), Rennes, {12, 3, 2}}}, [](Environnement&, BaseDonnees& base) {
            // Filed under 99999 but numbered 35238-00013, the number that counter 12 of commune
            // 35238 would give next.
            QVERIFY(base.insererAnomalie({QStringLiteral("35238-00013"), QStringLiteral("Autre"),
                                          QStringLiteral("99999X"), QDate(2003, 5, 12),
                                          QStringLiteral("Martin"), QStringLiteral("99999")}));
        });
        p.commencer(QStringLiteral("AB1234"));
        p.creerAnomalie();
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        // A Critique message, unlike the Information messages of the ordinary checks.
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
        // The same refusal again, as the database words it (nothing is stored by it).
        Anomalie meme;
        meme.insee = QStringLiteral("35238");
        // Only the commune number is set, because only the number clash matters for this refusal.
        QCOMPARE(Scripts::messages().derniere().texte, p.contexte.base.creerAnomalie(meme).erreur());
        QVERIFY(!Scripts::messages().derniere().texte.isEmpty());
        // Nothing moved: the field still shows 00012 and the mode is Verification, not
        // VerificationAnomalie.
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00012"));
        QCOMPARE(p.folio->mode(), Mode::Verification);
        QVERIFY(p.bouton("cmdAutreFolio")->isEnabled());
        // Recording now stores a plan without anomaly and the counters unchanged.
        p.enregistrer();
        QCOMPARE(Scripts::messages().derniere().texte, question(QStringLiteral("35238AB1234"), 0));
        QCOMPARE(p.commune().anomalies, qint16(12));
        // Counters stay at 12 anomalies and 2 plans with anomalies.
        QCOMPARE(p.commune().foliosAnomalies, 2);
    }

    void limiteDesCompteurs()
    {
        // No room for one more plan: refused at the start, before any anomaly.
        {
            // The plan counter is already 32767, the qint16 maximum, so the start is refused
            // before any anomaly.
            Poste p({{QStringLiteral("35238"), Rennes, {2, 32767, 2}}});
            p.commencer(QStringLiteral("AB1234"));
            QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
            QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("32767")));
            QCOMPARE(p.folio->mode(), Mode::SelectionPlan);
        }
        // The last anomaly number is used: the anomaly is refused, the plan may still go.
        Poste p({{QStringLiteral("35238"), Rennes, {32767, 3, 2}}});
        p.commencer(QStringLiteral("AB1234"));
        // The anomaly counter is at 32767: the creation is refused and nothing is stored, but the
        // mode stays Verification.
        p.creerAnomalie();
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QVERIFY(Scripts::messages().derniere().texte.contains(QStringLiteral("32767")));
        QVERIFY(p.contexte.base.anomalies().valeur().isEmpty());
        QCOMPARE(p.folio->mode(), Mode::Verification);
        p.enregistrer();
        QCOMPARE(p.folio->mode(), Mode::SelectionPlan);
        // The plan itself can be recorded: plans go from 3 to 4.
        QCOMPARE(p.commune().nombreFolios, qint16(4));
    }

    // A broken database is said as such, never "n'existe pas".
    void lectureEchouee()
    {
        Poste p;
        p.communes()->setCurrentIndex(0);
        p.champ("txtFolio")->setText(QStringLiteral("AB1234"));
        {
            // Drops the plans table through a separate connection. The block ends before
            // removeDatabase, for the same reason as in parUnAutreProgramme.
            QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("casse"));
            b.setDatabaseName(p.contexte.config.cheminBase);
            QVERIFY(b.open());
            QVERIFY(QSqlQuery(b).exec(QStringLiteral("DROP TABLE plans")));
            b.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("casse"));
        p.bouton("cmdValiderFolio")->click();
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Critique);
        QVERIFY(!Scripts::messages().derniere().texte.contains(QStringLiteral("n'existe pas")));
        // The message must name the table that failed, and it comes with a Critique icon.
        QVERIFY2(Scripts::messages().derniere().texte.contains(QStringLiteral("plans")),
                 qPrintable(Scripts::messages().derniere().texte));
        QCOMPARE(p.folio->mode(), Mode::SelectionPlan);
    }

    void fichiersDAnomalies_data()
    {
        // Columns: ouvrir chooses cmdOuvrir or cmdImprimer; resultat is the scripted shell result;
        // the message may hold {dossier}; imprimerActif is the state cmdImprimer must have
        // afterwards; focus is a button name, or empty for no focus check.
        QTest::addColumn<bool>("ouvrir");
        QTest::addColumn<Amenagement>("cas");
        QTest::addColumn<int>("resultat");
        QTest::addColumn<int>("icone");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("imprimerActif");
        QTest::addColumn<QString>("focus");
        // Enums are cast to int so they fit int columns, and cast back before use.
        const int reussi = int(ResultatShell::Reussi);
        const int aucune = int(ResultatShell::AucuneApplication);
        const int info = int(IconeMessage::Information);
        const QString sansDossier = QStringLiteral(
            "Le dossier de stockage des fichiers d'anomalies n'est pas défini.\nVous ne pouvez le "
            "définir qu'en mode de sélection de plan en affichant la fenêtre des paramètres.");
        const QString invalide = QStringLiteral(
            "Le dossier de stockage des fichiers d'anomalies n'est pas un dossier valide.\nVous "
            "pouvez le redéfinir en affichant la fenêtre des paramètres en mode de sélection de plan.");
        // The file of the commune's last anomaly, its extension in capitals, in the folder
        // named in the INI file.
        const auto fichier = [](const QString& dossier) {
            // 00012 matches counter 12 of the default Poste, the commune's last anomaly. The file
            // is empty, since only its existence matters.
            QFile f(dossier + QStringLiteral("/35238-00012.PDF"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        const auto nommer = [](Poste& p, const QString& dossier) {
            p.env.ecrire(QStringLiteral("dossier_anomalies"), dossier);
        };
        const auto rien = [](Poste&, const QString&, bool) {};
        const Amenagement normal{[=](Poste& p, const QString& d) { fichier(d); nommer(p, d); },
                                 rien};
        const Amenagement sansDossierNomme{[=](Poste&, const QString& d) { fichier(d); }, rien};
        // Read again from the file at each use.
        const Amenagement sansExtension{normal.avant, [](Poste& p, const QString&, bool ouvrir) {
            // The key is blanked once the verification has started, so the blank value is what the
            // button reads.
            p.env.ecrire(ouvrir ? QStringLiteral("ouvrir") : QStringLiteral("imprimer"), QString());
        }};
        const Amenagement dossierDisparu{normal.avant, [](Poste&, const QString& d, bool) {
            // The folder is removed after the start, while the INI still names it.
            QVERIFY(QDir(d).removeRecursively());
        }};
        // The folder is named but no file is created. The expected message then shows the
        // lower-case .pdf taken from the INI.
        const Amenagement fichierAbsent{nommer, rien};
        // The folder is named with a trailing "/", yet the message and the target still show a
        // single separator.
        const Amenagement separateur{
            [=](Poste& p, const QString& d) { fichier(d); nommer(p, d + QLatin1Char('/')); }, rien};
        // {dossier} stands for the anomalies folder, with its separator.
        QTest::newRow("ouvrir, pas de dossier") << true << sansDossierNomme << reussi << info
                                               << sansDossier << true << "";
        QTest::newRow("ouvrir, pas d'extension")
            << true << sansExtension << reussi << info
            << "L'extension pour ouvrir les fichiers d'anomalies n'a pas été définie.\nVous ne pouvez "
               "la définir qu'en mode de sélection de plan en affichant la fenêtre des paramètres."
            << true << "";
        QTest::newRow("imprimer, pas d'extension")
            << false << sansExtension << reussi << info
            << "L'extension pour imprimer les fichiers d'anomalies n'a pas été définie.\nVous ne "
               "pouvez la définir qu'en mode de sélection de plan en affichant la fenêtre des "
               "paramètres."
            << true << "";
        QTest::newRow("ouvrir, dossier disparu") << true << dossierDisparu << reussi << info
                                                 << invalide << true << "";
        QTest::newRow("imprimer, fichier absent")
            << false << fichierAbsent << reussi << int(IconeMessage::Exclamation)
            << "Le fichier [{dossier}35238-00012.pdf]\nn'existe pas !" << true << "";
        // Once no application can open the files, cmdImprimer is switched off. The printing row
        // with the same result keeps it on.
        QTest::newRow("ouvrir, aucune application")
            << true << normal << aucune << info
            << "Aucune application associée avec le type de fichier [pdf]." << false << "";
        QTest::newRow("imprimer, aucune application")
            << false << normal << aucune << info
            << "Aucune application associée avec le type de fichier [pdf]." << true << "";
        // On success the focus moves on: to cmdImprimer after opening, and to cmdCreerAnomalie
        // after printing.
        QTest::newRow("ouvrir") << true << normal << reussi << info
                                << "OUVERTURE DU FICHIER D'ANOMALIE\n\nLe fichier [{dossier}35238-00012.PDF]\na "
                                   "été envoyé à l'application associée."
                                << true << "cmdImprimer";
        QTest::newRow("ouvrir, dossier avec séparateur")
            << true << separateur << reussi << info
            << "OUVERTURE DU FICHIER D'ANOMALIE\n\nLe fichier [{dossier}35238-00012.PDF]\na été envoyé à "
               "l'application associée."
            << true << "cmdImprimer";
        QTest::newRow("imprimer") << false << normal << reussi << info
                                  << "IMPRESSION DU FICHIER D'ANOMALIE\n\nLe fichier [{dossier}35238-00012.PDF]"
                                     "\na été envoyé à l'application associée."
                                  << true << "cmdCreerAnomalie";
    }

    void fichiersDAnomalies()
    {
        QFETCH(bool, ouvrir);
        QFETCH(Amenagement, cas);
        QFETCH(int, resultat);
        QFETCH(int, icone);
        QFETCH(QString, message);
        QFETCH(bool, imprimerActif);
        QFETCH(QString, focus);
        Poste p;
        QDir racine(p.env.dossier.path());
        // Each row gets a fresh Anomalies folder under the environment's own folder.
        QVERIFY(racine.mkdir(QStringLiteral("Anomalies")));
        const QString dossier = racine.filePath(QStringLiteral("Anomalies"));
        cas.avant(p, dossier);
        // Both extensions are set to pdf before the start. sansExtension blanks one of them
        // afterwards.
        p.env.ecrire(QStringLiteral("ouvrir"), QStringLiteral("pdf"));
        p.env.ecrire(QStringLiteral("imprimer"), QStringLiteral("pdf"));
        p.commencer(QStringLiteral("AB1234"));
        QCOMPARE(p.folio->mode(), Mode::Verification);
        cas.pendant(p, dossier, ouvrir);
        Scripts::messages().effacer();
        Scripts::shell().effacer();
        // The message decides whether the shell is reached: only rows mentioning "application" get
        // a scripted result and expect exactly one shell request.
        const bool envoye = message.contains(QLatin1String("application"));
        if (envoye)
            Scripts::shell().ajouter(ResultatShell(resultat));
        p.bouton(ouvrir ? QStringLiteral("cmdOuvrir") : QStringLiteral("cmdImprimer"))->click();

        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(int(Scripts::messages().derniere().icone), icone);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QString(message).replace(QStringLiteral("{dossier}"),
                                          QDir::toNativeSeparators(dossier + QLatin1Char('/'))));
        QCOMPARE(Scripts::shell().demandes().size(), envoye ? 1 : 0);
        if (envoye) {
            QCOMPARE(Scripts::shell().demandes().first().verbe, ouvrir ? VerbeShell::Ouvrir : VerbeShell::Imprimer);
            // Both paths are compared in canonical form, which needs the file to exist.
            // Differences in separators or trailing slashes do not count.
            QCOMPARE(QFileInfo(Scripts::shell().demandes().first().cible).canonicalFilePath(),
                     QFileInfo(dossier + QStringLiteral("/35238-00012.PDF")).canonicalFilePath());
        }
        QCOMPARE(p.bouton("cmdImprimer")->isEnabled(), imprimerActif);
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget(), p.bouton(focus));
        QCOMPARE(p.folio->mode(), Mode::Verification);

        // Once nothing can open the files, printing stays off for good.
        if (!imprimerActif) {
            // Leaves the plan and starts the same one again, to show that the switch-off outlasts
            // the plan.
            p.bouton("cmdAutreFolio")->click();
            p.commencer(QStringLiteral("AB1234"));
            QVERIFY(!p.bouton("cmdImprimer")->isEnabled());
        }
    }

    void numeroAffichePasAPas()
    {
        Poste p;
        p.commencer(QStringLiteral("AB1234"));
        // The steps move the shown number only: _1 raises 00012 to 00013, and _0 twice lowers it
        // to 00011.
        p.bouton("cmdPlusMoins_1")->click();
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00013"));
        p.bouton("cmdPlusMoins_0")->click();
        p.bouton("cmdPlusMoins_0")->click();
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00011"));
        // The steps move only the number shown: numbering follows the commune.
        p.creerAnomalie();
        // The creation still takes counter 12 + 1 = 13, whatever number was shown.
        QCOMPARE(p.champ("txtAnomalie")->text(), QStringLiteral("00013"));
        QCOMPARE(p.numerosAnomalies(), QStringList{QStringLiteral("35238-00013")});
    }

    void menuDesParametres()
    {
        Poste p;
        QDir racine(p.env.dossier.path());
        QVERIFY(racine.mkdir(QStringLiteral("Anomalies")));
        QVERIFY(racine.mkdir(QStringLiteral("Pacific")));
        const QString anomalies = racine.filePath(QStringLiteral("Anomalies"));
        const QString pacific = racine.filePath(QStringLiteral("Pacific"));
        auto entree = [&](int i) {
            // Menu entries are named mnuDeParametres_ followed by an index. 0 is the folder, 1 and
            // 2 are the extensions, 4 is Pacific.
            return Soutien::controle<QAction>(p.folio.get(), QStringLiteral("mnuDeParametres_%1").arg(i));
        };

        // The folder as chosen, letter case kept; a cancel changes nothing.
        Scripts::dialogues().ajouter(anomalies);
        // Two answers are queued in order: the folder for the menu entry, then an empty answer,
        // read as a cancel, for cmdDossier.
        Scripts::dialogues().ajouter(QString());
        entree(0)->trigger();
        QCOMPARE(Scripts::dialogues().derniere().titre,
                 QStringLiteral("Selectionnez le dossier dans lequel sont stockées les fichiers "
                                "d'anomalies:"));
        QCOMPARE(p.champ("txtDossier")->text(), anomalies);
        QCOMPARE(p.contexte.config.dossierAnomalies, anomalies);
        QCOMPARE(p.env.lire(QStringLiteral("dossier_anomalies")), anomalies);
        p.bouton("cmdDossier")->click();
        // Both answers were used, yet the INI keeps the first folder.
        QCOMPARE(Scripts::dialogues().nombre(), 2);
        QCOMPARE(p.env.lire(QStringLiteral("dossier_anomalies")), anomalies);

        // Extensions: cleaned, lower case in the file.
        Scripts::saisies().ajouter(QStringLiteral(" .PDF "));
        entree(1)->trigger();
        QCOMPARE(Scripts::saisies().derniere().invite,
                 QStringLiteral("Saisissez l'extension, sans point, des fichiers d'anomalies à ouvrir "
                                "ou convertir (ex: pdf)."));
        QCOMPARE(Scripts::saisies().derniere().titre, QStringLiteral("PLANORAMA"));
        // " .PDF " is written to the INI trimmed, without the dot and in lower case, while the
        // configuration keeps PDF.
        QCOMPARE(p.env.lire(QStringLiteral("ouvrir")), QStringLiteral("pdf"));
        QCOMPARE(p.contexte.config.extensionOuvrir, QStringLiteral("PDF"));
        Scripts::saisies().ajouter(QStringLiteral("Doc"));
        entree(2)->trigger();
        QCOMPARE(Scripts::saisies().derniere().invite,
                 QStringLiteral("Saisissez l'extension, sans point, des fichiers d'anomalies à "
                                "imprimer (ex: pdf)."));
        QCOMPARE(p.env.lire(QStringLiteral("imprimer")), QStringLiteral("doc"));
        // A cancelled input, then one that is empty once cleaned: neither replaces doc.
        Scripts::saisies().ajouter(std::nullopt);
        entree(2)->trigger();
        Scripts::saisies().ajouter(QStringLiteral(" . "));
        entree(2)->trigger();
        QCOMPARE(p.env.lire(QStringLiteral("imprimer")), QStringLiteral("doc"));
        QCOMPARE(p.contexte.config.extensionImprimer, QStringLiteral("Doc"));

        // Pacific: the folder must hold assemb.mdb.
        Scripts::dialogues().ajouter(pacific);
        entree(4)->trigger();
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Le fichier <assemb.mdb> ne se trouve pas dans le dossier sélectionné."));
        // A folder without assemb.mdb is refused and nothing is stored.
        QVERIFY(p.contexte.config.cheminPacific.isEmpty());
        QFile base(pacific + QStringLiteral("/assemb.mdb"));
        QVERIFY(base.open(QIODevice::WriteOnly));
        base.close();
        Scripts::messages().effacer();
        // With the file present, the same folder is accepted even with a trailing "/". The path in
        // use and the INI key bdd_pacific then point at the file.
        Scripts::dialogues().ajouter(pacific + QLatin1Char('/'));
        entree(4)->trigger();
        QVERIFY(Scripts::messages().demandes().isEmpty());
        QCOMPARE(QFileInfo(p.contexte.config.cheminPacific).canonicalFilePath(),
                 QFileInfo(base).canonicalFilePath());
        QCOMPARE(p.env.lire(QStringLiteral("bdd_pacific")), p.contexte.config.cheminPacific);
    }

    void nomsParticuliers()
    {
        // The decoy comes first and would match the others' names and keys read as patterns.
        Poste p({{QStringLiteral("94001"), QStringLiteral("SaintXJean-ab"), {}},
                 {QStringLiteral("94038"), QStringLiteral("L'Haÿ-les-Roses"), {}},
                 {QStringLiteral("94039"), QStringLiteral("Saint_Jean%"), {}}},
                [](Environnement&, BaseDonnees& base) {
                    QVERIFY(base.enregistrerPlan({QStringLiteral("94039ABXY12"), QDate(2003, 1, 2),
                                                 QStringLiteral("94039"), QStringLiteral("M"), 0}));
                });
        p.communes()->setCurrentIndex(p.communes()->findText(QStringLiteral("Saint_Jean%")));
        // Choosing by name fills in 94039, not the decoy's 94001.
        QCOMPARE(p.champ("txtInsee")->text(), QStringLiteral("94039"));
        p.commencer(QStringLiteral("AB%_12"), QStringLiteral("Saint_Jean%"));
        QCOMPARE(p.folio->mode(), Mode::Verification);
        p.enregistrer();
        // The plan is stored with its % and _ as plain characters.
        QVERIFY(p.contexte.base.planExiste(QStringLiteral("94039AB%_12")).valeur());

        p.commencer(QStringLiteral("AB1234"), QStringLiteral("L'Haÿ-les-Roses"));
        p.creerAnomalie();
        const Anomalie a = p.contexte.base.anomalies().valeur().value(0);
        // The commune's counter is 0, so its first anomaly is 00001. The apostrophe and ÿ in the
        // name, and the apostrophe in D'Arc, come back unchanged.
        QCOMPARE(a.numero, QStringLiteral("94038-00001"));
        QCOMPARE(a.commune, QStringLiteral("L'Haÿ-les-Roses"));
        QCOMPARE(a.verificateur, QStringLiteral("D'Arc"));
    }

    void registreDesCommunes()
    {
        Poste p({{QStringLiteral("35238"), Rennes, {}}, {QStringLiteral("35001"), QStringLiteral("Acigné"), {}}});
        p.communes()->setCurrentIndex(p.communes()->findText(Rennes));
        // env.action is run on each dialog once it opens; fenetresOuvertes records the class name
        // of each dialog.
        p.env.action = [&](QDialog& fenetre) {
            auto* registre = qobject_cast<frmCommunes*>(&fenetre);
            QVERIFY(registre);
            // Each change shows at once, while the register is still open. The register
            // signals once the database holds the change.
            QVERIFY(p.contexte.base.ajouterCommune(QStringLiteral("35002"), QStringLiteral("Amanlis")));
            emit registre->communeAjoutee(QStringLiteral("35002"), QStringLiteral("Amanlis"));
            QCOMPARE(p.communes()->count(), 3);
            QCOMPARE(p.communes()->itemText(2), QStringLiteral("Amanlis"));
            // A name of spaces only is not listed.
            emit registre->communeAjoutee(QStringLiteral("35003"), QStringLiteral("  "));
            QCOMPARE(p.communes()->count(), 3);
            // Whatever was chosen, the list goes back to its first name after a deletion.
            p.communes()->setCurrentIndex(2);
            // The deletion matches although the name is given in capitals. The choice falls back
            // to the first entry, Rennes 35238, even though Amanlis was chosen.
            emit registre->communeSupprimee(QStringLiteral("35001"), QStringLiteral("ACIGNÉ"));
            QCOMPARE(p.communes()->count(), 2);
            QCOMPARE(p.communes()->currentText(), Rennes);
            QCOMPARE(p.champ("txtInsee")->text(), QStringLiteral("35238"));
            emit registre->communeSupprimee(QStringLiteral("35238"), Rennes);
            // Deleting the chosen first entry moves the choice to the next one, Amanlis 35002.
            QCOMPARE(p.communes()->currentText(), QStringLiteral("Amanlis"));
            QCOMPARE(p.champ("txtInsee")->text(), QStringLiteral("35002"));
            emit registre->communeSupprimee(QStringLiteral("35002"), QStringLiteral("Amanlis"));
        };
        p.bouton("cmdGestionVilles")->click();
        QCOMPARE(p.env.fenetresOuvertes, QStringList{QStringLiteral("frmCommunes")});
        // With every commune gone, nothing is chosen, the number field is empty, and the buttons
        // that need a commune are off.
        QCOMPARE(p.communes()->count(), 0);
        QCOMPARE(p.communes()->currentIndex(), -1);
        QVERIFY(p.champ("txtInsee")->text().isEmpty());
        QVERIFY(!p.bouton("cmdValiderFolio")->isEnabled());
        for (const char* nom : {"Bouton_2", "cmdComparaison", "cmdAnomalies"})
            QVERIFY2(!p.bouton(QString::fromLatin1(nom))->isEnabled(), nom);

        // A first commune brings the buttons back; it is listed, not chosen.
        p.env.action = [](QDialog& fenetre) {
            // A single added commune turns those buttons back on but leaves the index at -1.
            emit qobject_cast<frmCommunes*>(&fenetre)->communeAjoutee(QStringLiteral("35238"), Rennes);
        };
        p.bouton("cmdGestionVilles")->click();
        QCOMPARE(p.communes()->count(), 1);
        QCOMPARE(p.communes()->currentIndex(), -1);
        for (const char* nom : {"Bouton_2", "cmdComparaison", "cmdAnomalies"})
            QVERIFY2(p.bouton(QString::fromLatin1(nom))->isEnabled(), nom);
    }

    void correction()
    {
        Poste p;
        p.commencer(QStringLiteral("AB1234"));
        p.creerAnomalie();
        p.enregistrer();
        Scripts::messages().effacer();

        // A plan never verified: the main window's message, no window.
        QTest::keyClicks(p.champ("txtFolio"), QStringLiteral("AB9999"));
        // For a plan never verified, the window answers by itself and opens no dialog.
        p.bouton("cmdCorrigerFolio")->click();
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Le folio que vous désirez corriger, soit n'existe pas\nou bien n'a "
                                "pas encore été vérifié."));
        QVERIFY(p.env.fenetresOuvertes.isEmpty());

        p.champ("txtFolio")->setText(QStringLiteral("AB1234"));
        p.env.action = [](QDialog& fenetre) {
            // Inside frmCorrection, "Oui" is queued before cmdCorriger is pressed, to answer its
            // confirmation.
            Scripts::messages().ajouter(Reponse::Oui);
            Soutien::controle<QPushButton>(&fenetre, QStringLiteral("cmdCorriger"))->click();
        };
        p.bouton("cmdCorrigerFolio")->click();
        QCOMPARE(p.env.fenetresOuvertes, QStringList{QStringLiteral("frmCorrection")});
        // The correction removes the plan and its anomaly, empties the plan field and gives the
        // focus back to it.
        QVERIFY(!p.contexte.base.planExiste(QStringLiteral("35238AB1234")).valeur());
        QVERIFY(p.contexte.base.anomalies().valeur().isEmpty());
        QVERIFY(p.champ("txtFolio")->text().isEmpty());
        for (const char* nom : {"Bouton_2", "cmdComparaison", "cmdAnomalies", "cmdGestionVilles",
                                "cmdParametres"})
            QVERIFY2(p.bouton(QString::fromLatin1(nom))->isEnabled(), nom);
        QCOMPARE(QApplication::focusWidget(), p.champ("txtFolio"));

        // The plan can be verified again, its anomalies numbered after the highest kept.
        p.commencer(QStringLiteral("AB1234"));
        // The corrected plan can start again.
        QCOMPARE(p.folio->mode(), Mode::Verification);
    }

    // Pictures of the window in verification, for a look at any scale:
    // PLANORAMA_CAPTURES=<folder> QT_SCALE_FACTOR=2 test_app captures
    void captures()
    {
        const QString dossier = qEnvironmentVariable("PLANORAMA_CAPTURES");
        if (dossier.isEmpty())
            QSKIP("PLANORAMA_CAPTURES not set");
        // The longest key and a long name.
        const QString nom = QStringLiteral("Saint-Barthélemy-de-Bussière-et-Montmorillon");
        // A six-digit commune key, a nine-character plan and a long name, to show how wide the
        // fields get.
        Poste p({{QStringLiteral("975010"), nom, {12, 0, 0}}});
        p.commencer(QStringLiteral("ABM123456"), nom);
        p.creerAnomalie();
        // The scale is used only in the file names; it defaults to 1.
        const QString echelle = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        QVERIFY(p.folio->grab().save(dossier + QStringLiteral("/verification-x") + echelle +
                                     QStringLiteral(".png")));
        p.enregistrer();
        QTest::keyClicks(p.champ("txtFolio"), QStringLiteral("ABM123457"));
        // The selection picture is taken after recording, with the next plan typed.
        QVERIFY(p.folio->grab().save(dossier + QStringLiteral("/selection-x") + echelle +
                                     QStringLiteral(".png")));
    }
};

QObject* creerTestVerificationRoute()
{
    // Hands a new instance on the heap to whatever runs the test classes.
    return new TestVerificationRoute;
}

#include "tst_parcours.moc"
