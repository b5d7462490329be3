#include "comparison/comparaison.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace Comparaison {

namespace {

// A piece of a name: its first character (from 0) and its greatest length.
struct Morceau {
    qsizetype debut;
    qsizetype longueur;
};

// The four pieces, in the order of the pairs they form.
constexpr Morceau MorceauxExistant[4] = {{0, 2}, {2, 2}, {4, 4}, {9, 3}};
constexpr Morceau MorceauxTraite[4] = {{0, 2}, {9, 2}, {5, 4}, {2, 3}};
// Characters of an existing plan's name, and of a processed plan's, that the key reads.
constexpr qsizetype LongueurUtileExistant = 12;
constexpr qsizetype LongueurUtileTraite = 11;
// Where each piece sits in a key.
constexpr int PlaceMorceau[4] = {0, 2, 4, 8};

QStringView morceau(QStringView nom, const Morceau& m)
{
    if (m.debut >= nom.size())
        return {};
    return nom.sliced(m.debut, qMin(m.longueur, nom.size() - m.debut));
}

// The four pieces of a lower-cased name, their lengths included: two names correspond
// exactly when their keys are equal.
struct Cle {
    quint64 mots[4];
    bool operator==(const Cle& autre) const { return std::memcmp(mots, autre.mots, sizeof mots) == 0; }
};

Cle construireCle(QStringView nom, const Morceau (&morceaux)[4])
{
    char16_t tampon[16] = {};
    char16_t longueurs = 0;
    for (int k = 0; k < 4; ++k) {
        const QStringView piece = morceau(nom, morceaux[k]);
        std::memcpy(tampon + PlaceMorceau[k], piece.utf16(), size_t(piece.size()) * sizeof(char16_t));
        longueurs |= char16_t(piece.size() << (3 * k));
    }
    tampon[11] = longueurs;
    Cle cle;
    std::memcpy(cle.mots, tampon, sizeof tampon);
    return cle;
}

// Key of a name as the rule reads it once lower-cased. When the characters the key reads
// are plain ASCII they are lower-cased here, without a copy of the name: lower-casing maps
// each character on its own, so the positions do not move. Otherwise the whole name is
// lower-cased first, as the rule says; `minuscule` then receives it.
Cle cleDuNom(const QString& nom, const Morceau (&morceaux)[4], qsizetype longueurUtile,
             QString& minuscule)
{
    const qsizetype n = qMin(nom.size(), longueurUtile);
    char16_t debut[LongueurUtileExistant];
    const QChar* source = nom.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = source[i].unicode();
        if (c >= 0x80) {
            minuscule = nom.toLower();
            return construireCle(minuscule, morceaux);
        }
        debut[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    return construireCle(QStringView(debut, n), morceaux);
}

quint64 hacher(const Cle& cle)
{
    quint64 h = cle.mots[0] * 0x9E3779B97F4A7C15ULL;
    h ^= (cle.mots[1] + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    h = (h << 31 | h >> 33) ^ (cle.mots[2] * 0x165667B19E3779F9ULL);
    h ^= (cle.mots[3] + 0x27D4EB2F165667C5ULL) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return h | 1; // 0 marks an empty slot
}

// The keys of one list: open addressing, linear probing, never more than half full.
class EnsembleCles
{
public:
    explicit EnsembleCles(qsizetype nombre)
    {
        size_t capacite = 16;
        while (capacite < size_t(nombre) * 2)
            capacite *= 2;
        m_masque = capacite - 1;
        m_empreintes.assign(capacite, 0);
        m_cles.resize(capacite);
    }

    void inserer(const Cle& cle)
    {
        const quint64 h = hacher(cle);
        for (size_t i = h & m_masque;; i = (i + 1) & m_masque) {
            if (m_empreintes[i] == 0) {
                m_empreintes[i] = h;
                m_cles[i] = cle;
                return;
            }
            if (m_empreintes[i] == h && m_cles[i] == cle)
                return;
        }
    }

    bool contient(const Cle& cle) const
    {
        const quint64 h = hacher(cle);
        for (size_t i = h & m_masque;; i = (i + 1) & m_masque) {
            if (m_empreintes[i] == 0)
                return false;
            if (m_empreintes[i] == h && m_cles[i] == cle)
                return true;
        }
    }

private:
    size_t m_masque = 0;
    std::vector<quint64> m_empreintes;
    std::vector<Cle> m_cles;
};

void ajouterLigneExistant(QString& texte, const QString& nomMinuscule)
{
    texte += QStringLiteral("Plan existant: ");
    texte += nomMinuscule;
    texte += QStringLiteral(" --> aucun plan traité correspondant à ce plan existant.");
    texte += FinLigne;
}

void ajouterLigneTraite(QString& texte, const QString& nom)
{
    texte += QStringLiteral("Plan traité: ");
    texte += nom;
    texte += QStringLiteral(" --> aucun plan existant trouvé correspondant à ce plan traité.");
    texte += FinLigne;
}

QString entete(Passe passe)
{
    return titrePasse(passe) + FinLigne + FinLigne;
}

void ajouterTotaux(QString& texte, Passe passe, qsizetype compares, qsizetype anomalies)
{
    texte += FinLigne;
    texte += QStringLiteral("--> ") + QString::number(compares) +
             (passe == PlansExistants ? QStringLiteral(" plan(s) existant(s) comparé(s)")
                                      : QStringLiteral(" plan(s) traité(s) comparé(s)"));
    texte += FinLigne;
    texte += QStringLiteral("--> ") + QString::number(anomalies) +
             QStringLiteral(" anomalie(s) de comparaison");
    texte += FinLigne;
}

} // namespace

QString titrePasse(Passe passe)
{
    return passe == PlansExistants
               ? QStringLiteral("1 - Comparaison des plans existants par rapport aux plans traités")
               : QStringLiteral("2 - Comparaison des plans traités par rapport aux plans existants");
}

QString texteTraitement(Passe passe, int largeur, const QString& nom)
{
    return QStringLiteral("TRAITEMENT EN COURS (") + QString::number(pourcentage(largeur)) +
           (passe == PlansExistants ? QStringLiteral(" %): plan existant ") + nom.toLower()
                                    : QStringLiteral(" %): plan traité ") + nom);
}

QString texteFinPasse(Passe passe)
{
    return passe == PlansExistants
               ? QStringLiteral("TRAITEMENT EN COURS (100%): Comparaison des plans existants par "
                                "rapport aux plans traités terminée.")
               : QStringLiteral("TRAITEMENT EN COURS (100%): Comparaison des plans traités par "
                                "rapport aux plans existants terminée.");
}

int pas(qsizetype nombrePlans)
{
    return nombrePlans > 0 ? int(LargeurBarre / nombrePlans) : 0;
}

int pourcentage(int largeur)
{
    // The default rounding mode sends halves to the even neighbour.
    return int(std::nearbyint(double(largeur) / LargeurBarre * 100));
}

bool correspondent(QStringView existant, QStringView traite)
{
    for (int k = 0; k < 4; ++k) {
        if (morceau(existant, MorceauxExistant[k]) != morceau(traite, MorceauxTraite[k]))
            return false;
    }
    return true;
}

Resultat comparer(const QStringList& existants, const QStringList& traites,
                  SuiviComparaison& suivi, qint64 tailleMaximale)
{
    Resultat resultat;
    try {
        EnsembleCles clesTraites(traites.size());
        QString minuscule;
        for (const QString& traite : traites)
            clesTraites.inserer(cleDuNom(traite, MorceauxTraite, LongueurUtileTraite, minuscule));
        // Filled during pass 1, read by pass 2.
        EnsembleCles clesExistants(existants.size());

        suivi.debutPasse(PlansExistants);
        resultat.passe1 = entete(PlansExistants);
        int largeur = 0;
        int increment = pas(existants.size());
        for (const QString& existant : existants) {
            suivi.traiterEvenements();
            if (suivi.annulationDemandee())
                return Resultat{};
            minuscule = QString();
            const Cle cle = cleDuNom(existant, MorceauxExistant, LongueurUtileExistant, minuscule);
            clesExistants.inserer(cle);
            if (!clesTraites.contient(cle)) {
                ajouterLigneExistant(resultat.passe1,
                                     minuscule.isNull() ? existant.toLower() : minuscule);
                ++resultat.anomalies1;
            }
            largeur += increment;
            suivi.planCompare(PlansExistants, largeur, existant);
        }
        suivi.finPasse(PlansExistants);
        ajouterTotaux(resultat.passe1, PlansExistants, existants.size(), resultat.anomalies1);

        suivi.debutPasse(PlansTraites);
        resultat.passe2 = entete(PlansTraites);
        largeur = 0;
        increment = pas(traites.size());
        for (const QString& traite : traites) {
            if (suivi.annulationDemandee())
                return Resultat{};
            suivi.traiterEvenements();
            if (!clesExistants.contient(
                    cleDuNom(traite, MorceauxTraite, LongueurUtileTraite, minuscule))) {
                ajouterLigneTraite(resultat.passe2, traite);
                ++resultat.anomalies2;
            }
            largeur += increment;
            suivi.planCompare(PlansTraites, largeur, traite);
        }
        suivi.finPasse(PlansTraites);
        ajouterTotaux(resultat.passe2, PlansTraites, traites.size(), resultat.anomalies2);

        resultat.issue = qint64(resultat.passe1.size()) + resultat.passe2.size() > tailleMaximale
                             ? Issue::TropGrande
                             : Issue::Terminee;
        return resultat;
    } catch (const std::bad_alloc&) {
        Resultat manque;
        manque.issue = Issue::Memoire;
        return manque;
    }
}

Resultat comparerBalayage(const QStringList& existants, const QStringList& traites)
{
    QStringList e, t;
    e.reserve(existants.size());
    t.reserve(traites.size());
    for (const QString& nom : existants)
        e << nom.toLower();
    for (const QString& nom : traites)
        t << nom.toLower();

    Resultat resultat;
    resultat.passe1 = entete(PlansExistants);
    for (const QString& existant : e) {
        bool trouve = false;
        for (qsizetype j = 0; j < t.size() && !trouve; ++j)
            trouve = correspondent(existant, t.at(j));
        if (!trouve) {
            ajouterLigneExistant(resultat.passe1, existant);
            ++resultat.anomalies1;
        }
    }
    ajouterTotaux(resultat.passe1, PlansExistants, e.size(), resultat.anomalies1);

    resultat.passe2 = entete(PlansTraites);
    for (qsizetype i = 0; i < t.size(); ++i) {
        bool trouve = false;
        for (qsizetype j = 0; j < e.size() && !trouve; ++j)
            trouve = correspondent(e.at(j), t.at(i));
        if (!trouve) {
            ajouterLigneTraite(resultat.passe2, traites.at(i));
            ++resultat.anomalies2;
        }
    }
    ajouterTotaux(resultat.passe2, PlansTraites, t.size(), resultat.anomalies2);
    resultat.issue = Issue::Terminee;
    return resultat;
}

QString document(const QString& passe1, const QString& passe2)
{
    QString texte;
    texte.reserve(passe1.size() + passe2.size() + 64);
    texte += QStringLiteral("DEBUT COMPARAISON");
    texte += FinLigne;
    texte += FinLigne;
    texte += passe1;
    texte += FinLigne;
    texte += passe2;
    texte += FinLigne;
    texte += QStringLiteral("FIN COMPARAISON");
    return texte;
}

QString passeTropGrande(Passe passe)
{
    return titrePasse(passe) + FinLigne +
           QStringLiteral("-> Erreur lors de la comparaison: données trop importantes.") + FinLigne;
}

} // namespace Comparaison
