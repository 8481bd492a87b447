/*
 * Turns the service's JSON answers into suppliers and open bills, names a chosen bill again for a
 * payment, and lists the piles a role may pay from. Whole numbers and texts go through two shared
 * helpers that answer nothing for a value they cannot use, so a damaged field falls back to a
 * default and does not spoil the entry around it. An entry is dropped only when it would be
 * useless later: a supplier without an id, or a bill with nothing to pay against. No state is kept
 * between calls.
 */
#include "features/payables/payables.h"

#include "core/json_values.h"

#include <algorithm>
#include <cmath>

using Json = nlohmann::ordered_json;

namespace {

std::optional<std::int64_t> wholeOf(const Json &value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    // The bound sits just below 2^53, so whole numbers within it are exact in a double and the
    // cast below cannot overflow. NaN and infinity must be turned away first, because casting them
    // to an integer is undefined.
    if (!std::isfinite(number) || std::fabs(number) > 9e15) return std::nullopt;
    // A fraction is cut towards zero: 30.9 gives 30 and -2.5 gives -2.
    return static_cast<std::int64_t>(std::trunc(number));
}

// A value written out as text: a text as it is, a number in its shortest form; none when missing.
std::optional<QString> textOf(const Json &value) {
    // Null stays apart from an empty text: a null bill key takes the fallback key in
    // `OpenSupplierBill::fromJson`, while "" is kept as it came.
    if (value.is_null() || value.is_discarded()) return std::nullopt;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    // Whole numbers are dumped from JSON and not passed through a double, so a long one keeps all
    // its digits.
    if (value.is_number_integer() || value.is_number_unsigned() || value.is_boolean())
        return QString::fromStdString(value.dump());
    if (value.is_number_float()) return QString::number(value.get<double>(), 'g', 15);
    return QString::fromStdString(value.dump());
}

} // namespace

QString PayableSupplier::terms() const {
    return termsDays == 0 ? QStringLiteral("On delivery")
                          : QString::number(termsDays) + QStringLiteral(" days");
}

std::optional<PayableSupplier> PayableSupplier::fromJson(const Json &object) {
    const std::optional<std::int64_t> id = wholeOf(json_values::at(object, "id"));
    // The id alone decides whether the entry counts. One sent as the text "12" is not a number to
    // `wholeOf`, so that supplier is left out.
    if (!id) return std::nullopt;
    return PayableSupplier{.id = *id,
                           .name = textOf(json_values::at(object, "name")).value_or(QString()),
                           .balance = json_values::money(json_values::at(object, "balance")),
                           .termsDays = wholeOf(json_values::at(object, "payment_terms_days")).value_or(0)};
}

QList<PayableSupplier> PayableSupplier::listFrom(const Json &answer) {
    QList<PayableSupplier> out;
    const Json &data = json_values::at(answer, "data");
    // An answer without a "data" array gives an empty list and no error. With balances -200, 500
    // and 0 the order becomes 500, 0, -200, so those paid ahead come last.
    if (data.is_array())
        for (const Json &entry : data)
            if (entry.is_object())
                if (std::optional<PayableSupplier> supplier = fromJson(entry)) out.append(*supplier);
    // Equal balances keep the service's order.
    std::ranges::stable_sort(
        out, [](const PayableSupplier &a, const PayableSupplier &b) { return a.balance > b.balance; });
    return out;
}

QString OpenSupplierBill::label() const {
    QString head;
    // An empty reference counts as none. Reference "INV-7" with description "Flour" reads "INV-7 ·
    // Flour".
    if (reference && !reference->isEmpty())
        head = *reference;
    else if (purchaseNumber)
        head = *purchaseNumber;
    else
        head = billRef;
    if (description && !description->isEmpty()) head += QStringLiteral(" · ") + *description;
    return head;
}

Json OpenSupplierBill::payload() const {
    // The order of the tests matters: a bill that carries both a charge and a purchase is paid
    // against the charge.
    if (chargeRef) return Json{{"purchase_charge_id", *chargeRef}};
    if (assetRef) return Json{{"fixed_asset_id", *assetRef}};
    // The 0 is reached only by a bill that is not `payable()`, and `listFrom` drops those.
    return Json{{"purchase_id", purchaseRef.value_or(0)}};
}

bool OpenSupplierBill::payable() const { return chargeRef || assetRef || purchaseRef; }

QList<OpenSupplierBill> OpenSupplierBill::listFrom(const Json &bills) {
    QList<OpenSupplierBill> out;
    if (!bills.is_array()) return out;
    for (const Json &entry : bills) {
        if (!entry.is_object()) continue;
        // A bill that names nothing a payment could be put against is left out, so it cannot be
        // chosen.
        OpenSupplierBill bill = fromJson(entry);
        if (bill.payable()) out.append(std::move(bill));
    }
    return out;
}

OpenSupplierBill OpenSupplierBill::fromJson(const Json &object) {
    OpenSupplierBill bill;
    bill.purchaseRef = wholeOf(json_values::at(object, "purchase_id"));
    bill.assetRef = wholeOf(json_values::at(object, "fixed_asset_id"));
    bill.chargeRef = wholeOf(json_values::at(object, "purchase_charge_id"));
    const std::optional<QString> key = textOf(json_values::at(object, "bill_key"));
    // Without a key from the service, purchase 41 becomes "purchase:41".
    bill.billRef = key ? *key
                       : QStringLiteral("purchase:") +
                             (bill.purchaseRef ? QString::number(*bill.purchaseRef) : QString());
    bill.outstanding = json_values::money(json_values::at(object, "outstanding"));
    // Only a JSON true counts; 1, "true" or null leave the bill as not past due.
    bill.isPastDue = json_values::at(object, "is_past_due") == Json(true);
    bill.purchaseNumber = textOf(json_values::at(object, "purchase_no"));
    bill.reference = textOf(json_values::at(object, "reference"));
    bill.description = textOf(json_values::at(object, "description"));
    bill.businessDate = textOf(json_values::at(object, "business_date"));
    return bill;
}

namespace payables {

QList<SupplierPile> pilesFor(const std::optional<Session> &session) {
    QList<SupplierPile> piles{{QStringLiteral("Till"), QStringLiteral("till")}};
    // Without a session, or with another role, the till stays the only choice.
    if (session && (session->role == u"company_owner" || session->role == u"branch_manager")) {
        piles.append({QStringLiteral("Petty cash"), QStringLiteral("petty_cash")});
        piles.append({QStringLiteral("Bank"), QStringLiteral("bank")});
    }
    return piles;
}

} // namespace payables
