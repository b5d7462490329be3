#include "app/verification.h"

#include "settings/fichierini.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace Verification {

QDate lireDate(const QString& texte)
{
    static const QRegularExpression forme(
        QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4}|\\d{2})\\s*$"));
    const QRegularExpressionMatch m = forme.match(texte);
    if (!m.hasMatch())
        return {};
    int annee = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        annee += annee < 30 ? 2000 : 1900;
    const QDate date(annee, m.captured(2).toInt(), m.captured(1).toInt());
    return date.isValid() ? date : QDate();
}

EtatDate verifierDate(const QString& texte)
{
    if (texte.isEmpty())
        return EtatDate::Vide;
    if (!lireDate(texte).isValid())
        return EtatDate::Invalide;
    if (texte.size() != 10)
        return EtatDate::Longueur;
    for (int i = 0; i < 10; ++i) {
        const QChar c = texte.at(i);
        const bool attendu = (i == 2 || i == 5) ? c == QLatin1Char('/')
                                                : (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!attendu)
            return EtatDate::Caracteres;
    }
    return EtatDate::Valide;
}

bool selectionComplete(bool communeChoisie, const QString& insee, const QString& folio,
                       const QString& date, const QString& utilisateur)
{
    return communeChoisie && !insee.isEmpty() && folio.size() >= 6 && !date.isEmpty() &&
           !utilisateur.isEmpty();
}

bool numeroCommuneAcceptable(const QString& numero)
{
    const QString texte = numero.trimmed();
    if (texte.size() < 5)
        return false;
    if (texte.startsWith(QLatin1String("2A"), Qt::CaseInsensitive) ||
        texte.startsWith(QLatin1String("2B"), Qt::CaseInsensitive))
        return true;
    for (const QChar c : texte)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString formatNumero(int valeur)
{
    if (valeur < 0)
        return QLatin1Char('-') + QStringLiteral("%1").arg(-qint64(valeur), 5, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(valeur, 5, 10, QLatin1Char('0'));
}

int valeurNumerique(const QString& texte)
{
    const double v = std::round(Ini::nombreEnTete(texte));
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

int prochainNumeroAnomalie(int compteurCommune, int plusGrandStocke)
{
    return qMax(compteurCommune, plusGrandStocke) + 1;
}

QString identifiantAnomalie(const QString& insee, int numero)
{
    return insee + QLatin1Char('-') + formatNumero(numero);
}

static QString dossierAvecSeparateur(const QString& dossier)
{
    QString d = dossier;
    while (d.size() > 1 && (d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\'))))
        d.chop(1);
    if (d == QLatin1String("/"))
        return d;
    return d + QLatin1Char('/');
}

QString fichierAnomalie(const QString& dossier, const QString& insee, const QString& numero,
                        const QString& extension)
{
    return dossierAvecSeparateur(dossier) + insee + QLatin1Char('-') + numero + QLatin1Char('.') +
           extension;
}

QString trouverFichierAnomalie(const QString& dossier, const QString& insee,
                               const QString& numero, const QString& extension)
{
    const QString exact = fichierAnomalie(dossier, insee, numero, extension);
    const QFileInfo info(exact);
    if (info.isFile())
        return exact;
    // Another letter case of the extension (35238-00013.PDF for pdf).
    const QString base = insee + QLatin1Char('-') + numero + QLatin1Char('.');
    QDirIterator it(dossierAvecSeparateur(dossier), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString nom = it.fileName();
        if (nom.size() == base.size() + extension.size() && nom.startsWith(base) &&
            nom.mid(base.size()).compare(extension, Qt::CaseInsensitive) == 0)
            return it.filePath();
    }
    return {};
}

QString nettoyerExtension(const QString& saisie)
{
    QString e = saisie.trimmed();
    e.remove(QLatin1Char('.'));
    return e.trimmed();
}

} // namespace Verification
