// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/choixcommune.h"

#include "app/verification.h"
#include "data/basedonnees.h"
#include "platform/messages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

ChoixCommune::ChoixCommune(BaseDonnees& base, QComboBox* liste, QLineEdit* numero,
                           QPushButton* chercher, QWidget* fenetre)
    : m_base(base)
    , m_liste(liste)
    , m_numero(numero)
    , m_fenetre(fenetre)
{
    // With all the communes of France the list opens at once: a list of ten names under
    // the box (the form's style) rather than a pop-up measuring every name, all the names
    // the height of the first.
    if (auto* vue = qobject_cast<QListView*>(m_liste->view()))
        vue->setUniformItemSizes(true);
    connect(m_liste, &QComboBox::currentIndexChanged, this, &ChoixCommune::nomChoisi);
    connect(chercher, &QPushButton::clicked, this, &ChoixCommune::chercherNumero);
    connect(m_numero, &QLineEdit::returnPressed, this, &ChoixCommune::chercherNumero);
}

QWidget* ChoixCommune::parentMessages() const
{
    // During the loading the window is not shown yet.
    return m_fenetre->isVisible() ? m_fenetre : nullptr;
}

void ChoixCommune::remplir()
{
    const Lecture<QList<Commune>> communes = m_base.communes();
    if (communes.estEchec())
        BoiteMessage::critique(nullptr, communes.erreur());
    {
        const QSignalBlocker bloqueur(m_liste);
        // In one call: tens of thousands of names are added at once.
        QStringList noms;
        noms.reserve(communes->size());
        for (const Commune& commune : communes.valeur())
            if (!commune.libelle.trimmed().isEmpty())
                noms << commune.libelle;
        m_liste->addItems(noms);
        m_liste->setCurrentIndex(-1);
    }
    // Long names show whole in the open list, which may be wider than the box.
    int largeur = 0;
    for (int i = 0; i < m_liste->count(); ++i)
        largeur = qMax(largeur, m_liste->fontMetrics().horizontalAdvance(m_liste->itemText(i)));
    m_liste->view()->setMinimumWidth(largeur + 30);
}

void ChoixCommune::nomChoisi()
{
    if (m_liste->currentIndex() < 0) {
        m_numero->clear();
        return;
    }
    const Lecture<Commune> commune = m_base.communeParLibelle(m_liste->currentText().trimmed());
    // The number must be the chosen name's: a name with no row, or a read that failed,
    // leaves no number behind, so that nothing is stored under another commune.
    if (commune.estTrouve() && !commune->numero.trimmed().isEmpty())
        m_numero->setText(commune->numero);
    else
        m_numero->clear();
    if (commune.estEchec())
        BoiteMessage::critique(m_fenetre, commune.erreur());
    emit choisie();
}

void ChoixCommune::chercherNumero()
{
    const QString numero = m_numero->text().trimmed();
    if (!Verification::numeroCommuneAcceptable(numero)) {
        BoiteMessage::information(
            parentMessages(),
            QStringLiteral("Saisissez un numéro de commune valide: département + insee."));
        m_numero->selectAll();
        m_numero->setFocus();
        return;
    }
    const Lecture<Commune> commune = m_base.communeParNumero(numero);
    if (commune.estEchec()) {
        BoiteMessage::critique(parentMessages(), commune.erreur());
        return;
    }
    if (!commune.estTrouve() || commune->libelle.trimmed().isEmpty())
        return;
    const int index = m_liste->findText(commune->libelle, Qt::MatchExactly);
    if (index < 0)
        return;
    {
        const QSignalBlocker bloqueur(m_liste);
        m_liste->setCurrentIndex(index);
    }
    nomChoisi();
}

void ChoixCommune::ajouter(const QString& libelle)
{
    // A blank name is not listed, as at loading.
    if (libelle.trimmed().isEmpty())
        return;
    const QSignalBlocker bloqueur(m_liste);
    const int choix = m_liste->currentIndex();
    m_liste->addItem(libelle);
    // An empty list takes its first name as current; the user has chosen nothing yet.
    m_liste->setCurrentIndex(choix);
    // A long name shows whole in the open list, as at loading.
    const int largeur = m_liste->fontMetrics().horizontalAdvance(libelle) + 30;
    if (largeur > m_liste->view()->minimumWidth())
        m_liste->view()->setMinimumWidth(largeur);
}

void ChoixCommune::retirer(const QString& libelle)
{
    int index = -1;
    for (int i = 0; i < m_liste->count() && index < 0; ++i)
        if (m_liste->itemText(i).compare(libelle, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return;
    {
        const QSignalBlocker bloqueur(m_liste);
        m_liste->removeItem(index);
        m_liste->setCurrentIndex(m_liste->count() > 0 ? 0 : -1);
    }
    // As if the user had chosen: the number follows the first name, or is emptied.
    nomChoisi();
}

std::pair<QString, QString> ChoixCommune::commune() const
{
    if (m_liste->currentIndex() < 0)
        return {};
    return {m_numero->text(), m_liste->currentText()};
}
