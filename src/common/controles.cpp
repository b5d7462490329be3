// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/controles.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

class AidesAuSurvol : public QObject
{
public:
    AidesAuSurvol(QWidget* fenetre, QLabel* ligne, const QString& aideGenerale)
        : QObject(fenetre)
        , m_ligne(ligne)
        , m_aideGenerale(aideGenerale)
    {
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        const QEvent::Type genre = evenement->type();
        if (genre != QEvent::Enter && genre != QEvent::MouseMove)
            return false;
        const auto* controle = qobject_cast<QWidget*>(objet);
        const QString aide = controle ? controle->statusTip() : QString();
        // A mouse move over a control is the control's business, not the surface's.
        if (!aide.isEmpty() && (genre == QEvent::Enter || aide == m_aideGenerale))
            m_ligne->setText(aide);
        return false;
    }

private:
    QLabel* m_ligne;
    QString m_aideGenerale;
};

} // namespace

void InstallerAidesAuSurvol(QWidget* fenetre, QLabel* ligne, const QString& aideGenerale,
                            const QList<QWidget*>& surfaces)
{
    for (QWidget* surface : surfaces)
        surface->setMouseTracking(true);
    auto* filtre = new AidesAuSurvol(fenetre, ligne, aideGenerale);
    fenetre->installEventFilter(filtre);
    for (QWidget* enfant : fenetre->findChildren<QWidget*>())
        enfant->installEventFilter(filtre);
}

void MajusculesALaSaisie(QLineEdit* champ)
{
    QObject::connect(champ, &QLineEdit::textEdited, champ, [champ](const QString& texte) {
        const QString majuscules = texte.toUpper();
        if (majuscules == texte)
            return;
        // The cursor stays after the upper-cased text that stood before it, so the next
        // letters land in order.
        const int curseur = int(texte.left(champ->cursorPosition()).toUpper().size());
        champ->setText(majuscules);
        champ->setCursorPosition(curseur);
    });
}

void AspectVerrouille(QLineEdit* champ)
{
    QPalette palette = champ->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    champ->setPalette(palette);
}

namespace {

// The text of an action without its access key: "&&" stays a plain "&".
QString sansTouche(const QString& texte)
{
    QString net;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        if (texte.at(i) == QLatin1Char('&') && i + 1 < texte.size())
            ++i;
        net += texte.at(i);
    }
    return net;
}

class ActivationSuivie : public QObject
{
public:
    ActivationSuivie(QWidget* controle, QAction* action)
        : QObject(controle)
        , m_action(action)
        , m_texte(action->text())
    {
        suivre(controle->isEnabled());
    }

    // A disabled menu of the menu bar still claims its access key, and a button of the
    // window with the same key would then only take the focus: disabled, it gives the key
    // up.
    void suivre(bool actif)
    {
        m_action->setEnabled(actif);
        m_action->setText(actif ? m_texte : sansTouche(m_texte));
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::EnabledChange)
            suivre(static_cast<QWidget*>(objet)->isEnabled());
        return false;
    }

private:
    QAction* m_action;
    QString m_texte;
};

} // namespace

void SuivreActivation(QWidget* controle, QAction* action)
{
    controle->installEventFilter(new ActivationSuivie(controle, action));
}
