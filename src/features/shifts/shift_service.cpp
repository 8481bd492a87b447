#include "features/shifts/shift_service.h"

#include "core/bounded_json.h"
#include "core/client_uuid.h"
#include "core/date_time.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/money.h"
#include "features/shifts/cash_json.h"
#include "features/shifts/held_drawer_money.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

const QString kOpen = u"open"_s;
const QString kClosed = u"closed"_s;

struct Label {
    const char *key;
    const char *label;
};

// The rows of the declaration, in the order they are listed.
constexpr std::array<Label, 5> kMethods{{{"cash", "Cash"},
                                         {"card", "Card"},
                                         {"wallet", "Wallet"},
                                         {"bank", "Bank transfer"},
                                         {"credit", "Credit"}}};
constexpr std::array<Label, 4> kSources{{{"manual", "Manual discount"},
                                         {"promo", "Promo code"},
                                         {"campaign", "Campaign"},
                                         {"foc", "Free of charge"}}};

std::string utf8(const QString &text) { return text.toStdString(); }

std::string isoUtc(const StoredDateTime &time) { return utf8(toIsoUtcText(time.instant())); }

Json textOrNull(const std::optional<QString> &text) { return text ? Json(utf8(*text)) : Json(nullptr); }

// A JSON object from stored text; none when the text is not JSON or holds anything else.
std::optional<Json> objectFromText(const QString &text) {
    Json value = bounded_json::parse(utf8(text));
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// Rows of one breakdown ("by_payment_method", "by_discount_source"), all present from the start.
template <std::size_t N> Json zeroRows(const std::array<Label, N> &labels, const char *keyName) {
    Json rows = Json::array();
    for (const Label &l : labels)
        rows.push_back(Json{{keyName, l.key}, {"label", l.label}, {"count", 0}, {"amount", 0.0}});
    return rows;
}

// Counts one more use of `key` with `amount`; a key that has no row is left out.
void addTo(Json &rows, const char *keyName, const std::string &key, double amount) {
    for (Json &row : rows) {
        if (row[keyName].get_ref<const std::string &>() != key) continue;
        row["count"] = row["count"].get<std::int64_t>() + 1;
        row["amount"] = Money::round(row["amount"].get<double>() + amount);
        return;
    }
}

} // namespace

ShiftService::ShiftService(TavriloApi &api, OfflineStore &store, const DeviceClock &clock)
    : m_api(api), m_store(store), m_clock(clock) {}

// ---- drawers ------------------------------------------------------------------------------------

QCoro::Task<std::optional<LocalShift>> ShiftService::current(std::int64_t terminalId) {
    auto reading = m_store.openShift(terminalId);
    co_return co_await reading;
}

QCoro::Task<LocalShift> ShiftService::open(std::int64_t branchId, std::optional<QString> openedBy,
                                           std::int64_t terminalId, QString terminalName,
                                           double openingFloat) {
    const auto alive = m_lifetime.token();
    auto finding = m_store.openShift(terminalId);
    std::optional<LocalShift> existing = co_await finding;
    alive.check();
    if (existing) co_return *existing;

    auto reconciling = reconcile(branchId, terminalId, terminalName);
    std::optional<LocalShift> service = co_await reconciling;
    alive.check();
    if (service) co_return *service;

    const QString uuid = newUuid();
    LocalShiftsCompanion row = LocalShiftsCompanion::insert(uuid, branchId, terminalId, m_clock.now());
    row.terminalName = terminalName;
    row.openedBy = openedBy;
    row.openingFloat = Money::round(openingFloat);
    row.openSynced = false;
    auto inserting = insertOpen(row);
    co_await inserting;
    alive.check();

    // In turn: an older drawer of this till still to go keeps this one held on the till, selling
    // as a drawer opened offline does.
    auto pushing = pushOpenInTurn(uuid);
    co_await pushing;
    alive.check();
    auto rereading = storedRow(uuid);
    co_return co_await rereading;
}

QCoro::Task<std::optional<LocalShift>> ShiftService::reconcile(std::int64_t branchId, std::int64_t terminalId,
                                                               QString terminalName) {
    const auto alive = m_lifetime.token();
    // Two reconciles at once would both see no drawer on the till and both take over the service's:
    // a later caller waits for the one already asking.
    Reconciling reconciling;
    if (const auto running = m_reconciling.find(terminalId); running != m_reconciling.end()) {
        reconciling = running->second;
    } else {
        m_reconciling.emplace(terminalId, reconciling);
        auto settling = settleReconcile(reconciling, branchId, terminalId, std::move(terminalName));
    }
    std::optional<LocalShift> result = co_await reconciling;
    alive.check();
    co_return result;
}

QCoro::Task<> ShiftService::settleReconcile(Reconciling done, std::int64_t branchId, std::int64_t terminalId,
                                            QString terminalName) {
    const auto alive = m_lifetime.token();
    std::optional<std::optional<LocalShift>> result;
    std::exception_ptr failure;
    try {
        auto matching = reconcileNow(branchId, terminalId, std::move(terminalName));
        result.emplace(co_await matching);
    } catch (...) {
        failure = std::current_exception();
    }
    // Before the waiters resume: one of them may start the next reconcile at once.
    if (alive.isAlive()) m_reconciling.erase(terminalId);
    if (failure)
        done.fail(failure);
    else
        done.resolve(std::move(*result));
}

QCoro::Task<std::optional<LocalShift>>
ShiftService::reconcileNow(std::int64_t branchId, std::int64_t terminalId, QString terminalName) {
    const auto alive = m_lifetime.token();
    auto pushing = pushAll(terminalId);
    co_await pushing;
    alive.check();
    auto finding = m_store.openShift(terminalId);
    std::optional<LocalShift> local = co_await finding;
    alive.check();
    // The service cannot know a drawer whose opening it never got: keep it, its opening goes up
    // later. Closing it here would lose the drawer the till's sales name.
    if (local && !local->openSynced) co_return local;

    auto asking = currentOnService();
    const std::optional<Json> answer = co_await asking;
    alive.check();
    if (!answer) co_return local;
    // The cashier may have closed or opened a drawer while the service was asked. Its answer then
    // speaks of a drawer the till no longer has: acting on it would mark a close not yet sent as
    // needing none, or take over a second open drawer. The next reconcile settles it.
    auto rereading = m_store.openShift(terminalId);
    std::optional<LocalShift> stillOpen = co_await rereading;
    alive.check();
    const auto uuidOf = [](const std::optional<LocalShift> &row) {
        return row ? std::optional(row->clientUuid) : std::nullopt;
    };
    if (uuidOf(stillOpen) != uuidOf(local)) co_return stillOpen;

    const Json &shift = json_values::at(*answer, "shift");
    if (!shift.is_null() && !shift.is_object())
        throw std::runtime_error("the current drawer answer holds a \"shift\" that is not an object");
    if (shift.is_null()) {
        if (local) {
            auto abandoning = abandon(local->clientUuid);
            co_await abandoning;
            alive.check();
        }
        co_return std::nullopt;
    }

    const std::optional<std::int64_t> serviceId = json_values::wholeId(json_values::at(shift, "id"));
    // The service knows the drawer by the client uuid it was opened under; the till's sales must
    // name it by that one.
    const Json &givenUuid = json_values::at(shift, "client_uuid");
    const std::optional<QString> serviceUuid =
        givenUuid.is_string() && !givenUuid.get_ref<const std::string &>().empty()
            ? std::optional(QString::fromStdString(givenUuid.get<std::string>()))
            : std::nullopt;
    if (local) {
        const bool sameId = local->serverId && local->serverId == serviceId;
        if (sameId || serviceUuid == local->clientUuid) {
            LocalShiftsCompanion changes;
            bool changed = false;
            if (serviceId && local->serverId != serviceId) {
                changes.serverId = *serviceId;
                changed = true;
            }
            if (shift.contains("opening_float")) {
                const double serviceFloat = Money::round(cash_json::money(shift["opening_float"]));
                if (serviceFloat != Money::round(local->openingFloat)) {
                    changes.openingFloat = serviceFloat;
                    changed = true;
                }
            }
            if (!changed) co_return local;
            auto updating = m_store.updateShift(local->clientUuid, changes);
            co_await updating;
            alive.check();
            auto reading = m_store.shiftFor(local->clientUuid);
            std::optional<LocalShift> updated = co_await reading;
            alive.check();
            co_return updated ? updated : local;
        }
        auto abandoning = abandon(local->clientUuid);
        co_await abandoning;
        alive.check();
    }

    // Take over the service's drawer, unless a row of the till already holds it.
    const Json &openedAt = json_values::at(shift, "opened_at");
    std::optional<UtcTime> opened;
    if (openedAt.is_string()) opened = parseIsoToUtc(QString::fromStdString(openedAt.get<std::string>()));
    const Json &openedBy = json_values::at(shift, "opened_by");
    LocalShiftsCompanion row = LocalShiftsCompanion::insert(serviceUuid.value_or(newUuid()), branchId,
                                                            terminalId, opened.value_or(m_clock.now()));
    row.terminalName = terminalName;
    row.openedBy = openedBy.is_string() ? std::optional(QString::fromStdString(openedBy.get<std::string>()))
                                        : std::nullopt;
    row.openingFloat = Money::round(cash_json::money(json_values::at(shift, "opening_float")));
    row.serverId = serviceId;
    row.openSynced = true;
    auto adopting = m_store.adoptShift(std::move(row));
    co_return co_await adopting;
}

QCoro::Task<bool> ShiftService::pushOpen(QString clientUuid) {
    auto opening = sendOpening(std::move(clientUuid));
    co_return co_await opening == Opening::went;
}

QCoro::Task<ShiftService::Opening> ShiftService::sendOpening(QString clientUuid) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.shiftFor(clientUuid);
    const std::optional<LocalShift> row = co_await reading;
    alive.check();
    if (!row || row->openSynced) co_return Opening::went;

    Json body = Json::object();
    body["opening_float"] = row->openingFloat;
    body["opened_at"] = isoUtc(row->openedAt);
    body["client_uuid"] = utf8(clientUuid);
    auto posting = send(u"shifts/open"_s, body);
    const Sent sent = co_await posting;
    alive.check();
    if (!sent.data) {
        const bool unheard = sent.failed == ApiFailureKind::offline || sent.failed == ApiFailureKind::server;
        co_return unheard ? Opening::unheard : Opening::refused;
    }
    const std::optional<std::int64_t> serverId = json_values::wholeId(json_values::at(*sent.data, "id"));
    auto updating = m_store.updateShift(clientUuid, {.serverId = serverId, .openSynced = true});
    co_await updating;
    alive.check();
    co_return Opening::went;
}

QCoro::Task<bool> ShiftService::openMakingWay(LocalShift drawer, std::vector<LocalShift> waiting) {
    const auto alive = m_lifetime.token();
    auto opening = sendOpening(drawer.clientUuid);
    const Opening first = co_await opening;
    alive.check();
    if (first != Opening::refused) co_return first == Opening::went;

    // The service keeps one drawer of a till open: a younger drawer of this till opened there
    // ahead of this one has it refused for as long as it stays open. Once that one is counted its
    // close goes first, and this opening after it.
    auto asking = currentOnService();
    const std::optional<Json> answer = co_await asking;
    alive.check();
    if (!answer) co_return false;
    const Json &shift = json_values::at(*answer, "shift");
    if (!shift.is_object()) co_return false;
    const Json &givenUuid = json_values::at(shift, "client_uuid");
    const std::optional<std::int64_t> serviceId = json_values::wholeId(json_values::at(shift, "id"));
    const auto older = std::ranges::find(waiting, drawer.clientUuid, &LocalShift::clientUuid);
    if (older == waiting.end()) co_return false;
    const auto younger = std::find_if(std::next(older), waiting.end(), [&](const LocalShift &row) {
        if (givenUuid.is_string() && givenUuid.get_ref<const std::string &>() == utf8(row.clientUuid))
            return true;
        return serviceId && row.serverId == serviceId;
    });
    if (younger == waiting.end()) co_return false;
    auto rereading = m_store.shiftFor(younger->clientUuid);
    const std::optional<LocalShift> ahead = co_await rereading;
    alive.check();
    if (!ahead || ahead->status != kClosed || !ahead->countedCash || ahead->closeSynced) co_return false;
    auto closing = pushClose(ahead->clientUuid);
    const bool closed = co_await closing;
    alive.check();
    if (!closed) co_return false;
    auto again = sendOpening(drawer.clientUuid);
    co_return co_await again == Opening::went;
}

QCoro::Task<bool> ShiftService::pushOpenInTurn(QString clientUuid) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.shiftFor(clientUuid);
    const std::optional<LocalShift> row = co_await reading;
    alive.check();
    if (!row || row->openSynced) co_return true;
    auto pushing = pushInTurn(row->terminalId, clientUuid);
    const InTurn before = co_await pushing;
    alive.check();
    if (!before.all) co_return false;
    auto opening = pushOpen(std::move(clientUuid));
    co_return co_await opening;
}

QCoro::Task<bool> ShiftService::pushCloseInTurn(QString clientUuid) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.shiftFor(clientUuid);
    const std::optional<LocalShift> row = co_await reading;
    alive.check();
    if (!row || row->closeSynced) co_return true;
    auto pushing = pushInTurn(row->terminalId, clientUuid);
    const InTurn before = co_await pushing;
    alive.check();
    if (!before.all) co_return false;
    auto closing = pushClose(std::move(clientUuid));
    co_return co_await closing;
}

QCoro::Task<std::optional<std::int64_t>> ShiftService::openedId(QString clientUuid) {
    auto reading = m_store.shiftFor(std::move(clientUuid));
    const std::optional<LocalShift> row = co_await reading;
    if (!row || !row->openSynced) co_return std::nullopt;
    co_return row->serverId;
}

QCoro::Task<bool> ShiftService::pushClose(QString clientUuid) {
    const auto alive = m_lifetime.token();
    auto reading = m_store.shiftFor(clientUuid);
    std::optional<LocalShift> row = co_await reading;
    alive.check();
    if (!row || row->closeSynced || !row->countedCash) co_return true;
    if (!row->openSynced) {
        auto opening = pushOpen(clientUuid);
        const bool opened = co_await opening;
        alive.check();
        if (!opened) co_return false;
        auto rereading = storedRow(clientUuid);
        row = co_await rereading;
        alive.check();
    }

    // A close whose answer was lost may have gone through, and a drawer opened since would take
    // the count of this one: the close goes only while the service still has this drawer open.
    auto asking = openOnService(*row);
    const std::optional<bool> stillOpen = co_await asking;
    alive.check();
    if (!stillOpen) co_return false;
    if (!*stillOpen) {
        auto settling = closeNeedsNoSending(clientUuid);
        co_await settling;
        alive.check();
        co_return true;
    }
    // The service totals the drawer as it closes: what was paid out of it, put in or taken out
    // while the till was offline goes up first, and the close waits while any of it cannot.
    HeldDrawerMoney held(m_api, m_store);
    auto sendingHeld = held.sendFor(clientUuid);
    const bool heldUp = co_await sendingHeld;
    alive.check();
    if (!heldUp) co_return false;

    Json body = Json::object();
    body["counted_cash"] = *row->countedCash;
    body["closed_at"] = row->closedAt ? Json(isoUtc(*row->closedAt)) : Json(nullptr);
    // Names the drawer, so that a close sent late cannot close a newer drawer on the service.
    body["client_uuid"] = utf8(clientUuid);
    if (row->serverId) body["shift_id"] = *row->serverId;
    Json answer;
    std::optional<ApiFailureKind> failed;
    try {
        auto posting = m_api.postObject(u"shifts/close"_s, std::move(body));
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        failed = failure.kind;
    }
    alive.check();
    if (failed) {
        // Refused: a close the service took before (its answer lost on the way) is refused as
        // already done. The drawer no longer open there says so, whatever the words.
        if (*failed == ApiFailureKind::offline || *failed == ApiFailureKind::server) co_return false;
        auto checking = openOnService(*row);
        const std::optional<bool> openAfter = co_await checking;
        alive.check();
        if (openAfter != false) co_return false;
        auto settling = closeNeedsNoSending(clientUuid);
        co_await settling;
        alive.check();
        co_return true;
    }
    LocalShiftsCompanion values{.closeSynced = true};
    if (const Json &totals = json_values::at(json_values::at(answer, "data"), "totals"); totals.is_object())
        values.totals = QString::fromStdString(totals.dump());
    auto updating = m_store.updateShift(clientUuid, values);
    co_await updating;
    alive.check();
    co_return true;
}

QCoro::Task<std::optional<Json>> ShiftService::currentOnService() {
    const auto alive = m_lifetime.token();
    Json answer;
    try {
        auto asking = m_api.getObject(u"shifts/current"_s);
        answer = co_await asking;
    } catch (const ApiFailure &) {
        alive.check();
        co_return std::nullopt;
    }
    alive.check();
    co_return answer;
}

QCoro::Task<std::optional<bool>> ShiftService::openOnService(LocalShift drawer) {
    const auto alive = m_lifetime.token();
    auto asking = currentOnService();
    const std::optional<Json> answer = co_await asking;
    alive.check();
    if (!answer) co_return std::nullopt;
    const Json &shift = json_values::at(*answer, "shift");
    if (shift.is_null()) co_return false;
    if (!shift.is_object()) co_return std::nullopt;
    const std::optional<std::int64_t> serviceId = json_values::wholeId(json_values::at(shift, "id"));
    const Json &givenUuid = json_values::at(shift, "client_uuid");
    const bool uuidGiven = givenUuid.is_string() && !givenUuid.get_ref<const std::string &>().empty();
    if (uuidGiven && givenUuid.get_ref<const std::string &>() == utf8(drawer.clientUuid)) co_return true;
    if (serviceId && drawer.serverId) co_return serviceId == drawer.serverId;
    // Nothing to tell the two apart by: the close goes, naming its drawer.
    co_return !uuidGiven;
}

QCoro::Task<> ShiftService::closeNeedsNoSending(QString clientUuid) {
    auto updating = m_store.updateShift(clientUuid, {.closeSynced = true});
    co_await updating;
}

QCoro::Task<int> ShiftService::pushAll(std::int64_t terminalId) {
    auto pushing = pushInTurn(terminalId, std::nullopt);
    const InTurn pushed = co_await pushing;
    co_return pushed.went;
}

QCoro::Task<ShiftService::InTurn> ShiftService::pushInTurn(std::int64_t terminalId,
                                                           std::optional<QString> upTo) {
    const auto alive = m_lifetime.token();
    auto listing = m_store.shiftsToSync(terminalId);
    const std::vector<LocalShift> rows = co_await listing;
    alive.check();
    // The service keeps one drawer of a till open at a time: a younger drawer opened there before
    // an older one is closed would have every later opening and close of the older one refused.
    // So the first that does not go stops the rest.
    InTurn pushed;
    for (const LocalShift &row : rows) {
        if (upTo && row.clientUuid == *upTo) break;
        if (!row.openSynced) {
            auto opening = openMakingWay(row, rows);
            const bool opened = co_await opening;
            alive.check();
            if (!opened) co_return InTurn{.went = pushed.went, .all = false};
            ++pushed.went;
        }
        if (row.status == kClosed) {
            auto closing = pushClose(row.clientUuid);
            const bool closed = co_await closing;
            alive.check();
            if (!closed) co_return InTurn{.went = pushed.went, .all = false};
            ++pushed.went;
        }
    }
    co_return pushed;
}

QCoro::Task<ShiftClose> ShiftService::close(LocalShift shift, double countedCash,
                                            std::optional<QString> closedBy, bool movementLines) {
    const auto alive = m_lifetime.token();
    auto building = declarationFor(shift, countedCash, movementLines);
    Json declaration = co_await building;
    alive.check();
    if (closedBy) declaration["closed_by"] = utf8(*closedBy);

    auto updating =
        m_store.updateShift(shift.clientUuid, {.closedAt = StoredDateTime(m_clock.now()),
                                               .countedCash = Money::round(countedCash),
                                               .status = kClosed,
                                               .totals = QString::fromStdString(declaration.dump())});
    co_await updating;
    alive.check();
    auto pushing = pushCloseInTurn(shift.clientUuid);
    co_await pushing;
    alive.check();

    ShiftClose closed;
    auto rereading = storedRow(shift.clientUuid);
    closed.shift = co_await rereading;
    alive.check();
    // The service's totals when the close went up with them, else the declaration stored above.
    if (closed.shift.totals && !closed.shift.totals->isEmpty())
        if (std::optional<Json> stored = objectFromText(*closed.shift.totals))
            declaration = std::move(*stored);
    closed.declaration = std::move(declaration);
    co_return closed;
}

// ---- declarations -------------------------------------------------------------------------------

QCoro::Task<Json> ShiftService::declarationFor(LocalShift shift, std::optional<double> countedCash,
                                               bool movementLines) {
    const auto alive = m_lifetime.token();
    // The five reads are independent: all are asked at once, so the database does them one after
    // the other without waiting, between each, for this thread to come round and ask the next.
    auto listingSales = m_store.drawerSaleFigures(shift.clientUuid);
    auto listingMovements = m_store.cashMovementsForShift(shift.clientUuid);
    auto listingRefunds = m_store.cashRefunds(shift.clientUuid);
    auto listingSpends = m_store.heldSpends();
    auto listingSuppliers = m_store.supplierCash(shift.clientUuid);
    const std::vector<DrawerSaleFigures> sales = co_await listingSales;
    const std::vector<OutboxCashMovement> movements = co_await listingMovements;
    const std::vector<std::pair<std::int64_t, double>> refunds = co_await listingRefunds;
    const std::vector<OutboxSpend> spends = co_await listingSpends;
    const std::vector<double> toSuppliers = co_await listingSuppliers;
    alive.check();

    Json byMethod = zeroRows(kMethods, "method");
    Json bySource = zeroRows(kSources, "source");
    std::int64_t orders = 0;
    double items = 0, discounts = 0, taxes = 0, totals = 0;
    std::set<std::int64_t> countedOrders;
    for (const DrawerSaleFigures &sale : sales) {
        ++orders;
        if (sale.serverOrderId) countedOrders.insert(*sale.serverOrderId);
        const Json &payments = sale.payments;
        if (payments.is_array())
            for (const Json &payment : payments)
                if (payment.is_object())
                    addTo(byMethod, "method", utf8(json_values::textForm(json_values::at(payment, "method"))),
                          cash_json::money(json_values::at(payment, "amount")));

        // Totals that cannot be read count as zero: the sale still counts as one of the drawer's.
        static const Json none = Json::object();
        const Json &quoted = sale.quotedTotals.is_object() ? sale.quotedTotals : none;
        const double discount = cash_json::money(json_values::at(quoted, "discount_amount"));
        if (const Json &source = json_values::at(quoted, "discount_source");
            source.is_string() && discount > 0)
            addTo(bySource, "source", source.get<std::string>(), discount);
        items += cash_json::money(json_values::at(quoted, "items_total"));
        discounts += discount;
        taxes += cash_json::money(json_values::at(quoted, "tax_amount"));
        totals += cash_json::money(json_values::at(quoted, "total"));
    }

    const double cashSales = byMethod[0]["amount"].get<double>();
    double cashIn = 0, cashOut = 0;
    Json lines = Json::array();
    for (const OutboxCashMovement &movement : movements) {
        if (movement.direction == u"in") cashIn += movement.amount;
        if (movement.direction == u"out") cashOut += movement.amount;
        QString label = movement.reasonName;
        if (movement.note && !movement.note->isEmpty()) label += u" · "_s + *movement.note;
        const double amount = Money::round(movement.amount);
        lines.push_back(Json{{"label", utf8(label)},
                             {"movement_no", ""},
                             {"direction", utf8(movement.direction)},
                             {"amount", movement.direction == u"in" ? amount : -amount}});
    }
    cashIn = Money::round(cashIn);
    cashOut = Money::round(cashOut);
    // Only the cash given back for the sales counted here: these figures know no other sale.
    double cashRefunds = 0;
    for (const auto &[orderId, amount] : refunds)
        if (countedOrders.contains(orderId)) cashRefunds += amount;
    cashRefunds = Money::round(cashRefunds);
    // Expenses paid out of this drawer and still held here: the service does not count them yet.
    double paidOut = 0;
    Json paidOutLines = Json::array();
    for (const OutboxSpend &spend : spends) {
        const std::optional<Json> payload = objectFromText(spend.payload);
        if (!payload) continue;
        const Json &drawer = json_values::at(*payload, "shift_client_uuid");
        const Json &pile = json_values::at(*payload, "paid_from");
        if (!drawer.is_string() || drawer.get_ref<const std::string &>() != utf8(shift.clientUuid) ||
            !pile.is_string() || pile.get_ref<const std::string &>() != "till")
            continue;
        const double amount = Money::round(spend.amount);
        paidOut += amount;
        paidOutLines.push_back(
            Json{{"label", spend.payee && !spend.payee->isEmpty() ? utf8(*spend.payee) : "Expense"},
                 {"expense_no", ""},
                 {"amount", amount}});
    }
    paidOut = Money::round(paidOut);
    double suppliers = 0;
    for (const double amount : toSuppliers)
        suppliers += amount;
    suppliers = Money::round(suppliers);
    const double expected =
        Money::round(cashSales + shift.openingFloat + cashIn - cashOut - cashRefunds - paidOut - suppliers);
    const std::optional<double> counted =
        countedCash ? std::optional(Money::round(*countedCash)) : shift.countedCash;

    Json figures = Json::object();
    figures["terminal"] = utf8(shift.terminalName);
    figures["opened_by"] = textOrNull(shift.openedBy);
    figures["opened_at"] = isoUtc(shift.openedAt);
    figures["closed_at"] = shift.closedAt ? Json(isoUtc(*shift.closedAt)) : Json(nullptr);
    figures["opening_float"] = Money::round(shift.openingFloat);
    figures["orders_count"] = orders;
    figures["gross_sales"] = Money::round(items);
    figures["discount_total"] = Money::round(discounts);
    figures["net_sales"] = Money::round(items - discounts);
    figures["tax_total"] = Money::round(taxes);
    figures["total_sales"] = Money::round(totals);
    figures["by_payment_method"] = std::move(byMethod);
    figures["by_discount_source"] = std::move(bySource);
    figures["cash_sales"] = cashSales;
    figures["cash_in_total"] = cashIn;
    figures["cash_out_total"] = cashOut;
    // What else left the drawer, each only when it did, as the service's figures name it.
    if (cashRefunds > 0) figures["cash_refunds"] = cashRefunds;
    if (paidOut > 0) figures["cash_paid_out"] = paidOut;
    if (suppliers > 0) figures["cash_to_suppliers"] = suppliers;
    if (movementLines && !lines.empty()) figures["cash_movement_lines"] = std::move(lines);
    if (!paidOutLines.empty()) figures["paid_out_lines"] = std::move(paidOutLines);
    figures["expected_cash"] = expected;
    figures["counted_cash"] = counted ? Json(*counted) : Json(nullptr);
    figures["cash_variance"] = counted ? Json(Money::round(*counted - expected)) : Json(nullptr);
    co_return figures;
}

QCoro::Task<Json> ShiftService::liveDeclarationFor(LocalShift shift, bool movementLines) {
    auto reading = liveDeclaration(std::move(shift), movementLines);
    co_return (co_await reading).figures;
}

QCoro::Task<ShiftService::LiveDeclaration> ShiftService::liveDeclaration(LocalShift shift,
                                                                         bool movementLines) {
    const auto alive = m_lifetime.token();
    if (shift.serverId) {
        Json answer;
        bool answered = true;
        try {
            auto asking = m_api.get(u"shifts/%1/declaration"_s.arg(*shift.serverId));
            answer = co_await asking;
        } catch (const ApiFailure &) {
            answered = false;
        }
        alive.check();
        if (answered) {
            Json figures = json_values::at(answer, "figures");
            if (figures.is_object()) co_return LiveDeclaration{.figures = figures};
            if (!figures.is_null())
                throw std::runtime_error(
                    "the drawer declaration answer holds \"figures\" that are not an object");
        }
    }
    auto building = declarationFor(std::move(shift), std::nullopt, movementLines);
    // Awaited into a name of its own: GCC 12 frees what a co_await inside an aggregate's
    // initializer gives before the aggregate is returned, and the release build showed freed
    // figures on the close sheet and the sales screen.
    Json figures = co_await building;
    co_return LiveDeclaration{.figures = std::move(figures), .tillsOwn = true};
}

QCoro::Task<int> ShiftService::pendingFor(LocalShift shift) {
    const auto alive = m_lifetime.token();
    auto counting = m_store.drawerUnsentCount(shift.clientUuid);
    const std::int64_t pending = co_await counting;
    alive.check();
    co_return int(pending);
}

// ---- opening float ------------------------------------------------------------------------------

QCoro::Task<> ShiftService::keepSupplierCash(QString drawerUuid, QString paymentKey, double amount) {
    auto keeping =
        m_store.keepSupplierCash(std::move(drawerUuid), std::move(paymentKey), Money::round(amount));
    co_await keeping;
}

QCoro::Task<LocalShift> ShiftService::changeOpeningFloat(LocalShift shift,
                                                         std::optional<QString> approvalToken, QString reason,
                                                         double openingFloat) {
    const auto alive = m_lifetime.token();
    if (!shift.serverId) throw ApiFailure(ApiFailureKind::offline, floatNotOnServiceMessage);
    const double rounded = Money::round(openingFloat);
    Json body = Json::object();
    body["opening_float"] = rounded;
    body["reason"] = utf8(reason);
    if (approvalToken) body["approval_token"] = utf8(*approvalToken);
    // Stored here only once the service answers with the drawer it changed, or shows it changed.
    Json answer;
    try {
        auto posting = m_api.postObject(u"shifts/%1/opening-float"_s.arg(*shift.serverId), std::move(body));
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        if (!outcomeUnknown(std::current_exception())) throw;
    }
    alive.check();
    if (!json_values::recordIn(answer)) {
        auto asking = currentOnService();
        const std::optional<Json> current = co_await asking;
        alive.check();
        const Json &drawer = current ? json_values::at(*current, "shift") : Json();
        const Json &amount = json_values::at(drawer, "opening_float");
        const bool thisDrawer = json_values::wholeId(json_values::at(drawer, "id")) == shift.serverId;
        const std::optional<double> held = thisDrawer && amount.is_number()
                                               ? std::optional(Money::round(amount.get<double>()))
                                               : std::nullopt;
        if (held != rounded)
            throw ApiFailure(ApiFailureKind::server, held == Money::round(shift.openingFloat)
                                                         ? floatNotChangedMessage
                                                         : floatChangeUnknownMessage);
    }

    auto updating = m_store.updateShift(shift.clientUuid, {.openingFloat = rounded});
    co_await updating;
    alive.check();
    auto rereading = m_store.shiftFor(shift.clientUuid);
    const std::optional<LocalShift> row = co_await rereading;
    alive.check();
    co_return row.value_or(shift);
}

// ---- rows ---------------------------------------------------------------------------------------

QCoro::Task<ShiftService::Sent> ShiftService::send(QString path, Json body) {
    Json answer;
    try {
        auto posting = m_api.postObject(std::move(path), std::move(body));
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        co_return Sent{.failed = failure.kind};
    }
    co_return Sent{.data = json_values::at(answer, "data")};
}

QCoro::Task<LocalShift> ShiftService::insertOpen(LocalShiftsCompanion row) {
    const auto alive = m_lifetime.token();
    row.status = kOpen;
    row.closeSynced = false;
    const QString uuid = *row.clientUuid.get();
    auto saving = m_store.saveShift(std::move(row));
    co_await saving;
    alive.check();
    auto rereading = storedRow(uuid);
    co_return co_await rereading;
}

QCoro::Task<LocalShift> ShiftService::storedRow(QString clientUuid) {
    auto reading = m_store.shiftFor(clientUuid);
    std::optional<LocalShift> row = co_await reading;
    // Written just before by this service: a row gone in between is a fault of the program.
    if (!row) throw std::logic_error("a drawer row written a moment ago has gone");
    co_return *row;
}

QCoro::Task<> ShiftService::abandon(QString clientUuid) {
    // The service reports another drawer or none: this one is over and its close is never sent.
    auto updating = m_store.updateShift(
        clientUuid, {.closedAt = StoredDateTime(m_clock.now()), .status = kClosed, .closeSynced = true});
    co_await updating;
}
