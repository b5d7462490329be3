// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell.h"

#include "platform/impression.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

namespace {

// xdg-open's exit codes: 3 "a required tool could not be found", 4 "the action failed".
constexpr int XdgOutilIntrouvable = 3;
constexpr int XdgActionEchouee = 4;
// A question to xdg-mime answers in a fraction of a second; one that takes longer is
// given up, and the launcher then answers for itself.
constexpr int AttenteQuestionMs = 2000;
// Starting a process (not running it): fork and exec.
constexpr int AttenteDemarrageMs = 3000;
// A type's default application is asked once for a run of files, not for each of them,
// and again later, since the user may set one meanwhile.
constexpr qint64 DureeSouvenirMs = 5000;

Shell::Gestionnaire& gestionnaireCourant()
{
    static Shell::Gestionnaire gestionnaire;
    return gestionnaire;
}

// "http", "mailto", "file": a scheme of two letters or more, then ':', when no file has
// that name.
QString schemaAdresse(const QString& cible)
{
    static const QRegularExpression schema(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch m = schema.match(cible);
    if (!m.hasMatch() || QFileInfo::exists(cible))
        return {};
    return m.captured(1).toLower();
}

// The first line xdg-mime answers to `arguments`; nothing when it could not answer
// (missing, failed, too slow).
std::optional<QString> demanderXdgMime(const QString& programme, const QStringList& arguments)
{
    QProcess processus;
    processus.setProgram(programme);
    processus.setArguments(arguments);
    processus.setStandardInputFile(QProcess::nullDevice());
    processus.setStandardErrorFile(QProcess::nullDevice());
    processus.start();
    if (!processus.waitForFinished(AttenteQuestionMs)) {
        processus.kill();
        processus.waitForFinished(AttenteQuestionMs);
        return std::nullopt;
    }
    if (processus.exitStatus() != QProcess::NormalExit || processus.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(processus.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Answers of xdg-mime kept for a little while: a run of a hundred files of one kind asks
// once, not a hundred times (each question starts a shell script).
class Souvenirs
{
public:
    std::optional<QString> trouver(const QString& cle) const
    {
        const auto trouve = m_reponses.constFind(cle);
        if (trouve == m_reponses.constEnd() || trouve->age.elapsed() >= DureeSouvenirMs)
            return std::nullopt;
        return trouve->reponse;
    }
    void garder(const QString& cle, const QString& reponse)
    {
        Reponse r{reponse, {}};
        r.age.start();
        m_reponses.insert(cle, r);
    }

private:
    struct Reponse {
        QString reponse;
        QElapsedTimer age;
    };
    QHash<QString, Reponse> m_reponses;
};

// The file's MIME type as xdg-open will see it ("application/pdf"), else as the shared
// MIME database, which xdg-mime reads too, gives it. A file named like one just asked
// (same extension) takes that one's type: should its content say otherwise, the launcher
// still tells when it finds no application.
QString typeFichier(const QString& programme, const QString& chemin)
{
    static Souvenirs souvenirs;
    const QString extension = QFileInfo(chemin).suffix().toLower();
    const QString cle = programme + QStringLiteral("\n.") + extension;
    if (!extension.isEmpty())
        if (const std::optional<QString> type = souvenirs.trouver(cle))
            return *type;
    if (const std::optional<QString> type =
            demanderXdgMime(programme, {QStringLiteral("query"), QStringLiteral("filetype"), chemin})) {
        // "text/plain; charset=us-ascii": the type alone, as xdg-open takes it.
        const QString seul = type->section(QLatin1Char(';'), 0, 0).trimmed();
        if (!seul.isEmpty()) {
            if (!extension.isEmpty())
                souvenirs.garder(cle, seul);
            return seul;
        }
    }
    return QMimeDatabase().mimeTypeForFile(chemin).name();
}

// The desktop file of the type's default application ("" for none); nothing when
// xdg-mime could not answer.
std::optional<QString> applicationParDefaut(const QString& programme, const QString& type)
{
    static Souvenirs souvenirs;
    const QString cle = programme + QLatin1Char('\n') + type;
    if (const std::optional<QString> application = souvenirs.trouver(cle))
        return application;
    const std::optional<QString> application =
        demanderXdgMime(programme, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (application)
        souvenirs.garder(cle, *application);
    return application;
}

enum class Association { Oui, Non, Inconnue };

// Whether the desktop has an application for the target: a file by its MIME type, an
// address by its scheme.
Association association(const QString& cible)
{
    const QString programme = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (programme.isEmpty())
        return Association::Inconnue;
    const QString schema = schemaAdresse(cible);
    QString type;
    if (schema.isEmpty())
        type = typeFichier(programme, cible);
    else if (schema == QLatin1String("file"))
        type = typeFichier(programme, QUrl(cible).toLocalFile());
    else
        type = QStringLiteral("x-scheme-handler/") + schema;
    if (type.isEmpty())
        return Association::Inconnue;
    const std::optional<QString> application = applicationParDefaut(programme, type);
    if (!application)
        return Association::Inconnue;
    return application->isEmpty() ? Association::Non : Association::Oui;
}

// Starts the launcher (no shell between) and returns once it runs; its end is reported
// later through `appel.siEchec`. `refus` lists the exit codes that mean "no application".
ResultatShell lancer(const Shell::Appel& appel, const QList<int>& refus)
{
    const QString programme = QStandardPaths::findExecutable(appel.programme);
    if (programme.isEmpty())
        return ResultatShell::AucuneApplication;

    // Not parented: a launcher still running when the program ends is left to finish.
    auto* processus = new QProcess;
    processus->setProgram(programme);
    processus->setArguments(appel.arguments);
    processus->setStandardInputFile(QProcess::nullDevice());
    processus->setStandardOutputFile(QProcess::nullDevice());
    processus->setStandardErrorFile(QProcess::nullDevice());
    processus->start();
    if (!processus->waitForStarted(AttenteDemarrageMs)) {
        delete processus;
        return ResultatShell::Echec;
    }
    const Shell::SuiteEchec siEchec = appel.siEchec;
    QObject::connect(processus, &QProcess::finished, processus,
                     [processus, siEchec, refus](int code, QProcess::ExitStatus statut) {
                         processus->deleteLater();
                         if (!siEchec || (statut == QProcess::NormalExit && code == 0))
                             return;
                         siEchec(statut == QProcess::NormalExit && refus.contains(code)
                                     ? ResultatShell::AucuneApplication
                                     : ResultatShell::Echec);
                     });
    return ResultatShell::Reussi;
}

} // namespace

ResultatShell Shell::ouvrir(const QString& cible, SuiteEchec siEchec)
{
    // A file is passed by its absolute path, so that a name beginning with "-" is never
    // taken for an option; an address goes as it is.
    const QString argument = cible.isEmpty() || !schemaAdresse(cible).isEmpty()
                                 ? cible
                                 : QFileInfo(cible).absoluteFilePath();
    const Appel appel{VerbeShell::Ouvrir, cible, QStringLiteral("xdg-open"), {argument},
                      std::move(siEchec)};
    if (gestionnaireCourant())
        return gestionnaireCourant()(appel);
    if (cible.isEmpty())
        return ResultatShell::Echec;
    if (QStandardPaths::findExecutable(appel.programme).isEmpty() ||
        association(argument) == Association::Non)
        return ResultatShell::AucuneApplication;
    return lancer(appel, {XdgOutilIntrouvable, XdgActionEchouee});
}

ResultatShell Shell::imprimer(const QString& fichier, SuiteEchec siEchec)
{
    // "--" ends lp's options: the file name is never read as one. Without a printer
    // chosen, lp's default.
    QStringList arguments;
    const QString imprimante = Impression::nomImprimante();
    if (!imprimante.isEmpty())
        arguments << QStringLiteral("-d") << imprimante;
    arguments << QStringLiteral("--") << fichier;
    const Appel appel{VerbeShell::Imprimer, fichier, QStringLiteral("lp"), arguments,
                      std::move(siEchec)};
    if (gestionnaireCourant())
        return gestionnaireCourant()(appel);
    if (fichier.isEmpty())
        return ResultatShell::Echec;
    return lancer(appel, {});
}

void Shell::definirGestionnaire(Gestionnaire gestionnaire)
{
    gestionnaireCourant() = std::move(gestionnaire);
}
