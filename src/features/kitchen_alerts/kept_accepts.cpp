/*
 * Keeps a set of accepts in memory, keyed by order id, and mirrors the whole set as one JSON
 * object under a single key of the offline store. Reading or changing the set first waits for
 * loadOnce(), so a change is made on top of what an earlier run stored. After a change, write()
 * stores the full set again rather than the one entry. The claims are separate: they live in
 * memory and start empty with each run.
 */
#include "features/kitchen_alerts/kept_accepts.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {
const QString &keptKey = OfflineStore::keptAcceptsKey;

// Lenient on purpose of restoring: a missing or non-text field gives an empty string, and the
// entry is still kept.
QString keptText(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                       : QString();
}

// One kept entry; none when it names no order.
std::optional<KeptAccept> acceptOf(const Json &entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto id = entry.find("order_id");
    if (id == entry.end() || !id->is_number_integer() || id->get<std::int64_t>() <= 0) return std::nullopt;
    const auto total = entry.find("total");
    const auto jobs = entry.find("printing");
    // The key's presence is the flag. entryOf() writes "printing" only for an accept that is
    // printing, so an empty list still reads back as printing, with no jobs.
    const bool printing = jobs != entry.end() && jobs->is_array();
    return KeptAccept{.orderId = id->get<std::int64_t>(),
                      .reference = keptText(entry, "reference"),
                      .title = keptText(entry, "title"),
                      .detail = keptText(entry, "detail"),
                      .total = total != entry.end() && total->is_number() ? total->get<double>() : 0,
                      .printing = printing,
                      .jobs = printing ? *jobs : Json::array()};
}

Json entryOf(const KeptAccept &accept) {
    Json entry{{"order_id", accept.orderId},
               {"reference", accept.reference.toStdString()},
               {"title", accept.title.toStdString()},
               {"detail", accept.detail.toStdString()},
               {"total", accept.total}};
    if (accept.printing) entry["printing"] = accept.jobs;
    return entry;
}
} // namespace

KeptAccepts::KeptAccepts(OfflineStore &store) : m_store(store) {}

QCoro::Task<> KeptAccepts::loadOnce() {
    if (m_loaded) co_return;
    // Taken before the wait and checked after it, before a member is touched, since this object
    // may be gone by then.
    const auto alive = m_lifetime.token();
    auto reading = m_store.lastRead(keptKey);
    const std::optional<StoredRead> kept = co_await reading;
    alive.check();
    // Another call's read may have ended first and been changed since: that one holds.
    if (m_loaded) co_return;
    // Set before the payload is examined, so an absent or malformed record counts as an empty set
    // and is not read again.
    m_loaded = true;
    if (!kept || !kept->payload.is_object()) co_return;
    const auto orders = kept->payload.find("orders");
    if (orders == kept->payload.end() || !orders->is_array()) co_return;
    for (const Json &entry : *orders)
        if (const std::optional<KeptAccept> accept = acceptOf(entry))
            m_accepts.insert(accept->orderId, *accept);
}

// There is no wait between the test and the insert, so two callers cannot both get true. The id
// stays claimed until release() is called.
bool KeptAccepts::claim(qint64 orderId) {
    if (m_settling.contains(orderId)) return false;
    m_settling.insert(orderId);
    return true;
}

QCoro::Task<QList<KeptAccept>> KeptAccepts::all() {
    const auto alive = m_lifetime.token();
    auto loading = loadOnce();
    co_await loading;
    alive.check();
    co_return m_accepts.values();
}

QCoro::Task<> KeptAccepts::write() {
    // An empty set removes the record instead of storing an empty list; loadOnce() treats both
    // alike.
    if (m_accepts.isEmpty()) {
        auto forgetting = m_store.forgetRead(keptKey);
        co_await forgetting;
        co_return;
    }
    // The set is copied into JSON before the wait, and no member is used after it, so this needs
    // no lifetime token.
    Json orders = Json::array();
    for (const KeptAccept &accept : m_accepts)
        orders.push_back(entryOf(accept));
    // The database runs its jobs in order: the last write started holds the latest set.
    auto writing = m_store.rememberRead(keptKey, Json{{"orders", std::move(orders)}});
    co_await writing;
}

QCoro::Task<> KeptAccepts::keep(KeptAccept accept) {
    const auto alive = m_lifetime.token();
    auto loading = loadOnce();
    co_await loading;
    alive.check();
    m_accepts.insert(accept.orderId, std::move(accept));
    auto writing = write();
    co_await writing;
}

QCoro::Task<> KeptAccepts::forget(qint64 orderId) {
    const auto alive = m_lifetime.token();
    auto loading = loadOnce();
    co_await loading;
    alive.check();
    // An order that was not kept changes nothing, so nothing is written.
    if (!m_accepts.remove(orderId)) co_return;
    auto writing = write();
    co_await writing;
}

QCoro::Task<> KeptAccepts::printing(qint64 orderId, Json jobs) {
    const auto alive = m_lifetime.token();
    auto loading = loadOnce();
    co_await loading;
    alive.check();
    // Creates the entry when the order was not kept, with empty texts and a total of 0, which is
    // why the id is set as well. The reference is not used after the wait below, when another call
    // may change the map.
    KeptAccept &accept = m_accepts[orderId];
    accept.orderId = orderId;
    accept.printing = true;
    accept.jobs = std::move(jobs);
    auto writing = write();
    co_await writing;
}
