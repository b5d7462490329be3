// SPDX-License-Identifier: GPL-3.0-or-later
// Check of an installed copy, run by tools/essai_installation.sh: the first start of a new
// user, unattended, with the program's start-up pointed at the installed executable's
// folder. The user is the process's own (HOME and XDG variables as the script sets them);
// the desktop seams are scripted: the settings window saves what it proposes.
// PLANORAMA_PREFIXE names the installation prefix.

#include "app/demarrage.h"
#include "app/frmfolio.h"
#include "app/frmintro.h"
#include "common/contexte.h"
#include "common/emplacements.h"
#include "common/modal.h"
#include "common/partage.h"
#include "platform/bureau.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "settings/fichierini.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class EssaiInstallation : public QObject
{
    Q_OBJECT

private slots:
    void premierDemarrage()
    {
        const QString prefixe = qEnvironmentVariable("PLANORAMA_PREFIXE");
        QVERIFY2(QFileInfo(prefixe + QStringLiteral("/bin/planorama")).isExecutable(),
                 "PLANORAMA_PREFIXE must name an installation prefix");
        DefinirCheminApplication(prefixe + QStringLiteral("/bin"));
        const Emplacements lieux = EmplacementsCourants();
        QVERIFY(lieux.installe);
        QVERIFY(!Bureau::premierDemarrageEnregistre());

        // Every message recorded and answered with its default button; every launch
        // recorded and successful.
        QList<MessageAffiche> messages;
        BoiteMessage::definirGestionnaire([&messages](const MessageAffiche& m) {
            messages << m;
            return m.defaut;
        });
        QList<Shell::Appel> appels;
        Shell::definirGestionnaire([&appels](const Shell::Appel& a) {
            appels << a;
            return ResultatShell::Reussi;
        });
        QStringList fenetres;
        QString propose;
        Modal::definirGestionnaire([&](QDialog& fenetre) {
            fenetres << QString::fromLatin1(fenetre.metaObject()->className());
            propose = fenetre.findChild<QLineEdit*>(QStringLiteral("txtBDD_0"))->text();
            fenetre.findChild<QPushButton*>(QStringLiteral("Bouton_1"))->click();
            return int(QDialog::Accepted);
        });

        QTemporaryDir verrou;
        Contexte contexte;
        Demarrage demarrage(contexte, verrou.filePath(QStringLiteral("planorama.lock")));
        QVERIFY(demarrage.lancer());
        QCOMPARE(fenetres, QStringList{QStringLiteral("frmParametres")});
        QCOMPARE(propose, lieux.baseProposee());
        QVERIFY(QFileInfo(lieux.fichierIni).isFile());
        QVERIFY(QFileInfo(lieux.baseProposee()).isFile());
        QCOMPARE(Ini::lireCle(lieux.fichierIni, QString::fromLatin1(Ini::Section),
                              QStringLiteral("bdd")),
                 lieux.baseProposee());
        QVERIFY(Bureau::premierDemarrageEnregistre());

        demarrage.intro()->Timer1_Timer();
        demarrage.intro()->Timer1_Timer();
        frmFolio* folio = demarrage.fenetrePrincipale();
        QVERIFY2(folio, messages.isEmpty() ? "" : qPrintable(messages.constLast().texte));

        messages.clear();
        // Keys reach the window that has the focus.
        folio->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(folio));
        QTest::keyClick(folio, Qt::Key_F1);
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.constLast().texte));
        QCOMPARE(appels.size(), 1);
        QCOMPARE(appels.constFirst().cible,
                 QDir::cleanPath(prefixe + QStringLiteral("/share/planorama/aide.htm")));
        Modal::definirGestionnaire({});
        BoiteMessage::definirGestionnaire({});
        Shell::definirGestionnaire({});
    }
};

QTEST_MAIN(EssaiInstallation)
#include "essai_installation.moc"
