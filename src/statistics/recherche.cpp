// SPDX-License-Identifier: GPL-3.0-or-later
#include "statistics/recherche.h"

#include "common/saisiedate.h"

#include <QRegularExpression>

namespace Recherche {

namespace {

using Nature = FiltreLignes::Nature;

// The column of Ano_Descr a datum reads, and how the filter compares its values.
struct Colonne {
    QString nom; // empty: not kept in Ano_Descr
    Nature nature;
};

// The four plan data have no column: their empty name is what makes `preparer` answer SansColonne.
// The return after the switch also covers any value outside the enum.
Colonne colonne(Donnee donnee)
{
    switch (donnee) {
    case Donnee::Description:
        return {QStringLiteral("INFO"), Nature::Texte};
    case Donnee::Classe:
        return {QStringLiteral("CLASSE"), Nature::Entier};
    case Donnee::SousClasse:
        return {QStringLiteral("SOUS_CLASSE"), Nature::Texte};
    case Donnee::Reseau:
        return {QStringLiteral("RESEAU"), Nature::Texte};
    case Donnee::Plan:
        return {QStringLiteral("IDENT_GE"), Nature::Texte};
    case Donnee::CreeeLe:
        return {QStringLiteral("CREATION_DATE"), Nature::Jour};
    case Donnee::CreeePar:
        return {QStringLiteral("CREATION_AUTEUR"), Nature::Texte};
    case Donnee::CorrigeeLe:
        return {QStringLiteral("CORRECTION_DATE"), Nature::Jour};
    case Donnee::CorrigeePar:
        return {QStringLiteral("CORRECTION_AUTEUR"), Nature::Texte};
    case Donnee::Statut:
        return {QStringLiteral("STATUT"), Nature::Entier};
    case Donnee::PlansFormat:
    case Donnee::PlansReseauBT:
    case Donnee::PlansReseauHTA:
    case Donnee::PlansReseauGAZ:
        break;
    }
    return {QString(), Nature::Texte};
}

// One operator for each of the list's operators. The last return only serves a value outside the
// enum.
FiltreLignes::Operateur operateurFiltre(Operateur operateur)
{
    switch (operateur) {
    case Operateur::EstComme:
        return FiltreLignes::Operateur::Egal;
    case Operateur::EstDifferent:
        return FiltreLignes::Operateur::Different;
    case Operateur::CommencePar:
        return FiltreLignes::Operateur::CommencePar;
    case Operateur::Contient:
        return FiltreLignes::Operateur::Contient;
    case Operateur::FiniPar:
        return FiltreLignes::Operateur::FinitPar;
    }
    return FiltreLignes::Operateur::Egal;
}

// Reads the label by the enum's value, so `donnees()` must stay in the order of `Donnee`. An index
// past its end gives an empty label.
QString libelle(Donnee donnee)
{
    return donnees().value(int(donnee));
}

// The operator's words and the value in French quotes, as in "est comme « 2 »". Like `libelle`, it
// depends on `operateurs()` following the enum's order.
QString operation(Operateur operateur, const QString& valeur)
{
    return operateurs().value(int(operateur)) + QStringLiteral(" « ") + valeur +
           QStringLiteral(" »");
}

} // namespace

// Same order as `Donnee`: the list shows these entries, and `libelle` finds them by the enum's
// value.
QStringList donnees()
{
    return {QStringLiteral("Nombre d'anomalies dont la description"),
            QStringLiteral("Nombre d'anomalies dont la classe"),
            QStringLiteral("Nombre d'anomalies dont la sous-classe"),
            QStringLiteral("Nombre d'anomalies sur le réseau"),
            QStringLiteral("Nombre d'anomalies sur le plan"),
            QStringLiteral("Nombre d'anomalies créées le"),
            QStringLiteral("Nombre d'anomalies créées par"),
            QStringLiteral("Nombre d'anomalies corrigées le"),
            QStringLiteral("Nombre d'anomalies corrigées par"),
            QStringLiteral("Nombre d'anomalies dont le statut"),
            QStringLiteral("Nombre de plans au format est"),
            QStringLiteral("Nombre de plans dont le réseau BT"),
            QStringLiteral("Nombre de plans dont le réseau HTA"),
            QStringLiteral("Nombre de plans dont le réseau GAZ")};
}

// Same order as `Operateur`, read by index in `operation`.
QStringList operateurs()
{
    return {QStringLiteral("est comme"), QStringLiteral("est différent de"),
            QStringLiteral("commence par"), QStringLiteral("contient"),
            QStringLiteral("fini par")};
}

Preparation preparer(Donnee donnee, Operateur operateur, const QString& valeur)
{
    Preparation p;
    const Colonne c = colonne(donnee);
    // Returns before any filter field is set. The message opens with the datum's label.
    if (c.nom.isEmpty()) {
        p.issue = Preparation::Issue::SansColonne;
        p.message = libelle(donnee) +
                    QStringLiteral("\n\nLes plans ne sont pas décrits dans la base de données de "
                                   "Pacific : cette donnée ne peut pas être recherchée.");
        return p;
    }
    p.filtre.genre = FiltreLignes::Genre::Comparaison;
    p.filtre.colonne = c.nom;
    p.filtre.nature = c.nature;
    p.filtre.operateur = operateurFiltre(operateur);
    p.filtre.valeur = valeur;
    // The shown value starts as typed. Only an integer or an equality on a date rewrite it below.
    p.valeur = valeur;

    // Only "est comme" and "est différent de" read a date as a day. With the other operators a
    // date keeps its typed text.
    const bool egalite = operateur == Operateur::EstComme || operateur == Operateur::EstDifferent;
    if (c.nature == Nature::Entier) {
        // At most 18 digits, so the value always fits in qint64. Example: " +007 " matches once
        // trimmed, and the result then shows "7". The filter's value keeps the text as typed.
        static const QRegularExpression entier(QStringLiteral("^[+-]?[0-9]{1,18}$"));
        if (!entier.match(valeur.trimmed()).hasMatch()) {
            p.issue = Preparation::Issue::ValeurRefusee;
            p.message = QStringLiteral("Saisissez un nombre entier comme valeur à rechercher.");
            return p;
        }
        p.valeur = QString::number(valeur.trimmed().toLongLong());
    } else if (c.nature == Nature::Jour && egalite) {
        const std::optional<QDate> jour = lireDateSaisie(valeur);
        if (!jour) {
            p.issue = Preparation::Issue::ValeurRefusee;
            p.message = QStringLiteral("Saisissez une date valide au format JJ/MM/AAAA.");
            return p;
        }
        // The parsed day goes into the filter's `debut`, and the shown value is rewritten from it.
        p.filtre.debut = *jour;
        p.valeur = texteDate(*jour);
    }
    return p;
}

// The count goes through QString::number, so it has no digit grouping: 1234 prints as "1234".
QString resultat(Donnee donnee, Operateur operateur, const QString& valeur, qint64 nombre)
{
    return libelle(donnee) + QLatin1Char(' ') + operation(operateur, valeur) +
           QStringLiteral(" : ") + QString::number(nombre);
}

// Drops a leading "Nombre d'", so "Nombre d'anomalies dont la classe" becomes "anomalies dont la
// classe". Labels that start otherwise are kept whole.
QString sousTitre(Donnee donnee, Operateur operateur, const QString& valeur)
{
    QString quoi = libelle(donnee);
    const QString nombre = QStringLiteral("Nombre d'");
    if (quoi.startsWith(nombre))
        quoi.remove(0, nombre.size());
    return QLatin1Char('(') + quoi + QLatin1Char(' ') + operation(operateur, valeur) +
           QLatin1Char(')');
}

// Counts through the report's totals over the filter's single column: the number of rows read is
// the answer. Both failures put the base-opening message on a line before the reader's own error.
Lecture<qint64> compter(const QString& cheminPacific, const FiltreLignes& filtre)
{
    SourceRapport source;
    const Lecture<bool> ouverte = source.ouvrir(cheminPacific, true);
    if (ouverte.estEchec())
        return Lecture<qint64>::echec(ErreurOuvertureBase + QLatin1Char('\n') + ouverte.erreur());
    RequeteRapport requete;
    requete.table = QStringLiteral("Ano_Descr");
    requete.colonnes = {filtre.colonne};
    requete.filtre = filtre;
    const Lecture<TotauxRapport> totaux = source.totaux(requete);
    if (!totaux.reussie())
        return Lecture<qint64>::echec(ErreurOuvertureBase + QLatin1Char('\n') + totaux.erreur());
    return Lecture<qint64>::trouve(totaux->lignes);
}

} // namespace Recherche
