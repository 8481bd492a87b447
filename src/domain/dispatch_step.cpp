/*
 * Maps delivery steps to request paths and resulting statuses, and settles what a refused step
 * means. Paths and statuses both depend on isDispatchAction, so an unknown action gives none in
 * either. stepHeldAlready reads the order again and lets orderShowsStep compare it with the
 * expected status.
 */
#include "domain/dispatch_step.h"

#include "core/posted_record.h"
#include "domain/order_lines.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A whole number under `key`; none when absent, null or anything else.
std::optional<std::int64_t> wholeAt(const Json &order, const char *key) {
    // Expects an object, which orderShowsStep has checked by then.
    const auto found = order.find(key);
    if (found == order.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}

} // namespace

bool isDispatchAction(const QString &action) {
    return std::ranges::any_of(dispatchActions,
                               [&](const char *known) { return action == QLatin1String(known); });
}

std::optional<QString> dispatchPath(std::int64_t orderId, const QString &action) {
    if (orderId <= 0 || !isDispatchAction(action)) return std::nullopt;
    return u"orders/%1/dispatch/%2"_s.arg(orderId).arg(action);
}

std::optional<QString> dispatchStatusAfter(const QString &action) {
    if (!isDispatchAction(action)) return std::nullopt;
    if (action == u"assign") return u"assigned"_s;
    if (action == u"unassign") return u"pending"_s;
    // The remaining steps, "out", "delivered" and "failed", are also the names of their statuses.
    return action;
}

bool orderShowsStep(const Json &order, const DispatchStep &step) {
    const std::optional<QString> status = dispatchStatusAfter(step.action);
    if (!status || !order.is_object()) return false;
    const auto shown = order.find("dispatch_status");
    if (shown == order.end() || !shown->is_string() ||
        QString::fromStdString(shown->get<std::string>()) != *status)
        return false;
    // A missing rider in the order compares unequal to the one named. Without a rider in the step,
    // the status alone decides.
    if (step.action == u"assign" && step.riderId) return wholeAt(order, "rider_id") == step.riderId;
    if (step.action == u"failed" && step.reasonId) return wholeAt(order, "failed_reason_id") == step.reasonId;
    return true;
}

// Step and failure are taken by value because the coroutine still needs them after it resumes;
// `api` is a reference and has to outlive the task.
QCoro::Task<RowRecord> stepHeldAlready(TavriloApi &api, std::int64_t orderId, DispatchStep step,
                                       ApiFailure failure) {
    Json order;
    try {
        auto reading = readHeldOrder(api, orderId);
        order = co_await reading;
    } catch (const ApiFailure &reading) {
        // `reading` is the failure of this new request, while the message passed on is that of the
        // step's original refusal.
        if (posted_record::refusesTheRecord(reading)) co_return RowRecord{.refusal = failure.message};
        co_return RowRecord{};
    }
    if (!orderShowsStep(order, step)) co_return RowRecord{.refusal = failure.message};
    co_return RowRecord{.record = std::move(order)};
}
