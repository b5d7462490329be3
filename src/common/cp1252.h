// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows-1252 code page, both ways: the INI file and the documents the program writes.
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page leaves undefined, decode to the
// control characters of the same value (as Windows does), so that every byte string decodes
// and encodes back to the same bytes.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace Cp1252 {

QString decoder(QByteArrayView octets);
// Nothing when a character of the text has no byte in the code page.
std::optional<QByteArray> encoder(QStringView texte);
// Byte of one character, or -1 when the code page has none for it.
int octetDe(char16_t caractere);

} // namespace Cp1252
