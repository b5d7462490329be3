// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A temporary application folder with its INI file and database, and the per-user record
// of the first start kept inside it. Modal windows opened while it lives are recorded and
// handed to `action` instead of being shown.

#include "common/contexte.h"

#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

struct Environnement {
    Environnement();
    ~Environnement();

    QString chemin(const QString& nom) const { return dossier.filePath(nom); }
    QString ini() const { return chemin(QStringLiteral("planorama.ini")); }
    QString lire(const QString& cle) const;
    void ecrire(const QString& cle, const QString& valeur) const;
    // The default INI file, with `bdd` naming the database when it is given.
    void creerIni(const QString& bdd = QString()) const;
    // A database holding these communes (number, name), "planorama.mdb" unless named.
    QString creerBase(const QList<QPair<QString, QString>>& communes,
                      const QString& nom = QStringLiteral("planorama.mdb"));
    // A context on the INI file and the database, opened: what a window is built with.
    void remplirContexte(Contexte& contexte, const QString& base) const;
    void marquerPremierDemarrage() const;

    QTemporaryDir dossier;
    // Windows opened modally, by class name; `action` runs on each instead of exec().
    QStringList fenetresOuvertes;
    std::function<void(QDialog&)> action;
};
