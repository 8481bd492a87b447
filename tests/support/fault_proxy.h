#pragma once

// A proxy on 127.0.0.1 between a till and the service that spoils a share of the requests it
// carries, the way a bad network, a service in trouble or a captive portal does: it drops the
// request, drops the answer after the service acted on it, answers 503, 401 or 429 itself, cuts
// the service's answer short, or answers 200 with a portal's HTML page. Which requests are spoiled
// follows a seeded generator, so a seed replays a run; the kinds come in turn, so every kind is met
// within a few faults. It writes down what it did to each request.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <array>
#include <functional>
#include <map>
#include <random>

class QTcpSocket;

enum class ProxyFault {
    none,
    dropRequest,
    dropAnswer,
    serverError,
    unauthorized,
    tooMany,
    cutBody,
    portalPage,
};

inline constexpr std::array proxyFaultKinds = {
    ProxyFault::dropRequest, ProxyFault::dropAnswer, ProxyFault::serverError, ProxyFault::unauthorized,
    ProxyFault::tooMany,     ProxyFault::cutBody,    ProxyFault::portalPage,
};

const char *proxyFaultName(ProxyFault fault);

class FaultProxy : public QObject {
    Q_OBJECT
public:
    struct Carried {
        QByteArray method;
        QString path; // as the till asked, query included
        ProxyFault fault = ProxyFault::none;
        // What the service answered, when the request reached it (also when the answer was then
        // dropped or cut on its way to the till); 0 and empty otherwise.
        int status = 0;
        QByteArray answer{};
    };

    // Forwards to `upstream` ("http://127.0.0.1:<port>/api/v1/"); spoils one request in `every`.
    FaultProxy(QUrl upstream, quint32 seed, int every = 3, QObject *parent = nullptr);
    ~FaultProxy() override;

    bool listen();
    // The upstream's base URL with this proxy's port.
    QUrl baseUrl() const;

    // Off: every request is carried as it is (setting a till up, reading the end state).
    void setFaulting(bool on) { m_faulting = on; }
    // Only requests for which this answers true may be spoiled; all by default.
    void setFaultable(std::function<bool(const QByteArray &method, const QString &path)> faultable) {
        m_faultable = std::move(faultable);
    }

    // The next `count` writes (any request but a GET) that may be spoiled reach the service and lose
    // its answer, faulting on or off: a send whose outcome the till must find out.
    void loseAnswers(int count) { m_losing = count; }

    const QList<Carried> &carried() const { return m_carried; }
    // How many requests met each fault.
    std::map<ProxyFault, int> counts() const;

private:
    void accepted();
    void readFrom(QTcpSocket *socket);
    void handle(QTcpSocket *socket, QByteArray head, QByteArray body);
    ProxyFault draw(const QByteArray &method, const QString &path);
    void forward(QTcpSocket *socket, const QByteArray &method, const QString &target,
                 const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body,
                 ProxyFault fault, qsizetype carried);

    QUrl m_upstream;
    QTcpServer m_server;
    QNetworkAccessManager m_network;
    std::mt19937 m_random;
    int m_every;
    bool m_faulting = true;
    std::function<bool(const QByteArray &, const QString &)> m_faultable;
    std::size_t m_nextKind = 0;
    int m_losing = 0;
    QList<Carried> m_carried;
    std::map<QTcpSocket *, QByteArray> m_buffers;
};
