// SPDX-License-Identifier: GPL-3.0-or-later
#include "pilote.h"
#include "soutien.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "data/lecturesrapports.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "statistics/frmstatistiques.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A Pacific database of the program's kind (SQLite): four anomalies, dates in both stored
// forms, a value holding "%", another "_", another a quote, a null description.
bool creerPacific(const QString& chemin, bool avecTable = true)
{
    // The connection gets its own name so it never replaces the default connection; the
    // QSqlDatabase handle lives only in the inner block, which ends before removeDatabase, since
    // Qt wants no live handle at removal.
    const QString nom = QStringLiteral("test-pacific");
    bool ok = true;
    {
        QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        base.setDatabaseName(chemin);
        ok = base.open();
        // Prepares and runs one statement, binding the values to the ? placeholders in order;
        // because ok is tested first, a failed open, prepare or exec skips every later statement
        // and the function returns false.
        const auto executer = [&](const QString& texte, const QVariantList& valeurs = {}) {
            QSqlQuery q(base);
            ok = ok && q.prepare(texte);
            for (const QVariant& v : valeurs)
                q.addBindValue(v);
            ok = ok && q.exec();
        };
        // Without Ano_Descr the file is still a valid database holding only an unrelated table,
        // for the missing-table case.
        if (!avecTable) {
            executer(QStringLiteral("CREATE TABLE Autre (x)"));
        } else {
            executer(QStringLiteral(
                "CREATE TABLE Ano_Descr (IDENTIFIANT TEXT, CLASSE INTEGER, SOUS_CLASSE TEXT, "
                "IDENT_GE TEXT, STATUT INTEGER, CREATION_DATE TEXT, CREATION_AUTEUR TEXT, "
                "CORRECTION_DATE TEXT, CORRECTION_AUTEUR TEXT, INFO TEXT, RESEAU TEXT)"));
            const QString ligne =
                QStringLiteral("INSERT INTO Ano_Descr VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // A null QVariant of string type binds as SQL NULL; the rows use it for absent
            // correction dates and authors and for the fourth row's description, which the
            // "différente, nulle comprise" search counts among its 3.
            const QVariant nul(QMetaType::fromType<QString>());
            // Rows are shaped for the searches: creation dates stored with a time, as a plain date
            // and as day/month/year; classes 1 and 12 so "commence par 1" finds 2; sub-class,
            // author and network each in two cases so case-blind matches count both; only GE_3
            // holds a real underscore, so finding 1 shows "_" is no wildcard, which would match
            // all four.
            executer(ligne, {"35238P0001", 2, "A1", "GE-1", 1, "2004-05-06 10:20:00", "Martin", nul,
                             nul, "Câble coupé", "BT"});
            executer(ligne, {"35238P0002", 3, "B", "GE-2", 2, "2004-05-07", "Martin", "2004-06-01",
                             "Durand", "Poteau 50% penché", "HTA"});
            executer(ligne, {"2A004P0001", 1, "C", "GE_3", 1, "06/05/2004", "Colonna", nul, nul,
                             "L'armoire", "BT"});
            executer(ligne, {"2A004P0002", 12, "c", "GEX3", 2, "2004-01-02", "colonna", nul, nul,
                             nul, "bt"});
        }
        base.close();
    }
    QSqlDatabase::removeDatabase(nom);
    return ok;
}

} // namespace

class TestStatistiques : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void ouverture()
    {
        Configuration config;
        frmStatistiques fenetre(config);
        QCOMPARE(fenetre.windowTitle(), QStringLiteral("Statistiques"));
        auto* liste = Soutien::controle<QListWidget>(&fenetre, "lstDonnee");
        // Fourteen data entries with the first selected, so a search run at once looks at
        // descriptions.
        QCOMPARE(liste->count(), 14);
        QCOMPARE(liste->item(0)->text(), QStringLiteral("Nombre d'anomalies dont la description"));
        QCOMPARE(liste->item(5)->text(), QStringLiteral("Nombre d'anomalies créées le"));
        QCOMPARE(liste->item(13)->text(), QStringLiteral("Nombre de plans dont le réseau GAZ"));
        QCOMPARE(liste->currentRow(), 0);
        auto* operateur = Soutien::controle<QComboBox>(&fenetre, "cboOperateur_0");
        QStringList operateurs;
        for (int i = 0; i < operateur->count(); ++i)
            operateurs << operateur->itemText(i);
        // These five operators, indexes 0 to 4, are what the operateur column of recherche_data
        // selects.
        QCOMPARE(operateurs, QStringList({"est comme", "est différent de", "commence par",
                                          "contient", "fini par"}));
        QCOMPARE(operateur->currentIndex(), 0);
        QVERIFY(Soutien::controle<QLineEdit>(&fenetre, "txtValeur")->text().isEmpty());
        QVERIFY(Soutien::controle<QLabel>(&fenetre, "lblExplication")
                    ->text()
                    .contains(QStringLiteral("données  peuvent")));
        QVERIFY(fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // Each search on the Pacific file: the count in the message, or the refusal of the value.
    void recherche_data()
    {
        // donnee is the row of lstDonnee, operateur the index among the five operators, valeur the
        // typed text and message the whole expected text.
        QTest::addColumn<int>("donnee");
        QTest::addColumn<int>("operateur");
        QTest::addColumn<QString>("valeur");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lignes"); // rows the list shows; -1: no list

        const QString entier = QStringLiteral("Saisissez un nombre entier comme valeur à rechercher.");
        const QString date = QStringLiteral("Saisissez une date valide au format JJ/MM/AAAA.");
        const QString sansColonne = QStringLiteral(
            "\n\nLes plans ne sont pas décrits dans la base de données de Pacific : cette donnée ne "
            "peut pas être recherchée.");
        QTest::newRow("description, casse ignorée, % littéral")
            << 0 << 0 << "poteau 50% penché"
            << "Nombre d'anomalies dont la description est comme « poteau 50% penché » : 1" << 1;
        QTest::newRow("description contient %")
            << 0 << 3 << "%" << "Nombre d'anomalies dont la description contient « % » : 1" << 1;
        QTest::newRow("description contient une apostrophe")
            << 0 << 3 << "'" << "Nombre d'anomalies dont la description contient « ' » : 1" << 1;
        // Of the four anomalies one has that description once case is ignored; the other 3 include
        // the one with a null description, so nulls count as different.
        QTest::newRow("description différente, nulle comprise")
            << 0 << 1 << "câble coupé"
            << "Nombre d'anomalies dont la description est différent de « câble coupé » : 3" << 3;
        QTest::newRow("description commence par")
            << 0 << 2 << "câ" << "Nombre d'anomalies dont la description commence par « câ » : 1"
            << 1;
        QTest::newRow("plan contient _ littéral")
            << 4 << 3 << "_" << "Nombre d'anomalies sur le plan contient « _ » : 1" << 1;
        // The typed " 2 " is trimmed both for the search and in the message.
        QTest::newRow("classe est comme")
            << 1 << 0 << " 2 " << "Nombre d'anomalies dont la classe est comme « 2 » : 1" << 1;
        QTest::newRow("classe commence par")
            << 1 << 2 << "1" << "Nombre d'anomalies dont la classe commence par « 1 » : 2" << 2;
        QTest::newRow("classe non entière") << 1 << 0 << "deux" << entier << -1;
        QTest::newRow("classe décimale") << 1 << 3 << "1,5" << entier << -1;
        QTest::newRow("statut différent")
            << 9 << 1 << "1" << "Nombre d'anomalies dont le statut est différent de « 1 » : 2" << 2;
        // The short day/month/two-digit-year input comes back in full JJ/MM/AAAA form and matches
        // both the row stored with a time and the row stored as day/month/year.
        QTest::newRow("créées le, deux formes stockées")
            << 5 << 0 << "6/5/04" << "Nombre d'anomalies créées le est comme « 06/05/2004 » : 2" << 2;
        QTest::newRow("créées le, date impossible") << 5 << 0 << "31/02/2004" << date << -1;
        // All four count although only one stored text ends with the year, so creation dates are
        // not compared as their stored text.
        QTest::newRow("créées le, fini par")
            << 5 << 4 << "2004" << "Nombre d'anomalies créées le fini par « 2004 » : 4" << 4;
        // One anomaly has that correction date; the 3 others are the three with none.
        QTest::newRow("corrigées le, différent, nulles comprises")
            << 7 << 1 << "01/06/2004"
            << "Nombre d'anomalies corrigées le est différent de « 01/06/2004 » : 3" << 3;
        QTest::newRow("créées par")
            << 6 << 0 << "COLONNA" << "Nombre d'anomalies créées par est comme « COLONNA » : 2" << 2;
        QTest::newRow("corrigées par fini par")
            << 8 << 4 << "and" << "Nombre d'anomalies corrigées par fini par « and » : 1" << 1;
        QTest::newRow("réseau")
            << 3 << 0 << "bt" << "Nombre d'anomalies sur le réseau est comme « bt » : 3" << 3;
        QTest::newRow("sous-classe, aucune")
            << 2 << 0 << "Z" << "Nombre d'anomalies dont la sous-classe est comme « Z » : 0" << 0;
        // These entries have no column to search: the message is the entry's label followed by
        // sansColonne, and listing is refused.
        QTest::newRow("plans au format")
            << 10 << 0 << "A0" << QStringLiteral("Nombre de plans au format est") + sansColonne << -1;
        QTest::newRow("plans réseau GAZ")
            << 13 << 3 << "x" << QStringLiteral("Nombre de plans dont le réseau GAZ") + sansColonne
            << -1;
    }
    void recherche()
    {
        QFETCH(int, donnee);
        QFETCH(int, operateur);
        QFETCH(QString, valeur);
        QFETCH(QString, message);
        QFETCH(int, lignes);
        QTemporaryDir dossier;
        Configuration config;
        // A fresh database for each row, in its own temporary folder.
        config.cheminPacific = dossier.filePath(QStringLiteral("assemb.mdb"));
        QVERIFY(creerPacific(config.cheminPacific));
        frmStatistiques fenetre(config);
        // Counts listeDemandee emissions; the list is asked for through this signal and not opened
        // here.
        QSignalSpy listes(&fenetre, &frmStatistiques::listeDemandee);
        Soutien::controle<QListWidget>(&fenetre, "lstDonnee")->setCurrentRow(donnee);
        Soutien::controle<QComboBox>(&fenetre, "cboOperateur_0")->setCurrentIndex(operateur);
        Soutien::controle<QLineEdit>(&fenetre, "txtValeur")->setText(valeur);

        // Bouton_2 runs the count: exactly one Information message, whose text is the row's
        // message whether it gives a count or refuses the value.
        Soutien::cliquer(&fenetre, QStringLiteral("Bouton_2"));
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(Scripts::messages().derniere().texte, message);

        // The list: the same selection, read by the Pacific report's reader.
        Soutien::cliquer(&fenetre, QStringLiteral("cmdLister"));
        // A refused value makes cmdLister emit nothing and show the refusal again, a second
        // message; an accepted value emits one request and shows nothing.
        QCOMPARE(listes.size(), lignes < 0 ? 0 : 1);
        QCOMPARE(Scripts::messages().demandes().size(), lignes < 0 ? 2 : 1);
        if (lignes < 0)
            return;
        // The signal carries the FiltreLignes first and a description starting "(anomalies "
        // second; the filter is applied to Ano_Descr through the report reader, and the rows read
        // must number what the count said, so count and list agree on the selection.
        const FiltreLignes filtre = listes.first().at(0).value<FiltreLignes>();
        QVERIFY(listes.first().at(1).toString().startsWith(QStringLiteral("(anomalies ")));
        SourceRapport source;
        QVERIFY(!source.ouvrir(config.cheminPacific, true).estEchec());
        RequeteRapport requete;
        requete.table = QStringLiteral("Ano_Descr");
        requete.colonnes = {QStringLiteral("IDENTIFIANT")};
        requete.filtre = filtre;
        const Lecture<LignesRapport> lues = source.lignes(requete, 0, 100);
        QVERIFY2(lues.reussie(), qPrintable(lues.erreur()));
        QCOMPARE(lues->size(), lignes);
    }

    // The Pacific database as the Pacific report meets it.
    void basePacific_data()
    {
        // etat picks how cheminPacific is prepared, icone is the expected IconeMessage as an int,
        // and debut is the start of the expected text, the only part checked.
        QTest::addColumn<QString>("etat");
        QTest::addColumn<int>("icone");
        QTest::addColumn<QString>("debut");
        QTest::newRow("non définie") << "vide" << int(IconeMessage::Question)
                                     << "L'accès au fichier de données de Pacific <assemb.mdb> n'a pas été défini.";
        QTest::newRow("fichier disparu") << "absent" << int(IconeMessage::Question)
                                         << "Impossible d'afficher le rapport des anomalies de la base Pacific.";
        QTest::newRow("fichier endommagé") << "endommagé" << int(IconeMessage::Information)
                                           << "Erreur dans l'ouverture de la base de données.\n";
        QTest::newRow("sans Ano_Descr") << "sans table" << int(IconeMessage::Information)
                                        << "Erreur dans l'ouverture de la base de données.\nLa table « Ano_Descr » n'existe pas";
    }
    void basePacific()
    {
        QFETCH(QString, etat);
        QFETCH(int, icone);
        QFETCH(QString, debut);
        QTemporaryDir dossier;
        Configuration config;
        // Only "vide" leaves cheminPacific empty; "absent" names a file that is never created.
        if (etat != QLatin1String("vide"))
            config.cheminPacific = dossier.filePath(QStringLiteral("assemb.mdb"));
        if (etat == QStringLiteral("endommagé")) {
            QFile fichier(config.cheminPacific);
            QVERIFY(fichier.open(QIODevice::WriteOnly));
            // 4096 bytes, that text then 'x' padding, so the file exists but cannot be opened as a
            // database and an Information message follows.
            fichier.write(QByteArray("Standard Jet DB").leftJustified(4096, 'x'));
        } else if (etat == QLatin1String("sans table")) {
            QVERIFY(creerPacific(config.cheminPacific, false));
        }
        frmStatistiques fenetre(config);
        QSignalSpy parametres(&fenetre, &frmStatistiques::parametresDemandes);
        QSignalSpy listes(&fenetre, &frmStatistiques::listeDemandee);
        Soutien::controle<QLineEdit>(&fenetre, "txtValeur")->setText(QStringLiteral("x"));
        // The two Question states get a Yes queued first; Yes must lead to one parametresDemandes
        // emission, the Information states to none.
        const bool question = icone == int(IconeMessage::Question);
        if (question)
            Scripts::messages().ajouter(Reponse::Oui);
        Soutien::cliquer(&fenetre, QStringLiteral("Bouton_2"));
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(int(Scripts::messages().derniere().icone), icone);
        QVERIFY2(Scripts::messages().derniere().texte.startsWith(debut),
                 qPrintable(Scripts::messages().derniere().texte));
        QCOMPARE(parametres.size(), question ? 1 : 0);
        if (question) {
            // No: nothing asked of the settings.
            Scripts::messages().ajouter(Reponse::Non);
            // cmdLister goes through the same check as the count button, so the queued No is
            // consumed here.
            Soutien::cliquer(&fenetre, QStringLiteral("cmdLister"));
            QCOMPARE(parametres.size(), 1);
        }
        // In no state is a list requested.
        QCOMPARE(listes.size(), 0);
    }

    // The dashboard is only asked for, through tableauDemande, with no message.
    void tableauDemande()
    {
        Configuration config;
        frmStatistiques fenetre(config);
        QSignalSpy tableau(&fenetre, &frmStatistiques::tableauDemande);
        Soutien::cliquer(&fenetre, QStringLiteral("cmdTableau"));
        QCOMPARE(tableau.size(), 1);
        QVERIFY(Scripts::messages().demandes().isEmpty());
    }

    void aideEtFermeture()
    {
        QTemporaryDir dossier;
        // The application folder is an empty temporary one, so the help page cannot be found and
        // F1 yields a message naming it.
        DefinirCheminApplication(dossier.path());
        Configuration config;
        frmStatistiques fenetre(config);
        // The window is shown and exposed before the key clicks are sent to its widgets.
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QTest::keyClick(Soutien::controle<QListWidget>(&fenetre, "lstDonnee"), Qt::Key_F1);
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QVERIFY(Scripts::messages().derniere().texte.startsWith(
            QStringLiteral("Fichier d'aide [recherche.htm] introuvable.")));
        // Escape from the value field hides the window.
        QTest::keyClick(Soutien::controle<QLineEdit>(&fenetre, "txtValeur"), Qt::Key_Escape);
        QVERIFY(!fenetre.isVisible());
    }
};

// main.cpp takes this object into a unique_ptr and deletes it after the run.
QObject* creerTestStatistiques()
{
    return new TestStatistiques;
}

#include "tst_statistiques.moc"
