/*
 * Carries the till's states to a customer display over a local socket. `CustomerDisplay` turns a
 * state into JSON text and hands it to its `DisplayFeed`, which keeps only the latest and sends it
 * once the connected peer has said it is ready. `m_ready` speaks for the current `m_peer` alone,
 * so it is cleared when another peer takes over or the current one closes.
 */
#include "features/display/customer_display.h"

#include "core/private_socket.h"

#include <QLocalSocket>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDisplayChannel)

DisplayFeed::DisplayFeed(const QString &address, QObject *parent) : QObject(parent) {
    connect(&m_server, &QLocalServer::newConnection, this, &DisplayFeed::accept);
    // The host program is one per user, so a socket left at the address is a crashed till's.
    if (!private_socket::removeLeftSocket(address)) {
        qCWarning(lcDisplayChannel, "%s is taken by something other than a socket: no customer display",
                  qUtf8Printable(address));
        return;
    }
    // The access option counts only when set before `listen`; it keeps the socket to the till's
    // own user.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(address))
        qCWarning(lcDisplayChannel, "cannot listen on %s: %s", qUtf8Printable(address),
                  qUtf8Printable(m_server.errorString()));
}

DisplayFeed::~DisplayFeed() {
    // Members are destroyed before the QObject base drops its connections, so a `closed` emitted
    // during teardown would otherwise reach the lambda after `m_peer` is gone.
    if (m_peer) m_peer->disconnect(this);
}

void DisplayFeed::show(const QString &text) {
    m_latest = text;
    if (m_ready && m_peer) m_peer->send(QString::fromLatin1(display_channel::render), m_latest);
}

void DisplayFeed::accept() {
    while (QLocalSocket *socket = m_server.nextPendingConnection())
        take(socket);
}

void DisplayFeed::take(QLocalSocket *socket) {
    // One display per till: the newest connection is the display, the one before it has gone or
    // is about to.
    if (m_peer) {
        // The `called` lambda does not check which peer speaks, so a late "ready" from the old one
        // would mark the new one ready.
        m_peer->disconnect(this);
        m_peer->deleteLater();
    }
    m_ready = false;
    auto *peer = new DisplayChannelEnd(socket, this);
    m_peer = peer;
    connect(peer, &DisplayChannelEnd::closed, this, [this, peer] {
        if (m_peer == peer) m_ready = false;
        peer->deleteLater();
    });
    connect(peer, &DisplayChannelEnd::called, this, [this, peer](const DisplayCall &call) {
        // Any other call is answered with nothing and changes nothing.
        if (call.method != QLatin1String(display_channel::ready)) return;
        m_ready = true;
        if (!m_latest.isEmpty()) peer->send(QString::fromLatin1(display_channel::render), m_latest);
        emit displayReady();
    });
}

CustomerDisplay::CustomerDisplay() = default;

CustomerDisplay::CustomerDisplay(const QString &address) {
    if (address.isEmpty()) return;
    m_feed = std::make_unique<DisplayFeed>(address);
    // A feed that cannot listen is dropped, which makes `show` do nothing, as with an empty
    // address.
    if (!m_feed->isListening()) m_feed.reset();
}

CustomerDisplay::~CustomerDisplay() = default;

QCoro::Task<> CustomerDisplay::show(DisplayState state, Brand brand) {
    if (m_feed) m_feed->show(renderText(std::move(state), brand));
    co_return;
}

QString CustomerDisplay::renderText(DisplayState state, const Brand &brand) {
    // Widened from unsigned 32 bits, so opaque red, 0xFFFF0000, travels as 4294901760 and not as a
    // negative number. Without a valid brand colour the state's own `primary` stands.
    if (brand.primary && brand.primary->isValid()) state.primary = std::int64_t(brand.primary->rgba());
    return QString::fromStdString(state.toJson().dump());
}
