// SPDX-License-Identifier: GPL-3.0-or-later
#include "pannes_fichiers.h"

#include "soutien.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sys/sendfile.h>
#include <unistd.h>

namespace PannesFichiers {

namespace {

std::mutex verrou;
// Read by panne without taking the lock, so a process that is not armed pays only one atomic load
// on each write, read or sync. armer sets it last, once every other setting is in place.
std::atomic<bool> arme{false};
Genre genreArme = Genre::Ecriture;
// The 1-based rank of the first matching call to fail. appels only grows, so every matching call
// from that rank on fails as well, not just one: with rang 3, calls 1 and 2 pass and calls 3, 4
// and later fail.
int rangArme = 0;
// appels counts the matching calls since armer; pannes counts those of them that were failed, and
// declenchees reads it.
int appels = 0;
int pannes = 0;
QByteArray dossierArme;

// The errno to fail this call with, or 0. `ecriture`: a write or a sync.
int panne(int fd, bool ecriture, bool synchro)
{
    if (!arme.load())
        return 0;
    // The descriptor is turned back into a path through its /proc/self/fd link, so any file opened
    // under the armed folder is caught, whatever code opened it.
    char lien[64];
    char chemin[4096];
    std::snprintf(lien, sizeof lien, "/proc/self/fd/%d", fd);
    // readlink does not end the path with a zero, so one byte is kept for the zero written just
    // after. A descriptor with no readable link (n <= 0) is never failed.
    const ssize_t n = ::readlink(lien, chemin, sizeof chemin - 1);
    if (n <= 0)
        return 0;
    chemin[n] = '\0';
    // The lock is taken only after readlink, so the system call does not run while it is held.
    std::lock_guard<std::mutex> garde(verrou);
    // A prefix comparison: files in subfolders of the armed folder match as well as the folder's
    // own files.
    if (std::strncmp(chemin, dossierArme.constData(), size_t(dossierArme.size())) != 0)
        return 0;
    // Lecture matches only reads, and the two other kinds match only writes and syncs. With
    // Lecture and a write, both sides are true and the call goes through untouched.
    if ((genreArme == Genre::Lecture) == ecriture)
        return 0;
    // A sync counts as a write, but only Ecriture fails it. Under DisquePlein, ENOSPC comes only
    // from writes and from the kernel's copies.
    if (synchro && genreArme != Genre::Ecriture)
        return 0;
    // The count is raised only after every filter, so a rank numbers only calls of the armed kind
    // on the armed folder.
    if (++appels < rangArme)
        return 0;
    ++pannes;
    return genreArme == Genre::DisquePlein ? ENOSPC : EIO;
}

// True, errno set, when this call on `fd` must fail.
bool echoue(int fd, bool ecriture, bool synchro)
{
    // errno is set only for a failed call, so a call that goes through leaves the real function's
    // errno alone.
    if (const int e = panne(fd, ecriture, synchro)) {
        errno = e;
        return true;
    }
    return false;
}

// A copy done by the kernel: the target's write fails first, then the source's read.
bool copieEchoue(int sortie, int entree)
{
    // At most one matching call is counted per copy. Under a write kind the source test never
    // matches, and under Lecture the target test never matches, so the source's read is counted
    // only when the target's write goes through.
    return echoue(sortie, true, false) || echoue(entree, false, false);
}

// RTLD_NEXT finds the next definition after this program in the lookup order, which is the C
// library's own function that the wrappers below stand in front of.
template <typename F> F reelle(const char* nom)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nom));
}

} // namespace

// Each arming starts the count again from 1. QFile::encodeName gives the folder the same byte form
// as the paths readlink returns.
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

// Only the flag is cleared: the counters stay as they were, so declenchees still reports the last
// run.
void desarmer()
{
    arme = false;
}

int declenchees()
{
    std::lock_guard<std::mutex> garde(verrou);
    return pannes;
}

// The order of this list is the order of the data rows built by lignesDeGenres.
const QList<GenreNomme>& genres()
{
    static const QList<GenreNomme> liste = {{"disque plein", Genre::DisquePlein},
                                            {"erreur d'écriture", Genre::Ecriture},
                                            {"erreur de lecture", Genre::Lecture}};
    return liste;
}

void lignesDeGenres()
{
    QTest::addColumn<Genre>("genre");
    for (const GenreNomme& g : genres())
        QTest::newRow(g.nom) << g.genre;
}

// Keys are relative to `dossier`, so two different folders compare equal when they hold the same
// files. A file that cannot be opened is still listed, with "<illisible>" as its bytes.
Etat etat(const QString& dossier)
{
    Etat fichiers;
    const QDir racine(dossier);
    QDirIterator it(dossier, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString chemin = it.next();
        QFile f(chemin);
        fichiers.insert(racine.relativeFilePath(chemin),
                        f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<illisible>"));
    }
    return fichiers;
}

int essayer(const Ecriture& ecriture, Genre genre, const QString& racine)
{
    // Static, so each folder made in the process gets a new number: panne-1, panne-2 and so on,
    // never reused. No try can find files left by an earlier one.
    static int numero = 0;
    const auto nouveau = [&] {
        const QString dossier = QDir::cleanPath(racine + QStringLiteral("/panne-%1").arg(++numero));
        QDir().mkpath(dossier);
        ecriture.preparer(dossier);
        return dossier;
    };
    const auto meme = [&](const Etat& a, const Etat& b) {
        return ecriture.memeResultat ? ecriture.memeResultat(a, b) : a == b;
    };

    // The control run, with no fault armed, gives `attendu`, the state a complete write leaves. It
    // must change the folder, or the later check that a failed write leaves the folder as it was
    // would prove nothing.
    const QString temoin = nouveau();
    const Etat avant = etat(temoin);
    QString message;
    if (!Soutien::verifier(ecriture.faire(temoin, &message), "the write goes through unhindered"))
        return -1;
    const Etat attendu = etat(temoin);
    if (!Soutien::verifier(attendu != avant, "the write changes the folder"))
        return -1;

    int injectees = 0;
    // The rank grows until a run in which no fault fires, meaning the write makes fewer matching
    // calls than that rank. For a write with three matching calls, ranks 1 to 3 inject and rank 4
    // returns 3.
    for (int rang = 1; rang < 500; ++rang) {
        const QString dossier = nouveau();
        // The separator keeps "panne-1" from arming "panne-12".
        armer(genre, rang, dossier + QLatin1Char('/'));
        message.clear();
        const bool fait = ecriture.faire(dossier, &message);
        // The count is read while still armed, and etat runs only after desarmer, since etat's own
        // reads of the armed folder would otherwise be failed under Lecture.
        const int n = declenchees();
        desarmer();
        const Etat apres = etat(dossier);
        if (n == 0) {
            if (!Soutien::verifier(fait && meme(apres, attendu), "the write goes through"))
                return -1;
            return injectees;
        }
        ++injectees;
        if (fait) { // a fault the write rightly ignores (a read past the end)
            if (!Soutien::verifier(meme(apres, attendu), "a write that says it went through did"))
                return -1;
            continue;
        }
        // `avant` stands for this folder's first state, since preparer filled the control folder
        // and this one in the same way.
        if (!Soutien::verifier(apres == avant, "a failed write leaves the folder as it was"))
            return -1;
        if (!Soutien::verifier(message.startsWith(ecriture.debutMessage),
                               qPrintable(QStringLiteral("the operation's message, not [%1]")
                                              .arg(message))))
            return -1;
        message.clear();
        // The retry runs in the same folder, disarmed, so it starts from whatever the failed write
        // left there.
        if (!Soutien::verifier(ecriture.faire(dossier, &message) && meme(etat(dossier), attendu),
                               "the same write goes through once the fault is gone"))
            return -1;
    }
    Soutien::verifier(false, "the fault never stops reaching the write");
    return -1;
}

} // namespace PannesFichiers

// The C library's functions as Qt calls them, each failing on demand.
extern "C" ssize_t write(int fd, const void* tampon, size_t n)
{
    // Defined in the program, these functions take the place of the C library's for callers that
    // reach them by name. The real function is looked up once, on the first call.
    static const auto f = PannesFichiers::reelle<ssize_t (*)(int, const void*, size_t)>("write");
    // The check comes before the real call, so a failed call writes nothing.
    if (PannesFichiers::echoue(fd, true, false))
        return -1;
    return f(fd, tampon, n);
}

extern "C" ssize_t read(int fd, void* tampon, size_t n)
{
    static const auto f = PannesFichiers::reelle<ssize_t (*)(int, void*, size_t)>("read");
    // Only the Lecture kind fails a read.
    if (PannesFichiers::echoue(fd, false, false))
        return -1;
    return f(fd, tampon, n);
}

// The kernel's copies, which QFile::copy tries first: the source read, the target written.
extern "C" ssize_t sendfile(int sortie, int entree, off_t* position, size_t n)
{
    static const auto f =
        PannesFichiers::reelle<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    if (PannesFichiers::copieEchoue(sortie, entree))
        return -1;
    return f(sortie, entree, position, n);
}

extern "C" ssize_t sendfile64(int sortie, int entree, off64_t* position, size_t n)
{
    static const auto f =
        PannesFichiers::reelle<ssize_t (*)(int, int, off64_t*, size_t)>("sendfile64");
    if (PannesFichiers::copieEchoue(sortie, entree))
        return -1;
    return f(sortie, entree, position, n);
}

extern "C" ssize_t copy_file_range(int entree, off64_t* positionEntree, int sortie,
                                   off64_t* positionSortie, size_t n, unsigned int options)
{
    static const auto f =
        PannesFichiers::reelle<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>(
            "copy_file_range");
    // copy_file_range takes the source first, while copieEchoue takes the target first.
    if (PannesFichiers::copieEchoue(sortie, entree))
        return -1;
    return f(entree, positionEntree, sortie, positionSortie, n, options);
}

extern "C" int fsync(int fd)
{
    static const auto f = PannesFichiers::reelle<int (*)(int)>("fsync");
    // Passing synchro means only the Ecriture kind fails a sync.
    if (PannesFichiers::echoue(fd, true, true))
        return -1;
    return f(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto f = PannesFichiers::reelle<int (*)(int)>("fdatasync");
    if (PannesFichiers::echoue(fd, true, true))
        return -1;
    return f(fd);
}
