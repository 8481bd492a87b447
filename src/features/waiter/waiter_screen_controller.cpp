/*
 * Takes a waiter's table from typed number to sent order. What the screen shows of it sits in one
 * State that is copied, changed and published whole, so bindings reread on a single signal.
 * setTable() or recall() names the table, send() starts place(), and boundTo() ties the screen to
 * the order in the answer, after which sends go as that order's lines. Cart, menu, session and
 * printers live in the shared registry, so steps that wait check afterwards that screen and
 * registry still stand. recall() and printBill() look keys up in the list loadTables() last read,
 * and do nothing for a key it lacks.
 */
#include "features/waiter/waiter_screen_controller.h"

#include "core/api_failure.h"
#include "core/client_uuid.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "core/paged_list.h"
#include "core/tavrilo_api.h"
#include "domain/cart_controller.h"
#include "domain/cart_line_card.h"
#include "domain/menu_bundle.h"
#include "domain/order_lines.h"
#include "features/auth/auth_service.h"
#include "features/auth/session.h"
#include "features/holds/changed_elsewhere.h"
#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QLoggingCategory>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcWaiter, "tavrilo.waiter")

QString plural(std::int64_t count, const QString &one, const QString &many) {
    // Only exactly 1 takes the singular, so zero reads "0 items".
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

// Order 42 becomes "order-42". Rows carry this text and listed() builds it again to find the
// order, so both must come from here.
QString tableKey(std::int64_t id) { return u"order-"_s + QString::number(id); }

// A step the buttons start without waiting: a failure that is no service's refusal is not lost.
QCoro::Task<> heard(QCoro::Task<> step, const char *what) {
    // Nobody awaits the task this runs in, so a failure that got past here would reach no one. The
    // log is its last stop.
    try {
        co_await std::move(step);
    } catch (const std::exception &failure) {
        qCWarning(lcWaiter) << what << "failed:" << failure.what();
    } catch (...) {
        qCWarning(lcWaiter) << what << "failed";
    }
}

} // namespace

QString waiter_text::sent(const QString &number) {
    // An answer may carry no number. The notice then leaves the order out instead of showing a gap
    // in the sentence.
    if (number.isEmpty()) return u"Sent to the counter."_s;
    return u"Sent to the counter — order "_s + number +
           u". Add anything else and send again; the kitchen is only told what is new."_s;
}

QString waiter_text::cartSummary(std::int64_t items, int lines) {
    // Five pieces on two lines read "5 on 2 lines"; the first figure counts pieces, the second the
    // cart's entries.
    return QString::number(items) + u" on "_s + plural(lines, u"line"_s, u"lines"_s);
}

QString waiter_text::itemCount(int items) { return plural(items, u"item"_s, u"items"_s); }

QString waiter_text::leftOut(int skipped) {
    return plural(skipped, u"item"_s, u"items"_s) +
           u" are no longer on the menu and could not be recalled. Tell the counter before anything else is "
           u"added to this table."_s;
}

QString waiter_text::billPrinted(const QString &table) { return u"Bill printed — Table "_s + table + u'.'; }

QVariant WaiterTablesModel::data(const QModelIndex &index, int role) const {
    // A null row means the index points at nothing in the list; the view gets an empty value for
    // it.
    const WaiterTableRow *row = rowAt(index);
    if (!row) return {};
    switch (role) {
    case keyRole:
        return row->key;
    case titleRole:
        return row->title;
    case subtitleRole:
        return row->subtitle;
    default:
        return {};
    }
}

QHash<int, QByteArray> WaiterTablesModel::roleNames() const {
    // QML delegates bind to these names, so renaming one here breaks the sheet's rows without a
    // compile error.
    return {{keyRole, "key"}, {titleRole, "title"}, {subtitleRole, "subtitle"}};
}

WaiterScreenController::WaiterScreenController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    Registry *r = registry();
    // With no registry nothing is connected, and the getters below answer with their own defaults
    // instead of failing.
    if (!r) return;
    // The properties that can change share one notify signal, so a change in the cart, link, menu
    // or printers makes the bindings reread them together.
    const auto changed = [this] { emit stateChanged(); };
    connect(&r->read(cartProvider), &CartController::stateChanged, this, changed);
    connect(&r->read(linkProvider), &LinkMonitor::onlineChanged, this, changed);
    connect(&r->read(menuProvider), &MenuHolder::changed, this, [this] {
        // The sentence is worked out before the signal goes out; the other way round, bindings
        // would reread menuError while it still held the previous text.
        followMenu();
        emit stateChanged();
    });
    // The menu may have failed before this screen connected, and that failure sends no further
    // signal.
    followMenu();
    connect(&r->read(localPrintersProvider), &LocalPrinters::printersChanged, this, changed);
    // Once the screen stands: the cart is a table's order from here on.
    QTimer::singleShot(0, this, [this] {
        // The registry is asked for again because it may have been torn down between construction
        // and this turn of the event loop. If the screen itself is gone, the timer does not fire,
        // as the screen is its context object.
        if (Registry *live = registry()) live->read(cartProvider).setOrderType(u"dine_in"_s);
    });
}

Registry *WaiterScreenController::registry() const {
    // Gone and torn down both read as null. Callers must ask again after each wait, as a pointer
    // fetched earlier may no longer hold.
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

void WaiterScreenController::publish(State next) {
    // The whole state is replaced, so `next` has to start from the present m_state. A copy made
    // before a wait would undo what another step published meanwhile, such as loadingTables
    // changing during a send.
    m_state = std::move(next);
    emit stateChanged();
}

std::optional<std::int64_t> WaiterScreenController::branchId() const {
    Registry *r = registry();
    if (!r) return std::nullopt;
    const std::optional<Session> &session = r->read(sessionProvider);
    // No session and a session without a branch both come out as no value; place() answers either
    // with the same message.
    return session ? session->branchId : std::nullopt;
}

QVariant WaiterScreenController::passBranchId() const {
    const std::optional<std::int64_t> branch = branchId();
    return branch ? QVariant(json_values::idText(*branch)) : QVariant();
}

QString WaiterScreenController::sentNotice() const {
    // Whether a number is present decides if there is a notice, not whether its text is empty: an
    // answer with an empty number still gets the short sentence.
    return m_state.sentNumber ? waiter_text::sent(*m_state.sentNumber) : QString();
}

bool WaiterScreenController::offline() const {
    Registry *r = registry();
    // Without a registry this reads false. canSend() stays off all the same, because cartEmpty()
    // then reads true.
    return r && !r->read(linkProvider).online();
}

bool WaiterScreenController::cartEmpty() const {
    Registry *r = registry();
    return !r || r->read(cartProvider).cart().isEmpty();
}

QString WaiterScreenController::cartSummary() const {
    Registry *r = registry();
    if (!r) return {};
    const Cart &cart = r->read(cartProvider).cart();
    if (cart.isEmpty()) return u"Nothing on the order yet"_s;
    return waiter_text::cartSummary(cart.itemCount(), int(cart.lines.size()));
}

QVariantList WaiterScreenController::cartLines() const {
    Registry *r = registry();
    if (!r) return {};
    const std::shared_ptr<const Menu> menu = r->read(menuProvider).value();
    // The fallback symbol serves until a menu is loaded; cartTotal() uses the same one, so lines
    // and total agree.
    const QString symbol = menu ? menu->currencySymbol : u"Rs"_s;
    QVariantList rows;
    for (const auto &line : r->read(cartProvider).cart().lines) {
        const CartLineCard card = CartLineCard::of(line, symbol);
        QStringList details;
        for (const LineDetail &detail : card.details)
            details.append(detail.text);
        rows.append(
            QVariantMap{{u"key"_s, card.key},
                        {u"text"_s, QString::number(card.quantity) + u" × "_s + card.title},
                        {u"detail"_s, details.join(u" · "_s)},
                        {u"amount"_s, showsPrices() ? Money::format(card.subtotal, symbol) : QString()}});
    }
    return rows;
}

QString WaiterScreenController::cartTotal() const {
    Registry *r = registry();
    if (!r || cartEmpty() || !showsPrices()) return {};
    const std::shared_ptr<const Menu> menu = r->read(menuProvider).value();
    std::vector<double> amounts;
    for (const auto &line : r->read(cartProvider).cart().lines)
        amounts.push_back(line.subtotal());
    return Money::format(Money::sum(amounts), menu ? menu->currencySymbol : u"Rs"_s);
}

QString WaiterScreenController::sendLabel() const {
    // Sending comes first, so a bound order's label also gives way to the progress text while its
    // lines are on their way.
    if (m_state.sending) return u"Sending…"_s;
    if (m_state.open) return u"Add to order "_s + m_state.open->number;
    return u"Send to the counter"_s;
}

// A missing table or branch does not switch the button off. place() checks those and answers with
// a message that tells the waiter what is wanted.
bool WaiterScreenController::canSend() const { return !offline() && !cartEmpty() && !m_state.sending; }

bool WaiterScreenController::canOpenTables() const { return !offline() && !m_state.loadingTables; }

QString WaiterScreenController::menuView() const {
    Registry *r = registry();
    if (!r) return u"loading"_s;
    switch (r->read(menuProvider).status()) {
    case LoadStatus::value:
        return u"loaded"_s;
    case LoadStatus::failure:
        return u"failed"_s;
    case LoadStatus::loading:
        // Loading leaves the switch and shares the last return, which is also the answer without a
        // registry.
        break;
    }
    return u"loading"_s;
}

QString WaiterScreenController::menuError() const {
    Registry *r = registry();
    // m_menuError is not wiped when a later load succeeds, so the status check is what keeps an
    // old sentence off the screen.
    return r && r->read(menuProvider).status() == LoadStatus::failure ? m_menuError : QString();
}

void WaiterScreenController::followMenu() {
    Registry *r = registry();
    if (!r) return;
    const MenuHolder &menu = r->read(menuProvider);
    // Worked out (and logged) once per failure, not on every read.
    if (menu.status() != LoadStatus::failure || menu.failure() == m_menuFailure) return;
    // Exception pointers compare by the object they hold, so a retry that fails with a new
    // exception is worked out and logged again, even if its text is the same.
    m_menuFailure = menu.failure();
    // The general sentence is set first and stays for failures that are no ApiFailure; their
    // details go to the log only.
    m_menuError = waiter_text::menuUnloaded;
    try {
        // Rethrowing is how the type inside an exception pointer is reached. A null one must not
        // be rethrown, hence the check.
        if (m_menuFailure) std::rethrow_exception(m_menuFailure);
    } catch (const ApiFailure &failure) {
        m_menuError = failureSentence(failure, waiter_text::menuUnloaded, {.doing = "loading the menu"});
    } catch (const std::exception &failure) {
        qCWarning(lcWaiter) << "the menu did not load:" << failure.what();
    } catch (...) {
        qCWarning(lcWaiter) << "the menu did not load";
    }
}

bool WaiterScreenController::showsPrices() const {
    Registry *r = registry();
    const std::shared_ptr<const Menu> menu = r ? r->read(menuProvider).value() : nullptr;
    // Until a menu is there to say otherwise, prices are shown.
    return !menu || menu->showsPrices();
}

bool WaiterScreenController::printsBills() const {
    Registry *r = registry();
    if (!r) return false;
    for (const LocalPrinter &printer : r->read(localPrintersProvider).printers())
        if (printer.role == PrinterRole::receipt && printer.isComplete()) return true;
    return false;
}

void WaiterScreenController::setTable(const QString &text) {
    if (m_state.open) return;
    // Typed "t4" is kept as "T4". Text that comes to the same capitals publishes nothing, so a
    // field bound both ways does not keep setting itself off. Spaces stay here and are trimmed in
    // place().
    const QString upper = text.toUpper();
    if (upper == m_state.table) return;
    State next = m_state;
    next.table = upper;
    publish(std::move(next));
}

void WaiterScreenController::send() {
    if (!registry() || m_state.sending) return;
    // place() runs at once as far as its first wait, so `sending` is already set when this returns
    // and a second tap stops at the check above.
    auto started = heard(place(), "sending the order");
}

QCoro::Task<> WaiterScreenController::place() {
    // Turns null when the screen is destroyed. After a wait it has to be tested before any member
    // is touched.
    QPointer self(this);
    Registry *r = registry();
    if (!r || m_state.sending) co_return;
    CartController &cart = r->read(cartProvider);
    if (cart.cart().isEmpty()) co_return;
    const std::optional<std::int64_t> branch = branchId();
    State next = m_state;
    if (!branch) {
        next.message = waiter_text::noOutlet;
        publish(std::move(next));
        co_return;
    }
    // Trimmed before the check, so a field of spaces counts as no table. Both refusals return with
    // the cart untouched and `sending` still off.
    const QString table = m_state.table.trimmed();
    if (table.isEmpty()) {
        next.message = waiter_text::noTable;
        publish(std::move(next));
        co_return;
    }
    // Published before the first wait, since this flag is what keeps a second send out while the
    // answer is due.
    next.sending = true;
    next.message.reset();
    next.sentNumber.reset();
    publish(std::move(next));

    // A copy, because the screen's own binding can change while the answer is awaited; the
    // request, its version and the read back must all speak of one order.
    const std::optional<WaiterOpenOrder> open = m_state.open;
    // Kept in a member so that a first send whose answer was lost goes again under the same key.
    // It is dropped on binding, on clear() and on recall().
    if (!open && m_pendingUuid.isEmpty()) m_pendingUuid = newUuid();
    // Besides giving the lines to send, this pointer serves later to tell whether the cart was
    // changed during the wait.
    const std::shared_ptr<const Cart> sent = cart.snapshot();
    TavriloApi &api = r->read(apiProvider);
    std::optional<WaiterSent> answer;
    std::optional<QString> failed;
    // The order as another till left it, when the send was turned away for that.
    std::optional<ChangedElsewhere> changedOrder;
    // Turned away as changed, the send did not go: a failure after that is no send of unknown outcome.
    bool refusedAsChanged = false;
    try {
        if (open) {
            Json body = waiter_orders::linesBody(*sent, *branch);
            // Every line goes: sent from a copy older than the order's, it would take what another
            // till added back off. The service turns it away when the order moved on.
            if (const std::optional<QString> version = linesVersionOf(open->order))
                body["expected_lines_version"] = version->toStdString();
            std::optional<ApiFailure> turnedAway;
            try {
                auto posting = waiter_orders::addLines(api, open->id, body);
                answer = co_await posting;
            } catch (const ApiFailure &failure) {
                // Other refusals pass on to the outer handlers; only this one has a way to be
                // settled by reading the order back.
                if (failure.kind != ApiFailureKind::orderChanged) throw;
                turnedAway.emplace(failure);
            }
            // A coroutine cannot wait inside a handler: the read back runs after it.
            if (turnedAway) {
                // Holds the order as the screen last had it plus the lists of unanswered sends, so
                // that the waiter's own lost send is not taken for another till's change.
                order_readback::Known known{.items = open->order.value("items", Json::array()),
                                            .version = order_readback::versionOf(open->order)};
                for (const Json &items : m_unanswered)
                    known.sends.push_back({.items = items});
                refusedAsChanged = true;
                auto again = waiter_orders::afterAChange(api, open->id, body, std::move(known), *turnedAway);
                answer = co_await again;
            }
        } else {
            Json body = waiter_orders::newOrderBody(*sent, *branch, table, m_pendingUuid);
            auto posting = waiter_orders::placeOrder(api, body);
            answer = co_await posting;
            // Say a first attempt carried 2 teas and its answer was lost, and a third tea was rung
            // since. The same key brings back the order with 2, short of the 3 in `body`, so the
            // lines are posted after it.
            if (answer->id && !waiter_orders::holdsEvery(answer->data, body)) {
                // The service answered the key with the order an earlier, lost attempt placed:
                // bind to it, then send what was rung since as its lines.
                if (!self || !registry()) co_return;
                // Binding comes before the second call: if that fails, the next send already adds
                // to this order. `sending` is still true in m_state, so the button stays off
                // meanwhile.
                publish(boundTo(m_state, *answer, table));
                auto adding =
                    waiter_orders::addLines(api, *answer->id, waiter_orders::linesBody(*sent, *branch));
                answer = co_await adding;
            }
        }
    } catch (const ChangedElsewhere &changed) {
        changedOrder.emplace(changed);
    } catch (const ApiFailure &failure) {
        // Only sends to an already bound order are noted here; a first send is covered by its key.
        if (open && failure.mayFallBackOffline() && !refusedAsChanged)
            m_unanswered.push_back(sent->toPayload(*branch).value("items", Json::array()));
        failed = failureSentence(failure, unexpectedFailureSentence,
                                 {.doing = "sending an order", .unknownOutcome = waiter_text::notSent});
    } catch (...) {
        // Without this reset the send button would stay off for the life of the screen. The
        // failure then goes on to whoever awaits the step.
        if (self) {
            State after = m_state;
            after.sending = false;
            publish(std::move(after));
        }
        throw;
    }
    if (!self || !registry()) co_return;
    // Read afresh, not taken from `next`, as the state may have moved on during the wait.
    State after = m_state;
    after.sending = false;
    if (changedOrder) {
        // Nothing went: the cart takes in the order as it is now, this waiter's new lines on top,
        // and the next send goes against its version.
        const WaiterSent now = WaiterSent::fromAnswer(Json{{"data", changedOrder->order}});
        // The merge goes ahead only on the very cart that was sent. If it was changed during the
        // wait, it is left alone and the message asks for the table to be opened again.
        if (cart.snapshot() == sent && now.id)
            after.message =
                takeInTheChange(cart, *changedOrder, registry()->read(menuProvider).value(), SendAgain::send);
        else
            after.message = waiter_text::changedElsewhere;
        if (now.id) after = boundTo(std::move(after), now, table);
    } else if (failed) {
        after.message = failed;
    } else {
        // The cart keeps its lines, as the next send posts the whole list. An answer without an id
        // leaves the screen unbound and the key in place, so a repeat still goes under that key.
        after.sentNumber = answer->number;
        if (answer->id) after = boundTo(std::move(after), *answer, table);
    }
    publish(std::move(after));
}

// Besides returning the new state this clears the key and the unanswered lists, so the result must
// be published. `answer.id` is read unchecked; callers test it first.
WaiterScreenController::State WaiterScreenController::boundTo(State next, const WaiterSent &answer,
                                                              const QString &typed) {
    // The order's own table: a send answered with an order placed earlier keeps the table it has.
    QString table = waiter_orders::textOf(answer.data.value("table_number", Json())).trimmed();
    // With "5" typed, an answer naming table 7 binds to "7", and one naming none keeps "5".
    if (table.isEmpty()) table = typed;
    next.open = WaiterOpenOrder{.id = *answer.id,
                                .number = answer.number,
                                .table = table,
                                .itemCount = answer.itemCount,
                                .order = answer.data};
    next.table = table;
    // Bound: the order is the service's now, and a new table gets a new key.
    m_pendingUuid.clear();
    m_unanswered.clear();
    return next;
}

void WaiterScreenController::clear() {
    Registry *r = registry();
    if (!r) return;
    CartController &cart = r->read(cartProvider);
    cart.clear();
    cart.setOrderType(u"dine_in"_s);
    // From here the service sees the next first send as a new order, even if an earlier one
    // without an answer did arrive.
    m_pendingUuid.clear();
    m_unanswered.clear();
    State next = m_state;
    next.table.clear();
    next.open.reset();
    next.sentNumber.reset();
    publish(std::move(next));
}

void WaiterScreenController::openTables() {
    if (!registry() || m_state.loadingTables) return;
    auto started = heard(loadTables(), "reading the open tables");
}

QCoro::Task<> WaiterScreenController::loadTables() {
    QPointer self(this);
    Registry *r = registry();
    // Without a branch nothing is asked and no message is set.
    if (!r || m_state.loadingTables || !branchId()) co_return;
    State next = m_state;
    next.loadingTables = true;
    next.message.reset();
    publish(std::move(next));

    std::vector<WaiterOpenOrder> orders;
    std::optional<QString> failed;
    try {
        auto asking = waiter_orders::openTables(r->read(apiProvider));
        orders = co_await asking;
    } catch (const ApiFailure &failure) {
        failed = failureSentence(failure, unexpectedFailureSentence, {.doing = "reading the open tables"});
    } catch (const PagedListError &) {
        failed = failureSentence(std::current_exception(), unexpectedFailureSentence,
                                 {.doing = "reading the open tables"});
    } catch (...) {
        if (self) {
            State after = m_state;
            after.loadingTables = false;
            publish(std::move(after));
        }
        throw;
    }
    if (!self || !registry()) co_return;
    State after = m_state;
    after.loadingTables = false;
    // A failed read keeps the earlier list and rows, and tablesReady is not emitted.
    if (failed) {
        after.message = failed;
        publish(std::move(after));
        co_return;
    }
    // List and rows are replaced in the same pass: a row carries only its key, and listed() must
    // find the order behind it.
    m_listed = std::move(orders);
    std::vector<WaiterTableRow> rows;
    for (const WaiterOpenOrder &order : m_listed) {
        // An order numbered "A12" with 3 entries reads "A12  ·  3 items"; without a number only
        // the count is left.
        QStringList parts;
        if (!order.number.isEmpty()) parts.append(order.number);
        parts.append(waiter_text::itemCount(order.itemCount));
        rows.push_back({.key = tableKey(order.id),
                        .title = order.table.isEmpty() ? u"No table number"_s : u"Table "_s + order.table,
                        .subtitle = parts.join(u"  ·  "_s)});
    }
    m_tables.replace(std::move(rows));
    publish(std::move(after));
    // Comes after the rows are in and loadingTables is off, so a sheet opening on it finds both
    // settled.
    emit tablesReady();
}

const WaiterOpenOrder *WaiterScreenController::listed(const QString &key) const {
    // The pointer leads into m_listed and is good only until the next read replaces that list;
    // callers copy what they need before any wait.
    for (const WaiterOpenOrder &order : m_listed)
        if (tableKey(order.id) == key) return &order;
    return nullptr;
}

void WaiterScreenController::recall(const QString &key) {
    Registry *r = registry();
    const WaiterOpenOrder *order = listed(key);
    if (!r || !order) return;
    const std::shared_ptr<const Menu> menu = r->read(menuProvider).value();
    // The held lines are matched against the menu, so without one the tap does nothing and the
    // cart stays as it was.
    if (!menu) return;
    const WaiterOpenOrder chosen = *order;
    const RecallCounts counts = r->read(cartProvider).loadHeld(chosen.order, menu);
    // Key and unanswered lists belong to the table worked on before; kept, they would be counted
    // towards the one now opened.
    m_pendingUuid.clear();
    m_unanswered.clear();
    State next = m_state;
    // The listed copy brings the lines version along, which the next send is checked against.
    next.open = chosen;
    // Opening a table sends nothing; the send button names the order it adds to.
    next.sentNumber.reset();
    next.table = chosen.table;
    // Leaving nothing out also wipes an older message, which would otherwise seem to be about this
    // table.
    next.message = counts.leftOut > 0 ? std::optional(waiter_text::leftOut(counts.leftOut)) : std::nullopt;
    publish(std::move(next));
}

void WaiterScreenController::printBill(const QString &key) {
    const WaiterOpenOrder *order = listed(key);
    if (!registry() || !order) return;
    // Id and table go by value, as the list may be read again while the printer works.
    auto started = printing(order->id, order->table);
}

QCoro::Task<> WaiterScreenController::printing(std::int64_t orderId, QString table) {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    // Taken before the wait and compared after it. Closing the sheet moves m_sheets on, so the
    // notice is dropped although the print itself is not stopped.
    const LatestAnswer::Ticket sheet = m_sheets.current();
    // The service the print started on stays while it runs, whatever the printer list does.
    const std::shared_ptr<PrintService> service = r->read(printServiceProvider).service();
    auto printingBill = service->printBill(orderId);
    const PrintOutcome outcome = co_await printingBill;
    if (!self || !registry() || !m_sheets.isLatest(sheet)) co_return;
    NoticeMessenger &notices = registry()->read(noticeMessengerProvider);
    if (outcome.ok)
        notices.showNotice(waiter_text::billPrinted(table), NoticeTone::success);
    else
        notices.showNotice(outcome.sentence(), NoticeTone::danger);
}

void WaiterScreenController::retryMenu() {
    // No result is awaited here; it arrives through the menu's changed signal, which the
    // constructor connected.
    if (Registry *r = registry()) refreshMenu(*r);
}

void WaiterScreenController::signOut() {
    if (!registry() || m_signingOut) return;
    auto started = signingOutTask();
}

QCoro::Task<> WaiterScreenController::signingOutTask() {
    QPointer self(this);
    // Held weakly under its own name, hiding the method registry(), so the code after the wait can
    // tell whether the registry it began with still stands.
    QPointer<Registry> registry = m_registry;
    m_signingOut = true;
    emit stateChanged();
    bool done = false;
    try {
        // Tells the service when it can be reached and forgets the session on this device either
        // way; the remembered offline sign-in stays for the next waiter.
        auto ending = registry->read(authServiceProvider).signOut();
        co_await ending;
        // Reached only when the sign-out ran to its end. Otherwise the button comes back, the cart
        // keeps its lines and signedOut is not emitted.
        done = true;
    } catch (const std::exception &failure) {
        qCWarning(lcWaiter) << "signing out did not finish:" << failure.what();
    }
    if (!self) co_return;
    m_signingOut = false;
    emit stateChanged();
    if (!done || !registry || registry->isTornDown()) co_return;
    // The cart is shared by the whole app and outlives this screen, so it is emptied before the
    // signal brings up sign-in; the next waiter would otherwise find these lines.
    registry->read(cartProvider).clear();
    emit signedOut();
}
