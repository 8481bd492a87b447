#include "features/outbox/sync_service.h"

#include "core/failure_sentence.h"
#include "domain/order_lines.h"
#include "domain/order_readback.h"
#include "features/outbox/order_ledger.h"
#include "features/outbox/parked_order.h"
#include "features/outbox/sync_json.h"
#include "features/shifts/shift_service.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>

using namespace Qt::StringLiterals;
using namespace sync_json;

Q_LOGGING_CATEGORY(lcSync, "tavrilo.sync")

SyncService::SyncService(TavriloApi &api, OfflineStore &store, const DeviceClock &clock)
    : m_api(api), m_store(store), m_clock(clock) {}

SyncService::~SyncService() = default;

ShiftService &SyncService::drawers() {
    if (!m_drawers) m_drawers = std::make_unique<ShiftService>(m_api, m_store, m_clock);
    return *m_drawers;
}

void SyncService::setPendingSync(std::int64_t count) {
    m_api.setPendingSync(int(std::clamp<std::int64_t>(count, 0, std::numeric_limits<int>::max())));
}

QCoro::Task<std::int64_t> SyncService::reportDepth() {
    const auto alive = m_lifetime.token();
    auto counting = m_store.pendingCount();
    const std::int64_t count = co_await counting;
    alive.check();
    setPendingSync(count);
    co_return count;
}

QCoro::Task<SyncReport> SyncService::run(std::optional<QString> parkedInCart) {
    if (m_running) co_return SyncReport{};
    m_running = true;
    const auto alive = m_lifetime.token();
    std::exception_ptr error;
    SyncReport report;
    try {
        auto passing = pass(std::move(parkedInCart));
        report = co_await passing;
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive.isAlive()) {
        if (error) std::rethrow_exception(error);
        throw ServiceGone("the sync service");
    }
    m_running = false;
    if (error) {
        // The count still reaches the client; a failure there must not hide the pass's own.
        try {
            auto reporting = reportDepth();
            co_await reporting;
        } catch (...) {
        }
        std::rethrow_exception(error);
    }
    auto reporting = reportDepth();
    co_await reporting;
    co_return report;
}

QCoro::Task<SyncReport> SyncService::pass(std::optional<QString> parkedInCart) {
    const auto alive = m_lifetime.token();
    m_drawersHeldBack = false;
    auto queues = sendQueues(std::move(parkedInCart));
    co_await queues;
    alive.check();

    // Counted once: a count per sale would read every waiting row for each one sent. Each sale
    // this pass settles leaves it, so the count the service hears still falls with every sale.
    auto counting = m_store.pendingCount();
    std::int64_t waiting = co_await counting;
    alive.check();

    SyncReport report;
    int tried = 0;
    for (; tried < maxSalesPerPass; ++tried, --waiting) {
        auto finding = m_store.nextToSync();
        const std::vector<OutboxOrder> next = co_await finding;
        alive.check();
        if (next.empty()) break;
        auto uploading = upload(next.front(), waiting);
        const UploadResult result = co_await uploading;
        alive.check();
        switch (result.outcome) {
        case SyncOutcome::synced:
            ++report.sent;
            continue;
        case SyncOutcome::discrepancy:
            ++report.toCheck;
            continue;
        case SyncOutcome::rejected:
            ++report.needManager;
            continue;
        case SyncOutcome::deferred:
            report.reason = result.because;
            break;
        }
        break;
    }
    // Sales may be left behind a pass that sent its most: the next goes at once.
    report.full = tried == maxSalesPerPass;
    co_return report;
}

QCoro::Task<UploadResult> SyncService::upload(OutboxOrder row, std::int64_t waiting) {
    const auto alive = m_lifetime.token();
    auto marking = m_store.markSyncing(row.id);
    co_await marking;
    alive.check();

    const std::optional<Json> payload = storedObject(row.payload);
    if (!payload) {
        // Sent again it would fail again: a manager looks at it, and the sales behind it go on.
        qCWarning(lcSync) << "outbox sale" << row.id << "has a payload that is not a JSON object";
        auto rejecting = m_store.markRejected(row.id, unreadableSaleMessage);
        co_await rejecting;
        alive.check();
        co_return UploadResult{SyncOutcome::rejected};
    }

    std::exception_ptr unexpected;
    try {
        auto sending = send(row, *payload, waiting);
        co_return co_await sending;
    } catch (const ServiceGone &) {
        throw;
    } catch (...) {
        unexpected = std::current_exception();
    }
    alive.check();
    // The row does not stay "syncing" until the next start: it counts an attempt and says why.
    qCWarning(lcSync) << "outbox sale" << row.id << "stopped the pass";
    const QString text = failureSentence(unexpected, stoppedSaleMessage, {.doing = "sending an outbox sale"});
    try {
        auto failing = m_store.markFailed(row.id, text);
        co_await failing;
    } catch (...) {
    }
    std::rethrow_exception(unexpected);
}

QCoro::Task<UploadResult> SyncService::send(const OutboxOrder &row, Json payload, std::int64_t waiting) {
    const auto alive = m_lifetime.token();
    // A sale sent under the key of the order it turned out to pay completes that order under the
    // completion's own key, kept on the till since its first attempt.
    std::optional<QString> completionKey;
    if (row.settlesOrderId) {
        auto finding = keptCompletionKey(m_outcomes, row.clientUuid);
        completionKey = co_await finding;
        alive.check();
    }
    Json body = Json::object();
    body["branch_id"] = row.branchId;
    for (const auto &[key, value] : payload.items())
        if (key != seenLinesKey) body[key] = value;
    body["client_uuid"] = utf8(completionKey.value_or(row.clientUuid));
    body["rung_at"] = isoUtc(row.rungAt);
    const Json &type = at(body, "type");
    if (type.is_string() && type.get_ref<const std::string &>() == "delivery" &&
        !body.contains("delivery_charge"))
        body["delivery_charge"] = 0;

    if (row.settlesOrderId) {
        // The payment carries every line the till charged. An order another till changed since
        // (what it holds differs, line by whole line, from what this till last saw and its own
        // sends since) is not paid as it stands: a manager sees both lists. One that cannot be read
        // now (no answer, a service in trouble, a session to renew, an answer without the order)
        // waits for the next pass; one the service will not show, the completion meets as well.
        std::optional<Json> order;
        std::optional<ApiFailure> unread;
        try {
            auto reading = readHeldOrder(m_api, *row.settlesOrderId);
            order = co_await reading;
        } catch (const ApiFailure &failure) {
            if (!refusesTheRecord(failure)) unread.emplace(failure);
        }
        alive.check();
        if (unread) {
            auto failing = m_store.markFailed(row.id, unread->message);
            co_await failing;
            alive.check();
            co_return UploadResult{SyncOutcome::deferred, connectionReason};
        }
        if (order && orderStillOpen(*order)) {
            auto knowing = OrderLedger(m_store).known(*row.settlesOrderId, seenByPayment(payload));
            const order_readback::ReadBack back =
                order_readback::readBack(co_await knowing, at(payload, "items"), *order);
            alive.check();
            // An order holding exactly what this payment charges is paid right, whoever moved it
            // (this till's own round that went up since, its outcome forgotten once known).
            const bool holdsTheCharge = order_readback::countsOf(at(payload, "items")) ==
                                        order_readback::countsOf(at(*order, "items"));
            if (back.moved == order_readback::Moved::byAnother && !holdsTheCharge) {
                auto rejecting = m_store.markRejected(row.id, changedOrderMessage(payload, *order));
                co_await rejecting;
                alive.check();
                co_return UploadResult{SyncOutcome::rejected};
            }
            // Changed between this read and the payment, the order is refused the same way.
            if (back.version) body["expected_lines_version"] = *back.version;
        }
    }

    // This sale still counts while it is on its way: the service hears how many wait behind it.
    setPendingSync(waiting - 1);

    const QString path = row.settlesOrderId ? u"orders/%1/complete"_s.arg(*row.settlesOrderId) : u"orders"_s;

    const Json &shift = at(body, "shift_client_uuid");
    std::optional<std::int64_t> drawerId;
    if (shift.is_string()) {
        const QString drawer = QString::fromStdString(shift.get_ref<const std::string &>());
        auto opening = openDrawer(drawer);
        co_await opening;
        alive.check();
        auto naming = drawers().openedId(drawer);
        drawerId = co_await naming;
        alive.check();
    }
    // A drawer taken over from the service may be known there by its id alone.
    if (drawerId) body["shift_id"] = *drawerId;

    auto posting = post(m_api, path, std::move(body));
    const Posted posted = co_await posting;
    alive.check();
    if (posted.answer) {
        Json data = dataOf(*posted.answer).value_or(Json::object());
        if (orderStillOpen(data)) {
            const std::optional<std::int64_t> orderId = wholeNumber(at(data, "id"));
            if (!row.settlesOrderId && orderId) {
                // The parked order this sale pays went up under the same uuid (a pass posted it
                // while the cashier recalled and paid it here), and the service answered the sale
                // with it: the payment goes to that order instead, as a request of its own under a
                // key of its own, kept before the row points at the order.
                auto keying = parkedCompletionKey(m_outcomes, row.clientUuid);
                co_await keying;
                alive.check();
                auto pointing = m_store.settleOrder(row.id, *orderId);
                co_await pointing;
                alive.check();
                // Paid, it is no longer an open order this till remembers.
                auto forgetting = m_store.forgetServerHold(*orderId);
                co_await forgetting;
                alive.check();
                OutboxOrder paying = row;
                paying.settlesOrderId = orderId;
                auto sending = send(paying, std::move(payload), waiting);
                co_return co_await sending;
            }
            // Taken as sent, the payment would be lost: it goes again on a later pass.
            auto failing = m_store.markFailed(row.id, notPaidMessage);
            co_await failing;
            alive.check();
            co_return UploadResult{SyncOutcome::deferred};
        }
        auto settling = settle(row, std::move(data));
        const UploadResult settled = co_await settling;
        alive.check();
        // Paid, the completion's outcome is known.
        if (completionKey && settled.outcome != SyncOutcome::deferred) {
            auto forgetting = forgetParkedCompletion(m_outcomes, row.clientUuid);
            co_await forgetting;
            alive.check();
        }
        co_return settled;
    }

    const ApiFailure &f = *posted.failure;
    const auto reject = [&]() -> QCoro::Task<UploadResult> {
        auto rejecting = m_store.markRejected(row.id, f.message);
        co_await rejecting;
        co_return UploadResult{SyncOutcome::rejected};
    };
    const auto defer = [&](std::optional<QString> because) -> QCoro::Task<UploadResult> {
        auto failing = m_store.markFailed(row.id, f.message);
        co_await failing;
        co_return UploadResult{SyncOutcome::deferred, std::move(because)};
    };
    UploadResult result;
    if (f.kind == ApiFailureKind::businessDayClosed || f.kind == ApiFailureKind::periodClosed) {
        result = co_await reject();
    } else if (f.fieldErrors.contains(u"shift"_s) && !drawerId) {
        result = co_await defer(drawerReason);
    } else if (f.kind == ApiFailureKind::unauthenticated) {
        result = co_await defer(signInReason);
    } else if (f.kind == ApiFailureKind::unpaired) {
        // Not a lost connection: the cashier reads what the service said.
        result = co_await defer(f.message);
    } else if (refusesTheRecord(f)) {
        // Sent again it would be refused again, and being the oldest it would go first on every
        // pass: it waits for the cashier with the service's words, and the sales behind it go on.
        result = co_await reject();
    } else {
        result = co_await defer(connectionReason);
    }
    alive.check();
    co_return result;
}

namespace {

// "2 × Margherita, 1 × Cola": a list of lines by their names on the order, or their variant where
// the order does not name it.
QString linesListed(const Json &items, const Json &order) {
    std::map<std::int64_t, QString> names;
    for (const Json &item : at(order, "items").is_array() ? at(order, "items") : Json::array()) {
        const std::optional<std::int64_t> variant = wholeNumber(at(item, "product_variant_id"));
        const Json &name = at(item, "name");
        if (variant && name.is_string()) names[*variant] = QString::fromStdString(name.get<std::string>());
    }
    QStringList listed;
    for (const Json &item : items.is_array() ? items : Json::array()) {
        std::optional<std::int64_t> variant = wholeNumber(at(item, "variant_id"));
        if (!variant) variant = wholeNumber(at(item, "product_variant_id"));
        const std::optional<double> quantity = amount(at(item, "quantity"));
        const auto named = variant ? names.find(*variant) : names.end();
        listed.append(
            QString::number(quantity.value_or(1)) + u" × "_s +
            (named != names.end() ? named->second : u"item "_s + QString::number(variant.value_or(0))));
    }
    return listed.isEmpty() ? u"nothing"_s : listed.join(u", "_s);
}

} // namespace

QString SyncService::changedOrderMessage(const Json &charged, const Json &order) {
    return u"Another till changed this order before this payment went up, so it was not sent. This till "
           "charged: "_s +
           linesListed(at(charged, "items"), order) + u". The order holds: "_s +
           linesListed(at(order, "items"), order) + u". A manager checks it."_s;
}

QCoro::Task<UploadResult> SyncService::settle(const OutboxOrder &row, Json data) {
    const auto alive = m_lifetime.token();
    const std::optional<std::int64_t> orderId = wholeNumber(at(data, "id"));
    if (!orderId) {
        auto failing = m_store.markFailed(row.id, noOrderMessage);
        co_await failing;
        alive.check();
        co_return UploadResult{SyncOutcome::deferred};
    }
    const Json &number = at(data, "order_no");
    const std::optional<QString> orderNo =
        number.is_string() ? std::optional(QString::fromStdString(number.get_ref<const std::string &>()))
                           : std::nullopt;

    // Paid, the order it settles is no longer an open order this till remembers.
    if (row.settlesOrderId) {
        auto forgetting = m_store.forgetServerHold(*row.settlesOrderId);
        co_await forgetting;
        alive.check();
        auto settling = OrderLedger(m_store).settled(*row.settlesOrderId);
        co_await settling;
        alive.check();
    }
    // An answer that names no total has not priced the sale differently.
    const std::optional<double> serverTotal = amount(at(data, "total"));
    const std::optional<Json> quoted = storedObject(row.quotedTotals);
    const double quotedTotal = amount(at(quoted.value_or(Json::object()), "total")).value_or(0);
    if (serverTotal && std::abs(*serverTotal - quotedTotal) >= 0.005) {
        Json totals = Json::object();
        for (const char *key : {"items_total", "discount_amount", "tax_amount", "total"})
            totals[key] = amount(at(data, key)).value_or(0);
        auto marking = m_store.markDiscrepancy(row.id, orderNo, *orderId, std::move(totals));
        co_await marking;
        alive.check();
        co_return UploadResult{SyncOutcome::discrepancy};
    }
    auto marking = m_store.markSynced(row.id, orderNo, *orderId);
    co_await marking;
    alive.check();
    co_return UploadResult{SyncOutcome::synced};
}

QCoro::Task<> SyncService::openDrawer(QString shiftClientUuid) {
    if (m_drawersHeldBack) co_return;
    const auto alive = m_lifetime.token();
    auto pushing = drawers().pushOpenInTurn(std::move(shiftClientUuid));
    const bool opened = co_await pushing;
    alive.check();
    if (!opened) m_drawersHeldBack = true;
}
