// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/detention.h"
#include "data/adresse.h"
#include "data/basedonnees.h"
#include "data/basedonnees_p.h"
#include "data/journal.h"
#include "data/valeurs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QThread>

using namespace BaseInterne;


// The steady clock is one static QElapsedTimer started at the first call of any monotone() from
// local(), so every copy counts milliseconds from that same moment; the name and the wall clock
// are read again at each use.
Ordinateur Ordinateur::local()
{
    return {QSysInfo::machineHostName(), [] { return QDateTime::currentDateTime(); }, [] {
                static QElapsedTimer depart = [] {
                    QElapsedTimer t;
                    t.start();
                    return t;
                }();
                return depart.elapsed();
            }};
}

namespace BaseInterne
{

namespace
{

// pg_locks shows a lock taken on two keys as (classid, objid, objsubid = 2), each key an oid.
QString verrouDetention(const char* session)
{
    // The one placeholder is the plan key. objid is matched against hashtext masked to its low 32
    // bits because pg_locks shows the key as an unsigned oid while hashtext gives a signed
    // integer. `session` is the operator put before pg_backend_pid(): "=" asks whether this
    // session keeps the lock, "<>" whether another one does.
    return QStringLiteral("SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted AND "
                          "objsubid = 2 AND database = (SELECT oid FROM pg_database WHERE "
                          "datname = current_database()) AND CAST(classid AS bigint) = %1 AND "
                          "CAST(objid AS bigint) = (CAST(hashtext(lower(CAST(? AS TEXT))) AS "
                          "bigint) & 4294967295) AND pid %2 pg_backend_pid()")
        .arg(Detentions::EspaceDetentions)
        .arg(QLatin1String(session));
}

QString cleVerrou()
{
    // The second key is the hash of the lower-cased plan name, so names differing only in case
    // share one lock, as the verifications rows are found case-blind.
    return QStringLiteral("%1, hashtext(lower(CAST(? AS TEXT)))").arg(Detentions::EspaceDetentions);
}

// Taken once per session: a second take would need a second release. Given `jeton`, only
// while the plan's hold is still that one.
Instruction priseVerrou(const QString& cle, const QString& jeton = {})
{
    // pg_try_advisory_lock is only evaluated when this session does not already keep the lock, so
    // the answer has no row when it is already kept, otherwise true or false. The two values are
    // the key for the lock and the key for the check, in that order.
    Instruction prise{QStringLiteral("SELECT pg_try_advisory_lock(%1) WHERE NOT EXISTS (%2)")
                          .arg(cleVerrou(), verrouDetention("=")),
                      {cle, cle}};
    // The two added values follow the first two, in the order of the added placeholders.
    if (!jeton.isEmpty()) {
        prise.texte += QStringLiteral(" AND EXISTS (SELECT 1 FROM verifications WHERE lower(plan) = "
                                      "lower(CAST(? AS TEXT)) AND jeton = ?)");
        prise.valeurs << cle << jeton;
    }
    return prise;
}

} // namespace

// The first answer is the row of whoever holds the plan, read by detentionGardee at columns 0 to 2
// (checker, computer, token).
QList<Instruction> lecturesDetention(bool serveur, const QString& cle, const QString& jeton, bool tenu)
{
    QList<Instruction> l{{QStringLiteral("SELECT verificateur, poste, jeton FROM verifications "
                                         "WHERE plan = ? COLLATE NOCASE"),
                          {cle}}};
    // A session opened again since the hold was taken has lost its lock: the hold would
    // look abandoned to the others.
    if (serveur && tenu)
        l << priseVerrou(cle, jeton);
    return l;
}

// `r` is the answer to the first instruction of lecturesDetention. With no row, a caller that did
// not hold the plan passes, and one that did has lost it; with a row, only a row bearing this
// base's token passes. Every other case is refused as PlanTenu, and the result is what the
// connection's echec() returns.
bool detentionGardee(Connexion& c, const QString& operation, const ReponseSql& r, const QString& cle,
                     const QString& jeton, bool tenu)
{
    QString perdue;
    if (r.lignes.isEmpty()) {
        if (!tenu)
            return true;
        perdue = QStringLiteral("la vérification du plan %1 n'est plus réservée à ce poste: "
                                "elle a été reprise sur un autre poste, puis laissée. Rien "
                                "n'a été enregistré: commencez de nouveau la vérification "
                                "de ce plan.")
                     .arg(cle);
    } else {
        const QVariantList& l = r.lignes.first();
        if (valeurTexte(l.value(2)) == jeton)
            return true;
        perdue = QStringLiteral("le plan %1 est maintenant en cours de vérification par %2, sur "
                                "le poste %3. Rien n'a été enregistré.")
                     .arg(cle, valeurTexte(l.value(0)), valeurTexte(l.value(1)));
    }
    c.refuser(EtatEcriture::PlanTenu);
    return c.echec(operation, perdue);
}

Instruction liberationVerrou(const QString& cle)
{
    // The unlock is asked only when this session keeps the lock, so a plan held without a lock on
    // this session asks for no release.
    return {QStringLiteral("SELECT pg_advisory_unlock(%1) WHERE EXISTS (%2)").arg(cleVerrou(), verrouDetention("=")),
            {cle, cle}};
}

} // namespace BaseInterne

// With an empty commune no reads for the verification are added, and only the hold is handed back;
// on a refusal it is the holder found in the way.
Ecriture<Detention> BaseDonnees::prendrePlan(const QString& cle, const QString& verificateur,
                                             bool reprendre)
{
    const Ecriture<DebutVerification> debut = commencerVerification({}, cle, verificateur, reprendre);
    if (debut)
        return Ecriture<Detention>::reussie(debut->detention);
    return Ecriture<Detention>::refus(debut.etat(), debut.erreur(), debut->detention);
}

// Everything runs in one transaction named after the plan. The replies are read in a fixed order:
// r[0] the recorded plan, r[1] the current hold, then from index 2 what lecturesDebut reads when a
// commune is given. On a server they end with the other session's lock at index `vie` and the
// server's time at `vie + 1`. On a file, column 6 of the hold is its heartbeat count; on a server
// it is a constant 0.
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
        const bool serveur = c.estServeur();
        Detention moi;
        moi.plan = cle;
        moi.verificateur = verificateur;
        moi.poste = d->poste.nom;
        moi.processus = QCoreApplication::applicationPid();
        moi.jeton = d->jeton;

        EtatEcriture refus = EtatEcriture::Reussie;
        DebutVerification debut;
        const bool reussi = c.transaction(operation, QStringLiteral("plan:") + cle, [&](Transaction& t) {
            QList<Instruction> lectures{
                {QStringLiteral("SELECT 1 FROM plans WHERE nom = ? COLLATE NOCASE"), {cle}},
                {QStringLiteral("SELECT plan, verificateur, depuis, poste, processus, jeton, %1 "
                                "FROM verifications WHERE plan = ? COLLATE NOCASE")
                     .arg(serveur ? QStringLiteral("0") : QStringLiteral("battement")),
                 {cle}}};
            // What the verification then needs, read in the same round trip.
            if (!insee.isEmpty())
                lectures += lecturesDebut(insee, cle);
            // On a server, whether another session keeps the plan's lock, and the server's time.
            const qsizetype vie = lectures.size();
            if (serveur)
                lectures << Instruction{QStringLiteral("SELECT EXISTS (%1)").arg(verrouDetention("<>")), {cle}}
                         << Instruction{QStringLiteral("SELECT to_char(now() AT TIME ZONE 'UTC', "
                                                       "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')"),
                                        {}};
            QList<ReponseSql> r;
            if (!t.lire(operation, lectures, r))
                return false;
            // A commune given but not found is refused before the recorded plan is looked at, so
            // Absente takes precedence over DejaVerifie.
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
            // Stored as UTC ISO text: on a server from the server's clock, so that every holder
            // uses one clock; on a file from this computer's clock, which only goes into what is
            // shown.
            const QString depuis =
                serveur ? valeurTexte(r[vie + 1].lignes.value(0).value(0))
                        : d->poste.heure().toUTC().toString(Qt::ISODate);
            moi.depuis = QDateTime::fromString(depuis, Qt::ISODate).toLocalTime();
            // A row bearing this base's own token is not a takeover: it is replaced below without
            // asking.
            const bool reprise = !r[1].lignes.isEmpty() &&
                                 valeurTexte(r[1].lignes.first().value(5)) != moi.jeton;
            if (reprise) {
                const QVariantList& l = r[1].lignes.first();
                Detention& detenteur = debut.detention;
                detenteur.plan = valeurTexte(l.value(0));
                detenteur.verificateur = valeurTexte(l.value(1));
                detenteur.depuis =
                    QDateTime::fromString(valeurTexte(l.value(2)), Qt::ISODate).toLocalTime();
                detenteur.poste = valeurTexte(l.value(3));
                detenteur.processus = l.value(4).toLongLong();
                detenteur.jeton = valeurTexte(l.value(5));
                // On a server the holder is gone when no other session keeps the plan's lock; on a
                // file silencieuse() judges the heartbeat count. A live holder gives PlanTenu. A
                // gone holder without `reprendre` gives PlanDelaisse, so the caller can ask the
                // checker and call again with `reprendre` true.
                const bool parti = serveur ? !r[vie].lignes.value(0).value(0).toBool()
                                           : d->silencieuse(cle, detenteur.jeton, l.value(6).toLongLong());
                if (!parti)
                    refus = EtatEcriture::PlanTenu;
                else if (!reprendre)
                    refus = EtatEcriture::PlanDelaisse;
                if (refus != EtatEcriture::Reussie)
                    return false;
                // Written in the same transaction, so the takeover is logged only if the new hold
                // is stored.
                journaliser(t, ActionJournal::PlanRepris, verificateur, insee, cle, {},
                            QStringLiteral("tenu par %1 sur %2 depuis %3")
                                .arg(detenteur.verificateur, detenteur.poste,
                                     detenteur.depuis.toString(Qt::ISODate)));
            }
            // Delete then insert replaces any row for the plan, whatever the case of its name: the
            // departed holder's or this base's own earlier one.
            t.ecrire(QStringLiteral("DELETE FROM verifications WHERE plan = ? COLLATE NOCASE"), {cle});
            t.ecrire(QStringLiteral("INSERT INTO verifications (plan, verificateur, depuis, poste, "
                                    "processus, jeton) VALUES (?, ?, ?, ?, ?, ?)"),
                     {cle, texteStocke(verificateur), depuis, moi.poste, moi.processus, moi.jeton});
            // Kept by this session until the hold is given back: when the session ends, so
            // does the hold, whatever the clocks of the computers say.
            if (serveur) {
                // No token condition here: the row was just written in this transaction.
                const Instruction prise = priseVerrou(cle);
                t.ecrire(prise.texte, prise.valeurs);
            }
            return true;
        });
        // After success, this base renews the plan's heartbeat (tenus) and no longer watches it as
        // another's hold (vues); suivreDetentions starts the beat on a file.
        if (reussi) {
            debut.detention = moi;
            // What is stored for the plan has just been read: nothing is left to look for.
            d->incertain = {};
            d->vues.remove(cle.toLower());
            d->tenus.insert(cle.toLower());
            suivreDetentions();
            return Issue::reussie(debut);
        }
        // A refusal leaves `refus` set; a transaction that failed on its own leaves it at Reussie
        // and falls to the default branch, which reports the connection's error. Limite, PlanTenu
        // and PlanDelaisse also hand back `debut`, holding the holder in the way for the last two.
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

// Only the row bearing this base's token is deleted, and on a server the lock is released in the
// same batch; the plan leaves `tenus` only when the whole write succeeded.
Ecriture<> BaseDonnees::libererPlan(const QString& cle)
{
    Connexion& c = d->c;
    const Ecriture<> liberee = c.garder([&]() -> Ecriture<> {
        const QString operation = QStringLiteral("de libérer le plan %1").arg(cle);
        QList<Instruction> lot{{QStringLiteral("DELETE FROM verifications WHERE plan = ? "
                                               "COLLATE NOCASE AND jeton = ?"),
                                {cle, d->jeton}}};
        if (c.estServeur())
            lot << liberationVerrou(cle);
        QList<ReponseSql> r;
        return d->issue(c.debut(operation) && c.lot(operation, lot, r));
    });
    if (liberee)
        oublierDetention(cle);
    return liberee;
}

// suivreDetentions is asked again, and the beat keeps running even with no plan held, so that
// other holds are still watched.
void BaseDonnees::oublierDetention(const QString& cle)
{
    d->tenus.remove(cle.toLower());
    suivreDetentions();
}

void BaseDonnees::definirPoste(const Ordinateur& poste)
{
    d->poste = poste;
}

// The beat runs only for an open file base and only when called on the application's thread, where
// the timer's events are handled; otherwise any timer is dropped. A second call while the timer
// exists does nothing.
void BaseDonnees::suivreDetentions()
{
    const bool fil = QCoreApplication::instance() &&
                     QCoreApplication::instance()->thread() == QThread::currentThread();
    if (d->c.estServeur() || !d->c.estOuverte() || !fil) {
        d->battement.reset();
        return;
    }
    if (d->battement)
        return;
    d->battement = std::make_unique<QTimer>();
    d->battement->setInterval(Detentions::BattementMs);
    QObject::connect(d->battement.get(), &QTimer::timeout, [this] { entretenirDetentions(); });
    d->battement->start();
}

void BaseDonnees::entretenirDetentions()
{
    // A progress shown during a transaction lets the event loop run: the beat waits.
    if (d->c.estServeur() || !d->c.estOuverte() || d->c.enTransaction())
        return;
    // A beat missed (the file busy) is made up by the next one, well within the silence: the
    // window does not wait for the file's lock as a checker's own write does.
    const QString operation = QStringLiteral("de signaler la vérification en cours");
    if (!d->c.debut(operation))
        return;
    ReponseSql r;
    const auto attente = [&](int ms) {
        (void)d->c.executer(operation, {QStringLiteral("PRAGMA busy_timeout = %1").arg(ms), {}}, r);
    };
    // A short busy wait for the beat, so a busy file makes it miss rather than stall the window;
    // the longer wait for the program's own work is put back at the end.
    attente(AttenteVerification);
    if (!d->tenus.isEmpty())
        (void)d->c.executer(operation,
                            {QStringLiteral("UPDATE verifications SET battement = "
                                            "COALESCE(battement, 0) + 1 WHERE jeton = ?"),
                             {d->jeton}},
                            r);
    // The others' holds watched from now on: one whose program stopped long ago is offered
    // at the first request, not a silence after it.
    QList<QVariantList> autres;
    // "jeton IS NULL" is needed because a null token compared with <> gives null, which would
    // leave rows without a token unwatched.
    if (d->c.lignes(operation,
                    {QStringLiteral("SELECT plan, jeton, battement FROM verifications WHERE "
                                    "jeton IS NULL OR jeton <> ?"),
                     {d->jeton}},
                    autres)) {
        QSet<QString> vus;
        for (const QVariantList& l : autres) {
            const QString cle = valeurTexte(l.value(0));
            vus.insert(cle.toLower());
            (void)d->silencieuse(cle, valeurTexte(l.value(1)), l.value(2).toLongLong());
        }
        // A plan no longer held by anyone else stops being watched; keys are compared lower-cased
        // on both sides.
        for (auto i = d->vues.begin(); i != d->vues.end();)
            i = vus.contains(i.key()) ? std::next(i) : d->vues.erase(i);
    }
    attente(AttenteTravail);
}
