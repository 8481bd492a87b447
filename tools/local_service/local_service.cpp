/*
 * Answers a till's HTTP calls on the loopback address from demo data and a kept state.
 * handleRequest turns each request into a Call, serves operator, picture and download paths
 * itself, and passes calls under the API root to route. route finds the row in the table, checks
 * the terminal and then the session, and runs the handler with a Context. Handlers that change
 * something check the body first, gathering field errors in a Refusal, then change m_state and
 * call persist before they answer. Terminal and session tokens go out in the answer, while the
 * state keeps their digests.
 */
#include "local_service/local_service.h"

#include "core/bounded_json.h"
#include "local_service/demo_pictures.h"
#include "local_service/drawer_slip.h"
#include "local_service/order_pricing.h"
#include "local_service/service_text.h"

#include <QHttpServerRequest>
#include <QLocale>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace local_service {

namespace {

// The paths in the route table and Call::path both begin after this prefix, so neither has a
// leading slash.
const QString apiRoot = QStringLiteral("/api/v1/");
const QString operatorRoot = QStringLiteral("/operator/");

// A method outside this list becomes "OTHER", which no row of the route table uses, so on a known
// API path it ends as a 405.
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

// A status not listed here still gets a word, so the status line keeps its usual three parts.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The form of the Date header: "Tue, 05 Mar 2024 14:07:09 GMT".
QByteArray httpDate(const QDateTime &time) {
    // The C locale keeps day and month names English whatever the machine's language. The time
    // must be turned to UTC first, because "GMT" is fixed text in the format and converts nothing.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// What a route's path ("orders/{id}/dispatch/{action}") takes from a called one.
struct PathMatch {
    std::int64_t id = 0; // the number standing for "{id}"; 0 without one
    QString action;      // the segment standing for "{action}"
};

// Whether a route's path matches a called one; none when the paths differ.
std::optional<PathMatch> matchPath(QLatin1String route, const QString &path) {
    // Empty segments are kept by the split, so "orders/" has two segments and matches neither
    // "orders" nor "orders/{id}".
    const QStringList want = QString(route).split(QLatin1Char('/'));
    const QStringList got = path.split(QLatin1Char('/'));
    if (want.size() != got.size()) return std::nullopt;
    PathMatch match;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] == QLatin1String("{action}")) {
            if (got[i].isEmpty()) return std::nullopt;
            match.action = got[i];
        } else if (want[i] == QLatin1String("{id}")) {
            bool ok = false;
            match.id = got[i].toLongLong(&ok);
            // An id is a positive number that begins with a digit. toLongLong would also take
            // "+5", which the last test turns away, and a number too large for 64 bits fails
            // through ok. An empty segment fails ok as well, so front() is not reached for it.
            if (!ok || match.id < 1 || !got[i].front().isDigit()) return std::nullopt;
        } else if (want[i] != got[i]) {
            return std::nullopt;
        }
    }
    return match;
}

// The socket is also the timer's context object: if it is destroyed before the event loop comes
// round, the abort is dropped with it.
void dropLater(QTcpSocket *socket) {
    // Aborting inside the server's read handler would pull the socket from under it.
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
}

// A demo picture as the till's image fetch expects it.
void writePicture(QTcpSocket *socket, const QByteArray &png, const QDateTime &at) {
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    QByteArray out = "HTTP/1.1 200 " + reasonPhrase(200) + "\r\n";
    out += "Content-Type: image/png\r\n";
    // The connection is not closed after the picture, so this length is how the client knows where
    // the body ends.
    out += "Content-Length: " + QByteArray::number(png.size()) + "\r\n";
    out += "Date: " + httpDate(at) + "\r\n";
    out += "\r\n";
    out += png;
    socket->write(out);
}
} // namespace

// A path may stand in several rows with different methods, as "expenses" does. "{id}" takes only
// numbers, so "orders/quote" and "orders/incoming" cannot be mistaken for "orders/{id}", wherever
// their rows stand. A row that needs a session must also need the terminal, because route compares
// the session with the terminal it has just found; each session row here sets both flags.
const LocalService::Route LocalService::routes[] = {
    {"GET", "health", false, false, &LocalService::health},
    {"POST", "terminals/register", false, false, &LocalService::registerTerminal},
    {"POST", "terminals/claim", false, false, &LocalService::claimTerminal},
    {"GET", "terminals/mine", true, false, &LocalService::mine},
    {"POST", "auth/login", true, false, &LocalService::login},
    {"POST", "auth/pin", true, false, &LocalService::pinLogin},
    {"GET", "auth/me", true, true, &LocalService::me},
    {"POST", "auth/logout", true, true, &LocalService::logout},
    {"POST", "approvals", true, true, &LocalService::approve},
    {"GET", "pos/offline-bundle", true, true, &LocalService::bundle},
    {"POST", "shifts/open", true, true, &LocalService::openShift},
    {"POST", "shifts/close", true, true, &LocalService::closeShift},
    {"GET", "shifts/current", true, true, &LocalService::currentShift},
    {"GET", "printers", true, true, &LocalService::printers},
    {"GET", "shifts/{id}/print", true, true, &LocalService::printShift},
    {"GET", "shifts", true, true, &LocalService::listShifts},
    {"GET", "shifts/{id}/declaration", true, true, &LocalService::shiftDeclaration},
    {"POST", "shifts/{id}/opening-float", true, true, &LocalService::changeOpeningFloat},
    {"GET", "orders", true, true, &LocalService::listOrders},
    {"POST", "orders", true, true, &LocalService::createOrder},
    {"POST", "orders/quote", true, true, &LocalService::quoteOrder},
    {"POST", "orders/{id}/complete", true, true, &LocalService::completeOrder},
    {"POST", "orders/{id}/lines", true, true, &LocalService::addLines},
    {"POST", "orders/{id}/dispatch/{action}", true, true, &LocalService::dispatchOrder},
    {"GET", "dispatch/board", true, true, &LocalService::dispatchBoard},
    {"GET", "dispatch/riders", true, true, &LocalService::dispatchRiders},
    {"GET", "dispatch/settlements", true, true, &LocalService::riderSettlements},
    {"POST", "dispatch/settlements", true, true, &LocalService::settleRider},
    {"GET", "delivery-failure-reasons", true, true, &LocalService::failureReasons},
    {"GET", "orders/{id}", true, true, &LocalService::showOrder},
    {"GET", "orders/{id}/print", true, true, &LocalService::printOrder},
    {"GET", "orders/{id}/kitchen-tickets", true, true, &LocalService::kitchenTickets},
    {"POST", "kitchen-tickets/{id}/reprint", true, true, &LocalService::reprintKitchenTicket},
    {"GET", "orders/{id}/till-returnable", true, true, &LocalService::returnableLines},
    {"POST", "orders/{id}/till-returns", true, true, &LocalService::takeItemsBack},
    {"POST", "orders/{id}/payment-method", true, true, &LocalService::changePaymentMethod},
    {"POST", "orders/{id}/fiscal/send", true, true, &LocalService::sendToAuthority},
    {"POST", "orders/{id}/bill", true, true, &LocalService::billOrder},
    {"POST", "orders/{id}/void", true, true, &LocalService::voidOrder},
    {"GET", "orders/incoming", true, true, &LocalService::incomingOrders},
    {"POST", "orders/{id}/accept", true, true, &LocalService::acceptIncoming},
    {"POST", "orders/{id}/reject", true, true, &LocalService::rejectIncoming},
    {"GET", "kitchen/pass", true, true, &LocalService::kitchenPass},
    {"POST", "kitchen/plates/{id}/collected", true, true, &LocalService::collectPlate},
    {"POST", "expenses", true, true, &LocalService::recordExpense},
    {"GET", "expense-categories", true, true, &LocalService::expenseCategories},
    {"GET", "expenses/options", true, true, &LocalService::expenseOptions},
    {"GET", "expenses", true, true, &LocalService::listExpenses},
    {"POST", "expenses/{id}/void", true, true, &LocalService::voidExpense},
    {"POST", "cash-movements", true, true, &LocalService::recordCashMovement},
    {"GET", "cash-movements", true, true, &LocalService::listCashMovements},
    {"PUT", "cash-movements/{id}", true, true, &LocalService::changeCashMovement},
    {"GET", "suppliers", true, true, &LocalService::listSuppliers},
    {"GET", "suppliers/{id}/open-bills", true, true, &LocalService::supplierOpenBills},
    {"POST", "suppliers/{id}/payments", true, true, &LocalService::paySupplier},
    {"GET", "channels", true, true, &LocalService::channels},
    {"GET", "customers", true, true, &LocalService::customers},
    {"GET", "employees/lookup", true, true, &LocalService::lookUpEmployee},
    {"GET", "app/version", false, false, &LocalService::appVersion},
    {"POST", "terminals/reset", true, false, &LocalService::resetTerminal},
    {"POST", "terminals/diagnostics", true, false, &LocalService::receiveDiagnostics},
    {"GET", "rider/me", true, true, &LocalService::riderMe},
    {"GET", "rider/orders", true, true, &LocalService::riderOrders},
    {"POST", "rider/duty/start", true, true, &LocalService::riderDutyStart},
    {"POST", "rider/duty/end", true, true, &LocalService::riderDutyEnd},
    {"POST", "rider/pings", true, true, &LocalService::riderPings},
    {"POST", "help/ask", true, true, &LocalService::askHelp},
    {"GET", "help/threads", true, true, &LocalService::listHelpThreads},
    {"GET", "help/threads/{id}", true, true, &LocalService::showHelpThread},
    {"GET", "announcements", true, true, &LocalService::announcements},
};

// m_data is loaded from a path inside m_options, so m_options has to be declared before m_data in
// the class: members are initialised in the order of their declaration, not of this list.
LocalService::LocalService(Options options, QObject *parent)
    : QAbstractHttpServer(parent), m_options(std::move(options)), m_data(DemoData::load(m_options.dataFile)) {
    // Without a state file there is no store: the service starts from an empty state, keeps it in
    // memory, and persist does nothing.
    if (!m_options.stateFile.isEmpty()) {
        m_store = std::make_unique<StateStore>(m_options.stateFile);
        m_state = m_store->open();
    }
}

LocalService::~LocalService() = default;

// Port 0 lets the system choose a free one, so the port in use is known only from the return
// value; 0 back means that listening failed. baseUrl and the picture addresses in bundle are built
// from m_port, so they are right only after this call.
quint16 LocalService::listenOnLoopback(quint16 port) {
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port;
}

QUrl LocalService::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(m_port)); }

// Marks the waiting tills as approved but leaves them in the list; each one is paired when it next
// calls claimTerminal. The count holds only the newly approved: with three waiting and one
// approved before, it returns 2. Nothing is saved when nothing changed.
int LocalService::approveWaiting() {
    int count = 0;
    for (WaitingRegistration &registration : m_state.waiting) {
        if (!registration.approved) ++count;
        registration.approved = true;
    }
    if (count > 0) persist();
    return count;
}

// Header names compare without regard to case, as HTTP asks, and the first of several with the
// same name wins. A missing header comes back empty, which terminalByToken and the "Bearer " test
// in route both treat as no token.
QByteArray LocalService::Call::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// Returns true on each path, which tells the server that the request is dealt with, whether it was
// answered or its connection dropped.
bool LocalService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    // Listening on 127.0.0.1 already keeps others out; this guards against a wider bind by mistake.
    if (!request.remoteAddress().isLoopback()) {
        dropLater(socket);
        return true;
    }

    Call call;
    call.method = methodName(request.method());
    call.headers = request.headers();
    call.query = QUrlQuery(request.url());
    const QByteArray raw = request.body();
    // No body counts as an empty object, so a GET, or a POST without fields, passes the body check
    // in route. A body that is anything but a JSON object becomes null, the mark that route and
    // operatorCall answer with 422.
    if (raw.trimmed().isEmpty()) {
        call.body = Json::object();
    } else {
        Json parsed = bounded_json::parse(raw);
        call.body = parsed.is_object() ? std::move(parsed) : Json(nullptr);
    }

    const QString fullPath = request.url().path();
    // A copy of the clock, because a delayed answer below keeps it until its timer fires.
    const auto clock = m_options.clock;
    // Operator calls come before the switches are looked at, so a service set to refuse or fail
    // every till call can still be switched back.
    if (fullPath.startsWith(operatorRoot)) {
        call.path = fullPath.mid(operatorRoot.size());
        const Answer answer = operatorCall(call);
        emit answered(QString::fromLatin1(call.method), fullPath, answer.status);
        write(socket, answer, clock);
        return true;
    }
    if (fullPath.startsWith(picturesRoot) && call.method == "GET") {
        const QByteArray picture = demoPicture(fullPath.mid(picturesRoot.size()));
        if (picture.isEmpty()) {
            const Answer answer{404, {{"message", "Not found."}}};
            emit answered(QString::fromLatin1(call.method), fullPath, answer.status);
            write(socket, answer, clock);
        } else {
            emit answered(QString::fromLatin1(call.method), fullPath, 200);
            writePicture(socket, picture, clock ? clock() : QDateTime::currentDateTimeUtc());
        }
        return true;
    }
    // When serveDownload returns false the call is not answered here but goes on to the checks
    // below.
    if (fullPath.startsWith(downloadsRoot) && call.method == "GET" &&
        serveDownload(fullPath.mid(downloadsRoot.size()), socket)) {
        emit answered(QString::fromLatin1(call.method), fullPath, 200);
        return true;
    }
    if (!fullPath.startsWith(apiRoot)) {
        const Answer answer{404, {{"message", "Not found."}}};
        emit answered(QString::fromLatin1(call.method), fullPath, answer.status);
        write(socket, answer, clock);
        return true;
    }
    // Acts as a service that cannot be reached: the connection is dropped before any handler runs,
    // so the state stays as it was. The signal carries status 0, since no answer went out.
    if (m_switches.refuse) {
        emit answered(QString::fromLatin1(call.method), fullPath, 0);
        dropLater(socket);
        return true;
    }

    call.path = fullPath.mid(apiRoot.size());
    // With the fail switch on, route is not called at all, so a failed call changes nothing in the
    // state.
    const Answer answer =
        m_switches.fail ? Answer{500, {{"message", "The local service was switched to fail every call."}}}
                        : route(call);
    emit answered(QString::fromLatin1(call.method), fullPath, answer.status);
    // Unlike a refused call, this one has been through route by now, so whatever its handler
    // changed stays changed and only the answer is lost. That lets a till's resending be tried
    // out: with "shifts/open" here the drawer opens, and the till must ask again to learn it. The
    // text is compared with the whole path after the API root.
    if (!m_switches.loseAnswersTo.isEmpty() && call.path == m_switches.loseAnswersTo) {
        dropLater(socket);
        return true;
    }
    // Only the answer waits; the handler has already run. The lambda holds copies of the answer
    // and clock, and the socket as context cancels the timer if the connection is destroyed
    // meanwhile.
    if (m_switches.delayMs > 0)
        QTimer::singleShot(m_switches.delayMs, socket,
                           [socket, answer, clock] { write(socket, answer, clock); });
    else
        write(socket, answer, clock);
    return true;
}

void LocalService::missingHandler(const QHttpServerRequest &, QTcpSocket *socket) {
    write(socket, {404, {{"message", "Not found."}}}, m_options.clock);
}

// The till may have hung up during a delay, so the state of the socket is checked at the time of
// writing. The length is taken from the UTF-8 bytes of the dumped JSON, not from its characters,
// as Content-Length requires.
void LocalService::write(QTcpSocket *socket, const Answer &answer, const std::function<QDateTime()> &clock) {
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    const QByteArray body = QByteArray::fromStdString(answer.body.dump());
    const QDateTime at = clock ? clock() : QDateTime::currentDateTimeUtc();
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    out += "Content-Type: application/json\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Date: " + httpDate(at) + "\r\n";
    out += "\r\n";
    out += body;
    socket->write(out);
}

// Goes through the whole table rather than stopping at the first path that fits, because the same
// path may return with another method. That also tells the two refusals apart: DELETE on "orders"
// finds the path but no method and gets 405, while an unknown path gets 404.
LocalService::Answer LocalService::route(const Call &call) {
    const Route *match = nullptr;
    bool knownPath = false;
    PathMatch matched;
    for (const Route &candidate : routes) {
        const std::optional<PathMatch> found = matchPath(QLatin1String(candidate.path), call.path);
        if (!found) continue;
        knownPath = true;
        if (call.method == candidate.method) {
            match = &candidate;
            matched = *found;
        }
    }
    if (!knownPath) return {404, {{"message", "Not found."}}};
    if (!match) return {405, {{"message", "This path does not take that method."}}};

    Context context{call};
    context.pathId = matched.id;
    context.pathAction = matched.action;
    // The pairing is checked before the session, so an unpaired till is told to pair again even
    // when its session is missing too. A missing token and an unknown one get the same answer.
    if (match->needsTerminal) {
        context.terminal = terminalByToken(call.header("X-Terminal-Token"));
        if (!context.terminal)
            return {403,
                    {{"message",
                      "This device is not paired with a branch. Pair it again from Admin > Terminals."},
                     {"terminal_status", "unpaired"}}};
    }
    if (match->needsSession) {
        const Answer refused{401, {{"message", "Your session has ended. Sign in again."}}};
        // The kept sessions are not touched: once the switch is off again, the same token works as
        // before.
        if (m_switches.refuseSessions) return refused;
        const QByteArray authorization = call.header("Authorization");
        if (!authorization.startsWith("Bearer ")) return refused;
        // "Bearer " is seven characters long; what follows is hashed, because the state holds only
        // the digest to compare with.
        const QByteArray digest = digestOf(QString::fromLatin1(authorization.mid(7).trimmed()));
        // A session is good only on the terminal it was opened on: the same token sent with
        // another till's terminal token is refused. The pointer leads into m_state.sessions, so a
        // handler that adds or erases sessions must not use it afterwards.
        for (const SessionRecord &session : m_state.sessions)
            if (session.tokenHash == digest && session.terminalId == context.terminal->id)
                context.session = &session;
        if (!context.session) return refused;
        // The sessions may come from a saved state, the staff from the data file. A session whose
        // staff member the data does not hold is answered like an ended one.
        context.user = m_data.staffById(context.session->userId);
        if (!context.user) return refused;
    }
    // Comes after the terminal and session checks, so a malformed body from an unpaired till still
    // gets the 403. Past this line the handlers can count on the body being an object and look up
    // fields in it directly.
    if (call.body.is_null()) {
        return {422, {{"message", "The request body must be a JSON object."}}};
    }
    return (this->*match->handler)(context);
}

// Takes neither a terminal token nor a session. A POST to "switches" changes just the switches it
// names, and both GET and POST answer with the full set as it now stands.
LocalService::Answer LocalService::operatorCall(const Call &call) {
    const auto switchesJson = [this] {
        return Json{{"delay_ms", m_switches.delayMs},
                    {"refuse", m_switches.refuse},
                    {"fail", m_switches.fail},
                    {"refuse_sessions", m_switches.refuseSessions},
                    {"lose_answers_to", text(m_switches.loseAnswersTo)},
                    {"surcharge", m_switches.surcharge}};
    };
    if (call.path == QLatin1String("switches") && call.method == "GET") return {200, switchesJson()};
    if (call.path == QLatin1String("switches") && call.method == "POST") {
        if (call.body.is_null()) return {422, {{"message", "The request body must be a JSON object."}}};
        // The changes are made on a copy and taken over only when every key was accepted. {"fail":
        // true, "delay_ms": -1} is answered with 422 and leaves "fail" as it was.
        Switches next = m_switches;
        Refusal refusal;
        for (const auto &[key, value] : call.body.items()) {
            if (key == "delay_ms") {
                // The range is tested on the 64-bit value before it is narrowed to int, so a huge
                // number is refused instead of wrapping. 1.5 is refused too, since it is not an
                // integer.
                if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                    value.get<std::int64_t>() <= 600000)
                    next.delayMs = value.get<int>();
                else
                    refusal.add("delay_ms", "The delay is a whole number of milliseconds, up to 600000.");
            } else if (key == "surcharge") {
                if (value.is_number() && std::abs(value.get<double>()) <= 1000000)
                    next.surcharge = value.get<double>();
                else
                    refusal.add("surcharge", "The surcharge is an amount, up to 1000000 either way.");
            } else if (key == "lose_answers_to") {
                if (value.is_string())
                    next.loseAnswersTo = QString::fromStdString(value.get<std::string>());
                else
                    refusal.add("lose_answers_to", "Name a till path, or the empty text for none.");
            } else if (key == "refuse" || key == "fail" || key == "refuse_sessions") {
                if (!value.is_boolean()) {
                    refusal.add(key.c_str(), "A switch is true or false.");
                    continue;
                }
                // The key is one of the three names here, so whatever is neither "refuse" nor
                // "fail" must be "refuse_sessions".
                bool &flag = key == "refuse" ? next.refuse : key == "fail" ? next.fail : next.refuseSessions;
                flag = value.get<bool>();
            } else {
                refusal.add(key.c_str(), "There is no such switch.");
            }
        }
        if (refusal.any()) return {422, refusal.body()};
        m_switches = next;
        return {200, switchesJson()};
    }
    if (call.path == QLatin1String("update")) return updateOperatorCall(call);
    if (call.path == QLatin1String("incoming") || call.path == QLatin1String("kitchen/ready"))
        return callCentreOperatorCall(call);
    if (call.path == QLatin1String("terminals/approve") && call.method == "POST")
        return {200, {{"approved", approveWaiting()}}};
    return {404, {{"message", "Not found."}}};
}

LocalService::Answer LocalService::health(Context &) { return {200, {{"status", "ok"}}}; }

// Ends in one of two ways. A code with automatic approval pairs the till at once and answers with
// its device token; any other valid code puts the till on the waiting list and answers with a
// claim secret, which the till then brings to claimTerminal.
LocalService::Answer LocalService::registerTerminal(Context &context) {
    const Json &body = context.call.body;
    const QString code = textIn(body, "pairing_code").value_or(QString()).trimmed();
    const QString serial = textIn(body, "device_serial").value_or(QString()).trimmed();
    const QString name = textIn(body, "name").value_or(QString()).trimmed();
    Refusal refusal;
    if (code.isEmpty()) refusal.add("pairing_code", "Type the pairing code from Admin > Terminals.");
    if (serial.isEmpty()) refusal.add("device_serial", "The device serial is missing.");
    if (name.isEmpty()) refusal.add("name", "Give this till a name.");
    if (refusal.any()) return {422, refusal.body()};

    const PairingCode *pairing = m_data.pairingCode(code);
    if (!pairing) {
        refusal.add("pairing_code",
                    "That pairing code is not valid. Check it, or ask the owner for a new one.");
        return {422, refusal.body()};
    }

    const QString source = textIn(body, "device_serial_source").value_or(QString());
    const QString label = textIn(body, "device_label").value_or(QString());
    if (pairing->autoApprove) {
        // A till that still has its device token is found by it first, so it keeps its terminal
        // record even if it now reports another serial. Without a token that fits, paired looks
        // for the serial.
        TerminalRecord *known = nullptr;
        if (const auto token = textIn(body, "device_token")) known = terminalByToken(token->toUtf8());
        return paired(serial, source, label, name, known);
    }

    // Leaves one waiting entry for a serial: registering again replaces the earlier one, and the
    // claim secret given out for that stops working.
    std::erase_if(m_state.waiting, [&](const WaitingRegistration &w) { return w.serial == serial; });
    const QString secret = newSecret();
    WaitingRegistration registration{digestOf(secret), serial, source, label, name, std::nullopt, false};
    // With a positive approveAfter the registration approves itself: 5000 milliseconds set
    // approveAt five seconds from now. Otherwise approveAt stays empty and the till waits for
    // approveWaiting.
    if (m_options.approveAfter.count() > 0)
        registration.approveAt = now().addMSecs(m_options.approveAfter.count());
    m_state.waiting.push_back(std::move(registration));
    persist();
    return {200, {{"claim_secret", text(secret)}, {"status", "pending"}}};
}

// The second half of a registration that had to wait. The till may ask as often as it likes and
// hears "pending" until the approval is there; the serial and the secret must both belong to the
// same entry.
LocalService::Answer LocalService::claimTerminal(Context &context) {
    const Json &body = context.call.body;
    const QString serial = textIn(body, "device_serial").value_or(QString()).trimmed();
    const QString secret = textIn(body, "claim_secret").value_or(QString());
    Refusal refusal;
    if (serial.isEmpty()) refusal.add("device_serial", "The device serial is missing.");
    if (secret.isEmpty()) refusal.add("claim_secret", "The claim secret is missing.");
    if (refusal.any()) return {422, refusal.body()};

    const QByteArray digest = digestOf(secret);
    const auto waiting = std::find_if(m_state.waiting.begin(), m_state.waiting.end(), [&](const auto &w) {
        return w.secretHash == digest && w.serial == serial;
    });
    if (waiting == m_state.waiting.end()) {
        refusal.add("claim_secret", "This till's registration is no longer known. Register it again.");
        return {422, refusal.body()};
    }
    // No timer watches approveAt; the time is compared only when the till asks. Either approval is
    // enough, and the approved flag stays false when the time alone decides.
    if (!waiting->approved && !(waiting->approveAt && now() >= *waiting->approveAt))
        return {200, {{"status", "pending"}}};

    // Copied out because the erase destroys the entry whose fields paired still needs. The secret
    // works once: with the entry gone, the next claim is told to register again. The erase is
    // written to the state file by the persist in paired.
    const WaitingRegistration registration = *waiting;
    m_state.waiting.erase(waiting);
    return paired(registration.serial, registration.serialSource, registration.label, registration.name,
                  nullptr);
}

LocalService::Answer LocalService::paired(const QString &serial, const QString &serialSource,
                                          const QString &label, const QString &name, TerminalRecord *known) {
    // The service knows a till by its serial: a till that pairs again keeps its terminal record.
    if (!known) {
        for (TerminalRecord &terminal : m_state.terminals)
            if (terminal.serial == serial) known = &terminal;
    }
    if (!known) {
        // The pointer is taken after the push, because growing the list can move the records in
        // it.
        m_state.terminals.push_back({});
        known = &m_state.terminals.back();
        known->id = m_state.nextTerminalId++;
    }
    // Each pairing makes a new token and overwrites the old digest, so the earlier device token
    // stops working. The record's id stays, and with it the drawers and sessions filed under that
    // terminal.
    const QString token = newSecret();
    known->name = name;
    known->serial = serial;
    known->serialSource = serialSource;
    known->label = label;
    known->tokenHash = digestOf(token);
    persist();
    return {200, {{"device_token", text(token)}, {"terminal", terminalJson(*known)}}};
}

LocalService::Answer LocalService::mine(Context &context) {
    return {200, {{"terminal", terminalJson(*context.terminal)}}};
}

LocalService::Answer LocalService::login(Context &context) {
    const Json &body = context.call.body;
    const QString email = textIn(body, "email").value_or(QString()).trimmed();
    const QString password = textIn(body, "password").value_or(QString());
    Refusal refusal;
    if (email.isEmpty()) refusal.add("email", "Type your e-mail address.");
    if (password.isEmpty()) refusal.add("password", "Type your password.");
    if (refusal.any()) return {422, refusal.body()};

    // The sign-in screen's one field takes a PIN or a password, and sends either as the password.
    const StaffMember *staff = m_data.staffByEmail(email);
    // An unknown address and a wrong password get the same message, placed at the e-mail field.
    // The null test has to come first, since the hashes are read through the pointer.
    if (!staff ||
        !(verifyArgon2id(staff->passwordHash, password) || verifyArgon2id(staff->pinHash, password))) {
        refusal.add("email", "That e-mail and password do not match a staff account.");
        return {422, refusal.body()};
    }
    return signedIn(*staff, context.terminal->id);
}

LocalService::Answer LocalService::pinLogin(Context &context) {
    const Json &body = context.call.body;
    const QString email = textIn(body, "email").value_or(QString()).trimmed();
    const QString pin = textIn(body, "pin").value_or(QString());
    Refusal refusal;
    if (email.isEmpty()) refusal.add("email", "Type your e-mail address.");
    if (pin.isEmpty()) refusal.add("pin", "Type your PIN.");
    if (refusal.any()) return {422, refusal.body()};

    const StaffMember *staff = m_data.staffByEmail(email);
    // An account without a PIN gets its own message, which points to the password, so this is
    // tested before the PIN is compared.
    if (staff && staff->pinHash.isEmpty()) {
        refusal.add("pin", "There is no PIN for this account. Sign in with the password.");
        return {422, refusal.body()};
    }
    if (!staff || !verifyArgon2id(staff->pinHash, pin)) {
        refusal.add("pin", "That e-mail and PIN do not match a staff account.");
        return {422, refusal.body()};
    }
    return signedIn(*staff, context.terminal->id);
}

// The common end of both sign-ins. The session is tied to the terminal it was opened on, which
// route checks on later calls. Earlier sessions of the same person are left alone here, so several
// can stand side by side until each is signed out.
LocalService::Answer LocalService::signedIn(const StaffMember &staff, std::int64_t terminalId) {
    const QString token = newSecret();
    m_state.sessions.push_back({digestOf(token), staff.id, terminalId});
    persist();
    return {200, {{"token", text(token)}, {"user", userJson(staff)}}};
}

LocalService::Answer LocalService::me(Context &context) { return {200, {{"user", userJson(*context.user)}}}; }

LocalService::Answer LocalService::logout(Context &context) {
    // The digest is copied and the pointer cleared first, because the erase removes the very
    // record the pointer leads to. Only this session ends; others of the same user stay.
    const QByteArray digest = context.session->tokenHash;
    context.session = nullptr;
    std::erase_if(m_state.sessions, [&](const SessionRecord &s) { return s.tokenHash == digest; });
    persist();
    return {200, {{"message", "Signed out."}}};
}

// Checks a manager's PIN for an action the signed-in user may not take alone. The approver is
// found by the PIN among the staff, not from the session, so the manager does not have to sign in.
LocalService::Answer LocalService::approve(Context &context) {
    static const QStringList actions{QStringLiteral("discount"),       QStringLiteral("foc"),
                                     QStringLiteral("void"),           QStringLiteral("credit_limit"),
                                     QStringLiteral("payment_method"), QStringLiteral("opening_float"),
                                     QStringLiteral("cash_movement"),  QStringLiteral("refund")};
    const Json &body = context.call.body;
    const QString action = textIn(body, "action").value_or(QString());
    const QString pin = textIn(body, "pin").value_or(QString()).trimmed();
    const auto branch = body.find("branch_id");
    Refusal refusal;
    if (!actions.contains(action)) refusal.add("action", "That action does not take a manager's approval.");
    if (pin.isEmpty()) refusal.add("pin", "Type the manager's PIN.");
    // The end test comes first, because an iterator at the end must not be read. The branch is
    // needed to tell which managers may approve.
    if (branch == body.end() || !branch->is_number_integer())
        refusal.add("branch_id", "The branch of the approval is missing.");
    if (body.contains("discount_percent") && !body.at("discount_percent").is_number())
        refusal.add("discount_percent", "The discount is a number of percent.");
    if (refusal.any()) return {422, refusal.body()};

    const std::int64_t branchId = branch->get<std::int64_t>();
    // The first one in staff order whose PIN fits becomes the approver. An owner can approve for
    // any branch; a manager of branch 2 can for branch 2 but not for branch 3, and a manager
    // without a branch matches none.
    for (const StaffMember &staff : m_data.staff) {
        const bool owner = staff.role == QLatin1String("company_owner");
        const bool manager = staff.role == QLatin1String("branch_manager") && staff.branchId == branchId;
        if ((owner || manager) && verifyArgon2id(staff.pinHash, pin)) {
            const QString token = newSecret();
            // The approval is kept under the token itself and outside m_state, so persist does not
            // save it and a restart of the service forgets it.
            m_approvers[token] = staff.name;
            return {200,
                    {{"data",
                      {{"token", text(token)},
                       {"action", text(action)},
                       {"approver", {{"id", staff.id}, {"name", text(staff.name)}}}}}}};
        }
    }
    refusal.add("pin", "That PIN was not accepted. Only the owner or a manager of this branch can approve.");
    return {422, refusal.body()};
}

LocalService::Answer LocalService::bundle(Context &) {
    // The addresses are filled in at each call because the port may have been chosen only when
    // listening began.
    Json data = withPictureAddresses(m_data.menu, QStringLiteral("http://127.0.0.1:%1").arg(m_port));
    data["generated_at"] = text(isoText(now()));
    data["branch"] =
        Json{{"id", m_data.branchId}, {"name", text(m_data.branchName)}, {"city", text(m_data.branchCity)}};
    return {200, {{"data", std::move(data)}}};
}

LocalService::Answer LocalService::openShift(Context &context) {
    const Json &body = context.call.body;
    const auto openingFloat = numberIn(body, "opening_float");
    const QDateTime openedAt = utcFrom(textIn(body, "opened_at").value_or(QString()));
    const QString clientUuid = textIn(body, "client_uuid").value_or(QString()).trimmed();
    Refusal refusal;
    if (!openingFloat || *openingFloat < 0)
        refusal.add("opening_float", "The opening float must be an amount of zero or more.");
    if (!openedAt.isValid()) refusal.add("opened_at", "The opening time must be an ISO-8601 date and time.");
    if (clientUuid.isEmpty()) refusal.add("client_uuid", "The drawer's client uuid is missing.");
    if (refusal.any()) return {422, refusal.body()};

    // The till sends an opening again until it hears an answer: the same drawer is answered again.
    for (const ShiftRecord &shift : m_state.shifts)
        if (shift.terminalId == context.terminal->id && shift.clientUuid == clientUuid)
            return {200, {{"data", shiftJson(shift)}}};
    // Must come after the search for a repeated opening: a resent call finds its own drawer still
    // open and would otherwise be refused here. It also keeps a terminal to one open drawer at a
    // time, which openShiftOf relies on.
    if (openShiftOf(context.terminal->id))
        return {422, {{"message", "This till already has an open drawer. Close it before opening another."}}};

    ShiftRecord shift;
    shift.id = m_state.nextShiftId++;
    shift.terminalId = context.terminal->id;
    shift.clientUuid = clientUuid;
    // The float is rounded once, here, and the till's own opening time is kept rather than the
    // time the call arrived, so an opening sent late still shows when it took place.
    shift.openingFloat = rounded(*openingFloat);
    shift.openedAt = isoText(openedAt);
    shift.openedBy = context.user->name;
    m_state.shifts.push_back(shift);
    persist();
    return {200, {{"data", shiftJson(shift)}}};
}

LocalService::Answer LocalService::closeShift(Context &context) {
    const Json &body = context.call.body;
    const auto counted = numberIn(body, "counted_cash");
    const auto closedAtValue = body.find("closed_at");
    // The service's own time stands when "closed_at" is missing or null. Any other value that is
    // not text becomes an invalid time and is refused below, not passed over.
    QDateTime closedAt = now();
    Refusal refusal;
    if (!counted || *counted < 0)
        refusal.add("counted_cash", "The counted cash must be an amount of zero or more.");
    if (closedAtValue != body.end() && !closedAtValue->is_null()) {
        closedAt = closedAtValue->is_string()
                       ? utcFrom(QString::fromStdString(closedAtValue->get<std::string>()))
                       : QDateTime();
        if (!closedAt.isValid())
            refusal.add("closed_at", "The closing time must be an ISO-8601 date and time.");
    }
    // The close names its drawer: one sent again after its answer was lost must not close the
    // drawer opened since.
    const std::optional<QString> namedUuid = textIn(body, "client_uuid");
    const auto namedId = numberIn(body, "shift_id");
    if (!namedUuid && !namedId) refusal.add("client_uuid", "Name the drawer to close.");
    if (refusal.any()) return {422, refusal.body()};

    // When both the uuid and the id are given, both must fit the same drawer of this terminal. The
    // id is compared as a double because numberIn yields one, so 7.5 fits no drawer.
    ShiftRecord *shift = nullptr;
    for (ShiftRecord &kept : m_state.shifts)
        if (kept.terminalId == context.terminal->id && (!namedUuid || kept.clientUuid == *namedUuid) &&
            (!namedId || double(kept.id) == *namedId))
            shift = &kept;
    if (!shift) return {422, {{"message", "This drawer is not known to the service."}}};
    // Sent again: the close it already took, as it was taken.
    if (!shift->open) {
        // The fields of the new call are ignored: if the first close counted 120 and the repeat
        // says 125, the answer still shows 120 and the totals made then.
        Json data = shiftJson(*shift);
        data["totals"] = shift->totals;
        return {200, {{"data", std::move(data)}}};
    }
    // The count and the closing time have to be set before totalsOf runs, since it reads both from
    // the shift for the difference and for "closed_at". The result is kept on the shift, so a
    // repeated close and a later print show the figures of the close.
    shift->open = false;
    shift->countedCash = rounded(*counted);
    shift->closedAt = isoText(closedAt);
    shift->totals = totalsOf(*shift, context.terminal->name, context.user->name);
    persist();
    Json data = shiftJson(*shift);
    data["totals"] = shift->totals;
    return {200, {{"data", std::move(data)}}};
}

// Having no open drawer is not an error: the answer is 200 with a null shift.
LocalService::Answer LocalService::currentShift(Context &context) {
    const ShiftRecord *shift = openShiftOf(context.terminal->id);
    return {200, {{"shift", shift ? shiftJson(*shift) : Json(nullptr)}}};
}

LocalService::Answer LocalService::printers(Context &) { return {200, {{"data", m_data.printers}}}; }

LocalService::Answer LocalService::printShift(Context &context) {
    for (const ShiftRecord &shift : m_state.shifts) {
        if (shift.id != context.pathId) continue;
        const QString paper = context.call.query.queryItemValue(QStringLiteral("paper"));
        // The slip is cut unless the call says "cut=0"; leaving the parameter out means a cut.
        const bool cut = context.call.query.queryItemValue(QStringLiteral("cut")) != QLatin1String("0");
        // A closed drawer prints the figures kept at its close. One still open has none yet, so
        // they are worked out as of now, with no name for who closed it.
        const Json figures =
            shift.totals.is_object() ? shift.totals : totalsOf(shift, context.terminal->name, QString());
        const QByteArray bytes = drawerSlipBytes(shift, figures, m_data.branchName, paper, cut);
        return {200, {{"data", {{"escpos", bytes.toBase64().toStdString()}}}}};
    }
    return {404, {{"message", "This drawer is not known to the service."}}};
}

Json LocalService::terminalJson(const TerminalRecord &terminal) const {
    Json json = Json::object();
    json["id"] = terminal.id;
    json["name"] = text(terminal.name);
    json["branch_id"] = m_data.branchId;
    json["branch"] = text(m_data.branchName);
    json["offline_selling"] = true;
    json["company_id"] = m_data.companyId;
    // now() is in UTC, so it is turned to local time before the date is taken: at 22:30 UTC on the
    // 4th, a machine three hours ahead gives the 5th.
    json["business_date"] = text(now().toLocalTime().date().toString(Qt::ISODate));
    return json;
}

Json LocalService::userJson(const StaffMember &staff) const {
    Json json = Json::object();
    json["id"] = staff.id;
    json["name"] = text(staff.name);
    json["email"] = text(staff.email);
    json["role"] = text(staff.role);
    json["role_label"] = text(staff.roleLabel);
    json["branch_id"] = staff.branchId ? Json(*staff.branchId) : Json(nullptr);
    // The branch is spelled out only when it is the demo shop's own, the one branch whose name is
    // at hand. Staff of another branch get their "branch_id" with a null branch, and staff without
    // a branch get null for both.
    json["branch"] = staff.branchId == m_data.branchId
                         ? Json{{"id", m_data.branchId}, {"name", text(m_data.branchName)}}
                         : Json(nullptr);
    json["may_override_price"] = staff.mayOverridePrice;
    // Tells the till only whether a PIN is set; the hash itself is not sent.
    json["has_pin"] = !staff.pinHash.isEmpty();
    return json;
}

// Fields that a drawer does not have yet are sent as null, not left out. The totals are not part
// of this; closeShift adds them to its answer.
Json LocalService::shiftJson(const ShiftRecord &shift) const {
    Json json = Json::object();
    json["id"] = shift.id;
    json["client_uuid"] = text(shift.clientUuid);
    json["status"] = shift.open ? "open" : "closed";
    json["opening_float"] = shift.openingFloat;
    json["opened_at"] = text(shift.openedAt);
    json["opened_by"] = shift.openedBy ? Json(text(*shift.openedBy)) : Json(nullptr);
    json["counted_cash"] = shift.countedCash ? Json(*shift.countedCash) : Json(nullptr);
    json["closed_at"] = shift.closedAt ? Json(text(*shift.closedAt)) : Json(nullptr);
    return json;
}

// The drawer's figures as the till's declaration names them: the sales paid into it, the cash given
// back for returns taken while it was open, its cash movements, the expenses paid out of the till and
// the suppliers paid out of it. Expected cash is the opening float, the cash taken and the cash moved
// in, less the cash refunded, moved out, paid out and paid to suppliers.
Json LocalService::totalsOf(const ShiftRecord &shift, const QString &terminalName,
                            const QString &closedBy) const {
    struct Figure {
        const char *key;
        const char *label;
        std::int64_t count = 0;
        double amount = 0;
    };
    // The rows come out in this order, and a method nobody used is still listed with a zero count
    // and amount.
    std::array<Figure, 5> methods{{{"cash", "Cash"},
                                   {"card", "Card"},
                                   {"wallet", "Wallet"},
                                   {"bank", "Bank transfer"},
                                   {"credit", "Credit"}}};
    std::array<Figure, 4> sources{{{"manual", "Manual discount"},
                                   {"promo", "Promo code"},
                                   {"campaign", "Campaign"},
                                   {"foc", "Free of charge"}}};
    const auto add = [](auto &figures, const std::string &key, double amount) {
        for (Figure &figure : figures)
            if (key == figure.key) {
                ++figure.count;
                // Rounding after each addition keeps binary remainders, such as 0.1 + 0.2 giving
                // 0.30000000000000004, from adding up over many orders.
                figure.amount = rounded(figure.amount + amount);
            }
    };
    std::int64_t orders = 0;
    double gross = 0, discount = 0, tax = 0, total = 0, cashSales = 0, cashIn = 0, cashOut = 0;
    for (const OrderRecord &order : m_state.orders) {
        // Only orders completed in this drawer count as sales; one still held or voided adds
        // nothing.
        if (order.shiftId != shift.id || order.data.value("status", std::string()) != "completed") continue;
        const Json &data = order.data;
        ++orders;
        gross = rounded(gross + data.value("items_total", 0.0));
        tax = rounded(tax + data.value("tax_amount", 0.0));
        total = rounded(total + data.value("total", 0.0));
        const double off = data.value("discount_amount", 0.0);
        discount = rounded(discount + off);
        // The whole discount of an order is filed under one source: "foc" when the order is marked
        // so, "manual" otherwise. Orders without a discount do not raise the count.
        if (off > 0) add(sources, data.value("is_foc", false) ? "foc" : "manual", off);
        // An order can be paid in parts. With 30 in cash and 20 by card, each method gets its own
        // part, but only the 30 goes into the cash expected in the drawer.
        for (const Json &payment : data.value("payments", Json::array())) {
            const std::string method = payment.value("method", std::string());
            const double amount = payment.value("amount", 0.0);
            add(methods, method, amount);
            if (method == "cash") cashSales = rounded(cashSales + amount);
        }
    }
    double refunds = 0, paidOut = 0;
    // Goes through the orders of all drawers, because a return belongs to the drawer that paid it
    // out, not to the one that made the sale. Goods sold in drawer 4 and refunded in cash from
    // drawer 5 lower the cash of drawer 5. Refunds by other methods leave the drawer's cash alone.
    for (const OrderRecord &order : m_state.orders)
        for (const Json &taken : order.data.value("returns", Json::array()))
            if (taken.value("shift_id", Json()) == Json(shift.id) &&
                taken.value("refund_method", std::string()) == "cash")
                refunds = rounded(refunds + taken.value("total", 0.0));
    Json movementLines = Json::array();
    for (const KeptRecord &movement : m_state.cashMovements) {
        if (movement.shiftId != shift.id) continue;
        const bool in = movement.data.value("direction", std::string()) == "in";
        const double amount = movement.data.value("amount", 0.0);
        // Both sums grow as positive amounts; the direction comes in when the expected cash is
        // worked out, where cashOut is taken off.
        double &sum = in ? cashIn : cashOut;
        sum = rounded(sum + amount);
        std::string label = movement.data.value("reason", std::string());
        if (const Json note = movement.data.value("note", Json()); note.is_string() && !note.empty())
            label += " \u00b7 " + note.get<std::string>();
        // The lines carry a sign, unlike the sums: 20 taken out shows as -20 here and as 20 in
        // "cash_out_total".
        movementLines.push_back({{"label", label},
                                 {"movement_no", movement.data.value("movement_no", std::string())},
                                 {"direction", in ? "in" : "out"},
                                 {"amount", in ? amount : -amount}});
    }
    Json paidOutLines = Json::array();
    for (const KeptRecord &expense : m_state.expenses) {
        // An expense paid from anywhere but the till took no cash out of this drawer, so it is
        // passed over.
        if (expense.shiftId != shift.id || expense.data.value("paid_from", Json()) != Json("till")) continue;
        // A voided expense stays in the records but no longer counts, neither in the sum nor among
        // the lines.
        if (!expense.data.value("voided_at", Json()).is_null()) continue;
        const double amount = expense.data.value("amount", 0.0);
        paidOut = rounded(paidOut + amount);
        const Json payee = expense.data.value("payee", Json());
        paidOutLines.push_back({{"label", payee.is_string() && !payee.empty() ? payee : Json("Expense")},
                                {"expense_no", expense.data.value("expense_no", std::string())},
                                {"amount", amount}});
    }
    const auto rows = [](const auto &figures, const char *keyName) {
        Json list = Json::array();
        for (const Figure &figure : figures)
            list.push_back({{keyName, figure.key},
                            {"label", figure.label},
                            {"count", figure.count},
                            {"amount", figure.amount}});
        return list;
    };

    // The map is keyed by shift id; a drawer from which no supplier was paid has no entry and
    // counts as zero.
    const auto suppliersPaid = m_paidToSuppliers.find(shift.id);
    const double toSuppliers = suppliersPaid == m_paidToSuppliers.end() ? 0.0 : suppliersPaid->second;
    // With a float of 100, cash sales of 250, 20 moved in, 50 moved out, 30 refunded, 15 of
    // expenses and 40 to suppliers, the drawer should hold 235. Card and other payments are left
    // out, since they put no cash in it.
    const double expected =
        rounded(shift.openingFloat + cashSales + cashIn - cashOut - refunds - paidOut - toSuppliers);
    // A drawer still open has no count, and so no difference yet.
    const std::optional<double> counted = shift.countedCash;
    Json totals = Json::object();
    totals["terminal"] = text(terminalName);
    totals["opened_by"] = shift.openedBy ? Json(text(*shift.openedBy)) : Json(nullptr);
    totals["opened_at"] = text(shift.openedAt);
    totals["closed_at"] = shift.closedAt ? Json(text(*shift.closedAt)) : Json(nullptr);
    totals["opening_float"] = rounded(shift.openingFloat);
    totals["orders_count"] = orders;
    totals["gross_sales"] = gross;
    totals["discount_total"] = discount;
    totals["net_sales"] = rounded(gross - discount);
    totals["tax_total"] = tax;
    // This is the sum of the orders' own totals, not a figure worked out from the gross, discount
    // and tax above.
    totals["total_sales"] = total;
    totals["by_payment_method"] = rows(methods, "method");
    totals["by_discount_source"] = rows(sources, "source");
    totals["cash_sales"] = cashSales;
    totals["cash_in_total"] = cashIn;
    totals["cash_out_total"] = cashOut;
    totals["cash_refunds"] = refunds;
    totals["cash_paid_out"] = paidOut;
    totals["cash_to_suppliers"] = toSuppliers;
    // The two lists of lines are left out when empty, so a reader must not expect the keys to be
    // there.
    if (!movementLines.empty()) totals["cash_movement_lines"] = std::move(movementLines);
    if (!paidOutLines.empty()) totals["paid_out_lines"] = std::move(paidOutLines);
    totals["expected_cash"] = expected;
    totals["counted_cash"] = counted ? Json(*counted) : Json(nullptr);
    // Counted less expected, so a shortage is negative: 230 counted against 235 expected gives -5.
    totals["cash_variance"] = counted ? Json(rounded(*counted - expected)) : Json(nullptr);
    totals["closed_by"] = text(closedBy);
    return totals;
}

TerminalRecord *LocalService::terminalByToken(const QByteArray &token) {
    // A call without the header arrives here with an empty token and is turned away before any
    // digest is compared.
    if (token.isEmpty()) return nullptr;
    const QByteArray digest = digestOf(QString::fromUtf8(token));
    for (TerminalRecord &terminal : m_state.terminals)
        if (terminal.tokenHash == digest) return &terminal;
    return nullptr;
}

// Openings are refused while the terminal has an open drawer, so the first one found is the one.
// The pointer leads into m_state.shifts and should not be kept once shifts are added.
ShiftRecord *LocalService::openShiftOf(std::int64_t terminalId) {
    for (ShiftRecord &shift : m_state.shifts)
        if (shift.terminalId == terminalId && shift.open) return &shift;
    return nullptr;
}

// The one source of time for the handlers, in UTC whichever clock is set, so that times made here
// can be compared directly. A clock given in the options replaces the system's, and the Date
// header follows it too.
QDateTime LocalService::now() const {
    return m_options.clock ? m_options.clock().toUTC() : QDateTime::currentDateTimeUtc();
}

// Called after m_state has changed and before the answer is returned, so a till is not told of a
// change that was never handed to the store. A failed write is only logged: the call is still
// answered, and the service goes on from the state in memory.
void LocalService::persist() {
    if (!m_store) return;
    QString error;
    if (!m_store->save(m_state, m_touchedOrders, &error))
        qWarning("The local service could not write its state file: %s", qPrintable(error));
    m_touchedOrders.clear();
}

} // namespace local_service
