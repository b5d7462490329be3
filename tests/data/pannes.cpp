// SPDX-License-Identifier: GPL-3.0-or-later
#include "pannes.h"

#include <QFile>
#include <QMutex>
#include <cstring>
#include <sqlite3.h>

namespace Pannes {

namespace {

struct Etat {
    QMutex mutex;
    bool arme = false;
    Genre genre = Genre::Ecriture;
    int rang = 0;
    int appels = 0;
    int declenchees = 0;
    QByteArray chemin;
};

Etat& etat()
{
    static Etat e;
    return e;
}

sqlite3_vfs* reel = nullptr;
sqlite3_vfs enveloppe;
sqlite3_io_methods methodes;

struct Fichier {
    sqlite3_file base;
    const char* nom; // SQLite keeps it until the file is closed
    sqlite3_file* reel() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// True when this call must fail.
bool panne(Fichier* f, bool lecture, bool synchro = false)
{
    Etat& e = etat();
    QMutexLocker verrou(&e.mutex);
    if (!e.arme || (e.genre == Genre::Lecture) != lecture || !f->nom ||
        std::strncmp(f->nom, e.chemin.constData(), size_t(e.chemin.size())) != 0)
        return false;
    if (synchro && e.genre != Genre::Ecriture)
        return false;
    if (++e.appels < e.rang)
        return false;
    ++e.declenchees;
    return true;
}

Fichier* fichier(sqlite3_file* f)
{
    return reinterpret_cast<Fichier*>(f);
}

int fermer(sqlite3_file* f)
{
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}

int lire(sqlite3_file* f, void* tampon, int n, sqlite3_int64 decalage)
{
    if (panne(fichier(f), true))
        return SQLITE_IOERR_READ;
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xRead(r, tampon, n, decalage);
}

int ecrire(sqlite3_file* f, const void* tampon, int n, sqlite3_int64 decalage)
{
    if (panne(fichier(f), false))
        return etat().genre == Genre::DisquePlein ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xWrite(r, tampon, n, decalage);
}

int tronquer(sqlite3_file* f, sqlite3_int64 taille)
{
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xTruncate(r, taille);
}

int synchroniser(sqlite3_file* f, int drapeaux)
{
    if (panne(fichier(f), false, true))
        return SQLITE_IOERR_FSYNC;
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xSync(r, drapeaux);
}

int taille(sqlite3_file* f, sqlite3_int64* t)
{
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xFileSize(r, t);
}

int verrouiller(sqlite3_file* f, int niveau)
{
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xLock(r, niveau);
}

int deverrouiller(sqlite3_file* f, int niveau)
{
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xUnlock(r, niveau);
}

int verrouReserve(sqlite3_file* f, int* reserve)
{
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xCheckReservedLock(r, reserve);
}

int controle(sqlite3_file* f, int op, void* arg)
{
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xFileControl(r, op, arg);
}

int secteur(sqlite3_file* f)
{
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xSectorSize(r);
}

int caracteristiques(sqlite3_file* f)
{
    sqlite3_file* r = fichier(f)->reel();
    return r->pMethods->xDeviceCharacteristics(r);
}

int ouvrir(sqlite3_vfs*, const char* nom, sqlite3_file* f, int drapeaux, int* sortie)
{
    auto* p = fichier(f);
    p->base.pMethods = nullptr;
    const int rc = reel->xOpen(reel, nom, p->reel(), drapeaux, sortie);
    if (rc != SQLITE_OK)
        return rc;
    p->nom = nom;
    p->base.pMethods = &methodes;
    return SQLITE_OK;
}

int supprimer(sqlite3_vfs*, const char* nom, int synchro)
{
    return reel->xDelete(reel, nom, synchro);
}

int acceder(sqlite3_vfs*, const char* nom, int drapeaux, int* resultat)
{
    return reel->xAccess(reel, nom, drapeaux, resultat);
}

int cheminComplet(sqlite3_vfs*, const char* nom, int n, char* sortie)
{
    return reel->xFullPathname(reel, nom, n, sortie);
}

int hasard(sqlite3_vfs*, int n, char* sortie)
{
    return reel->xRandomness(reel, n, sortie);
}

int dormir(sqlite3_vfs*, int micro)
{
    return reel->xSleep(reel, micro);
}

int heure(sqlite3_vfs*, double* t)
{
    return reel->xCurrentTime(reel, t);
}

int derniereErreur(sqlite3_vfs*, int n, char* texte)
{
    return reel->xGetLastError ? reel->xGetLastError(reel, n, texte) : 0;
}

int heure64(sqlite3_vfs*, sqlite3_int64* t)
{
    return reel->xCurrentTimeInt64(reel, t);
}

} // namespace

void installer()
{
    if (reel)
        return;
    reel = sqlite3_vfs_find(nullptr);
    Q_ASSERT(reel);
    // Version 1 of the file methods: no shared memory, so no WAL through this VFS.
    methodes = {};
    methodes.iVersion = 1;
    methodes.xClose = fermer;
    methodes.xRead = lire;
    methodes.xWrite = ecrire;
    methodes.xTruncate = tronquer;
    methodes.xSync = synchroniser;
    methodes.xFileSize = taille;
    methodes.xLock = verrouiller;
    methodes.xUnlock = deverrouiller;
    methodes.xCheckReservedLock = verrouReserve;
    methodes.xFileControl = controle;
    methodes.xSectorSize = secteur;
    methodes.xDeviceCharacteristics = caracteristiques;

    enveloppe = {};
    enveloppe.iVersion = 2;
    enveloppe.szOsFile = int(sizeof(Fichier)) + reel->szOsFile;
    enveloppe.mxPathname = reel->mxPathname;
    enveloppe.zName = "planorama-pannes";
    enveloppe.xOpen = ouvrir;
    enveloppe.xDelete = supprimer;
    enveloppe.xAccess = acceder;
    enveloppe.xFullPathname = cheminComplet;
    enveloppe.xRandomness = hasard;
    enveloppe.xSleep = dormir;
    enveloppe.xCurrentTime = heure;
    enveloppe.xGetLastError = derniereErreur;
    enveloppe.xCurrentTimeInt64 = heure64;
    sqlite3_vfs_register(&enveloppe, 1);
}

void armer(Genre genre, int rang, const QString& chemin)
{
    Etat& e = etat();
    QMutexLocker verrou(&e.mutex);
    e.arme = true;
    e.genre = genre;
    e.rang = rang;
    e.appels = 0;
    e.declenchees = 0;
    e.chemin = QFile::encodeName(chemin);
}

void desarmer()
{
    Etat& e = etat();
    QMutexLocker verrou(&e.mutex);
    e.arme = false;
}

int declenchees()
{
    Etat& e = etat();
    QMutexLocker verrou(&e.mutex);
    return e.declenchees;
}

} // namespace Pannes
