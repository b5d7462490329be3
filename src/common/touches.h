#pragma once
// Keys that every secondary window takes before its controls: F1 shows its help page,
// F2 the About window, Escape closes it.

#include <QString>
#include <functional>

class QWidget;

// `aide` and `fermer` run on F1 and Escape; F2 always opens the About window.
void InstallerTouches(QWidget* fenetre, std::function<void()> aide, std::function<void()> fermer);
// The usual case: F1 opens `pageAide`, Escape rejects the dialog.
class QDialog;
void InstallerTouches(QDialog* fenetre, const QString& pageAide);

// Shows the About window modally over `parent`. The About window sits above this layer:
// the start-up code hands over how to open it.
void AfficherApropos(QWidget* parent);
void DefinirFenetreApropos(std::function<void(QWidget*)> ouvrir);
