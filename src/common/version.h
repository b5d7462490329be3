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
