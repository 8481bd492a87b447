#pragma once

// The central service, in process, on 127.0.0.1 and a free port. Tests script it route by route
// (method + path under "/api/v1/"): a status with a JSON or raw body, extra headers such as Date,
// a delay, a dropped connection or no answer at all. Every request it receives is logged.
//
//     FakeService service;
//     service.on("POST", "terminals/register").reply(422, {{"message", "That code has expired."}});
//     api.setBaseUrl(service.baseUrl());
//     ...
//     QCOMPARE(service.last().json["pairing_code"], "ABC-123");

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <utility>

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// Compares two JSON values by their text, so key order counts and a failure shows both.
// (QCOMPARE on JSON values themselves does not compile: they convert to too many types.)
#define COMPARE_JSON(actual, expected)                                                                       \
    QCOMPARE(QString::fromStdString(nlohmann::ordered_json(actual).dump()),                                  \
             QString::fromStdString(nlohmann::ordered_json(expected).dump()))

// One request as the fake service received it.
struct ReceivedRequest {
    QByteArray method; // "GET", "POST", ...
    // Relative to "/api/v1/" ("terminals/claim"); a path outside it keeps its leading "/".
    QString path;
    QUrlQuery query;
    HeaderList headers;
    QByteArray body;
    // The body decoded; null when the body is not JSON.
    nlohmann::ordered_json json;
    // Since the service started.
    std::chrono::milliseconds receivedAt{0};
    // The till's end of the connection: requests on one kept-alive connection share it.
    quint16 peerPort = 0;

    bool hasHeader(QByteArrayView name) const;
    // The header's value (names compare without case); empty when absent.
    QByteArray header(QByteArrayView name) const;
    QString queryValue(const QString &key) const;
};

// Holds answers back until the test opens it, so that a test decides the order of events without
// sleeping. Once open it stays open.
class FakeGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isOpen() const { return m_open; }
    void open();

signals:
    void opened();

private:
    bool m_open = false;
};

// What the service does with one request.
struct FakeReply {
    enum class Action { answer, drop, hang };

    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    HeaderList headers;
    std::chrono::milliseconds delay{0};
    // answer; drop: close the connection without a word; hang: keep it open and never answer.
    Action action = Action::answer;
    // When set, an answer waits until the gate is open (then for `delay`).
    std::shared_ptr<FakeGate> gate;

    static FakeReply json(int status, const nlohmann::ordered_json &body = nlohmann::ordered_json::object());
    static FakeReply raw(int status, QByteArray body, QByteArray contentType = "text/plain");
    // The connection closed without a word.
    static FakeReply dropped() {
        FakeReply reply;
        reply.action = Action::drop;
        return reply;
    }
};

// The script of one route; every setter returns the route so calls chain.
class FakeRoute {
public:
    // A 204 or 304 goes without a body whatever is given.
    FakeRoute &reply(int status, const nlohmann::ordered_json &body = nlohmann::ordered_json::object());
    // Any bytes, as they are; an empty body sends no Content-Type.
    FakeRoute &replyRaw(int status, QByteArray body, QByteArray contentType = "text/plain");
    FakeRoute &header(QByteArray name, QByteArray value);
    FakeRoute &delay(std::chrono::milliseconds delay);
    FakeRoute &drop();
    FakeRoute &hang();
    FakeRoute &waitFor(std::shared_ptr<FakeGate> gate);
    // Decides each reply from the request (a sequence, an echo, a counter, ...).
    FakeRoute &handle(std::function<FakeReply(const ReceivedRequest &)> handler);

    FakeReply replyTo(const ReceivedRequest &request) const;

private:
    FakeReply m_reply;
    std::function<FakeReply(const ReceivedRequest &)> m_handler;
};

class FakeService : public QAbstractHttpServer {
    Q_OBJECT
public:
    enum class Transport { http, tlsSelfSigned };

    // tlsSelfSigned serves HTTPS with a certificate nobody trusts, for certificate failures.
    explicit FakeService(Transport transport = Transport::http, QObject *parent = nullptr);
    ~FakeService() override;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/api/v1/" (https with tlsSelfSigned).
    QString baseUrl() const;

    // The script of a route; a route set again starts from a 200 with "{}".
    FakeRoute &on(const QByteArray &method, const QString &path);
    // Used for requests no route matches; a 404 with a "message" until a test changes it.
    FakeRoute &otherwise() { return m_otherwise; }

    const QList<ReceivedRequest> &requests() const { return m_requests; }
    // The latest request; fails the test when there is none.
    const ReceivedRequest &last() const;
    QList<ReceivedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    qsizetype count(const QByteArray &method, const QString &path) const;
    void clearLog() { m_requests.clear(); }

signals:
    void requestReceived();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void answer(const FakeReply &reply, const QHttpServerRequest &request, QTcpSocket *socket);

    Transport m_transport;
    quint16 m_port = 0;
    QElapsedTimer m_clock;
    std::map<std::pair<QByteArray, QString>, FakeRoute> m_routes;
    FakeRoute m_otherwise;
    QList<ReceivedRequest> m_requests;
};

// Accepts TCP connections and never says a word: a TLS handshake against it never ends, and a
// plain HTTP request never gets its answer.
class SilentServer : public QObject {
    Q_OBJECT
public:
    explicit SilentServer(QObject *parent = nullptr);
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};
