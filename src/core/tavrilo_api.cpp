/*
 * Turns each call into one HTTP exchange and sorts the outcome into an answer or a thrown
 * ApiFailure. The public verbs are thin wrappers over `send`, which reads the tokens, builds the
 * request, awaits the reply, tells the hooks and parses the body; the wrappers then decide which
 * bodies they accept. Transport errors become offline or unreachable failures, while other
 * statuses outside 2xx go through `fromStatus`. The client can be destroyed during a wait or
 * inside a hook, so `send` keeps its own hold on the shared alive flag and tests it before
 * touching members again.
 */
#include "core/tavrilo_api.h"

#include "core/json_values.h"

#include "core/reply_body.h"
#include "core/reply_watch.h"

#include "core/app_state.h"
#include "core/bounded_json.h"
#include "core/one_shot_body.h"
#include "core/secure_store.h"
#include "core/trusted_clock.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

using nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcApi, "tavrilo.api")

const QString offlineMessage =
    QStringLiteral("No connection. The sale is kept on this device and will go up when the network is back.");
const QString unreachableMessage =
    QStringLiteral("The till could not reach Tavrilo. Try again — if it keeps happening, call support.");
const QString serverProblemMessage =
    QStringLiteral("The server had a problem. Try again — if it keeps happening, call support.");
const QString genericMessage = QStringLiteral("Something went wrong.");

// Pairing needs no session and no device token; the address may also have just been typed, so
// nothing of an earlier pairing goes to it.
bool isPairing(const QString &path) {
    // Matching on the ending lets a path with a prefix count too: "v1/terminals/claim" is pairing,
    // "terminals/claim/7" is not.
    return path.endsWith(QLatin1String("terminals/register")) ||
           path.endsWith(QLatin1String("terminals/claim"));
}

// A string comes out bare, without JSON quotes; another value comes out as compact JSON, so the
// number 12 reads "12". Bytes that are not valid UTF-8 are replaced during the dump, which would
// otherwise throw.
QString textOf(const ordered_json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

// Errors of the exchange itself, as opposed to the statuses Qt also reports as errors. With one of
// these even a status already read does not make an answer: the body was cut short.
bool isTransportError(QNetworkReply::NetworkError error) {
    // Errors Qt derives from a status, such as ContentNotFoundError for a 404, land in the default
    // branch, so `send` goes on to read the service's own message from the body.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ContentReSendError:
        return true;
    default:
        return false;
    }
}

// No answer came because the network or the host could not be reached.
bool isConnectionError(QNetworkReply::NetworkError error) {
    // A narrower list than the one above. A failed TLS handshake, a cancelled request or a
    // protocol failure is a transport error but is missing here, so it is reported as unreachable
    // and not as offline.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    // A write whose connection closed after it went out: Qt would have sent it again (OneShotBody).
    case QNetworkReply::ContentReSendError:
        return true;
    default:
        return false;
    }
}

ApiFailure offlineFailure() { return ApiFailure(ApiFailureKind::offline, offlineMessage); }
ApiFailure unreachableFailure() { return ApiFailure(ApiFailureKind::server, unreachableMessage); }

// Keys and values are encoded before being joined, so a separator inside a value cannot split it:
// the pair q, "a&b" gives "q=a%26b". List order and repeated keys are kept.
QByteArray encodedQuery(const ApiQuery &query) {
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        if (!encoded.isEmpty()) encoded += '&';
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}
} // namespace

TavriloApi::TavriloApi(SecureStore &store, std::optional<QString> baseUrl)
    : m_store(store), m_manager(std::make_unique<QNetworkAccessManager>()),
      m_baseUrl(rooted(builtInBaseUrl())) {
    // The initialiser has already put the built-in address in place, so a refused one leaves the
    // client usable and merely logs a warning.
    if (baseUrl && !setBaseUrl(*baseUrl)) qCWarning(lcApi) << "the given service address is not used";
}

TavriloApi::~TavriloApi() {
    *m_alive = false;
    // Finish what is in flight now, as cancelled, so no request waits forever for a client that
    // has gone; each sees the client is gone and calls no hook.
    const auto replies = m_manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (const QPointer<QNetworkReply> reply : replies)
        if (reply) reply->abort();
}

QString TavriloApi::rooted(const QString &url) {
    QString trimmed = url.trimmed();
    if (!trimmed.isEmpty() && !trimmed.endsWith(QLatin1Char('/'))) trimmed += QLatin1Char('/');
    return trimmed;
}

bool TavriloApi::isAcceptableBaseUrl(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = parsed.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString TavriloApi::builtInBaseUrl() { return QStringLiteral(TAVRILO_BASE_URL); }

// The check runs on the rooted form, which is also the form stored. A request still waiting for
// its tokens will use the new address, since `send` builds its URL after those waits; one already
// sent keeps the old.
bool TavriloApi::setBaseUrl(const QString &url) {
    const QString candidate = rooted(url);
    if (!isAcceptableBaseUrl(candidate)) return false;
    m_baseUrl = candidate;
    return true;
}

ApiFailure TavriloApi::strayAnswer() { return ApiFailure(ApiFailureKind::server, unreadableAnswerMessage); }

namespace {
// Which bodies a call takes for the service's answer.
enum class Takes { objectOrNone, objectOnly };

// Takes the answer by value so the body can be moved out. A 204 gives {} under objectOrNone and
// throws under objectOnly; a 200 with an empty body is stray and throws under both.
ordered_json serviceObject(ApiAnswer answer, const QString &path, Takes takes = Takes::objectOnly) {
    if (answer.kind == AnswerBody::object) return std::move(answer.body);
    if (answer.kind == AnswerBody::none && takes == Takes::objectOrNone) return ordered_json::object();
    qCDebug(lcApi).noquote() << path << answer.status << "answered with something other than a JSON object";
    throw TavriloApi::strayAnswer();
}
} // namespace

QCoro::Task<ordered_json> TavriloApi::get(QString path, ApiQuery query) {
    // The path is copied into `send` and not moved, because `serviceObject` still needs it for its
    // log line.
    ApiAnswer answer = co_await send(Verb::get, path, std::move(query), std::nullopt);
    co_return serviceObject(std::move(answer), path, Takes::objectOrNone);
}

QCoro::Task<ApiAnswer> TavriloApi::getAnswer(QString path, ApiQuery query) {
    co_return co_await send(Verb::get, std::move(path), std::move(query), std::nullopt);
}

QCoro::Task<ordered_json> TavriloApi::post(QString path, std::optional<ordered_json> body) {
    ApiAnswer answer = co_await send(Verb::post, path, {}, std::move(body));
    co_return serviceObject(std::move(answer), path, Takes::objectOrNone);
}

QCoro::Task<ordered_json> TavriloApi::put(QString path, ordered_json body) {
    ApiAnswer answer = co_await send(Verb::put, path, {}, std::move(body));
    co_return serviceObject(std::move(answer), path, Takes::objectOrNone);
}

QCoro::Task<ApiAnswer> TavriloApi::postWithStatus(QString path, std::optional<ordered_json> body) {
    co_return co_await send(Verb::post, std::move(path), {}, std::move(body));
}

QCoro::Task<ordered_json> TavriloApi::getObject(QString path, ApiQuery query) {
    ApiAnswer answer = co_await send(Verb::get, path, std::move(query), std::nullopt);
    co_return serviceObject(std::move(answer), path);
}

QCoro::Task<ordered_json> TavriloApi::postObject(QString path, ordered_json body) {
    ApiAnswer answer = co_await send(Verb::post, path, {}, std::move(body));
    co_return serviceObject(std::move(answer), path);
}

QCoro::Task<ordered_json> TavriloApi::postRecord(QString path, ordered_json body) {
    ApiAnswer answer = co_await send(Verb::post, path, {}, std::move(body));
    // `send` puts an empty object in place of a stray or absent body, so this lookup gets an
    // object in those cases too and they end in the same throw below.
    if (std::optional<ordered_json> record = json_values::recordIn(answer.body)) co_return std::move(*record);
    qCDebug(lcApi).noquote() << path << answer.status << "answered without the record it wrote";
    throw strayAnswer();
}

QCoro::Task<QByteArray> TavriloApi::getBytes(QString path, ApiQuery query) {
    // An unread answer keeps the default kind, stray, because nothing was parsed. It must
    // therefore not be passed through `serviceObject`, which would throw on a good answer.
    ApiAnswer answer = co_await send(Verb::get, path, std::move(query), std::nullopt, Body::unread);
    co_return std::move(answer.bytes);
}

ApiFailure TavriloApi::nestedTooDeep() { return ApiFailure(ApiFailureKind::server, serverProblemMessage); }

ApiFailure TavriloApi::fromStatus(int status, const ordered_json &body) {
    const ordered_json object = body.is_object() ? body : ordered_json::object();
    // Decided before the message is looked at: for a 5xx the user sees the fixed sentence, while
    // the body still travels inside the failure for callers that inspect it.
    if (status >= 500) return ApiFailure(ApiFailureKind::server, serverProblemMessage, {}, object, status);

    const auto message = object.find("message");
    const QString text = message != object.end() && message->is_string() ? textOf(*message) : genericMessage;

    FieldErrors fieldErrors;
    if (const auto errors = object.find("errors"); errors != object.end() && errors->is_object()) {
        for (const auto &[field, value] : errors->items()) {
            // One text is kept per field: {"price": ["too low", "not a number"]} gives "too low"
            // for price, and a plain string is taken as it is.
            const bool list = value.is_array() && !value.empty();
            fieldErrors.insert(QString::fromStdString(field), textOf(list ? value.front() : value));
        }
    }

    const auto textIs = [&object](const char *key, const char *expected) {
        const auto found = object.find(key);
        return found != object.end() && found->is_string() && found->get<std::string>() == expected;
    };
    // The default covers whatever the chain does not name, such as a 404 or a 409 with an unknown
    // code. The order matters for 403: the unpaired case has to come before the general one, or a
    // terminal that lost its pairing would read as merely not allowed.
    ApiFailureKind kind = ApiFailureKind::server;
    if (status == 401)
        kind = ApiFailureKind::unauthenticated;
    else if (status == 403 && textIs("terminal_status", "unpaired"))
        kind = ApiFailureKind::unpaired;
    else if (status == 402 || status == 403)
        kind = ApiFailureKind::notAllowed;
    else if (status == 409 && textIs("code", "business_day_closed"))
        kind = ApiFailureKind::businessDayClosed;
    else if (status == 409 && textIs("code", "period_closed"))
        kind = ApiFailureKind::periodClosed;
    else if (status == 409 && textIs("code", "order_changed"))
        kind = ApiFailureKind::orderChanged;
    else if (status == 422)
        kind = ApiFailureKind::refused;
    return ApiFailure(kind, text, std::move(fieldErrors), object, status);
}

QCoro::Task<ApiAnswer> TavriloApi::send(Verb verb, QString path, ApiQuery query,
                                        std::optional<ordered_json> body, Body answered) {
    // A copy in the coroutine's own frame, so it can still be read once `this` is gone. Test it
    // after each wait or hook, before using a member.
    const std::shared_ptr<bool> alive = m_alive;
    if (!*alive) throw unreachableFailure();
    const char *method = verb == Verb::get ? "GET" : verb == Verb::post ? "POST" : "PUT";

    // The tokens are read before every request; both usually come from the store's cache.
    const std::optional<QString> sessionToken = co_await m_store.sessionToken();
    if (!*alive) throw unreachableFailure();
    const std::optional<QString> deviceToken = co_await m_store.deviceToken();
    if (!*alive) throw unreachableFailure();

    QUrl url(m_baseUrl + path);
    if (!query.isEmpty()) url.setQuery(QString::fromLatin1(encodedQuery(query)), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    const bool pairing = isPairing(path);
    // Remembered beyond the header, because a 401 may count as a refused session only if this
    // request actually carried the token.
    const bool withSession = sessionToken && !pairing;
    if (withSession) request.setRawHeader("Authorization", "Bearer " + sessionToken->toUtf8());
    if (deviceToken && !pairing) request.setRawHeader("X-Terminal-Token", deviceToken->toUtf8());
    // Unlike the tokens, this header and the next also go out with pairing requests, whenever
    // their values are set.
    if (m_pendingSync) request.setRawHeader("X-Pending-Sync", QByteArray::number(*m_pendingSync));
    if (m_kitchenRoll) request.setRawHeader("X-Kitchen-Roll", m_kitchenRoll->toUtf8());
    if (verb != Verb::get)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A redirect elsewhere arrives as an answer (and counts as a failure); TLS errors are never ignored.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // HTTP/1.1 keeps "the request is on the wire" observable, which the connect time-out needs.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    // A missing body gives an empty payload, so a POST without one goes out with a content length
    // of 0. Invalid UTF-8 in the body is replaced, so the dump does not throw.
    const QByteArray payload =
        body ? QByteArray::fromStdString(body->dump(-1, ' ', false, ordered_json::error_handler_t::replace))
             : QByteArray();
    QNetworkReply *sent = nullptr;
    if (verb == Verb::get) {
        sent = m_manager->get(request);
    } else {
        // A write goes on the wire once: Qt's own resend after a dropped connection fails instead
        // (OneShotBody). Unbuffered with its length known, Qt reads the body from the device itself.
        request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto *upload = new OneShotBody(payload);
        sent = verb == Verb::post ? m_manager->post(request, upload) : m_manager->put(request, upload);
        // The reply does not exist until the call above returns, so the device can be handed over
        // only now. Qt reads from it while sending, so it has to live as long as the reply, which
        // then deletes it.
        upload->setParent(sent);
    }
    ReplyWatch watch(sent, m_timeouts.connect, m_timeouts.receive);
    ReplyBody answerBody(sent);

    co_await sent;
    watch.stop();
    QNetworkReply *reply = watch.reply();
    const bool timedOut = watch.timedOut();
    // The flag is tested first; the reply may also have been deleted during the wait while the
    // client lives on, and then there is nothing to read from it.
    if (!*alive || !reply) throw unreachableFailure();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // A status alone is not enough: a 200 whose connection closed midway has RemoteHostClosedError
    // and ends here as offline. The time-out is tested apart from the error code, since a plain
    // cancellation would count as unreachable.
    if (timedOut || !statusAttribute.isValid() || isTransportError(error)) {
        const ApiFailure failure =
            timedOut || isConnectionError(error) ? offlineFailure() : unreachableFailure();
        qCDebug(lcApi).noquote() << method << path << "->" << apiFailureKindName(failure.kind);
        // The hook is called through a local copy, so it can replace or destroy the stored one
        // while it runs. No member is used afterwards; the failure thrown is a local too.
        if (auto hook = m_onLink) hook(false);
        throw failure;
    }

    // Everything is read off the reply before a hook runs: a hook may end this client.
    const int status = statusAttribute.toInt();
    const QByteArray dateHeader = reply->rawHeader("Date");
    const QByteArray bytes = answerBody.take();
    const bool success = status >= 200 && status <= 299;
    const bool unread = success && answered == Body::unread;
    // Only a 2xx answer can stay unparsed. An error answer to `getBytes` is still decoded, because
    // `fromStatus` needs its message and codes.
    bounded_json::Parsed decoded = unread ? bounded_json::Parsed{} : bounded_json::read(bytes);
    const bool wasObject = decoded.value.is_object();
    ordered_json object = wasObject ? std::move(decoded.value) : ordered_json::object();
    const AnswerBody kind = wasObject                        ? AnswerBody::object
                            : status == 204 || status == 205 ? AnswerBody::none
                                                             : AnswerBody::stray;

    if (auto hook = m_onLink) {
        // Any status that arrived whole counts as reaching the service, so a 500 also reports the
        // link as up.
        hook(true);
        if (!*alive) throw unreachableFailure();
    }
    if (!dateHeader.isEmpty()) {
        // A date that cannot be read yields no time, and the answer is handled as though the
        // header were absent.
        if (const auto time = TrustedClock::fromHeader(QString::fromLatin1(dateHeader))) {
            if (auto hook = m_onServerTime) {
                hook(*time);
                if (!*alive) throw unreachableFailure();
            }
        }
    }
    // Nested past the bound, whatever its status, it is no answer the till can read.
    if (decoded.fault == bounded_json::Fault::tooDeep) {
        // This comes after the hooks on purpose of order: even an unreadable answer shows that the
        // link works and carries a server time.
        qCDebug(lcApi).noquote() << method << path << status << "nested too deep -> server";
        throw nestedTooDeep();
    }

    if (unread) co_return ApiAnswer{.status = status, .bytes = bytes};
    if (success) co_return ApiAnswer{std::move(object), status, kind};

    ApiFailure failure = fromStatus(status, object);
    qCDebug(lcApi).noquote() << method << path << status << "->" << apiFailureKindName(failure.kind);
    if (status == 401 && withSession && m_onSessionRefused) {
        // Only the session still open can have been refused: a request overtaken by a new
        // sign-in (or a sign-out) was refused an earlier token, and that says nothing of this one.
        const std::optional<QString> current = co_await m_store.sessionToken();
        if (!*alive) throw unreachableFailure();
        // If token A was sent and B was stored while the request was under way, B differs from A
        // and the hook stays silent. The caller still gets the unauthenticated failure.
        if (current == sessionToken) {
            if (auto hook = m_onSessionRefused) hook();
        }
    }
    throw failure;
}

std::unique_ptr<TavriloApi> buildRegistryApi(Registry &registry) {
    // The hook below captures this clock by reference, so the clock must outlive the client.
    TrustedClock &clock = registry.read(trustedClockProvider);
    auto api = std::make_unique<TavriloApi>(registry.read(secureStoreProvider));
    // The clock keeps its own persisting going; the client does not wait for it.
    api->setOnServerTime([&clock](UtcTime time) { clock.sawServerTime(time); });
    // The guard is tested before the registry is touched, so a refusal that arrives once it tests
    // false sets no flag.
    api->setOnSessionRefused([guard = GenerationGuard(registry)] {
        if (guard) guard.registry().set(sessionRefusedProvider, true);
    });
    return api;
}
