// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparison/comparaison.h"
#include "comparison/documents.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <system_error>

using namespace Comparaison;

namespace {

// Records the calls of the passes; `annuler` says when the cancel request is set.
struct SuiviEnregistre : SuiviComparaison {
    // Every hook call is appended here in order, so a test can check the sequence of start,
    // events, cancel checks, plans and end.
    QStringList appels;
    // Bar widths reported by planCompare, one list per pass, indexed by the Passe value (0 for the
    // existing plans, 1 for the processed ones).
    QList<int> largeurs[2];
    // Current bar width: -1 until the first pass starts, 0 at each start, then the last reported
    // width, then LargeurBarre at each end.
    int barre = -1;
    // Width recorded at each end of pass, so a test can check that every pass finishes with a full
    // bar.
    QList<int> barreFinPasse;
    // Pass in progress and plans compared in it, both reset by debutPasse and handed to `annuler`
    // so a test can act at an exact point.
    int passe = -1;
    int plans = 0;
    std::function<bool(int passe, int plansCompares)> annuler = [](int, int) { return false; };

    void debutPasse(Passe p) override
    {
        passe = p;
        plans = 0;
        barre = 0;
        appels << QStringLiteral("début %1").arg(p);
    }
    void traiterEvenements() override { appels << QStringLiteral("événements"); }
    // Logs the check and then asks `annuler`; a test may make `annuler` throw, and the exception
    // then starts from inside comparer's loop.
    bool annulationDemandee() override
    {
        appels << QStringLiteral("annulation ?");
        return annuler(passe, plans);
    }
    // The count goes up before the next cancel check, so `annuler` sees the plans already
    // compared, this one included.
    void planCompare(Passe p, int largeur, const QString& nom) override
    {
        ++plans;
        barre = largeur;
        largeurs[p] << largeur;
        appels << QStringLiteral("plan ") + nom;
    }
    // Forces the bar to LargeurBarre whatever the last width was, so the end of a pass always
    // shows a full bar.
    void finPasse(Passe p) override
    {
        barre = LargeurBarre;
        barreFinPasse << barre;
        appels << QStringLiteral("fin %1").arg(p);
    }
};

// Joins the lines with FinLigne and adds one more at the end, because each pass text ends its last
// line too: {"a", "b"} gives "a" FinLigne "b" FinLigne.
QString lignes(const QStringList& l)
{
    return l.join(FinLigne) + FinLigne;
}

// Names of plan files and processed plans as they come: most of them match, some in
// upper case or with another extension, some short, some with accents, non-Latin letters,
// a letter whose lower case is longer, one whose lower case is ASCII (the Kelvin sign),
// characters beyond 16 bits, duplicates.
QPair<QStringList, QStringList> donneesGenerees(int nombre, quint32 graine)
{
    // A fixed seed gives the same names on every run, so a failing row can be replayed.
    QRandomGenerator aleatoire(graine);
    const QStringList lettres = {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("é"),
                                 QStringLiteral("Ω"), QStringLiteral("İ"), QStringLiteral("z"),
                                 QStringLiteral("\U0001D400"), QStringLiteral("{"), QStringLiteral("\u212A"),
                                 QStringLiteral("<")};
    const auto morceau = [&](int longueur) {
        QString s;
        for (int i = 0; i < longueur; ++i) {
            // Three draws in twelve give a letter; the others give a digit from 0 to 2, so names
            // often collide and produce duplicates and near-matches.
            const int tirage = aleatoire.bounded(12);
            s += tirage < 3 ? lettres.at(aleatoire.bounded(lettres.size()))
                            : QString::number(aleatoire.bounded(3));
        }
        return s;
    };
    QStringList existants, traites;
    for (int i = 0; i < nombre; ++i) {
        // Pieces of 2, 3, 4 and 2 drawn characters; a character beyond 16 bits takes two code
        // units, so the lengths in QChar vary.
        const QString dep = morceau(2), insee = morceau(3), rivoli = morceau(4), plan = morceau(2);
        // Processed plan: department, INSEE, RIVOLI, plan, then 0 to 2 extra characters that the
        // rule ignores.
        const QString traite = dep + insee + rivoli + plan + morceau(aleatoire.bounded(3));
        // File name with the same pieces in file order: department, plan, RIVOLI, a separator,
        // INSEE, then an extension in one of two cases.
        const QString existant = dep + plan + rivoli + QStringLiteral("x") + insee +
                                 (aleatoire.bounded(2) ? QStringLiteral(".dwg") : QStringLiteral(".DXF"));
        // Six outcomes. The default covers 4 and 5, so a pair of names is made in half the draws.
        switch (aleatoire.bounded(6)) {
        case 0: // only the file
            existants << existant;
            break;
        case 1: // only the processed plan
            traites << traite;
            break;
        case 2: // short names on both sides
            // Lengths 0 to 12 and 0 to 11 include the empty name and names too short to hold every
            // piece.
            existants << morceau(aleatoire.bounded(13));
            traites << morceau(aleatoire.bounded(12));
            break;
        case 3: // both, the file in upper case
            existants << existant.toUpper();
            traites << traite;
            break;
        default: // both, sometimes twice
            existants << existant;
            traites << traite;
            if (aleatoire.bounded(4) == 0)
                existants << existant;
        }
    }
    return {existants, traites};
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name.
class TestMoteur : public QObject
{
    Q_OBJECT

private slots:
    void regle_data();
    void regle();
    void exempleTroisDeux();
    void progression();
    void progressionNombreuse();
    void pourcentages_data();
    void pourcentages();
    void annulation_data();
    void annulation();
    void tropGrande();
    void erreurs_data();
    void erreurs();
    void documentEnFichier();
    void document();
    void commeLeBalayage_data();
    void commeLeBalayage();
};

void TestMoteur::regle_data()
{
    QTest::addColumn<QString>("existant");
    QTest::addColumn<QString>("traite");
    QTest::addColumn<bool>("correspond");
    // As the rows show, the file's characters 1-2, 3-4, 5-8 and 10-12 are set against the
    // processed plan's characters 1-2, 10-11, 6-9 and 3-5: 35|ab|1234|047 against 35|047|1234|ab.
    QTest::newRow("exemple") << "35ab1234x047.dwg" << "350471234ab" << true;
    QTest::newRow("casse, caractère 9 et extension") << "35AB1234-047.DXF" << "350471234ab" << true;
    QTest::newRow("autre plan") << "35ab1234x048.dwg" << "350471234ab" << false;
    QTest::newRow("sans extension") << "35ab1234x047" << "350471234AB" << true;
    // Characters of the processed plan past the eleventh are not compared.
    QTest::newRow("au-delà du caractère 11") << "35ab1234x047.dwg" << "350471234abXYZ" << true;
    // Eleven characters leave "04" as the INSEE piece, against "047".
    QTest::newRow("nom de 11 caractères") << "35ab1234x04" << "350471234ab" << false;
    QTest::newRow("noms de 2 caractères") << "35" << "35" << true;
    // The file's plan piece is "a" while the processed plan has none, so the names differ.
    QTest::newRow("morceau vide contre morceau court") << "35a" << "35" << false;
    QTest::newRow("noms vides") << "" << "" << true;
    QTest::newRow("accents") << "35ÉB1234x047.dwg" << "350471234éb" << true;
    QTest::newRow("lettres non latines") << "35ΩΣ1234 047.dwg" << "350471234ωσ" << true;
}

// The rule itself, and the indexed comparison on one plan of each side.
void TestMoteur::regle()
{
    QFETCH(QString, existant);
    QFETCH(QString, traite);
    QFETCH(bool, correspond);
    // correspondent gets the names already lower-cased; comparer gets them as they are and must
    // give the same answer.
    QCOMPARE(correspondent(existant.toLower(), traite.toLower()), correspond);
    SuiviComparaison silencieux;
    const Resultat r = comparer({existant}, {traite}, silencieux);
    QCOMPARE(r.issue, Issue::Terminee);
    // With one name on each side a miss is one anomaly in each pass, and a match is none.
    QCOMPARE(r.anomalies1, correspond ? 0 : 1);
    QCOMPARE(r.anomalies2, correspond ? 0 : 1);
}

void TestMoteur::exempleTroisDeux()
{
    SuiviComparaison silencieux;
    // Only the first file matches, despite its upper-case "AB"; the other two files and
    // "350473456gh" have no match.
    const Resultat r = comparer({QStringLiteral("35AB1234x047.dwg"), QStringLiteral("35cd5678x047.dwg"),
                                 QStringLiteral("35ef9012x047.dwg")},
                                {QStringLiteral("350471234ab"), QStringLiteral("350473456gh")},
                                silencieux);
    QCOMPARE(r.issue, Issue::Terminee);
    QCOMPARE(r.passe1().toString(),
             lignes({"1 - Comparaison des plans existants par rapport aux plans traités", "",
                     "Plan existant: 35cd5678x047.dwg --> aucun plan traité correspondant à ce plan existant.",
                     "Plan existant: 35ef9012x047.dwg --> aucun plan traité correspondant à ce plan existant.",
                     "", "--> 3 plan(s) existant(s) comparé(s)", "--> 2 anomalie(s) de comparaison"}));
    QCOMPARE(r.passe2().toString(),
             lignes({"2 - Comparaison des plans traités par rapport aux plans existants", "",
                     "Plan traité: 350473456gh --> aucun plan existant trouvé correspondant à ce plan traité.",
                     "", "--> 2 plan(s) traité(s) comparé(s)", "--> 1 anomalie(s) de comparaison"}));
    // The stored document is exactly the two pass texts put together by document().
    QCOMPARE(r.document, Comparaison::document(r.passe1(), r.passe2()));
}

void TestMoteur::progression()
{
    SuiviEnregistre suivi;
    comparer({QStringLiteral("A.dwg"), QStringLiteral("b.dwg"), QStringLiteral("c.dwg")},
             {QStringLiteral("x"), QStringLiteral("y")}, suivi);
    // 7000 / 3 = 2333 with the remainder dropped; three such steps would stop at 6999.
    QCOMPARE(pas(3), 2333);
    // The bar advances in proportion: the last plan fills it.
    QCOMPARE(suivi.largeurs[0], (QList<int>{2333, 4666, 7000}));
    QCOMPARE(suivi.largeurs[1], (QList<int>{3500, 7000}));
    QCOMPARE(suivi.barreFinPasse, (QList<int>{7000, 7000}));
    // Pass 1 lets events through before testing the cancel request, pass 2 tests it first;
    // an existing plan is shown lower-cased by the window, so its name comes as it is.
    QCOMPARE(suivi.appels.mid(0, 4), (QStringList{"début 0", "événements", "annulation ?", "plan A.dwg"}));
    // Finds where pass 2 starts and checks that the end of pass 1 comes right before it.
    const qsizetype debut2 = suivi.appels.indexOf(QStringLiteral("début 1"));
    QCOMPARE(suivi.appels.at(debut2 - 1), QStringLiteral("fin 0"));
    QCOMPARE(suivi.appels.mid(debut2, 4), (QStringList{"début 1", "annulation ?", "événements", "plan x"}));
    QCOMPARE(suivi.appels.last(), QStringLiteral("fin 1"));
    // With more plans than the bar's width the step is 0; the bar still ends at 7000.
    QCOMPARE(pas(7001), 0);
}

// Past 7,000 plans the bar still advances in proportion, and the percentage with it.
void TestMoteur::progressionNombreuse()
{
    SuiviEnregistre suivi;
    QStringList existants;
    for (int i = 0; i < 14000; ++i)
        existants << QStringLiteral("35ab%1x047.dwg").arg(i, 4, 10, QLatin1Char('0'));
    comparer(existants, {QStringLiteral("350470000ab")}, suivi);
    const QList<int>& largeurs = suivi.largeurs[0];
    QCOMPARE(largeurs.size(), 14000);
    // The widths follow plans compared × 7000 / 14000, with the remainder dropped: the 2nd plan
    // gives 1 and the 7000th gives 3500.
    QCOMPARE(largeurs.at(1), 1);
    QCOMPARE(largeurs.at(6999), 3500);
    QCOMPARE(largeurs.last(), 7000);
    // The width never goes back.
    QVERIFY(std::is_sorted(largeurs.cbegin(), largeurs.cend()));
    // 3500 of 7000 is shown as 50 %.
    QCOMPARE(Comparaison::texteTraitement(PlansExistants, largeurs.at(6999), QStringLiteral("x")),
             QStringLiteral("TRAITEMENT EN COURS (50 %): plan existant x"));
}

void TestMoteur::pourcentages_data()
{
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("pourcentage");
    QTest::newRow("début") << 0 << 0;
    // The width is a share of 7000, rounded half to even: 2333 is 33.33 % and gives 33, 4666 is
    // 66.66 % and gives 67, 6999 gives 100.
    QTest::newRow("un tiers") << 2333 << 33;
    QTest::newRow("deux tiers") << 4666 << 67;
    QTest::newRow("presque tout") << 6999 << 100;
    // 35 is 0.5 % and goes to 0, 105 is 1.5 % and goes to 2, 175 is 2.5 % and goes to 2.
    QTest::newRow("demi vers le pair inférieur") << 35 << 0;
    QTest::newRow("demi vers le pair supérieur") << 105 << 2;
    QTest::newRow("2,5 vers 2") << 175 << 2;
}

void TestMoteur::pourcentages()
{
    QFETCH(int, largeur);
    QFETCH(int, pourcentage);
    QCOMPARE(Comparaison::pourcentage(largeur), pourcentage);
}

void TestMoteur::annulation_data()
{
    QTest::addColumn<int>("passe");
    // Plans compared in the chosen pass before the cancel request is granted; 0 cancels at that
    // pass's first check.
    QTest::addColumn<int>("apres");
    QTest::newRow("au premier plan") << 0 << 0;
    QTest::newRow("en passe 1") << 0 << 2;
    QTest::newRow("au début de la passe 2") << 1 << 0;
    QTest::newRow("en passe 2") << 1 << 1;
}

void TestMoteur::annulation()
{
    QFETCH(int, passe);
    QFETCH(int, apres);
    SuiviEnregistre suivi;
    // Says yes only in the chosen pass, once the count reaches `apres`.
    suivi.annuler = [&](int p, int plans) { return p == passe && plans >= apres; };
    const Resultat r = comparer({QStringLiteral("35ab1234x047.dwg"), QStringLiteral("b"), QStringLiteral("c")},
                                {QStringLiteral("350471234ab"), QStringLiteral("y")}, suivi);
    QCOMPARE(r.issue, Issue::Annulee);
    // A cancelled run returns no document, and pass 2 never ends, whichever pass was cancelled.
    QVERIFY(r.document.isEmpty());
    QVERIFY(!suivi.appels.contains(QStringLiteral("fin 1")));
}

void TestMoteur::tropGrande()
{
    const QStringList existants = {QStringLiteral("a"), QStringLiteral("b")};
    const QStringList traites = {QStringLiteral("c")};
    SuiviComparaison silencieux;
    const Resultat complet = comparer(existants, traites, silencieux);
    // The limit is measured against the combined length of the two pass texts.
    const qint64 taille = complet.longueur1 + complet.longueur2;
    // A limit equal to that length is accepted; one less gives TropGrande.
    QCOMPARE(comparer(existants, traites, silencieux, taille).issue, Issue::Terminee);
    const Resultat trop = comparer(existants, traites, silencieux, taille - 1);
    QCOMPARE(trop.issue, Issue::TropGrande);
    // Even when too large, the result carries the same document as the complete run.
    QCOMPARE(trop.document, complet.document);
    // The text that stands for a pass too large to keep: its heading and an error line.
    QCOMPARE(passeTropGrande(PlansTraites),
             lignes({"2 - Comparaison des plans traités par rapport aux plans existants",
                     "-> Erreur lors de la comparaison: données trop importantes."}));
}

using Panne = std::function<void()>;
// Lets a std::function be stored in a QTest data column.
Q_DECLARE_METATYPE(Panne)
Q_DECLARE_METATYPE(Comparaison::Issue)

void TestMoteur::erreurs_data()
{
    QTest::addColumn<Panne>("panne");
    QTest::addColumn<Issue>("issue");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<int>("numero");
    // Running out of memory, a length error and an overflow all give Memoire, with no message and
    // number 0.
    QTest::newRow("mémoire") << Panne([] { throw std::bad_alloc(); }) << Issue::Memoire << ""
                             << 0;
    QTest::newRow("taille") << Panne([] { throw std::length_error("trop long"); })
                            << Issue::Memoire << "" << 0;
    QTest::newRow("dépassement") << Panne([] { throw std::overflow_error("dépassement"); })
                                 << Issue::Memoire << "" << 0;
    QTest::newRow("système")
        << Panne([] { throw std::system_error(EIO, std::generic_category(), "lecture"); })
        << Issue::Erreur << QString::fromLocal8Bit(std::system_error(EIO, std::generic_category(), "lecture").what())
        << EIO;
    QTest::newRow("autre") << Panne([] { throw std::runtime_error("panne imprévue"); })
                           << Issue::Erreur << "panne imprévue" << int(ErreurInterne);
}

// An error met anywhere in the passes is caught: memory running out (or a size past its
// limit) goes to the too-large path, any other error comes back with its description.
void TestMoteur::erreurs()
{
    QFETCH(Panne, panne);
    QFETCH(Issue, issue);
    QFETCH(QString, erreur);
    QFETCH(int, numero);
    // The failure is raised once in each pass, each time with a fresh tracker.
    for (int passe : {0, 1}) {
        SuiviEnregistre suivi;
        suivi.annuler = [&](int p, int plans) {
            // Throws at the check after the pass's first plan, from inside comparer.
            if (p == passe && plans == 1)
                panne();
            return false;
        };
        const Resultat r = comparer({QStringLiteral("35ab1234x047.dwg"), QStringLiteral("b.dwg")},
                                    {QStringLiteral("350471234ab"), QStringLiteral("y")}, suivi);
        QCOMPARE(r.issue, issue);
        QCOMPARE(r.erreur, erreur);
        QCOMPARE(r.numeroErreur, numero);
        QVERIFY(r.document.isEmpty());
    }
}

// The document written straight to a file is, byte for byte, the one held in memory as the
// external editor's file takes it.
void TestMoteur::documentEnFichier()
{
    QTemporaryDir dossier;
    for (const QStringList& existants :
         {QStringList{QStringLiteral("35AB1234x047.dwg"), QStringLiteral("35cd5678x047.dwg")},
          QStringList{QStringLiteral("Ωμέγα.dwg"), QStringLiteral("35cd5678x047.dwg")}}) {
        const QStringList traites{QStringLiteral("350471234ab"), QStringLiteral("350473456gh")};
        SuiviComparaison silencieux;
        const Resultat r = comparer(existants, traites, silencieux);
        const QString chemin = dossier.filePath(QStringLiteral("rapport.rtf"));
        // ecrireDocument builds the report from the lists again rather than taking `r`; a
        // successful Ecriture converts to true and carries no error.
        const Ecriture<> ecrit = ecrireDocument(existants, traites, {}, chemin);
        QVERIFY(ecrit);
        QVERIFY(ecrit.erreur().isEmpty());
        QFile fichier(chemin);
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        // The file holds the encoded document followed by one FinLigne.
        QCOMPARE(fichier.readAll(), Documents::encoderTexte(r.document + FinLigne));
    }
    // The parent folder does not exist, so the file cannot be created; the error text begins with
    // the file's name in brackets.
    const Ecriture<> echoue = ecrireDocument({QStringLiteral("a")}, {QStringLiteral("b")}, {},
                                             dossier.filePath(QStringLiteral("absent/rapport.rtf")));
    QVERIFY(!echoue);
    QVERIFY(echoue.erreur().startsWith(QStringLiteral("Le fichier [")));
}

void TestMoteur::document()
{
    // Each pass text already ends with CRLF; one more CRLF after it makes the blank line.
    QCOMPARE(Comparaison::document(QStringLiteral("P1\r\n"), QStringLiteral("P2\r\n")),
             QStringLiteral("DEBUT COMPARAISON\r\n\r\nP1\r\n\r\nP2\r\n\r\nFIN COMPARAISON"));
    // An existing plan's name is shown lower-cased, a processed plan's name as it is; 2333 gives
    // 33 %.
    QCOMPARE(texteTraitement(PlansExistants, 2333, QStringLiteral("35AB.DWG")),
             QStringLiteral("TRAITEMENT EN COURS (33 %): plan existant 35ab.dwg"));
    QCOMPARE(texteTraitement(PlansTraites, 7000, QStringLiteral("35047AB")),
             QStringLiteral("TRAITEMENT EN COURS (100 %): plan traité 35047AB"));
    // The end-of-pass text writes "100%" with no space, unlike the progress text.
    QCOMPARE(texteFinPasse(PlansTraites),
             QStringLiteral("TRAITEMENT EN COURS (100%): Comparaison des plans traités par rapport "
                            "aux plans existants terminée."));
}

void TestMoteur::commeLeBalayage_data()
{
    QTest::addColumn<int>("nombre");
    QTest::addColumn<quint32>("graine");
    // Each row is a count of generated pairs and a seed.
    QTest::newRow("petit") << 40 << 1u;
    QTest::newRow("moyen") << 1500 << 2u;
    QTest::newRow("autre tirage") << 1500 << 3u;
}

// The indexed comparison gives the text of the plain nested scan, line for line.
void TestMoteur::commeLeBalayage()
{
    QFETCH(int, nombre);
    QFETCH(quint32, graine);
    const auto [existants, traites] = donneesGenerees(nombre, graine);
    SuiviComparaison silencieux;
    const Resultat indexe = comparer(existants, traites, silencieux);
    // comparerBalayage takes no tracker; its document is the reference.
    const Resultat balayage = comparerBalayage(existants, traites);
    QCOMPARE(indexe.issue, Issue::Terminee);
    // Compared as lists of lines, so a failure points at the first differing line.
    QCOMPARE(indexe.document.split(FinLigne), balayage.document.split(FinLigne));
    QCOMPARE(indexe.passe2().toString(), balayage.passe2().toString());
    // Both kinds of line are there: the data exercise the matches and the misses.
    QVERIFY(indexe.anomalies1 > 0 && indexe.anomalies1 < existants.size());
    QVERIFY(indexe.anomalies2 > 0 && indexe.anomalies2 < traites.size());
}

#include "tst_moteur.moc"

// Runs every slot of TestMoteur with the given arguments; QTest::qExec returns 0 when all tests
// pass.
int lancerTestMoteur(int argc, char** argv)
{
    TestMoteur test;
    return QTest::qExec(&test, argc, argv);
}
