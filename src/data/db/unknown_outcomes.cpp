/*
 * Translates between a write whose outcome is open and a row among the store's kept reads.
 * supplierPayment, riderCount or sale names what the write is for, and keyOf turns that name into
 * the row's key for keep, find, allUnder and forget. Rows read back pass through writeOf, which
 * gives none for a row it cannot use.
 */
#include "data/db/unknown_outcomes.h"

using Json = nlohmann::ordered_json;

UnknownOutcomes::UnknownOutcomes(OfflineStore &store) : m_store(store) {}

// supplierPayment(7) gives "suppliers/7/payments", kept under
// "unknown_outcome:suppliers/7/payments". With a changed prefix, rows stored earlier would no
// longer be found.
QString UnknownOutcomes::keyOf(const QString &what) { return QStringLiteral("unknown_outcome:") + what; }

QString UnknownOutcomes::supplierPayment(std::int64_t supplierId) {
    return supplierPayments + QString::number(supplierId) + QStringLiteral("/payments");
}

QString UnknownOutcomes::riderCount(std::int64_t riderId) { return riderCounts + QString::number(riderId); }

QString UnknownOutcomes::sale(const QString &clientUuid) { return sales + clientUuid; }

namespace {
std::optional<UnknownOutcomes::Write> writeOf(const Json &kept) {
    if (!kept.is_object()) return std::nullopt;
    const auto uuid = kept.find("client_uuid");
    const auto body = kept.find("body");
    // The type is tested before get_ref, which throws on a value that is not a string.
    if (uuid == kept.end() || !uuid->is_string() || uuid->get_ref<const std::string &>().empty() ||
        body == kept.end() || !body->is_object())
        return std::nullopt;
    return UnknownOutcomes::Write{.clientUuid = QString::fromStdString(uuid->get<std::string>()),
                                  .body = *body};
}
} // namespace

QCoro::Task<std::optional<UnknownOutcomes::Write>> UnknownOutcomes::find(QString what) {
    auto reading = m_store.lastRead(keyOf(what));
    const std::optional<StoredRead> kept = co_await reading;
    if (!kept) co_return std::nullopt;
    co_return writeOf(kept->payload);
}

QCoro::Task<std::vector<UnknownOutcomes::Write>> UnknownOutcomes::allUnder(QString prefix) {
    auto reading = m_store.readsUnder(keyOf(prefix));
    const std::vector<std::pair<QString, StoredRead>> kept = co_await reading;
    std::vector<Write> writes;
    // A row writeOf cannot use is skipped, so the result can be shorter than the list of rows.
    for (const auto &[key, read] : kept)
        if (std::optional<Write> write = writeOf(read.payload)) writes.push_back(std::move(*write));
    co_return writes;
}

QCoro::Task<> UnknownOutcomes::keep(QString what, Write write) {
    // These two names must stay the ones writeOf looks for, or find would report nothing kept.
    return m_store.rememberRead(
        keyOf(what), Json{{"client_uuid", write.clientUuid.toStdString()}, {"body", std::move(write.body)}});
}

QCoro::Task<> UnknownOutcomes::forget(QString what) { return m_store.forgetRead(keyOf(what)); }
