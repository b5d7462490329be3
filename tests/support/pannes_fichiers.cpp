#include "pannes_fichiers.h"

#include <QByteArray>
#include <QFile>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace PannesFichiers {

namespace {

std::mutex verrou;
std::atomic<bool> arme{false};
Genre genreArme = Genre::Ecriture;
int rangArme = 0;
int appels = 0;
int pannes = 0;
QByteArray dossierArme;

// The errno to fail this call with, or 0. `ecriture`: a write or a sync.
int panne(int fd, bool ecriture, bool synchro)
{
    if (!arme.load())
        return 0;
    char lien[64];
    char chemin[4096];
    std::snprintf(lien, sizeof lien, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(lien, chemin, sizeof chemin - 1);
    if (n <= 0)
        return 0;
    chemin[n] = '\0';
    std::lock_guard<std::mutex> garde(verrou);
    if (std::strncmp(chemin, dossierArme.constData(), size_t(dossierArme.size())) != 0)
        return 0;
    if ((genreArme == Genre::Lecture) == ecriture)
        return 0;
    if (synchro && genreArme != Genre::Ecriture)
        return 0;
    if (++appels < rangArme)
        return 0;
    ++pannes;
    return genreArme == Genre::DisquePlein ? ENOSPC : EIO;
}

template <typename F> F reelle(const char* nom)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nom));
}

} // namespace

void armer(Genre genre, int rang, const QString& dossier)
{
    std::lock_guard<std::mutex> garde(verrou);
    genreArme = genre;
    rangArme = rang;
    appels = 0;
    pannes = 0;
    dossierArme = QFile::encodeName(dossier);
    arme = true;
}

void desarmer()
{
    arme = false;
}

int declenchees()
{
    std::lock_guard<std::mutex> garde(verrou);
    return pannes;
}

} // namespace PannesFichiers

// The C library's functions as Qt calls them, each failing on demand.
extern "C" ssize_t write(int fd, const void* tampon, size_t n)
{
    static const auto f = PannesFichiers::reelle<ssize_t (*)(int, const void*, size_t)>("write");
    if (const int e = PannesFichiers::panne(fd, true, false)) {
        errno = e;
        return -1;
    }
    return f(fd, tampon, n);
}

extern "C" ssize_t read(int fd, void* tampon, size_t n)
{
    static const auto f = PannesFichiers::reelle<ssize_t (*)(int, void*, size_t)>("read");
    if (const int e = PannesFichiers::panne(fd, false, false)) {
        errno = e;
        return -1;
    }
    return f(fd, tampon, n);
}

extern "C" int fsync(int fd)
{
    static const auto f = PannesFichiers::reelle<int (*)(int)>("fsync");
    if (const int e = PannesFichiers::panne(fd, true, true)) {
        errno = e;
        return -1;
    }
    return f(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto f = PannesFichiers::reelle<int (*)(int)>("fdatasync");
    if (const int e = PannesFichiers::panne(fd, true, true)) {
        errno = e;
        return -1;
    }
    return f(fd);
}
