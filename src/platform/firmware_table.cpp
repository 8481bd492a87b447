/*
 * Reads the whole structure table and puts the 8-byte header before it, with only the length
 * filled in.
 */
#include "platform/firmware_table.h"

#include <QFile>

#include <limits>

std::optional<QByteArray> SysfsFirmwareTable::read() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray table = file.readAll();
    // The size must fit the header's 32-bit length field.
    if (table.isEmpty() || quint64(table.size()) > std::numeric_limits<quint32>::max()) return std::nullopt;
    return withHeader(table);
}

QByteArray SysfsFirmwareTable::withHeader(const QByteArray &table) {
    const auto length = quint32(table.size());
    QByteArray raw(8, '\0');
    // Bytes 4 to 7 take the length, lowest byte first: 0x1234 becomes 34 12 00 00.
    for (int i = 0; i < 4; ++i)
        raw[4 + i] = char((length >> (8 * i)) & 0xFF);
    raw.append(table);
    return raw;
}
