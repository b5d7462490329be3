// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// xdg-open's exit codes: 3 "a required tool could not be found", 4 "the action failed".
constexpr int XdgOutilIntrouvable = 3;
constexpr int XdgActionEchouee = 4;
// How long the launcher is waited for before the call counts as started.
constexpr int AttenteMs = 3000;

Shell::Gestionnaire& gestionnaireCourant()
{
    static Shell::Gestionnaire gestionnaire;
    return gestionnaire;
}

bool estAdresse(const QString& cible)
{
    // "http://…", "mailto:…", "file:///…": a scheme of two letters or more, then ':'.
    static const QRegularExpression schema(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return schema.match(cible).hasMatch() && !QFileInfo::exists(cible);
}

// Starts the program with its arguments (no shell between) and waits a little for it.
// `refus` lists the exit codes that mean "no application for this file".
ResultatShell lancer(const QString& nom, const QStringList& arguments, const QList<int>& refus)
{
    const QString programme = QStandardPaths::findExecutable(nom);
    if (programme.isEmpty())
        return ResultatShell::AucuneApplication;

    // Not parented: a launcher still running when the program ends is left to finish.
    auto* processus = new QProcess;
    processus->setProgram(programme);
    processus->setArguments(arguments);
    processus->setStandardInputFile(QProcess::nullDevice());
    processus->setStandardOutputFile(QProcess::nullDevice());
    processus->setStandardErrorFile(QProcess::nullDevice());
    processus->start();
    if (!processus->waitForStarted(AttenteMs)) {
        delete processus;
        return ResultatShell::Echec;
    }
    if (!processus->waitForFinished(AttenteMs)) {
        // Still running (a launcher that waits for the application): it has started.
        QObject::connect(processus, &QProcess::finished, processus, &QObject::deleteLater);
        return ResultatShell::Reussi;
    }
    const bool normal = processus->exitStatus() == QProcess::NormalExit;
    const int code = processus->exitCode();
    delete processus;
    if (!normal)
        return ResultatShell::Echec;
    if (code == 0)
        return ResultatShell::Reussi;
    if (refus.contains(code))
        return ResultatShell::AucuneApplication;
    return ResultatShell::Echec;
}

ResultatShell executer(const Shell::Appel& appel, const QList<int>& refus)
{
    if (gestionnaireCourant())
        return gestionnaireCourant()(appel);
    if (appel.cible.isEmpty())
        return ResultatShell::Echec;
    return lancer(appel.programme, appel.arguments, refus);
}

} // namespace

ResultatShell Shell::ouvrir(const QString& cible)
{
    // A file is passed by its absolute path, so that a name beginning with "-" is never
    // taken for an option; an address goes as it is.
    const QString argument = cible.isEmpty() || estAdresse(cible)
                                 ? cible
                                 : QFileInfo(cible).absoluteFilePath();
    return executer({VerbeShell::Ouvrir, cible, QStringLiteral("xdg-open"), {argument}},
                    {XdgOutilIntrouvable, XdgActionEchouee});
}

ResultatShell Shell::imprimer(const QString& fichier)
{
    // "--" ends lp's options: the file name is never read as one.
    return executer({VerbeShell::Imprimer, fichier, QStringLiteral("lp"),
                     {QStringLiteral("--"), fichier}},
                    {});
}

void Shell::definirGestionnaire(Gestionnaire gestionnaire)
{
    gestionnaireCourant() = std::move(gestionnaire);
}
