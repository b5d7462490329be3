// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's single version number comes from the build (project version).

#include <QString>

inline QString versionProgramme()
{
    return QStringLiteral("%1.%2.%3")
        .arg(PLANORAMA_VERSION_MAJOR)
        .arg(PLANORAMA_VERSION_MINOR)
        .arg(PLANORAMA_VERSION_PATCH);
}

// The maker's identity, shown by the About window and closing the documents the program
// writes. Neutral values: the reserved example.org domain stands in until the maker
// publishes a real site and mailbox.
inline constexpr const char* ConcepteurProgramme = "Les développeurs de PLANORAMA";
inline constexpr const char* SiteProgramme = "https://www.example.org/planorama";
inline constexpr const char* MailProgramme = "planorama@example.org";
inline constexpr const char* AnneeProgramme = "2026";
