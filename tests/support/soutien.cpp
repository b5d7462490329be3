#include "soutien.h"

#include "common/modal.h"
#include "common/partage.h"
#include "platform/bureau.h"
#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/infossysteme.h"
#include "platform/messages.h"
#include "platform/modetest.h"
#include "platform/saisie.h"
#include "platform/shell.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

void echouer(const QString& message)
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

} // namespace

void Soutien::refuserFenetresModales()
{
    Modal::definirGestionnaire([](QDialog& fenetre) {
        ModeTest::nonScripte(QStringLiteral("Modal: window %1 (\"%2\") opened with no script "
                               "(Modal::definirGestionnaire)")
                    .arg(QString::fromLatin1(fenetre.metaObject()->className()),
                         fenetre.windowTitle()));
        return int(QDialog::Rejected);
    });
}

namespace {

std::unique_ptr<QTemporaryDir>& dossierUtilisateur()
{
    static std::unique_ptr<QTemporaryDir> dossier;
    return dossier;
}

void effacerSeams()
{
    BoiteMessage::effacer();
    BoiteSaisie::effacer();
    cDlgCom::effacer();
    Impression::effacer();
    Shell::effacer();
    InfosSysteme::definirCheminsRecherche({}, false);
    InfosSysteme::definirLanceur([](const QString& programme) {
        ModeTest::nonScripte(QStringLiteral("InfosSysteme: %1 started with no script "
                               "(InfosSysteme::definirLanceur)")
                    .arg(programme));
        return false;
    });
    Soutien::refuserFenetresModales();
}

} // namespace

namespace Soutien {

void activer()
{
    ModeTest::definirSignalement(echouer);
    BoiteMessage::activerModeTest(true);
    BoiteSaisie::activerModeTest(true);
    cDlgCom::activerModeTest(true);
    Impression::activerModeTest(true);
    Shell::activerModeTest(true);
    effacerSeams();
    // Outside a test (initTestCase, a test object's constructor) the user's own store is
    // never touched either.
    dossierUtilisateur() = std::make_unique<QTemporaryDir>();
    Bureau::definirFichierUtilisateur(dossierUtilisateur()->filePath(QStringLiteral("utilisateur.conf")));
}

void debutTest()
{
    activer();
}

void finTest()
{
    QStringList restes;
    if (const int n = BoiteMessage::reponsesRestantes())
        restes << QStringLiteral("%1 BoiteMessage answer(s)").arg(n);
    if (const int n = BoiteSaisie::reponsesRestantes())
        restes << QStringLiteral("%1 BoiteSaisie answer(s)").arg(n);
    if (const int n = cDlgCom::reponsesRestantes())
        restes << QStringLiteral("%1 cDlgCom path(s)").arg(n);
    if (const int n = Impression::reponsesRestantes())
        restes << QStringLiteral("%1 Impression answer(s)").arg(n);
    if (const int n = Shell::resultatsRestants())
        restes << QStringLiteral("%1 Shell result(s)").arg(n);
    activer();
    DefinirCheminApplication(QString());
    if (!restes.isEmpty() && !QTest::currentTestFailed())
        echouer(QStringLiteral("scripted but never asked for: ") + restes.join(QStringLiteral(", ")));
}

bool verifier(bool condition, const char* quoi)
{
    if (!condition)
        echouer(QStringLiteral("failed: ") + QString::fromUtf8(quoi));
    return condition;
}

int executer(int argc, char** argv, const QList<QObject*>& tests)
{
    activer();
    int echecs = 0;
    for (QObject* test : tests)
        echecs += QTest::qExec(test, argc, argv);
    return echecs;
}

} // namespace Soutien
