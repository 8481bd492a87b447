// The company's suppliers as the till's "Suppliers" screen reads them: each with what it is owed,
// its open bills (purchases, a purchase's charges and fixed assets), and the payments a till
// records against the account (oldest bill first) or one bill. The books start from the demo
// suppliers below each time the service starts; a payment beyond what is open is kept as paid
// ahead. The payments themselves are kept in the state, so a drawer they left keeps its figures.

#include "local_service/local_service.h"

#include "local_service/list_page.h"
#include "local_service/service_text.h"

#include <algorithm>
#include <cmath>

namespace local_service {

namespace {

// Each bill carries a bill_key plus the id fields that keyOf() reads, and its outstanding sum is
// the figure paySupplier() lowers. Every supplier needs a numeric advance and a bills array, even
// an empty one, because the code below reads both without checking.
Json demoSuppliers() {
    const auto purchase = [](std::int64_t id, const char *number, const char *reference,
                             const char *description, double outstanding, const char *date) {
        return Json{{"bill_key", "purchase:" + std::to_string(id)},
                    {"purchase_id", id},
                    {"purchase_no", number},
                    {"reference", reference},
                    {"description", description},
                    {"outstanding", outstanding},
                    {"business_date", date}};
    };
    // A charge carries the id of its purchase as well as its own, so purchase_id 514 stands on two
    // bills here: the flour and its freight. keyOf() tells them apart by looking for the charge id
    // first.
    Json freight = {{"bill_key", "charge:71"},   {"purchase_id", 514},           {"purchase_charge_id", 71},
                    {"purchase_no", "PUR-0514"}, {"reference", "KFM-2310"},      {"description", "Freight"},
                    {"outstanding", 850},        {"business_date", "2024-02-28"}};
    Json oven = {{"bill_key", "asset:9"},       {"fixed_asset_id", 9},  {"reference", "GE-77"},
                 {"description", "Pizza oven"}, {"outstanding", 65000}, {"business_date", "2024-01-15"}};
    return Json::array({
        {{"id", 1},
         {"name", "Karachi Flour Mills"},
         {"payment_terms_days", 30},
         {"is_active", true},
         {"advance", 0},
         {"bills", Json::array({purchase(501, "PUR-0501", "KFM-2291", "Flour, 20 bags", 18500, "2024-01-20"),
                                purchase(514, "PUR-0514", "KFM-2310", "Flour, 8 bags", 7200.5, "2024-02-28"),
                                freight})}},
        {{"id", 2},
         {"name", "Green Valley Dairy"},
         {"payment_terms_days", 7},
         {"is_active", true},
         {"advance", 0},
         {"bills", Json::array({purchase(503, "PUR-0503", "", "Milk, week 9", 4200, "2024-03-01")})}},
        {{"id", 3},
         {"name", "Gul Equipment"},
         {"payment_terms_days", 0},
         {"is_active", true},
         {"advance", 0},
         {"bills", Json::array({oven})}},
        {{"id", 4},
         {"name", "Rickshaw Stand"},
         {"payment_terms_days", 0},
         {"is_active", true},
         {"advance", 1500},
         {"bills", Json::array()}},
        {{"id", 5},
         {"name", "Old Spice Traders"},
         {"payment_terms_days", 15},
         {"is_active", false},
         {"advance", 0},
         {"bills", Json::array()}},
    });
}

// Open bills less what was paid ahead, to two decimals. Supplier 1 starts at 18500 + 7200.5 + 850
// = 26550.5; supplier 4 has no bills and an advance of 1500, so its balance is -1500, meaning the
// company is in credit there.
double balanceOf(const Json &supplier) {
    double open = 0;
    for (const Json &bill : supplier["bills"])
        open += bill["outstanding"].get<double>();
    return std::round((open - supplier["advance"].get<double>()) * 100) / 100;
}

// The keys a payment may name a bill by, in the order a bill's own key is chosen.
constexpr const char *kBillKeys[] = {"purchase_charge_id", "fixed_asset_id", "purchase_id"};

// The key that names `bill` in a payment, as the till sends it.
std::pair<const char *, std::int64_t> keyOf(const Json &bill) {
    // The order of kBillKeys decides: the freight holds both purchase_charge_id 71 and purchase_id
    // 514 and must come out as the charge. With purchase_id first, naming purchase 514 would also
    // match its freight.
    for (const char *key : kBillKeys)
        if (bill.contains(key)) return {key, bill[key].get<std::int64_t>()};
    // The empty name equals none of kBillKeys, so a bill without any id can't be picked by a
    // payment that names one; it can still be settled through the account.
    return {"", 0};
}

} // namespace

// Builds the books on first use and hands out the member itself, not a copy, so what paySupplier()
// changes shows in every later list until the program ends.
Json &LocalService::supplierBooks() {
    if (m_suppliers.is_null()) m_suppliers = demoSuppliers();
    return m_suppliers;
}

// Points into the books, so a caller may change the supplier in place. The pointer holds as long
// as no supplier is added or removed; an unknown id gives null, which both callers answer with
// 404.
Json *LocalService::supplierOf(const Context &context) {
    for (Json &supplier : supplierBooks())
        if (supplier["id"].get<std::int64_t>() == context.pathId) return &supplier;
    return nullptr;
}

LocalService::Answer LocalService::listSuppliers(Context &context) {
    // Only the exact value 1 filters; a missing parameter or any other value lists inactive
    // suppliers too.
    const bool activeOnly = context.call.query.queryItemValue(QStringLiteral("active_only")) == u"1";
    Json listed = Json::array();
    // The balance is worked out anew for each listing rather than stored, so it can't drift from
    // the bills and the advance.
    for (const Json &supplier : supplierBooks()) {
        if (activeOnly && !supplier["is_active"].get<bool>()) continue;
        listed.push_back({{"id", supplier["id"]},
                          {"name", supplier["name"]},
                          {"balance", balanceOf(supplier)},
                          {"payment_terms_days", supplier["payment_terms_days"]},
                          {"is_active", supplier["is_active"]}});
    }
    return {200, pagedAnswer(listed, pagingOf(context.call.query, 50, 200), context.call.path,
                             context.call.query)};
}

LocalService::Answer LocalService::supplierOpenBills(Context &context) {
    const Json *supplier = supplierOf(context);
    if (!supplier) return {404, {{"message", "This supplier is not known to the service."}}};
    const QDate today = now().date();
    const auto terms = (*supplier)["payment_terms_days"].get<std::int64_t>();
    Json bills = Json::array();
    for (const Json &bill : (*supplier)["bills"]) {
        // A settled bill stays in the books at 0 and is merely left out here.
        if (bill["outstanding"].get<double>() <= 0) continue;
        Json listed = bill;
        const QDate taken =
            QDate::fromString(QString::fromStdString(bill["business_date"].get<std::string>()), Qt::ISODate);
        // The last day of the terms is still on time: a bill of 2024-01-20 with 30 days falls due
        // on 2024-02-19 and is past due from 2024-02-20. A date that can't be read is never past
        // due.
        listed["is_past_due"] = taken.isValid() && taken.addDays(terms) < today;
        bills.push_back(std::move(listed));
    }
    return {200, {{"data", {{"balance", balanceOf(*supplier)}, {"bills", std::move(bills)}}}}};
}

// Works in a fixed order: replay of a known key, checks that gather refusals, the role, and only
// then changes to the books. Nothing before the settling may alter the supplier, or a refused
// payment would leave its mark.
LocalService::Answer LocalService::paySupplier(Context &context) {
    Json *supplier = supplierOf(context);
    if (!supplier) return {404, {{"message", "This supplier is not known to the service."}}};
    const Json &body = context.call.body;
    if (body.is_null()) return {422, {{"message", "The request body must be a JSON object."}}};
    // A payment sent again under the key it was first sent with is the one already taken.
    const std::optional<QString> key = textIn(body, "client_uuid");
    // The stored answer goes back before the body is checked, so a repeat never settles twice,
    // even with another amount in it, and it shows the balance as it stood after the first
    // payment. An empty key counts as none.
    if (key && !key->isEmpty())
        for (const KeptRecord &taken : m_state.supplierPayments)
            if (taken.clientUuid == key) return {201, taken.data.at("answer")};
    Refusal refusal;
    const Json amount = body.value("amount", Json());
    if (!amount.is_number() || !(amount.get<double>() > 0) || amount.get<double>() > 1e9)
        refusal.add("amount", "Enter what was handed over, above 0.");
    // A missing or non-text value becomes the empty string, which the next check refuses like any
    // unknown pile.
    const std::string pile =
        body.value("paid_from", Json()).is_string() ? body["paid_from"].get<std::string>() : "";
    if (pile != "till" && pile != "petty_cash" && pile != "bank")
        refusal.add("paid_from", "Say whether it was paid from the till, petty cash or the bank.");
    const Json reference = body.value("reference", Json());
    if (!reference.is_null() && (!reference.is_string() || reference.get<std::string>().size() > 100))
        refusal.add("reference", "The reference is a text of at most 100 characters.");
    // The one bill the payment names, if any.
    Json *against = nullptr;
    // Counts the keys present, whatever their values: two keys are refused even if both would
    // match, and a key holding null counts as naming a bill that isn't open.
    int named = 0;
    for (const char *key : kBillKeys) {
        if (!body.contains(key)) continue;
        ++named;
        for (Json &bill : (*supplier)["bills"])
            if (keyOf(bill).first == std::string_view(key) && body[key] == Json(keyOf(bill).second) &&
                bill["outstanding"].get<double>() > 0)
                against = &bill;
    }
    if (named > 1)
        refusal.add("bill", "Name one bill at most.");
    else if (named == 1 && !against)
        refusal.add("bill", "That bill is not open on this supplier's account.");
    // All refusals go out together, and before the role is looked at, so a faulty body gets 422
    // whoever sends it.
    if (refusal.any()) return {422, refusal.body()};
    const QString role = context.user->role;
    if (pile != "till" && role != u"company_owner" && role != u"branch_manager")
        return {403, {{"message", "Only a manager can pay a supplier from petty cash or the bank."}}};

    // What is not yet placed on a bill; settle() draws it down, and the remainder becomes the
    // advance.
    double left = amount.get<double>();
    const auto settle = [&left](Json &bill) {
        const double open = bill["outstanding"].get<double>();
        const double paid = std::min(open, left);
        // Rounding to two decimals lets a bill paid in full reach exactly 0 and keeps binary
        // fractions from piling up over part payments.
        bill["outstanding"] = std::round((open - paid) * 100) / 100;
        left -= paid;
    };
    if (against) {
        // Only the named bill is settled. Paying 20000 against purchase 501 clears its 18500 and
        // puts 1500 on the advance, though other bills are still open.
        settle(*against);
    } else {
        // The account: the oldest bill first.
        std::vector<Json *> oldest;
        for (Json &bill : (*supplier)["bills"])
            oldest.push_back(&bill);
        // Pointers are sorted, so the bills keep their order in the books while settle() reaches
        // the real ones. ISO dates sort correctly as text, and bills of one day keep their book
        // order: 20000 on supplier 1's account clears purchase 501, takes purchase 514 down to
        // 5700.5 and leaves the freight of the same day at 850.
        std::ranges::stable_sort(oldest, [](const Json *a, const Json *b) {
            return (*a)["business_date"].get<std::string>() < (*b)["business_date"].get<std::string>();
        });
        for (Json *bill : oldest)
            if (left > 0) settle(*bill);
    }
    (*supplier)["advance"] = (*supplier)["advance"].get<double>() + left;
    // Paid out of the till: the cash leaves the drawer open on it.
    const ShiftRecord *drawer = pile == "till" ? openShiftOf(context.terminal->id) : nullptr;
    // Ids follow the length of the list, so they stay unique only while no kept payment is
    // removed.
    const auto id = std::int64_t(m_state.supplierPayments.size()) + 1;
    Json answer = {{"data", {{"id", id}, {"balance", balanceOf(*supplier)}}}};
    // The answer is stored with the payment for the replay above. The shift id stays empty for
    // petty cash, for the bank, and for a till without an open drawer, so such a payment counts
    // against no drawer.
    m_state.supplierPayments.push_back(
        {id,
         context.terminal->id,
         drawer ? std::optional(drawer->id) : std::nullopt,
         key && !key->isEmpty() ? key : std::nullopt,
         {{"paid_from", pile}, {"amount", rounded(amount.get<double>())}, {"answer", answer}}});
    persist();
    return {201, std::move(answer)};
}

// Sums by shift id, which paySupplier() sets only for payments out of the till; a payment without
// one matches no drawer. Each step is rounded, and a drawer without payments gives 0.
double LocalService::paidToSuppliers(std::int64_t shiftId) const {
    double paid = 0;
    for (const KeptRecord &payment : m_state.supplierPayments)
        if (payment.shiftId == shiftId) paid = rounded(paid + payment.data.value("amount", 0.0));
    return paid;
}

} // namespace local_service
