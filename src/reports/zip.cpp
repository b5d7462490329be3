// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/zip.h"

#include "common/enregistrement.h"

#include <QIODevice>
#include <limits>
#include <zlib.h>

namespace
{

void ajouter16(QByteArray& t, quint32 v)
{
    // Values are stored little-endian, as ZIP requires, low byte first; only the low 16 bits of
    // the value are written.
    t += char(v & 0xff);
    t += char((v >> 8) & 0xff);
}

void ajouter32(QByteArray& t, quint32 v)
{
    ajouter16(t, v & 0xffff);
    ajouter16(t, v >> 16);
}

// The DOS date packs day in bits 0–4, month in bits 5–8 and years since 1980 from bit 9, so this
// is day 1, month 1, year 0; the time field is written as 0.
constexpr quint32 DateDos = (0 << 9) | (1 << 5) | 1; // 1 January 1980: the same bytes each time

} // namespace

struct Deflation::Flux {
    z_stream z{};
};

Deflation::Deflation()
    : m_flux(std::make_unique<Flux>())
{
    // Raw deflate data, as ZIP members hold it.
    m_valide = deflateInit2(&m_flux->z, Z_BEST_SPEED, Z_DEFLATED, -15, 9,
                            Z_DEFAULT_STRATEGY) == Z_OK;
    // This is the CRC of no data, the start value that each added piece extends.
    m_crc = quint32(crc32(0, nullptr, 0));
}

Deflation::~Deflation()
{
    deflateEnd(&m_flux->z);
}

void Deflation::pousser(int mode)
{
    z_stream& z = m_flux->z;
    for (;;) {
        const qsizetype avant = m_sortie.size();
        // Each round gives deflate at least 64 KiB, or a quarter of the pending input plus 1 KiB
        // when that is more; a round that fills its room runs again.
        const qsizetype place = qMax<qsizetype>(65536, qsizetype(z.avail_in) / 4 + 1024);
        m_sortie.resize(avant + place);
        z.next_out = reinterpret_cast<Bytef*>(m_sortie.data() + avant);
        z.avail_out = uInt(place);
        const int r = deflate(&z, mode);
        // The buffer is cut back to the bytes deflate actually produced.
        m_sortie.resize(avant + place - qsizetype(z.avail_out));
        if (r == Z_STREAM_ERROR) {
            m_valide = false;
            return;
        }
        // Done when the output had room to spare, and all the input is in (or the
        // data ended, for the last piece).
        const bool fini = mode == Z_NO_FLUSH ? z.avail_in == 0
                                             : mode != Z_FINISH || r == Z_STREAM_END;
        if (z.avail_out > 0 && fini)
            return;
    }
}

void Deflation::ajouter(const char* octets, qsizetype taille)
{
    if (!m_valide || taille <= 0)
        return;
    // The CRC and the size count the bytes before compression, as the ZIP header needs them.
    m_crc = quint32(crc32(m_crc, reinterpret_cast<const Bytef*>(octets), uInt(taille)));
    m_taille += taille;
    z_stream& z = m_flux->z;
    // Deflate only reads this input, and the loop runs until no input is left, so the caller's
    // bytes are not needed after the call.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(octets));
    z.avail_in = uInt(taille);
    pousser(Z_NO_FLUSH);
}

void Deflation::finir(bool suite)
{
    if (!m_valide)
        return;
    m_flux->z.avail_in = 0;
    // A full flush ends on a byte boundary without the final block and resets the dictionary, so
    // the next piece, compressed on its own, can follow in the same member.
    pousser(suite ? Z_FULL_FLUSH : Z_FINISH);
}

bool ArchiveZip::ecrire(const QByteArray& octets)
{
    if (!m_erreur.isEmpty())
        return false;
    // The first failure is kept; afterwards every write is refused, so the archive stops at the
    // first error.
    if (m_sortie.write(octets) != octets.size()) {
        m_erreur = raisonEcriture(m_sortie);
        return false;
    }
    // The running position gives each member the offset of its local header.
    m_position += octets.size();
    return true;
}

bool ArchiveZip::ajouter(const QString& nom, const QByteArray& contenu)
{
    Deflation d;
    d.ajouter(contenu);
    d.finir();
    return ajouter(nom, QList<const Deflation*>{&d});
}

bool ArchiveZip::ajouter(const QString& nom, const QList<const Deflation*>& morceaux)
{
    Membre m{nom.toUtf8(), quint32(crc32(0, nullptr, 0)), 0, 0, quint32(m_position)};
    qint64 compresse = 0, taille = 0;
    for (const Deflation* d : morceaux) {
        if (!d->valide()) {
            m_erreur = QStringLiteral("la compression a échoué");
            return false;
        }
        // crc32_combine joins the CRC of each piece using that piece's length, so the member's CRC
        // is built without the uncompressed bytes.
        m.crc = quint32(crc32_combine(m.crc, d->crc(), d->taille()));
        compresse += d->compresse().size();
        taille += d->taille();
    }
    constexpr qint64 Plafond = std::numeric_limits<quint32>::max();
    // The sizes and offsets go into 32-bit fields, so every total must stay below 0xFFFFFFFF,
    // including where this member's data would end.
    if (compresse >= Plafond || taille >= Plafond || m_position + compresse >= Plafond) {
        m_erreur = QStringLiteral("le fichier dépasserait 4 Go");
        return false;
    }
    m.compresse = quint32(compresse);
    m.taille = quint32(taille);
    QByteArray entete;
    ajouter32(entete, 0x04034b50);
    // These fields are version 2.0 needed, the UTF-8 name flag, method 8 (deflate), a time of 0
    // and the fixed date.
    ajouter16(entete, 20);
    ajouter16(entete, 0x0800); // names in UTF-8
    ajouter16(entete, 8);
    ajouter16(entete, 0);
    ajouter16(entete, DateDos);
    ajouter32(entete, m.crc);
    ajouter32(entete, m.compresse);
    ajouter32(entete, m.taille);
    ajouter16(entete, quint32(m.nom.size()));
    // There is no extra field, so the name follows the fixed header directly.
    ajouter16(entete, 0);
    entete += m.nom;
    if (!ecrire(entete))
        return false;
    for (const Deflation* d : morceaux) {
        if (!ecrire(d->compresse()))
            return false;
    }
    // The member is recorded for the directory only after its header and all its data were
    // written.
    m_membres << m;
    return true;
}

bool ArchiveZip::terminer()
{
    QByteArray repertoire;
    for (const Membre& m : std::as_const(m_membres)) {
        // Each directory entry repeats its member's header fields and adds the offset of that
        // member's local header.
        ajouter32(repertoire, 0x02014b50);
        ajouter16(repertoire, 20);
        ajouter16(repertoire, 20);
        ajouter16(repertoire, 0x0800);
        ajouter16(repertoire, 8);
        ajouter16(repertoire, 0);
        ajouter16(repertoire, DateDos);
        ajouter32(repertoire, m.crc);
        ajouter32(repertoire, m.compresse);
        ajouter32(repertoire, m.taille);
        ajouter16(repertoire, quint32(m.nom.size()));
        ajouter16(repertoire, 0);
        // The extra, comment, disk, internal-attribute and external-attribute fields are all zero.
        ajouter16(repertoire, 0);
        ajouter16(repertoire, 0);
        ajouter16(repertoire, 0);
        ajouter32(repertoire, 0);
        ajouter32(repertoire, m.position);
        repertoire += m.nom;
    }
    // The directory begins where the last member's data ended.
    const qint64 debut = m_position;
    // The directory size is taken before the end record is appended, since the end record does not
    // count itself.
    const quint32 taille = quint32(repertoire.size());
    ajouter32(repertoire, 0x06054b50);
    ajouter16(repertoire, 0);
    ajouter16(repertoire, 0);
    ajouter16(repertoire, quint32(m_membres.size()));
    ajouter16(repertoire, quint32(m_membres.size()));
    ajouter32(repertoire, taille);
    // The end record closes with an empty archive comment.
    ajouter32(repertoire, quint32(debut));
    ajouter16(repertoire, 0);
    return ecrire(repertoire);
}
