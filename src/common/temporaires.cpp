// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/temporaires.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace {

// Removed by its own destructor at the program's end, should supprimer() not have run.
std::unique_ptr<QTemporaryDir>& dossierDuLancement()
{
    static std::unique_ptr<QTemporaryDir> dossier;
    return dossier;
}

} // namespace

namespace Temporaires {

QByteArray nouveauDossier()
{
    auto& racine = dossierDuLancement();
    if (!racine || !racine->isValid())
        racine = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                 QStringLiteral("/planorama-XXXXXX"));
    if (!racine->isValid())
        return {};
    QByteArray dossier = QFile::encodeName(racine->path()) + "/XXXXXX";
    if (!::mkdtemp(dossier.data()))
        return {};
    return dossier;
}

void supprimer()
{
    dossierDuLancement().reset();
}

} // namespace Temporaires
