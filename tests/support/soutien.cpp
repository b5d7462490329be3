// SPDX-License-Identifier: GPL-3.0-or-later
#include "soutien.h"

#include "scripts.h"

#include "common/modal.h"
#include "common/partage.h"
#include "platform/bureau.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

void echouer(const QString& message)
{
    // QTest::qFail is handed this file's position, so every failure raised here points at this
    // line rather than at the caller.
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

Soutien::Signalement& signalementCourant()
{
    static Soutien::Signalement signalement;
    return signalement;
}

} // namespace

void Soutien::definirSignalement(Signalement signalement)
{
    // An empty function brings back echouer, so after any call the current function is never
    // empty.
    signalementCourant() = signalement ? std::move(signalement) : Signalement(echouer);
}

void Soutien::signalerNonScripte(const QString& message)
{
    // It is empty only before the first definirSignalement, and then the message aborts the whole
    // process.
    if (signalementCourant())
        signalementCourant()(message);
    else
        qFatal("%s", qPrintable(message));
}

void Soutien::refuserFenetresModales()
{
    Modal::definirGestionnaire([](QDialog& fenetre) {
        Soutien::signalerNonScripte(QStringLiteral("Modal: window %1 (\"%2\") opened with no script "
                               "(Modal::definirGestionnaire)")
                    .arg(QString::fromLatin1(fenetre.metaObject()->className()),
                         fenetre.windowTitle()));
        // The window is reported and then answered as cancelled, so the code under test goes on as
        // if the user had closed it.
        return int(QDialog::Rejected);
    });
}

namespace {

std::unique_ptr<QTemporaryDir>& dossierUtilisateur()
{
    // Replacing the pointer deletes the previous temporary folder along with its file.
    static std::unique_ptr<QTemporaryDir> dossier;
    return dossier;
}

void effacerSeams()
{
    Scripts::installer();
    Soutien::refuserFenetresModales();
}

} // namespace

namespace Soutien {

void activer()
{
    definirSignalement({});
    effacerSeams();
    // Outside a test (initTestCase, a test object's constructor) the user's own store is
    // never touched either.
    dossierUtilisateur() = std::make_unique<QTemporaryDir>();
    // Each call gets a fresh folder, so no test sees a first-start record left by an earlier one.
    Bureau::definirFichierUtilisateur(dossierUtilisateur()->filePath(QStringLiteral("utilisateur.conf")));
}

void debutTest()
{
    activer();
}

void finTest()
{
    // Read before activer, which empties the scripts.
    const QStringList restes = Scripts::restes();
    activer();
    DefinirCheminApplication(QString());
    // Skipped when the test has already failed, so the leftovers do not add a second failure.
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
    // Called before the first object runs, so initTestCase also runs with the seams scripted.
    activer();
    int echecs = 0;
    for (QObject* test : tests)
        echecs += QTest::qExec(test, argc, argv);
    return echecs;
}

} // namespace Soutien
