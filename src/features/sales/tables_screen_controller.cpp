/*
 * Keeps the orders last read in `m_orders` and derives the lanes from them, so a settings change
 * regroups the board without a new read. Each card action comes in with a key, looks its entry up,
 * and starts a coroutine on a copy of that entry. After a wait the coroutines check that the
 * controller, and where they need it the registry, still exist before using them. A successful
 * drop or void does not edit the list itself: it starts another load.
 */
#include "features/sales/tables_screen_controller.h"

#include "core/api_failure.h"
#include "core/bounded_json.h"
#include "core/failure_sentence.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "domain/order_settings.h"
#include "domain/terminal_notifier.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/auth/session.h"
#include "features/outbox/offline_kitchen_ticket.h"
#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"
#include "features/sales/kitchen_ticket_list.h"
#include "features/sales/tables_reads.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcTablesScreen, "tavrilo.sales.tables")

using Json = nlohmann::ordered_json;

namespace {

// Gives the cart an object even when the stored payload parses to something else, such as an array
// or null.
Json decodedPayload(const QString &payload) {
    Json value = bounded_json::parse(payload.toUtf8());
    return value.is_object() ? value : Json::object();
}

} // namespace

TablesScreenController::TablesScreenController(QObject *parent) : QObject(parent) {
    Registry *registry = Registry::currentOrNull();
    // Without a usable registry nothing is connected, and the actions that test live() return
    // without doing anything.
    if (!registry || registry->isTornDown()) return;
    m_registry = registry;
    follow();
}

TablesScreenController::TablesScreenController(Registry &registry, TablesScreenParts parts, QObject *parent)
    : QObject(parent), m_registry(&registry), m_parts(std::move(parts)) {
    // The registry and the parts are in place by now; follow() dereferences `m_registry` without a
    // check.
    follow();
}

// `this` is the context of each connection, so Qt drops them when the controller is destroyed. It
// must run once per controller, as a second run would double every refresh.
void TablesScreenController::follow() {
    Registry &registry = *m_registry;
    // The lanes follow the shop's order types, the takeable rule its named ones, and the kitchen
    // slips the till's printers.
    connect(&registry.read(orderTypesProvider), &DerivedValueBase::changed, this,
            &TablesScreenController::refresh);
    connect(&registry.read(knownOrderTypesProvider), &DerivedValueBase::changed, this,
            &TablesScreenController::refresh);
    connect(&registry.read(tillHasKitchenPrinterProvider), &DerivedValueBase::changed, this,
            &TablesScreenController::refresh);
    // A new menu can bring another currency symbol; the stateChanged at the end of refresh() makes
    // QML read it again.
    connect(&registry.read(menuProvider), &MenuHolder::changed, this, &TablesScreenController::refresh);
}

// Two ways of being gone are covered: the QPointer is null once the registry is deleted, and a
// registry that still exists may already be torn down.
bool TablesScreenController::live() const { return m_registry && !m_registry->isTornDown(); }

std::int64_t TablesScreenController::branchId() const {
    // 0 stands for no branch, both without a registry and on a till with no terminal info.
    if (!live()) return 0;
    const std::optional<TerminalInfo> &terminal = m_registry->read(terminalProvider).terminal();
    return terminal ? terminal->branchId : 0;
}

void TablesScreenController::setDialogHost(QQuickItem *host) {
    if (m_dialogHost == host) return;
    m_dialogHost = host;
    emit stateChanged();
}

QString TablesScreenController::currencySymbol() const {
    // The menu the screen was opened with wins over the current one, in the same order as runTake,
    // so amounts and recalled lines follow one menu. "Rs" is left for when neither is there.
    if (m_parts.menu) return m_parts.menu->currencySymbol;
    if (live())
        if (const std::shared_ptr<const Menu> menu = m_registry->read(menuProvider).value())
            return menu->currencySymbol;
    return QStringLiteral("Rs");
}

// The pointer leads into `m_orders` and dangles once a finished load replaces the vector. Use it
// before any wait; a coroutine takes the entry by value instead.
const OpenOrderEntry *TablesScreenController::entryOf(const QString &key) const {
    const auto found = std::ranges::find(m_orders, key, &OpenOrderEntry::key);
    return found == m_orders.end() ? nullptr : &*found;
}

void TablesScreenController::refresh() {
    // The lanes are rebuilt only with a live registry, but stateChanged is emitted either way,
    // because loading, error and notice are announced through here as well.
    if (live()) {
        const TablesPlace place{.enabledTypes = m_registry->read(orderTypesProvider).value().enabled,
                                .knownTypes = m_registry->read(knownOrderTypesProvider).value(),
                                .kitchenPrinter = m_registry->read(tillHasKitchenPrinterProvider).value()};
        m_lanes.show(tablesLanesOf(m_orders, place));
    }
    emit stateChanged();
}

void TablesScreenController::say(const QString &text, NoticeTone tone) {
    if (live()) m_registry->read(noticeMessengerProvider).showNotice(text, tone);
}

// Both ways ask for the voidSale action, for a parked table as for a service order. An injected
// function takes the place of the dialog, and then `m_dialogHost` is not used.
QCoro::Task<std::optional<Approval>> TablesScreenController::askApproval(QString reason) {
    if (m_parts.askApproval) {
        auto asking = m_parts.askApproval(ApprovalAction::voidSale, branchId(), std::move(reason));
        co_return co_await asking;
    }
    auto asking = askManagerPin(m_dialogHost, ApprovalAction::voidSale, branchId(), std::move(reason));
    co_return co_await asking;
}

// ---- the list -------------------------------------------------------------------------------------

void TablesScreenController::load() {
    if (live()) runLoad();
}

QCoro::Task<> TablesScreenController::runLoad() {
    QPointer self(this);
    // The ticket is taken before the first wait, so reads are ranked by when they started and not
    // by when they answer.
    const LatestAnswer::Ticket read = m_reads.ask();
    m_loading = true;
    // The old error and notice go at once, but `m_orders` stays, so the previous cards remain in
    // the lanes while the new read runs.
    m_error.reset();
    m_notice.reset();
    refresh();
    TablesRead result;
    try {
        auto reading = readOpenOrders(*m_registry, branchId());
        result = co_await reading;
    } catch (...) {
        // A thrown failure becomes a result like any other: an error and no orders. Applying it
        // below empties the board, so no stale cards stay behind the error.
        result = TablesRead{.error = failureSentence(std::current_exception(), tablesUnreadableError,
                                                     {.doing = "reading the open orders"})};
    }
    // An overtaken read leaves `m_loading` alone as well. If read 1 answers while read 2 is still
    // out, the board goes on loading until read 2 is applied.
    if (!self || !live() || !m_reads.isLatest(read)) co_return;
    m_orders = openOrderEntries(std::move(result.orders));
    m_error = std::move(result.error);
    m_notice = std::move(result.notice);
    m_loading = false;
    refresh();
}

// ---- recall ---------------------------------------------------------------------------------------

void TablesScreenController::recall(const QString &key) {
    if (!live() || !entryOf(key)) return;
    const Cart &cart = m_registry->read(cartProvider).cart();
    // Either mark means the cart came from an order that is stored elsewhere. A fresh cart of 3
    // items has neither, so the question is asked; a recalled order with no unsent lines is
    // replaced at once; one unsent line brings the question back. An empty cart skips it.
    const bool recalled = cart.orderId.has_value() || cart.parkedUuid.has_value();
    // A recalled order is replaced without a word only when the kitchen has all of it.
    if (!cart.isEmpty() && (!recalled || hasUnsentLines(cart))) {
        // Nothing is changed here: the order is taken only if the screen answers with take() and
        // the same key.
        emit recallAsked(key, QString::number(cart.itemCount()) +
                                  QStringLiteral(" item(s) in the cart have not been paid for. Recalling a "
                                                 "table replaces them."));
        return;
    }
    take(key);
}

void TablesScreenController::take(const QString &key) {
    if (!live()) return;
    // The entry is looked up again, since a reload may have removed it while the question was
    // open. In that case nothing happens.
    if (const OpenOrderEntry *entry = entryOf(key)) runTake(*entry);
}

// Recall has three sources: a parked table from its stored payload, a service order with a round
// still waiting on this till, and a service order alone. The round must be known before the cart
// is touched, because it decides which loader runs.
QCoro::Task<> TablesScreenController::runTake(OpenOrderEntry entry) {
    QPointer self(this);
    const OpenOrder &order = entry.order;
    std::optional<PendingRound> round;
    // A waiting round is filed under the service's order id, so a parked table, or an order
    // without an id, skips the lookup.
    if (const std::optional<std::int64_t> id = order.orderId(); id && !order.isLocal()) {
        try {
            auto looking = m_registry->read(offlineStoreProvider).pendingRound(*id);
            round = co_await looking;
        } catch (...) {
            // An unreadable round is not taken as no round: that would recall the order without
            // the lines still waiting. The recall stops here, with the cart unchanged and the page
            // open.
            qCWarning(lcTablesScreen) << "the waiting round of order" << *id << "could not be read";
            const QString sentence = failureSentence(std::current_exception(), tablesUnreadableError,
                                                     {.doing = "reading a waiting round"});
            if (self) say(sentence, NoticeTone::danger);
            co_return;
        }
    }
    if (!self || !live()) co_return;
    CartController &cart = m_registry->read(cartProvider);
    // The current menu is read after the wait, so a menu that changed in the meantime is the one
    // used.
    const std::shared_ptr<const Menu> menu =
        m_parts.menu ? m_parts.menu : m_registry->read(menuProvider).value();
    RecallCounts counts;
    if (order.isLocal())
        counts = cart.loadParked(decodedPayload(order.hold()->payload), menu, order.hold()->clientUuid);
    else if (round)
        counts = cart.loadHeldWithRound(order.order(), decodedPayload(round->payload),
                                        round->expectedLinesVersion.value_or(QString()), menu);
    else
        counts = cart.loadHeld(order.order(), menu);
    // The cart already holds the rest of the order at this point. The warning does not stop the
    // recall, and the page closes all the same.
    if (counts.leftOut > 0)
        say(QString::number(counts.leftOut) +
                QStringLiteral(
                    " item(s) are no longer on the menu and could not be recalled. Check the table "
                    "before taking payment."),
            NoticeTone::warning);
    emit closeRequested();
}

// ---- bill -----------------------------------------------------------------------------------------

void TablesScreenController::printBill(const QString &key) {
    if (!live()) return;
    // An order without a service id is ignored here, which is what lets runPrintBill dereference
    // the id unchecked.
    if (const OpenOrderEntry *entry = entryOf(key); entry && entry->order.orderId()) runPrintBill(*entry);
}

QCoro::Task<> TablesScreenController::runPrintBill(OpenOrderEntry entry) {
    QPointer self(this);
    const std::int64_t id = *entry.order.orderId();
    try {
        // The print service is rebuilt from the printer list, so take it only once the list is fresh.
        auto loading = m_registry->read(localPrintersProvider).load();
        co_await loading;
        if (!self || !live()) co_return;
        // The shared pointer keeps this service alive through the print, even if the provider
        // replaces it while the printer is working.
        const std::shared_ptr<PrintService> service = m_registry->read(printServiceProvider).service();
        auto printing = service->printBill(id);
        const PrintOutcome outcome = co_await printing;
        if (!self || !live()) co_return;
        if (outcome.ok)
            say(QStringLiteral("Bill printed — ") + entry.order.reference().value_or(entry.order.label()) +
                    u'.',
                NoticeTone::success);
        else
            say(outcome.sentence(), NoticeTone::danger);
    } catch (const std::exception &failure) {
        qCWarning(lcTablesScreen) << "the bill of order" << id << "could not be printed:" << failure.what();
    }
}

// ---- kitchen slips --------------------------------------------------------------------------------

void TablesScreenController::reprintKitchen(const QString &key) {
    const OpenOrderEntry *entry = entryOf(key);
    // The sheet needs an item to open on, so nothing happens until `dialogHost` is set. The id is
    // checked because it is dereferenced below.
    if (!live() || !m_dialogHost || !entry || !entry->order.orderId()) return;
    // Started and not awaited: the sheet closes itself.
    auto showing = openKitchenReprint(m_dialogHost, *entry->order.orderId(),
                                      entry->order.reference().value_or(entry->order.label()));
}

// ---- decline --------------------------------------------------------------------------------------

void TablesScreenController::drop(const QString &key) {
    if (!live()) return;
    // Service orders are turned away here and go through decline(); runDrop relies on this when it
    // reads the hold.
    if (const OpenOrderEntry *entry = entryOf(key); entry && entry->order.isLocal()) runDrop(*entry);
}

QCoro::Task<> TablesScreenController::runDrop(OpenOrderEntry entry) {
    QPointer self(this);
    // Only the role of whoever is signed in now lets a table go without a manager.
    const std::optional<Session> &session = m_registry->read(sessionProvider);
    // The role is copied before any wait, so a later change of session does not alter the
    // decision. With nobody signed in it matches none of the privileged roles, and a manager is
    // asked.
    const QString role = session ? session->role : QString();
    if (std::ranges::find(dropPrivilegedRoles, role) == std::end(dropPrivilegedRoles)) {
        auto asking = askApproval(QStringLiteral("dropping ") + entry.order.label());
        // An approval given on the till is enough: nothing goes to the service.
        const std::optional<Approval> approval = co_await asking;
        // A cancelled dialog ends the drop in silence, with the table still parked.
        if (!approval || !self || !live()) co_return;
    }
    try {
        auto dropping = m_registry->read(offlineStoreProvider).dropHold(entry.order.hold()->clientUuid);
        co_await dropping;
    } catch (...) {
        const QString sentence = failureSentence(std::current_exception(), tablesUnreadableError,
                                                 {.doing = "dropping a parked table"});
        if (self) say(sentence, NoticeTone::danger);
        co_return;
    }
    // The card goes away through a new read, which no longer finds the hold in the store.
    if (self) load();
}

void TablesScreenController::decline(const QString &key, const QString &reason) {
    // A reason of blanks alone is refused; otherwise the trimmed text is sent, so "  wrong table "
    // goes out as "wrong table".
    if (!live() || reason.trimmed().isEmpty()) return;
    if (const OpenOrderEntry *entry = entryOf(key);
        entry && !entry->order.isLocal() && entry->order.orderId())
        runVoid(*entry, reason.trimmed(), std::nullopt);
}

// The void is tried first without a token, and a manager is asked only when the service refuses
// for want of one. The coroutine then runs itself once more with the token, so one decline posts
// at most twice.
QCoro::Task<> TablesScreenController::runVoid(OpenOrderEntry entry, QString reason,
                                              std::optional<QString> token) {
    QPointer self(this);
    // Order 42 gives "orders/42/void".
    const QString path =
        QStringLiteral("orders/") + QString::number(*entry.order.orderId()) + QStringLiteral("/void");
    // Without a token the key is still sent, with a JSON null as its value.
    const Json body{{"reason", reason.toStdString()},
                    {"approval_token", token ? Json(token->toStdString()) : Json()}};
    // Kept for after the handler, since asking for approval is a wait and co_await is not allowed
    // inside a catch block.
    std::optional<ApiFailure> failure;
    try {
        auto posting = m_registry->read(apiProvider).post(path, body);
        co_await posting;
    } catch (const ApiFailure &caught) {
        failure.emplace(caught);
    }
    if (!self || !live()) co_return;
    if (!failure) {
        load();
        co_return;
    }
    // The `!token` test ends the recursion: a refusal of the token itself on the second run falls
    // through to the notice below.
    if (!token && failure->fieldErrors.contains(QStringLiteral("approval_token"))) {
        auto asking = askApproval(QStringLiteral("dropping ") + entry.order.label());
        const std::optional<Approval> approval = co_await asking;
        if (!approval || !self || !live()) co_return;
        // A manager may approve without a token coming back. Posting again would then repeat the
        // first request, so the attempt ends with a warning instead.
        if (!approval->token) {
            say(approvalWithoutTokenText, NoticeTone::warning);
            co_return;
        }
        auto again = runVoid(std::move(entry), std::move(reason), approval->token);
        co_await again;
        co_return;
    }
    // Reached by a failure unrelated to approval and by a failed second attempt. The board is not
    // reloaded, so the card stays and the order can be declined again.
    say(failureSentence(*failure, unexpectedFailureSentence,
                        {.doing = "dropping a table", .offline = voidNeedsInternetText}),
        NoticeTone::danger);
}
