// SPDX-License-Identifier: GPL-3.0-or-later
#include "environnement.h"

#include "soutien.h"

#include "common/modal.h"
#include "common/partage.h"
#include "data/basedonnees.h"
#include "platform/bureau.h"
#include "settings/fichierini.h"
#include "settings/parametres.h"

#include <QTest>

// The temporary folder becomes the application path, so the INI file, the database and the
// per-user file set on the next line all sit in a folder that is removed with the object.
Environnement::Environnement()
{
    if (!dossier.isValid())
        qFatal("no temporary folder: %s", qPrintable(dossier.errorString()));
    DefinirCheminApplication(dossier.path());
    Bureau::definirFichierUtilisateur(chemin(QStringLiteral("utilisateur.conf")));
    // Whatever `action` does, the handler returns Rejected, so code under test always sees a
    // cancelled dialog and no window waits for a user.
    Modal::definirGestionnaire([this](QDialog& fenetre) {
        fenetresOuvertes << QString::fromLatin1(fenetre.metaObject()->className());
        if (action)
            action(fenetre);
        return int(QDialog::Rejected);
    });
}

Environnement::~Environnement()
{
    // The per-user record stays away from the user's own store until the next test gives
    // it a file of its own.
    Soutien::refuserFenetresModales();
    // The path is cleared before the folder is destroyed, so later code cannot write into a
    // deleted folder.
    DefinirCheminApplication(QString());
}

QString Environnement::lire(const QString& cle) const
{
    return Ini::lireCle(ini(), QString::fromLatin1(Ini::Section), cle);
}

void Environnement::ecrire(const QString& cle, const QString& valeur) const
{
    QVERIFY(Ini::ecrireCle(QString::fromLatin1(Ini::Section), cle, valeur, ini()));
}

void Environnement::creerIni(const QString& bdd) const
{
    QVERIFY(Ini::creerFichierDefaut(ini(), QSize(19200, 16200),
                                    Parametres::tailleFenetrePrincipaleTwips()));
    // With an empty `bdd`, the default file gets no `bdd` key.
    if (!bdd.isEmpty())
        ecrire(QStringLiteral("bdd"), bdd);
}

QString Environnement::creerBase(const QList<QPair<QString, QString>>& communes,
                                 const QString& nom)
{
    const QString fichier = chemin(nom);
    const Ecriture<> creee = BaseDonnees::creer(fichier);
    // Any setup failure ends the run with the database's own message rather than letting a test go
    // on against a missing base.
    if (!creee)
        qFatal("%s", qPrintable(creee.erreur()));
    BaseDonnees base;
    const Ecriture<> ouverte = base.ouvrir(fichier);
    if (!ouverte)
        qFatal("%s", qPrintable(ouverte.erreur()));
    for (const auto& [numero, libelle] : communes) {
        const Ecriture<> ajoutee = base.ajouterCommune(numero, libelle);
        if (!ajoutee)
            qFatal("%s", qPrintable(ajoutee.erreur()));
    }
    return fichier;
}

void Environnement::remplirContexte(Contexte& contexte, const QString& base) const
{
    contexte.config.cheminIni = ini();
    contexte.config.cheminBase = base;
    // The base is opened on the context's own BaseDonnees, so the window reads the same file the
    // test filled.
    const Ecriture<> ouverte = contexte.base.ouvrir(base);
    if (!ouverte)
        qFatal("%s", qPrintable(ouverte.erreur()));
}

void Environnement::marquerPremierDemarrage() const
{
    Bureau::enregistrerPremierDemarrage(dossier.path());
}
