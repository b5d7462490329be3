#pragma once
// The end of every file the program writes through a temporary copy (QSaveFile).

#include <QString>

class QSaveFile;
struct Configuration;

// Flushes and syncs the bytes, checking each step, then puts the new file in place of the
// old one. commit() alone takes a failed flush or sync for success and would put a short
// or empty file in place of the old one. False, with the system's description, when any
// step failed: the temporary file is then gone and the old file untouched.
bool terminerEcriture(QSaveFile& fichier, QString* erreur = nullptr);

// True when `chemin` names one of the program's own files: the database in use, the Pacific
// database or the INI file. An existing file is known by its identity (a link or another
// spelling of its path is the same file); a file not yet there by its absolute path.
bool estFichierDuProgramme(const Configuration& config, const QString& chemin);
