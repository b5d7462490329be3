// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scripted side of the desktop seams. Each seam has one hook; the support installs on
// every hook a queue the test fills with the next answers, which also records what was
// asked (a message's text, icon, buttons and default; a dialog's title, filters and
// folder; a command line). A request with no answer left fails the running test at once
// and gets a cancel; an answer left over fails the test at Soutien::finTest.

#include "platform/dlgcom.h"
#include "platform/impression.h"
#include "platform/messages.h"
#include "platform/saisie.h"
#include "platform/shell.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace Soutien {
// Reports a request no test scripted (the running test fails, unless a test catches the
// reports itself through Soutien::definirSignalement).
void signalerNonScripte(const QString& message);
} // namespace Soutien

template<typename DemandeT, typename ReponseT>
class FileScriptee
{
public:
    // The sentence that names an unscripted request; the cancel it then gets.
    using Description = std::function<QString(const DemandeT&)>;
    using Refus = std::function<ReponseT(const DemandeT&)>;
    // A request that takes no scripted answer (a message with OK alone) gets this one.
    using Automatique = std::function<std::optional<ReponseT>(const DemandeT&)>;

    FileScriptee(QString nom, Description decrire, Refus refus, Automatique automatique = {})
        : m_nom(std::move(nom)), m_decrire(std::move(decrire)), m_refus(std::move(refus)),
          m_automatique(std::move(automatique))
    {
    }

    // The next answer, after those already scripted.
    void ajouter(ReponseT reponse) { m_reponses.append(std::move(reponse)); }

    // What was asked, in order; the last request (a blank one when none was made).
    const QList<DemandeT>& demandes() const { return m_demandes; }
    DemandeT derniere() const { return m_demandes.isEmpty() ? DemandeT{} : m_demandes.last(); }
    int nombre() const { return int(m_demandes.size()); }

    // Answers not taken yet, and the seam's name for the report of those left over.
    int restantes() const { return int(m_reponses.size()); }
    const QString& nom() const { return m_nom; }

    // Empties both the answers and the record.
    void effacer()
    {
        m_reponses.clear();
        m_demandes.clear();
    }

    // Runs at each request, once it is recorded, so that a test can look at the screen as
    // the user sees it then (an empty function removes it).
    void definirTemoin(std::function<void(const DemandeT&)> temoin) { m_temoin = std::move(temoin); }

    // The seam's hook.
    ReponseT repondre(const DemandeT& demande)
    {
        m_demandes.append(demande);
        if (m_temoin)
            m_temoin(demande);
        if (m_automatique)
            if (std::optional<ReponseT> reponse = m_automatique(demande))
                return *reponse;
        if (!m_reponses.isEmpty())
            return m_reponses.takeFirst();
        Soutien::signalerNonScripte(m_decrire(demande));
        return m_refus(demande);
    }

private:
    QString m_nom;
    Description m_decrire;
    Refus m_refus;
    Automatique m_automatique;
    QList<ReponseT> m_reponses;
    QList<DemandeT> m_demandes;
    std::function<void(const DemandeT&)> m_temoin;
};

namespace Scripts {

// Message boxes: a question takes the next answer; a message with OK alone takes none.
// Unscripted, a question answers Cancel when it offers it, else No.
FileScriptee<MessageAffiche, Reponse>& messages();
// The input box: the text typed, no value for a cancel.
FileScriptee<BoiteSaisie::Demande, std::optional<QString>>& saisies();
// File and folder dialogs: the path chosen, empty for a cancel, and the filter shown when
// it was chosen ({path, 2}: the third of Demande::filtres; a path alone: the one offered).
FileScriptee<cDlgCom::Demande, cDlgCom::Choix>& dialogues();
// Opening and printing with the user's application; unscripted, a failure.
FileScriptee<Shell::Appel, ResultatShell>& shell();
// The system information program (its full path): whether it started.
FileScriptee<QString, bool>& infosSysteme();
// The printer: the set-up dialog and the print dialog take the next answer; a printed text
// takes none and is printed. An accepted print dialog sends the pages to the PDF file of
// definirSortieImpression (without one the request fails the test).
FileScriptee<Impression::Demande, Impression::Choix>& impression();
void definirSortieImpression(const QString& cheminPdf);
// Requests of one kind made to the printer, and the texts printed.
int nombreImpressions(Impression::Demande::Genre genre);
QStringList textesImprimes();

// Every queue and record emptied, every hook given its queue.
void installer();
// The answers left over, one phrase per seam ("2 BoiteMessage answer(s)"); empty when none.
QStringList restes();

} // namespace Scripts
