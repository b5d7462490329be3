// SPDX-License-Identifier: GPL-3.0-or-later
#include "pilote.h"
#include "soutien.h"

#include "about/frmapropos.h"
#include "common/version.h"
#include "platform/infossysteme.h"
#include "common/partage.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

// Qt Test suite for the about window, frmApropos. Each slot builds its own window. Qt Test calls
// init and cleanup around every slot, so Soutien::debutTest and finTest bracket each one.
class TestApropos : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Soutien::debutTest();
        // PATH is saved because two slots replace it to control which system-information programs
        // can be found. cleanup writes it back so later slots search the usual directories.
        m_path = qgetenv("PATH");
    }
    void cleanup()
    {
        // Restored even when a slot fails part way, since Qt Test always calls cleanup.
        qputenv("PATH", m_path);
        Soutien::finTest();
    }

    // Checks only fixed texts: the title, the version label built from versionProgramme(), and the
    // start and end of the description, which must end with a newline.
    void contenu()
    {
        frmApropos fenetre;
        QCOMPARE(fenetre.windowTitle(), QStringLiteral("A propos de..."));
        QCOMPARE(Soutien::controle<QLabel>(&fenetre, QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Version ") + versionProgramme());
        QCOMPARE(Soutien::controle<QLabel>(&fenetre, QStringLiteral("lblTitle"))->text(), QStringLiteral("PLANORAMA"));
        const QString infos =
            Soutien::controle<QPlainTextEdit>(&fenetre, QStringLiteral("txtInformations"))
                ->toPlainText();
        QVERIFY(infos.startsWith(QStringLiteral("Ce programme permet d'avoir un suivi")));
        QVERIFY(infos.endsWith(QStringLiteral("l'état de celles-ci.\n")));
    }

    void infosSystemeAbsentes()
    {
        QTemporaryDir vide;
        // The empty temporary directory becomes the only PATH entry, so no known
        // system-information program can be found.
        qputenv("PATH", vide.path().toLocal8Bit());
        frmApropos fenetre;
        Soutien::cliquer(&fenetre, QStringLiteral("cmdSysInfo"));
        // Nothing was launched: the fake recorded no run, and a single information message was
        // asked for instead.
        QCOMPARE(Scripts::infosSysteme().nombre(), 0);
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(Scripts::messages().derniere().texte,
                 QStringLiteral("Les informations système ne sont pas disponibles actuellement"));
    }

    void infosSystemeTrouvees()
    {
        QTemporaryDir dossier;
        // The last name in programmesConnus() is created as an empty file in the temporary
        // directory, readable and executable by its owner. The PATH search finds it there, and the
        // expected launch request carries its full path.
        const QString programme = dossier.filePath(InfosSysteme::programmesConnus().constLast());
        QFile fichier(programme);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.close();
        fichier.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        qputenv("PATH", dossier.path().toLocal8Bit());
        // Scripts the fake's next launch to answer true, so the window has no reason to show a
        // message.
        Scripts::infosSysteme().ajouter(true);
        frmApropos fenetre;
        Soutien::cliquer(&fenetre, QStringLiteral("cmdSysInfo"));
        QCOMPARE(Scripts::infosSysteme().demandes(), QList<QString>{programme});
        QVERIFY(Scripts::messages().demandes().isEmpty());
    }

    // Each row gives a link label, the prefix the shell target must carry (none for the site,
    // "mailto:" for the address), and the message shown when no application can handle the link.
    void liens_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("prefixe");
        QTest::addColumn<QString>("message");
        QTest::newRow("site") << "lblUrl_0" << QString()
                              << "Aucune application ne permet de visiter le site Internet.";
        QTest::newRow("mail") << "lblUrl_1" << "mailto:"
                              << "Aucune application ne permet d'envoyer un e-mail à l'adresse "
                                 "selectionnée.";
    }
    void liens()
    {
        QFETCH(QString, label);
        QFETCH(QString, prefixe);
        QFETCH(QString, message);
        frmApropos fenetre;
        QLabel* lien = Soutien::controle<QLabel>(&fenetre, label);
        QVERIFY(!lien->text().isEmpty());

        // First click, scripted to succeed: exactly one Ouvrir request whose target is the prefix
        // followed by the label's own text, and no message.
        Scripts::shell().ajouter(ResultatShell::Reussi);
        QTest::mouseClick(lien, Qt::LeftButton);
        QCOMPARE(Scripts::shell().demandes().size(), 1);
        QCOMPARE(Scripts::shell().demandes().constFirst().verbe, VerbeShell::Ouvrir);
        QCOMPARE(Scripts::shell().demandes().constFirst().cible, prefixe + lien->text());
        QVERIFY(Scripts::messages().demandes().isEmpty());

        // Second click, scripted to find no application: the window must answer with the row's
        // information message.
        Scripts::shell().ajouter(ResultatShell::AucuneApplication);
        QTest::mouseClick(lien, Qt::LeftButton);
        QCOMPARE(Scripts::messages().demandes().size(), 1);
        QCOMPARE(Scripts::messages().derniere().icone, IconeMessage::Information);
        QCOMPARE(Scripts::messages().derniere().texte, message);
    }

    // An Enter event on the site link underlines that link only. An Enter on the description's
    // viewport removes the underline again.
    void soulignement()
    {
        frmApropos fenetre;
        QLabel* site = Soutien::controle<QLabel>(&fenetre, QStringLiteral("lblUrl_0"));
        QLabel* mail = Soutien::controle<QLabel>(&fenetre, QStringLiteral("lblUrl_1"));
        QWidget* texte = Soutien::controle<QPlainTextEdit>(&fenetre, QStringLiteral("txtInformations"))->viewport();
        QEvent entree(QEvent::Enter);
        QCoreApplication::sendEvent(site, &entree);
        QVERIFY(site->font().underline());
        QVERIFY(!mail->font().underline());
        QCoreApplication::sendEvent(texte, &entree);
        QVERIFY(!site->font().underline());
    }

    // Escape, Return, a letter and F2 close the window. F1 and a lone Shift leave it open.
    void touches_data()
    {
        QTest::addColumn<int>("touche");
        QTest::addColumn<bool>("ferme");
        QTest::newRow("Echap") << int(Qt::Key_Escape) << true;
        QTest::newRow("Entrée") << int(Qt::Key_Return) << true;
        QTest::newRow("lettre") << int(Qt::Key_A) << true;
        QTest::newRow("F2") << int(Qt::Key_F2) << true;
        QTest::newRow("F1") << int(Qt::Key_F1) << false;
        QTest::newRow("Maj seule") << int(Qt::Key_Shift) << false;
    }
    void touches()
    {
        QFETCH(int, touche);
        QFETCH(bool, ferme);
        frmApropos fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        // Keys go to the focused control first: the window must still see them.
        QTest::keyClick(Soutien::controle<QPlainTextEdit>(&fenetre, QStringLiteral("txtInformations")), Qt::Key(touche));
        // Whether or not the key closes the window, it must not raise a message or a shell
        // request.
        QCOMPARE(fenetre.isVisible(), !ferme);
        QVERIFY(Scripts::messages().demandes().isEmpty());
        QVERIFY(Scripts::shell().demandes().isEmpty());
    }

    void boutonOK()
    {
        frmApropos fenetre;
        fenetre.show();
        // Clicking cmdOK hides the window that was shown.
        Soutien::cliquer(&fenetre, QStringLiteral("cmdOK"));
        QVERIFY(!fenetre.isVisible());
    }

private:
    // PATH as it was when init ran.
    QByteArray m_path;
};

#include "tst_apropos.moc"

// Returns a new test object on the heap; the caller owns it and must delete it.
QObject* creerTestApropos()
{
    return new TestApropos;
}
