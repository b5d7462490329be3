// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/frmsauvegardes.h"
#include "ui_frmsauvegardes.h"

#include "common/contexte.h"
#include "common/partage.h"
#include "common/touches.h"
#include "platform/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>

namespace
{
const QString PageAide = QStringLiteral("journal.htm");

// The count comes first and the plural form is used only when n is above 1, so 0 and 1 take the
// singular: pluriel(0, "plan", "plans") gives "0 plan", and pluriel(3, "plan", "plans") gives "3
// plans".
QString pluriel(qint64 n, const QString& singulier, const QString& plusieurs)
{
    return QStringLiteral("%1 %2").arg(n).arg(n > 1 ? plusieurs : singulier);
}
} // namespace

frmSauvegardes::frmSauvegardes(Contexte& contexte, QString secours, QString verificateur,
                               QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::frmSauvegardes)
    , m_contexte(contexte)
    , m_secours(std::move(secours))
    , m_verificateur(std::move(verificateur))
{
    ui->setupUi(this);
    ui->lstCopies->setColumnCount(5);
    ui->lstCopies->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Copie"),
                                              QStringLiteral("Taille"), QStringLiteral("Plans"),
                                              QStringLiteral("Anomalies")});
    ui->lstCopies->verticalHeader()->hide();
    ui->lstCopies->horizontalHeader()->setStretchLastSection(true);
    connect(ui->cmdRestaurer, &QPushButton::clicked, this, &frmSauvegardes::restaurer);
    connect(ui->cmdFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cmdAide, &QPushButton::clicked, this, [this] { AfficherAide(this, PageAide); });
    InstallerTouches(this, PageAide);
    CentrerAuPremierAffichage(this);
    // The table is filled before the constructor returns, so copies() already holds the list once
    // the window exists.
    remplir();
}

frmSauvegardes::~frmSauvegardes() = default;

QString frmSauvegardes::decrire(const CopieBase& copie, const std::optional<ContenuBase>& contenu)
{
    QString texte = QStringLiteral("du %1 à %2")
                        .arg(copie.quand.toString(QStringLiteral("dd/MM/yyyy")),
                             copie.quand.toString(QStringLiteral("HH:mm")));
    // The counts in parentheses are added only when the copy could be read; for an unreadable copy
    // the phrase ends with the time.
    if (contenu)
        texte += QStringLiteral(" (%1, %2)")
                     .arg(pluriel(contenu->plans, QStringLiteral("plan"), QStringLiteral("plans")),
                          pluriel(contenu->anomalies, QStringLiteral("anomalie"),
                                  QStringLiteral("anomalies")));
    return texte;
}

void frmSauvegardes::remplir()
{
    const QString base = m_contexte.config.cheminBase;
    const bool serveur = BaseDonnees::estServeur(base);
    // A server database gets an empty list here, so the table stays empty and the restore button
    // is disabled below.
    m_copies = serveur ? QList<CopieBase>() : Sauvegardes::copies(base, m_secours);
    // m_contenus is rebuilt in step with m_copies: entry i of each describes the same copy, and
    // restaurer reads both by the selected row.
    m_contenus.clear();
    ui->lstCopies->setRowCount(int(m_copies.size()));
    const QLocale francais(QLocale::French, QLocale::France);
    for (int i = 0; i < m_copies.size(); ++i) {
        const CopieBase& c = m_copies.at(i);
        // Each copy file is opened to count its plans and anomalies; a failed read stores nullopt
        // and shows "illisible" in both count columns.
        const Lecture<ContenuBase> contenu = Sauvegardes::compter(c.chemin);
        m_contenus << (contenu.reussie() ? std::optional(contenu.valeur()) : std::nullopt);
        const QStringList cellules = {
            c.quand.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
            c.quotidienne ? QStringLiteral("du jour") : QStringLiteral("avant restauration"),
            francais.formattedDataSize(c.taille),
            contenu.reussie() ? QString::number(contenu->plans) : QStringLiteral("illisible"),
            contenu.reussie() ? QString::number(contenu->anomalies) : QStringLiteral("illisible"),
        };
        for (int colonne = 0; colonne < cellules.size(); ++colonne) {
            auto* cellule = new QTableWidgetItem(cellules.at(colonne));
            cellule->setToolTip(QDir::toNativeSeparators(c.chemin));
            ui->lstCopies->setItem(i, colonne, cellule);
        }
    }
    ui->lstCopies->resizeColumnsToContents();
    if (serveur)
        ui->lblBase->setText(QStringLiteral("La base %1 est sur un serveur: ses copies sont faites "
                                            "par l'administrateur du serveur (pg_dump).")
                                 .arg(BaseDonnees::nomAffichable(base)));
    else if (m_copies.isEmpty())
        ui->lblBase->setText(QStringLiteral("Aucune copie de la base %1 n'a encore été faite.")
                                 .arg(QDir::toNativeSeparators(base)));
    else
        ui->lblBase->setText(QStringLiteral("Copies de la base %1, la plus récente en premier:")
                                 .arg(QDir::toNativeSeparators(base)));
    // Selecting the first row gives restaurer a current row without a click.
    if (!m_copies.isEmpty())
        ui->lstCopies->selectRow(0);
    ui->cmdRestaurer->setEnabled(!m_copies.isEmpty());
}

void frmSauvegardes::restaurer()
{
    const int ligne = ui->lstCopies->currentRow();
    // currentRow() is -1 when no row is selected; the upper bound also guards against a table that
    // has fallen out of step with m_copies.
    if (ligne < 0 || ligne >= m_copies.size())
        return;
    // This is taken by value because remplir() at the end replaces m_copies.
    const CopieBase copie = m_copies.at(ligne);
    const QString base = m_contexte.config.cheminBase;
    const QString question =
        QStringLiteral("Restaurer la copie %1 ?\n\nLes plans et les anomalies enregistrés depuis "
                       "cette copie ne seront plus dans la base. La base actuelle sera d'abord "
                       "gardée comme copie de sauvegarde.")
            .arg(decrire(copie, m_contenus.value(ligne)));
    // Non is the default answer, so anything but an explicit Oui leaves the database untouched.
    if (BoiteMessage::question(this, question, Reponse::Non) != Reponse::Oui)
        return;
    // The database is closed before its file is replaced, and it is reopened whatever the restore
    // gave, so the context holds an open base even after a failure.
    m_contexte.base.fermer();
    const Ecriture<QString> restauree =
        Sauvegardes::restaurer(base, copie.chemin, m_secours, m_verificateur);
    const Ecriture<> rouverte = m_contexte.base.ouvrir(base);
    // A failed restore shows its error; a successful one may still carry a notice, shown the same
    // way. A failed reopen is reported separately.
    if (!restauree)
        BoiteMessage::exclamation(this, restauree.erreur());
    else if (!restauree.avis().isEmpty())
        BoiteMessage::exclamation(this, restauree.avis());
    if (!rouverte)
        BoiteMessage::exclamation(this, rouverte.erreur());
    // On success, valeur() is the path where the previous database was kept, and baseRestauree
    // tells the other windows to read their data again.
    if (restauree) {
        BoiteMessage::information(
            this, QStringLiteral("La copie %1 a été restaurée.\nLa base d'avant est gardée dans "
                                 "le fichier %2.")
                      .arg(decrire(copie, m_contenus.value(ligne)),
                           QDir::toNativeSeparators(restauree.valeur())));
        emit baseRestauree();
    }
    // The list is read again after every attempt, so the table matches the copies on disk after
    // the restore.
    remplir();
}
