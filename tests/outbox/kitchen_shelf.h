/*
 * Builds fixed products and categories from literals and offers small helpers that turn them into
 * cart lines, kitchen settings and local times. The products go through Product::fromJson, so they
 * have the form that parsed data has. A test picks a product, names its variant and modifiers by
 * position, and gets a cart line. The only state that changes is the counter behind the line keys.
 */
#pragma once

// A small kitchen for ticket tests: pizzas in the "Oven" department (sort order 2, printer 31), a
// drink whose category belongs to the "Bar" (sort order 1, printer 32), a side with no department
// at all, and a meal deal. Times are wall clocks at +05:00.

#include "data/models/category.h"
#include "domain/cart.h"
#include "support/json_of.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <nlohmann/json.hpp>

#include <memory>

namespace kitchen_shelf {

using Json = nlohmann::ordered_json;

// The result is shared and const, so many lines can refer to one product without one test altering
// it for another.
inline std::shared_ptr<const Product> productOf(const char *json) {
    return std::make_shared<const Product>(Product::fromJson(jsonOf(json)));
}

// Positions matter here, because the helpers below pick by index: group 0 holds Olives and then
// Cheese, group 1 holds Thin. Cheese alone has a display_name, which differs from its name and has
// a blank at each end.
inline const std::shared_ptr<const Product> pizza = productOf(R"({
  "id": 10, "name": "Margherita", "category_id": 1, "department_id": 7,
  "variants": [{"id": 100, "name": "Regular", "price": 450}, {"id": 101, "name": "Large", "price": 850}],
  "modifier_groups": [
    {"id": 1, "name": "Toppings", "modifiers": [{"id": 3, "modifier_group_id": 1, "name": "Olives", "price_delta": 50},
                                                {"id": 5, "modifier_group_id": 1, "name": "Cheese", "display_name": " Extra cheese ",
                                                 "price_delta": 60}]},
    {"id": 2, "name": "Crust", "modifiers": [{"id": 4, "modifier_group_id": 2, "name": "Thin", "price_delta": 0}]}]})");
// Large is variant 0 here but variant 1 on the pizza, so the same index does not mean the same
// size.
inline const std::shared_ptr<const Product> pepperoni = productOf(R"({
  "id": 11, "name": "Pepperoni", "category_id": 1, "department_id": 7,
  "variants": [{"id": 111, "name": "Large", "price": 905}],
  "modifier_groups": [{"id": 9, "name": "Heat", "modifiers": [{"id": 12, "modifier_group_id": 9, "name": "Jalapeno", "price_delta": 40}]}]})");
// Has no department_id of its own; only its category, 2, leads to department 8.
inline const std::shared_ptr<const Product> cola = productOf(R"({
  "id": 20, "name": "Cola", "category_id": 2, "variants": [{"id": 200, "name": "Can", "price": 120}]})");
inline const std::shared_ptr<const Product> fries = productOf(R"({
  "id": 40, "name": "Fries", "variants": [{"id": 400, "name": "Regular", "price": 200}]})");
inline const std::shared_ptr<const Product> meal = productOf(R"({
  "id": 30, "name": "Meal", "type": "deal", "category_id": 1, "department_id": 7,
  "variants": [{"id": 300, "name": "Meal", "price": 1200}]})");

// Pizzas names no department, so a pizza's department can only come from the product itself.
inline const std::vector<Category> categories{{.id = 1, .name = QStringLiteral("Pizzas")},
                                              {.id = 2, .name = QStringLiteral("Drinks"), .departmentId = 8}};

// The bundle's data with these settings.
inline Json bundle(Json settings) {
    // The departments are uneven on purpose of the data: Oven comes first though Bar sorts before
    // it, Bar's id is the text "8" while the category holds the number 8, and a plain string sits
    // between them.
    return Json{
        {"settings", std::move(settings)},
        {"branch", {{"name", "Gulberg"}}},
        {"departments",
         Json::array({Json{{"id", 7}, {"name", "Oven"}, {"sort_order", 2}, {"printer_id", 31}}, "not a map",
                      Json{{"id", "8"}, {"name", "Bar"}, {"sort_order", 1}, {"printer_id", 32}}})}};
}

inline CartLine line(const std::shared_ptr<const Product> &product, std::size_t variantAt,
                     std::int64_t quantity, std::vector<Modifier> modifiers = {},
                     std::optional<QString> notes = {}) {
    // A static in an inline function is one object for the whole program, so keys do not repeat
    // between callers. The number depends on how many lines were made before.
    static int keys = 0;
    return CartLine({.key = QStringLiteral("line-%1").arg(++keys),
                     .product = product,
                     .variant = product->variants.at(variantAt),
                     .quantity = quantity,
                     .modifiers = std::move(modifiers),
                     .notes = std::move(notes)});
}

// Returns a reference into the product, valid while the product lives. For example,
// modifier(pizza, 0, 1) is Cheese.
inline const Modifier &modifier(const std::shared_ptr<const Product> &product, std::size_t group,
                                std::size_t at) {
    return product->modifierGroups.at(group).modifiers.at(at);
}

// A wall-clock moment at +05:00.
inline LocalTime at(QDate date, QTime time) {
    // The wall time is first read as if it were UTC, then moved back by the offset: 12:00 on the
    // wall becomes 07:00 UTC, kept with an offset of 18000 seconds.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    return LocalTime(UtcTime::fromMilliseconds(wall - 5 * 3600 * 1000), 5 * 3600);
}

} // namespace kitchen_shelf
