#pragma once
// A temporary application folder, INI file and database, with every desktop seam scripted.

#include "common/contexte.h"

#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

struct Environnement {
    Environnement();
    ~Environnement();

    QString chemin(const QString& nom) const { return dossier.filePath(nom); }
    QString ini() const { return chemin(QStringLiteral("planorama.ini")); }
    QString lire(const QString& cle) const;
    void ecrire(const QString& cle, const QString& valeur) const;
    // The default INI file, with `bdd` naming the database when it is given.
    void creerIni(const QString& bdd = QString()) const;
    // A database holding these communes (number, name).
    QString creerBase(const QList<QPair<QString, QString>>& communes);
    void marquerPremierDemarrage() const;

    QTemporaryDir dossier;
    // Windows opened modally, by class name; `action` runs on each instead of exec().
    QStringList fenetresOuvertes;
    std::function<void(QDialog&)> action;
};
