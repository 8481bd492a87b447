/*
 * Makes random record keys by drawing 128 bits, fixing two hexadecimal digits and writing the rest
 * as text.
 */
#include "core/client_uuid.h"

#include <QRandomGenerator>

#include <array>
#include <cstdint>

QString newUuid() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<std::uint8_t, 16> bytes{};
    // Each word yields four bytes, lowest first: byte 5 is bits 8 to 15 of word 1.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(words[i / 4] >> (8 * (i % 4)));
    // The two fixed digits take 8 bits, leaving 120 random ones.
    bytes[6] = std::uint8_t(0x40 | (bytes[6] & 0x0f));
    bytes[8] = std::uint8_t(0xa0 | (bytes[8] & 0x0f));

    static constexpr char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
        text += QLatin1Char(digits[bytes[i] >> 4]);
        text += QLatin1Char(digits[bytes[i] & 0x0f]);
    }
    return text;
}
