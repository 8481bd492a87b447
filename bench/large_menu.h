/*
 * Builds a synthetic menu as JSON text from nothing but a product count, so a given size yields
 * the same bytes in every run. Callers go through bytes(), which looks the size up in a static map
 * and calls bundleBytes() on a miss. Ids come from counters and loop indexes, with no randomness.
 */
#pragma once

// The menu of a shop of a given size, shared by the menu benchmarks, as the bytes of a bundle: per
// product four variants (each with a SKU and a barcode), a modifier group on every tenth, and 40
// categories whatever the size. The benchmarks run it at 500, 5,000 and 50,000 products.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace large_menu {
using Json = nlohmann::ordered_json;

inline const char *const kWords[] = {"Pizza", "Burger", "Wrap",  "Salad", "Pasta", "Shake", "Tea",   "Coffee",
                                     "Cake",  "Fries",  "Wings", "Soup",  "Roll",  "Taco",  "Curry", "Rice"};

inline std::string bundleBytes(int productCount) {
    Json categories = Json::array();
    for (int c = 1; c <= 40; ++c)
        categories.push_back({{"id", c}, {"name", "Category " + std::to_string(c)}, {"sort_order", c}});
    Json products = Json::array();
    // These run on across products, so ids do not repeat: product 1 takes variants 1 to 4, product
    // 2 takes 5 to 8.
    int variantId = 1, groupId = 1, modifierId = 1;
    for (int p = 1; p <= productCount; ++p) {
        Json variants = Json::array();
        // At 50,000 products the last variant id is 200,000 and its barcode 4200000, so barcodes
        // stay seven digits long.
        for (int v = 0; v < 4; ++v, ++variantId)
            variants.push_back({{"id", variantId},
                                {"name", "Size " + std::to_string(v)},
                                {"price", 100 + v * 50},
                                {"option_value_ids", {v + 1}},
                                {"is_default", v == 0},
                                {"sku", "SKU-" + std::to_string(variantId)},
                                {"barcode", std::to_string(4000000 + variantId)}});
        // Starts as an array, so a product without modifiers dumps [] here rather than null.
        Json groups = Json::array();
        if (p % 10 == 0) {
            Json modifiers = Json::array();
            for (int m = 0; m < 4; ++m, ++modifierId)
                modifiers.push_back({{"id", modifierId},
                                     {"modifier_group_id", groupId},
                                     {"name", "Extra " + std::to_string(m)},
                                     {"price_delta", 30},
                                     {"option_prices", Json::array()}});
            // The group id moves on only here, after the four modifiers have stored it: product 10
            // gets group 1 with modifiers 1 to 4, product 20 gets group 2 with 5 to 8.
            groups.push_back({{"id", groupId++},
                              {"name", "Extras"},
                              {"min_select", 0},
                              {"max_select", 2},
                              {"modifiers", modifiers},
                              {"option_scopes", Json::array()}});
        }
        // Categories go round from the second: product 1 is in category 2, product 39 in 40,
        // product 40 back in 1. The number in the name keeps it unique though the words repeat
        // every 16.
        products.push_back({{"id", p},
                            {"name", std::string(kWords[p % 16]) + " " + std::to_string(p)},
                            {"type", "variant"},
                            {"category_id", 1 + p % 40},
                            {"image_url", "https://cdn.example.test/p/" + std::to_string(p) + ".jpg"},
                            {"available_days", {1, 2, 3, 4, 5, 6, 7}},
                            {"variants", variants},
                            {"option_types", Json::array()},
                            {"modifier_groups", groups},
                            {"deal_items", Json::array()}});
    }
    const Json bundle = {{"version", "bench"},
                         {"settings", {{"discounts.max_discount_percent", "30"}}},
                         {"categories", categories},
                         {"products", products},
                         {"taxes", {{{"id", 1}, {"name", "GST"}, {"rate_cash", 16}}}}};
    return bundle.dump();
}

// The sizes every menu benchmark runs at.
inline const std::vector<std::int64_t> scales{500, 5'000, 50'000};

// Made once per size, before any timing that reads it.
inline const std::string &bytes(std::int64_t productCount) {
    static std::map<std::int64_t, std::string> made;
    auto found = made.find(productCount);
    // Map nodes do not move when another size is added, so references handed out earlier stay
    // valid.
    if (found == made.end()) found = made.emplace(productCount, bundleBytes(int(productCount))).first;
    return found->second;
}

} // namespace large_menu
