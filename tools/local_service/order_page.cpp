/*
 * Turns an order in JSON into the bytes of a printed page, either a bill still to be paid or a
 * receipt. The page is built from top to bottom in one byte array: heading, items with their
 * extras, totals, and for a receipt the payments. Small readers turn missing or mistyped fields
 * into 0, empty text or an empty list, so an incomplete order still prints. Amounts are printed as
 * the order states them; the totals are not worked out again from the items.
 */
#include "local_service/order_page.h"

#include "local_service/escpos_bytes.h"
#include "local_service/half_lines.h"
#include "local_service/order_pricing.h"

#include <algorithm>
#include <cmath>

namespace local_service {

namespace {

// Text is not converted: a price sent as "250" counts as 0.
double pageNumber(const Json &value) { return value.is_number() ? value.get<double>() : 0.0; }

// Rounding can leave a negative zero: -0.001 becomes -0.0 and would print as "-0.00", so any zero
// is replaced by a plain one.
QString pageMoney(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

// Integers are tested first because they count as numbers too: 2 prints as "2" and 1.5 as "1.5".
// Anything else, null included, gives empty text, which callers take as absent.
QString pageText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    if (value.is_number()) return QString::number(value.get<double>());
    return {};
}

// Returns a reference, so the empty list is static to outlive the call, and the object passed in
// must outlive the use of the result.
const Json &pageList(const Json &object, const char *key) {
    static const Json none = Json::array();
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : none;
}

// "Margherita Large"; a variant called "Regular" says nothing.
QString itemTitle(const Json &item) {
    const QString variant = pageText(item.value("variant_name", Json()));
    QString title = pageText(item.value("name", Json()));
    if (!variant.isEmpty() && variant != QLatin1String("Regular")) title += u' ' + variant;
    return title;
}

} // namespace

QByteArray orderPageBytes(const Json &menu, const Json &order, const OrderPage &page) {
    const int width = page.width;
    QByteArray out = escpos::reset() + escpos::align(1);
    // Every printed text passes through here and is cut to the page width, so an overlong name
    // loses its end instead of wrapping and upsetting the columns.
    const auto line = [&](const QString &text) { out += escpos::ascii(text).left(width) + '\n'; };
    // Sets the right text flush with the edge: at width 32, "1250.00" takes 7, leaving 24 for the
    // left text and one space between. A long left text is shortened, so the amount stays whole;
    // at least one column is kept for the left.
    const auto pair = [&](const QString &left, const QString &right) {
        const int room = std::max(1, width - int(right.size()) - 1);
        line(left.left(room).leftJustified(room) + u' ' + right);
    };
    // An extra without a price prints its name alone rather than "0.00"; a negative price is still
    // shown.
    const auto answer = [&](const QString &label, const Json &price) {
        const double amount = pageNumber(price);
        if (amount == 0)
            line(label);
        else
            pair(label, pageMoney(amount));
    };

    out += escpos::bold(true);
    line(page.bill ? QStringLiteral("BILL") : page.companyName);
    out += escpos::bold(false);
    if (page.bill && !page.companyName.isEmpty()) line(page.companyName);
    line(page.branchName);
    out += escpos::align(0);
    line(QString(width, QLatin1Char('=')));
    pair(QStringLiteral("Order"), pageText(order.value("order_no", Json())));
    if (const QString table = pageText(order.value("table_number", Json())); !table.isEmpty())
        pair(QStringLiteral("Table"), table);
    if (const QString cashier = pageText(order.value("cashier", Json())); !cashier.isEmpty())
        pair(QStringLiteral("Cashier"), cashier);
    line(QString(width, QLatin1Char('-')));
    for (const Json &item : withDealItems(menu, pageList(order, "items"))) {
        // Reading a field by name from a value that is not an object would throw, so such entries
        // are skipped.
        if (!item.is_object()) continue;
        const bool free = item.value("free_offer", Json()).is_object();
        pair(pageText(item.value("quantity", Json(1))) + QStringLiteral(" x ") + itemTitle(item) +
                 (free ? QStringLiteral(" (free)") : QString()),
             pageMoney(pageNumber(item.value("line_subtotal", Json()))));
        for (const QString &half : halfLines(item, QStringLiteral("   ")))
            line(half);
        for (const Json &modifier : pageList(item, "modifiers"))
            answer(QStringLiteral("   + ") + pageText(modifier.value("name", Json())),
                   modifier.value("price_delta", Json()));
        // The parts of a deal are indented under it, and a part's halves further still, so each
        // half reads as belonging to its part.
        for (const Json &component : pageList(item, "components")) {
            answer(QStringLiteral("   ") + pageText(component.value("quantity", Json(1))) +
                       QStringLiteral(" x ") + itemTitle(component),
                   component.value("price_delta", Json()));
            for (const QString &half : halfLines(component, QStringLiteral("      ")))
                line(half);
        }
        if (const QString notes = pageText(item.value("notes", Json())); !notes.isEmpty())
            line(QStringLiteral("   ") + notes);
    }
    line(QString(width, QLatin1Char('-')));
    pair(QStringLiteral("Items"), pageMoney(pageNumber(order.value("items_total", Json()))));
    // The discount is held as a positive amount and printed negative: 150 appears as "-150.00".
    // Zero or less prints no line.
    if (const double off = pageNumber(order.value("discount_amount", Json())); off > 0) {
        const QString label = pageText(order.value("discount_label", Json()));
        pair(label.isEmpty() ? QStringLiteral("Discount") : label, pageMoney(-off));
    }
    if (const double delivery = pageNumber(order.value("delivery_charge", Json())); delivery > 0)
        pair(QStringLiteral("Delivery"), pageMoney(delivery));
    for (const Json &tax : pageList(order, "tax_breakdown")) {
        const double rate = pageNumber(tax.value("rate", Json()));
        QString label = pageText(tax.value("name", Json()));
        // A tax named "Tax" at rate 16 reads "Tax 16%"; without a name it reads "16%", with no
        // leading space.
        if (rate > 0)
            label += (label.isEmpty() ? QString() : QStringLiteral(" ")) + QString::number(rate) + u'%';
        pair(label, pageMoney(pageNumber(tax.value("amount", Json()))));
    }
    out += escpos::bold(true);
    pair(page.bill ? QStringLiteral("TO PAY") : QStringLiteral("TOTAL"),
         pageMoney(pageNumber(order.value("total", Json()))));
    out += escpos::bold(false);
    // A bill is printed before payment, so payments, change and the invoice number belong to the
    // receipt alone.
    if (!page.bill) {
        double received = 0;
        bool anyCash = false;
        for (const Json &payment : pageList(order, "payments")) {
            QString label = pageText(payment.value("method_label", Json()));
            if (label.isEmpty()) label = pageText(payment.value("method", Json()));
            pair(label, pageMoney(pageNumber(payment.value("amount", Json()))));
            if (payment.value("method", Json()) == Json("cash")) {
                anyCash = true;
                // Counts what the customer handed over, falling back on the amount paid when no
                // tendered sum is given. Cash of 1250 tendered as 1500 shows 1250.00 on its own
                // line and 1500.00 as received; the change comes from the order and is not
                // computed here.
                received += pageNumber(payment.value("tendered", payment.value("amount", Json())));
            }
        }
        // Depends on the flag rather than the sum, so a cash payment of 0 still gets its line,
        // while a card-only order gets none.
        if (anyCash) pair(QStringLiteral("Cash received"), pageMoney(received));
        if (const double change = pageNumber(order.value("change_amount", Json())); change > 0)
            pair(QStringLiteral("Change"), pageMoney(change));
        if (const QString invoice = pageText(order.value("fiscal_invoice_no", Json())); !invoice.isEmpty())
            pair(QStringLiteral("Invoice"), invoice);
    }
    line(QString(width, QLatin1Char('=')));
    out += escpos::align(1);
    if (page.bill) line(QStringLiteral("Not paid - this is not a receipt"));
    line(QStringLiteral("Printed by the local service"));
    out += page.cut ? escpos::feedAndCut() : escpos::feed(4);
    return out;
}

} // namespace local_service
