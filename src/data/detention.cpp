// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/detention.h"
#include "data/adresse.h"
#include "data/basedonnees.h"
#include "data/basedonnees_p.h"
#include "data/journal.h"
#include "data/valeurs.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <cerrno>
#include <optional>
#include <signal.h>

using namespace BaseInterne;


namespace Detentions
{

bool processusVivant(qint64 pid)
{
    if (pid <= 0)
        return false;
    // EPERM: the process runs under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

bool delaissee(const Detention& detention, const QString& poste, const QDateTime& maintenant,
               const std::function<bool(qint64)>& vivant)
{
    // A time that cannot be read is no proof of life.
    if (!detention.depuis.isValid() ||
        detention.depuis.secsTo(maintenant) > DureeMaximaleSecondes)
        return true;
    return detention.poste.compare(poste, Qt::CaseInsensitive) == 0 &&
           !vivant(detention.processus);
}

QString posteLocal()
{
    return QSysInfo::machineHostName();
}

} // namespace Detentions

Ecriture<Detention> BaseDonnees::prendrePlan(const QString& cle, const QString& verificateur,
                                             bool reprendre)
{
    const Ecriture<DebutVerification> debut = commencerVerification({}, cle, verificateur, reprendre);
    if (debut)
        return Ecriture<Detention>::reussie(debut->detention);
    return Ecriture<Detention>::refus(debut.etat(), debut.erreur(), debut->detention);
}

Ecriture<DebutVerification> BaseDonnees::commencerVerification(const QString& insee,
                                                               const QString& cle,
                                                               const QString& verificateur,
                                                               bool reprendre)
{
    using Issue = Ecriture<DebutVerification>;
    Connexion& c = d->c;
    return c.garder([&]() -> Issue {
        const QString operation = QStringLiteral("de commencer la vérification du plan %1").arg(cle);
        if (!c.debut(operation))
            return Issue::echec(c.erreur());
        Detention moi;
        moi.plan = cle;
        moi.verificateur = verificateur;
        moi.depuis = QDateTime::currentDateTime();
        moi.depuis.setTime(QTime(moi.depuis.time().hour(), moi.depuis.time().minute(),
                                 moi.depuis.time().second()));
        moi.poste = Detentions::posteLocal();
        moi.processus = QCoreApplication::applicationPid();
        moi.jeton = d->jeton;

        EtatEcriture refus = EtatEcriture::Reussie;
        DebutVerification debut;
        const bool reussi = c.transaction(operation, QStringLiteral("plan:") + cle, [&](Transaction& t) {
            QList<Instruction> lectures{
                {QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"), {cle}},
                {QStringLiteral("SELECT plan, verificateur, depuis, poste, processus, jeton "
                                "FROM verifications WHERE plan = ? COLLATE NOCASE"),
                 {cle}}};
            // What the verification then needs, read in the same round trip.
            if (!insee.isEmpty())
                lectures += lecturesDebut(insee, cle);
            QList<ReponseSql> r;
            if (!t.lire(operation, lectures, r))
                return false;
            if (!insee.isEmpty() && r[2].lignes.isEmpty()) {
                refus = EtatEcriture::Absente;
                return false;
            }
            if (!r[0].lignes.isEmpty()) {
                refus = EtatEcriture::DejaVerifie;
                return false;
            }
            if (!insee.isEmpty() && !lireDebut(r, 2, debut)) {
                refus = EtatEcriture::Limite;
                return false;
            }
            if (!r[1].lignes.isEmpty()) {
                const QVariantList& l = r[1].lignes.first();
                Detention& detenteur = debut.detention;
                detenteur.plan = valeurTexte(l.value(0));
                detenteur.verificateur = valeurTexte(l.value(1));
                detenteur.depuis = QDateTime::fromString(valeurTexte(l.value(2)), Qt::ISODate);
                detenteur.poste = valeurTexte(l.value(3));
                detenteur.processus = l.value(4).toLongLong();
                detenteur.jeton = valeurTexte(l.value(5));
                if (detenteur.jeton != moi.jeton) {
                    if (!Detentions::delaissee(detenteur, moi.poste, moi.depuis))
                        refus = EtatEcriture::PlanTenu;
                    else if (!reprendre)
                        refus = EtatEcriture::PlanDelaisse;
                    if (refus != EtatEcriture::Reussie)
                        return false;
                }
            }
            if (!r[1].lignes.isEmpty() && debut.detention.jeton != moi.jeton) {
                EntreeJournal e;
                e.action = ActionJournal::PlanRepris;
                e.verificateur = verificateur;
                e.commune = insee;
                e.plan = cle;
                e.details = QStringLiteral("tenu par %1 sur %2 depuis %3")
                                .arg(debut.detention.verificateur, debut.detention.poste,
                                     debut.detention.depuis.toString(Qt::ISODate));
                const InstructionJournal i = Journal::insertion(e);
                t.ecrire(i.texte, i.valeurs);
            }
            t.ecrire(QStringLiteral("DELETE FROM verifications WHERE plan = ? COLLATE NOCASE"), {cle});
            t.ecrire(QStringLiteral("INSERT INTO verifications (plan, verificateur, depuis, poste, "
                                    "processus, jeton) VALUES (?, ?, ?, ?, ?, ?)"),
                     {cle, texteStocke(verificateur), moi.depuis.toString(Qt::ISODate), moi.poste,
                      moi.processus, moi.jeton});
            return true;
        });
        if (reussi) {
            debut.detention = moi;
            return Issue::reussie(debut);
        }
        switch (refus) {
        case EtatEcriture::DejaVerifie:
            return Issue::refus(refus, QStringLiteral("Impossible %1: ce plan est déjà enregistré.").arg(operation));
        case EtatEcriture::Absente:
            return Issue::refus(refus, QStringLiteral("Impossible %1: la commune %2 n'existe pas dans la base.")
                                           .arg(operation, insee));
        case EtatEcriture::Limite:
            return Issue::refus(refus, QStringLiteral("Impossible %1: un compteur de la commune %2 a "
                                                      "atteint sa limite.")
                                           .arg(operation, insee),
                                debut);
        case EtatEcriture::PlanTenu:
        case EtatEcriture::PlanDelaisse:
            return Issue::refus(refus,
                                QStringLiteral("Impossible %1: il est en cours de vérification par %2.")
                                    .arg(operation, debut.detention.verificateur),
                                debut);
        default:
            return Issue::echec(c.erreur());
        }
    });
}

Ecriture<> BaseDonnees::libererPlan(const QString& cle)
{
    Connexion& c = d->c;
    return c.garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("de libérer le plan %1").arg(cle);
        ReponseSql r;
        return d->issue(c.debut(operation) &&
                        c.executer(operation,
                                   {QStringLiteral("DELETE FROM verifications WHERE plan = ? "
                                                   "COLLATE NOCASE AND jeton = ?"),
                                    {cle, d->jeton}},
                                   r));
    });
}
