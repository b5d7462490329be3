// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bureau.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace {

const QString CleDemarrage = QStringLiteral("premierDemarrage");
const QString CleDossier = QStringLiteral("dossierApplication");

// What a later copy says to the running one, and its answer; nothing else is read.
const QByteArray DemandePremierPlan = QByteArrayLiteral("premier-plan\n");
const QByteArray ReponsePremierPlan = QByteArrayLiteral("ok\n");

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

void amenerAuPremierPlan(QWidget* fenetre)
{
    if (!fenetre)
        return;
    fenetre->setWindowState((fenetre->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    fenetre->show();
    fenetre->raise();
    fenetre->activateWindow();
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
    : m_chemin(cheminVerrou.isEmpty() ? cheminParDefaut() : cheminVerrou)
    , m_verrou(std::make_unique<QLockFile>(m_chemin))
{
    // Only a lock whose owner is gone is stale (QLockFile checks the process); a copy
    // that has run for hours still holds its lock.
    m_verrou->setStaleLockTime(0);
}

InstanceUnique::~InstanceUnique()
{
    // The socket goes before the lock, so that a copy that takes the lock can listen.
    m_serveur.reset();
}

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

QString InstanceUnique::cheminAppel(const QString& cheminVerrou)
{
    QString chemin = cheminVerrou;
    if (chemin.endsWith(QLatin1String(".lock")))
        chemin.chop(5);
    return chemin + QStringLiteral(".socket");
}

bool InstanceUnique::ecouter(std::function<void()> appel)
{
    if (!m_verrou->isLocked())
        return false;
    auto serveur = std::make_unique<QLocalServer>();
    serveur->setSocketOptions(QLocalServer::UserAccessOption);
    const QString chemin = cheminAppel(m_chemin);
    if (!serveur->listen(chemin)) {
        // A socket left by a copy that ended without closing it: the lock is ours, so no
        // copy listens there any more.
        QLocalServer::removeServer(chemin);
        if (!serveur->listen(chemin))
            return false;
    }
    QLocalServer* ecoute = serveur.get();
    QObject::connect(ecoute, &QLocalServer::newConnection, ecoute, [ecoute, appel] {
        while (QLocalSocket* client = ecoute->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, appel] {
                if (!client->canReadLine()) {
                    // A line longer than the request is not one.
                    if (client->bytesAvailable() > DemandePremierPlan.size())
                        client->abort();
                    return;
                }
                const QByteArray ligne = client->readLine(DemandePremierPlan.size() + 1);
                if (ligne == DemandePremierPlan && appel)
                    appel();
                client->write(ReponsePremierPlan);
                client->disconnectFromServer();
            });
        }
    });
    m_serveur = std::move(serveur);
    return true;
}

bool InstanceUnique::appelerCopieEnCours(int delaiMs) const
{
    // Waited for in an event loop, not by blocking calls, so that a running copy in this
    // same process (a test) can answer.
    QLocalSocket socket;
    QEventLoop boucle;
    QTimer delai;
    delai.setSingleShot(true);
    QObject::connect(&delai, &QTimer::timeout, &boucle, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::connected, &boucle,
                     [&socket] { socket.write(DemandePremierPlan); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &boucle, [&socket, &boucle] {
        if (socket.canReadLine())
            boucle.quit();
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &boucle, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::disconnected, &boucle, &QEventLoop::quit);
    socket.connectToServer(cheminAppel(m_chemin));
    delai.start(delaiMs);
    if (socket.state() != QLocalSocket::UnconnectedState)
        boucle.exec(QEventLoop::ExcludeUserInputEvents);
    return socket.canReadLine() && socket.readLine() == ReponsePremierPlan;
}

} // namespace Bureau
