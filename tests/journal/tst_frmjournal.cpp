// SPDX-License-Identifier: GPL-3.0-or-later
// The journal window on a real database: newest first, its filters typed in its controls,
// a date refused, and what it shows exported through the reports' writers; the restore
// window, which asks first and brings back the copy's rows.
#include "environnement.h"
#include "pilote.h"
#include "soutien.h"

#include "app/demarrage.h"
#include "app/exportjournal.h"
#include "data/journal.h"
#include "data/sauvegardes.h"
#include "journal/frmjournal.h"
#include "journal/frmsauvegardes.h"
#include "journal/modelejournal.h"
#include "settings/parametres.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

namespace
{

// Opens a SQLite connection of its own for each call, runs one statement with its positional
// values, then removes the connection; it returns true only if open, prepare and exec all succeed.
bool executer(const QString& base, const QString& texte, const QVariantList& valeurs = {})
{
    const QString nom = QStringLiteral("test-frmjournal");
    bool ok = false;
    {
        QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        b.setDatabaseName(base);
        QSqlQuery q(b);
        ok = b.open() && q.prepare(texte);
        for (const QVariant& v : valeurs)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    QSqlDatabase::removeDatabase(nom);
    return ok;
}

// A database with two communes and a journal of exactly three rows, inserted in this order: a plan
// saved by Dupont, a plan removed by Martin, a commune deleted by Martin.
struct Journal3 {
    Journal3()
    {
        bdd = env.creerBase({{QStringLiteral("35238"), QStringLiteral("Rennes")},
                             {QStringLiteral("2A004"), QStringLiteral("Ajaccio")}});
        env.creerIni(bdd);
        env.remplirContexte(contexte, bdd);
        // The communes' own rows out: the journal holds the three below only.
        Soutien::verifier(executer(bdd, QStringLiteral("DELETE FROM journal")), "journal emptied");
        const auto ajouter = [this](ActionJournal action, const QString& qui, const QString& commune,
                                    const QString& details = QString()) {
            EntreeJournal e;
            e.action = action;
            e.verificateur = qui;
            e.commune = commune;
            e.details = details;
            // Each row is written with the text and values that Journal::insertion builds, and any
            // failure is reported through Soutien::verifier.
            const InstructionJournal i = Journal::insertion(e);
            Soutien::verifier(executer(bdd, i.texte, i.valeurs), "journal row");
        };
        ajouter(ActionJournal::PlanEnregistre, QStringLiteral("Dupont"), QStringLiteral("35238"));
        // Two JSON lines joined by a line break: the filter test looks for 35238-00001 in them,
        // and the export test checks the quoting.
        ajouter(ActionJournal::PlanRetire, QStringLiteral("Martin"), QStringLiteral("35238"),
                QStringLiteral("{\"table\":\"plans\",\"nom\":\"35238AB0001\"}\n"
                               "{\"table\":\"anomalies\",\"numero\":\"35238-00001\"}"));
        ajouter(ActionJournal::CommuneSupprimee, QStringLiteral("Martin"), QStringLiteral("2A004"));
    }

    // Members are destroyed in reverse order, so contexte goes before env.
    Environnement env;
    QString bdd;
    Contexte contexte;
};

// Reads column c of every row as text through the model's data().
QStringList colonne(const ModeleJournal& modele, int c)
{
    QStringList textes;
    for (int i = 0; i < modele.rowCount(); ++i)
        textes << modele.data(modele.index(i, c)).toString();
    return textes;
}

} // namespace

class TestFrmJournal : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void nouveauxEnPremierEtFiltres()
    {
        Journal3 j;
        // No calendar function is given, and ExporterJournal is the export function.
        frmJournal fenetre(j.contexte, {}, ExporterJournal);
        const ModeleJournal& modele = fenetre.modele();
        // Newest first: the reverse of the order of insertion.
        QCOMPARE(colonne(modele, ModeleJournal::Action),
                 (QStringList{QStringLiteral("Commune supprimée"),
                              QStringLiteral("Plan retiré par la correction"),
                              QStringLiteral("Plan enregistré")}));
        // The checkers named in the journal are offered.
        auto* verificateurs = Soutien::controle<QComboBox>(&fenetre, QStringLiteral("cboVerificateur"));
        // Three entries for a journal that names Dupont and Martin.
        QCOMPARE(verificateurs->count(), 3);
        // The first row's details, whole, below the list.
        QCOMPARE(Soutien::controle<QPlainTextEdit>(&fenetre, QStringLiteral("txtDetails"))->toPlainText(),
                 QString());

        // The checker is typed in lower case and still keeps Martin's row.
        verificateurs->setCurrentText(QStringLiteral("martin"));
        Soutien::champ(&fenetre, QStringLiteral("txtCommune"))->setText(QStringLiteral("35238"));
        // Filters take effect only when cmdAfficher is clicked.
        Soutien::cliquer(&fenetre, QStringLiteral("cmdAfficher"));
        QCOMPARE(colonne(modele, ModeleJournal::Action),
                 QStringList{QStringLiteral("Plan retiré par la correction")});
        QVERIFY(Soutien::controle<QPlainTextEdit>(&fenetre, QStringLiteral("txtDetails"))
                    ->toPlainText()
                    .contains(QStringLiteral("35238-00001")));

        // Once the commune is cleared, Martin and the action "Commune supprimée" together keep
        // only the 2A004 row.
        Soutien::champ(&fenetre, QStringLiteral("txtCommune"))->clear();
        auto* actions = Soutien::controle<QComboBox>(&fenetre, QStringLiteral("cboAction"));
        actions->setCurrentIndex(actions->findText(QStringLiteral("Commune supprimée")));
        Soutien::cliquer(&fenetre, QStringLiteral("cmdAfficher"));
        QCOMPARE(colonne(modele, ModeleJournal::Commune), QStringList{QStringLiteral("2A004")});

        // Today's rows only, then a period before them.
        actions->setCurrentIndex(0);
        verificateurs->setCurrentIndex(0);
        const QString aujourdhui = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->setText(aujourdhui);
        Soutien::champ(&fenetre, QStringLiteral("txtFin"))->setText(aujourdhui);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdAfficher"));
        // The constructor wrote all three rows today, so a period running from today to today
        // keeps them all.
        QCOMPARE(modele.rowCount(), 3);
        // A short date is accepted: "1/1/20" is read as 1 January 2020 and written back in full in
        // the field.
        Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->setText(QStringLiteral("1/1/20"));
        Soutien::champ(&fenetre, QStringLiteral("txtFin"))->setText(QStringLiteral("31/12/2020"));
        Soutien::cliquer(&fenetre, QStringLiteral("cmdAfficher"));
        QCOMPARE(modele.rowCount(), 0);
        QCOMPARE(Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->text(),
                 QStringLiteral("01/01/2020"));
    }

    void dateRefusee_data()
    {
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("message");
        // 31 February is not a valid date; "demain" is not a date at all; the order case ends the
        // day before it begins.
        QTest::newRow("début") << "31/02/2026" << "" << "Saisissez une date valide de début de période au format JJ/MM/AAAA.";
        QTest::newRow("fin") << "" << "demain" << "Saisissez une date valide de fin de période au format JJ/MM/AAAA.";
        QTest::newRow("ordre") << "02/01/2026" << "01/01/2026" << "La date de fin de période précède la date de début.";
    }
    void dateRefusee()
    {
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        QFETCH(QString, message);
        Journal3 j;
        frmJournal fenetre(j.contexte, {}, ExporterJournal);
        Soutien::champ(&fenetre, QStringLiteral("txtDebut"))->setText(debut);
        Soutien::champ(&fenetre, QStringLiteral("txtFin"))->setText(fin);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdAfficher"));
        // The refused date's message is the last one shown.
        QCOMPARE(Scripts::messages().derniere().texte, message);
        // The rows shown stay those of the last filter read.
        QCOMPARE(fenetre.modele().rowCount(), 3);
    }

    void calendrier()
    {
        Journal3 j;
        // The calendar function always returns 05/12/2026; cmdCalendrier_1 writes it into txtFin.
        frmJournal fenetre(j.contexte, [](QWidget*) { return QStringLiteral("05/12/2026"); },
                           ExporterJournal);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdCalendrier_1"));
        QCOMPARE(Soutien::champ(&fenetre, QStringLiteral("txtFin"))->text(), QStringLiteral("05/12/2026"));
        // With no calendar function and no export function, the matching buttons are disabled.
        frmJournal sans(j.contexte, {}, {});
        QVERIFY(!Soutien::bouton(&sans, QStringLiteral("cmdCalendrier_0"))->isEnabled());
        QVERIFY(!Soutien::bouton(&sans, QStringLiteral("cmdExporter"))->isEnabled());
    }

    // The export writes every row the filter keeps, through the reports' writers.
    void exportation()
    {
        Journal3 j;
        frmJournal fenetre(j.contexte, {}, ExporterJournal);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        Soutien::controle<QComboBox>(&fenetre, QStringLiteral("cboVerificateur"))
            ->setCurrentText(QStringLiteral("Martin"));
        const QString csv = j.env.chemin(QStringLiteral("journal.csv"));
        // The path queued here is the answer the export will get for its save dialog.
        Scripts::dialogues().ajouter(csv);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdExporter"));
        // No message is requested during the export.
        QVERIFY(Scripts::messages().demandes().isEmpty());
        QFile fichier(csv);
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        const QByteArray octets = fichier.readAll();
        // The file begins with the UTF-8 byte order mark, which is skipped before the text is
        // decoded.
        QVERIFY(octets.startsWith("\xEF\xBB\xBF"));
        const QString texte = QString::fromUtf8(octets.mid(3));
        // Rows end in CRLF, so the bare line break inside the details stays within one element of
        // the list.
        const QStringList lignes = texte.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Headings, two rows (the details' line break kept inside quotes), the total.
        QCOMPARE(lignes.first(), QStringLiteral("Date et heure;Vérificateur;Poste;Action;"
                                                "N° commune;Plan;N° anomalie;Détails"));
        QVERIFY(texte.contains(QStringLiteral(";Commune supprimée;2A004;")));
        // Quotes inside a quoted field are doubled.
        QVERIFY(texte.contains(QStringLiteral("\"{\"\"table\"\":\"\"plans\"\"")));
        // Dupont's row is dropped by the checker filter.
        QVERIFY(!texte.contains(QStringLiteral("Plan enregistré")));
        // The total line counts Martin's two rows.
        QVERIFY(lignes.last().startsWith(QStringLiteral("Total: 2 lignes")));

        const QString xlsx = j.env.chemin(QStringLiteral("journal.xlsx"));
        Scripts::dialogues().ajouter(xlsx);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdExporter"));
        QFile classeur(xlsx);
        QVERIFY(classeur.open(QIODevice::ReadOnly));
        // The xlsx file is a ZIP archive, so its first two bytes are "PK".
        QCOMPARE(classeur.read(2), QByteArray("PK"));
    }

    // Restoring asks first; "Non" leaves everything, "Oui" brings the copy's rows back and
    // keeps the current database as a copy.
    void restaurationDemandeDAbord()
    {
        Journal3 j;
        const QString secours = j.env.chemin(QStringLiteral("donnees"));
        // The copy is made before 2A004 is deleted, so the copy still holds the commune.
        const Ecriture<QString> copie =
            Sauvegardes::copieDuJour(j.bdd, secours, QDateTime(QDate(2026, 12, 7), QTime(8, 0)));
        QVERIFY(copie.estReussie());
        QVERIFY(j.contexte.base.supprimerCommune(QStringLiteral("2A004")).estReussie());

        frmSauvegardes fenetre(j.contexte, secours, QStringLiteral("Martin"));
        auto* liste = Soutien::controle<QTableWidget>(&fenetre, QStringLiteral("lstCopies"));
        // The list shows the single copy, dated by the time given to copieDuJour.
        QCOMPARE(liste->rowCount(), 1);
        QCOMPARE(liste->item(0, 0)->text(), QStringLiteral("07/12/2026 08:00:00"));
        bool restauree = false;
        connect(&fenetre, &frmSauvegardes::baseRestauree, this, [&restauree] { restauree = true; });

        // The queued "Non" answers the restore question.
        Scripts::messages().ajouter(Reponse::Non);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdRestaurer"));
        const MessageAffiche question = Scripts::messages().derniere();
        QCOMPARE(question.icone, IconeMessage::Question);
        QCOMPARE(question.defaut, Reponse::Non);
        // "0 plan, 0 anomalie": Journal3 stores no plans, so the copy has none either.
        QVERIFY2(question.texte.startsWith(QStringLiteral("Restaurer la copie du 07/12/2026 à 08:00 (0 plan, 0 anomalie) ?")),
                 qPrintable(question.texte));
        QVERIFY(!restauree);
        // After "Non" the commune is still missing and baseRestauree was not emitted.
        QVERIFY(j.contexte.base.communeParNumero(QStringLiteral("2A004")).estAbsent());

        Scripts::messages().ajouter(Reponse::Oui);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdRestaurer"));
        QVERIFY(restauree);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QVERIFY(j.contexte.base.estOuverte());
        // After "Oui" the base is open again and the deleted commune is back.
        QVERIFY(j.contexte.base.communeParNumero(QStringLiteral("2A004")).estTrouve());
        // The database before the restore is one more copy in the list.
        QCOMPARE(liste->rowCount(), 2);
        // The copy taken before the restore is listed first, labelled "avant restauration".
        QCOMPARE(liste->item(0, 1)->text(), QStringLiteral("avant restauration"));
    }

    // The database cut to 4096 bytes while the program was closed: the next start names the
    // newest sound copy; "Non" leaves the file as it is, "Oui" puts it aside and brings back
    // every row.
    void fichierTronqueAuDemarrage()
    {
        Environnement env;
        const QString bdd = env.creerBase({{QStringLiteral("35238"), QStringLiteral("Rennes")},
                                           {QStringLiteral("2A004"), QStringLiteral("Ajaccio")}});
        env.creerIni(bdd);
        QVERIFY(Sauvegardes::copieDuJour(bdd, env.dossier.path(),
                                         QDateTime(QDate(2026, 12, 7), QTime(8, 0)))
                    .estReussie());
        // The file is cut to 4096 bytes, after the copy was taken.
        QVERIFY(QFile::resize(bdd, 4096));

        Scripts::messages().ajouter(Reponse::Non);
        // With "Non", ProposerCopie returns false and the file keeps its cut size.
        QVERIFY(!ProposerCopie(nullptr, bdd, Sauvegardes::defaut(bdd, false)));
        QCOMPARE(QFileInfo(bdd).size(), 4096);

        Scripts::messages().ajouter(Reponse::Oui);
        Contexte contexte;
        Parametres parametres(env.ini());
        // With "Oui" queued, ChargerDonnees succeeds: three messages are requested, the second is
        // the question naming the intact copy, and the third is an information message.
        QVERIFY(ChargerDonnees(contexte, parametres));
        const QList<MessageAffiche> messages = Scripts::messages().demandes();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(1).icone, IconeMessage::Question);
        QVERIFY2(messages.at(1).texte.contains(QStringLiteral("La copie de sauvegarde du 07/12/2026 "
                                                              "à 08:00 est intacte: elle contient 0 "
                                                              "plan(s) et 0 anomalie(s).")),
                 qPrintable(messages.at(1).texte));
        QCOMPARE(messages.at(2).icone, IconeMessage::Information);
        QCOMPARE(contexte.base.communes()->size(), 2);
        // The damaged file is kept beside the database under a "planorama.mdb.endommagee-" name;
        // its size of 4096 shows it is the cut file.
        const QStringList aCote = QDir(env.dossier.path())
                                      .entryList({QStringLiteral("planorama.mdb.endommagee-*")});
        QCOMPARE(aCote.size(), 1);
        QCOMPARE(QFileInfo(env.chemin(aCote.first())).size(), 4096);
    }
};

// Returns a new test object that the caller then owns; main.cpp keeps it in a unique_ptr.
QObject* creerTestFrmJournal()
{
    return new TestFrmJournal;
}

#include "tst_frmjournal.moc"
