// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ZIP archive written to a device in one pass, its members compressed with deflate at
// zlib's fastest level (what an .xlsx workbook is made of). A member is given whole, or
// made of pieces compressed as they come (Deflation), so that a large part need not be
// held uncompressed.

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QIODevice;

// Bytes compressed as they are added: the raw deflate data of one ZIP member.
class Deflation
{
public:
    Deflation();
    ~Deflation();
    Deflation(const Deflation&) = delete;
    Deflation& operator=(const Deflation&) = delete;

    void ajouter(const char* octets, qsizetype taille);
    void ajouter(const QByteArray& octets) { ajouter(octets.constData(), octets.size()); }
    // Ends the data; `suite` true leaves it open for more data compressed apart (another
    // Deflation) to follow it in the same member.
    void finir(bool suite = false);

    bool valide() const { return m_valide; }
    const QByteArray& compresse() const { return m_sortie; }
    quint32 crc() const { return m_crc; }
    qint64 taille() const { return m_taille; } // before compression

private:
    void pousser(int mode);

    struct Flux;
    std::unique_ptr<Flux> m_flux;
    QByteArray m_sortie;
    quint32 m_crc = 0;
    qint64 m_taille = 0;
    bool m_valide = true;
};

class ArchiveZip
{
public:
    explicit ArchiveZip(QIODevice& sortie) : m_sortie(sortie) {}

    // A member with `contenu`, compressed here.
    bool ajouter(const QString& nom, const QByteArray& contenu);
    // A member made of the compressed pieces given in order, each finished, all but the
    // last with `suite`.
    bool ajouter(const QString& nom, const QList<const Deflation*>& morceaux);
    // The directory that ends the archive.
    bool terminer();
    QString erreur() const { return m_erreur; }

private:
    struct Membre {
        QByteArray nom;
        quint32 crc;
        quint32 compresse;
        quint32 taille;
        quint32 position;
    };
    bool ecrire(const QByteArray& octets);

    QIODevice& m_sortie;
    QList<Membre> m_membres;
    qint64 m_position = 0;
    QString m_erreur;
};
