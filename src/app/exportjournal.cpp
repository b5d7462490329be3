// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exportjournal.h"

#include "common/saisiedate.h"
#include "data/journal.h"
#include "platform/messages.h"
#include "reports/progression.h"
#include "reports/tableur.h"

#include <QFileInfo>

namespace
{

// The eight columns of the journal export, all as text. The number in each entry is the column's
// width, from 6 for the commune number up to 60 for the details.
QList<ColonneRapport> colonnesJournal()
{
    using F = FormatChamp;
    return {
        {QStringLiteral("quand"), QStringLiteral("Date et heure"), 19, F::Texte, false},
        {QStringLiteral("verificateur"), QStringLiteral("Vérificateur"), 15, F::Texte, false},
        {QStringLiteral("poste"), QStringLiteral("Poste"), 15, F::Texte, false},
        {QStringLiteral("action"), QStringLiteral("Action"), 30, F::Texte, false},
        {QStringLiteral("commune"), QStringLiteral("N° commune"), 6, F::Texte, false},
        {QStringLiteral("plan"), QStringLiteral("Plan"), 15, F::Texte, false},
        {QStringLiteral("anomalie"), QStringLiteral("N° anomalie"), 12, F::Texte, false},
        {QStringLiteral("details"), QStringLiteral("Détails"), 60, F::Texte, false},
    };
}

} // namespace

QString SousTitreJournal(const FiltreJournal& filtre)
{
    QStringList parties;
    // Both ends of the range give "du … au …", one end alone gives "depuis le" or "jusqu'au", and
    // no end adds nothing. The checker, the commune and the action then follow in that order.
    if (filtre.debut.isValid() && filtre.fin.isValid())
        parties << QStringLiteral("du %1 au %2").arg(texteDate(filtre.debut), texteDate(filtre.fin));
    else if (filtre.debut.isValid())
        parties << QStringLiteral("depuis le %1").arg(texteDate(filtre.debut));
    else if (filtre.fin.isValid())
        parties << QStringLiteral("jusqu'au %1").arg(texteDate(filtre.fin));
    if (!filtre.verificateur.isEmpty())
        parties << QStringLiteral("vérificateur %1").arg(filtre.verificateur);
    if (!filtre.commune.isEmpty())
        parties << QStringLiteral("commune %1").arg(filtre.commune);
    if (filtre.action)
        parties << Journal::libelleAction(*filtre.action);
    // The parts are joined by commas, for example "depuis le <date>, commune 12345". A filter that
    // keeps everything gets the fixed sentence instead of an empty subtitle.
    return parties.isEmpty() ? QStringLiteral("Toutes les lignes du journal")
                             : parties.join(QStringLiteral(", "));
}

QString ExporterJournal(QWidget* parent, const QString& chemin, LectureJournal& lecture,
                        const FiltreJournal& filtre)
{
    // The rows are counted before any is read, so that the total line is known before writing
    // starts. A failed count is returned as the message, and no file is written.
    const Lecture<qint64> nombre = lecture.compter(filtre);
    if (!nombre.reussie())
        return nombre.erreur();
    TableauExporte tableau;
    tableau.legende = QStringLiteral("Journal");
    tableau.sousTitre = SousTitreJournal(filtre);
    tableau.colonnes = colonnesJournal();
    tableau.lignes = nombre.valeur();
    // "ligne" is used up to 1 and "lignes" from 2 on, so 1 gives "Total: 1 ligne" and 0 gives
    // "Total: 0 ligne".
    tableau.total = QStringLiteral("Total: %1 %2")
                        .arg(tableau.lignes)
                        .arg(tableau.lignes > 1 ? QStringLiteral("lignes") : QStringLiteral("ligne"));
    // The rows are read only when the writer asks for them. The lambda holds references to
    // `lecture` and `filtre`, which stay valid while this function runs.
    tableau.parcourir = [&lecture, &filtre] { return lecture.parcourir(filtre); };

    // The suffix is compared without regard to case, so "journal.XLSX" gives a workbook. Any other
    // suffix, or none, gives CSV.
    const bool classeur =
        QFileInfo(chemin).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0;
    const ResultatTirage resultat =
        avecProgression(parent, QStringLiteral("Exportation du journal en cours..."),
                        [&](const Progression& suivre) {
                            return classeur ? exporterClasseur(chemin, tableau, suivre)
                                            : exporterCsv(chemin, tableau, suivre);
                        });
    // Only a failure turns into a message. A cancelled export returns empty, like a finished one.
    return resultat.fin == FinTirage::Echec ? resultat.erreur : QString();
}
