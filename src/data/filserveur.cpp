// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/filserveur.h"
#include "platform/attente.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

QString enSecondes(int secondes)
{
    // Singular for 0 and 1, as French counts.
    return secondes < 2 ? QStringLiteral("%1 seconde").arg(secondes)
                        : QStringLiteral("%1 secondes").arg(secondes);
}

} // namespace

FilServeur::FilServeur()
{
    // The pipe lets a giving up wake the poll in connecter(). Being non-blocking, draining it
    // stops once it is empty; if it cannot be made, both ends are -1 and the poll watches the
    // socket alone.
    if (::pipe2(m_annulation, O_CLOEXEC | O_NONBLOCK) != 0)
        m_annulation[0] = m_annulation[1] = -1;
}

FilServeur::~FilServeur()
{
    // Only a thread that was started must be stopped; boucle() returns once m_fin is set and no
    // task is waiting.
    if (m_fil.joinable()) {
        {
            std::lock_guard<std::mutex> verrou(m_mutex);
            m_fin = true;
        }
        m_signal.notify_all();
        m_fil.join();
    }
    for (int fd : m_annulation)
        if (fd >= 0)
            ::close(fd);
}

bool FilServeur::executer(const std::function<void()>& tache, const QString& serveur)
{
    // The worker thread is started at the first task and serves every later one.
    if (!m_fil.joinable())
        m_fil = std::thread([this] { boucle(); });
    // The calling thread waits here while the worker runs the task, and it may ask the user
    // whether to keep waiting; a "No" calls abandonner() from the waiting side.
    Attente attente(
        [serveur](int secondes) {
            return QStringLiteral("Le serveur %1 ne répond pas depuis %2.\nVoulez-vous continuer "
                                  "d'attendre sa réponse ?\n\nSi vous abandonnez (Non), la "
                                  "connexion est fermée: le serveur annule ce qui n'était pas "
                                  "encore enregistré, et la connexion sera rétablie à la "
                                  "prochaine action.")
                .arg(serveur, enSecondes(secondes));
        },
        [this] { abandonner(); });
    attente.definirTexte(QStringLiteral("PLANORAMA attend la réponse du serveur %1…").arg(serveur));
    {
        // Reset under the socket mutex, so an abandonner() from the previous task cannot mix its
        // flags with this one's.
        std::lock_guard<std::mutex> verrou(m_mutexSocket);
        m_abandonne = false;
        m_tacheFinie = false;
        // What a giving up of an earlier task left in the pipe.
        char tampon[64];
        while (m_annulation[0] >= 0 && ::read(m_annulation[0], tampon, sizeof tampon) > 0) {
        }
    }
    m_occupe = true;
    {
        std::lock_guard<std::mutex> verrou(m_mutex);
        m_tache = [&] {
            tache();
            {
                std::lock_guard<std::mutex> verrouSocket(m_mutexSocket);
                m_tacheFinie = true;
            }
            // m_tacheFinie is set before the wait ends, so a giving up that comes later does
            // nothing.
            attente.terminer();
        };
    }
    m_signal.notify_all();
    attente.attendre();
    m_occupe = false;
    // True when the user gave up, whatever the task did.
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
            // Woken by a new task or by the destructor; a task already posted still runs before
            // the loop ends.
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
    // Without a driver, or with a handle of another type, no socket is followed.
    const QVariant poignee = base.driver() ? base.driver()->handle() : QVariant();
    // Qt's driver hands its PGconn under the name of libpq's structure.
    PGconn* connexion = nullptr;
    if (poignee.isValid() && (qstrcmp(poignee.typeName(), "PGconn*") == 0 ||
                              qstrcmp(poignee.typeName(), "pg_conn*") == 0))
        connexion = *static_cast<PGconn* const*>(poignee.constData());
    suivre(connexion);
}

void FilServeur::suivre(PGconn* connexion)
{
    const int socket = connexion ? PQsocket(connexion) : -1;
    std::lock_guard<std::mutex> verrou(m_mutexSocket);
    m_socket = socket;
    // A giving up that came before the socket was known still cuts it, so the task's blocked call
    // fails.
    if (m_abandonne && m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void FilServeur::oublier()
{
    std::lock_guard<std::mutex> verrou(m_mutexSocket);
    m_socket = -1;
}

// In the waiting thread, when the user gives up.
void FilServeur::abandonner()
{
    std::lock_guard<std::mutex> verrou(m_mutexSocket);
    if (m_tacheFinie)
        return;
    // Cutting the socket makes libpq's blocked call fail; the byte written to the pipe wakes
    // connecter()'s poll, which then sees m_abandonne.
    m_abandonne = true;
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
    const char c = 0;
    if (m_annulation[1] >= 0)
        (void)!::write(m_annulation[1], &c, 1);
}

PGconn* FilServeur::connecter(const char* const* cles, const char* const* valeurs,
                              QString* erreur)
{
    using namespace std::chrono;
    // As libpq counts it: whole seconds, at least two.
    int limite = 0;
    // An absent, empty or zero connect_timeout means no limit: `reste` stays -1 and poll waits
    // without end.
    for (int i = 0; cles[i]; ++i)
        if (std::strcmp(cles[i], "connect_timeout") == 0 && valeurs[i] && *valeurs[i])
            limite = std::atoi(valeurs[i]);
    if (limite == 1)
        limite = 2;
    const auto dire = [erreur](const QString& texte) {
        if (erreur)
            *erreur = texte;
    };
    dire(QString());

    PGconn* connexion = PQconnectStartParams(cles, valeurs, 0);
    if (!connexion) {
        dire(QStringLiteral("mémoire insuffisante"));
        return nullptr;
    }
    PostgresPollingStatusType etat =
        PQstatus(connexion) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    int socket = -1;
    steady_clock::time_point echeance;
    bool abandon = false, delaiDepasse = false;
    while (etat != PGRES_POLLING_OK && etat != PGRES_POLLING_FAILED) {
        const int courante = PQsocket(connexion);
        {
            std::lock_guard<std::mutex> verrou(m_mutexSocket);
            m_socket = courante;
            if (m_abandonne) {
                abandon = true;
                break;
            }
        }
        if (courante < 0) {
            etat = PQconnectPoll(connexion); // between two attempts: nothing to wait on
            continue;
        }
        // libpq may try several addresses in turn, each on a new socket; each gets the full limit
        // from its start.
        if (courante != socket) {
            // A new attempt (another address of the server): its own time.
            socket = courante;
            echeance = steady_clock::now() + seconds(limite);
        }
        int reste = -1;
        if (limite > 0) {
            reste = int(duration_cast<milliseconds>(echeance - steady_clock::now()).count());
            if (reste <= 0) {
                delaiDepasse = true;
                break;
            }
        }
        pollfd attentes[2] = {
            {courante, short(etat == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0},
            {m_annulation[0], POLLIN, 0}};
        // The pipe is watched only when it could be made.
        const int n = ::poll(attentes, m_annulation[0] >= 0 ? 2 : 1, reste);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            continue; // the time limit, looked at above
        // After draining, the loop's top tells a real giving up from bytes left by an earlier
        // task.
        if (n > 0 && attentes[1].revents) {
            // Given up (looked at above), or what an earlier task left.
            char tampon[64];
            while (::read(m_annulation[0], tampon, sizeof tampon) > 0) {
            }
            continue;
        }
        etat = PQconnectPoll(connexion);
    }
    if (etat == PGRES_POLLING_OK)
        return connexion;
    // On every failure the socket is forgotten; a time-out is reported before libpq's own message,
    // and a giving up leaves the error empty.
    oublier();
    abandon = abandon || m_abandonne;
    if (delaiDepasse)
        dire(QStringLiteral("le serveur n'a pas répondu dans les %1 secondes").arg(limite));
    else if (!abandon)
        dire(QString::fromUtf8(PQerrorMessage(connexion)).trimmed());
    PQfinish(connexion);
    return nullptr;
}
