#pragma once

// What this till knows of one open order of the service, kept on the till from the first send of
// unknown outcome until every one of them is known: the lines and version it last saw there, and
// the whole list of lines of each of its own sends since (a round queued here or whose answer was
// lost, a payment held here), oldest first. A round waiting here is the last of them. Every path
// that meets the order moved (a round live or from the outbox, the pay sheet, a held payment) reads
// it here and asks `order_readback::readBack` what the order read back means; what it keeps
// survives a restart with the rounds and sales it speaks for.

#include "domain/order_readback.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

class OfflineStore;

// A handle on the store: its tasks may outlive it, not the store.
class OrderLedger {
public:
    explicit OrderLedger(OfflineStore &store) : m_store(store) {}

    // What the till knows of order `orderId`. Without a record of its own (nothing sent of unknown
    // outcome, or kept before there was one), it is `seen`, and the round waiting for the order, if
    // any, is its one send.
    QCoro::Task<order_readback::Known> known(std::int64_t orderId, order_readback::Known seen);

    // A send of `items` whose outcome is not known yet (queued here, its answer lost, a payment
    // held). `seen` is what the till last saw of the order, kept only with the first such send.
    QCoro::Task<> sent(std::int64_t orderId, order_readback::Known seen, nlohmann::ordered_json items);

    // The order was read back and what it holds is known: the till goes on from it, with `sends`
    // (lines still on their way, if any) as its own.
    QCoro::Task<> seen(std::int64_t orderId, order_readback::Known now);

    // Another till's change read back as `back` was taken into the cart. A round waiting here goes
    // on as the merge, against the version read, so no pass puts back what the other till took off,
    // and the till goes on from `order` with the merge as its own send: the next read-back of the
    // same order finds nothing new, and the other till's change is not taken in twice.
    QCoro::Task<> tookIn(std::int64_t orderId, nlohmann::ordered_json order, order_readback::ReadBack back);

    // Every send's outcome is known: nothing is kept for the order.
    QCoro::Task<> settled(std::int64_t orderId);

    // A send of this till's was taken and the service answered with `order`: every outcome is
    // known, and the till keeps the order as it is now together with the version its sends were
    // made on. A cart recalled at that version, before its own send existed, then still counts
    // the order's lines since as its own, not as another till's change.
    QCoro::Task<> taken(std::int64_t orderId, nlohmann::ordered_json order);

private:
    OfflineStore &m_store;
};

// The cart's lines as the till sends them ("items").
struct Cart;
nlohmann::ordered_json sentItemsOf(const Cart &cart);
// A held payment's record of what the till knew of the order it pays, under `seenLinesKey` of its
// payload (never sent), and that record read back.
inline constexpr const char *seenLinesKey = "seen_lines";
nlohmann::ordered_json seenRecordOf(const order_readback::Known &seen);
order_readback::Known seenByPayment(const nlohmann::ordered_json &payload);
// What a cart recalled from the service knew of its order: the lines the kitchen has, at the
// version it names.
order_readback::Known seenByCart(const Cart &cart);
