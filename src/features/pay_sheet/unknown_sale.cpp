#include "features/pay_sheet/unknown_sale.h"

#include "data/db/unknown_outcomes.h"

#include <QCryptographicHash>
#include <QLoggingCategory>

using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcUnknownSale, "tavrilo.sale")

Json orderOf(const Json &body) {
    Json order = Json::object();
    for (const char *key : {"type", "table_number", "customer", "shift_client_uuid", "items"})
        if (const auto found = body.find(key); found != body.end()) order[key] = *found;
    return order;
}
} // namespace

namespace unknown_sale {

QString keptAs(const Json &body) {
    const QByteArray order = QByteArray::fromStdString(orderOf(body).dump());
    return QStringLiteral("sale ") +
           QString::fromLatin1(QCryptographicHash::hash(order, QCryptographicHash::Sha256).toHex());
}

QCoro::Task<std::optional<QString>> keptKey(Registry &registry, QString keptAs) {
    try {
        auto finding = registry.read(unknownOutcomesProvider).find(std::move(keptAs));
        const std::optional<UnknownOutcomes::Write> kept = co_await finding;
        if (kept) co_return kept->clientUuid;
    } catch (const std::exception &error) {
        // Kept before it went, it is the write of that key that would have failed then.
        qCWarning(lcUnknownSale) << "a kept sale key could not be read:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<> keep(Registry &registry, QString keptAs, QString clientUuid, Json body) {
    auto keeping = registry.read(unknownOutcomesProvider)
                       .keep(std::move(keptAs), {.clientUuid = std::move(clientUuid), .body = orderOf(body)});
    co_await keeping;
}

QCoro::Task<> forget(QPointer<Registry> registry, QString keptAs) {
    if (!registry || registry->isTornDown()) co_return;
    try {
        auto forgetting = registry->read(unknownOutcomesProvider).forget(std::move(keptAs));
        co_await forgetting;
    } catch (const std::exception &error) {
        // Charged again, the same order goes under the old key, which the service answers with
        // the sale it took or takes as new.
        qCWarning(lcUnknownSale) << "a settled sale's key could not be let go:" << error.what();
    }
}

} // namespace unknown_sale
