/*
 * Carries HTTP requests from a till to the service over plain sockets and spoils some on the way.
 * Each accepted socket feeds a buffer of its own; whole requests are cut out of it, given a fault
 * or none, written down, and then dropped, answered on the spot or sent on through the network
 * manager. The service's status and body are added to the record when its reply comes. The work
 * runs on signals, so the event loop must turn for a request to get anywhere.
 */
#include "support/fault_proxy.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>

namespace {

const QByteArray kPortalPage = "<html><head><title>Sign in</title></head>"
                               "<body>Sign in to the hotel Wi-Fi to go on.</body></html>";

QByteArray reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// An answer as the wire carries it, whole or, for `cut`, its body's first half only.
QByteArray answerBytes(int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                       const QByteArray &body, bool cut = false) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    // The declared length is that of the whole body even when half follows: of 101 bytes, 50 are
    // sent under a Content-Length of 101, which is how the receiver can tell that the rest is
    // lost.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    out += cut ? body.left(body.size() / 2) : body;
    return out;
}

// The message goes into the JSON text as it is, so it must hold no quotes, backslashes or control
// characters.
QByteArray jsonAnswer(int status, const QByteArray &message,
                      QList<QPair<QByteArray, QByteArray>> extra = {}) {
    extra.prepend({"Content-Type", "application/json"});
    return answerBytes(status, extra, R"({"message":")" + message + R"("})");
}

// Headers left out in both directions because they fit one connection or one encoding only.
// Without the till's Accept-Encoding, Qt negotiates compression itself and hands over the body
// unpacked, so a Content-Encoding passed on would no longer be true.
bool hopByHop(const QByteArray &name) {
    const QByteArray lower = name.toLower();
    return lower == "host" || lower == "content-length" || lower == "connection" ||
           lower == "transfer-encoding" || lower == "content-encoding" || lower == "keep-alive" ||
           lower == "accept-encoding";
}

// disconnectFromHost() lets the pending bytes out first, where abort() would throw them away. A
// short body needs the close: on an open connection the till would go on waiting for the rest.
void closeAfterWriting(QTcpSocket *socket, const QByteArray &bytes) {
    socket->write(bytes);
    socket->disconnectFromHost();
}

} // namespace

const char *proxyFaultName(ProxyFault fault) {
    switch (fault) {
    case ProxyFault::none:
        return "none";
    case ProxyFault::dropRequest:
        return "request dropped";
    case ProxyFault::dropAnswer:
        return "answer dropped";
    case ProxyFault::serverError:
        return "503";
    case ProxyFault::unauthorized:
        return "401";
    case ProxyFault::tooMany:
        return "429";
    case ProxyFault::cutBody:
        return "body cut short";
    case ProxyFault::portalPage:
        return "portal page";
    }
    return "?";
}

// `every` must be at least 1, as draw() picks a number from 1 to `every`.
FaultProxy::FaultProxy(QUrl upstream, quint32 seed, int every, QObject *parent)
    : QObject(parent), m_upstream(std::move(upstream)), m_random(seed), m_every(every) {
    connect(&m_server, &QTcpServer::newConnection, this, &FaultProxy::accepted);
}

FaultProxy::~FaultProxy() {
    // The server deletes its sockets after this object's members have gone: none may reach them.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

// Port 0 lets the system pick a free one, so baseUrl() is of use only after this has returned
// true.
bool FaultProxy::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

QUrl FaultProxy::baseUrl() const {
    QUrl url = m_upstream;
    url.setPort(m_server.serverPort());
    return url;
}

// Requests carried unspoiled are counted too, under `none`; a fault not met yet has no entry.
std::map<ProxyFault, int> FaultProxy::counts() const {
    std::map<ProxyFault, int> counts;
    for (const Carried &carried : m_carried)
        ++counts[carried.fault];
    return counts;
}

void FaultProxy::accepted() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.erase(socket);
            // Deleted later, as the socket is still in the middle of emitting this signal.
            socket->deleteLater();
        });
    }
}

void FaultProxy::readFrom(QTcpSocket *socket) {
    m_buffers[socket] += socket->readAll();
    // One read may bring part of a request or several at once, so this goes on until no whole
    // request is left.
    for (;;) {
        // Looked up again each time: a fault closes the socket, which forgets its buffer.
        const auto found = m_buffers.find(socket);
        if (found == m_buffers.end()) return;
        QByteArray &buffer = found->second;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QByteArray head = buffer.left(headEnd);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // The 4 is the blank line that ends the head: with a head of 200 bytes and a length of 50,
        // the request is whole at 254 bytes.
        if (buffer.size() < headEnd + 4 + length) return;
        const QByteArray body = buffer.mid(headEnd + 4, length);
        // Taken off before handle(), which may abort the socket and so erase the buffer this
        // reference points at.
        buffer.remove(0, headEnd + 4 + length);
        handle(socket, head, body);
    }
}

// A request that may not be spoiled uses up neither a lost answer nor a random number. Lost
// answers come before the faulting switch, so they work with it off. With `every` at 3, drawing a
// 1 out of 1 to 3 spoils the request.
ProxyFault FaultProxy::draw(const QByteArray &method, const QString &path) {
    if (m_faultable && !m_faultable(method, path)) return ProxyFault::none;
    if (m_losing > 0 && method != "GET") {
        --m_losing;
        return ProxyFault::dropAnswer;
    }
    if (!m_faulting) return ProxyFault::none;
    if (std::uniform_int_distribution(1, m_every)(m_random) != 1) return ProxyFault::none;
    const ProxyFault fault = proxyFaultKinds[m_nextKind];
    // The turn moves on only when a drawn fault is dealt, so requests let through between faults
    // skip no kind.
    m_nextKind = (m_nextKind + 1) % proxyFaultKinds.size();
    return fault;
}

void FaultProxy::handle(QTcpSocket *socket, QByteArray head, QByteArray body) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QByteArray method = requestLine.value(0);
    const QString target = QString::fromUtf8(requestLine.value(1));
    QList<QPair<QByteArray, QByteArray>> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    const ProxyFault fault = draw(method, target);
    m_carried.append({method, target, fault});
    switch (fault) {
    case ProxyFault::dropRequest:
        socket->abort();
        return;
    case ProxyFault::serverError:
        socket->write(jsonAnswer(503, "Service Unavailable"));
        return;
    case ProxyFault::unauthorized:
        socket->write(jsonAnswer(401, "Unauthenticated."));
        return;
    case ProxyFault::tooMany:
        socket->write(jsonAnswer(429, "Too Many Attempts.", {{"Retry-After", "1"}}));
        return;
    case ProxyFault::portalPage:
        socket->write(answerBytes(200, {{"Content-Type", "text/html"}}, kPortalPage));
        return;
    case ProxyFault::none:
    case ProxyFault::dropAnswer:
    case ProxyFault::cutBody:
        // The index goes along instead of a reference, since the list may grow and move its items
        // before the reply comes. Entries are only ever added, so it stays right.
        forward(socket, method, target, headers, body, fault, m_carried.size() - 1);
        return;
    }
}

void FaultProxy::forward(QTcpSocket *socket, const QByteArray &method, const QString &target,
                         const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body,
                         ProxyFault fault, qsizetype carried) {
    QUrl url = m_upstream;
    const QUrl asked(target);
    url.setPath(asked.path());
    url.setQuery(asked.query());
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        if (!hopByHop(name)) request.setRawHeader(name, value);
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply, socket = QPointer(socket), fault, carried] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray body = reply->readAll();
        // Noted before the socket is looked at, so the record holds the service's answer even when
        // the till has hung up and the guarded pointer is null.
        if (status.isValid()) {
            m_carried[carried].status = status.toInt();
            m_carried[carried].answer = body;
        }
        if (!socket) return;
        // No status means no HTTP answer came from the service; the till then sees the same broken
        // connection as for a dropped answer.
        if (!status.isValid() || fault == ProxyFault::dropAnswer) {
            socket->abort();
            return;
        }
        QList<QPair<QByteArray, QByteArray>> kept;
        for (const auto &[name, value] : reply->rawHeaderPairs())
            if (!hopByHop(name)) kept.append({name, value});
        const QByteArray answer = answerBytes(status.toInt(), kept, body, fault == ProxyFault::cutBody);
        if (fault == ProxyFault::cutBody)
            closeAfterWriting(socket, answer);
        else
            socket->write(answer);
    });
}
