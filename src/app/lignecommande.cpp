// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/lignecommande.h"

#include "common/version.h"

namespace LigneCommande {

namespace {

// Usage text for --help; the two options it lists are exactly the two strings that reponse()
// compares against, and everything else on the command line is ignored.
QString aide()
{
    return QStringLiteral(
        "Utilisation : planorama [--help | --version]\n"
        "\n"
        "PLANORAMA suit la vérification des folios de plans : communes, plans vérifiés,\n"
        "anomalies numérotées par commune, fichiers d'anomalies, comparaison des\n"
        "fichiers de plans avec les plans vérifiés, rapports imprimables.\n"
        "Sans option, le programme ouvre ses fenêtres.\n"
        "\n"
        "  --help     affiche cette aide et quitte\n"
        "  --version  affiche la version et quitte\n"
        "\n"
        "Les autres arguments sont ignorés. Les réglages et les fichiers du programme\n"
        "sont décrits dans la page de manuel : man planorama\n");
}

QString version()
{
    // The three placeholders take, in order, the program's version, the year constant read as
    // Latin-1 and the designer constant decoded as UTF-8.
    return QStringLiteral(
               "PLANORAMA %1\n"
               "Copyright (C) %2 %3\n"
               "Licence GPL-3.0 ou ultérieure <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
               "Ce programme est un logiciel libre : vous pouvez le modifier et le redistribuer.\n"
               "Il n'est accompagné d'AUCUNE GARANTIE, dans les limites permises par la loi.\n")
        .arg(versionProgramme(), QLatin1StringView(AnneeProgramme),
             QString::fromUtf8(ConcepteurProgramme));
}

} // namespace

std::optional<QString> reponse(const QStringList& arguments)
{
    // Arguments are tested in order and the first exact match wins: "--version --help" yields the
    // version text, while "-h" or "--HELP" match nothing and lead to nullopt, so the windows open.
    for (const QString& argument : arguments) {
        if (argument == QLatin1StringView("--help"))
            return aide();
        if (argument == QLatin1StringView("--version"))
            return version();
    }
    return std::nullopt;
}

} // namespace LigneCommande
