#pragma once

// How the service prices an order the till sends: its own reading of the menu, independent of the
// till's pricer, so a sale the till priced offline can come back at another total. It prices the
// lines (typed prices, the dearer half, modifiers), the cashier's discount or free of charge, the
// delivery charge and the menu's taxes at the blend of cash and card that pays the order.
// Campaigns, free gifts and deal upgrades are not priced here.

#include "local_service/demo_data.h"

#include <optional>
#include <string>

namespace local_service {

struct OrderPrice {
    double itemsTotal = 0;
    double discountAmount = 0;
    double taxAmount = 0;
    double deliveryCharge = 0;
    double total = 0;
    std::string discountLabel; // empty without a discount
    // The order's items as the service lists them: names, modifiers, components, halves and amounts.
    Json lines = Json::array();
    // One entry per tax that applied: "name", "rate" (at the blend that pays) and "amount".
    Json taxBreakdown = Json::array();
};

// Rounds to cents, half away from zero.
double rounded(double amount);

// The change handed back on the cash payments: what was tendered above each one's amount.
double changeGiven(const Json &payments);

// `order` in the shape a till sends it. None when the order has no items or an item names a variant
// that is not on the menu.
std::optional<OrderPrice> priceOrder(const Json &menu, const Json &order);

// An order's "items" as the service lists them, with each deal's fixed items from the menu put
// among its picks in the menu's order: what the receipt, the bill and the kitchen's ticket name.
// The order itself lists the picks alone, which a till recalling it reads back as the deal's choices.
Json withDealItems(const Json &menu, Json items);

// What the service prices a kept order from: its own items, gift, discount, charge and payments,
// in the shape `priceOrder` reads.
Json pricingInputOf(const Json &order);

} // namespace local_service
