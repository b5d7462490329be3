// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings of the program: the INI file's key names, the default file, and the
// mapping between the file and the configuration held in memory. Every window reads and
// writes its keys through here, never with a key name of its own.

#include "data/ecriture.h"
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <utility>

struct Configuration;
class QWidget;

namespace Cle {
inline constexpr const char* Ville = "ville";
inline constexpr const char* Gauche = "gauche";
inline constexpr const char* Haut = "haut";
inline constexpr const char* Bdd = "bdd";
inline constexpr const char* BddPacific = "bdd_pacific";
inline constexpr const char* Ouvrir = "ouvrir";
inline constexpr const char* Imprimer = "imprimer";
inline constexpr const char* DossierComparaison = "dossier comparaison";
inline constexpr const char* TypeComparaison = "type comparaison";
inline constexpr const char* DossierAnomalies = "dossier_anomalies";
inline constexpr const char* Utilisateur = "utilisateur";
inline constexpr const char* Anomalie = "anomalie";
inline constexpr const char* Folio = "folio";
// The anomaly files window's preview: shown ("1") or hidden ("0"), and its zoom
// ("page" or "largeur").
inline constexpr const char* Apercu = "apercu";
inline constexpr const char* ZoomApercu = "zoom apercu";
} // namespace Cle

class Parametres
{
public:
    explicit Parametres(QString cheminIni);

    const QString& chemin() const { return m_chemin; }
    // Value of a key of [PARAMETRES]; empty when the file, the section or the key is missing.
    QString lire(const char* cle) const;
    // Writes a key.
    Ecriture<> ecrire(const char* cle, const QString& valeur);
    using Cles = QList<std::pair<const char*, QString>>;
    // Writes several keys in one write: all of them, or none and the file is unchanged.
    Ecriture<> ecrire(const Cles& cles);
    // Tells the user that the keys named were not stored in the file.
    void signalerEchec(QWidget* parent, const QStringList& cles) const;
    // The names of the keys, as signalerEchec() takes them.
    static QStringList noms(const Cles& cles);

    // Writes the default file, which centres the main window on the primary screen.
    Ecriture<> creerDefaut();
    // The default file when there is none.
    Ecriture<> assurerFichier();

    // The values kept in memory (bdd, bdd_pacific, dossier_anomalies, ouvrir, imprimer),
    // as the file holds them now.
    void chargerConfiguration(Configuration& config) const;

    // The main window's frame corner (Gauche, Haut: twips in the file), in pixels.
    QPoint positionFenetre() const;
    // The keys that store the main window's frame corner (in twips in the file).
    static Cles clesPositionFenetre(const QPoint& position);

    // Designed size of the main window, in twips.
    static QSize tailleFenetrePrincipaleTwips();
    // The INI file of a program whose application folder is `dossier`.
    static QString cheminDansDossier(const QString& dossier);

private:
    QString m_chemin;
};
