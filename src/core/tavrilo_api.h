#pragma once

// The one HTTP client through which the till talks to the central service. Every call sends JSON
// to a path under one base URL with the session and device headers, and returns the answer's
// JSON object or throws ApiFailure. Three hooks feed app-wide observers: the link monitor hears
// whether the service was reached, the trusted clock gets each answer's Date, and a refused
// session token raises the registry's flag.

#include "core/api_failure.h"
#include "core/date_time.h"
#include "core/registry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class SecureStore;

// Query parameters in the order they are sent; a key may repeat.
using ApiQuery = QList<std::pair<QString, QString>>;

// What the body of a 2xx answer was. Only an object is the service's answer; a stray body (a captive
// portal's or a proxy's page, a list, an empty 200, JSON cut short) says nothing of what the
// service did with the request, so a write answered with one has an unknown outcome.
enum class AnswerBody {
    object,
    // 204 or 205, which carry no body by definition.
    none,
    stray,
};

// A 2xx answer.
struct ApiAnswer {
    // Always a JSON object: anything but an object reads as an empty one; `kind` says which it was.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    int status = 0;
    AnswerBody kind = AnswerBody::stray;
    // The body as it came, for `getBytes` alone, which leaves it unread (`body` is then empty).
    QByteArray bytes{};

    bool isObject() const { return kind == AnswerBody::object; }
};

struct ApiTimeouts {
    // Until the request is on the wire (TCP connect and TLS handshake included).
    std::chrono::milliseconds connect{12'000};
    // Longest silence while waiting for and reading the answer.
    std::chrono::milliseconds receive{30'000};
};

class TavriloApi {
public:
    // `baseUrl` when given and acceptable, else the built-in address.
    explicit TavriloApi(SecureStore &store, std::optional<QString> baseUrl = std::nullopt);
    ~TavriloApi();
    TavriloApi(const TavriloApi &) = delete;
    TavriloApi &operator=(const TavriloApi &) = delete;

    // Trims white space and makes sure a non-empty address ends with "/".
    static QString rooted(const QString &url);
    // An address the client will talk to: https with a host, or plain http to this machine only.
    static bool isAcceptableBaseUrl(const QString &url);
    // The built-in address of the service.
    static QString builtInBaseUrl();

    QString baseUrl() const { return m_baseUrl; }
    // Takes `rooted(url)` when it is acceptable and answers true; otherwise keeps the current
    // address and answers false.
    bool setBaseUrl(const QString &url);

    ApiTimeouts timeouts() const { return m_timeouts; }
    void setTimeouts(ApiTimeouts timeouts) { m_timeouts = timeouts; }

    std::optional<int> pendingSync() const { return m_pendingSync; }
    void setPendingSync(std::optional<int> count) { m_pendingSync = count; }
    std::optional<QString> kitchenRoll() const { return m_kitchenRoll; }
    void setKitchenRoll(std::optional<QString> roll) { m_kitchenRoll = std::move(roll); }

    // Told true for every HTTP answer and false for every transport error.
    const std::function<void(bool)> &onLink() const { return m_onLink; }
    void setOnLink(std::function<void(bool)> hook) { m_onLink = std::move(hook); }
    // Given the time of each answer's Date header.
    void setOnServerTime(std::function<void(UtcTime)> hook) { m_onServerTime = std::move(hook); }
    // Called when a request that carried a bearer token is answered 401, while that token is
    // still the stored one.
    void setOnSessionRefused(std::function<void()> hook) { m_onSessionRefused = std::move(hook); }

    // The answer's object, or an empty object for a bodyless 204. A stray body is no answer at all
    // and throws `strayAnswer()`: whatever the service did with a write so answered is unknown.
    QCoro::Task<nlohmann::ordered_json> get(QString path, ApiQuery query = {});
    QCoro::Task<nlohmann::ordered_json> post(QString path, std::optional<nlohmann::ordered_json> body = {});
    QCoro::Task<nlohmann::ordered_json> put(QString path, nlohmann::ordered_json body);
    // The whole 2xx answer, stray bodies included, for callers that decide on `ApiAnswer::kind`.
    QCoro::Task<ApiAnswer> getAnswer(QString path, ApiQuery query = {});
    QCoro::Task<ApiAnswer> postWithStatus(QString path, std::optional<nlohmann::ordered_json> body);

    // For calls whose answer must be the service's own object: a bodyless answer fails as a stray
    // one does, with `strayAnswer()`.
    QCoro::Task<nlohmann::ordered_json> getObject(QString path, ApiQuery query = {});
    QCoro::Task<nlohmann::ordered_json> postObject(QString path, nlohmann::ordered_json body);
    // For a write the till must see taken: answers the record (the answer's "data" with its id,
    // `json_values::recordIn`); a 2xx answer without it is a fault of the service, kind `server` with
    // `unreadableAnswerMessage`, and says nothing of whether the write was taken.
    QCoro::Task<nlohmann::ordered_json> postRecord(QString path, nlohmann::ordered_json body);
    static inline const QString unreadableAnswerMessage =
        QStringLiteral("The server's answer could not be read. Check the network, then try again.");
    // What a 2xx answer that is not the service's throws: kind `server`, `unreadableAnswerMessage`,
    // no status and no body, so no caller takes it for a refusal of what it sent. A write so
    // answered is handled as one whose answer was lost.
    static ApiFailure strayAnswer();

    // For an answer too large to read on the screen's thread (the menu bundle, tens of megabytes): a
    // 2xx answer comes back unread, as its bytes, for the caller to read on a worker; any other
    // answer fails as it does for `getObject`. A caller that finds the bytes nested past the bound
    // of outside JSON throws `nestedTooDeep()`, and for bytes that are no JSON object what
    // `getObject` throws (kind `server`, `unreadableAnswerMessage`).
    QCoro::Task<QByteArray> getBytes(QString path, ApiQuery query = {});
    static ApiFailure nestedTooDeep();

    // The failure a given answer turns into (any status outside 2xx).
    static ApiFailure fromStatus(int status, const nlohmann::ordered_json &body);

private:
    enum class Verb { get, post, put };
    // What a 2xx answer's body becomes: read into `ApiAnswer::body`, or left as bytes.
    enum class Body { read, unread };
    QCoro::Task<ApiAnswer> send(Verb verb, QString path, ApiQuery query,
                                std::optional<nlohmann::ordered_json> body, Body answered = Body::read);

    SecureStore &m_store;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    // Requests in flight hold it and find out after each wait whether the client still exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QString m_baseUrl;
    ApiTimeouts m_timeouts;
    std::optional<int> m_pendingSync;
    std::optional<QString> m_kitchenRoll;
    std::function<void(bool)> m_onLink;
    std::function<void(UtcTime)> m_onServerTime;
    std::function<void()> m_onSessionRefused;
};

// The client of this generation, with the trusted clock fed every server time and the
// refused-session flag raised on a refused token.
std::unique_ptr<TavriloApi> buildRegistryApi(Registry &registry);
inline const Provider<TavriloApi> apiProvider{"api", buildRegistryApi};
