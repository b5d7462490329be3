// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison engine against two references run in the same process:
// - at n = m = 20,000, the plain nested scan on the same names (target: 200 times faster);
// - at n = m = 100,000 and 1,000,000, sort + join of the same normalised keys written to
//   files (target: at most 1.5 times their time), the document included; the 1,000,000 case
//   within 1 GB of peak memory.
// The last line is the 1,000,000 case's ratio against sort + join.

#include "comparison/comparaison.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace Comparaison;

namespace {

struct Donnees {
    QStringList existants; // plan file names, as the folder lists them
    QStringList traites;   // processed plan keys, by key
};

QString base36(int valeur, int chiffres)
{
    static const char* const Chiffres = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString s(chiffres, QLatin1Char('0'));
    for (int i = chiffres - 1; i >= 0; --i, valeur /= 36)
        s[i] = QLatin1Char(Chiffres[valeur % 36]);
    return s;
}

// Plan i of commune 35047: rivoli (4 characters) and plan number (2 letters).
QPair<QString, QString> morceaux(int i)
{
    const QString plan = QString(QLatin1Char(char('a' + i % 26))) + QLatin1Char(char('a' + (i / 26) % 26));
    return {base36(i / 676, 4), plan};
}

// n file names and n processed keys; about 90 % of each side has its counterpart.
Donnees generer(int n, quint32 graine)
{
    QRandomGenerator aleatoire(graine);
    Donnees d;
    d.existants.reserve(n);
    d.traites.reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto [rivoli, plan] = morceaux(i);
        QString fichier = QStringLiteral("35") + plan + rivoli + QStringLiteral("_047") +
                          (aleatoire.bounded(2) ? QStringLiteral(".dwg") : QStringLiteral(".dxf"));
        if (aleatoire.bounded(3) == 0)
            fichier = fichier.toUpper();
        d.existants << fichier;
        // One in ten processed plans is another plan, without a file.
        const auto [rivoliT, planT] = aleatoire.bounded(10) == 0 ? morceaux(n + i) : morceaux(i);
        d.traites << QStringLiteral("35047") + rivoliT + planT;
    }
    std::sort(d.existants.begin(), d.existants.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    std::sort(d.traites.begin(), d.traites.end());
    return d;
}

// The rule's four pieces of each name, lower-cased, in the order of the pairs.
QString cleExistant(const QString& nom)
{
    const QString s = nom.toLower();
    return s.mid(0, 2) + QLatin1Char('|') + s.mid(2, 2) + QLatin1Char('|') + s.mid(4, 4) +
           QLatin1Char('|') + s.mid(9, 3);
}

QString cleTraite(const QString& nom)
{
    const QString s = nom.toLower();
    return s.mid(0, 2) + QLatin1Char('|') + s.mid(9, 2) + QLatin1Char('|') + s.mid(5, 4) +
           QLatin1Char('|') + s.mid(2, 3);
}

void ecrireCles(const QString& chemin, const QStringList& noms, QString (*cle)(const QString&))
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(chemin));
    QByteArray tout;
    for (const QString& nom : noms)
        tout += cle(nom).toLatin1() + '\n';
    f.write(tout);
}

void lancer(const QString& programme, const QStringList& arguments, const QString& sortie = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    if (!sortie.isEmpty())
        p.setStandardOutputFile(sortie);
    p.start(programme, arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("%s failed", qPrintable(programme));
}

// Time spent: on the wall clock, and in the processor (this process's, or its finished
// children's). The machine is shared: the processor time is the figure compared, the wall
// time is shown beside it.
struct Duree {
    qint64 mur = 0;
    qint64 processeur = 0;
};

qint64 processeurNs(int qui)
{
    rusage u{};
    getrusage(qui, &u);
    return (qint64(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000000LL +
           (qint64(u.ru_utime.tv_usec) + u.ru_stime.tv_usec) * 1000LL;
}

template <typename F>
Duree mesurer(int qui, F f)
{
    QElapsedTimer horloge;
    const qint64 debut = processeurNs(qui);
    horloge.start();
    f();
    return {horloge.nsecsElapsed(), processeurNs(qui) - debut};
}

// sort of both key files, then join listing the keys without counterpart on either side.
Duree sortJoin(const QTemporaryDir& dossier)
{
    return mesurer(RUSAGE_CHILDREN, [&] {
        lancer(QStringLiteral("sort"), {QStringLiteral("-o"), dossier.filePath(QStringLiteral("e.tri")),
                                        dossier.filePath(QStringLiteral("e.cles"))});
        lancer(QStringLiteral("sort"), {QStringLiteral("-o"), dossier.filePath(QStringLiteral("t.tri")),
                                        dossier.filePath(QStringLiteral("t.cles"))});
        lancer(QStringLiteral("join"),
               {QStringLiteral("-v"), QStringLiteral("1"), QStringLiteral("-v"), QStringLiteral("2"),
                dossier.filePath(QStringLiteral("e.tri")), dossier.filePath(QStringLiteral("t.tri"))},
               dossier.filePath(QStringLiteral("sans.txt")));
    });
}

// The engine as the window runs it: both passes, which give the document.
// The document is handed back (its release is not counted).
Duree moteur(const Donnees& d, QString* texte = nullptr)
{
    SuiviComparaison silencieux;
    QString doc;
    if (texte)
        texte->clear();
    const Duree duree = mesurer(RUSAGE_SELF, [&] {
        doc = comparer(d.existants, d.traites, silencieux).document;
    });
    if (texte)
        *texte = doc;
    return duree;
}

bool plusRapide(const Duree& a, const Duree& b)
{
    return a.processeur < b.processeur;
}

double ms(qint64 ns)
{
    return ns / 1e6;
}

long memoireDePointeMo()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int code = 0;

    // "--moteur N": the engine alone at n = m = N, for a profiler.
    if (argc == 3 && QByteArray(argv[1]) == "--moteur") {
        const Donnees d = generer(QByteArray(argv[2]).toInt(), 2);
        for (int i = 0; i < 3; ++i) {
            const Duree duree = moteur(d);
            std::printf("engine %.1f ms (wall %.1f ms)\n", ms(duree.processeur), ms(duree.mur));
        }
        return 0;
    }

    {
        const Donnees d = generer(20000, 1);
        QString texte;
        Duree indexe = moteur(d, &texte);
        for (int essai = 0; essai < 4; ++essai)
            indexe = std::min(indexe, moteur(d, &texte), plusRapide);
        QString reference;
        const Duree balayage = mesurer(RUSAGE_SELF, [&] {
            reference = comparerBalayage(d.existants, d.traites).document;
        });
        const bool identique = texte == reference;
        if (!identique)
            code = 1;
        std::printf("comparaison: n = m = 20000: engine %.1f ms (wall %.1f), nested scan %.1f ms "
                    "(wall %.1f), same text: %s, speed-up %.0f (target >= 200)\n",
                    ms(indexe.processeur), ms(indexe.mur), ms(balayage.processeur), ms(balayage.mur),
                    identique ? "yes" : "NO", double(balayage.processeur) / indexe.processeur);
        std::fflush(stdout);
    }

    double ratio = 0;
    for (const int n : {100000, 1000000}) {
        const Donnees d = generer(n, 2);
        QTemporaryDir dossier;
        ecrireCles(dossier.filePath(QStringLiteral("e.cles")), d.existants, cleExistant);
        ecrireCles(dossier.filePath(QStringLiteral("t.cles")), d.traites, cleTraite);
        // Turn about, so that both meet the same load of the machine; the best of each.
        QString texte;
        Duree indexe{0, std::numeric_limits<qint64>::max()};
        Duree reference = indexe;
        for (int essai = 0; essai < 5; ++essai) {
            indexe = std::min(indexe, moteur(d, &texte), plusRapide);
            reference = std::min(reference, sortJoin(dossier), plusRapide);
        }
        // Both find the same plans without counterpart.
        QFile sans(dossier.filePath(QStringLiteral("sans.txt")));
        sans.open(QIODevice::ReadOnly);
        const qsizetype lignesJoin = sans.readAll().count('\n');
        const qsizetype lignesMoteur = texte.count(QStringLiteral("Plan existant: ")) +
                                       texte.count(QStringLiteral("Plan traité: "));
        if (lignesJoin != lignesMoteur)
            code = 1;
        ratio = double(indexe.processeur) / reference.processeur;
        std::printf("comparaison: n = m = %d: engine %.1f ms (wall %.1f), sort + join %.1f ms "
                    "(wall %.1f), plans without counterpart %lld / %lld, ratio %.2f (target <= 1.5)\n",
                    n, ms(indexe.processeur), ms(indexe.mur), ms(reference.processeur),
                    ms(reference.mur), qlonglong(lignesMoteur), qlonglong(lignesJoin), ratio);
        std::fflush(stdout);
    }
    std::printf("comparaison: peak memory %ld MB (target <= 1024 MB at n = m = 1000000)\n",
                memoireDePointeMo());
    std::printf("comparaison: ratio %.2f (target <= 1.5)\n", ratio);
    return code;
}
