// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/tableur.h"

#include "common/enregistrement.h"
#include "data/basedonnees.h"
#include "data/dates.h"
#include "reports/rapport.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace
{

constexpr int Paquet = 2000; // rows read and written between two reports of progress
constexpr int LongueurCellule = 32767; // the most a spreadsheet cell holds

QString messageEcriture(const QString& chemin, const QString& raison)
{
    return QStringLiteral("Le fichier %1 ne peut pas être écrit: %2")
        .arg(QDir::toNativeSeparators(chemin), raison);
}

ResultatTirage echec(const QString& message)
{
    ResultatTirage r;
    r.fin = FinTirage::Echec;
    r.erreur = message;
    return r;
}

// Reads every row of the report in order, handing each to `ligne`; progress after each batch.
ResultatTirage parcourirLignes(Rapport& rapport, const Progression& progression,
                               const std::function<void(const QVariantList&)>& ligne)
{
    ResultatTirage resultat;
    const qint64 total = rapport.totaux().lignes;
    const int aFaire = int(qMin<qint64>(total, std::numeric_limits<int>::max()));
    std::unique_ptr<ParcoursRapport> parcours = rapport.parcourir(0);
    qint64 faites = 0;
    for (;;) {
        const Lecture<LignesRapport> lignes = parcours->suivantes(Paquet);
        if (!lignes.reussie())
            return echec(lignes.erreur());
        for (const QVariantList& l : lignes.valeur())
            ligne(l);
        faites += lignes->size();
        if (progression && !progression(int(qMin<qint64>(faites, aFaire)), aFaire)) {
            resultat.fin = FinTirage::Annule;
            return resultat;
        }
        if (lignes->size() < Paquet)
            break;
    }
    return resultat;
}

QString totalTexte(const Rapport& rapport)
{
    return QStringLiteral("Total: ") + rapport.definition().nombre(rapport.totaux().lignes);
}

// Writes `contenu` (a file already complete) in place of `chemin` through the safe route.
ResultatTirage remplacer(const QString& chemin, const QString& source)
{
    QFile entree(source);
    if (!entree.open(QIODevice::ReadOnly))
        return echec(messageEcriture(chemin, entree.errorString()));
    QSaveFile sortie(chemin);
    if (!sortie.open(QIODevice::WriteOnly))
        return echec(messageEcriture(chemin, sortie.errorString()));
    while (!entree.atEnd()) {
        const QByteArray bloc = entree.read(1 << 20);
        if (bloc.isEmpty() && entree.error() != QFileDevice::NoError) {
            sortie.cancelWriting();
            return echec(messageEcriture(chemin, entree.errorString()));
        }
        if (sortie.write(bloc) != bloc.size()) {
            const QString raison = sortie.errorString();
            sortie.cancelWriting();
            return echec(messageEcriture(chemin, raison));
        }
    }
    const Ecriture<> terminee = terminerEcriture(sortie);
    if (!terminee)
        return echec(messageEcriture(chemin, terminee.erreur()));
    return {};
}

} // namespace

QString champCsv(const QString& texte)
{
    const bool citer = texte.contains(QLatin1Char(';')) || texte.contains(QLatin1Char('"')) ||
                       texte.contains(QLatin1Char('\n')) || texte.contains(QLatin1Char('\r')) ||
                       (!texte.isEmpty() && (texte.front().isSpace() || texte.back().isSpace()));
    if (!citer)
        return texte;
    QString t = texte;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

ResultatTirage exporterCsv(const QString& chemin, Rapport& rapport, const Progression& progression)
{
    const DefinitionRapport& definition = rapport.definition();
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
        return echec(messageEcriture(chemin, fichier.errorString()));
    QByteArray tampon("\xEF\xBB\xBF");
    bool ecrit = true;
    const auto ligne = [&](const QStringList& champs) {
        for (qsizetype i = 0; i < champs.size(); ++i) {
            if (i > 0)
                tampon += ';';
            tampon += champCsv(champs.at(i)).toUtf8();
        }
        tampon += "\r\n";
        if (tampon.size() > (1 << 20)) {
            ecrit = ecrit && fichier.write(tampon) == tampon.size();
            tampon.clear();
        }
    };
    QStringList titres;
    for (const ColonneRapport& c : definition.colonnes)
        titres << c.titre;
    ligne(titres);
    ResultatTirage resultat = parcourirLignes(rapport, progression, [&](const QVariantList& l) {
        QStringList champs;
        for (qsizetype i = 0; i < definition.colonnes.size(); ++i)
            champs << RenduRapport::texte(l.value(i), definition.colonnes.at(i).format);
        ligne(champs);
    });
    if (resultat.fin != FinTirage::Termine) {
        fichier.cancelWriting();
        return resultat;
    }
    QStringList total{totalTexte(rapport)};
    qsizetype s = 0;
    for (qsizetype i = 1; i < definition.colonnes.size(); ++i)
        total << (definition.colonnes.at(i).somme
                      ? QString::number(rapport.totaux().sommes.value(s++))
                      : QString());
    ligne(total);
    ecrit = ecrit && fichier.write(tampon) == tampon.size();
    if (!ecrit) {
        const QString raison = fichier.errorString();
        fichier.cancelWriting();
        return echec(messageEcriture(chemin, raison));
    }
    const Ecriture<> terminee = terminerEcriture(fichier);
    if (!terminee)
        return echec(messageEcriture(chemin, terminee.erreur()));
    return resultat;
}

ResultatTirage exporterClasseur(const QString& chemin, Rapport& rapport,
                                const Progression& progression)
{
    const DefinitionRapport& definition = rapport.definition();
    // The library writes to a path: a temporary file, put in place once complete.
    QTemporaryDir dossier;
    if (!dossier.isValid())
        return echec(messageEcriture(chemin, dossier.errorString()));
    const QByteArray temporaire = QFile::encodeName(dossier.filePath(QStringLiteral("classeur.xlsx")));
    QByteArray repertoire = QFile::encodeName(dossier.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = repertoire.data();
    lxw_workbook* classeur = workbook_new_opt(temporaire.constData(), &options);
    if (!classeur)
        return echec(messageEcriture(chemin, QStringLiteral("le classeur ne peut pas être créé")));
    const QByteArray nomFeuille = definition.legende.left(31).toUtf8();
    lxw_worksheet* feuille = workbook_add_worksheet(classeur, nomFeuille.constData());
    lxw_format* gras = workbook_add_format(classeur);
    format_set_bold(gras);
    lxw_format* jour = workbook_add_format(classeur);
    format_set_num_format(jour, "dd/mm/yyyy");

    const lxw_col_t colonnes = lxw_col_t(definition.colonnes.size());
    QList<int> largeurs(colonnes, 0);
    const auto texte = [&](lxw_row_t r, lxw_col_t c, const QString& t, lxw_format* f) {
        if (t.isEmpty())
            return;
        const QByteArray u = t.left(LongueurCellule).toUtf8();
        worksheet_write_string(feuille, r, c, u.constData(), f);
        largeurs[c] = qMax(largeurs.at(c), int(qMin<qsizetype>(t.size(), 60)));
    };
    worksheet_write_string(feuille, 0, 0, rapport.sousTitre().left(LongueurCellule).toUtf8().constData(),
                           nullptr);
    for (lxw_col_t c = 0; c < colonnes; ++c)
        texte(1, c, definition.colonnes.at(c).titre, gras);
    lxw_row_t r = 2;
    ResultatTirage resultat = parcourirLignes(rapport, progression, [&](const QVariantList& l) {
        for (lxw_col_t c = 0; c < colonnes; ++c) {
            const ColonneRapport& colonne = definition.colonnes.at(c);
            const QVariant v = l.value(c);
            switch (colonne.format) {
            case FormatChamp::Date: {
                const QDate d = dateStockee(v);
                if (d.isValid()) {
                    lxw_datetime moment{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(feuille, r, c, &moment, jour);
                    largeurs[c] = qMax(largeurs.at(c), 10);
                } else {
                    texte(r, c, RenduRapport::texte(v, colonne.format), nullptr);
                }
                break;
            }
            case FormatChamp::Entier:
                if (v.isNull() || !v.isValid())
                    break;
                [[fallthrough]];
            case FormatChamp::Compteur: {
                const qint32 n = valeurCompteur(v);
                worksheet_write_number(feuille, r, c, n, nullptr);
                largeurs[c] = qMax(largeurs.at(c), int(QString::number(n).size()));
                break;
            }
            case FormatChamp::Texte:
                texte(r, c, RenduRapport::texte(v, colonne.format), nullptr);
                break;
            }
        }
        ++r;
    });
    if (resultat.fin != FinTirage::Termine) {
        workbook_close(classeur);
        return resultat;
    }
    worksheet_write_string(feuille, r, 0, totalTexte(rapport).toUtf8().constData(), gras);
    qsizetype s = 0;
    for (lxw_col_t c = 0; c < colonnes; ++c) {
        if (!definition.colonnes.at(c).somme)
            continue;
        const qint64 somme = rapport.totaux().sommes.value(s++);
        worksheet_write_number(feuille, r, c, double(somme), gras);
        largeurs[c] = qMax(largeurs.at(c), int(QString::number(somme).size()));
    }
    for (lxw_col_t c = 0; c < colonnes; ++c)
        worksheet_set_column(feuille, c, c, largeurs.at(c) + 2, nullptr);
    worksheet_freeze_panes(feuille, 2, 0);
    const lxw_error erreur = workbook_close(classeur);
    if (erreur != LXW_NO_ERROR)
        return echec(messageEcriture(chemin, QString::fromUtf8(lxw_strerror(erreur))));
    return remplacer(chemin, dossier.filePath(QStringLiteral("classeur.xlsx")));
}
