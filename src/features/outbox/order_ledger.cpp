/*
 * Keeps one JSON record per order among the store's remembered reads and works out from it what
 * the till knows of that order. When the record is absent, unreadable or older than the caller's
 * view, that view and the round waiting in the store take its place. Each change of knowledge
 * rewrites the whole record or forgets it. The coroutines take a reference to the store before
 * their first wait and don't touch the handle afterwards.
 */
#include "features/outbox/order_ledger.h"

#include "core/bounded_json.h"
#include "data/db/offline_store.h"
#include "domain/cart.h"

#include <algorithm>
#include <utility>

using Json = nlohmann::ordered_json;
using order_readback::Known;

namespace {

QString ledgerKey(std::int64_t orderId) { return QStringLiteral("order_ledger:%1").arg(orderId); }

// The version this till's taken sends were made on, in a record kept once they were taken.
constexpr const char *madeOnKey = "made_on";

// An absent version is written as null, which `ledgerKnownIn` reads back as no version. `made_on`
// is not written here, so a record rebuilt through this function loses it unless the caller adds
// it, as `taken` does.
Json ledgerRecordOf(const Known &known) {
    Json sends = Json::array();
    for (const order_readback::OwnSend &send : known.sends)
        sends.push_back(Json{{"items", send.items}, {"answered", send.answered}});
    Json record = Json::object();
    record["lines_version"] = known.version ? Json(*known.version) : Json();
    record["items"] = known.items;
    record["sends"] = std::move(sends);
    return record;
}

// Only a missing `items` array makes the record unusable; a bad version or a bad send is skipped
// and the rest is kept. A missing or non-boolean `answered` reads as false, so that send still
// counts as unknown. The type is tested before the typed `value` call, which would throw on a
// string, for example.
std::optional<Known> ledgerKnownIn(const Json &record) {
    if (!record.is_object() || !record.contains("items") || !record["items"].is_array()) return std::nullopt;
    Known known{.items = record["items"]};
    if (const auto version = record.find("lines_version"); version != record.end() && version->is_string())
        known.version = version->get<std::string>();
    if (const auto sends = record.find("sends"); sends != record.end() && sends->is_array())
        for (const Json &send : *sends)
            if (send.is_object() && send.contains("items") && send["items"].is_array())
                known.sends.push_back({.items = send["items"],
                                       .answered = send.value("answered", Json(false)).is_boolean() &&
                                                   send.value("answered", false)});
    return known;
}

} // namespace

// Tries the kept record first, then the record's `made_on` version, and last the caller's `seen`
// completed from the waiting round.
QCoro::Task<Known> OrderLedger::known(std::int64_t orderId, Known seen) {
    // The ledger is a handle and may be gone while this waits; the store is not.
    OfflineStore &store = m_store;
    auto reading = store.lastRead(ledgerKey(orderId));
    const std::optional<StoredRead> kept = co_await reading;
    if (kept)
        if (std::optional<Known> known = ledgerKnownIn(kept->payload)) {
            // With nothing of unknown outcome kept, a cart that read the order at another version
            // knows it better than the record does.
            const bool unknown = std::ranges::any_of(
                known->sends, [](const order_readback::OwnSend &send) { return !send.answered; });
            // The record wins while a send is unanswered, when the cart names no version, or when
            // both name the same one. Otherwise the cart's version must be explained below.
            if (unknown || !seen.version || seen.version == known->version) co_return std::move(*known);
            // Read before this till's own sends were taken: what the order holds now is theirs.
            const Json &madeOn = kept->payload.value(madeOnKey, Json());
            // Say the record holds version "b" made on "a". A cart at "a" gets its own lines back,
            // with the record's lines as an answered send; a cart at "c" falls through to the
            // waiting round. `value` needs an object, which `ledgerKnownIn` has already
            // established.
            if (madeOn.is_string() && madeOn.get<std::string>() == *seen.version)
                co_return Known{.items = std::move(seen.items),
                                .version = std::move(seen.version),
                                .sends = {{.items = known->items, .answered = true}}};
        }
    auto looking = store.pendingRound(orderId);
    const std::optional<PendingRound> waiting = co_await looking;
    if (waiting) {
        const Json payload = bounded_json::parse(waiting->payload.toUtf8());
        if (payload.is_object() && payload.contains("items") && payload["items"].is_array())
            seen.sends.push_back({.items = payload["items"]});
        // The version the round was made against replaces the cart's, and the search below
        // compares with this new value, so the order of these steps matters.
        if (waiting->expectedLinesVersion) seen.version = waiting->expectedLinesVersion->toStdString();
        // A cart recalled with the round holds the round's lines: what the order held before it is
        // the order this till remembers at the round's version.
        auto remembering = store.rememberedHolds(waiting->branchId);
        for (const ServerHold &hold : co_await remembering) {
            if (hold.orderId != orderId) continue;
            const Json order = bounded_json::parse(hold.payload.toUtf8());
            // Lines are taken only from a hold at exactly the round's version; without one, the
            // caller's lines stay.
            if (order_readback::versionOf(order) == seen.version && order.contains("items"))
                seen.items = order["items"];
        }
    }
    co_return seen;
}

// Builds on `known`, so the first send starts a record from `seen` and later ones are appended:
// after A and then B the sends read A, B. With no usable record, a round already waiting is
// counted in ahead of the new send.
QCoro::Task<> OrderLedger::sent(std::int64_t orderId, Known seen, Json items) {
    OfflineStore &store = m_store;
    auto knowing = known(orderId, std::move(seen));
    Known known = co_await knowing;
    known.sends.push_back({.items = std::move(items)});
    auto keeping = store.rememberRead(ledgerKey(orderId), ledgerRecordOf(known));
    co_await keeping;
}

QCoro::Task<> OrderLedger::seen(std::int64_t orderId, Known now) {
    return m_store.rememberRead(ledgerKey(orderId), ledgerRecordOf(now));
}

// Does nothing when no round waits for the order; the kept record then stays as it was.
QCoro::Task<> OrderLedger::tookIn(std::int64_t orderId, Json order, order_readback::ReadBack back) {
    OfflineStore &store = m_store;
    auto looking = store.pendingRound(orderId);
    const std::optional<PendingRound> waiting = co_await looking;
    if (!waiting) co_return;
    const std::optional<QString> version =
        back.version ? std::optional(QString::fromStdString(*back.version)) : std::nullopt;
    // Only `items` is replaced, so the round's other fields survive the merge. A payload that is
    // not an object starts over as an empty one.
    Json merged = bounded_json::parse(waiting->payload.toUtf8());
    if (!merged.is_object()) merged = Json::object();
    merged["items"] = back.merged;
    // The old round goes before the merged one is queued. Branch and table number still come from
    // `waiting`, read before the drop.
    auto dropping = store.dropRound(orderId);
    co_await dropping;
    auto queueing = store.queueRound(waiting->branchId, version, orderId, merged, waiting->tableNumber);
    co_await queueing;
    const auto items = order.find("items");
    // `back.merged` may be moved only here, after the queued payload has taken its copy. Missing
    // lines become an empty array, since `ledgerKnownIn` refuses a record without one.
    Known now{.items = items != order.end() && items->is_array() ? *items : Json::array(),
              .version = back.version,
              .sends = {{.items = std::move(back.merged)}}};
    auto keeping = store.rememberRead(ledgerKey(orderId), ledgerRecordOf(now));
    co_await keeping;
}

QCoro::Task<> OrderLedger::settled(std::int64_t orderId) { return m_store.forgetRead(ledgerKey(orderId)); }

// An existing `made_on` is carried over, else the record's own version becomes it. A record at "a"
// answered by an order at "b" is kept as "b" made on "a"; a further answer at "c" with no rewrite
// between still says "a".
QCoro::Task<> OrderLedger::taken(std::int64_t orderId, Json order) {
    OfflineStore &store = m_store;
    auto reading = store.lastRead(ledgerKey(orderId));
    const std::optional<StoredRead> kept = co_await reading;
    std::optional<Json> madeOn;
    if (kept && kept->payload.is_object()) {
        if (const Json &earlier = kept->payload.value(madeOnKey, Json()); earlier.is_string())
            madeOn = earlier;
        else if (const Json &version = kept->payload.value("lines_version", Json()); version.is_string())
            madeOn = version;
    }
    const std::optional<std::string> version = order_readback::versionOf(order);
    const Json &items = order.is_object() ? order.value("items", Json()) : Json();
    // Without a version to start from, a version in the answer and a list of lines, the record
    // could not explain a later cart, so it is dropped.
    if (!madeOn || !version || !items.is_array()) {
        auto forgetting = store.forgetRead(ledgerKey(orderId));
        co_await forgetting;
        co_return;
    }
    Json record = ledgerRecordOf(Known{.items = items, .version = version});
    record[madeOnKey] = *madeOn;
    auto keeping = store.rememberRead(ledgerKey(orderId), std::move(record));
    co_await keeping;
}

// The branch id passed is 0 because only `items` is taken from the payload.
Json sentItemsOf(const Cart &cart) {
    Json payload = cart.toPayload(0);
    const auto items = payload.find("items");
    return items != payload.end() && items->is_array() ? *items : Json::array();
}

// The sent lines go through a temporary cart, so they take the same JSON form as the lines of a
// send and can be compared with them.
Known seenByCart(const Cart &cart) {
    Cart kitchen;
    kitchen.lines = cart.sentLines;
    return Known{.items = sentItemsOf(kitchen),
                 .version =
                     cart.linesVersion ? std::optional(cart.linesVersion->toStdString()) : std::nullopt};
}

Json seenRecordOf(const Known &seen) { return ledgerRecordOf(seen); }

// The fallback carries neither version nor sends, only the lines.
Known seenByPayment(const Json &payload) {
    const auto kept = payload.find(seenLinesKey);
    if (kept != payload.end())
        if (std::optional<Known> known = ledgerKnownIn(*kept)) return std::move(*known);
    // Kept before it said: the lines it charged, so only an order holding exactly those goes.
    const auto items = payload.find("items");
    return Known{.items = items != payload.end() && items->is_array() ? *items : Json::array()};
}
