// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/journal.h"

#include "data/adresse.h"
#include "data/basedonnees.h"
#include "data/erreursql.h"
#include "data/connexion.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <atomic>

namespace
{

// One row of the actions table: the enum value, the code written in the journal's action column,
// and the label shown to the user.
struct Action {
    ActionJournal action;
    const char* code;
    const char* libelle;
};

// Built once, on first use. Its order is the order actions() returns, and its codes are what the
// journal rows store, so changing a code leaves older rows unreadable as that action.
const QList<Action>& tableActions()
{
    static const QList<Action> table = {
        {ActionJournal::PlanEnregistre, "plan_enregistre", "Plan enregistré"},
        {ActionJournal::AnomalieCreee, "anomalie_creee", "Anomalie créée"},
        {ActionJournal::PlanRetire, "plan_retire", "Plan retiré par la correction"},
        {ActionJournal::CommuneAjoutee, "commune_ajoutee", "Commune ajoutée"},
        {ActionJournal::CommuneSupprimee, "commune_supprimee", "Commune supprimée"},
        {ActionJournal::CommunesImportees, "communes_importees", "Communes importées"},
        {ActionJournal::PlanRepris, "plan_repris", "Plan repris"},
        {ActionJournal::BaseCopiee, "base_copiee", "Base copiée"},
        {ActionJournal::BaseRestauree, "base_restauree", "Base restaurée"},
    };
    return table;
}

// Linear search over the table. An action missing from the table falls back to the first row, so
// it would be written and shown as "plan_enregistre".
const Action& decrire(ActionJournal action)
{
    for (const Action& a : tableActions())
        if (a.action == action)
            return a;
    return tableActions().first();
}

QString json(const QJsonObject& objet)
{
    // Compact JSON, so each details line stays on one text line with no newlines inside it.
    return QString::fromUtf8(QJsonDocument(objet).toJson(QJsonDocument::Compact));
}

QString jourIso(const QDate& date)
{
    // An invalid date becomes an empty text instead of a malformed day.
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// The beginning of a local day as the database's clock writes it (UTC).
QString momentUtc(const QDate& jour)
{
    // Local midnight is converted to UTC text. For example, in a zone one hour ahead of UTC, the
    // day's start becomes 23:00:00 of the day before.
    return QDateTime(jour, QTime(0, 0)).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

namespace Journal
{

InstructionJournal insertion(const EntreeJournal& entree)
{
    InstructionJournal i;
    // Typed as text on both engines: a server then needs no guess of the parameters' types.
    // Only the writes that may need to be looked for carry a mark: a copy restored from an
    // older file has no such column.
    const bool marquee = !entree.jeton.isEmpty();
    i.texte = QStringLiteral(
                  "INSERT INTO journal (verificateur, poste, action, commune, plan, anomalie, "
                  "details%1) VALUES (?, ?, ?, ?, ?, ?, ?%2)")
                  .arg(marquee ? QStringLiteral(", jeton") : QString(),
                       marquee ? QStringLiteral(", ?") : QString());
    // A null QString is bound as a typed null, so the column gets SQL NULL. An empty but non-null
    // string is stored as ''.
    const auto texte = [](const QString& t) {
        return t.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t);
    };
    // The order must match the column list above. The poste falls back to this machine's host name
    // when the entry gives none.
    i.valeurs = {texte(entree.verificateur),
                 texte(entree.poste.isEmpty() ? posteCourant() : entree.poste),
                 codeAction(entree.action),
                 texte(entree.commune),
                 texte(entree.plan),
                 texte(entree.anomalie),
                 texte(entree.details)};
    if (marquee)
        i.valeurs << entree.jeton;
    return i;
}

QString posteCourant()
{
    // Read once per process and reused afterwards.
    static const QString nom = QSysInfo::machineHostName();
    return nom;
}

QString codeAction(ActionJournal action)
{
    return QString::fromLatin1(decrire(action).code);
}

QString libelleAction(ActionJournal action)
{
    return QString::fromUtf8(decrire(action).libelle);
}

std::optional<ActionJournal> actionDuCode(const QString& code)
{
    // Exact, case-sensitive match on the stored code. An unknown code gives nullopt.
    for (const Action& a : tableActions())
        if (code == QLatin1String(a.code))
            return a.action;
    return std::nullopt;
}

const QList<ActionJournal>& actions()
{
    // Built once, in the table's order.
    static const QList<ActionJournal> liste = [] {
        QList<ActionJournal> l;
        for (const Action& a : tableActions())
            l << a.action;
        return l;
    }();
    return liste;
}

QString ligneDetails(const Plan& plan)
{
    // The keys are the column names of the plans table, tagged with the table so that a details
    // line says which table it describes.
    return json({{QStringLiteral("table"), QStringLiteral("plans")},
                 {QStringLiteral("nom"), plan.nom},
                 {QStringLiteral("date"), jourIso(plan.date)},
                 {QStringLiteral("commune"), plan.commune},
                 {QStringLiteral("verificateur"), plan.verificateur},
                 {QStringLiteral("anomalies"), plan.anomalies}});
}

QString ligneDetails(const Anomalie& anomalie)
{
    return json({{QStringLiteral("table"), QStringLiteral("anomalies")},
                 {QStringLiteral("numero"), anomalie.numero},
                 {QStringLiteral("commune"), anomalie.commune},
                 {QStringLiteral("plan"), anomalie.plan},
                 {QStringLiteral("date"), jourIso(anomalie.date)},
                 {QStringLiteral("verificateur"), anomalie.verificateur},
                 {QStringLiteral("insee"), anomalie.insee}});
}

QString ligneDetails(const Commune& commune)
{
    return json({{QStringLiteral("table"), QStringLiteral("villes")},
                 {QStringLiteral("numero"), commune.numero},
                 {QStringLiteral("libelle"), commune.libelle},
                 {QStringLiteral("anomalies"), commune.anomalies},
                 {QStringLiteral("nombrefolios"), commune.nombreFolios},
                 {QStringLiteral("foliosanomalies"), commune.foliosAnomalies}});
}

QString lignesDetails(const QStringList& lignes)
{
    // Several details lines are stored as one text, separated by newlines.
    return lignes.join(QLatin1Char('\n'));
}

} // namespace Journal

// The reader's state. The connection is opened read-only by ouvrir(), and serveur selects the SQL
// spelling used on each engine.
struct LectureJournal::Prive {
    Connexion connexion;
    QString chemin;
    bool serveur = false;

    // The WHERE clause of the filter (without "WHERE"), its values appended.
    QStringList conditions(const FiltreJournal& filtre, QVariantList& valeurs) const
    {
        QStringList c;
        // On a server, the bound text is cast so that it is compared as a timestamp with time
        // zone. On SQLite, the stored text is compared as text.
        const QString moment = serveur ? QStringLiteral("CAST(? AS TIMESTAMPTZ)")
                                       : QStringLiteral("?");
        const auto borne = [&](const QDate& jour) {
            const QString utc = momentUtc(jour);
            // The "+00" suffix makes the server read the bound moment as UTC. SQLite compares it
            // to its own UTC text unchanged.
            valeurs << (serveur ? utc + QStringLiteral("+00") : utc);
        };
        if (filtre.debut.isValid()) {
            c << QStringLiteral("quand >= ") + moment;
            borne(filtre.debut);
        }
        if (filtre.fin.isValid()) {
            c << QStringLiteral("quand < ") + moment;
            // The end bound is exclusive and falls on the next day's start, so every entry of the
            // last day is included. For example, fin set to day D gives quand < start of D+1.
            borne(filtre.fin.addDays(1));
        }
        if (!filtre.verificateur.isEmpty()) {
            // Each condition appends its values in the same order as its placeholders, which keeps
            // the values aligned with the joined clause.
            c << connexion.egal(QStringLiteral("verificateur"));
            valeurs << filtre.verificateur;
        }
        if (!filtre.commune.isEmpty()) {
            c << connexion.egal(QStringLiteral("commune"));
            valeurs << filtre.commune;
        }
        if (filtre.action) {
            // The explicit cast spares the server from having to guess the parameter's type.
            c << (serveur ? QStringLiteral("action = CAST(? AS TEXT)") : QStringLiteral("action = ?"));
            valeurs << Journal::codeAction(*filtre.action);
        }
        return c;
    }

    QString colonnes() const
    {
        // One text for the moment on both engines: UTC, read back as local time.
        const QString quand =
            serveur ? QStringLiteral("to_char(quand AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')")
                    : QStringLiteral("quand");
        return QStringLiteral("id, %1, verificateur, poste, action, commune, plan, anomalie, details")
            .arg(quand);
    }

    // The rows of a read, in the connection's thread.
    template <typename T>
    Lecture<T> lire(const Instruction& i, const std::function<T(const QList<QVariantList>&)>& lignes)
    {
        // The read runs through garder(), in the connection's thread. debut() comes first, and any
        // failure returns the connection's error text.
        return connexion.garder([&]() -> Lecture<T> {
            const QString operation = QStringLiteral("de lire le journal de la base %1")
                                          .arg(Adresse::nomAffichable(chemin));
            QList<QVariantList> l;
            if (!connexion.debut(operation) || !connexion.lignes(operation, i, l))
                return Lecture<T>::echec(connexion.erreur());
            return Lecture<T>::trouve(lignes(l));
        });
    }

    static EntreeJournal entree(const QVariantList& q)
    {
        EntreeJournal e;
        e.id = q.value(0).toLongLong();
        // Only the first 19 characters are kept, dropping any fraction of a second or offset, so
        // the fixed pattern parses.
        const QDateTime lu = QDateTime::fromString(q.value(1).toString().left(19),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The parsed moment is taken as UTC, then shown in local time.
        e.quand = QDateTime(lu.date(), lu.time(), Qt::UTC).toLocalTime();
        e.verificateur = q.value(2).toString();
        e.poste = q.value(3).toString();
        // A code this table does not know is shown as PlanEnregistre instead of failing the whole
        // page.
        e.action = Journal::actionDuCode(q.value(4).toString()).value_or(ActionJournal::PlanEnregistre);
        e.commune = q.value(5).toString();
        e.plan = q.value(6).toString();
        e.anomalie = q.value(7).toString();
        e.details = q.value(8).toString();
        return e;
    }
};

LectureJournal::LectureJournal()
    : d(std::make_unique<Prive>())
{
}

LectureJournal::~LectureJournal()
{
    fermer();
}

Lecture<bool> LectureJournal::ouvrir(const QString& chemin)
{
    // Closing first lets the same reader be reopened on another path. The engine is decided from
    // the path before the connection opens.
    fermer();
    d->chemin = chemin;
    d->serveur = Adresse::estServeur(chemin);
    const Ecriture<> ouverte = d->connexion.ouvrir(chemin, Connexion::Ouverture::LectureSeule);
    if (!ouverte) {
        // A failed opening leaves the reader closed.
        fermer();
        return Lecture<bool>::echec(ouverte.erreur());
    }
    return Lecture<bool>::trouve(true);
}

void LectureJournal::fermer()
{
    d->connexion.fermer();
}

Lecture<QList<EntreeJournal>> LectureJournal::page(const FiltreJournal& filtre,
                                                    const EntreeJournal* apres, int nombre)
{
    QVariantList valeurs;
    QStringList c = d->conditions(filtre, valeurs);
    // Keyset paging: the row pair comparison keeps only rows strictly after the last entry seen,
    // in the ORDER BY quand DESC, id DESC order, so no OFFSET is needed and equal moments are
    // split by id.
    if (apres) {
        const QString utc =
            apres->quand.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        c << (d->serveur ? QStringLiteral("(quand, id) < (CAST(? AS TIMESTAMPTZ), CAST(? AS BIGINT))")
                         : QStringLiteral("(quand, id) < (?, ?)"));
        valeurs << (d->serveur ? utc + QStringLiteral("+00") : utc) << apres->id;
    }
    QString texte = QStringLiteral("SELECT %1 FROM journal").arg(d->colonnes());
    if (!c.isEmpty())
        texte += QStringLiteral(" WHERE ") + c.join(QStringLiteral(" AND "));
    // A negative count becomes LIMIT 0, which returns an empty page.
    texte += QStringLiteral(" ORDER BY quand DESC, id DESC LIMIT %1").arg(qMax(0, nombre));
    return d->lire<QList<EntreeJournal>>({texte, valeurs}, [](const QList<QVariantList>& l) {
        QList<EntreeJournal> lignes;
        for (const QVariantList& q : l)
            lignes << Prive::entree(q);
        return lignes;
    });
}

Lecture<qint64> LectureJournal::compter(const FiltreJournal& filtre)
{
    QVariantList valeurs;
    const QStringList c = d->conditions(filtre, valeurs);
    QString texte = QStringLiteral("SELECT count(*) FROM journal");
    if (!c.isEmpty())
        texte += QStringLiteral(" WHERE ") + c.join(QStringLiteral(" AND "));
    return d->lire<qint64>({texte, valeurs}, [](const QList<QVariantList>& l) {
        // An empty result yields 0.
        return l.value(0).value(0).toLongLong();
    });
}

namespace
{
// How many of the newest rows verificateurs() looks through.
constexpr int RangeesVerificateurs = 10000;
} // namespace

// A name found only in rows older than the newest 10000 is not listed.
Lecture<QStringList> LectureJournal::verificateurs()
{
    // From the newest rows only: the whole table would be read on every opening.
    return d->lire<QStringList>(
        {QStringLiteral("SELECT DISTINCT verificateur FROM (SELECT verificateur FROM "
                        "journal ORDER BY quand DESC, id DESC LIMIT %1) recents WHERE "
                        "verificateur IS NOT NULL AND verificateur <> '' ORDER BY "
                        "verificateur")
             .arg(RangeesVerificateurs),
         {}},
        [](const QList<QVariantList>& l) {
            QStringList noms;
            for (const QVariantList& q : l)
                noms << q.value(0).toString();
            return noms;
        });
}

namespace
{

// Pages read one after another, each as the window reads them.
class ParcoursJournal : public ParcoursRapport
{
public:
    // Keeps a reference to the reader, which must outlive this object. The filter is copied.
    ParcoursJournal(LectureJournal& lecture, FiltreJournal filtre)
        : m_lecture(lecture), m_filtre(std::move(filtre))
    {
    }

    Lecture<LignesRapport> suivantes(int nombre) override
    {
        // Once a short page has been seen, further calls return nothing without querying.
        if (m_fini)
            return Lecture<LignesRapport>::trouve({});
        const Lecture<QList<EntreeJournal>> page =
            m_lecture.page(m_filtre, m_derniere ? &*m_derniere : nullptr, nombre);
        if (!page.reussie())
            return Lecture<LignesRapport>::echec(page.erreur());
        LignesRapport lignes;
        for (const EntreeJournal& e : page.valeur()) {
            lignes << QVariantList{e.quand.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                   e.verificateur,
                                   e.poste,
                                   Journal::libelleAction(e.action),
                                   e.commune,
                                   e.plan,
                                   e.anomalie,
                                   e.details};
            // The last entry returned becomes the starting point of the next page.
            m_derniere = e;
        }
        // Only a page shorter than asked ends the walk. For example, with 100 rows and pages of
        // 50, the third call queries, gets 0 rows, and sets m_fini.
        m_fini = page->size() < nombre;
        return Lecture<LignesRapport>::trouve(lignes);
    }

private:
    LectureJournal& m_lecture;
    FiltreJournal m_filtre;
    std::optional<EntreeJournal> m_derniere;
    bool m_fini = false;
};

} // namespace

// The returned walk refers to this reader and must not outlive it.
std::unique_ptr<ParcoursRapport> LectureJournal::parcourir(const FiltreJournal& filtre)
{
    return std::make_unique<ParcoursJournal>(*this, filtre);
}
