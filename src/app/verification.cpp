// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/verification.h"

#include "common/nombres.h"
#include "data/regles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace Verification {

QDate lireDate(const QString& texte)
{
    // Compiled once. Day, month and year are captured separately and each separator is matched on
    // its own, so "3/04-2021" is accepted as well as "03/04/2021".
    static const QRegularExpression forme(
        QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4}|\\d{2})\\s*$"));
    const QRegularExpressionMatch m = forme.match(texte);
    if (!m.hasMatch())
        return {};
    int annee = m.captured(3).toInt();
    // Two-digit years pivot at 30: "29" gives 2029 and "30" gives 1930.
    if (m.captured(3).size() == 2)
        annee += annee < 30 ? 2000 : 1900;
    // QDate refuses impossible days such as 31/02/2021; those come back as a null date, which
    // callers test with isValid().
    const QDate date(annee, m.captured(2).toInt(), m.captured(1).toInt());
    return date.isValid() ? date : QDate();
}

EtatDate verifierDate(const QString& texte)
{
    // The order matters: existence is checked before form, so "3/4/2021" is reported as Longueur
    // and "03-04-2021" as Caracteres, while "32/01/2021" is reported as Invalide.
    if (texte.isEmpty())
        return EtatDate::Vide;
    if (!lireDate(texte).isValid())
        return EtatDate::Invalide;
    if (texte.size() != 10)
        return EtatDate::Longueur;
    for (int i = 0; i < 10; ++i) {
        const QChar c = texte.at(i);
        const bool attendu = (i == 2 || i == 5) ? c == QLatin1Char('/')
                                                : (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!attendu)
            return EtatDate::Caracteres;
    }
    return EtatDate::Valide;
}

bool selectionComplete(bool communeChoisie, const QString& insee, const QString& folio,
                       const QString& date, const QString& utilisateur)
{
    // The folio length is tested here without trimming, while commencer() trims first: "  12  "
    // has 6 characters and enables the button, yet commencer() refuses it with FolioInvalide.
    return communeChoisie && !insee.isEmpty() && folio.size() >= 6 && !date.isEmpty() &&
           !utilisateur.isEmpty();
}

bool numeroCommuneAcceptable(const QString& numero)
{
    const QString texte = numero.trimmed();
    return texte.size() >= 5 && Regles::numeroCommuneValide(texte);
}

QString formatNumero(int valeur)
{
    // The sign stays outside the padding: -13 gives "-00013". Widening to qint64 before negating
    // keeps the lowest int from overflowing.
    if (valeur < 0)
        return QLatin1Char('-') + QStringLiteral("%1").arg(-qint64(valeur), 5, 10, QLatin1Char('0'));
    // Five is a minimum width only: 13 gives "00013" and 123456 stays "123456".
    return QStringLiteral("%1").arg(valeur, 5, 10, QLatin1Char('0'));
}

int valeurNumerique(const QString& texte)
{
    // The leading number is rounded, with halves going away from zero, then clamped to the int
    // range so a huge value typed in a box cannot overflow the conversion.
    const double v = std::round(nombreEnTete(texte));
    if (v > 2147483647.0)
        return 2147483647;
    // Written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
    if (v < -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

QString identifiantAnomalie(const QString& insee, int numero)
{
    return insee + QLatin1Char('-') + formatNumero(numero);
}

static QString dossierAvecSeparateur(const QString& dossier)
{
    QString d = dossier;
    // Trailing slashes and backslashes are stripped, but at least one character is kept, so
    // "/data//" becomes "/data/" and "/" stays the root.
    while (d.size() > 1 && (d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\'))))
        d.chop(1);
    if (d == QLatin1String("/"))
        return d;
    return d + QLatin1Char('/');
}

QString fichierAnomalie(const QString& dossier, const QString& insee, const QString& numero,
                        const QString& extension)
{
    // For folder "/data", commune "35238", number "00013" and extension "pdf" this gives
    // "/data/35238-00013.pdf"; the number is used as given, not padded.
    return dossierAvecSeparateur(dossier) + insee + QLatin1Char('-') + numero + QLatin1Char('.') +
           extension;
}

QString trouverFichierAnomalie(const QString& dossier, const QString& insee,
                               const QString& numero, const QString& extension)
{
    const QString exact = fichierAnomalie(dossier, insee, numero, extension);
    const QFileInfo info(exact);
    // The exact name is tried first, so the folder is only scanned when that name is missing.
    if (info.isFile())
        return exact;
    // Another letter case of the extension (35238-00013.PDF for pdf).
    const QString base = insee + QLatin1Char('-') + numero + QLatin1Char('.');
    // Only the folder itself is scanned, not its subfolders; hidden and system files are included.
    QDirIterator it(dossierAvecSeparateur(dossier), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString nom = it.fileName();
        // The length test together with the prefix lets only the extension differ, and then only
        // by letter case; when several case variants exist, the first one the iterator yields is
        // returned.
        if (nom.size() == base.size() + extension.size() && nom.startsWith(base) &&
            nom.mid(base.size()).compare(extension, Qt::CaseInsensitive) == 0)
            return it.filePath();
    }
    return {};
}


QString cheminAnomalie(const QString& dossier, const QString& insee, const QString& numero,
                       const QString& extension)
{
    const QString fichier = trouverFichierAnomalie(dossier, insee, numero, extension);
    // Falling back to the built name gives the caller a path to report as missing.
    return fichier.isEmpty() ? fichierAnomalie(dossier, insee, numero, extension) : fichier;
}

int numeroVoisin(int valeur, bool suivant)
{
    // Regles::Maximum16 is the ceiling: 5 gives 6, while a value at the ceiling or below zero is
    // returned unchanged.
    if (suivant)
        return valeur >= 0 && valeur < Regles::Maximum16 ? valeur + 1 : valeur;
    // Going back stops at 0: 1 gives 0, while 0 and negative values stay as they are.
    return valeur >= 1 ? valeur - 1 : valeur;
}

} // namespace Verification

using Verification::EtatDate;

VerificationEnCours::VerificationEnCours(BaseDonnees& base)
    : m_base(base)
{
}

VerificationEnCours::Debut VerificationEnCours::commencer(const Selection& selection,
                                                        bool reprendre)
{
    // Reset first, so a refusal reports only this attempt.
    m_erreur.clear();
    m_detenteur = Detention{};
    // Date refusals come before any trimming or base access, so nothing is held for a selection
    // with a bad date.
    switch (Verification::verifierDate(selection.date)) {
    case EtatDate::Vide:
        return Debut::DateVide;
    case EtatDate::Invalide:
        return Debut::DateInvalide;
    case EtatDate::Longueur:
        return Debut::DateLongueur;
    case EtatDate::Caracteres:
        return Debut::DateCaracteres;
    case EtatDate::Valide:
        break;
    }

    Selection s = selection;
    s.insee = s.insee.trimmed();
    s.folio = s.folio.trimmed();
    s.utilisateur = s.utilisateur.trimmed();
    // The recording checks the same trimmed values: what it would refuse is refused here,
    // before any anomaly ties the checker to the plan.
    if (s.folio.size() < 6)
        return Debut::FolioInvalide;
    if (s.insee.size() < 5)
        return Debut::CommuneInvalide;

    // The plan key is the trimmed commune number followed by the trimmed folio: "35238" and
    // "AB0012" give "35238AB0012".
    const QString cle = s.insee + s.folio;
    // Held first, in the same transaction as the reads: the rows read are then this
    // checker's to carry on, not another's.
    const Ecriture<DebutVerification> debut =
        m_base.commencerVerification(s.insee, cle, s.utilisateur, reprendre);
    // On refusal only the error and the holder change; the mode, key and selection of any earlier
    // state are left as they were.
    if (!debut) {
        m_erreur = debut.erreur();
        m_detenteur = debut->detention;
        switch (debut.etat()) {
        case EtatEcriture::Absente:
            return Debut::CommuneAbsente;
        case EtatEcriture::Limite:
            return Debut::LimitePlans;
        case EtatEcriture::PlanTenu:
            return Debut::PlanTenu;
        case EtatEcriture::PlanDelaisse:
            return Debut::PlanDelaisse;
        case EtatEcriture::DejaVerifie:
            return Debut::DejaVerifie;
        default:
            return Debut::Echec;
        }
    }
    const QList<Anomalie>& reprises = debut->reprises;

    m_selection = s;
    m_cle = cle;
    // Carried anomalies are counted up to Regles::Maximum16, the same ceiling that creerAnomalie()
    // applies.
    m_reprises = qint32(qMin<qsizetype>(reprises.size(), Regles::Maximum16));
    m_anomaliesPlan = m_reprises;
    m_numero = debut->dernier;
    m_derniere = reprises.isEmpty() ? QString() : reprises.last().numero;
    m_echec = false;
    // With carried rows the mode is already VerificationAnomalie, so peutAbandonner() refuses to
    // leave the plan unrecorded.
    m_mode = m_reprises > 0 ? Mode::VerificationAnomalie : Mode::Verification;
    return Debut::Commencee;
}

VerificationEnCours::Creation VerificationEnCours::creerAnomalie()
{
    m_erreur.clear();
    m_avis.clear();
    if (m_mode == Mode::SelectionPlan) {
        m_erreur = QStringLiteral("Aucun plan n'est en cours de vérification.");
        return Creation::Echec;
    }
    Anomalie a;
    a.commune = m_selection.libelle;
    a.plan = m_cle;
    a.date = Verification::lireDate(m_selection.date);
    a.verificateur = m_selection.utilisateur;
    a.insee = m_selection.insee;
    const Ecriture<Anomalie> creee = m_base.creerAnomalie(a);
    if (!creee) {
        // Nothing stored: the number is not used and the mode stays as it was.
        m_erreur = creee.erreur();
        switch (creee.etat()) {
        case EtatEcriture::Limite:
            return Creation::Limite;
        case EtatEcriture::DejaVerifie:
            return Creation::DejaVerifie;
        case EtatEcriture::PlanTenu:
            // Here PlanTenu means the hold went to another checker: the local state is dropped
            // without giving the plan back.
            perdre();
            return Creation::PlanPerdu;
        default:
            return Creation::Echec;
        }
    }
    m_avis = creee.avis();
    m_derniere = creee->numero;
    // The shown number is read back from the new identifier, so it follows the base's numbering
    // instead of a local increment.
    m_numero = qint32(Regles::sequenceAnomalie(creee->numero));
    m_anomaliesPlan = qMin(m_anomaliesPlan + 1, Regles::Maximum16);
    m_mode = Mode::VerificationAnomalie;
    return Creation::Creee;
}

VerificationEnCours::Enregistrement VerificationEnCours::enregistrer()
{
    m_erreur.clear();
    m_avis.clear();
    Plan plan;
    plan.nom = m_cle;
    plan.date = Verification::lireDate(m_selection.date);
    plan.commune = m_selection.insee;
    plan.verificateur = m_selection.utilisateur;
    // On success the base returns the plan's anomaly count, which replaces the local counter.
    const Ecriture<qint32> enregistre = m_base.enregistrerPlan(plan);
    if (enregistre) {
        m_avis = enregistre.avis();
        m_anomaliesPlan = *enregistre;
        m_echec = false;
        m_mode = Mode::SelectionPlan;
        return Enregistrement::Enregistre;
    }
    m_erreur = enregistre.erreur();
    // Tested before m_echec is set: a lost plan closes the verification and does not count as a
    // failed recording.
    if (enregistre.etat() == EtatEcriture::PlanTenu) {
        perdre();
        return Enregistrement::PlanPerdu;
    }
    // Other failures keep the mode but set m_echec, which lets peutAbandonner() allow leaving
    // despite stored anomalies.
    m_echec = true;
    switch (enregistre.etat()) {
    case EtatEcriture::DejaVerifie:
        return Enregistrement::DejaVerifie;
    case EtatEcriture::Limite:
        return Enregistrement::Limite;
    default:
        return Enregistrement::Echec;
    }
}

void VerificationEnCours::perdre()
{
    // Not this verification's any more: there is nothing to give back.
    m_mode = Mode::SelectionPlan;
    m_echec = false;
    m_anomaliesPlan = 0;
    m_reprises = 0;
    m_cle.clear();
}

bool VerificationEnCours::peutAbandonner() const
{
    return m_mode != Mode::VerificationAnomalie || m_echec;
}

Ecriture<> VerificationEnCours::abandonner()
{
    // A hold not given back here goes when the base is closed.
    Ecriture<> liberee = Ecriture<>::reussie();
    // Only an open verification with a key holds the plan, so only then is the base asked to
    // release it.
    if (m_mode != Mode::SelectionPlan && !m_cle.isEmpty())
        liberee = m_base.libererPlan(m_cle);
    // The state is reset whatever the release returned.
    m_mode = Mode::SelectionPlan;
    m_echec = false;
    m_anomaliesPlan = 0;
    m_reprises = 0;
    m_cle.clear();
    return liberee;
}
