// What a till does to a sale it already took, from its order detail: the lines that may still come
// back and taking them back, changing how the sale was paid, and sending it to the tax authority.
// A line of an order is known by its place in the order's "items" (1 for the first); what came back
// of it is read from the order's own "returns", so nothing but the order is stored. A signed-in
// cashier needs a manager's approval token for a return or a change; an owner or a manager does not.

#include "local_service/local_service.h"

#include "local_service/order_pricing.h"
#include "local_service/service_text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace local_service {

namespace {

// Answers calls on a stored sale that is found by the id in the path. The three handlers that
// write check the request before they change the order's JSON in place, and end with persist();
// returnableLines reads only. returnableLines and takeItemsBack both rest on returnableOf and
// unitRefundOf, so what the till is shown comes from the same sums as the refund. A return is
// appended to the order's "returns", which returnableOf subtracts the next time round.
// markOrderActions derives from the same data which of these steps the order may still take.
const char *const unknownOrder = "This order is not known to the service.";

// Pads the id with zeros to four digits and never cuts it: 7 with "RT-" gives "RT-0007", and 12345
// gives "RT-12345".
QString returnsNumbered(const char *prefix, std::int64_t id) {
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0'));
}

// The lookup with a default comes first because operator[] on a const Json needs the key to exist.
// An order with no status, or one that is not text, counts as not completed.
bool isCompletedSale(const Json &order) {
    return order.value("status", Json()).is_string() && order["status"] == "completed";
}

// Gives a reference, so nothing is copied. A missing key or a value that is not a list yields the
// shared empty list, which is static so that the reference outlives the call; callers can loop
// without checking.
const Json &listIn(const Json &object, const char *key) {
    static const Json none = Json::array();
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : none;
}

// The quantity of the order's line `lineId` that its returns already took back.
double returnedOf(const Json &order, std::int64_t lineId) {
    double returned = 0;
    // Adds up over every earlier return, since one line may come back in several parts. A taken
    // item without a numeric quantity adds 0.
    for (const Json &taken : listIn(order, "returns"))
        for (const Json &item : listIn(taken, "items"))
            if (item.value("order_item_id", Json()) == Json(lineId))
                returned += numberIn(item, "quantity").value_or(0);
    return returned;
}

// What may still come back of the order's line `lineId` (its place in "items", from 1).
double returnableOf(const Json &order, std::int64_t lineId) {
    const Json &items = listIn(order, "items");
    // The range test must stand before the index, because line ids come from the request and count
    // from 1 while the list counts from 0.
    if (lineId < 1 || lineId > std::int64_t(items.size()) || !items[std::size_t(lineId - 1)].is_object())
        return 0;
    // A line without a quantity counts as one sold, the same default that unitRefundOf and
    // returnableLines use; the three must agree. With 3 sold and 1 returned this gives 2, and it
    // does not go below 0.
    const double sold = numberIn(items[std::size_t(lineId - 1)], "quantity").value_or(1);
    return std::max(0.0, sold - returnedOf(order, lineId));
}

// A null user, meaning nobody is signed in, is not a manager.
bool signedInAsManager(const StaffMember *user) {
    return user &&
           (user->role == QLatin1String("company_owner") || user->role == QLatin1String("branch_manager"));
}

// None when the call may go ahead; a 422 naming "approval_token" when a cashier brought none.
std::optional<Json> wantsManager(const Json &body, const StaffMember *user, const char *message) {
    if (signedInAsManager(user) || textIn(body, "approval_token").value_or(QString()).trimmed().size() > 0)
        return std::nullopt;
    Refusal refusal;
    refusal.add("approval_token", message);
    return refusal.body();
}

// The two lists run in parallel: takeItemsBack finds the position of the word here and takes the
// label at the same position below, so a new condition must go into both at the same place.
const QStringList returnConditionWords{QStringLiteral("good"), QStringLiteral("damaged"),
                                       QStringLiteral("expired")};
const QStringList returnConditionLabels{QStringLiteral("Good"), QStringLiteral("Damaged"),
                                        QStringLiteral("Expired")};

} // namespace

// Writes the flags into the order data it is given. Nothing may come back of an unpaid order, even
// when its lines still have quantities left.
void LocalService::markOrderActions(Json &data) const {
    const bool paid = isCompletedSale(data);
    bool anyLeft = false;
    const std::size_t lines = listIn(data, "items").size();
    for (std::size_t line = 1; line <= lines; ++line)
        anyLeft = anyLeft || returnableOf(data, std::int64_t(line)) > 0;
    data["may_return_at_till"] = paid && anyLeft;
    data["may_change_payment_method"] = paid;
    const bool invoiced = textIn(data, "fiscal_invoice_no").value_or(QString()).size() > 0;
    // Rewritten before the next line reads it: an order once skipped but since given an invoice
    // number stops being skipped, and so may not be sent again.
    data["fiscal_skipped"] = data.value("fiscal_skipped", Json()) == Json(true) && !invoiced;
    data["may_send_to_authority"] = paid && data["fiscal_skipped"] == Json(true);
}

// Works out the refund of one unit, unrounded; takeItemsBack rounds the sum once at the end, so
// that small errors do not add up over the units.
double LocalService::unitRefundOf(const Json &order, const Json &item) const {
    // A line gives back its share of what was paid for the items, its discount and tax with it.
    const double itemsTotal = numberIn(order, "items_total").value_or(0);
    const double quantity = numberIn(item, "quantity").value_or(1);
    // Both values are divisors below. Writing the test as "not above zero" also catches a NaN,
    // which a plain "<= 0" would let through.
    if (!(itemsTotal > 0) || !(quantity > 0)) return 0;
    const double paidForItems =
        numberIn(order, "total").value_or(0) - numberIn(order, "delivery_charge").value_or(0);
    // With items_total 200, total 230 and delivery_charge 50, 180 was paid for the items. A line
    // of 2 units with line_subtotal 100 then gives 180 * 100 / 200 / 2 = 45 a unit.
    return paidForItems * numberIn(item, "line_subtotal").value_or(0) / itemsTotal / quantity;
}

LocalService::Answer LocalService::returnableLines(Context &context) {
    const OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", unknownOrder}}};
    Json lines = Json::array();
    const Json &items = listIn(order->data, "items");
    for (std::size_t at = 0; at < items.size(); ++at) {
        // A skipped entry still uses up its number, because the id comes from the position and not
        // from a count of the lines listed. takeItemsBack looks lines up by that same position.
        if (!items[at].is_object()) continue;
        const auto lineId = std::int64_t(at + 1);
        lines.push_back(
            {{"order_item_id", lineId},
             {"name", items[at].value("name", Json(""))},
             {"variant_name", items[at].value("variant_name", Json(""))},
             {"quantity", numberIn(items[at], "quantity").value_or(1)},
             {"returnable", isCompletedSale(order->data) ? returnableOf(order->data, lineId) : 0.0},
             // What one unit gives back, worked out as a return of it is, so the till can say the
             // cash to hand back while the cashier picks.
             {"unit_refund", unitRefundOf(order->data, items[at])}});
    }
    return {200, {{"data", {{"order_id", order->id}, {"lines", std::move(lines)}}}}};
}

// Gathers the refusals of all fields and items first, so the till can show them together, and
// touches the order only after the last check has passed.
LocalService::Answer LocalService::takeItemsBack(Context &context) {
    OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", unknownOrder}}};
    if (!isCompletedSale(order->data))
        return {422, {{"message", "Only a paid sale can be taken back at the till."}}};
    const Json &body = context.call.body;
    Refusal refusal;
    const std::optional<QString> reason = textIn(body, "reason");
    if (!reason || reason->trimmed().isEmpty()) refusal.add("reason", "Say why the items come back.");
    const Json &asked = listIn(body, "items");
    if (asked.empty()) refusal.add("items", "Pick at least one item to take back.");

    Json items = Json::array();
    double total = 0;
    // What this return takes of each line so far, so a line named twice is capped as a whole.
    std::map<std::int64_t, double> taking;
    const Json &sold = listIn(order->data, "items");
    for (const Json &item : asked) {
        // An id that is missing or not a whole number becomes 0, which the range test below
        // refuses, since ids start at 1.
        const auto lineId = item.is_object() && item.value("order_item_id", Json()).is_number_integer()
                                ? item["order_item_id"].get<std::int64_t>()
                                : 0;
        const double quantity = item.is_object() ? numberIn(item, "quantity").value_or(0) : 0;
        // The match is exact, so "Good" is refused where "good" passes. A missing condition is
        // looked up as empty text and gives -1.
        const qsizetype condition = returnConditionWords.indexOf(
            item.is_object() ? textIn(item, "condition").value_or(QString()) : QString());
        // The order of these tests matters: the id must be in range before the line is read. A
        // stored line that is not an object has 0 returnable, so the second test stops it before
        // line.value() is reached.
        if (lineId < 1 || lineId > std::int64_t(sold.size())) {
            refusal.add("items", "An item to take back is not on this sale.");
        } else if (!(quantity > 0) || taking[lineId] + quantity > returnableOf(order->data, lineId) + 1e-9) {
            // With 2 still returnable, a request naming the line first with 1 and then with 2
            // fails on the second entry, as 1 + 2 is above 2. The 1e-9 forgives binary fractions:
            // 0.1 + 0.2 comes out slightly above 0.3.
            refusal.add("items", "That is more than may still come back of an item.");
        } else if (condition < 0) {
            refusal.add("items", "The condition of an item is good, damaged or expired.");
        } else {
            const Json &line = sold[std::size_t(lineId - 1)];
            // Counted only once the entry has passed all tests, so a refused entry does not use up
            // the quantity for a later one.
            taking[lineId] += quantity;
            total += unitRefundOf(order->data, line) * quantity;
            items.push_back({{"order_item_id", lineId},
                             {"name", line.value("name", Json(""))},
                             {"quantity", quantity},
                             {"condition", text(returnConditionWords[condition])},
                             {"condition_label", text(returnConditionLabels[condition])}});
        }
    }
    if (refusal.any()) return {422, refusal.body()};
    // Asked for after the field checks, so a cashier fetches a manager only for a request that is
    // otherwise in order.
    if (auto refused = wantsManager(body, context.user, "A manager must approve taking items back."))
        return {422, *refused};

    // May be null when no shift is open at this till. The return is still taken then, with a null
    // "shift_id".
    const ShiftRecord *drawer = openShiftOf(context.terminal->id);
    std::int64_t returnId = 1;
    // No counter is stored: the next id is one more than the number of returns on all orders. With
    // three returns in the service this one is 4, "RT-0004". Removing a return from an order would
    // make an id come up twice.
    for (const OrderRecord &any : m_state.orders)
        returnId += std::int64_t(listIn(any.data, "returns").size());
    Json &data = order->data;
    const double paid = numberIn(data, "total").value_or(0);
    double returnedBefore = 0;
    for (const Json &taken : listIn(data, "returns"))
        returnedBefore += numberIn(taken, "total").value_or(0);
    // Never more than what is left of what the customer paid.
    total = rounded(std::min(total, std::max(0.0, paid - returnedBefore)));
    // The reason can be dereferenced here because a missing one was refused above.
    const Json record = {{"id", returnId},
                         {"return_no", text(returnsNumbered("RT-", returnId))},
                         {"business_date", text(now().toLocalTime().date().toString(Qt::ISODate))},
                         {"created_by", context.user ? Json(text(context.user->name)) : Json(nullptr)},
                         {"approved_by", approverOf(body)},
                         {"items", std::move(items)},
                         {"reason", text(reason->trimmed())},
                         {"refund_method", "cash"},
                         {"total", total},
                         // The cash goes out of the drawer open at the till now, whichever took the sale.
                         {"shift_id", drawer ? Json(drawer->id) : Json(nullptr)}};
    if (!data.contains("returns") || !data["returns"].is_array()) data["returns"] = Json::array();
    data["returns"].push_back(record);
    // With 100 paid, 30 returned before and 20 now, this is 50. The key exists from the first
    // return on, and changePaymentMethod takes its presence as the sign to work it out again.
    data["net_after_returns"] = rounded(paid - returnedBefore - total);
    // The figures refreshed are those of the drawer that pays out, which may be another shift than
    // the one that took the sale.
    refreshFigures(drawer ? std::optional(drawer->id) : std::nullopt);
    persist();
    return {201, {{"data", record}}};
}

// The name goes into the return's record. A token that m_approvers does not hold gives null.
Json LocalService::approverOf(const Json &body) const {
    const auto approver = m_approvers.find(textIn(body, "approval_token").value_or(QString()).trimmed());
    return approver == m_approvers.end() ? Json(nullptr) : Json(text(approver->second));
}

LocalService::Answer LocalService::changePaymentMethod(Context &context) {
    OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", unknownOrder}}};
    if (!isCompletedSale(order->data))
        return {422, {{"message", "Only a paid sale can change how it was paid."}}};
    const Json &body = context.call.body;
    Refusal refusal;
    const QString method = textIn(body, "method").value_or(QString()).trimmed();
    if (method.isEmpty()) refusal.add("method", "Choose how the sale was paid.");
    const std::optional<QString> reason = textIn(body, "reason");
    if (!reason || reason->trimmed().isEmpty()) refusal.add("reason", "Say why the payment method changes.");
    // A method other than cash or card is shown by its own word, unless the chosen account's name
    // replaces it below.
    QString label = method == u"cash"   ? QStringLiteral("Cash")
                    : method == u"card" ? QStringLiteral("Card")
                                        : method;
    std::optional<std::int64_t> accountId;
    // A null account id means the same as none given.
    if (const auto given = body.find("payment_account_id"); given != body.end() && !given->is_null()) {
        const Json *account = nullptr;
        for (const Json &candidate : listIn(m_data.menu, "payment_accounts"))
            if (candidate.value("id", Json()) == *given) account = &candidate;
        // The type is tested as well as the match, because Json compares numbers by value: 3.0
        // would equal the account id 3, yet it is refused.
        if (!account || !given->is_number_integer()) {
            refusal.add("payment_account_id", "That payment account is not one of this company's.");
        } else {
            accountId = given->get<std::int64_t>();
            label = textIn(*account, "name").value_or(label);
        }
    }
    if (refusal.any()) return {422, refusal.body()};
    if (auto refused =
            wantsManager(body, context.user, "A manager must approve changing how a sale was paid."))
        return {422, *refused};

    Json &data = order->data;
    // Charged again at the tax of the new method.
    Json priced = pricingInputOf(data);
    // The amount is the old total, as the new one is not known until the order has been priced.
    // The payment stored on the order is built afresh below.
    priced["payments"] = Json::array({{{"method", text(method)}, {"amount", data.value("total", Json(0))}}});
    if (!priceInto(data, priced)) return {422, {{"message", "A product of this order is not on the menu."}}};
    // Must come after priceInto, so that the amount is the total as it stands after pricing.
    Json payment = {{"method", text(method)}, {"method_label", text(label)}, {"amount", data["total"]}};
    if (accountId) payment["payment_account_id"] = *accountId;
    // Replaces the whole list: a sale paid in two parts ends up with one payment over the full
    // total, and so there is no change to give.
    data["payments"] = Json::array({payment});
    data["change_amount"] = 0;
    if (data.contains("net_after_returns")) {
        double returned = 0;
        for (const Json &taken : listIn(data, "returns"))
            returned += numberIn(taken, "total").value_or(0);
        // Earlier refunds keep their amounts and are taken off the new total: 105 with 30 returned
        // leaves 75.
        data["net_after_returns"] = rounded(data["total"].get<double>() - returned);
    }
    // Here the shift that took the sale is refreshed, unlike a return, which counts in the drawer
    // open now.
    refreshFigures(order->shiftId);
    persist();
    return {200, {{"data", listedOrder(*order)}}};
}

LocalService::Answer LocalService::sendToAuthority(Context &context) {
    OrderRecord *order = orderById(context.pathId);
    if (!order) return {404, {{"message", unknownOrder}}};
    Json &data = order->data;
    if (!isCompletedSale(data)) return {422, {{"message", "Only a paid sale goes to the authority."}}};
    // An invoice number marks the sale as sent, so a second call is refused and the first number
    // stays.
    if (textIn(data, "fiscal_invoice_no").value_or(QString()).size() > 0)
        return {422, {{"message", "This sale is already with the authority."}}};
    // Built from the order's own id, so order 42 gets "FBR-0042" and no separate count is needed.
    const QString invoice = returnsNumbered("FBR-", order->id);
    data["fiscal_invoice_no"] = text(invoice);
    // Sets the same values that markOrderActions would derive for an order with an invoice number,
    // so both flags agree with it at once.
    data["fiscal_skipped"] = false;
    data["may_send_to_authority"] = false;
    persist();
    return {200,
            {{"data", listedOrder(*order)},
             {"fiscal",
              {{"message", text(QStringLiteral("The authority has the invoice (%1).").arg(invoice))}}}}};
}

} // namespace local_service
