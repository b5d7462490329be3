// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bureau.h"

#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace {

const QString CleDemarrage = QStringLiteral("premierDemarrage");
const QString CleDossier = QStringLiteral("dossierApplication");

QString& fichierUtilisateur()
{
    static QString chemin;
    return chemin;
}

std::unique_ptr<QSettings> magasin()
{
    if (!fichierUtilisateur().isEmpty())
        return std::make_unique<QSettings>(fichierUtilisateur(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("PLANORAMA"), QStringLiteral("planorama"));
}

} // namespace

namespace Bureau {

void garderAuDessus(QWidget* fenetre, bool auDessus)
{
    if (!fenetre)
        return;
    if (fenetre->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == auDessus)
        return;
    // Changing a window flag re-creates the native window and hides it: put it back where
    // and as it was.
    const bool visible = fenetre->isVisible();
    const QRect geometrie = fenetre->geometry();
    const Qt::WindowStates etat = fenetre->windowState();
    fenetre->setWindowFlag(Qt::WindowStaysOnTopHint, auDessus);
    fenetre->setGeometry(geometrie);
    fenetre->setWindowState(etat);
    if (visible)
        fenetre->show();
}

bool premierDemarrageEnregistre()
{
    return magasin()->contains(CleDemarrage);
}

void enregistrerPremierDemarrage(const QString& dossierApplication)
{
    auto reglages = magasin();
    reglages->setValue(CleDemarrage, QDateTime::currentDateTime().toString(Qt::ISODate));
    reglages->setValue(CleDossier, dossierApplication);
    reglages->sync();
}

void definirFichierUtilisateur(const QString& chemin)
{
    fichierUtilisateur() = chemin;
}

InstanceUnique::InstanceUnique(const QString& cheminVerrou)
    : m_verrou(std::make_unique<QLockFile>(cheminVerrou.isEmpty() ? cheminParDefaut()
                                                                  : cheminVerrou))
{
    // Only a lock whose owner is gone is stale (QLockFile checks the process); a copy
    // that has run for hours still holds its lock.
    m_verrou->setStaleLockTime(0);
}

InstanceUnique::~InstanceUnique() = default;

bool InstanceUnique::acquerir()
{
    if (m_verrou->isLocked())
        return true;
    return m_verrou->tryLock(0);
}

QString InstanceUnique::cheminParDefaut()
{
    QString dossier = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dossier.isEmpty())
        dossier = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return QDir(dossier).filePath(QStringLiteral("planorama.lock"));
}

} // namespace Bureau
