#include "data/db/unknown_outcomes.h"

using Json = nlohmann::ordered_json;

UnknownOutcomes::UnknownOutcomes(OfflineStore &store) : m_store(store) {}

QString UnknownOutcomes::keyOf(const QString &what) { return QStringLiteral("unknown_outcome:") + what; }

QString UnknownOutcomes::supplierPayment(std::int64_t supplierId) {
    return supplierPayments + QString::number(supplierId) + QStringLiteral("/payments");
}

QString UnknownOutcomes::riderCount(std::int64_t riderId) { return riderCounts + QString::number(riderId); }

QCoro::Task<std::optional<UnknownOutcomes::Write>> UnknownOutcomes::find(QString what) {
    auto reading = m_store.lastRead(keyOf(what));
    const std::optional<StoredRead> kept = co_await reading;
    if (!kept || !kept->payload.is_object()) co_return std::nullopt;
    const auto uuid = kept->payload.find("client_uuid");
    const auto body = kept->payload.find("body");
    if (uuid == kept->payload.end() || !uuid->is_string() || uuid->get_ref<const std::string &>().empty() ||
        body == kept->payload.end() || !body->is_object())
        co_return std::nullopt;
    co_return Write{.clientUuid = QString::fromStdString(uuid->get<std::string>()), .body = *body};
}

QCoro::Task<> UnknownOutcomes::keep(QString what, Write write) {
    return m_store.rememberRead(
        keyOf(what), Json{{"client_uuid", write.clientUuid.toStdString()}, {"body", std::move(write.body)}});
}

QCoro::Task<> UnknownOutcomes::forget(QString what) { return m_store.forgetRead(keyOf(what)); }
