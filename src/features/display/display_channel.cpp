/*
 * Turns method calls into length-prefixed JSON frames on a local socket and back. Outgoing calls
 * go from `send` through the single `m_waiting` slot to `writeWaiting`, which runs again as the
 * socket reports bytes written. Incoming bytes gather in `m_read` until `readFrames` can cut out a
 * whole frame and emit it as `called`. Failures on either path end in `drop`, which closes the end
 * for good.
 */
#include "features/display/display_channel.h"

#include "core/bounded_json.h"
#include "core/private_socket.h"

#include <QLocalSocket>
#include <QLoggingCategory>
#include <QtEndian>

Q_LOGGING_CATEGORY(lcDisplayChannel, "tavrilo.customer-display")

namespace {
constexpr qsizetype headerSize = 4;

// A missing or null "arguments" gives a call without an argument; any other value that is not text
// makes the whole payload no call.
std::optional<DisplayCall> callIn(const QByteArray &payload) {
    const bounded_json::Json call = bounded_json::parse(payload);
    if (!call.is_object()) return std::nullopt;
    const auto method = call.find("method");
    if (method == call.end() || !method->is_string()) return std::nullopt;
    DisplayCall read{.method = QString::fromStdString(method->get<std::string>())};
    if (const auto argument = call.find("arguments"); argument != call.end() && !argument->is_null()) {
        if (!argument->is_string()) return std::nullopt;
        read.argument = QString::fromStdString(argument->get<std::string>());
    }
    return read;
}
} // namespace

QString display_channel::address() { return qEnvironmentVariable(addressVariable); }

QByteArray display_channel::frameOf(const QString &method, const std::optional<QString> &argument) {
    bounded_json::Json call = bounded_json::Json::object();
    call["method"] = method.toStdString();
    call["arguments"] = argument ? bounded_json::Json(argument->toStdString()) : bounded_json::Json();
    const std::string payload = call.dump();
    QByteArray frame(headerSize, Qt::Uninitialized);
    // The length counts the payload alone: {"method":"ready","arguments":null} is 35 bytes, so its
    // header is 00 00 00 23 and the frame 39 bytes.
    qToBigEndian(quint32(payload.size()), frame.data());
    frame.append(payload.data(), qsizetype(payload.size()));
    return frame;
}

DisplayChannelEnd::DisplayChannelEnd(QLocalSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket) {
    socket->setParent(this);
    connect(socket, &QLocalSocket::readyRead, this, &DisplayChannelEnd::readFrames);
    connect(socket, &QLocalSocket::bytesWritten, this, &DisplayChannelEnd::writeWaiting);
    connect(socket, &QLocalSocket::disconnected, this, &DisplayChannelEnd::drop);
    if (socket->state() != QLocalSocket::ConnectedState ||
        !private_socket::peerIsThisUser(socket->socketDescriptor())) {
        qCWarning(lcDisplayChannel, "a peer of another user, or none, was turned away");
        // Told after the caller has connected to `closed`.
        QMetaObject::invokeMethod(this, &DisplayChannelEnd::drop, Qt::QueuedConnection);
        return;
    }
    // Calls may have come with the connection.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &DisplayChannelEnd::readFrames, Qt::QueuedConnection);
}

DisplayChannelEnd::~DisplayChannelEnd() {
    // The socket is a child, destroyed only after this class's own part has gone; a signal it gave
    // then must not reach `drop`.
    if (m_socket) m_socket->disconnect(this);
}

void DisplayChannelEnd::send(const QString &method, const std::optional<QString> &argument) {
    if (m_closed || !m_socket) return;
    m_waiting = display_channel::frameOf(method, argument);
    writeWaiting();
}

void DisplayChannelEnd::writeWaiting() {
    if (m_closed || !m_socket || m_waiting.isEmpty()) return;
    // The frame before it is still on its way: this one waits, and a later one replaces it.
    if (m_socket->bytesToWrite() > 0) return;
    // A frame taken only in part would leave the peer reading the next header at the wrong place,
    // so the connection ends instead.
    if (m_socket->write(m_waiting) != m_waiting.size()) {
        drop();
        return;
    }
    m_waiting.clear();
}

void DisplayChannelEnd::readFrames() {
    if (m_closed || !m_socket) return;
    m_read.append(m_socket->readAll());
    while (!m_closed && m_read.size() >= headerSize) {
        const quint32 length = qFromBigEndian<quint32>(m_read.constData());
        // Checked before the body is awaited, so an overlong frame is refused on its header alone.
        if (length == 0 || length > display_channel::longestFrame) {
            qCWarning(lcDisplayChannel, "a peer sent a frame of %u bytes and was dropped", length);
            drop();
            return;
        }
        // The rest is still to come: with a length of 35 and 20 bytes here, the bytes stay in
        // `m_read` until the next `readyRead`.
        if (m_read.size() < headerSize + qsizetype(length)) return;
        const std::optional<DisplayCall> call = callIn(m_read.mid(headerSize, length));
        // Removed before `called` is emitted, so a slot that leads back into this method does not
        // meet the same frame again.
        m_read.remove(0, headerSize + qsizetype(length));
        if (!call) {
            qCWarning(lcDisplayChannel, "a peer sent something other than a call and was dropped");
            drop();
            return;
        }
        // A slot of `called` may delete this object; the loop may touch no member after that.
        QPointer self(this);
        emit called(*call);
        if (!self) return;
    }
}

void DisplayChannelEnd::drop() {
    if (m_closed) return;
    // Set before the socket is aborted and `closed` is emitted, so a call back into `drop` does
    // nothing and `closed` comes once.
    m_closed = true;
    m_read.clear();
    m_waiting.clear();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit closed();
}
