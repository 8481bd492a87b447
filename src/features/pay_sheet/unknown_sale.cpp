#include "features/pay_sheet/unknown_sale.h"

#include "data/db/unknown_outcomes.h"

#include <QLoggingCategory>

using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcUnknownSale, "tavrilo.sale")
} // namespace

namespace unknown_sale {

QCoro::Task<> keep(Registry &registry, QString clientUuid, Json body) {
    // The request as it goes, key and all: settled by itself, it goes again unchanged.
    auto keeping =
        registry.read(unknownOutcomesProvider)
            .keep(UnknownOutcomes::sale(clientUuid), {.clientUuid = clientUuid, .body = std::move(body)});
    co_await keeping;
}

QCoro::Task<> forget(QPointer<Registry> registry, QString clientUuid) {
    if (!registry || registry->isTornDown()) co_return;
    try {
        auto forgetting = registry->read(unknownOutcomesProvider).forget(UnknownOutcomes::sale(clientUuid));
        co_await forgetting;
    } catch (const std::exception &error) {
        // Settled by itself later: the service answers the key with the sale it took.
        qCWarning(lcUnknownSale) << "a settled sale's key could not be let go:" << error.what();
    }
}

} // namespace unknown_sale
