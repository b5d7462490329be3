// SPDX-License-Identifier: GPL-3.0-or-later
// Adding many communes at once, as the import of the official list does.
#include "data/basedonnees.h"
#include "data/basedonnees_p.h"
#include "data/connexion.h"
#include "data/journal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>
#include <QVariant>
#include <memory>

namespace {

// Rows written by one statement: 2 bound values each, below the 999 values older SQLite
// libraries take, so each statement costs the driver once instead of once a row.
constexpr int LignesParInstruction = 400;

QString instructionInsertion(int lignes)
{
    QString texte = QStringLiteral(
        "INSERT INTO villes (numero, libelle, anomalies, nombrefolios, foliosanomalies) VALUES ");
    texte.reserve(texte.size() + lignes * 20);
    for (int i = 0; i < lignes; ++i)
        texte += i == 0 ? QStringLiteral("(?, ?, 0, 0, 0)") : QStringLiteral(", (?, ?, 0, 0, 0)");
    return texte;
}

} // namespace

Ecriture<QList<Commune>>
BaseDonnees::ajouterCommunes(const QList<Commune>& communes,
                             const std::function<void(qsizetype, qsizetype)>& progression)
{
    using Issue = Ecriture<QList<Commune>>;
    const QString operation = QStringLiteral("d'ajouter les communes");
    if (!estOuverte())
        return Issue::echec(QStringLiteral("Impossible d'ajouter les communes: la base de données "
                                              "n'est pas ouverte."));

    // A connection of its own, on the database this one uses: the write is one transaction
    // from start to end whatever the other connection does meanwhile.
    Connexion c;
    const Ecriture<> ouverte = c.ouvrir(chemin());
    if (!ouverte)
        return Issue::echec(QStringLiteral("Impossible d'ajouter les communes: %1").arg(ouverte.erreur()));
    // On a server the work runs in the connection's thread: the progress is told in this one.
    QObject* ici = QCoreApplication::instance();
    const auto annoncer = [&, partage = std::make_shared<std::function<void(qsizetype, qsizetype)>>(progression)](
                              qsizetype fait, qsizetype total) {
        if (!*partage)
            return;
        if (!c.estServeur() || !ici)
            (*partage)(fait, total);
        else
            QMetaObject::invokeMethod(ici, [partage, fait, total] { (*partage)(fait, total); },
                                      Qt::QueuedConnection);
    };
    QList<Commune> ajoutees;
    const Ecriture<> faite = c.garder([&]() -> Ecriture<> {
        if (!c.debut(operation))
            return Ecriture<>::echec(c.erreur());
        const bool fait = c.transaction(operation, QString(), [&](Transaction& t) {
            ajoutees.clear();
            QList<Instruction> lectures;
            // On a server, nobody adds a commune between the read of the numbers and the
            // commit; readers go on.
            if (c.estServeur())
                lectures << Instruction{QStringLiteral("LOCK TABLE villes IN SHARE ROW EXCLUSIVE MODE"), {}};
            lectures << Instruction{QStringLiteral("SELECT numero FROM villes"), {}};
            QList<ReponseSql> r;
            if (!t.lire(operation, lectures, r))
                return false;
            QSet<QString> pris;
            for (const QVariantList& l : r.last().lignes)
                pris.insert(l.value(0).toString().trimmed().toUpper());
            for (const Commune& commune : communes) {
                const QString cle = commune.numero.trimmed().toUpper();
                if (pris.contains(cle))
                    continue;
                pris.insert(cle);
                ajoutees << commune;
            }
            const qsizetype total = ajoutees.size();
            for (qsizetype ecrites = 0; ecrites < total;) {
                QList<Instruction> lot;
                {
                    const int lignes = int(qMin<qsizetype>(LignesParInstruction, total - ecrites));
                    Instruction insertion{instructionInsertion(lignes), {}};
                    insertion.valeurs.reserve(2 * lignes);
                    for (int i = 0; i < lignes; ++i) {
                        const Commune& commune = ajoutees[ecrites + i];
                        insertion.valeurs << commune.numero << commune.libelle;
                    }
                    lot << insertion;
                    ecrites += lignes;
                }
                if (!t.lire(operation, lot, r))
                    return false;
                annoncer(ecrites, total);
            }
            if (total > 0) {
                BaseInterne::journaliser(t, ActionJournal::CommunesImportees, {}, {}, {}, {},
                                         QStringLiteral("%1 commune%2").arg(total).arg(total > 1 ? "s" : ""));
            }
            return true;
        });
        return fait ? Ecriture<>::reussie() : Ecriture<>::echec(c.erreur());
    });
    if (!faite)
        return Issue::echec(faite.erreur());
    return Issue::reussie(std::move(ajoutees));
}
