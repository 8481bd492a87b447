/*
 * Runs sign-in, refresh, restore and sign-out as coroutines over one secure store, the offline
 * credentials and a ticket counter, m_signIns. A sign-in asks the service first; an answer or a
 * refusal settles it there, and the offline path is taken just for a failure of kind offline. Both
 * paths move the ticket on before they touch the token, then store the session as JSON for refresh
 * and restore to read. Another sign-in can run while refresh is suspended, so refresh compares
 * token and ticket before it writes.
 */
#include "features/auth/auth_service.h"

#include "core/bounded_json.h"
#include "core/json_values.h"

using nlohmann::ordered_json;

namespace {
const QString noSessionMessage = QStringLiteral("The server did not return a session.");

std::string utf8(const QString &text) { return text.toStdString(); }

// Absent text, text that does not parse and JSON that is not an object all come back as none, so
// callers have a single case for an unusable record.
std::optional<ordered_json> parsedObject(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const std::string raw = text->toStdString();
    ordered_json parsed = bounded_json::parse(raw);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// E-mails are compared in this form, so letter case and outer spaces do not make two people of
// one. A missing e-mail becomes empty text.
QString normalisedEmail(const std::optional<QString> &email) {
    return email.value_or(QString()).trimmed().toLower();
}

// Whether the service itself judged the typed secret: then the till's own count of wrong tries
// starts again. A server fault or a missing answer judged nothing.
bool serviceJudged(const ApiFailure &failure) {
    return failure.kind != ApiFailureKind::offline && failure.kind != ApiFailureKind::server;
}
} // namespace

AuthService::AuthService(TavriloApi &api, SecureStore &store, OfflineCredentials &credentials,
                         OfflineStore &offlineStore)
    : m_api(api), m_store(store), m_credentials(credentials), m_offlineStore(offlineStore) {}

QCoro::Task<Session> AuthService::signIn(QString email, QString password) {
    auto signingIn = signInOnline(Secret::password, email, password);
    co_return co_await signingIn;
}

QCoro::Task<Session> AuthService::signInWithPin(QString email, QString pin) {
    auto signingIn = signInOnline(Secret::pin, email, pin);
    co_return co_await signingIn;
}

// Order matters here: the token is stored first, then the offline credentials, then the session,
// and the e-mail for PIN sign-in last. The lifetime token is taken before the first suspension and
// checked after awaits, before members are used again.
QCoro::Task<Session> AuthService::signInOnline(Secret kind, QString email, QString secret) {
    const auto alive = m_lifetime.token();
    const bool isPin = kind == Secret::pin;
    ordered_json body = ordered_json::object();
    body["email"] = utf8(email.trimmed());
    body[isPin ? "pin" : "password"] = utf8(secret);

    ordered_json answer;
    // The failure is carried out of the handler in one of these two, because C++ does not allow
    // co_await inside a catch block and both outcomes have to await something.
    std::optional<ApiFailure> unreachable;
    std::optional<ApiFailure> refused;
    try {
        auto posting = m_api.post(isPin ? QStringLiteral("auth/pin") : QStringLiteral("auth/login"), body);
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        alive.check();
        if (failure.kind != ApiFailureKind::offline)
            refused.emplace(failure);
        else
            unreachable.emplace(failure);
    }
    alive.check();
    if (refused) {
        // A refusal such as a wrong password clears the count of wrong tries and is still thrown.
        // A server fault leaves the count as it was.
        if (serviceJudged(*refused)) {
            auto clearing = m_credentials.guesses().reset();
            co_await clearing;
        }
        throw *refused;
    }
    if (unreachable) {
        auto offline = signInOffline(kind, email, secret, *unreachable);
        co_return co_await offline;
    }
    // The service accepted the secret, so the count of wrong tries made offline starts again from
    // nothing.
    auto clearing = m_credentials.guesses().reset();
    co_await clearing;
    alive.check();

    const ordered_json &token = json_values::at(answer, "token");
    // Thrown before the token, credentials or session are written, so an answer without a token
    // leaves the earlier sign-in in the store.
    if (!token.is_string()) throw ApiFailure(ApiFailureKind::server, noSessionMessage);
    // Moved on before the write, so a refresh that resumes while the token is being stored already
    // finds its ticket outdated.
    m_signIns.invalidate();
    auto storingToken = m_store.setSessionToken(QString::fromStdString(token.get<std::string>()));
    co_await storingToken;
    alive.check();

    const ordered_json &found = json_values::at(answer, "user");
    // An answer without a user object still signs in; the empty object makes the readings below
    // take their defaults.
    const ordered_json user = found.is_object() ? found : ordered_json::object();
    // A PIN sign-in passes on just the e-mail and the PIN. A password sign-in also hands over id,
    // name, role and branch, which an offline sign-in later builds its session from.
    if (isPin) {
        auto remembering = m_credentials.rememberPin(email, secret);
        co_await remembering;
    } else {
        const std::optional<std::int64_t> branchId = json_values::wholeId(json_values::at(user, "branch_id"));
        auto remembering = m_credentials.rememberSignIn(
            json_values::wholeId(json_values::at(user, "id")).value_or(0), email,
            json_values::textForm(json_values::at(user, "name")),
            json_values::textForm(json_values::at(user, "role")), branchId, secret);
        co_await remembering;
    }
    alive.check();

    const Session session = sessionFrom(user);
    auto storing = storeSession(session);
    co_await storing;
    alive.check();

    // Offer PIN sign-in next time only to a user who has a PIN.
    const bool hasPin = json_values::at(user, "has_pin") == ordered_json(true);
    // Compared with JSON true itself, so a missing flag, the number 1 or the text "true" counts as
    // having no PIN.
    auto offering = m_store.setPinEmail(hasPin ? std::optional(email.trimmed()) : std::nullopt);
    co_await offering;
    co_return Session(session);
}

// Checks the secret against the remembered credentials within the shop's day limit and builds the
// session from the matching row. `cause` is the connection failure that led here; its message is
// used when the check gives none of its own.
QCoro::Task<Session> AuthService::signInOffline(Secret kind, QString email, QString secret,
                                                ApiFailure cause) {
    const auto alive = m_lifetime.token();
    auto limiting = offlineDays();
    const std::int64_t limit = co_await limiting;
    alive.check();
    auto checking = kind == Secret::pin ? m_credentials.signInWithPin(limit, email, secret)
                                        : m_credentials.signIn(limit, email, secret);
    const OfflineSignIn result = co_await checking;
    alive.check();
    if (!result.credential) throw ApiFailure(ApiFailureKind::offline, result.message.value_or(cause.message));

    const OfflineCredential &row = *result.credential;
    Session session;
    session.userName = row.name;
    session.role = row.role;
    // No service answer supplies a label here, so it is worked out from the role. The branch name
    // is left unset for the same reason.
    session.roleLabel = roleLabel(row.role);
    session.branchId = row.branchId;
    session.isOffline = true;
    session.email = row.email;

    // The stored token stays only when it is this person's: nothing may go to the service under
    // the previous user's name until the new one signs in online.
    auto readingStored = storedSession();
    // Has to be read before storeSession below overwrites it, since it tells whose token is in the
    // store.
    const std::optional<Session> previous = co_await readingStored;
    alive.check();
    // Needed even when the token stays: a refresh already under way would otherwise see the same
    // token and replace this offline session.
    m_signIns.invalidate();
    if (!previous || normalisedEmail(previous->email) != normalisedEmail(row.email)) {
        auto forgetting = m_store.setSessionToken(std::nullopt);
        co_await forgetting;
        alive.check();
    }
    auto storing = storeSession(session);
    co_await storing;
    co_return Session(session);
}

// Asks the service who the stored token belongs to and stores the answer only if the sign-in is
// still the one it asked for. None means nothing new to publish, not that the user is signed out.
QCoro::Task<std::optional<Session>> AuthService::refresh() {
    const auto alive = m_lifetime.token();
    auto readingToken = m_store.sessionToken();
    const std::optional<QString> token = co_await readingToken;
    alive.check();
    if (!token) co_return std::nullopt;
    // Taken before the request goes out, so that a sign-in or sign-out during the wait makes it
    // outdated.
    const LatestAnswer::Ticket signIns = m_signIns.current();

    ordered_json answer;
    std::optional<ApiFailureKind> failed;
    try {
        auto asking = m_api.get(QStringLiteral("auth/me"));
        answer = co_await asking;
    } catch (const ApiFailure &failure) {
        failed = failure.kind;
    }
    alive.check();
    // This comes before the failure is looked at: a rejection of the old token must not clear the
    // session of somebody who signed in meanwhile.
    auto checking = unchangedSince(token, signIns);
    if (!co_await checking) co_return std::nullopt;
    alive.check();

    if (failed) {
        // Only a rejected token ends the stored session. Being offline or a server fault says
        // nothing about the token, so the session stays.
        if (*failed == ApiFailureKind::unauthenticated) {
            auto clearing = m_store.clearSession();
            co_await clearing;
        }
        co_return std::nullopt;
    }
    const ordered_json &user = json_values::at(answer, "user");
    if (!user.is_object()) co_return std::nullopt;
    const Session session = sessionFrom(user);

    auto readingStored = storedSession();
    const std::optional<Session> stored = co_await readingStored;
    alive.check();
    // An offline session of another person is left alone. For the same person the write below
    // turns the offline session into an online one, as sessionFrom sets isOffline to false.
    if (stored && stored->isOffline && normalisedEmail(stored->email) != normalisedEmail(session.email))
        co_return std::nullopt;
    // Reading the stored session suspended again, so the earlier check no longer proves anything
    // by the time of the write.
    auto checkingAgain = unchangedSince(token, signIns);
    if (!co_await checkingAgain) co_return std::nullopt;
    alive.check();
    auto storing = storeSession(session);
    co_await storing;
    co_return std::optional<Session>(session);
}

QCoro::Task<std::optional<Session>> AuthService::restore() {
    const auto alive = m_lifetime.token();
    auto reading = storedSession();
    const std::optional<Session> session = co_await reading;
    alive.check();
    if (!session) co_return std::nullopt;
    // An offline session may have no token, so it is judged by its remembered credentials instead
    // of by the token check below.
    if (session->isOffline) {
        auto keeping = stillOpen(*session);
        co_return co_await keeping;
    }
    auto readingToken = m_store.sessionToken();
    const std::optional<QString> token = co_await readingToken;
    if (!token) co_return std::nullopt;
    co_return std::optional<Session>(*session);
}

// Looks the e-mail up again under the current day limit, so a session that was valid when stored
// can lapse before a restart. When no credential is returned, the stored session is cleared as
// well.
QCoro::Task<std::optional<Session>> AuthService::stillOpen(Session session) {
    const auto alive = m_lifetime.token();
    // Without an e-mail there is no credential to look up, so the session is not restored; the
    // store is left as it is.
    if (!session.email) co_return std::nullopt;
    auto limiting = offlineDays();
    const std::int64_t limit = co_await limiting;
    alive.check();
    auto checking = m_credentials.stillSignedIn(limit, *session.email);
    const std::optional<OfflineCredential> row = co_await checking;
    alive.check();
    if (row) co_return std::optional<Session>(session);
    auto clearing = m_store.clearSession();
    co_await clearing;
    co_return std::nullopt;
}

QCoro::Task<> AuthService::signOut() {
    const auto alive = m_lifetime.token();
    // Done before the service is asked, so a refresh answered during the logout request cannot
    // store the session again.
    m_signIns.invalidate();
    try {
        auto posting = m_api.post(QStringLiteral("auth/logout"));
        co_await posting;
    } catch (const ApiFailure &) {
        // Signing out on the till never waits for the service's consent.
    }
    alive.check();
    auto clearing = m_store.clearSession();
    co_await clearing;
}

QCoro::Task<std::int64_t> AuthService::offlineDays() { return offlineLoginDays(m_offlineStore); }

QCoro::Task<std::optional<Session>> AuthService::storedSession() {
    auto reading = m_store.session();
    const std::optional<QString> text = co_await reading;
    const std::optional<ordered_json> json = parsedObject(text);
    if (!json) co_return std::nullopt;
    co_return Session::fromJson(*json);
}

// Both parts are needed: the token shows a replaced or cleared sign-in, while the ticket shows one
// that kept the token, such as an offline sign-in by the same person.
QCoro::Task<bool> AuthService::unchangedSince(std::optional<QString> token, LatestAnswer::Ticket signIns) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.sessionToken();
    const std::optional<QString> now = co_await reading;
    alive.check();
    const bool unchanged = now == token && m_signIns.isLatest(signIns);
    co_return unchanged;
}

QCoro::Task<> AuthService::storeSession(Session session) {
    // Invalid UTF-8 in a name is written as the replacement character; with the library's default
    // handler dump would throw and the sign-in would fail at this step. The -1 keeps the text on
    // one line.
    const QString text =
        QString::fromStdString(session.toJson().dump(-1, ' ', false, ordered_json::error_handler_t::replace));
    auto storing = m_store.setSession(text);
    co_await storing;
}

Session AuthService::sessionFrom(const ordered_json &user) {
    using json_values::at;
    Session s;
    s.userName = json_values::textForm(at(user, "name"));
    s.roleLabel = json_values::textForm(at(user, "role_label"));
    s.role = json_values::textForm(at(user, "role"));
    const ordered_json &branch = at(user, "branch");
    if (branch.is_object()) s.branchName = json_values::textForm(at(branch, "name"));
    s.branchId = json_values::wholeId(at(user, "branch_id"));
    // Only JSON true grants this; a missing field or a value of another type leaves it off.
    s.mayOverridePrice = at(user, "may_override_price") == ordered_json(true);
    s.isOffline = false;
    if (const ordered_json &email = at(user, "email"); email.is_string())
        s.email = QString::fromStdString(email.get<std::string>());
    return s;
}

QString AuthService::roleLabel(const QString &role) {
    if (role == u"company_owner") return QStringLiteral("Owner");
    if (role == u"branch_manager") return QStringLiteral("Branch manager");
    if (role == u"cashier") return QStringLiteral("Cashier");
    if (role == u"kitchen") return QStringLiteral("Kitchen");
    if (role == u"waiter") return QStringLiteral("Waiter");
    if (role == u"rider") return QStringLiteral("Rider");
    // An unknown role is shown by its raw name rather than as an empty label.
    return role;
}
