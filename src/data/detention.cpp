// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/detention.h"
#include "data/adresse.h"
#include "data/basedonnees.h"
#include "data/basedonnees_p.h"
#include "data/erreursql.h"
#include "data/valeurs.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

namespace
{

// A statement run on the base's connection inside the transaction.
class Travail
{
public:
    Travail(const QString& connexion, bool serveur, QString operation)
        : m_base(QSqlDatabase::database(connexion, false))
        , m_serveur(serveur)
        , m_operation(std::move(operation))
    {
    }

    // The key comparison of the engine: NOCASE on a file, lower() on a server.
    QString plan() const
    {
        return m_serveur ? QStringLiteral("lower(plan) = lower(CAST(? AS TEXT))")
                         : QStringLiteral("plan = ? COLLATE NOCASE");
    }
    QString nom() const
    {
        return m_serveur ? QStringLiteral("lower(nom) = lower(CAST(? AS TEXT))")
                         : QStringLiteral("nom = ? COLLATE NOCASE");
    }

    bool executer(QSqlQuery& q, const QString& texte, const QVariantList& valeurs)
    {
        q.setForwardOnly(true);
        bool ok = q.prepare(texte);
        for (const QVariant& v : valeurs)
            q.addBindValue(v);
        if (ok && q.exec())
            return true;
        m_erreur = texteErreurSql(q.lastError());
        return false;
    }

    // Runs `corps` between BEGIN and COMMIT, the plan's writes serialised; rolls back
    // when it fails.
    template <typename Corps>
    bool transaction(const QString& cle, Corps corps)
    {
        QSqlQuery q(m_base);
        if (!q.exec(m_serveur ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))) {
            m_erreur = texteErreurSql(q.lastError());
            return false;
        }
        bool ok = !m_serveur ||
                  executer(q,
                           QStringLiteral("SELECT pg_advisory_xact_lock(?, "
                                          "hashtext(lower(CAST(? AS TEXT))))"),
                           {EspaceVerrous + 1, cle});
        ok = ok && corps(*this);
        if (ok && !q.exec(QStringLiteral("COMMIT"))) {
            m_erreur = texteErreurSql(q.lastError());
            ok = false;
        }
        if (!ok && m_base.isOpen())
            QSqlQuery(m_base).exec(QStringLiteral("ROLLBACK"));
        return ok;
    }

    QSqlDatabase& base() { return m_base; }
    QString erreur() const
    {
        return QStringLiteral("Impossible %1: %2").arg(m_operation, m_erreur);
    }

private:
    QSqlDatabase m_base;
    bool m_serveur;
    QString m_operation;
    QString m_erreur;
};

} // namespace

Ecriture<Detention> BaseDonnees::prendrePlan(const QString& cle, const QString& verificateur,
                                             bool reprendre)
{
    const auto prendre = [&]() -> Ecriture<Detention> {
        const QString operation = QStringLiteral("de commencer la vérification du plan %1").arg(cle);
        QString erreur;
        if (!commencer(operation, &erreur))
            return Ecriture<Detention>::echec(erreur);
        Detention moi;
        moi.plan = cle;
        moi.verificateur = verificateur;
        moi.depuis = QDateTime::currentDateTime();
        moi.depuis.setTime(QTime(moi.depuis.time().hour(), moi.depuis.time().minute(),
                                 moi.depuis.time().second()));
        moi.poste = Detentions::posteLocal();
        moi.processus = QCoreApplication::applicationPid();
        moi.jeton = jeton();

        EtatEcriture refus = EtatEcriture::Reussie;
        Detention detenteur;
        Travail t(nomConnexion(), Adresse::estServeur(chemin()), operation);
        const bool reussi = t.transaction(cle, [&](Travail& w) {
            QSqlQuery plans(w.base());
            if (!w.executer(plans, QStringLiteral("SELECT 1 FROM plans WHERE ") + w.nom(), {cle}))
                return false;
            if (plans.next()) {
                refus = EtatEcriture::DejaVerifie;
                return false;
            }
            QSqlQuery lue(w.base());
            if (!w.executer(lue,
                            QStringLiteral("SELECT plan, verificateur, depuis, poste, processus, jeton "
                                           "FROM verifications WHERE ") +
                                w.plan(),
                            {cle}))
                return false;
            if (lue.next()) {
                detenteur.plan = valeurTexte(lue.value(0));
                detenteur.verificateur = valeurTexte(lue.value(1));
                detenteur.depuis = QDateTime::fromString(valeurTexte(lue.value(2)), Qt::ISODate);
                detenteur.poste = valeurTexte(lue.value(3));
                detenteur.processus = lue.value(4).toLongLong();
                detenteur.jeton = valeurTexte(lue.value(5));
                if (detenteur.jeton != moi.jeton) {
                    if (!Detentions::delaissee(detenteur, moi.poste, moi.depuis))
                        refus = EtatEcriture::PlanTenu;
                    else if (!reprendre)
                        refus = EtatEcriture::PlanDelaisse;
                    if (refus != EtatEcriture::Reussie)
                        return false;
                }
            }
            QSqlQuery retrait(w.base());
            QSqlQuery prise(w.base());
            return w.executer(retrait, QStringLiteral("DELETE FROM verifications WHERE ") + w.plan(),
                              {cle}) &&
                   w.executer(prise,
                              QStringLiteral("INSERT INTO verifications (plan, verificateur, depuis, "
                                             "poste, processus, jeton) VALUES (?, ?, ?, ?, ?, ?)"),
                              {cle, texteStocke(verificateur), moi.depuis.toString(Qt::ISODate),
                               moi.poste, moi.processus, moi.jeton});
        });
        if (reussi)
            return Ecriture<Detention>::reussie(moi);
        switch (refus) {
        case EtatEcriture::DejaVerifie:
            return Ecriture<Detention>::refus(
                refus, QStringLiteral("Impossible %1: ce plan est déjà enregistré.").arg(operation));
        case EtatEcriture::PlanTenu:
        case EtatEcriture::PlanDelaisse:
            return Ecriture<Detention>::refus(
                refus,
                QStringLiteral("Impossible %1: il est en cours de vérification par %2.")
                    .arg(operation, detenteur.verificateur),
                detenteur);
        default:
            return Ecriture<Detention>::echec(apresEchec(operation, t.erreur()));
        }
    };
    std::optional<Ecriture<Detention>> resultat;
    QString attente;
    if (!executerOperation([&] { resultat.emplace(prendre()); }, &attente))
        return Ecriture<Detention>::echec(attente);
    return std::move(*resultat);
}

Ecriture<> BaseDonnees::libererPlan(const QString& cle)
{
    const QString operation = QStringLiteral("de libérer le plan %1").arg(cle);
    Ecriture<> resultat = Ecriture<>::reussie();
    QString refus;
    const bool lancee = executerOperation(
        [&] {
            QString erreur;
            if (!commencer(operation, &erreur)) {
                resultat = Ecriture<>::echec(erreur);
                return;
            }
            Travail t(nomConnexion(), Adresse::estServeur(chemin()), operation);
            const bool reussi = t.transaction(cle, [&](Travail& w) {
                QSqlQuery q(w.base());
                return w.executer(q,
                                  QStringLiteral("DELETE FROM verifications WHERE ") + w.plan() +
                                      QStringLiteral(" AND jeton = ?"),
                                  {cle, jeton()});
            });
            if (!reussi)
                resultat = Ecriture<>::echec(apresEchec(operation, t.erreur()));
        },
        &refus);
    return lancee ? resultat : Ecriture<>::echec(refus);
}
