// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/cp1252.h"

#include <array>

namespace Cp1252 {

namespace {

// Characters of the bytes 0x80 to 0x9F; the five undefined bytes stand for themselves.
constexpr std::array<char16_t, 32> Haut = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Byte of a character, or -1.
int octet(char16_t c)
{
    // Below 0x80 and from 0xA0 to 0xFF, the code page matches the character value, so the value is
    // the byte itself; e.g. 0xE9 returns 0xE9, while 0x85 goes on to the switch.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // The switch inverts Haut: each case returns that character's index in the table plus 0x80.
    // The five undefined bytes map to themselves, so decoding then encoding gives back the same
    // bytes.
    switch (c) {
    case 0x0081: case 0x008D: case 0x008F: case 0x0090: case 0x009D: return c;
    case 0x20AC: return 0x80;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x017D: return 0x8E;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    // Any other character has no byte, including the C1 controls that Haut replaces.
    default: return -1;
    }
}

} // namespace

int octetDe(char16_t caractere)
{
    return octet(caractere);
}

QString decoder(QByteArrayView octets)
{
    // Each byte decodes to exactly one UTF-16 unit, so the text is sized to the byte count and
    // filled in place through data().
    QString texte(octets.size(), Qt::Uninitialized);
    QChar* sortie = texte.data();
    for (const char o : octets) {
        // The cast keeps bytes above 0x7F from reading as negative chars, so b - 0x80 indexes Haut
        // from 0 to 31 for bytes 0x80 to 0x9F.
        const auto b = static_cast<unsigned char>(o);
        *sortie++ = QChar((b >= 0x80 && b <= 0x9F) ? Haut[b - 0x80] : char16_t(b));
    }
    return texte;
}

std::optional<QByteArray> encoder(QStringView texte)
{
    // Each UTF-16 unit gives one byte. A surrogate half falls outside both ranges and every case,
    // so text beyond the Basic Multilingual Plane gives nothing.
    QByteArray octets(texte.size(), Qt::Uninitialized);
    char* sortie = octets.data();
    for (const QChar c : texte) {
        const int b = octet(c.unicode());
        // The first character without a byte ends the encoding, and the partly filled buffer is
        // dropped.
        if (b < 0)
            return std::nullopt;
        *sortie++ = static_cast<char>(b);
    }
    return octets;
}

} // namespace Cp1252
