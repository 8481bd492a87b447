/*
 * Serves a byte array front to back as a `QIODevice`, with `m_read` marking the position.
 */
#include "core/one_shot_body.h"

#include <algorithm>
#include <cstring>

OneShotBody::OneShotBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes)) {
    open(QIODevice::ReadOnly);
}

// The base class adds bytes it has already pulled into its own buffer.
qint64 OneShotBody::bytesAvailable() const { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }

qint64 OneShotBody::readData(char *data, qint64 maxSize) {
    const qint64 count = std::min(maxSize, qint64(m_bytes.size()) - m_read);
    // -1 means all bytes are out; 0 answers an empty request before that.
    if (count <= 0) return m_read >= m_bytes.size() ? -1 : 0;
    std::memcpy(data, m_bytes.constData() + m_read, std::size_t(count));
    m_read += count;
    return count;
}
