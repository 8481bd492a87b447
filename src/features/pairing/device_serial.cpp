/*
 * Maps serial sources to their stored words and back through one table, and digs the machine's
 * UUID out of a raw firmware table. The second path runs from the table reader through a
 * bounds-checked walk over the structures to a test for an unset value, and then to text. A step
 * that finds nothing usable ends it with an empty optional.
 */
#include "features/pairing/device_serial.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array sources{
    std::pair{SerialSource::sunmiSn, "sunmi_sn"},
    std::pair{SerialSource::androidId, "android_id"},
    std::pair{SerialSource::windowsMachine, "windows_machine"},
    std::pair{SerialSource::random, "random"},
};

// The caller must make sure four bytes exist from `at`. The highest byte is taken first, so 10 01
// 00 00 gives 0x110, which is 272.
quint32 littleEndian32(QByteArrayView bytes, qsizetype at) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}
} // namespace

QString wireWord(SerialSource source) {
    for (const auto &[value, word] : sources)
        if (value == source) return QString::fromLatin1(word);
    return {};
}

std::optional<SerialSource> serialSourceFromWire(const QString &word) {
    for (const auto &[value, text] : sources)
        if (word == QLatin1String(text)) return value;
    return std::nullopt;
}

std::optional<QString> WindowsMachine::systemUuid() const {
    const std::optional<QByteArray> raw = m_table->read();
    if (!raw) return std::nullopt;
    return uuidFromTable(*raw);
}

std::optional<QString> WindowsMachine::uuidFromTable(QByteArrayView raw) {
    const std::optional<QByteArrayView> found = findSystemUuid(raw);
    if (!found) return std::nullopt;
    const auto all = [&](quint8 byte) {
        return std::all_of(found->begin(), found->end(), [byte](char c) { return quint8(c) == byte; });
    };
    if (all(0x00) || all(0xFF)) return std::nullopt;
    return format(*found);
}

std::optional<QByteArrayView> WindowsMachine::findSystemUuid(QByteArrayView raw) {
    const qsizetype n = raw.size();
    if (n <= 8) return std::nullopt;
    // 64-bit arithmetic: a declared length near 2^32 must not wrap around.
    const qint64 end = std::min<qint64>(n, qint64(littleEndian32(raw, 4)) + 8);
    qint64 p = 8;
    while (p + 4 <= end) {
        const quint8 type = quint8(raw[p]);
        const quint8 length = quint8(raw[p + 1]);
        // The length includes the structure's own four-byte header, so a smaller one means damage.
        if (length < 4) return std::nullopt;
        if (type == 1) {
            if (p + 24 > end || length < 24) return std::nullopt;
            return raw.sliced(p + 8, 16);
        }
        p += length;
        // Text strings follow the formatted part and end in two zero bytes. With p = 8, length 24
        // and "AB", p goes to 32, stops at 34 and moves on to 36.
        while (p + 1 < end && (raw[p] != 0 || raw[p + 1] != 0))
            ++p;
        p += 2;
    }
    return std::nullopt;
}

QString WindowsMachine::format(QByteArrayView b) {
    const auto hex = [&](std::initializer_list<int> order) {
        QByteArray out;
        for (int i : order)
            out.append(QByteArray(1, b[i]).toHex());
        return QString::fromLatin1(out);
    };
    // Bytes 33 22 11 00 55 44 77 66 come out as 00112233-4455-6677; the last two groups keep their
    // stored order.
    const QString text = hex({3, 2, 1, 0}) + u'-' + hex({5, 4}) + u'-' + hex({7, 6}) + u'-' + hex({8, 9}) +
                         u'-' + hex({10, 11, 12, 13, 14, 15});
    return text.toUpper();
}
