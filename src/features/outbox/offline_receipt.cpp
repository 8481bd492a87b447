/*
 * Builds a receipt document from a sale held on the till, with no figures fetched from elsewhere.
 * The constructor keeps the bundle's "receipt" map, which supplies company, branch, settings and
 * logo; forSale adds the order made by orderOf. There, cart lines supply names, options and notes
 * while the quote supplies the amounts, the two being matched by index. Quote lines beyond the
 * cart's are added as free items when they carry an offer.
 */
#include "features/outbox/offline_receipt.h"

#include "core/money.h"

#include <vector>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

std::string receiptUtf8(const QString &text) { return text.toStdString(); }

Json receiptOptionalText(const std::optional<QString> &text) {
    return text ? Json(receiptUtf8(*text)) : Json(nullptr);
}

// The value under `key` when it is a map, else an empty map.
Json receiptMapAt(const Json &map, const char *key) {
    // A missing or wrongly typed value becomes an empty map, so lookups can be chained: a bundle
    // without "receipt" gives an empty block, and each part read from that block is empty too.
    if (!map.is_object()) return Json::object();
    const auto found = map.find(key);
    return found != map.end() && found->is_object() ? *found : Json::object();
}

QString receiptTypeLabel(const QString &orderType) {
    if (orderType == u"dine_in") return u"Dine In"_s;
    if (orderType == u"takeaway") return u"Takeaway"_s;
    if (orderType == u"delivery") return u"Delivery"_s;
    if (orderType == u"retail") return u"Retail"_s;
    return orderType;
}

Json receiptJsonList(const std::vector<Json> &values) {
    Json out = Json::array();
    for (const Json &value : values)
        out.push_back(value);
    return out;
}

Json receiptModifiers(const std::vector<Modifier> &modifiers,
                      const std::vector<std::int64_t> &optionValueIds) {
    Json out = Json::array();
    for (const Modifier &modifier : modifiers)
        out.push_back(Json{{"name", receiptUtf8(modifier.displayName())},
                           {"price_delta", modifier.priceFor(optionValueIds)}});
    return out;
}

// One half of a half-and-half item: its product's name, and its own options when it has any.
Json receiptHalf(const QString &name, const std::vector<std::vector<Modifier>> &halfModifiers,
                 std::size_t at) {
    Json half{{"name", receiptUtf8(name)}};
    // The list may be shorter than the two halves, so the index is checked first. A half without
    // options gets no "modifiers" key at all.
    if (at < halfModifiers.size() && !halfModifiers[at].empty()) {
        Json names = Json::array();
        for (const Modifier &modifier : halfModifiers[at])
            names.push_back(Json{{"name", receiptUtf8(modifier.displayName())}});
        half["modifiers"] = std::move(names);
    }
    return half;
}

// The figures every item carries, from its priced line.
void receiptFigures(Json &item, const QuotedLine &quoted) {
    item["line_subtotal"] = quoted.grossAmount;
    item["discount_amount"] = quoted.discountAmount;
    item["net_amount"] = quoted.netAmount;
    item["tax_amount"] = quoted.taxAmount;
    item["line_total"] = quoted.lineTotal;
    item["tax_snapshot"] = receiptJsonList(quoted.taxSnapshot);
}

} // namespace

OfflineReceipt::OfflineReceipt(const Json &bundleData) : m_block(receiptMapAt(bundleData, "receipt")) {}

QString OfflineReceipt::methodLabel(const QString &method) {
    if (method == u"cash") return u"Cash"_s;
    if (method == u"card") return u"Card"_s;
    if (method == u"wallet") return u"Wallet"_s;
    if (method == u"bank") return u"Bank transfer"_s;
    if (method == u"credit") return u"Credit"_s;
    return method;
}

ReceiptDocument OfflineReceipt::forSale(const ReceiptSale &sale) const {
    ReceiptDocument document;
    document.order = orderOf(sale);
    document.company = receiptMapAt(m_block, "company");
    document.branch = receiptMapAt(m_block, "branch");
    document.settings = receiptMapAt(m_block, "settings");
    document.logo = receiptMapAt(m_block, "logo");
    document.isTest = false;
    return document;
}

Json OfflineReceipt::orderOf(const ReceiptSale &sale) const {
    const Cart &cart = sale.cart;
    const Quote &quote = sale.quote;

    // The cash part of the payment is what the tendered amount is measured against, so that in a
    // split payment the card part does not enter into the change.
    double cash = 0;
    for (const auto &[method, amount] : sale.payments)
        if (method == u"cash") cash = amount;
    std::optional<double> tendered;
    double change = 0;
    // For a cash part of 18.50 and 20 handed over, tendered is 20 and change 1.50. If the amount
    // handed over is absent or no more than the cash part, tendered stays empty, change stays 0
    // and the payment below shows its own amount as tendered.
    if (sale.cashTendered && *sale.cashTendered > cash) {
        tendered = Money::round(*sale.cashTendered);
        change = Money::round(*tendered - cash);
    }

    Json items = Json::array();
    // Quote line i prices cart line i. Should the quote be shorter, the item is still printed,
    // with the figures of a default QuotedLine.
    for (std::size_t i = 0; i < cart.lines.size(); ++i)
        items.push_back(itemOf(cart.lines[i], i < quote.lines.size() ? quote.lines[i] : QuotedLine{}));
    // Starts where the cart ends: with 2 cart lines and 3 quote lines, only index 2 is looked at,
    // and it is printed only if it has a free offer.
    for (std::size_t i = cart.lines.size(); i < quote.lines.size(); ++i)
        if (quote.lines[i].freeOffer) items.push_back(freeItemOf(quote.lines[i]));

    Json payments = Json::array();
    std::vector<double> amounts;
    for (const auto &[method, amount] : sale.payments) {
        amounts.push_back(amount);
        // A label supplied with the sale wins over the built-in one; a method known to neither is
        // shown as it stands.
        const auto label = sale.paymentLabels.find(method);
        Json payment = Json::object();
        payment["method"] = receiptUtf8(method);
        payment["method_label"] =
            receiptUtf8(label != sale.paymentLabels.end() ? label->second : methodLabel(method));
        payment["amount"] = Money::round(amount);
        // Only cash can show more than was charged; other methods repeat their rounded amount.
        payment["tendered_amount"] = method == u"cash" && tendered ? *tendered : Money::round(amount);
        payments.push_back(std::move(payment));
    }

    // Stays null when the sale has no customer or one with nothing filled in, instead of a map of
    // blank texts.
    Json customer = nullptr;
    if (cart.customer && !cart.customer->isEmpty())
        customer = Json{{"name", receiptUtf8(cart.customer->name.trimmed())},
                        {"phone", receiptUtf8(cart.customer->phone.trimmed())},
                        {"address", receiptUtf8(cart.customer->address.trimmed())}};
    // One text serves as both the created and the completed time, so the two cannot differ.
    const std::string at = receiptUtf8(toIsoUtcText(sale.at));

    Json order = Json::object();
    order["order_no"] = receiptUtf8(sale.orderNo);
    order["type"] = receiptUtf8(cart.orderType);
    order["type_label"] = receiptUtf8(receiptTypeLabel(cart.orderType));
    order["table_number"] = receiptOptionalText(cart.tableNumber);
    order["customer"] = std::move(customer);
    order["cashier"] = receiptUtf8(sale.cashierName);
    order["terminal"] = receiptUtf8(sale.terminalName);
    order["items"] = std::move(items);
    order["items_total"] = quote.itemsTotal;
    order["discount_amount"] = quote.discountAmount;
    order["discount_label"] = receiptOptionalText(quote.discount.label);
    order["discount_reason"] = receiptOptionalText(quote.discount.reason);
    order["is_foc"] = quote.discount.kind == u"foc"_s;
    order["delivery_charge"] = quote.deliveryCharge;
    order["net_amount"] = quote.netTotal;
    order["tax_amount"] = quote.taxTotal;
    order["tax_breakdown"] = receiptJsonList(quote.taxBreakdown);
    order["total"] = quote.total;
    // Sums the amounts as given, not the rounded ones shown per payment.
    order["paid_amount"] = Money::sum(amounts);
    order["change_amount"] = change;
    order["fiscal_invoice_no"] = nullptr;
    order["payments"] = std::move(payments);
    order["completed_at"] = at;
    order["created_at"] = at;
    return order;
}

Json OfflineReceipt::itemOf(const CartLine &line, const QuotedLine &quoted) {
    Json item = Json::object();
    item["name"] = line.isHalfAndHalf() ? std::string("Half & Half") : receiptUtf8(line.product().name);
    item["variant_name"] = receiptUtf8(line.variant().name);
    // The "halves" key exists only on half-and-half items and has two entries; a missing second
    // product leaves its name empty without shifting positions.
    if (line.isHalfAndHalf())
        item["halves"] = Json::array({receiptHalf(line.product().name, line.halfModifiers(), 0),
                                      receiptHalf(line.halfProduct() ? line.halfProduct()->name : QString(),
                                                  line.halfModifiers(), 1)});
    item["quantity"] = line.quantity();
    item["unit_price"] = quoted.unitPrice;
    receiptFigures(item, quoted);
    item["modifiers"] = receiptModifiers(line.modifiers(), line.variant().optionValueIds);
    // Null marks a line that is not a deal; a deal gets an array with one entry per pick.
    Json components = nullptr;
    if (!line.dealPicks().empty()) {
        components = Json::array();
        for (const DealPick &pick : line.dealPicks()) {
            Json component = Json::object();
            // A plain pick is shown by its label. A half-and-half pick has a fixed name here, so
            // what was chosen appears under "halves", where the pick's name is preferred and the
            // label fills in.
            component["name"] = pick.halfVariantId ? std::string("Half & Half") : receiptUtf8(pick.label);
            component["quantity"] = pick.quantity;
            component["price_delta"] = pick.priceDelta;
            if (pick.halfVariantId)
                component["halves"] =
                    Json::array({Json{{"name", receiptUtf8(pick.name.isEmpty() ? pick.label : pick.name)}},
                                 Json{{"name", receiptUtf8(pick.halfName)}}});
            components.push_back(std::move(component));
        }
    }
    item["components"] = std::move(components);
    item["notes"] = receiptOptionalText(line.notes());
    return item;
}

// A free line has no cart line behind it, so name, variant, modifiers and option values come from
// the quote itself. The unit price is written as 0, and the value given away goes into
// original_unit_price, or null when the quote has none.
Json OfflineReceipt::freeItemOf(const QuotedLine &quoted) {
    Json item = Json::object();
    item["name"] = receiptUtf8(quoted.name);
    item["variant_name"] = receiptUtf8(quoted.variantName);
    item["quantity"] = quoted.quantity;
    item["unit_price"] = 0.0;
    item["original_unit_price"] = quoted.freeUnitValue ? Json(*quoted.freeUnitValue) : Json(nullptr);
    receiptFigures(item, quoted);
    item["modifiers"] = receiptModifiers(quoted.modifiers, quoted.optionValueIds);
    item["components"] = nullptr;
    item["free_offer"] = quoted.freeOffer ? *quoted.freeOffer : Json(nullptr);
    item["notes"] = nullptr;
    return item;
}
