/*
 * Builds the three pick lists of the sale-details sheet. Channels and credit customers are
 * ServiceLists whose fetch coroutines ask the API and turn the "data" array of the answer into
 * entries; areas are derived from the held bundle without a request. A change of menu starts a new
 * read of the customers, and a change of the bundle holder drives the areas.
 */
#include "features/cart/sale_details_providers.h"

#include "core/api_failure.h"
#include "core/tavrilo_api.h"
#include "domain/menu_bundle.h"

#include <QPointer>

using Json = nlohmann::ordered_json;

namespace {
// The result refers into `answer` or to the shared empty array, so `answer` must outlive its use.
// An answer that is not an object, or whose "data" is missing or no array, reads as an empty list.
const Json &saleListIn(const Json &answer) {
    static const Json none = Json::array();
    const auto found = answer.find("data");
    return found != answer.end() && found->is_array() ? *found : none;
}

QCoro::Task<std::vector<SaleOption>> fetchChannels(TavriloApi *api) {
    auto request =
        api->getObject(QStringLiteral("channels"), {{QStringLiteral("active_only"), QStringLiteral("1")}});
    const Json answer = co_await request;
    co_return SaleOption::listOf(saleListIn(answer));
}

// `menu` is checked after the wait: the registry may have been taken down meanwhile.
QCoro::Task<std::vector<CreditCustomer>> fetchCreditCustomers(TavriloApi *api, QPointer<MenuHolder> menu) {
    std::vector<CreditCustomer> customers;
    try {
        auto request = api->getObject(QStringLiteral("customers"),
                                      {{QStringLiteral("credit_only"), QStringLiteral("1")},
                                       {QStringLiteral("per_page"), QStringLiteral("200")}});
        const Json answer = co_await request;
        for (const Json &entry : saleListIn(answer))
            if (entry.is_object()) customers.push_back(CreditCustomer::fromJson(entry));
    } catch (const ApiFailure &) {
        // Falling back here ends the read normally, so the list counts as loaded and
        // `reloadIfFailed` will not ask again; the next read comes with another menu or an
        // explicit `reload`. Only ApiFailure is handled this way; other exceptions reach the
        // ServiceList as a failed read.
        const std::shared_ptr<const Menu> known = menu ? menu->value() : nullptr;
        co_return known ? known->creditCustomers : std::vector<CreditCustomer>{};
    }
    co_return customers;
}
} // namespace

std::unique_ptr<ServiceList<SaleOption>> buildChannels(Registry &registry) {
    TavriloApi *api = &registry.read(apiProvider);
    // The pointer is passed as an argument so that the coroutine keeps its own copy and does not
    // depend on the lambda's captures.
    return std::make_unique<ServiceList<SaleOption>>([api] { return fetchChannels(api); });
}

std::unique_ptr<DerivedValue<std::vector<SaleOption>>> buildAreas(Registry &registry) {
    BundleHolder &bundle = registry.read(bundleProvider);
    auto areas = std::make_unique<DerivedValue<std::vector<SaleOption>>>([&bundle] {
        const std::shared_ptr<const CachedMenuBundle> held = bundle.value();
        if (!held || !held->data.is_object()) return std::vector<SaleOption>{};
        const auto found = held->data.find("areas");
        return found == held->data.end() ? std::vector<SaleOption>{} : SaleOption::listOf(*found);
    });
    areas->follow(&bundle, &BundleHolder::changed);
    return areas;
}

std::unique_ptr<ServiceList<CreditCustomer>> buildCreditCustomers(Registry &registry) {
    TavriloApi *api = &registry.read(apiProvider);
    MenuHolder *menu = &registry.read(menuProvider);
    auto customers = std::make_unique<ServiceList<CreditCustomer>>(
        [api, menu = QPointer(menu)] { return fetchCreditCustomers(api, menu); });
    // Only another menu counts: the menu holder also speaks while a new bundle merely loads.
    auto seen = std::make_shared<std::shared_ptr<const Menu>>(menu->value());
    // With the list as context object, Qt drops the connection when the list is destroyed, so the
    // raw `list` pointer is not used after that.
    QObject::connect(menu, &MenuHolder::changed, customers.get(), [menu, seen, list = customers.get()] {
        // Menus are compared by pointer, not content: a newly built menu with equal data still
        // causes a read.
        if (menu->value() == *seen) return;
        *seen = menu->value();
        list->reload();
    });
    return customers;
}
