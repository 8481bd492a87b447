#include "support/fake_service.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using nlohmann::ordered_json;

namespace {
const QString apiRoot = QStringLiteral("/api/v1/");

// A self-signed certificate for 127.0.0.1 and its key, made for these tests only. Nothing trusts
// it, which is the point: a client must refuse the handshake.
constexpr char selfSignedCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBjzCCATagAwIBAgIUD7ijjqeD8C62vZQPqfxqeJEz4CcwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNDE1MTExN1oYDzIxMjYxMTIw
MTUxMTE3WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATGFGLpRKP58wCuW8SB0hWxxmYL+OSj6v2S2Nn/Yjhp4fceTZBPY7Iv
yJQ3kS7nALMrt+ECKD4LPCc5XnfeV3Fbo2QwYjAdBgNVHQ4EFgQUm67lNaW/VbC5
Bcg2iMTTHT9XI6AwHwYDVR0jBBgwFoAUm67lNaW/VbC5Bcg2iMTTHT9XI6AwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0cAMEQC
IHrB307m11uSJaQUf1HBlVSwdw2TNxCX/aNWzBjBOqNTAiA0PNqXbgpKiFQKV3j+
VwDyVmFhN68xpL0L8mw9WKNRFA==
-----END CERTIFICATE-----
)";
constexpr char selfSignedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgWnXp8ajl5Mee2Dmi
BX5T1fYI870ZNSmDbGnpchqEcnWhRANCAATGFGLpRKP58wCuW8SB0hWxxmYL+OSj
6v2S2Nn/Yjhp4fceTZBPY7IvyJQ3kS7nALMrt+ECKD4LPCc5XnfeV3Fb
-----END PRIVATE KEY-----
)";

QByteArray methodName(QHttpServerRequest::Method method) {
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
    return key ? QByteArray(key).toUpper() : QByteArrayLiteral("UNKNOWN");
}

void write(QHttpServerResponder &responder, const FakeReply &reply) {
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    // These statuses carry no body; bytes sent anyway would be read as the next answer on the
    // kept-alive connection.
    if (reply.status == 204 || reply.status == 304) {
        responder.writeBody(QByteArray());
        return;
    }
    if (!reply.body.isEmpty()) responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}
// Tied to the socket: a client that gave up takes the pending answer with it.
void deliver(const FakeReply &reply, std::shared_ptr<QHttpServerResponder> responder, QTcpSocket *socket) {
    const auto writeIfHeard = [reply, responder, socket] {
        if (socket->state() == QAbstractSocket::ConnectedState) write(*responder, reply);
    };
    if (reply.delay.count() == 0)
        writeIfHeard();
    else
        QTimer::singleShot(reply.delay, socket, writeIfHeard);
}
} // namespace

bool ReceivedRequest::hasHeader(QByteArrayView name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [name](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray ReceivedRequest::header(QByteArrayView name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QString ReceivedRequest::queryValue(const QString &key) const {
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

void FakeGate::open() {
    if (m_open) return;
    m_open = true;
    emit opened();
}

FakeReply FakeReply::json(int status, const ordered_json &body) {
    FakeReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

FakeReply FakeReply::raw(int status, QByteArray body, QByteArray contentType) {
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

FakeRoute &FakeRoute::reply(int status, const ordered_json &body) {
    const FakeReply scripted = FakeReply::json(status, body);
    m_reply.status = scripted.status;
    m_reply.body = scripted.body;
    m_reply.contentType = scripted.contentType;
    m_reply.action = FakeReply::Action::answer;
    return *this;
}

FakeRoute &FakeRoute::replyRaw(int status, QByteArray body, QByteArray contentType) {
    m_reply.status = status;
    m_reply.body = std::move(body);
    m_reply.contentType = std::move(contentType);
    m_reply.action = FakeReply::Action::answer;
    return *this;
}

FakeRoute &FakeRoute::header(QByteArray name, QByteArray value) {
    m_reply.headers.append({std::move(name), std::move(value)});
    return *this;
}

FakeRoute &FakeRoute::delay(std::chrono::milliseconds delay) {
    m_reply.delay = delay;
    return *this;
}

FakeRoute &FakeRoute::drop() {
    m_reply.action = FakeReply::Action::drop;
    return *this;
}

FakeRoute &FakeRoute::hang() {
    m_reply.action = FakeReply::Action::hang;
    return *this;
}

FakeRoute &FakeRoute::waitFor(std::shared_ptr<FakeGate> gate) {
    m_reply.gate = std::move(gate);
    return *this;
}

FakeRoute &FakeRoute::handle(std::function<FakeReply(const ReceivedRequest &)> handler) {
    m_handler = std::move(handler);
    return *this;
}

FakeReply FakeRoute::replyTo(const ReceivedRequest &request) const {
    if (!m_handler) return m_reply;
    // A route's gate holds what its handler decides too, unless the handler names a gate itself.
    FakeReply reply = m_handler(request);
    if (!reply.gate) reply.gate = m_reply.gate;
    return reply;
}

FakeService::FakeService(Transport transport, QObject *parent)
    : QAbstractHttpServer(parent), m_transport(transport) {
    m_otherwise.reply(404, {{"message", "The fake service has no route for this request."}});
    if (transport == Transport::tlsSelfSigned)
        sslSetup(QSslCertificate(QByteArray(selfSignedCertificate)),
                 QSslKey(QByteArray(selfSignedKey), QSsl::Ec));
    m_port = listen(QHostAddress::LocalHost);
    if (m_port == 0) qFatal("fake service: cannot listen on 127.0.0.1");
    m_clock.start();
}

FakeService::~FakeService() = default;

QString FakeService::baseUrl() const {
    const char *scheme = m_transport == Transport::tlsSelfSigned ? "https" : "http";
    return QStringLiteral("%1://127.0.0.1:%2/api/v1/").arg(QLatin1String(scheme)).arg(m_port);
}

FakeRoute &FakeService::on(const QByteArray &method, const QString &path) {
    FakeRoute &route = m_routes[{method.toUpper(), path}];
    route = FakeRoute();
    return route;
}

const ReceivedRequest &FakeService::last() const {
    if (m_requests.isEmpty()) {
        QTest::qFail("the fake service has received no request", __FILE__, __LINE__);
        static const ReceivedRequest none;
        return none;
    }
    return m_requests.last();
}

QList<ReceivedRequest> FakeService::requestsTo(const QByteArray &method, const QString &path) const {
    QList<ReceivedRequest> matching;
    for (const auto &r : m_requests)
        if (r.method == method.toUpper() && r.path == path) matching.append(r);
    return matching;
}

qsizetype FakeService::count(const QByteArray &method, const QString &path) const {
    return requestsTo(method, path).size();
}

bool FakeService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    ReceivedRequest received;
    received.method = methodName(request.method());
    const QString path = request.url().path();
    received.path = path.startsWith(apiRoot) ? path.mid(apiRoot.size()) : path;
    received.query = request.query();
    received.headers = request.headers();
    received.body = request.body();
    received.json = ordered_json::parse(received.body.begin(), received.body.end(), nullptr, false);
    if (received.json.is_discarded()) received.json = nullptr;
    received.receivedAt = std::chrono::milliseconds(m_clock.elapsed());
    received.peerPort = socket->peerPort();

    const auto route = m_routes.find({received.method, received.path});
    const FakeReply reply = (route != m_routes.end() ? route->second : m_otherwise).replyTo(received);
    m_requests.append(std::move(received));
    answer(reply, request, socket);
    emit requestReceived();
    return true;
}

void FakeService::missingHandler(const QHttpServerRequest &, QTcpSocket *) {}

void FakeService::answer(const FakeReply &reply, const QHttpServerRequest &request, QTcpSocket *socket) {
    switch (reply.action) {
    case FakeReply::Action::hang:
        return;
    case FakeReply::Action::drop:
        // Never abort inside the server's own read handler: it still uses the socket afterwards.
        QTimer::singleShot(reply.delay, socket, [socket] { socket->abort(); });
        return;
    case FakeReply::Action::answer:
        break;
    }
    // Sent at once, as web servers send: held back for the ack of the headers, an answer longer
    // than one segment would wait out the client's delayed acknowledgement (40 ms) every time.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    if (reply.gate && !reply.gate->isOpen()) {
        // The held answer must not keep its own gate alive through the connection.
        FakeReply held = reply;
        held.gate.reset();
        QObject::connect(
            reply.gate.get(), &FakeGate::opened, socket,
            [held, responder, socket] { deliver(held, responder, socket); }, Qt::SingleShotConnection);
        return;
    }
    deliver(reply, responder, socket);
}

SilentServer::SilentServer(QObject *parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (m_server.nextPendingConnection())
            ++m_connections; // kept open, owned by the server
    });
    if (!m_server.listen(QHostAddress::LocalHost)) qFatal("silent server: cannot listen on 127.0.0.1");
}
