#include "pilote.h"
#include "soutien.h"

#include "common/partage.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "statistics/frmstatistiques.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestStatistiques : public QObject
{
    Q_OBJECT

private slots:
    void init() { Soutien::debutTest(); }
    void cleanup() { Soutien::finTest(); }

    void ouverture()
    {
        frmStatistiques fenetre;
        QCOMPARE(fenetre.windowTitle(), QStringLiteral("Statistiques"));
        auto* liste = Soutien::controle<QListWidget>(&fenetre, "lstDonnee");
        QCOMPARE(liste->count(), 14);
        QCOMPARE(liste->item(0)->text(), QStringLiteral("Nombre d'anomalies dont la description"));
        QCOMPARE(liste->item(5)->text(), QStringLiteral("Nombre d'anomalies créées le"));
        QCOMPARE(liste->item(13)->text(), QStringLiteral("Nombre de plans dont le réseau GAZ"));
        QCOMPARE(liste->currentRow(), 0);
        auto* operateur = Soutien::controle<QComboBox>(&fenetre, "cboOperateur_0");
        QStringList operateurs;
        for (int i = 0; i < operateur->count(); ++i)
            operateurs << operateur->itemText(i);
        QCOMPARE(operateurs, QStringList({"est comme", "est différent de", "commence par",
                                          "contient", "fini par"}));
        QCOMPARE(operateur->currentIndex(), 0);
        QVERIFY(Soutien::controle<QLineEdit>(&fenetre, "txtValeur")->text().isEmpty());
        QVERIFY(Soutien::controle<QLabel>(&fenetre, "lblExplication")
                    ->text()
                    .contains(QStringLiteral("données  peuvent")));
        QVERIFY(fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void resultat_data()
    {
        QTest::addColumn<int>("ligne");
        QTest::addColumn<QString>("texte");
        QTest::newRow("première") << -1 << "Nombre d'anomalies dont la description\n";
        QTest::newRow("plans BT") << 11 << "Nombre de plans dont le réseau BT\n";
    }
    void resultat()
    {
        QFETCH(int, ligne);
        QFETCH(QString, texte);
        frmStatistiques fenetre;
        if (ligne >= 0)
            Soutien::controle<QListWidget>(&fenetre, "lstDonnee")->setCurrentRow(ligne);
        Soutien::controle<QLineEdit>(&fenetre, "txtValeur")->setText(QStringLiteral("ignoré"));
        QTest::mouseClick(Soutien::controle<QPushButton>(&fenetre, "Bouton_2"), Qt::LeftButton);
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(Scripts::messages().derniere().texte, texte);
    }

    void aideEtFermeture()
    {
        QTemporaryDir dossier;
        DefinirCheminApplication(dossier.path());
        frmStatistiques fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QTest::keyClick(Soutien::controle<QListWidget>(&fenetre, "lstDonnee"), Qt::Key_F1);
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QVERIFY(Scripts::messages().derniere().texte.startsWith(
            QStringLiteral("Fichier d'aide [recherche.htm] introuvable.")));
        QTest::keyClick(Soutien::controle<QLineEdit>(&fenetre, "txtValeur"), Qt::Key_Escape);
        QVERIFY(!fenetre.isVisible());
    }
};

PLANORAMA_TEST_MAIN(TestStatistiques)
#include "tst_statistiques.moc"
