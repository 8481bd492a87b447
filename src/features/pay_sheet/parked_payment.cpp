#include "features/pay_sheet/parked_payment.h"

#include "core/api_failure.h"
#include "core/json_values.h"
#include "core/posted_record.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "data/db/unknown_outcomes.h"
#include "domain/order_lines.h"
#include "features/holds/changed_elsewhere.h"
#include "features/holds/hold_service.h"
#include "features/outbox/parked_order.h"

#include <QLoggingCategory>

#include <exception>
#include <optional>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcParkedPayment, "tavrilo.sale")

const QString changedOrderMessage = u"This order was changed on another till. Open it again to see it."_s;

Registry &stillThere(const GenerationGuard &alive) {
    if (!alive) throw HoldInterrupted();
    return alive.registry();
}

// Throws `ChangedElsewhere` with the order read back after `refusal`; `refusal` itself when the
// order cannot be read.
QCoro::Task<> changedSince(Registry &registry, std::int64_t orderId, ApiFailure refusal) {
    std::optional<Json> order;
    try {
        auto reading = readHeldOrder(registry.read(apiProvider), orderId);
        order = co_await reading;
    } catch (const ApiFailure &) {
        throw refusal;
    }
    throw ChangedElsewhere(refusal, std::move(*order));
}

// Completes order `orderId`, created under `orderKey`, under the completion's kept key.
QCoro::Task<Json> completeOrder(Registry &registry, std::int64_t orderId, QString orderKey, Json sale) {
    const GenerationGuard alive(registry);
    auto keying = parkedCompletionKey(stillThere(alive).read(unknownOutcomesProvider), orderKey);
    sale["client_uuid"] = (co_await keying).toStdString();
    Json answer;
    std::optional<ApiFailure> refused;
    try {
        auto paying = stillThere(alive)
                          .read(apiProvider)
                          .postObject(u"orders/%1/complete"_s.arg(orderId), std::move(sale));
        answer = co_await paying;
    } catch (const ApiFailure &failure) {
        // Refused, the key was not taken: the outcome is known. Any other failure leaves it unknown.
        if (!posted_record::refusesTheRecord(failure)) throw;
        refused.emplace(failure);
    }
    if (!refused && orderStillOpen(json_values::at(answer, "data"))) throw TavriloApi::strayAnswer();
    UnknownOutcomes &outcomes = stillThere(alive).read(unknownOutcomesProvider);
    try {
        auto forgetting = forgetParkedCompletion(outcomes, orderKey);
        co_await forgetting;
    } catch (const std::exception &error) {
        // The outcome is known all the same, and the service answers a key it took with the order
        // it paid.
        qCWarning(lcParkedPayment) << "a paid order's completion key could not be let go:" << error.what();
    }
    if (refused && refused->kind == ApiFailureKind::orderChanged) {
        auto reading = changedSince(stillThere(alive), orderId, *refused);
        co_await reading;
    }
    if (refused) throw *refused;
    co_return answer;
}

} // namespace

QCoro::Task<Json> payParkedOrder(Registry &registry, Cart cart, Json sale) {
    const GenerationGuard alive(registry);
    auto looking = registry.read(offlineStoreProvider).localHold(cart.parkedUuid.value_or(QString()));
    const std::optional<LocalHold> parked = co_await looking;
    const std::optional<Json> hold = parked ? parkedOrderBody(*parked) : std::nullopt;
    if (!hold) throw ApiFailure(ApiFailureKind::refused, HoldService::parkedGoneMessage);

    auto holding = stillThere(alive).read(apiProvider).postObject(u"orders"_s, *hold);
    const std::optional<Json> order = json_values::recordIn(co_await holding);
    if (!order) throw TavriloApi::strayAnswer();
    const std::int64_t orderId = *json_values::wholeId(json_values::at(*order, "id"));

    // The order's own payment goes under a key of its own, the parked order's staying with its hold.
    auto completing = completeOrder(stillThere(alive), orderId, parked->clientUuid, std::move(sale));
    co_return co_await completing;
}

QString recalledOrderKey(std::int64_t orderId) { return u"order %1"_s.arg(orderId); }

QCoro::Task<Json> payRecalledOrder(Registry &registry, std::int64_t orderId,
                                   std::optional<QString> linesVersion, Json sale) {
    const GenerationGuard alive(registry);
    if (linesVersion) {
        // Paid as the cart holds it, an order another till added to since would be billed without
        // those lines. A payment already taken under the kept key finds the order paid, and goes
        // again to be answered with it.
        std::optional<Json> order;
        try {
            auto reading = readHeldOrder(registry.read(apiProvider), orderId);
            order = co_await reading;
        } catch (const ApiFailure &failure) {
            // No answer holds the sale here, as a lost payment would; any other the completion
            // meets as well, and the service reads the version it carries.
            if (failure.mayFallBackOffline()) throw;
        }
        if (order && orderStillOpen(*order) && linesVersionOf(*order) != linesVersion)
            throw ChangedElsewhere(ApiFailure(ApiFailureKind::orderChanged, changedOrderMessage),
                                   std::move(*order));
        sale["expected_lines_version"] = linesVersion->toStdString();
    }
    auto completing = completeOrder(stillThere(alive), orderId, recalledOrderKey(orderId), std::move(sale));
    co_return co_await completing;
}
