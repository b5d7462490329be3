// SPDX-License-Identifier: GPL-3.0-or-later
#include "donneesrapports.h"

#include "data/basedonnees.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace DonneesRapports {

// Runs every instruction in order inside one transaction on the SQLite file at chemin, returning
// false as soon as opening, preparing, executing or committing fails. Once ok is false, the &&
// short-circuits skip later prepare, exec and commit calls, so a failed list is never committed.
// The inner braces destroy the QSqlDatabase handle before removeDatabase, which Qt expects for a
// connection that is no longer in use.
bool executer(const QString& chemin, const QList<QPair<QString, QVariantList>>& instructions)
{
    const QString nom = QStringLiteral("test-rapports");
    bool ok = true;
    {
        // The connection name is fixed, so two calls must not overlap.
        QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        base.setDatabaseName(chemin);
        // The transaction is started only if open succeeded.
        ok = base.open() && base.transaction();
        for (const auto& [texte, valeurs] : instructions) {
            QSqlQuery q(base);
            ok = ok && q.prepare(texte);
            // Values bind positionally, in list order, to the ? placeholders.
            for (const QVariant& v : valeurs)
                q.addBindValue(v);
            ok = ok && q.exec();
        }
        ok = ok && base.commit();
        base.close();
    }
    QSqlDatabase::removeDatabase(nom);
    return ok;
}

// Builds the schema with BaseDonnees::creer, then fills it with a small fixed set of towns, plans
// and anomalies. Rennes has two plans and two anomalies, Acigné has a plan and no anomaly, and
// Ajaccio covers a Corsican code with a letter in it.
bool creerBase(const QString& chemin)
{
    if (!BaseDonnees::creer(chemin))
        return false;
    const QString ville = QStringLiteral("INSERT INTO villes VALUES (?, ?, ?, ?, ?)");
    const QString plan = QStringLiteral("INSERT INTO plans VALUES (?, ?, ?, ?, ?)");
    const QString anomalie = QStringLiteral("INSERT INTO anomalies VALUES (?, ?, ?, ?, ?, ?)");
    // An invalid int-typed QVariant binds as SQL NULL, which gives the "Joker" row empty counts.
    const QVariant nul(QMetaType::fromType<int>());
    return executer(
        chemin,
        {
            {ville, {"35238", "Rennes", 3, 2, 1}},
            {ville, {"35001", "Acigné", 0, 1, 0}},
            {ville, {"2A004", "Ajaccio", 5, 3, 2}},
            {ville, {"35_01", "Joker", nul, nul, nul}},
            {plan, {"35238AB1234", "2003-02-01", "35238", "Durand", 2}},
            {plan, {"35238AB1235", "2003-02-28", "35238", "D'Arc", 1}},
            {plan, {"35001CD0001", "2003-03-01", "35001", "Durand", 0}},
            {plan, {"2A004XY0001", "2003-01-31", "2A004", "Colonna", 3}},
            {anomalie, {"35238-00001", "Rennes", "35238AB1234", "2003-02-01", "Durand", "35238"}},
            {anomalie, {"35238-00002", "Rennes", "35238AB1235", "2003-02-28", "D'Arc", "35238"}},
            {anomalie,
             {"2A004-00001", "Ajaccio", "2A004XY0001", "2003-01-31", "Colonna", "2A004"}},
        });
}

// Builds the schema and inserts nombre anomalies for Rennes, all by the same author, one day
// apart. For i = 3 the row is "35238-00003", plan "35238AB0003", dated 2003-01-03. The widths
// given to arg are minimums, so numbers above 99999 or 9999 simply grow longer. When nombre is
// zero or less, an empty transaction is still opened and committed.
bool creerBaseAnomalies(const QString& chemin, int nombre)
{
    if (!BaseDonnees::creer(chemin))
        return false;
    QList<QPair<QString, QVariantList>> instructions;
    for (int i = 1; i <= nombre; ++i) {
        instructions.append(
            {QStringLiteral("INSERT INTO anomalies VALUES (?, ?, ?, ?, ?, ?)"),
             {QStringLiteral("35238-%1").arg(i, 5, 10, QLatin1Char('0')), "Rennes",
              QStringLiteral("35238AB%1").arg(i, 4, 10, QLatin1Char('0')),
              QDate(2003, 1, 1).addDays(i - 1).toString(Qt::ISODate), "Durand", "35238"}});
    }
    return executer(chemin, instructions);
}

bool creerBasePacific(const QString& chemin)
{
    // This does not call BaseDonnees::creer; the table is created directly in the file that the
    // SQLite driver opens.
    const QString insertion =
        QStringLiteral("INSERT INTO Ano_Descr VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The first row has a date with a time and NULL correction fields. The second is corrected
    // with a plain date. The third belongs to another town, so the data mixes date formats and
    // open and closed entries.
    return executer(
        chemin,
        {
            {QStringLiteral("CREATE TABLE Ano_Descr (IDENTIFIANT TEXT, CLASSE INTEGER, "
                            "SOUS_CLASSE TEXT, IDENT_GE TEXT, STATUT INTEGER, CREATION_DATE "
                            "TEXT, CREATION_AUTEUR TEXT, CORRECTION_DATE TEXT, "
                            "CORRECTION_AUTEUR TEXT, INFO TEXT, RESEAU TEXT)"),
             {}},
            {insertion,
             {"35238P0001", 2, "A1", "GE-1", 1, "2004-05-06 10:20:00", "Martin", QVariant(),
              QVariant(), "Câble coupé", "BT"}},
            {insertion,
             {"35238P0002", 3, "B", "GE-2", 2, "2004-05-07", "Martin", "2004-06-01", "Durand",
              "Poteau", "HTA"}},
            {insertion,
             {"2A004P0001", 1, "C", "GE-3", 1, "2004-01-02", "Colonna", QVariant(), QVariant(),
              "Coffret", "BT"}},
        });
}

// Runs pdftotext and returns its UTF-8 output, or an empty string when the program cannot start,
// runs past 60 seconds, crashes or exits non-zero. With -raw the text follows the content stream
// order, otherwise -layout keeps the physical placement.
QString textePdf(const QString& chemin, int premiere, int derniere, bool ordreDuFichier)
{
    QStringList arguments{ordreDuFichier ? QStringLiteral("-raw") : QStringLiteral("-layout"),
                          QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // A bound of zero or less leaves that end of the page range open.
    if (premiere > 0)
        arguments << QStringLiteral("-f") << QString::number(premiere);
    if (derniere > 0)
        arguments << QStringLiteral("-l") << QString::number(derniere);
    // "-" as the output file makes pdftotext write to standard output.
    arguments << chemin << QStringLiteral("-");
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), arguments);
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitStatus() != QProcess::NormalExit ||
        pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

int pagesPdf(const QString& chemin)
{
    const QString texte = textePdf(chemin);
    // pdftotext ends each page with a form feed (0x0c), so the form feeds give the page count.
    // Failure yields 0.
    return texte.isEmpty() ? 0 : int(texte.count(QChar(0x0c)));
}

// Renders one page in grayscale at points dots per inch into a temporary directory and returns a
// null image on any failure.
QImage imagePdf(const QString& chemin, int page, int points)
{
    QTemporaryDir dossier;
    const QString image = dossier.filePath(QStringLiteral("page"));
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(points), QStringLiteral("-gray"),
                    QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
                    QString::number(page), QStringLiteral("-l"), QString::number(page), chemin,
                    image});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitStatus() != QProcess::NormalExit ||
        pdftoppm.exitCode() != 0)
        return {};
    // With -singlefile pdftoppm adds only ".png" to the given name, with no page suffix. The image
    // is loaded before the temporary directory is removed at return.
    return QImage(image + QStringLiteral(".png"));
}

// Returns one line per font from pdffonts, or an empty list if it times out or exits non-zero.
// Empty lines are dropped before the first two are skipped.
QStringList policesPdf(const QString& chemin)
{
    QProcess pdffonts;
    pdffonts.start(QStringLiteral("pdffonts"), {chemin});
    if (!pdffonts.waitForFinished(60000) || pdffonts.exitCode() != 0)
        return {};
    QStringList lignes = QString::fromUtf8(pdffonts.readAllStandardOutput())
                             .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lignes.mid(2); // after the headings and their rule
}

// unzip -tq tests every entry quietly and exits 0 only when the whole archive checks out.
bool archiveSaine(const QString& chemin)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), chemin});
    return unzip.waitForFinished(60000) && unzip.exitStatus() == QProcess::NormalExit &&
           unzip.exitCode() == 0;
}

QByteArray contenu(const QString& chemin)
{
    QFile fichier(chemin);
    // An unreadable file and an empty file both give an empty array.
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
}

// Extracts the first worksheet through unzip -p and returns its cells row by row as text, padding
// the gaps with empty strings. If xml is given, it receives the raw sheet XML. The cell type is
// not read, so a shared-string cell yields its index as written in v.
QList<QStringList> feuilleXlsx(const QString& chemin, QString* xml)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), chemin, QStringLiteral("xl/worksheets/sheet1.xml")});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    const QByteArray texte = unzip.readAllStandardOutput();
    if (xml)
        *xml = QString::fromUtf8(texte);
    QList<QStringList> lignes;
    QXmlStreamReader lecteur(texte);
    int colonne = -1;
    while (!lecteur.atEnd()) {
        lecteur.readNext();
        if (!lecteur.isStartElement())
            continue;
        if (lecteur.name() == QLatin1String("row")) {
            lignes.append(QStringList());
            colonne = -1;
        } else if (lecteur.name() == QLatin1String("c")) {
            // A cell without its reference follows the one before it.
            const QString reference = lecteur.attributes().value(QLatin1String("r")).toString();
            if (reference.isEmpty()) {
                ++colonne;
                continue;
            }
            colonne = 0;
            for (const QChar c : reference) {
                if (!c.isLetter())
                    break;
                // Letters in the reference are read in base 26. For "AB12": A gives 1, B gives
                // 1*26+2 = 28, and the decrement below makes it zero-based column 27.
                colonne = colonne * 26 + (c.unicode() - 'A' + 1);
            }
            --colonne;
        } else if ((lecteur.name() == QLatin1String("v") || lecteur.name() == QLatin1String("t")) &&
                   !lignes.isEmpty() && colonne >= 0) {
            QStringList& ligne = lignes.last();
            while (ligne.size() <= colonne)
                ligne.append(QString());
            ligne[colonne] = lecteur.readElementText();
        }
    }
    return lignes;
}

// Splits semicolon-separated text into rows of fields. Inside quotes, a doubled quote stands for
// one quote, and semicolons and newlines are kept. Outside quotes, carriage returns are dropped. A
// row is added only when its newline is reached. For example, a;"b""c"; followed by a newline
// gives a, b"c and an empty field.
QList<QStringList> lireCsv(const QString& texte)
{
    QList<QStringList> lignes;
    QStringList ligne;
    QString champ;
    bool cite = false;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        if (cite) {
            if (c == QLatin1Char('"') && i + 1 < texte.size() && texte.at(i + 1) == QLatin1Char('"')) {
                champ += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                cite = false;
            } else {
                champ += c;
            }
        } else if (c == QLatin1Char('"')) {
            cite = true;
        } else if (c == QLatin1Char(';')) {
            ligne << champ;
            champ.clear();
        } else if (c == QLatin1Char('\n')) {
            ligne << champ;
            lignes << ligne;
            ligne.clear();
            champ.clear();
        } else if (c != QLatin1Char('\r')) {
            champ += c;
        }
    }
    return lignes;
}

} // namespace DonneesRapports
