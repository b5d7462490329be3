// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripts.h"

#include "platform/infossysteme.h"

#include <QPrinter>

namespace Scripts {

namespace {

// A function-local static holding the PDF path; an empty path means none was set.
QString& sortieImpression()
{
    static QString chemin;
    return chemin;
}

QString nomVerbe(VerbeShell verbe)
{
    return verbe == VerbeShell::Ouvrir ? QStringLiteral("opening") : QStringLiteral("printing");
}

QString nomDialogue(cDlgCom::Demande::Genre genre)
{
    // Any value outside these three cases gives an empty name.
    switch (genre) {
    case cDlgCom::Demande::Ouvrir:
        return QStringLiteral("open");
    case cDlgCom::Demande::Enregistrer:
        return QStringLiteral("save");
    case cDlgCom::Demande::Dossier:
        return QStringLiteral("folder");
    }
    return QString();
}

// An accepted print dialog prints to the test's PDF file, never to a printer.
Impression::Choix imprimer(const Impression::Demande& demande)
{
    // repondre records the request first, so a refused or unscripted request still counts in
    // nombreImpressions.
    Impression::Choix choix = impression().repondre(demande);
    // Only an accepted print dialog is redirected; a set-up answer or a printed text is returned
    // as it stands.
    if (demande.genre != Impression::Demande::Pages || !choix.accepte)
        return choix;
    if (sortieImpression().isEmpty()) {
        Soutien::signalerNonScripte(QStringLiteral("Impression: print dialog accepted with no "
                                                   "output file (Scripts::definirSortieImpression)"));
        // With no PDF file set, the failure is reported and a default-built Choix is returned.
        return {};
    }
    // The printer is set to the PDF file before the answer goes back, ahead of any printing that
    // follows the accepted dialog.
    Impression::imprimante().setOutputFormat(QPrinter::PdfFormat);
    Impression::imprimante().setOutputFileName(sortieImpression());
    return choix;
}

} // namespace

FileScriptee<MessageAffiche, Reponse>& messages()
{
    static FileScriptee<MessageAffiche, Reponse> file(
        QStringLiteral("BoiteMessage answer(s)"),
        [](const MessageAffiche& m) {
            return QStringLiteral("BoiteMessage: question with no scripted answer: \"%1\"")
                .arg(m.texte);
        },
        [](const MessageAffiche& m) {
            // An unscripted question answers Annuler when it offers it, else Non. A message whose
            // only button is Ok answers itself without taking a queued answer.
            return m.boutons.contains(Reponse::Annuler) ? Reponse::Annuler : Reponse::Non;
        },
        [](const MessageAffiche& m) -> std::optional<Reponse> {
            if (m.boutons == QList<Reponse>{Reponse::Ok})
                return Reponse::Ok;
            return std::nullopt;
        });
    return file;
}

FileScriptee<BoiteSaisie::Demande, std::optional<QString>>& saisies()
{
    static FileScriptee<BoiteSaisie::Demande, std::optional<QString>> file(
        QStringLiteral("BoiteSaisie answer(s)"),
        [](const BoiteSaisie::Demande& d) {
            return QStringLiteral("BoiteSaisie: input box with no scripted answer: \"%1\"")
                .arg(d.invite);
        },
        [](const BoiteSaisie::Demande&) { return std::optional<QString>(); });
    return file;
}

FileScriptee<cDlgCom::Demande, cDlgCom::Choix>& dialogues()
{
    static FileScriptee<cDlgCom::Demande, cDlgCom::Choix> file(
        QStringLiteral("cDlgCom path(s)"),
        [](const cDlgCom::Demande& d) {
            return QStringLiteral("cDlgCom: %1 dialog with no scripted path (title \"%2\")")
                .arg(nomDialogue(d.genre), d.titre);
        },
        [](const cDlgCom::Demande&) { return cDlgCom::Choix(); });
    return file;
}

FileScriptee<Shell::Appel, ResultatShell>& shell()
{
    static FileScriptee<Shell::Appel, ResultatShell> file(
        QStringLiteral("Shell result(s)"),
        [](const Shell::Appel& a) {
            return QStringLiteral("Shell: %1 \"%2\" with no scripted result")
                .arg(nomVerbe(a.verbe), a.cible);
        },
        [](const Shell::Appel&) { return ResultatShell::Echec; });
    return file;
}

FileScriptee<QString, bool>& infosSysteme()
{
    static FileScriptee<QString, bool> file(
        QStringLiteral("InfosSysteme answer(s)"),
        [](const QString& programme) {
            return QStringLiteral("InfosSysteme: %1 started with no script").arg(programme);
        },
        [](const QString&) { return false; });
    return file;
}

FileScriptee<Impression::Demande, Impression::Choix>& impression()
{
    static FileScriptee<Impression::Demande, Impression::Choix> file(
        QStringLiteral("Impression answer(s)"),
        [](const Impression::Demande& d) {
            return d.genre == Impression::Demande::Pages
                       ? QStringLiteral("Impression: print dialog of %1 page(s) with no scripted "
                                        "answer")
                             .arg(d.pages)
                       : QStringLiteral("Impression: printer set-up with no scripted answer");
        },
        [](const Impression::Demande&) { return Impression::Choix{}; },
        [](const Impression::Demande& d) -> std::optional<Impression::Choix> {
            // A printed text is accepted without taking a queued answer; the set-up and print
            // dialogs take the next one.
            if (d.genre == Impression::Demande::Texte)
                return Impression::Choix{true};
            return std::nullopt;
        });
    return file;
}

void definirSortieImpression(const QString& cheminPdf)
{
    sortieImpression() = cheminPdf;
}

int nombreImpressions(Impression::Demande::Genre genre)
{
    int n = 0;
    // Every recorded request counts, including those answered by themselves or left unscripted.
    for (const Impression::Demande& d : impression().demandes())
        n += d.genre == genre ? 1 : 0;
    return n;
}

QStringList textesImprimes()
{
    QStringList textes;
    for (const Impression::Demande& d : impression().demandes())
        if (d.genre == Impression::Demande::Texte)
            textes << d.texte;
    return textes;
}

void installer()
{
    messages().effacer();
    // Only the message queue has its witness removed here; the other queues keep theirs.
    messages().definirTemoin({});
    saisies().effacer();
    dialogues().effacer();
    shell().effacer();
    infosSysteme().effacer();
    impression().effacer();
    sortieImpression().clear();
    // Each test starts with no printer chosen.
    if (!Impression::nomImprimante().isEmpty())
        Impression::choisirImprimante(QString());

    // The hooks call the accessors each time, so they reach the same static queues that the tests
    // fill.
    BoiteMessage::definirGestionnaire([](const MessageAffiche& m) { return messages().repondre(m); });
    BoiteSaisie::definirGestionnaire(
        [](const BoiteSaisie::Demande& d) { return saisies().repondre(d); });
    cDlgCom::definirGestionnaire([](const cDlgCom::Demande& d) { return dialogues().repondre(d); });
    Shell::definirGestionnaire([](const Shell::Appel& a) { return shell().repondre(a); });
    InfosSysteme::definirGestionnaire(
        [](const QString& programme) { return infosSysteme().repondre(programme); });
    // The printer hook goes through imprimer instead of the queue alone, so that an accepted
    // dialog is sent to the PDF file.
    Impression::definirGestionnaire(imprimer);
}

QStringList restes()
{
    QStringList liste;
    // Seams with nothing left are skipped. With 2 message answers and 1 shell result left, the
    // list is "2 BoiteMessage answer(s)", "1 Shell result(s)".
    const auto ajouter = [&liste](int n, const QString& nom) {
        if (n)
            liste << QStringLiteral("%1 %2").arg(n).arg(nom);
    };
    ajouter(messages().restantes(), messages().nom());
    ajouter(saisies().restantes(), saisies().nom());
    ajouter(dialogues().restantes(), dialogues().nom());
    ajouter(impression().restantes(), impression().nom());
    ajouter(shell().restantes(), shell().nom());
    ajouter(infosSysteme().restantes(), infosSysteme().nom());
    return liste;
}

} // namespace Scripts
