#include "platform/shell.h"

#include "platform/modetest.h"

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

struct EtatTest {
    bool actif = false;
    QList<ResultatShell> resultats;
    QList<Shell::Appel> appels;
};

EtatTest& etat()
{
    static EtatTest e;
    return e;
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

ResultatShell enregistrer(VerbeShell verbe, const QString& cible)
{
    EtatTest& e = etat();
    e.appels.append({verbe, cible});
    if (!e.resultats.isEmpty())
        return e.resultats.takeFirst();
    ModeTest::nonScripte(QStringLiteral("Shell: %1 \"%2\" with no scripted result")
                             .arg(verbe == VerbeShell::Ouvrir ? QStringLiteral("opening")
                                                              : QStringLiteral("printing"),
                                  cible));
    return ResultatShell::Echec;
}

} // namespace

ResultatShell Shell::ouvrir(const QString& cible)
{
    if (etat().actif)
        return enregistrer(VerbeShell::Ouvrir, cible);
    if (cible.isEmpty())
        return ResultatShell::Echec;
    // A file is passed by its absolute path, so that a name beginning with "-" is never
    // taken for an option; an address goes as it is.
    const QString argument = estAdresse(cible) ? cible : QFileInfo(cible).absoluteFilePath();
    return lancer(QStringLiteral("xdg-open"), {argument},
                  {XdgOutilIntrouvable, XdgActionEchouee});
}

ResultatShell Shell::imprimer(const QString& fichier)
{
    if (etat().actif)
        return enregistrer(VerbeShell::Imprimer, fichier);
    if (fichier.isEmpty())
        return ResultatShell::Echec;
    // "--" ends lp's options: the file name is never read as one.
    return lancer(QStringLiteral("lp"), {QStringLiteral("--"), fichier}, {});
}

void Shell::activerModeTest(bool actif)
{
    etat().actif = actif;
}

void Shell::ajouterResultat(ResultatShell resultat)
{
    etat().resultats.append(resultat);
}

QList<Shell::Appel> Shell::appels()
{
    return etat().appels;
}

int Shell::resultatsRestants()
{
    return int(etat().resultats.size());
}

void Shell::effacer()
{
    etat().resultats.clear();
    etat().appels.clear();
}
