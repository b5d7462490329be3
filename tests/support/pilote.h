// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Driving a window through its real controls, found by object name. A control missing
// from the form stops the test run with its name: the form and the test disagree.

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace Soutien {

// The control named `nom` of type T (a widget, or an action or any object of the window).
template<typename T = QWidget>
T* controle(const QObject* fenetre, const QString& nom)
{
    T* c = fenetre->findChild<T*>(nom);
    if (!c)
        qFatal("no control %s of type %s in %s", qPrintable(nom),
               T::staticMetaObject.className(), fenetre->metaObject()->className());
    return c;
}

inline QLineEdit* champ(const QObject* fenetre, const QString& nom)
{
    return controle<QLineEdit>(fenetre, nom);
}

inline QPushButton* bouton(const QObject* fenetre, const QString& nom)
{
    return controle<QPushButton>(fenetre, nom);
}

// A click with the mouse, as the user does: a disabled or hidden button does nothing.
inline void cliquer(const QObject* fenetre, const QString& nom)
{
    QPushButton* b = bouton(fenetre, nom);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the field's text by typing it, key by key.
inline void taper(const QObject* fenetre, const QString& nom, const QString& texte)
{
    QLineEdit* c = champ(fenetre, nom);
    c->clear();
    QTest::keyClicks(c, texte);
}

} // namespace Soutien
