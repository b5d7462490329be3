// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dlgcom.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// OFN_OVERWRITEPROMPT: the Save As dialog asks before replacing a file.
constexpr quint32 OfnOverwritePrompt = 0x2;

cDlgCom::Gestionnaire& gestionnaireCourant()
{
    static cDlgCom::Gestionnaire gestionnaire;
    return gestionnaire;
}

// "Texte|*.txt|Tous|*.*" -> "Texte (*.txt)", "Tous (*.*)". Several patterns of one pair
// ("*.htm;*.html") become Qt's space-separated list. A description that already ends with
// its pattern in parentheses ("Tous(*.*)") is kept as it is, since Qt reads the last
// parenthesised group as the patterns.
QStringList filtresQt(const QString& filtre)
{
    const QStringList morceaux = filtre.split(QLatin1Char('|'));
    QStringList resultat;
    for (qsizetype i = 0; i + 1 < morceaux.size(); i += 2) {
        const QString description = morceaux.at(i).trimmed();
        const QString motif = morceaux.at(i + 1).trimmed();
        QStringList motifs = motif.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& m : motifs)
            m = m.trimmed();
        const QString motifsQt = motifs.join(QLatin1Char(' '));
        if (description.endsWith(QLatin1Char('(') + motif + QLatin1Char(')')) &&
            motifsQt == motif)
            resultat.append(description);
        else
            resultat.append(description + QStringLiteral(" (") + motifsQt + QLatin1Char(')'));
    }
    // A lone description without its pattern: all files.
    if (morceaux.size() % 2 == 1 && !morceaux.last().trimmed().isEmpty())
        resultat.append(morceaux.last().trimmed() + QStringLiteral(" (*)"));
    return resultat;
}

// The file dialog. In a save, the default suffix follows the filter chosen, and a name
// that Qt leaves without an extension ("relevé 12.03") takes the filter's before the
// dialog checks whether it would replace a file.
class DialogueFichier : public QFileDialog
{
public:
    DialogueFichier(QWidget* parent, QString extensionDefaut)
        : QFileDialog(parent)
        , m_extensionDefaut(std::move(extensionDefaut))
    {
        connect(this, &QFileDialog::filterSelected, this, &DialogueFichier::suivreFiltre);
    }

    void suivreFiltre(const QString& filtre)
    {
        if (acceptMode() != AcceptSave)
            return;
        const QStringList extensions = cDlgCom::extensionsFiltre(filtre);
        const QString extension = extensions.value(0);
        setDefaultSuffix(extension.isEmpty() || extension == QLatin1String("*") ? m_extensionDefaut
                                                                              : extension);
    }

protected:
    void accept() override
    {
        const QStringList choisis = acceptMode() == AcceptSave ? selectedFiles() : QStringList();
        if (choisis.size() == 1 && !QFileInfo(choisis.constFirst()).isDir()) {
            const QString complet = cDlgCom::nomAvecExtension(
                choisis.constFirst(), nameFilters(), int(nameFilters().indexOf(selectedNameFilter())),
                m_extensionDefaut);
            if (complet != choisis.constFirst())
                selectFile(complet);
        }
        QFileDialog::accept();
    }

private:
    QString m_extensionDefaut;
};

} // namespace

QStringList cDlgCom::extensionsFiltre(const QString& filtre)
{
    // Qt reads the patterns in the last parentheses, or the whole text without any.
    QString motifs = filtre.trimmed();
    const qsizetype ouvrante = motifs.lastIndexOf(QLatin1Char('('));
    if (motifs.endsWith(QLatin1Char(')')) && ouvrante >= 0)
        motifs = motifs.mid(ouvrante + 1, motifs.size() - ouvrante - 2);
    QStringList extensions;
    for (const QString& motif :
         motifs.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts)) {
        if (motif == QLatin1String("*") || motif == QLatin1String("*.*")) {
            extensions << QStringLiteral("*");
        } else if (motif.startsWith(QLatin1String("*.")) && motif.size() > 2 &&
                   !motif.mid(2).contains(QRegularExpression(QStringLiteral("[*?\\[]")))) {
            extensions << motif.mid(2);
        }
    }
    return extensions;
}

QString cDlgCom::nomAvecExtension(const QString& chemin, const QStringList& filtres, int filtre,
                                  const QString& extensionDefaut)
{
    if (chemin.isEmpty())
        return chemin;
    const QFileInfo info(chemin);
    QString suffixe = info.fileName().contains(QLatin1Char('.')) ? info.suffix() : QString();
    // What follows the last dot of "relevé 12.03" or "rapport v1.2" is no extension: an
    // extension holds a letter.
    if (!std::any_of(suffixe.cbegin(), suffixe.cend(), [](QChar c) { return c.isLetter(); }))
        suffixe.clear();
    if (!suffixe.isEmpty())
        return chemin;
    const QStringList choisies = extensionsFiltre(filtres.value(filtre));
    QString extension;
    for (const QString& e : choisies) {
        if (e != QLatin1String("*")) {
            extension = e;
            break;
        }
    }
    if (extension.isEmpty())
        extension = extensionDefaut;
    if (extension.isEmpty())
        return chemin;
    // "rapport." is "rapport" with a dot that names nothing.
    QString nom = chemin;
    if (nom.endsWith(QLatin1Char('.')))
        nom.chop(1);
    return nom + QLatin1Char('.') + extension;
}

bool cDlgCom::ShowOpen()
{
    return ShowFileDialog(true);
}

bool cDlgCom::ShowSave()
{
    return ShowFileDialog(false);
}

bool cDlgCom::ShowFileDialog(bool ouvrir)
{
    if (m_filter.isEmpty())
        m_filter = QStringLiteral("Tous(*.*)|*.*");
    if (m_filterIndex == 0)
        m_filterIndex = 1;

    Demande demande;
    demande.genre = ouvrir ? Demande::Ouvrir : Demande::Enregistrer;
    demande.titre = m_dialogTitle;
    demande.filtres = filtresQt(m_filter);
    demande.filtreChoisi = m_filterIndex - 1;
    demande.dossierInitial = m_initDir;
    demande.nomPropose = m_fileName;
    demande.extensionDefaut = m_defaultEx;
    demande.flags = m_flags & MasqueFlags;

    QString chemin;
    int filtre = -1;
    if (gestionnaireCourant()) {
        const Choix choix = gestionnaireCourant()(demande);
        chemin = choix.chemin;
        filtre = choix.filtre;
    } else {
        DialogueFichier dialogue(m_parent, demande.extensionDefaut);
        // An empty title leaves the dialog's own caption ("Ouvrir", "Enregistrer sous").
        dialogue.setAcceptMode(ouvrir ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        if (!demande.titre.isEmpty())
            dialogue.setWindowTitle(demande.titre);
        dialogue.setFileMode(ouvrir ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!ouvrir && !(demande.flags & OfnOverwritePrompt))
            dialogue.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialogue.setNameFilters(demande.filtres);
        if (demande.filtreChoisi >= 0 && demande.filtreChoisi < demande.filtres.size())
            dialogue.selectNameFilter(demande.filtres.at(demande.filtreChoisi));
        if (!demande.dossierInitial.isEmpty())
            dialogue.setDirectory(demande.dossierInitial);
        if (!demande.extensionDefaut.isEmpty())
            dialogue.setDefaultSuffix(demande.extensionDefaut);
        if (!ouvrir && demande.filtreChoisi >= 0 && demande.filtreChoisi < demande.filtres.size())
            dialogue.suivreFiltre(demande.filtres.at(demande.filtreChoisi));
        if (!demande.nomPropose.isEmpty())
            dialogue.selectFile(demande.nomPropose);
        if (dialogue.exec() == QDialog::Accepted && !dialogue.selectedFiles().isEmpty()) {
            chemin = dialogue.selectedFiles().constFirst();
            filtre = int(demande.filtres.indexOf(dialogue.selectedNameFilter()));
        }
    }
    if (filtre < 0 || filtre >= demande.filtres.size())
        filtre = demande.filtreChoisi;

    if (chemin.isEmpty()) {
        m_fileName.clear();
        m_fileTitle.clear();
        m_flags = 0;
        return false;
    }
    // The type chosen is the type written: a name without the extension of a filter takes
    // the chosen filter's (the dialog has already added it unless it is not Qt's own).
    if (!ouvrir)
        chemin = nomAvecExtension(chemin, demande.filtres, filtre, demande.extensionDefaut);
    m_filterIndex = filtre + 1;
    m_fileName = QDir::toNativeSeparators(chemin);
    m_fileTitle = QFileInfo(chemin).fileName();
    // The folder is the path less the file name and its separator: "" for a file at the
    // root, as "C:" for a file at the root of a drive.
    m_folder = m_fileName.left(qMax<qsizetype>(0, m_fileName.size() - m_fileTitle.size() - 1));
    // The Qt dialog hands back no option bits: Flags keeps the bits passed, masked.
    m_flags = demande.flags;
    return true;
}

bool cDlgCom::ShowOpenFolder()
{
    Demande demande;
    demande.genre = Demande::Dossier;
    demande.titre = m_dialogTitle;
    QString dossier;
    if (gestionnaireCourant()) {
        dossier = gestionnaireCourant()(demande).chemin;
    } else {
        const auto navigateur = navigateurDossiers(m_parent, m_dialogTitle);
        if (navigateur->exec() == QDialog::Accepted)
            dossier = navigateur->property("dossier").toString();
    }
    if (dossier.isEmpty())
        return false;
    // As the system gives it: the root ends with a separator, any other folder has none.
    m_folder = QDir::toNativeSeparators(dossier);
    return true;
}

std::unique_ptr<QDialog> cDlgCom::navigateurDossiers(QWidget* parent, const QString& instruction)
{
    // The instruction is often a long sentence: a caption would cut it, so it stands whole
    // above the tree, as the folder browser of other desktops shows it.
    auto fenetre = std::make_unique<QDialog>(parent);
    fenetre->setWindowTitle(QStringLiteral("Rechercher un dossier"));
    fenetre->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* disposition = new QVBoxLayout(fenetre.get());

    auto* texte = new QLabel(instruction, fenetre.get());
    texte->setObjectName(QStringLiteral("lblInstruction"));
    texte->setTextFormat(Qt::PlainText);
    texte->setWordWrap(true);
    texte->setVisible(!instruction.isEmpty());
    disposition->addWidget(texte);

    auto* arbre = new QFileDialog(fenetre.get());
    arbre->setObjectName(QStringLiteral("dlgDossiers"));
    arbre->setWindowFlags(Qt::Widget);
    arbre->setOption(QFileDialog::DontUseNativeDialog, true);
    arbre->setOption(QFileDialog::ShowDirsOnly, true);
    arbre->setFileMode(QFileDialog::Directory);
    // From the user's own folder, not from wherever the program was started.
    arbre->setDirectory(QDir::homePath());
    arbre->setSizeGripEnabled(false);
    disposition->addWidget(arbre, 1);
    texte->setBuddy(arbre);

    QDialog* exterieur = fenetre.get();
    QObject::connect(arbre, &QFileDialog::finished, exterieur, [exterieur, arbre](int resultat) {
        const QStringList choix = arbre->selectedFiles();
        exterieur->setProperty("dossier", choix.isEmpty() ? QString() : choix.constFirst());
        exterieur->done(resultat);
    });
    fenetre->resize(fenetre->sizeHint().expandedTo(QSize(560, 420)));
    return fenetre;
}

void cDlgCom::definirGestionnaire(Gestionnaire gestionnaire)
{
    gestionnaireCourant() = std::move(gestionnaire);
}
