// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/parametres.h"

#include "common/contexte.h"
#include "common/emplacements.h"
#include "common/nombres.h"
#include "platform/messages.h"
#include "settings/fichierini.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

Parametres::Parametres(QString cheminIni)
    : m_chemin(std::move(cheminIni))
{
}

QString Parametres::lire(const char* cle) const
{
    // Every read goes to the same section of this one file; the key name is taken as Latin-1.
    return Ini::lireCle(m_chemin, QString::fromLatin1(Ini::Section), QString::fromLatin1(cle));
}

Ecriture<> Parametres::ecrire(const char* cle, const QString& valeur)
{
    // Only this key is written; on failure the file is left unchanged.
    return Ini::ecrireCle(QString::fromLatin1(Ini::Section), QString::fromLatin1(cle), valeur,
                          m_chemin);
}

Ecriture<> Parametres::ecrire(const Cles& cles)
{
    // All the keys go out in one write, so either all of them are stored or none.
    QList<QPair<QString, QString>> texte;
    for (const auto& [cle, valeur] : cles)
        texte.append({QString::fromLatin1(cle), valeur});
    return Ini::ecrireCles(QString::fromLatin1(Ini::Section), texte, m_chemin);
}

QStringList Parametres::noms(const Cles& cles)
{
    // The names are listed for the failure message.
    QStringList n;
    for (const auto& cle : cles)
        n << QString::fromLatin1(cle.first);
    return n;
}

void Parametres::signalerEchec(QWidget* parent, const QStringList& cles) const
{
    BoiteMessage::exclamation(
        parent, QStringLiteral("Les paramètres n'ont pas pu être enregistrés dans le fichier:\n") +
                    QDir::toNativeSeparators(m_chemin) +
                    QStringLiteral("\n\nParamètres non enregistrés: ") +
                    cles.join(QStringLiteral(", ")) +
                    QStringLiteral("\n\nVérifiez que ce fichier n'est pas en lecture seule et "
                                   "que vous pouvez y écrire."));
}

Ecriture<> Parametres::creerDefaut()
{
    const QScreen* ecran = QGuiApplication::primaryScreen();
    // The screen size is turned into twips at 15 per pixel: a 1920-pixel-wide screen gives 28800
    // twips, and the default left value becomes (28800 − 3690) / 2 = 12555. With no screen the
    // size is invalid.
    const QSize ecranTwips = ecran ? ecran->geometry().size() * 15 : QSize();
    return Ini::creerFichierDefaut(m_chemin, ecranTwips, tailleFenetrePrincipaleTwips());
}

Ecriture<> Parametres::assurerFichier()
{
    // Any existing file is kept as it is; only a missing one is created.
    if (QFileInfo(m_chemin).isFile())
        return Ecriture<>::reussie();
    return creerDefaut();
}

void Parametres::chargerConfiguration(Configuration& config) const
{
    config.cheminIni = m_chemin;
    // A missing key reads as an empty string.
    config.cheminBase = lire(Cle::Bdd);
    config.cheminPacific = lire(Cle::BddPacific);
    config.dossierAnomalies = lire(Cle::DossierAnomalies);
    config.extensionOuvrir = lire(Cle::Ouvrir);
    config.extensionImprimer = lire(Cle::Imprimer);
}

QPoint Parametres::positionFenetre() const
{
    const auto pixels = [this](const char* cle) {
        // The stored twips are held within ±1e6, then divided by 15 and rounded: 12555 twips gives
        // 837 pixels.
        return qRound(qBound(-1e6, nombreEnTete(lire(cle)), 1e6) / 15.0);
    };
    return {pixels(Cle::Gauche), pixels(Cle::Haut)};
}

Parametres::Cles Parametres::clesPositionFenetre(const QPoint& position)
{
    // This is the reverse conversion to twips: 837 pixels gives 12555.
    return {{Cle::Gauche, QString::number(position.x() * 15)},
            {Cle::Haut, QString::number(position.y() * 15)}};
}

QSize Parametres::tailleFenetrePrincipaleTwips()
{
    // This is a fixed designed size, used to centre the window in the default file.
    return QSize(3690, 2610);
}

QString Parametres::cheminDansDossier(const QString& dossier)
{
    QString chemin = dossier;
    // A slash is added only when the folder lacks one, so no doubled separator appears.
    if (!chemin.endsWith(QLatin1Char('/')))
        chemin += QLatin1Char('/');
    return chemin + QString::fromLatin1(Emplacements::NomFichierIni);
}
