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
#include "features/outbox/order_ledger.h"
#include "features/outbox/parked_order.h"
#include "features/outbox/sync_service.h"

#include <QLoggingCategory>

#include <exception>
#include <optional>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcParkedPayment, "tavrilo.sale")

const QString changedOrderMessage = u"This order was changed on another till. Open it again to see it."_s;
const QString roundFirstMessage =
    u"The table's last round has not reached Tavrilo yet, so the payment waits on this till to go up after it."_s;

Registry &stillThere(const GenerationGuard &alive) {
    if (!alive) throw HoldInterrupted();
    return alive.registry();
}

// What the order read back means to this till, with what it knows of the order; `sale`'s lines
// are the cart's.
QCoro::Task<order_readback::ReadBack> readBackFor(Registry &registry, std::int64_t orderId,
                                                  order_readback::Known seen, Json order, Json items) {
    auto knowing = OrderLedger(registry.read(offlineStoreProvider)).known(orderId, std::move(seen));
    const order_readback::Known known = co_await knowing;
    co_return order_readback::readBack(known, items, order);
}

// After a completion turned away as made on an older copy: another till's change throws
// `ChangedElsewhere` with the merge; the version the order has now when only this till's own sends
// moved it. `refusal` itself when the order cannot be read.
QCoro::Task<std::optional<std::string>> changedSince(Registry &registry, std::int64_t orderId,
                                                     order_readback::Known seen, Json items,
                                                     ApiFailure refusal) {
    std::optional<Json> order;
    try {
        auto reading = readHeldOrder(registry.read(apiProvider), orderId);
        order = co_await reading;
    } catch (const ApiFailure &) {
        throw refusal;
    }
    auto deciding = readBackFor(registry, orderId, std::move(seen), *order, std::move(items));
    const order_readback::ReadBack back = co_await deciding;
    if (back.moved == order_readback::Moved::byAnother || !orderStillOpen(*order)) {
        if (back.moved == order_readback::Moved::byAnother) {
            auto takingIn = OrderLedger(registry.read(offlineStoreProvider)).tookIn(orderId, *order, back);
            co_await takingIn;
        }
        throw ChangedElsewhere(refusal, std::move(*order), back);
    }
    co_return back.version;
}

// Completes order `orderId`, created under `orderKey`, under the completion's kept key. `seen` is
// what the till knew of the order for a recalled one: a completion turned away as made on an older
// copy goes once more against the version only this till's own sends moved the order to.
QCoro::Task<Json> completeOrder(Registry &registry, std::int64_t orderId, QString orderKey, Json sale,
                                std::optional<order_readback::Known> seen = std::nullopt) {
    const GenerationGuard alive(registry);
    auto keying = parkedCompletionKey(stillThere(alive).read(unknownOutcomesProvider), orderKey);
    sale["client_uuid"] = (co_await keying).toStdString();
    Json answer;
    std::optional<ApiFailure> refused;
    std::optional<ChangedElsewhere> elsewhere;
    for (int attempt = 0;; ++attempt) {
        refused.reset();
        try {
            auto paying =
                stillThere(alive).read(apiProvider).postObject(u"orders/%1/complete"_s.arg(orderId), sale);
            answer = co_await paying;
        } catch (const ApiFailure &failure) {
            // Refused, the key was not taken: the outcome is known. Any other failure leaves it unknown.
            if (!posted_record::refusesTheRecord(failure)) throw;
            refused.emplace(failure);
        }
        if (!refused || refused->kind != ApiFailureKind::orderChanged || !seen || attempt > 0) break;
        std::optional<std::string> version;
        try {
            auto reading =
                changedSince(stillThere(alive), orderId, *seen, json_values::at(sale, "items"), *refused);
            version = co_await reading;
        } catch (const ChangedElsewhere &changed) {
            elsewhere.emplace(changed);
            break;
        } catch (const ApiFailure &) {
            break;
        }
        if (version)
            sale["expected_lines_version"] = *version;
        else
            sale.erase("expected_lines_version");
    }
    if (!refused && orderStillOpen(json_values::at(answer, "data"))) throw TavriloApi::strayAnswer();
    UnknownOutcomes &outcomes = stillThere(alive).read(unknownOutcomesProvider);
    try {
        auto forgetting = forgetParkedCompletion(outcomes, orderKey);
        co_await forgetting;
        if (!refused) {
            // Paid with every line of the cart: a round of it still waiting here is in the payment,
            // and nothing of this till's is of unknown outcome any more.
            OfflineStore &store = stillThere(alive).read(offlineStoreProvider);
            auto dropping = store.dropRound(orderId);
            co_await dropping;
            auto settling = OrderLedger(store).settled(orderId);
            co_await settling;
        }
    } catch (const std::exception &error) {
        // The outcome is known all the same, and the service answers a key it took with the order
        // it paid.
        qCWarning(lcParkedPayment) << "a paid order's completion key could not be let go:" << error.what();
    }
    if (elsewhere) throw *elsewhere;
    if (refused && refused->kind == ApiFailureKind::orderChanged && !seen) {
        auto reading = changedSince(stillThere(alive), orderId, order_readback::Known{},
                                    json_values::at(sale, "items"), *refused);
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

QCoro::Task<Json> payRecalledOrder(Registry &registry, Cart cart, Json sale) {
    const GenerationGuard alive(registry);
    const std::int64_t orderId = cart.orderId.value_or(0);
    const order_readback::Known seen = seenByCart(cart);
    std::optional<RowSent> roundSent;
    try {
        // Printed here when it was kept, a round still waiting goes up before the payment that
        // carries it, so the service has nothing of it to tell the kitchen again.
        auto sending = registry.read(syncServiceProvider).sendRoundOf(orderId);
        roundSent = co_await sending;
    } catch (const ServiceGone &) {
        throw HoldInterrupted();
    } catch (const std::exception &error) {
        qCWarning(lcParkedPayment) << "a waiting round could not go before its payment:" << error.what();
    }
    // Not up yet, the round would reach the kitchen twice with the payment: the payment waits here
    // behind it, as one the service did not answer, and the pass sends both in turn.
    if (roundSent == RowSent::offline || roundSent == RowSent::kept)
        throw ApiFailure(ApiFailureKind::offline, roundFirstMessage);
    if (cart.linesVersion) {
        // Paid as the cart holds it, an order another till changed since would be billed without
        // its change; one that only this till's own rounds moved goes against the version they
        // made. A payment already taken under the kept key finds the order paid, and goes again to
        // be answered with it.
        std::optional<Json> order;
        try {
            auto reading = readHeldOrder(registry.read(apiProvider), orderId);
            order = co_await reading;
        } catch (const ApiFailure &failure) {
            // No answer holds the sale here, as a lost payment would; any other the completion
            // meets as well, and the service reads the version it carries.
            if (failure.mayFallBackOffline()) throw;
        }
        std::optional<std::string> version = cart.linesVersion->toStdString();
        if (order && orderStillOpen(*order)) {
            auto deciding =
                readBackFor(stillThere(alive), orderId, seen, *order, json_values::at(sale, "items"));
            order_readback::ReadBack back = co_await deciding;
            if (back.moved == order_readback::Moved::byAnother) {
                // The cart takes the merge in: charged again, it is what this till meant.
                auto takingIn =
                    OrderLedger(stillThere(alive).read(offlineStoreProvider)).tookIn(orderId, *order, back);
                co_await takingIn;
                throw ChangedElsewhere(ApiFailure(ApiFailureKind::orderChanged, changedOrderMessage),
                                       std::move(*order), std::move(back));
            }
            version = back.version;
        }
        if (version) sale["expected_lines_version"] = *version;
    }
    auto completing =
        completeOrder(stillThere(alive), orderId, recalledOrderKey(orderId), std::move(sale), seen);
    co_return co_await completing;
}
