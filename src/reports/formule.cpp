// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/formule.h"

#include <QList>

namespace
{

// A cursor over the formula's text. Each reader skips blanks first. On failure, a reader leaves
// the position just after those blanks, so the caller can try another reader at the same place:
// lireFormule tries "startswith" and then "in", and lireDateTime tries "DateTime" and then "Date".
class Lecteur
{
public:
    explicit Lecteur(const QString& texte) : m_texte(texte) {}

    void blancs()
    {
        while (m_pos < m_texte.size() && m_texte.at(m_pos).isSpace())
            ++m_pos;
    }
    bool fin()
    {
        blancs();
        return m_pos >= m_texte.size();
    }
    // A keyword, letter case ignored, not followed by a letter or digit.
    bool motCle(QLatin1StringView mot)
    {
        blancs();
        // mid stops at the end of the text, so a keyword cut short by the end compares unequal
        // instead of reading out of range.
        if (m_texte.mid(m_pos, mot.size()).compare(mot, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype apres = m_pos + mot.size();
        // The boundary test keeps "in" from matching the start of a word such as "info", and
        // "Date" from matching the start of "DateTime".
        if (apres < m_texte.size() && (m_texte.at(apres).isLetterOrNumber() ||
                                       m_texte.at(apres) == QLatin1Char('_')))
            return false;
        m_pos = apres;
        return true;
    }
    bool signe(QChar c)
    {
        blancs();
        if (m_pos < m_texte.size() && m_texte.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // May return an empty string when no letter, digit or underscore follows; callers treat that
    // as a syntax error. Non-ASCII letters count as letters.
    QString nom()
    {
        blancs();
        const qsizetype debut = m_pos;
        while (m_pos < m_texte.size() &&
               (m_texte.at(m_pos).isLetterOrNumber() || m_texte.at(m_pos) == QLatin1Char('_')))
            ++m_pos;
        return m_texte.mid(debut, m_pos - debut);
    }
    bool entier(int* valeur)
    {
        blancs();
        const qsizetype debut = m_pos;
        // At most nine ASCII digits are read, so toInt cannot overflow an int. A tenth digit is
        // left for the next reader, which then fails for lack of a comma or parenthesis. No sign
        // is read, so negative numbers are refused, and non-ASCII digits end the number.
        while (m_pos < m_texte.size() && m_pos - debut < 9 && m_texte.at(m_pos).isDigit() &&
               m_texte.at(m_pos).unicode() < 128)
            ++m_pos;
        if (m_pos == debut)
            return false;
        *valeur = m_texte.mid(debut, m_pos - debut).toInt();
        return true;
    }
    // The literal runs from its opening quote to the last character of the formula, which
    // must be the same quote: a commune number holding a quote still reads as one text.
    bool litteral(QString* valeur)
    {
        blancs();
        if (m_pos >= m_texte.size())
            return false;
        // The opening character chooses which quote, single or double, must close the literal and
        // which quote is folded when doubled.
        const QChar guillemet = m_texte.at(m_pos);
        if (guillemet != QLatin1Char('\'') && guillemet != QLatin1Char('"'))
            return false;
        // Takes everything after the opening quote up to the end, with trailing blanks dropped.
        // For example, 'l'Isle' gives l'Isle, because only the final quote closes the literal, and
        // 'O''Neil' gives O'Neil once doubled quotes are folded.
        QString fin = m_texte.mid(m_pos + 1);
        while (!fin.isEmpty() && fin.back().isSpace())
            fin.chop(1);
        if (fin.isEmpty() || fin.back() != guillemet)
            return false;
        fin.chop(1);
        fin.replace(QString(2, guillemet), QString(guillemet));
        *valeur = fin;
        // Jumping to the end makes the literal the last element of the formula, so lireFormule's
        // final end check succeeds.
        m_pos = m_texte.size();
        return true;
    }
    qsizetype position() const { return m_pos; }

private:
    const QString& m_texte;
    qsizetype m_pos = 0;
};

// An invalid result carrying only the reason; the selection is left as all rows.
FormuleLue refus(const QString& raison)
{
    FormuleLue lue;
    lue.erreur = raison;
    return lue;
}

QString texteDate(int annee, int mois, int jour)
{
    return QStringLiteral("%1/%2/%3")
        .arg(jour, 2, 10, QLatin1Char('0'))
        .arg(mois, 2, 10, QLatin1Char('0'))
        .arg(annee, 4, 10, QLatin1Char('0'));
}

// DateTime (a, m, j[, h, mn, s]) or Date (a, m, j): the day, or an error.
bool lireDateTime(Lecteur& l, QDate* date, QString* erreur)
{
    // Both keywords take the same argument list.
    if (!l.motCle(QLatin1StringView("DateTime")) && !l.motCle(QLatin1StringView("Date"))) {
        *erreur = QStringLiteral("une date de la forme DateTime (année, mois, jour, 00, 00, "
                                 "00) est attendue");
        return false;
    }
    QList<int> nombres;
    if (!l.signe(QLatin1Char('('))) {
        *erreur = QStringLiteral("une parenthèse ouvrante est attendue après DateTime");
        return false;
    }
    // All comma-separated numbers are read before the count is checked, so "(2024, 1)" is refused
    // for having two numbers rather than for a missing parenthesis.
    do {
        int n = 0;
        if (!l.entier(&n)) {
            *erreur = QStringLiteral("un nombre est attendu dans la date");
            return false;
        }
        nombres << n;
    } while (l.signe(QLatin1Char(',')));
    if (!l.signe(QLatin1Char(')'))) {
        *erreur = QStringLiteral("une parenthèse fermante est attendue après la date");
        return false;
    }
    if (nombres.size() != 3 && nombres.size() != 6) {
        *erreur = QStringLiteral("une date a trois nombres (année, mois, jour), ou six avec "
                                 "l'heure");
        return false;
    }
    const QDate lue(nombres.at(0), nombres.at(1), nombres.at(2));
    // QDate refuses impossible days, such as 31 April or 29 February 2023. Since no sign can be
    // read, the explicit test only catches year 0.
    if (nombres.at(0) < 1 || !lue.isValid()) {
        *erreur = QStringLiteral("la date %1 n'existe pas")
                      .arg(texteDate(nombres.at(0), nombres.at(1), nombres.at(2)));
        return false;
    }
    // The time is checked for range and then dropped, because selection is by day: DateTime (2024,
    // 1, 31, 23, 59, 59) gives 31 January 2024.
    if (nombres.size() == 6 &&
        (nombres.at(3) > 23 || nombres.at(4) > 59 || nombres.at(5) > 59)) {
        *erreur = QStringLiteral("l'heure %1:%2:%3 n'existe pas")
                      .arg(nombres.at(3), 2, 10, QLatin1Char('0'))
                      .arg(nombres.at(4), 2, 10, QLatin1Char('0'))
                      .arg(nombres.at(5), 2, 10, QLatin1Char('0'));
        return false;
    }
    *date = lue;
    return true;
}

} // namespace

// Reads the whole formula in one pass, with no backtracking after the field. For example,
// {plans.date} in DateTime (2024, 1, 1, 00, 00, 00) to DateTime (2024, 1, 31, 00, 00, 00) gives
// Periode on table plans, field date, from 1 to 31 January 2024.
FormuleLue lireFormule(const QString& formule)
{
    Lecteur l(formule);
    // An empty or blank formula is valid and keeps the default Toutes selection, meaning every
    // row.
    if (l.fin()) {
        FormuleLue lue;
        lue.valide = true;
        return lue;
    }

    Selection s;
    if (!l.signe(QLatin1Char('{')))
        return refus(QStringLiteral("elle doit commencer par un champ entre accolades, par "
                                    "exemple {villes.numero}"));
    // The table and field are only checked for form here, not against any report's definition.
    s.table = l.nom();
    if (s.table.isEmpty() || !l.signe(QLatin1Char('.')))
        return refus(QStringLiteral("le champ doit s'écrire {table.champ}"));
    s.champ = l.nom();
    if (s.champ.isEmpty() || !l.signe(QLatin1Char('}')))
        return refus(QStringLiteral("le champ doit s'écrire {table.champ}"));

    if (l.motCle(QLatin1StringView("startswith"))) {
        s.genre = Selection::Genre::Prefixe;
        if (!l.litteral(&s.prefixe))
            return refus(QStringLiteral("un texte entre apostrophes est attendu après "
                                        "startswith"));
    } else if (l.motCle(QLatin1StringView("in"))) {
        s.genre = Selection::Genre::Periode;
        QString erreur;
        if (!lireDateTime(l, &s.debut, &erreur))
            return refus(erreur);
        if (!l.motCle(QLatin1StringView("to")))
            return refus(QStringLiteral("le mot « to » est attendu entre les deux dates"));
        if (!lireDateTime(l, &s.fin, &erreur))
            return refus(erreur);
    } else {
        return refus(QStringLiteral("« startswith » ou « in » est attendu après le champ"));
    }
    // After startswith, the literal has already consumed the rest, so this check only catches text
    // after the second date.
    if (!l.fin())
        return refus(QStringLiteral("du texte suit la fin de la formule"));

    FormuleLue lue;
    lue.valide = true;
    lue.selection = s;
    return lue;
}
