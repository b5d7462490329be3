// SPDX-License-Identifier: GPL-3.0-or-later
#include "relais.h"

#include <QUrl>
#include <QUrlQuery>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// One program connection paired with its own server connection. -1 marks a closed side, and the
// loop drops the link once both sides are closed.
struct Liaison {
    int programme = -1;
    int serveur = -1;
    // A silent link is left out of poll. Its bytes stay in the kernel's buffers, neither read nor
    // passed on, while both sockets stay open.
    bool silencieuse = false;
    QByteArray retenu;          // a message held back from the server
    bool attendreReponse = false; // cut after: the program is gone, the answer is dropped
    bool enAttente = false;       // the program spoke and the server has not answered yet
};

// Setting -1 keeps a descriptor from being closed twice, and it is the mark the loop tests for a
// closed side.
void fermer(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Sends until every byte is out, going on after a partial send or EINTR. MSG_NOSIGNAL turns a gone
// peer into an error instead of a SIGPIPE that would end the test program.
bool toutEcrire(int fd, const QByteArray& octets)
{
    qsizetype fait = 0;
    while (fait < octets.size()) {
        const ssize_t n = ::send(fd, octets.constData() + fait, size_t(octets.size() - fait),
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        fait += n;
    }
    return true;
}

} // namespace

struct Relais::Prive {
    QString socket;
    int ecoute = -1;
    // A pipe that wakes poll. A byte written to [1] makes [0] readable, so the loop rebuilds its
    // list at once after taire, reprendre or destruction instead of waiting out the one-second
    // timeout.
    int reveil[2] = {-1, -1};
    quint16 port = 0;
    std::thread fil;
    std::atomic<bool> fin{false};

    std::mutex mutex; // guards what follows
    std::list<Liaison> liaisons;
    bool taire = false, reprendre = false;
    QByteArray guet;
    Moment moment = Moment::Avant;
    Maniere maniere = Maniere::Silence;
    // Atomic, so declenche() and allersRetours() read them without the lock.
    std::atomic<bool> declenche{false};
    std::atomic<int> allersRetours{0};

    void reveiller()
    {
        const char c = 0;
        (void)!::write(reveil[1], &c, 1);
    }

    // A new server connection is opened for each program accepted. The path must fit in sun_path
    // with room left for its ending zero, which the zero-filled address supplies.
    int connecterServeur() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un adresse{};
        adresse.sun_family = AF_UNIX;
        const QByteArray chemin = socket.toLocal8Bit();
        if (fd < 0 || size_t(chemin.size()) >= sizeof adresse.sun_path)
            return -1;
        std::copy(chemin.begin(), chemin.end(), adresse.sun_path);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // From the program to the server: the watched text may stop or cut the link.
    void versServeur(Liaison& l, const QByteArray& octets)
    {
        // guet is cleared at once, so only the first matching message fires it.
        if (!guet.isEmpty() && octets.contains(guet)) {
            guet.clear();
            declenche = true;
            // Apres passes the message to the server now. Avant holds it in retenu, which
            // reprendre sends later on a silenced link.
            if (moment == Moment::Apres)
                toutEcrire(l.serveur, octets);
            else
                l.retenu = octets;
            if (maniere == Maniere::Silence) {
                l.silencieuse = true;
            } else {
                l.retenu.clear();
                fermer(l.programme);
                if (moment == Moment::Apres)
                    l.attendreReponse = true;
                else
                    fermer(l.serveur);
            }
            return;
        }
        toutEcrire(l.serveur, octets);
    }

    // Each round builds the poll list from the links under the lock, polls without the lock so the
    // test thread's calls do not wait on it, then handles the results under the lock again.
    void boucle()
    {
        char tampon[65536];
        while (!fin) {
            // Entries 0 and 1 are fixed; entry i from 2 on belongs to sources[i - 2].
            std::vector<pollfd> attentes{{reveil[0], POLLIN, 0}, {ecoute, POLLIN, 0}};
            std::vector<std::pair<Liaison*, bool>> sources; // the link, and true for the program's side
            {
                std::lock_guard<std::mutex> verrou(mutex);
                for (Liaison& l : liaisons) {
                    if (l.silencieuse)
                        continue;
                    if (l.programme >= 0) {
                        attentes.push_back({l.programme, POLLIN, 0});
                        sources.push_back({&l, true});
                    }
                    if (l.serveur >= 0) {
                        attentes.push_back({l.serveur, POLLIN, 0});
                        sources.push_back({&l, false});
                    }
                }
            }
            // The one-second timeout rechecks fin even with no wake-up. A poll error other than
            // EINTR ends the thread.
            if (::poll(attentes.data(), attentes.size(), 1000) < 0 && errno != EINTR)
                return;
            std::lock_guard<std::mutex> verrou(mutex);
            if (attentes[0].revents) {
                // The pipe does not block, so draining stops at the first read that finds it
                // empty.
                while (::read(reveil[0], tampon, sizeof tampon) > 0) {
                }
            }
            if (reprendre) {
                reprendre = false;
                for (Liaison& l : liaisons)
                    if (l.silencieuse) {
                        l.silencieuse = false;
                        if (!l.retenu.isEmpty() && l.serveur >= 0)
                            toutEcrire(l.serveur, l.retenu);
                        l.retenu.clear();
                    }
                continue; // the sets of files to watch changed
            }
            // When both flags are pending, reprendre is handled first and taire waits for the next
            // round.
            if (taire) {
                taire = false;
                for (Liaison& l : liaisons)
                    l.silencieuse = true;
                continue;
            }
            // The server is connected right away. If it cannot be reached, the program's
            // connection is closed at once.
            if (attentes[1].revents & POLLIN) {
                const int programme = ::accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
                if (programme >= 0) {
                    Liaison l;
                    l.programme = programme;
                    l.serveur = connecterServeur();
                    if (l.serveur < 0)
                        ::close(programme);
                    else
                        liaisons.push_back(l);
                }
            }
            // The pointers in sources stay valid through this loop: std::list never moves its
            // elements on push_back, and links are removed only after the loop.
            for (size_t i = 2; i < attentes.size(); ++i) {
                if (!attentes[i].revents)
                    continue;
                Liaison& l = *sources[i - 2].first;
                const bool duProgramme = sources[i - 2].second;
                int& source = duProgramme ? l.programme : l.serveur;
                // This skips a side closed or silenced earlier in this round, for example by
                // versServeur or by the other side's end of file.
                if (source < 0 || l.silencieuse || source != attentes[i].fd)
                    continue;
                const ssize_t n = ::recv(source, tampon, sizeof tampon, 0);
                if (n <= 0) {
                    // One side closed: the other goes too.
                    fermer(l.programme);
                    fermer(l.serveur);
                    continue;
                }
                const QByteArray octets(tampon, qsizetype(n));
                // A round trip: the program speaks after the server answered.
                if (duProgramme && !l.enAttente) {
                    l.enAttente = true;
                    ++allersRetours;
                } else if (!duProgramme) {
                    l.enAttente = false;
                }
                if (duProgramme) {
                    versServeur(l, octets);
                } else if (l.attendreReponse) {
                    fermer(l.serveur);
                } else if (l.programme >= 0) {
                    toutEcrire(l.programme, octets);
                }
            }
            liaisons.remove_if([](Liaison& l) { return l.programme < 0 && l.serveur < 0; });
        }
    }
};

// On any failure the constructor returns with no thread started, and port() stays 0.
Relais::Relais(const QString& socket) : d(std::make_unique<Prive>())
{
    d->socket = socket;
    if (::pipe2(d->reveil, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Binding port 0, left by the zero-filled address, lets the kernel pick a free port, which
    // getsockname then reads back.
    d->ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof adresse;
    if (d->ecoute < 0 || ::bind(d->ecoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
        ::listen(d->ecoute, 16) != 0 ||
        ::getsockname(d->ecoute, reinterpret_cast<sockaddr*>(&adresse), &taille) != 0)
        return;
    d->port = ntohs(adresse.sin_port);
    // The thread starts last, once every field it reads is set.
    d->fil = std::thread([this] { d->boucle(); });
}

Relais::~Relais()
{
    // fin is set before the wake-up, so the loop sees it as soon as poll returns. The join comes
    // before any descriptor is closed, so the loop never uses a closed one.
    d->fin = true;
    if (d->fil.joinable()) {
        d->reveiller();
        d->fil.join();
    }
    for (Liaison& l : d->liaisons) {
        fermer(l.programme);
        fermer(l.serveur);
    }
    fermer(d->ecoute);
    fermer(d->reveil[0]);
    fermer(d->reveil[1]);
}

quint16 Relais::port() const
{
    return d->port;
}

QString Relais::adresseParRelais(const QString& uri, quint16 port)
{
    const QUrl url(uri);
    const QUrlQuery requete(url);
    QString adresse = QStringLiteral("postgresql://127.0.0.1:%1%2").arg(port).arg(url.path());
    if (requete.hasQueryItem(QStringLiteral("user")))
        adresse += QStringLiteral("?user=") + requete.queryItemValue(QStringLiteral("user"));
    return adresse;
}

// FullyDecoded turns an encoded host such as %2Ftmp into /tmp. For "host=/tmp" with no port this
// gives "/tmp/.s.PGSQL.5432".
QString Relais::socketDe(const QString& uri)
{
    const QUrlQuery requete{QUrl(uri)};
    const QString port = requete.hasQueryItem(QStringLiteral("port"))
                             ? requete.queryItemValue(QStringLiteral("port"))
                             : QStringLiteral("5432");
    return requete.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded) +
           QStringLiteral("/.s.PGSQL.") + port;
}

// The flag is taken up by the loop, so the links fall silent when it next wakes, which may be
// after taire has returned.
void Relais::taire()
{
    std::lock_guard<std::mutex> verrou(d->mutex);
    d->taire = true;
    d->reveiller();
}

void Relais::reprendre()
{
    std::lock_guard<std::mutex> verrou(d->mutex);
    d->reprendre = true;
    d->reveiller();
}

// A new text replaces any earlier one, and an empty text turns the watch off. declenche is reset
// so that it reports only this watch.
void Relais::guetter(const QByteArray& texte, Moment moment, Maniere maniere)
{
    std::lock_guard<std::mutex> verrou(d->mutex);
    d->guet = texte;
    d->moment = moment;
    d->maniere = maniere;
    d->declenche = false;
}

bool Relais::declenche() const
{
    return d->declenche.load();
}

int Relais::allersRetours() const
{
    return d->allersRetours.load();
}

// Only the count is reset. A link still waiting for an answer does not count on the program's next
// message.
void Relais::remettreAZero()
{
    d->allersRetours = 0;
}
