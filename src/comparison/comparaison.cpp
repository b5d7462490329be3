// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparison/comparaison.h"

#include "common/cp1252.h"
#include "common/enregistrement.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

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

// The four pieces of a lower-cased name, side by side (11 characters at most, the unused
// places 0), and their lengths.
struct Pieces {
    char16_t caracteres[11];
    char16_t longueurs;
};

Pieces rassembler(QStringView nom, const Morceau (&morceaux)[4])
{
    Pieces p{};
    for (int k = 0; k < 4; ++k) {
        const QStringView piece = morceau(nom, morceaux[k]);
        std::copy(piece.utf16(), piece.utf16() + piece.size(), p.caracteres + PlaceMorceau[k]);
        p.longueurs |= char16_t(piece.size() << (3 * k));
    }
    return p;
}

// For each of the 11 places of a key, the character of the name that goes there.
constexpr std::array<int, 11> placesDesCaracteres(const Morceau (&morceaux)[4])
{
    std::array<int, 11> places{};
    for (int k = 0; k < 4; ++k)
        for (qsizetype j = 0; j < morceaux[k].longueur; ++j)
            places[size_t(PlaceMorceau[k] + j)] = int(morceaux[k].debut + j);
    return places;
}

// How the key of one side's names is read.
struct Cote {
    const Morceau (&morceaux)[4];
    qsizetype longueurUtile;
    std::array<int, 11> places;
};

constexpr Cote CoteExistants{MorceauxExistant, LongueurUtileExistant,
                             placesDesCaracteres(MorceauxExistant)};
constexpr Cote CoteTraites{MorceauxTraite, LongueurUtileTraite, placesDesCaracteres(MorceauxTraite)};

// Two names correspond exactly when their keys are equal. Pieces in plain ASCII are packed,
// 7 bits a character, with their lengths; other pieces get a number of their own, the same
// for equal pieces. {0, 0} is no key: a fresh table is all vacant.
struct Cle {
    quint64 a;
    quint64 b;
    bool operator==(const Cle& autre) const { return a == autre.a && b == autre.b; }
};

constexpr quint64 MarqueAscii = 1ULL << 62;
constexpr quint64 MarqueNumero = 1ULL << 63;

// Makes the keys of one comparison: it keeps the numbers given to pieces beyond ASCII.
class FabriqueCles
{
public:
    Cle cle(const QString& nom, const Cote& cote)
    {
        // When the characters the key reads are plain ASCII they are lower-cased here,
        // without a copy of the name: lower-casing maps each character on its own, so the
        // positions do not move. Otherwise the whole name is lower-cased first, as the
        // rule says.
        const qsizetype n = qMin(nom.size(), cote.longueurUtile);
        char16_t debut[LongueurUtileExistant] = {};
        const QChar* source = nom.constData();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = source[i].unicode();
            if (c >= 0x80)
                return depuisPieces(rassembler(nom.toLower(), cote.morceaux));
            debut[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        }
        // Packed straight from the name: what depuisPieces(rassembler(…)) gives, without
        // the detour (the places past the end of the name hold 0 either way).
        const std::array<int, 11>& places = cote.places;
        quint64 a = 0;
        for (int i = 0; i < 9; ++i)
            a |= quint64(debut[places[i]]) << (7 * i);
        quint64 longueurs = 0;
        for (int k = 0; k < 4; ++k)
            longueurs |= quint64(qBound<qsizetype>(0, n - cote.morceaux[k].debut,
                                                   cote.morceaux[k].longueur))
                         << (3 * k);
        return {a, quint64(debut[places[9]]) | quint64(debut[places[10]]) << 7 | longueurs << 14 |
                       MarqueAscii};
    }

private:
    Cle depuisPieces(const Pieces& p)
    {
        quint64 a = 0;
        quint64 b = 0;
        for (int i = 0; i < 11; ++i) {
            const char16_t c = p.caracteres[i];
            if (c >= 0x80)
                return numeroter(p);
            if (i < 9)
                a |= quint64(c) << (7 * i);
            else
                b |= quint64(c) << (7 * (i - 9));
        }
        return {a, b | quint64(p.longueurs) << 14 | MarqueAscii};
    }

    Cle numeroter(const Pieces& p)
    {
        const QString texte(reinterpret_cast<const QChar*>(&p), sizeof p / sizeof(char16_t));
        const auto place = m_numeros.constFind(texte);
        if (place != m_numeros.constEnd())
            return {*place, MarqueNumero};
        const quint64 numero = quint64(m_numeros.size());
        m_numeros.insert(texte, numero);
        return {numero, MarqueNumero};
    }

    QHash<QString, quint64> m_numeros;
};

quint64 hacher(const Cle& cle)
{
    quint64 h = cle.a * 0x9E3779B97F4A7C15ULL ^ (cle.b + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return h;
}

// How many names ahead the slot of a key is fetched from memory: the table is much larger
// than the caches, and each name would otherwise wait for its slot.
constexpr size_t Anticipation = 16;

// The keys of one list: open addressing, linear probing, never more than half full.
class EnsembleCles
{
public:
    explicit EnsembleCles(size_t nombre)
    {
        size_t capacite = 16;
        while (capacite < nombre * 2)
            capacite *= 2;
        m_masque = capacite - 1;
        // Large pages where the system offers them: the slots are reached at random, and
        // small pages would cost a translation miss on nearly every one.
        constexpr size_t GrandePage = 2 * 1024 * 1024;
        const size_t utiles = capacite * sizeof(Cle);
        const size_t alignement = utiles >= GrandePage ? GrandePage : alignof(Cle);
        const size_t octets = (utiles + alignement - 1) / alignement * alignement;
        m_cases.reset(static_cast<Cle*>(std::aligned_alloc(alignement, octets)));
        if (!m_cases)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (alignement == GrandePage)
            madvise(m_cases.get(), octets, MADV_HUGEPAGE);
#endif
    }

    void anticiper(const Cle& cle) const { __builtin_prefetch(&m_cases[hacher(cle) & m_masque]); }

    void inserer(const Cle& cle)
    {
        for (size_t i = hacher(cle) & m_masque;; i = (i + 1) & m_masque) {
            Cle& place = m_cases[i];
            if (place.b == 0) {
                place = cle;
                return;
            }
            if (place == cle)
                return;
        }
    }

    bool contient(const Cle& cle) const
    {
        for (size_t i = hacher(cle) & m_masque;; i = (i + 1) & m_masque) {
            const Cle& place = m_cases[i];
            if (place.b == 0)
                return false;
            if (place == cle)
                return true;
        }
    }

    // The keys of a whole list, in place of those held.
    void remplir(const std::vector<Cle>& cles)
    {
        std::memset(static_cast<void*>(m_cases.get()), 0, (m_masque + 1) * sizeof(Cle));
        for (size_t i = 0; i < cles.size(); ++i) {
            if (i + Anticipation < cles.size())
                anticiper(cles[i + Anticipation]);
            inserer(cles[i]);
        }
    }

private:
    struct Liberer {
        void operator()(Cle* p) const { std::free(p); }
    };
    size_t m_masque = 0;
    std::unique_ptr<Cle[], Liberer> m_cases;
};

std::vector<Cle> clesDeListe(FabriqueCles& fabrique, const QStringList& noms, const Cote& cote)
{
    std::vector<Cle> cles;
    cles.reserve(size_t(noms.size()));
    const qsizetype n = noms.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The names lie anywhere in memory: each is fetched a few names ahead.
        if (i + qsizetype(Anticipation) < n)
            __builtin_prefetch(noms.at(i + qsizetype(Anticipation)).constData());
        cles.push_back(fabrique.cle(noms.at(i), cote));
    }
    return cles;
}

template <typename Texte> void ajouterLigneExistant(Texte& texte, const QString& nomMinuscule)
{
    texte += QStringLiteral("Plan existant: ");
    texte += nomMinuscule;
    texte += QStringLiteral(" --> aucun plan traité correspondant à ce plan existant.");
    texte += FinLigne;
}

template <typename Texte> void ajouterLigneTraite(Texte& texte, const QString& nom)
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

const QString DebutDocument = QStringLiteral("DEBUT COMPARAISON\r\n\r\n");
const QString FinDocument = QStringLiteral("\r\nFIN COMPARAISON");

template <typename Texte>
void ajouterTotaux(Texte& texte, Passe passe, qsizetype compares, qsizetype anomalies)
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

int largeurApres(qsizetype faits, qsizetype total)
{
    return total > 0 ? int(qint64(LargeurBarre) * faits / total) : 0;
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

namespace {

// The result document written straight to a file as the passes build it, in pieces: for a
// result too large to be held in memory. Encoded as the external editor's file is.
class DocumentEnFichier
{
public:
    DocumentEnFichier(QSaveFile& fichier, bool codePage)
        : m_fichier(fichier)
        , m_codePage(codePage)
    {
    }

    template <typename T> DocumentEnFichier& operator+=(const T& morceau)
    {
        const QStringView vue(morceau);
        m_tampon += vue;
        m_taille += vue.size();
        if (m_tampon.size() >= (1 << 20))
            vider();
        return *this;
    }
    DocumentEnFichier& operator+=(QLatin1StringView morceau)
    {
        return *this += QString(morceau);
    }
    qsizetype size() const { return m_taille; }

    bool vider()
    {
        const QByteArray octets = m_codePage ? Cp1252::encoder(m_tampon).value_or(QByteArray())
                                             : m_tampon.toUtf8();
        m_tampon.clear();
        if (m_fichier.write(octets) != octets.size())
            m_echec = true;
        return !m_echec;
    }

private:
    QSaveFile& m_fichier;
    bool m_codePage;
    QString m_tampon;
    qsizetype m_taille = 0;
    bool m_echec = false;
};

// Both passes, the document built in `doc` (a QString, or a file). False when cancelled.
template <typename Texte>
bool executerPasses(const QStringList& existants, const QStringList& traites,
                    const QStringList& textesCles, SuiviComparaison& suivi, Texte& doc,
                    Resultat& resultat)
{
    FabriqueCles fabrique;
    const std::vector<Cle> clesExistants = clesDeListe(
        fabrique, textesCles.size() == existants.size() ? textesCles : existants, CoteExistants);
    const std::vector<Cle> clesTraites = clesDeListe(fabrique, traites, CoteTraites);
    // One table serves both passes: the processed plans', then the existing plans'.
    EnsembleCles index(std::max(clesTraites.size(), clesExistants.size()));
    index.remplir(clesTraites);

    suivi.debutPasse(PlansExistants);
    doc += DebutDocument;
    doc += entete(PlansExistants);
    for (size_t i = 0; i < clesExistants.size(); ++i) {
        suivi.traiterEvenements();
        if (suivi.annulationDemandee())
            return false;
        if (i + Anticipation < clesExistants.size())
            index.anticiper(clesExistants[i + Anticipation]);
        const QString& existant = existants.at(qsizetype(i));
        if (!index.contient(clesExistants[i])) {
            ajouterLigneExistant(doc, existant.toLower());
            ++resultat.anomalies1;
        }
        suivi.planCompare(PlansExistants, largeurApres(qsizetype(i) + 1, existants.size()),
                          existant);
    }
    suivi.finPasse(PlansExistants);
    ajouterTotaux(doc, PlansExistants, existants.size(), resultat.anomalies1);
    resultat.longueur1 = doc.size() - DebutDocument.size();
    doc += FinLigne;

    index.remplir(clesExistants);

    suivi.debutPasse(PlansTraites);
    const qsizetype debut2 = doc.size();
    doc += entete(PlansTraites);
    for (size_t j = 0; j < clesTraites.size(); ++j) {
        if (suivi.annulationDemandee())
            return false;
        suivi.traiterEvenements();
        if (j + Anticipation < clesTraites.size())
            index.anticiper(clesTraites[j + Anticipation]);
        const QString& traite = traites.at(qsizetype(j));
        if (!index.contient(clesTraites[j])) {
            ajouterLigneTraite(doc, traite);
            ++resultat.anomalies2;
        }
        suivi.planCompare(PlansTraites, largeurApres(qsizetype(j) + 1, traites.size()), traite);
    }
    suivi.finPasse(PlansTraites);
    ajouterTotaux(doc, PlansTraites, traites.size(), resultat.anomalies2);
    resultat.longueur2 = doc.size() - debut2;
    doc += FinDocument;
    return true;
}

// What an error met by the passes makes of the result.
Resultat echec(Issue issue, const QString& description = {}, int numero = 0)
{
    Resultat resultat;
    resultat.issue = issue;
    resultat.erreur = description;
    resultat.numeroErreur = numero;
    return resultat;
}

} // namespace

Resultat comparer(const QStringList& existants, const QStringList& traites,
                  SuiviComparaison& suivi, qint64 tailleMaximale, const QStringList& textesCles)
{
    try {
        Resultat resultat;
        if (!executerPasses(existants, traites, textesCles, suivi, resultat.document, resultat))
            return Resultat{};
        resultat.issue = qint64(resultat.longueur1) + resultat.longueur2 > tailleMaximale
                             ? Issue::TropGrande
                             : Issue::Terminee;
        return resultat;
    } catch (const std::bad_alloc&) {
        return echec(Issue::Memoire);
    } catch (const std::length_error&) {
        // A text past the largest size a string can hold.
        return echec(Issue::Memoire);
    } catch (const std::overflow_error&) {
        return echec(Issue::Memoire);
    } catch (const std::system_error& e) {
        return echec(Issue::Erreur, QString::fromLocal8Bit(e.what()), e.code().value());
    } catch (const std::exception& e) {
        return echec(Issue::Erreur, QString::fromLocal8Bit(e.what()), ErreurInterne);
    }
}

Ecriture<> ecrireDocument(const QStringList& existants, const QStringList& traites,
                          const QStringList& textesCles, const QString& chemin)
{
    const auto echoue = [&](const QString& description) {
        return Ecriture<>::echec(QStringLiteral("Le fichier [%1] n'a pas pu être écrit.\n%2")
                                     .arg(QDir::toNativeSeparators(chemin), description));
    };
    // The code page when it holds every name, as for a document held in memory.
    bool codePage = true;
    for (const QString& nom : existants)
        codePage = codePage && Cp1252::encoder(nom.toLower()).has_value();
    for (const QString& nom : traites)
        codePage = codePage && Cp1252::encoder(nom).has_value();
    try {
        QSaveFile fichier(chemin);
        if (!fichier.open(QIODevice::WriteOnly))
            return echoue(raisonEcriture(fichier));
        if (!codePage)
            fichier.write("\xEF\xBB\xBF");
        DocumentEnFichier document(fichier, codePage);
        SuiviComparaison silencieux;
        Resultat resultat;
        executerPasses(existants, traites, textesCles, silencieux, document, resultat);
        document += FinLigne;
        if (!document.vider()) {
            const QString description = raisonEcriture(fichier);
            fichier.cancelWriting();
            return echoue(description);
        }
        const Ecriture<> terminee = terminerEcriture(fichier);
        if (!terminee)
            return echoue(terminee.erreur());
        return Ecriture<>::reussie();
    } catch (const std::exception& e) {
        return echoue(QString::fromLocal8Bit(e.what()));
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
    QString passe1 = entete(PlansExistants);
    for (const QString& existant : e) {
        bool trouve = false;
        for (qsizetype j = 0; j < t.size() && !trouve; ++j)
            trouve = correspondent(existant, t.at(j));
        if (!trouve) {
            ajouterLigneExistant(passe1, existant);
            ++resultat.anomalies1;
        }
    }
    ajouterTotaux(passe1, PlansExistants, e.size(), resultat.anomalies1);

    QString passe2 = entete(PlansTraites);
    for (qsizetype i = 0; i < t.size(); ++i) {
        bool trouve = false;
        for (qsizetype j = 0; j < e.size() && !trouve; ++j)
            trouve = correspondent(e.at(j), t.at(i));
        if (!trouve) {
            ajouterLigneTraite(passe2, traites.at(i));
            ++resultat.anomalies2;
        }
    }
    ajouterTotaux(passe2, PlansTraites, t.size(), resultat.anomalies2);
    resultat.document = document(passe1, passe2);
    resultat.longueur1 = passe1.size();
    resultat.longueur2 = passe2.size();
    resultat.issue = Issue::Terminee;
    return resultat;
}

QStringView Resultat::passe1() const
{
    if (document.isEmpty())
        return {};
    return QStringView(document).sliced(DebutDocument.size(), longueur1);
}

QStringView Resultat::passe2() const
{
    if (document.isEmpty())
        return {};
    return QStringView(document).sliced(DebutDocument.size() + longueur1 + FinLigne.size(),
                                        longueur2);
}

QString document(QStringView passe1, QStringView passe2)
{
    QString texte;
    texte.reserve(DebutDocument.size() + passe1.size() + passe2.size() + FinDocument.size() + 2);
    texte += DebutDocument;
    texte += passe1;
    texte += FinLigne;
    texte += passe2;
    texte += FinDocument;
    return texte;
}

QString passeTropGrande(Passe passe)
{
    return titrePasse(passe) + FinLigne +
           QStringLiteral("-> Erreur lors de la comparaison: données trop importantes.") + FinLigne;
}

} // namespace Comparaison
