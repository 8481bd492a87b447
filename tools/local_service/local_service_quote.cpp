// The price of an order before it is taken ("orders/quote"), as the pay sheet asks for it after
// every change. The service prices by its own rules (order_pricing.h); the operator's surcharge
// makes its figures differ from the till's own, so the sheet's reading of them can be tried.

#include "local_service/local_service.h"

#include "local_service/service_text.h"

#include <algorithm>

namespace local_service {

std::optional<OrderPrice> LocalService::pricedWithSwitches(const Json &body) const {
    std::optional<OrderPrice> price = priceOrder(m_data.menu, body);
    if (price && price->total > 0 && m_switches.surcharge != 0)
        price->total = std::max(0.0, rounded(price->total + m_switches.surcharge));
    return price;
}

LocalService::Answer LocalService::quoteOrder(Context &context) {
    // A recalled order is quoted as its payment will be priced: with the discount and free item it
    // was held with, which the till's cart does not carry.
    Json body = context.call.body;
    if (const auto id = body.find("order_id"); id != body.end() && id->is_number_integer())
        if (const OrderRecord *order = orderById(id->get<std::int64_t>())) body = keptWith(order->data, body);
    const std::optional<OrderPrice> price = pricedWithSwitches(body);
    if (!price) {
        Refusal refusal;
        refusal.add("items", "A product of this order is not on the menu.");
        return {422, refusal.body()};
    }
    Json totals = Json::object();
    totals["items_total"] = price->itemsTotal;
    totals["discount_amount"] = price->discountAmount;
    totals["tax_amount"] = price->taxAmount;
    totals["delivery_charge"] = price->deliveryCharge;
    totals["delivery_waived"] = 0;
    totals["total"] = price->total;
    Json data = Json::object();
    data["totals"] = std::move(totals);
    data["tax_breakdown"] = Json::array();
    data["available_campaigns"] = Json::array();
    data["requires_campaign_choice"] = false;
    data["discount"] = {{"campaign_id", nullptr}};
    data["lines"] = Json::array();
    data["card_offer"] = {{"running", false}};
    return {200, {{"data", std::move(data)}}};
}

} // namespace local_service
