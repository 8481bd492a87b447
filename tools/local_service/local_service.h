#pragma once

// A stand-in for the central service, for trying the till by hand on one machine and for end-to-end
// tests. It answers the till's paths under "/api/v1/" on 127.0.0.1 only, from the demo data and an
// in-memory state that it can keep in a JSON file. Its switches (slow answers, dropped connections,
// 500s, refused sessions) are set under "/operator/" on the same port, which no till path reaches.

#include "local_service/demo_data.h"
#include "local_service/order_pricing.h"
#include "local_service/service_state.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class QTcpSocket;

namespace local_service {

struct Options {
    QString dataFile;  // the demo data
    QString stateFile; // empty: the state lives in memory only
    // How long a registration with a code that is not auto-approved waits; zero or less: until the
    // operator approves it.
    std::chrono::milliseconds approveAfter{std::chrono::seconds(10)};
    // The service's present time in UTC; tests move it to pass approval delays without waiting.
    std::function<QDateTime()> clock;
};

struct Switches {
    int delayMs = 0;             // every till call is answered this much later
    bool refuse = false;         // every till call loses its connection without an answer
    bool fail = false;           // every till call is answered 500
    bool refuseSessions = false; // every call that needs a session is answered 401
    // Till calls to this path ("shifts/close") are carried out, then their answers lost on the way.
    QString loseAnswersTo{};
    // Till calls whose body's "client_uuid" is this are answered 500 (a drawer's opening or close),
    // those to `failPath` alone when it names a path.
    QString failClientUuid{};
    QString failPath{};
    double surcharge = 0; // added to every priced total above 0, quotes and sales alike
};

// The update the operator offers tills through "app/version", with the installer it serves under
// "/downloads/".
struct UpdateOffer {
    bool offered = false;
    QString version = QStringLiteral("1.0.50");
    std::int64_t build = 50;
    bool mandatory = false;
    QString notes{};
};

// A help conversation of one till, kept while the program runs.
struct HelpThread {
    std::int64_t id = 0;
    std::int64_t terminalId = 0;
    Json messages = Json::array();
    QDateTime updatedAt;
};

// Where the offered installer is served.
inline const QString downloadsRoot = QStringLiteral("/downloads/");

class LocalService : public QAbstractHttpServer {
    Q_OBJECT
public:
    // Throws std::runtime_error when the demo data or the state file cannot be read.
    explicit LocalService(Options options, QObject *parent = nullptr);
    ~LocalService() override;

    // Listens on 127.0.0.1 only; port 0 picks a free one. Gives the port, or 0 when it could not listen.
    quint16 listenOnLoopback(quint16 port);
    quint16 port() const { return m_port; }
    // The address a till uses as its service address: "http://127.0.0.1:<port>/api/v1/".
    QUrl baseUrl() const;

    const Switches &switches() const { return m_switches; }
    void setSwitches(const Switches &switches) { m_switches = switches; }
    const UpdateOffer &updateOffer() const { return m_update; }
    void setUpdateOffer(const UpdateOffer &offer) { m_update = offer; }
    // Approves every registration that waits; gives how many there were.
    int approveWaiting();

signals:
    // One line per answer for the console: never headers or bodies, which carry secrets.
    void answered(const QString &method, const QString &path, int status);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Answer {
        int status = 200;
        Json body = Json::object();
    };
    struct Call {
        QByteArray method;
        QString path; // relative to "/api/v1/" for till calls, to "/operator/" for operator calls
        QList<QPair<QByteArray, QByteArray>> headers;
        QUrlQuery query;
        Json body; // an object; null when the body was not a JSON object
        QByteArray header(const QByteArray &name) const;
    };
    struct Context {
        const Call &call;
        TerminalRecord *terminal = nullptr;
        const SessionRecord *session = nullptr;
        const StaffMember *user = nullptr;
        // The number standing for "{id}" in the route's path, and the segment for "{action}".
        std::int64_t pathId = 0;
        QString pathAction{};
    };
    using Handler = Answer (LocalService::*)(Context &);
    struct Route {
        const char *method;
        const char *path;
        bool needsTerminal;
        bool needsSession;
        Handler handler;
    };
    static const Route routes[];

    Answer route(const Call &call);
    Answer operatorCall(const Call &call);

    Answer health(Context &);
    Answer registerTerminal(Context &);
    Answer claimTerminal(Context &);
    Answer mine(Context &);
    Answer login(Context &);
    Answer pinLogin(Context &);
    Answer me(Context &);
    Answer logout(Context &);
    Answer approve(Context &);
    Answer bundle(Context &);
    Answer openShift(Context &);
    Answer closeShift(Context &);
    Answer currentShift(Context &);
    Answer printers(Context &);
    Answer printShift(Context &);
    // This till's sales and drawers as the sales screen reads them.
    Answer listOrders(Context &);
    Answer listShifts(Context &);
    Answer shiftDeclaration(Context &);
    // One sale for the order detail, its receipt again and its kitchen tickets:
    // local_service_order_detail.cpp.
    Answer showOrder(Context &);
    Answer printOrder(Context &);
    Answer kitchenTickets(Context &);
    Answer reprintKitchenTicket(Context &);
    // The listed order with its lists ("items", "payments", "tax_breakdown", "returns") always there.
    Json detailedOrder(const OrderRecord &order) const;
    // The kitchen jobs the order's lines make as a new order, one per kitchen printer.
    Json kitchenJobsOf(const OrderRecord &order) const;
    // The kitchen jobs of what an order's lines changed from `before` to `after` (both as answered).
    Json kitchenNews(const Json &before, const Json &after) const;
    // The answer to a request sent again under its key: the order as it stands, with the kitchen
    // jobs that request was first answered with.
    Answer keptAnswer(const OrderRecord &order, const QString &request) const;
    // An order as a list answers it: its business day, its drawer and its items' names.
    Json listedOrder(const OrderRecord &order) const;
    // Orders, expenses and cash movements: local_service_orders.cpp.
    Answer createOrder(Context &);
    // The price of an order before it is taken: local_service_quote.cpp.
    Answer quoteOrder(Context &);
    Answer completeOrder(Context &);
    // What the sale-details sheet reads: local_service_sale_details.cpp.
    Answer channels(Context &);
    Answer customers(Context &);
    Answer lookUpEmployee(Context &);
    Answer addLines(Context &);
    // What a till does to a sale it took, from its order detail: local_service_returns.cpp.
    Answer returnableLines(Context &);
    Answer takeItemsBack(Context &);
    // The name of who gave the body's approval token here; null without one or for a token not given here.
    Json approverOf(const Json &body) const;
    Answer changePaymentMethod(Context &);
    Answer sendToAuthority(Context &);
    // "may_return_at_till" and "may_change_payment_method" as the sale now stands.
    void markOrderActions(Json &data) const;
    // What one unit of a line of the order gives back: its share of what was paid for the items.
    double unitRefundOf(const Json &order, const Json &item) const;
    // The open orders' bill and decline: local_service_open_orders.cpp.
    Answer billOrder(Context &);
    Answer voidOrder(Context &);
    // The dispatch board, its steps, riders and riders' cash: local_service_dispatch.cpp.
    Answer dispatchOrder(Context &);
    Answer dispatchBoard(Context &);
    Answer dispatchRiders(Context &);
    Answer failureReasons(Context &);
    Answer riderSettlements(Context &);
    Answer settleRider(Context &);
    // A delivery order starts waiting for a rider, with its customer as the service keeps one.
    static void placeForDispatch(Json &data, const Json &body);
    Answer recordExpense(Context &);
    // The expense heads, the places paid from, the list and the void: local_service_expenses.cpp.
    Answer expenseCategories(Context &);
    Answer expenseOptions(Context &);
    Answer listExpenses(Context &);
    Answer voidExpense(Context &);
    Json expenseHeads() const;
    Json listedExpense(const KeptRecord &expense) const;
    Answer recordCashMovement(Context &);
    // The support screens' calls and the update offer: local_service_support.cpp.
    Answer appVersion(Context &);
    Answer resetTerminal(Context &);
    Answer receiveDiagnostics(Context &);
    Answer updateOperatorCall(const Call &call);
    Json updateOfferJson() const;
    // Writes the offered installer when `name` is its file; false otherwise.
    bool serveDownload(const QString &name, QTcpSocket *socket);
    // Call-centre orders waiting for a till and the kitchen pass: local_service_call_centre.cpp.
    Answer incomingOrders(Context &);
    Answer acceptIncoming(Context &);
    Answer rejectIncoming(Context &);
    Answer kitchenPass(Context &);
    Answer collectPlate(Context &);
    Answer callCentreOperatorCall(const Call &call);
    // A rider's phone: local_service_rider.cpp.
    struct RiderDuty {
        bool open = false;
        QString startedAt; // UTC ISO-8601 while open
    };
    Answer riderMe(Context &);
    Answer riderOrders(Context &);
    Answer riderDuty(Context &, bool open);
    Answer riderDutyStart(Context &);
    Answer riderDutyEnd(Context &);
    Answer riderPings(Context &);
    Json riderOrderJson(const Json &order) const;
    // The help chat and the announcements: local_service_help.cpp.
    Answer askHelp(Context &);
    Answer listHelpThreads(Context &);
    Answer showHelpThread(Context &);
    Answer announcements(Context &);
    Answer changeOpeningFloat(Context &);
    Answer listCashMovements(Context &);
    Answer changeCashMovement(Context &);
    // The suppliers, their open bills and payments to them: local_service_suppliers.cpp.
    Answer listSuppliers(Context &);
    Answer supplierOpenBills(Context &);
    Answer paySupplier(Context &);
    Json &supplierBooks();
    Json *supplierOf(const Context &context);
    // The cash paid to suppliers out of a drawer.
    double paidToSuppliers(std::int64_t shiftId) const;

    Answer signedIn(const StaffMember &staff, std::int64_t terminalId);
    Answer paired(const QString &serial, const QString &serialSource, const QString &label,
                  const QString &name, TerminalRecord *known);
    Json terminalJson(const TerminalRecord &terminal) const;
    Json userJson(const StaffMember &staff) const;
    Json shiftJson(const ShiftRecord &shift) const;
    Json totalsOf(const ShiftRecord &shift, const QString &terminalName, const QString &closedBy) const;
    // The drawer a call names by "shift_id" or "shift_client_uuid", else the terminal's open one (none
    // without one); a 422 with a "shift" field error when the named drawer has not been opened here.
    std::optional<Answer> drawerOf(const Context &context, ShiftRecord **drawer);
    OrderRecord *orderById(std::int64_t id);
    // A key is one request: creating an order, completing one, or one dispatch step on one.
    struct TakenKey {
        // The order the same request was taken on under this key: it is answered as it is.
        OrderRecord *order = nullptr;
        // The key was taken for another request, or on another order.
        std::optional<Answer> refused;
    };
    // What a request under `key` meets: `request` as `createRequest`, `completeRequest` or
    // `stepRequest` make it, on the order the path names (none when it creates one).
    TakenKey takenKey(const std::optional<QString> &key, const QString &request,
                      std::optional<std::int64_t> orderId);
    static QString createRequest();
    static QString completeRequest();
    static QString stepRequest(const QString &action);
    // An order's items, amounts, taxes and discount written into its answer from `body` in the shape
    // a till sends; false when it names no product of the menu.
    bool priceInto(Json &data, const Json &body) const;
    // What a kept order is priced from when a till sends more of it: the order as the service has it,
    // with what `body` gives in place of its own.
    static Json keptWith(const Json &order, const Json &body);
    // A 409 "order_changed" when the body expects another lines version than the order has.
    static std::optional<Answer> changedSince(const OrderRecord &order, const Json &body);
    // The payments of a till's body as the service keeps them.
    Json paymentsOf(const Json &body) const;
    QString methodLabel(const QString &method, const Json &accountId) const;
    // Whether a paid order went to the tax authority, as the shop's fiscal settings and the
    // cashier's answer have it.
    void settleFiscal(Json &data, const Json &body) const;
    // The order's price with the operator's surcharge; none as `priceOrder` gives none.
    std::optional<OrderPrice> pricedWithSwitches(const Json &body) const;
    // A closed drawer's figures follow a sale or movement that reaches it late.
    void refreshFigures(std::optional<std::int64_t> shiftId);
    TerminalRecord *terminalByToken(const QByteArray &token);
    ShiftRecord *openShiftOf(std::int64_t terminalId);
    QDateTime now() const;
    void persist();

    static void write(QTcpSocket *socket, const Answer &answer, const std::function<QDateTime()> &clock);

    Options m_options;
    DemoData m_data;
    ServiceState m_state;
    // The state file's keeper; none while the state lives in memory only.
    std::unique_ptr<StateStore> m_store;
    // Orders handed out for change since the state was last written.
    std::set<std::int64_t> m_touchedOrders;
    Switches m_switches;
    UpdateOffer m_update;
    // The suppliers with their bills as payments leave them; the demo's until the first call.
    Json m_suppliers;
    // Who gave each approval token, so what it approved can name them.
    std::map<QString, QString> m_approvers;
    int m_reportsReceived = 0;
    // Riders' duty and the positions taken, in memory only: a restart puts every rider off duty.
    std::map<std::int64_t, RiderDuty> m_riderDuty;
    std::int64_t m_riderPingsTaken = 0;
    std::vector<HelpThread> m_helpThreads;
    quint16 m_port = 0;
};

} // namespace local_service
