// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/filserveur.h"
#include "platform/attente.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
#include <sys/socket.h>

namespace
{

QString enSecondes(int secondes)
{
    return secondes < 2 ? QStringLiteral("%1 seconde").arg(secondes)
                        : QStringLiteral("%1 secondes").arg(secondes);
}

} // namespace

FilServeur::~FilServeur()
{
    if (!m_fil.joinable())
        return;
    {
        std::lock_guard<std::mutex> verrou(m_mutex);
        m_fin = true;
    }
    m_signal.notify_all();
    m_fil.join();
}

bool FilServeur::executer(const std::function<void()>& tache, const QString& serveur)
{
    if (!m_fil.joinable())
        m_fil = std::thread([this] { boucle(); });
    Attente attente(
        [serveur](int secondes) {
            return QStringLiteral("Le serveur %1 ne répond pas depuis %2.\nVoulez-vous continuer "
                                  "d'attendre sa réponse ?\n\nSi vous abandonnez (Non), la "
                                  "connexion est fermée: le serveur annule ce qui n'était pas "
                                  "encore enregistré, et la connexion sera rétablie à la "
                                  "prochaine action.")
                .arg(serveur, enSecondes(secondes));
        },
        [this] {
            m_abandonne = true;
            couper();
        });
    m_abandonne = false;
    m_occupe = true;
    {
        std::lock_guard<std::mutex> verrou(m_mutex);
        m_tache = [&] {
            tache();
            attente.terminer();
        };
    }
    m_signal.notify_all();
    attente.attendre();
    m_occupe = false;
    return m_abandonne.load();
}

bool FilServeur::dansLeFil() const
{
    return m_fil.joinable() && std::this_thread::get_id() == m_fil.get_id();
}

void FilServeur::boucle()
{
    for (;;) {
        std::function<void()> tache;
        {
            std::unique_lock<std::mutex> verrou(m_mutex);
            m_signal.wait(verrou, [this] { return m_fin || m_tache; });
            if (m_fin && !m_tache)
                return;
            tache = std::move(m_tache);
            m_tache = nullptr;
        }
        tache();
    }
}

void FilServeur::suivre(const QSqlDatabase& base)
{
    int socket = -1;
    const QVariant poignee = base.driver() ? base.driver()->handle() : QVariant();
    // Qt's driver hands its PGconn under the name of libpq's structure.
    if (poignee.isValid() && (qstrcmp(poignee.typeName(), "PGconn*") == 0 ||
                              qstrcmp(poignee.typeName(), "pg_conn*") == 0))
        if (PGconn* connexion = *static_cast<PGconn* const*>(poignee.constData()))
            socket = PQsocket(connexion);
    std::lock_guard<std::mutex> verrou(m_mutexSocket);
    m_socket = socket;
}

void FilServeur::oublier()
{
    std::lock_guard<std::mutex> verrou(m_mutexSocket);
    m_socket = -1;
}

void FilServeur::couper()
{
    std::lock_guard<std::mutex> verrou(m_mutexSocket);
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}
