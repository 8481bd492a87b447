#pragma once

// A small shop for the browser, the scanner and the discount sheet: Drinks (Cola by can or bottle,
// Water), Food (a Burger with its own barcode and its variant's, a Pizza whose sauce must be
// chosen) and Desserts, which holds nothing. Every variant but the pizza's has a barcode.

#include "support/fake_service_till.h"
#include "support/json_of.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace scan_menu {

inline nlohmann::ordered_json bundleData(nlohmann::ordered_json settings = nlohmann::ordered_json::object()) {
    auto data = jsonOf(R"({
  "categories": [
    {"id": 1, "name": "Drinks", "sort_order": 1},
    {"id": 2, "name": "Food", "sort_order": 2},
    {"id": 3, "name": "Desserts", "sort_order": 3}],
  "products": [
    {"id": 1, "name": "Cola", "type": "variant", "category_id": 1, "variants": [
      {"id": 11, "name": "Can", "price": 150, "sku": "COLA-CAN", "barcode": "5449000000996", "is_default": true},
      {"id": 12, "name": "Bottle", "price": 300, "sku": "COLA-BTL", "barcode": "5449000054227"}]},
    {"id": 2, "name": "Water", "type": "variant", "category_id": 1, "variants": [
      {"id": 21, "name": "500 ml", "price": 100, "sku": "WTR", "barcode": "8964000003013"}]},
    {"id": 3, "name": "Burger", "type": "variant", "category_id": 2, "barcode": "8964000000012", "variants": [
      {"id": 31, "name": "Regular", "price": 550, "sku": "BRG", "barcode": "8964000000029"}]},
    {"id": 4, "name": "Pizza", "type": "variant", "category_id": 2, "variants": [
      {"id": 41, "name": "Regular", "price": 900, "sku": "PZ"}],
     "modifier_groups": [
       {"id": 1, "name": "Sauce", "min_select": 1, "max_select": 1, "is_required": true, "modifiers": [
         {"id": 101, "modifier_group_id": 1, "name": "Tomato", "price_delta": 0},
         {"id": 102, "modifier_group_id": 1, "name": "BBQ", "price_delta": 50}]}]}]
})");
    data["settings"] = std::move(settings);
    return data;
}

// A paired till on the fake service whose menu is this one, loaded.
struct Till : FakeServiceTill {
    explicit Till(nlohmann::ordered_json settings = nlohmann::ordered_json::object()) {
        pair(nlohmann::ordered_json{{"id", 1}, {"branch_id", 3}});
        service.on("GET", "pos/offline-bundle").reply(200, {{"data", bundleData(std::move(settings))}});
        MenuHolder &menu = registry->read(menuProvider);
        if (!QTest::qWaitFor([&] { return menu.status() != LoadStatus::loading; }, patient(60'000)))
            qFatal("the menu did not load");
    }

    std::shared_ptr<const Product> product(std::int64_t id) {
        const auto menu = registry->read(menuProvider).value();
        for (const Product &candidate : menu->products)
            if (candidate.id == id) return {menu, &candidate};
        return {};
    }
};

} // namespace scan_menu
