// SPDX-License-Identifier: GPL-3.0-or-later
#include "communes/frmimportcommunes.h"
#include "ui_frmimportcommunes.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSignalBlocker>
#include <QStringListModel>

namespace {

// Each département item stores its code under this role, apart from its displayed text, which
// ecrireComptes rewrites; suivreChoix reads the code back to build the set of chosen départements.
enum { RoleCode = Qt::UserRole };

// With the thousands separator: "34 637 communes".
QString nombre(qsizetype n)
{
    // Groups thousands with the French locale's separator, so 34637 is written as "34 637".
    return QLocale(QLocale::French, QLocale::France).toString(qint64(n));
}

// French agreement: 0 and 1 take the singular and 2 or more the plural, so (0, "ligne", "lignes")
// gives "0 ligne" and (3, …) gives "3 lignes"; the words are read as UTF-8 so accented literals
// come out right.
QString nombreDe(qsizetype n, const char* singulier, const char* pluriel)
{
    return QStringLiteral("%1 %2").arg(nombre(n), QString::fromUtf8(n > 1 ? pluriel : singulier));
}

} // namespace

// The register is read before remplirDepartements and the first suivreChoix, because the preview
// compares the list against m_registre; the read error is only shown once the dialog is fully
// built and connected.
frmImportCommunes::frmImportCommunes(Contexte& contexte, const ListeOfficielle& liste,
                                     const QString& fichier, const QString& communeCourante,
                                     QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmImportCommunes)
    , m_contexte(contexte)
    , m_liste(liste)
    , m_autreNom(new QStringListModel(this))
    , m_ecartees(new QStringListModel(this))
{
    ui->setupUi(this);
    CentrerAuPremierAffichage(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->lstAutreNom->setModel(m_autreNom);
    ui->lstEcartees->setModel(m_ecartees);
    ui->lblFichier->setText(QStringLiteral("Fichier: %1").arg(QDir::toNativeSeparators(fichier)));
    // Read in another code page, the names' accents are worth a look before the import.
    ui->lblCodage->setVisible(m_liste.codage() == ListeOfficielle::Codage::Windows1252);

    // When the read fails, m_registre stays empty, so the preview would count every commune as
    // new; m_registreLu keeps the import button disabled in that case, and importer returns early.
    const Lecture<QList<Commune>> registre = m_contexte.base.communes();
    m_registreLu = registre.reussie();
    if (m_registreLu)
        m_registre = registreDe(*registre);

    // Each discarded line becomes "Ligne N: reason", with N grouped by thousands.
    QStringList ecartees;
    ecartees.reserve(m_liste.ecartees().size());
    for (const LigneEcartee& l : m_liste.ecartees())
        ecartees << QStringLiteral("Ligne %1: %2").arg(nombre(l.ligne), l.raison);
    m_ecartees->setStringList(ecartees);
    // The heading agrees in number: one line gives "1 ligne du fichier est écartée:", three give
    // "3 lignes du fichier sont écartées:".
    ui->lblEcartees->setText(
        ecartees.isEmpty()
            ? QStringLiteral("Toutes les lignes du fichier peuvent être lues.")
            : QStringLiteral("%1 du fichier %2 écartée%3:")
                  .arg(nombreDe(ecartees.size(), "ligne", "lignes"),
                       QLatin1String(ecartees.size() > 1 ? "sont" : "est"),
                       QLatin1String(ecartees.size() > 1 ? "s" : "")));
    ui->lstEcartees->setVisible(!ecartees.isEmpty());

    // A blank commune number ticks nothing; otherwise its département comes from the list, or from
    // the number itself when the list lacks it.
    remplirDepartements(communeCourante.trimmed().isEmpty()
                            ? QString()
                            : m_liste.departementDe(communeCourante));

    // The result of an import speaks of the choice it was made for.
    const auto changerChoix = [this] {
        ui->lblResultat->clear();
        ui->barProgression->setValue(0);
        suivreChoix();
    };
    // itemChanged also fires for text changes, so ecrireComptes and cocherTout block the list's
    // signals to keep their own edits from reaching here.
    connect(ui->lstDepartements, &QListWidget::itemChanged, this, changerChoix);
    // The counts are rewritten first, because the delegated count appears in an item's text only
    // while the box is ticked.
    connect(ui->chkDeleguees, &QCheckBox::toggled, this, [this, changerChoix] {
        ecrireComptes();
        changerChoix();
    });
    // cocherTout blocks the list's signals, so a click leads to one recomputation instead of one
    // per département.
    connect(ui->cmdToutCocher, &QPushButton::clicked, this, [this, changerChoix] {
        cocherTout(true);
        changerChoix();
    });
    connect(ui->cmdToutDecocher, &QPushButton::clicked, this, [this, changerChoix] {
        cocherTout(false);
        changerChoix();
    });
    connect(ui->cmdImporter, &QPushButton::clicked, this, &frmImportCommunes::importer);
    connect(ui->cmdFermer, &QPushButton::clicked, this, &QDialog::reject);
    InstallerTouches(this, QStringLiteral("communes.htm"));

    suivreChoix();
    if (!m_registreLu)
        BoiteMessage::critique(this, QStringLiteral("Impossible de comparer la liste aux communes "
                                                    "enregistrées.\n") +
                                         registre.erreur());
}

frmImportCommunes::~frmImportCommunes() = default;

void frmImportCommunes::remplirDepartements(const QString& departementCoche)
{
    m_departements = m_liste.departements();
    // Blocked so that creating and ticking items does not run suivreChoix; the constructor runs it
    // once afterwards.
    const QSignalBlocker bloqueur(ui->lstDepartements);
    for (const DepartementOfficiel& d : m_departements) {
        auto* element = new QListWidgetItem(ui->lstDepartements);
        element->setData(RoleCode, d.code);
        element->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        element->setCheckState(d.code == departementCoche ? Qt::Checked : Qt::Unchecked);
    }
    ecrireComptes();
    // Scrolls to the ticked item so the département proposed at first is in view; the codes are
    // the keys of a map, so at most one item matches.
    for (int i = 0; i < ui->lstDepartements->count(); ++i)
        if (ui->lstDepartements->item(i)->checkState() == Qt::Checked)
            ui->lstDepartements->scrollToItem(ui->lstDepartements->item(i));
}

void frmImportCommunes::ecrireComptes()
{
    // Item i is paired with m_departements[i]; this relies on remplirDepartements creating the
    // items in the vector's order. Example text: "01 : 393 communes et 12 déléguées ou associées".
    const bool avecDeleguees = ui->chkDeleguees->isChecked();
    const QSignalBlocker bloqueur(ui->lstDepartements);
    for (int i = 0; i < m_departements.size(); ++i) {
        const DepartementOfficiel& d = m_departements[i];
        QString texte = QStringLiteral("%1 : %2").arg(d.code, nombreDe(d.communes, "commune", "communes"));
        if (avecDeleguees && d.deleguees > 0)
            texte += QStringLiteral(" et %1").arg(
                nombreDe(d.deleguees, "déléguée ou associée", "déléguées ou associées"));
        ui->lstDepartements->item(i)->setText(texte);
    }
}

void frmImportCommunes::cocherTout(bool coche)
{
    {
        // The inner scope releases the blocker before the viewport is asked to repaint.
        const QSignalBlocker bloqueur(ui->lstDepartements);
        for (int i = 0; i < ui->lstDepartements->count(); ++i)
            ui->lstDepartements->item(i)->setCheckState(coche ? Qt::Checked : Qt::Unchecked);
    }
    // The view is told once, as the model no longer speaks while its signals are blocked.
    ui->lstDepartements->viewport()->update();
}

void frmImportCommunes::suivreChoix()
{
    QSet<QString> choisis;
    for (int i = 0; i < ui->lstDepartements->count(); ++i) {
        const QListWidgetItem* element = ui->lstDepartements->item(i);
        if (element->checkState() == Qt::Checked)
            choisis.insert(element->data(RoleCode).toString());
    }
    // The preview is rebuilt from scratch on every change, using the same register and
    // delegated-commune choice that importer will rely on.
    m_apercu = preparerImport(m_liste.communes(), choisis, ui->chkDeleguees->isChecked(),
                              m_registre);

    const qsizetype ajouts = m_apercu.aAjouter.size();
    ui->lblAjouts->setText(ajouts == 0 ? QStringLiteral("Aucune commune à ajouter.")
                           : ajouts == 1
                               ? QStringLiteral("1 commune sera ajoutée.")
                               : QStringLiteral("%1 communes seront ajoutées.").arg(nombre(ajouts)));
    const int memeNom = m_apercu.memeNom;
    ui->lblMemeNom->setText(
        memeNom == 0 ? QStringLiteral("Aucune commune n'est déjà enregistrée sous le même nom.")
        : memeNom == 1
            ? QStringLiteral("1 commune est déjà enregistrée sous le même nom.")
            : QStringLiteral("%1 communes sont déjà enregistrées sous le même nom.")
                  .arg(nombre(memeNom)));
    const qsizetype autreNom = m_apercu.autreNom.size();
    ui->lblAutreNom->setText(
        autreNom == 0
            ? QStringLiteral("Aucune commune n'est enregistrée sous le même numéro avec un autre nom.")
        : autreNom == 1
            ? QStringLiteral("1 commune est enregistrée sous le même numéro avec un autre nom; "
                             "le nom enregistré est gardé:")
            : QStringLiteral("%1 communes sont enregistrées sous le même numéro avec un autre "
                             "nom; les noms enregistrés sont gardés:")
                  .arg(nombre(autreNom)));
    QStringList lignes;
    lignes.reserve(autreNom);
    for (const NomDifferent& n : m_apercu.autreNom)
        lignes << QStringLiteral("%1: « %2 » gardé (« %3 » dans la liste)")
                      .arg(n.numero, n.libelleRegistre, n.libelleFichier);
    m_autreNom->setStringList(lignes);
    ui->lstAutreNom->setVisible(autreNom > 0);

    // The text only covers one or more duplicates, because the label is hidden at zero.
    const int doublons = m_apercu.doublons;
    ui->lblDoublons->setText(
        doublons == 1
            ? QStringLiteral("1 commune porte le numéro d'une autre commune de la liste: elle "
                             "n'est pas ajoutée.")
            : QStringLiteral("%1 communes portent le numéro d'une autre commune de la liste: "
                             "elles ne sont pas ajoutées.")
                  .arg(nombre(doublons)));
    ui->lblDoublons->setVisible(doublons > 0);

    // The import needs both a register to compare against and at least one new commune.
    ui->cmdImporter->setEnabled(m_registreLu && ajouts > 0);
}

void frmImportCommunes::importer()
{
    // Repeats the condition that enables the button.
    if (!m_registreLu || m_apercu.aAjouter.isEmpty())
        return;
    // Only the number and the name are carried over; the other fields of Commune keep their
    // defaults.
    QList<Commune> communes;
    communes.reserve(m_apercu.aAjouter.size());
    for (const CommuneOfficielle& c : m_apercu.aAjouter) {
        Commune commune;
        commune.numero = c.numero;
        commune.libelle = c.libelle;
        communes << commune;
    }

    ui->lblResultat->clear();
    ui->barProgression->setRange(0, int(communes.size()));
    ui->barProgression->setValue(0);
    // Every control that changes the choice or closes the dialog is disabled for the whole write,
    // then enabled again whether or not it succeeds.
    const QList<QWidget*> choix = {ui->lstDepartements, ui->cmdToutCocher, ui->cmdToutDecocher,
                                   ui->chkDeleguees, ui->cmdImporter, ui->cmdFermer};
    for (QWidget* w : choix)
        w->setEnabled(false);
    QElapsedTimer depuis;
    depuis.start();
    const Ecriture<QList<Commune>> ecriture =
        m_contexte.base.ajouterCommunes(communes, [this, &depuis](qsizetype fait, qsizetype) {
            ui->barProgression->setValue(int(fait));
            // The bar is drawn again now and then, the user's input waiting till the end.
            if (depuis.elapsed() >= 50) {
                depuis.restart();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        });
    for (QWidget* w : choix)
        w->setEnabled(true);

    // On failure m_registre is left unchanged and the preview is recomputed from it.
    if (!ecriture.estReussie()) {
        ui->barProgression->setValue(0);
        BoiteMessage::critique(this, QStringLiteral("Impossible d'importer les communes.\n") +
                                         ecriture.erreur());
        suivreChoix();
        return;
    }
    // The written communes go into m_registre under upper-cased numbers, like the keys from
    // registreDe, so the next preview counts them as already held.
    for (const Commune& c : *ecriture) {
        m_registre.insert(c.numero.toUpper(), c.libelle);
        emit communeAjoutee(c.numero, c.libelle);
    }
    // Counts what the write returned, not what was sent.
    const qsizetype ajoutees = ecriture->size();
    ui->lblResultat->setText(ajoutees == 0   ? QStringLiteral("Aucune commune n'a été ajoutée.")
                             : ajoutees == 1 ? QStringLiteral("1 commune a été ajoutée.")
                                             : QStringLiteral("%1 communes ont été ajoutées.")
                                                   .arg(nombre(ajoutees)));
    // Recomputed so that the communes just added are no longer offered and the button is disabled
    // if nothing remains.
    suivreChoix();
    ui->cmdFermer->setFocus();
}
