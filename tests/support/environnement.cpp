#include "environnement.h"

#include "app/frmfolio.h"
#include "common/modal.h"
#include "common/partage.h"
#include "data/basedonnees.h"
#include "platform/bureau.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "settings/fichierini.h"

#include <QTest>

Environnement::Environnement()
{
    DefinirCheminApplication(dossier.path());
    Bureau::definirFichierUtilisateur(chemin(QStringLiteral("utilisateur.conf")));
    BoiteMessage::activerModeTest(true);
    BoiteMessage::effacer();
    Shell::activerModeTest(true);
    Shell::effacer();
    Impression::activerModeTest(true);
    Impression::effacer();
    Modal::definirGestionnaire([this](QDialog& fenetre) {
        fenetresOuvertes << QString::fromLatin1(fenetre.metaObject()->className());
        if (action)
            action(fenetre);
        return int(QDialog::Rejected);
    });
}

Environnement::~Environnement()
{
    Modal::definirGestionnaire({});
    DefinirCheminApplication(QString());
}

QString Environnement::lire(const QString& cle) const
{
    return Ini::lireCle(ini(), QString::fromLatin1(Ini::Section), cle);
}

void Environnement::ecrire(const QString& cle, const QString& valeur) const
{
    Ini::ecrireCle(QString::fromLatin1(Ini::Section), cle, valeur, ini());
}

void Environnement::creerIni(const QString& bdd) const
{
    QVERIFY(Ini::creerFichierDefaut(ini(), QSize(19200, 16200), frmFolio::tailleTwips()));
    if (!bdd.isEmpty())
        ecrire(QStringLiteral("bdd"), bdd);
}

QString Environnement::creerBase(const QList<QPair<QString, QString>>& communes)
{
    const QString fichier = chemin(QStringLiteral("planorama.mdb"));
    QString erreur;
    if (!BaseDonnees::creer(fichier, &erreur))
        qFatal("%s", qPrintable(erreur));
    BaseDonnees base;
    if (!base.ouvrir(fichier))
        qFatal("%s", qPrintable(base.derniereErreur()));
    for (const auto& [numero, libelle] : communes)
        if (!base.ajouterCommune(numero, libelle))
            qFatal("%s", qPrintable(base.derniereErreur()));
    return fichier;
}

void Environnement::marquerPremierDemarrage() const
{
    Bureau::enregistrerPremierDemarrage(dossier.path());
}
