/*
 * Turns an order's JSON into the titles, rows, notes and permissions the sale's page shows. The
 * functions are pure: they keep nothing between calls and change nothing in the order. Small
 * helpers in the unnamed namespace read a field as text, number or strict boolean, and the public
 * functions build their structs from these, mostly leaving out a row whose value is empty or zero.
 * Sums such as the total and the net come from the service and are not recomputed here; only signs
 * are turned, so that discounts and refunds read as money off.
 */
#include "features/sales/order_detail_view.h"

#include "core/money.h"
#include "features/printing/receipt_document.h"
#include "features/sales/sales_texts.h"

namespace {

namespace of = order_fields;
using Json = of::Json;

QString textAt(const Json &map, const char *key) { return of::text(of::at(map, key)); }
double numberAt(const Json &map, const char *key) { return of::number(of::at(map, key)); }
// Only a JSON true counts; 1 or "true" does not. The type is tested first because get<bool>()
// throws on another type.
bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

// A variant worth naming: any but the "Regular" one every product has.
QString variantShown(const Json &map) {
    const QString variant = textAt(map, "variant_name");
    // The match is exact, so "regular" in small letters would be shown as a variant.
    return variant.isEmpty() || variant == QStringLiteral("Regular") ? QString() : variant;
}

QString priceText(double price, const QString &symbol) {
    // A price of 0 gives no text, so a free choice carries no amount; a negative difference is
    // still shown.
    return price != 0 ? Money::format(price, symbol) : QString();
}

void addHalfLines(std::vector<OrderLineRow> &rows, const Json &line, const QString &indent) {
    // The two lists go together by index: options[i] belongs to halves[i]. The options list may be
    // the shorter one, hence the bounds test below. Halves A and B with options only for A, say x,
    // give the rows "½ A", "   + x" and "½ B".
    const QList<QString> halves = ReceiptDocument::halvesOf(line);
    const QList<QList<QString>> options = ReceiptDocument::halfOptionsOf(line);
    for (qsizetype i = 0; i < halves.size(); ++i) {
        rows.push_back({.kind = QStringLiteral("half"), .text = indent + QStringLiteral("½ ") + halves[i]});
        if (i < options.size())
            for (const QString &option : options[i])
                rows.push_back(
                    {.kind = QStringLiteral("half"), .text = indent + QStringLiteral("   + ") + option});
    }
}

void addModifiers(std::vector<OrderLineRow> &rows, const Json &line, const QString &label,
                  const QString &symbol) {
    // The label is the prefix of every row, "+ " for the item itself and an indented one for a
    // component, since the rows form one flat list.
    for (const Json &modifier : of::maps(of::at(line, "modifiers")))
        rows.push_back({.kind = QStringLiteral("answer"),
                        .text = label + textAt(modifier, "name"),
                        .price = priceText(numberAt(modifier, "price_delta"), symbol)});
}

} // namespace

QString orderDetailTitle(const Json &order) {
    // The first key with a text wins, so the call reference is used only for an order without a
    // number.
    for (const char *key : {"order_no", "call_ref"})
        if (const QString title = textAt(order, key); !title.isEmpty()) return title;
    return QStringLiteral("Sale");
}

QString orderUnitsText(const std::vector<Json> &items) {
    double units = 0;
    // Lines are counted by entry and units by quantity, so entries of 2 and 0.5 make two lines and
    // 2.5 units.
    for (const Json &item : items)
        units += numberAt(item, "quantity");
    return QString::number(items.size()) +
           (items.size() == 1 ? QStringLiteral(" line · ") : QStringLiteral(" lines · ")) +
           Money::trim(units);
}

bool orderIsVoided(const Json &order) {
    const Json &status = of::at(order, "status");
    // The string test guards get<std::string>(), which throws on another type. A missing status
    // therefore counts as not voided.
    return status.is_string() && status.get<std::string>() == "voided";
}

OrderHeadline orderHeadline(const Json &order) {
    OrderHeadline headline{.typeLabel = textAt(order, "type_label"), .voided = orderIsVoided(order)};
    headline.facts.append(textAt(order, "business_date"));
    // The most telling time comes first, and the loop stops at the first key that is not null, so
    // at most one time is added.
    for (const char *key : {"completed_at", "rung_at", "created_at"}) {
        const Json &time = of::at(order, key);
        if (time.is_null()) continue;
        headline.facts.append(salesClockOf(time));
        break;
    }
    // Time and table are added only when present, so a fact has no fixed position in the list and
    // must not be read by index.
    if (const Json &table = of::at(order, "table_number"); !table.is_null())
        headline.facts.append(QStringLiteral("Table ") + of::text(table));
    for (const char *key : {"channel", "cashier", "terminal"})
        headline.facts.append(textAt(order, key));

    // A reason is shown only on a voided order, and a voided order without a reason gets no note
    // here; the voided flag still tells.
    if (headline.voided)
        if (const QString reason = textAt(order, "void_reason"); !reason.isEmpty())
            headline.notes.push_back({QStringLiteral("Voided — ") + reason, QStringLiteral("danger")});
    if (!textAt(order, "amended_at").isEmpty()) {
        QString note = QStringLiteral("Corrected on the panel");
        if (const QString by = textAt(order, "amended_by"); !by.isEmpty())
            note += QStringLiteral(" by ") + by;
        // The full stop comes last so that it closes the sentence with or without a name:
        // "Corrected on the panel by Asha." or "Corrected on the panel."
        headline.notes.push_back({note + u'.', QStringLiteral("muted")});
    }
    if (const Json &customer = of::at(order, "customer"); customer.is_object()) {
        QStringList parts;
        for (const char *key : {"name", "phone", "address"})
            if (const QString part = textAt(customer, key); !part.isEmpty()) parts.append(part);
        // Empty parts were skipped above, so the separator stands only between real ones, and a
        // customer without any of them adds no note.
        if (!parts.isEmpty())
            headline.notes.push_back({parts.join(QStringLiteral(" · ")), QStringLiteral("muted")});
    }
    return headline;
}

// The rows are appended in display order: variant, halves, modifiers, components, note, unit
// price. Nothing but that order and the indent ties a row to the one it belongs to, so moving a
// step changes what the page says.
OrderSoldLine orderSoldLine(const Json &item, const QString &symbol) {
    const double quantity = numberAt(item, "quantity");
    OrderSoldLine line{.quantity = Money::trim(quantity) + QStringLiteral(" ×"),
                       .name = textAt(item, "name"),
                       .subtotal = numberAt(item, "line_subtotal")};
    if (const QString variant = variantShown(item); !variant.isEmpty())
        line.rows.push_back({.kind = QStringLiteral("variant"), .text = variant});
    addHalfLines(line.rows, item, QString());
    addModifiers(line.rows, item, QStringLiteral("+ "), symbol);
    // Each component is followed at once by its own halves and modifiers, indented below it. A
    // quantity of 2, the name "Tea" and the variant "Large" read "2 × Tea — Large".
    for (const Json &component : of::maps(of::at(item, "components"))) {
        QString label =
            Money::trim(numberAt(component, "quantity")) + QStringLiteral(" × ") + textAt(component, "name");
        if (const QString variant = variantShown(component); !variant.isEmpty())
            label += QStringLiteral(" — ") + variant;
        line.rows.push_back({.kind = QStringLiteral("answer"),
                             .text = label,
                             .price = priceText(numberAt(component, "price_delta"), symbol)});
        addHalfLines(line.rows, component, QStringLiteral("   "));
        addModifiers(line.rows, component, QStringLiteral("   + "), symbol);
    }
    if (const QString notes = textAt(item, "notes"); !notes.isEmpty())
        line.rows.push_back({.kind = QStringLiteral("note"), .text = notes});
    // For a single unit the subtotal already says the price, so the unit price appears only for
    // other quantities, fractions included.
    if (quantity != 1) {
        const Json &withOptions = of::at(item, "unit_price_with_options");
        // The price with options wins when it is present: with 120 there and a plain unit price of
        // 100, the row names 120.
        const double unit = of::number(withOptions.is_null() ? of::at(item, "unit_price") : withOptions);
        line.rows.push_back(
            {.kind = QStringLiteral("each"), .text = Money::format(unit, symbol) + QStringLiteral(" each")});
    }
    // Stays empty unless the field is a number, which keeps "no original price" apart from an
    // original price of 0.
    if (const Json &original = of::at(item, "original_unit_price"); original.is_number())
        line.originalUnitPrice = original.get<double>();
    return line;
}

std::vector<OrderTotalRow> orderTotals(const Json &order) {
    const QString row = QStringLiteral("row");
    std::vector<OrderTotalRow> rows{
        {.kind = row, .label = QStringLiteral("Items"), .amount = numberAt(order, "items_total")}};
    // The order carries the discount as a positive amount and the row shows it negated: 50 becomes
    // -50. Free of charge takes precedence over a named discount, and a plain "Discount" is the
    // last resort. With no discount amount, the free of charge mark is not looked at.
    if (const double discount = numberAt(order, "discount_amount"); discount > 0) {
        QString label = QStringLiteral("Discount");
        if (isTrue(of::at(order, "is_foc")))
            label = QStringLiteral("Free of charge");
        else if (const QString named = textAt(order, "discount_label"); !named.isEmpty())
            label = named;
        rows.push_back({.kind = row, .label = label, .amount = -discount});
    }
    if (const double delivery = numberAt(order, "delivery_charge"); delivery > 0)
        rows.push_back({.kind = row, .label = QStringLiteral("Delivery"), .amount = delivery});
    for (const Json &tax : of::maps(of::at(order, "tax_breakdown"))) {
        QStringList parts;
        if (const QString name = textAt(tax, "name"); !name.isEmpty()) parts.append(name);
        // A rate of 0 is left out of the label: "VAT" at 5 reads "VAT 5%", at 0 just "VAT". The
        // row is added either way.
        if (const double rate = numberAt(tax, "rate"); rate > 0) parts.append(Money::trim(rate) + u'%');
        rows.push_back({.kind = row, .label = parts.join(u' '), .amount = numberAt(tax, "amount")});
    }
    rows.push_back({.kind = QStringLiteral("total"),
                    .label = QStringLiteral("Total"),
                    .amount = numberAt(order, "total")});
    const std::vector<Json> payments = of::maps(of::at(order, "payments"));
    for (std::size_t i = 0; i < payments.size(); ++i) {
        QString label = textAt(payments[i], "method_label");
        if (label.isEmpty()) label = textAt(payments[i], "method");
        // Only the first payment asks for the divider, which sets the payments off from the total
        // above them.
        rows.push_back({.kind = QStringLiteral("payment"),
                        .label = label,
                        .amount = numberAt(payments[i], "amount"),
                        .dividerAbove = i == 0});
    }
    // Change makes sense only next to what was paid, so without payments it is not shown even when
    // the order carries an amount.
    if (!payments.empty())
        if (const double change = numberAt(order, "change_amount"); change > 0)
            rows.push_back(
                {.kind = QStringLiteral("change"), .label = QStringLiteral("Change"), .amount = change});
    return rows;
}

std::vector<OrderReturnCard> orderReturns(const Json &order) {
    std::vector<OrderReturnCard> cards;
    for (const Json &taken : of::maps(of::at(order, "returns"))) {
        QStringList meta{textAt(taken, "business_date")};
        if (const QString by = textAt(taken, "created_by"); !by.isEmpty())
            meta.append(QStringLiteral("by ") + by);
        if (const QString approver = textAt(taken, "approved_by"); !approver.isEmpty())
            meta.append(QStringLiteral("approved by ") + approver);
        // Only the exact value "credit" reads as credited; a missing or other refund method is
        // shown as cash. The amount is negated because the money went out: a total of 250 shows as
        // -250.
        OrderReturnCard card{.key = QStringLiteral("return-") + textAt(taken, "id"),
                             .returnNo = textAt(taken, "return_no"),
                             .meta = meta.join(QStringLiteral(" · ")),
                             .reason = textAt(taken, "reason"),
                             .refundLabel = textAt(taken, "refund_method") == QStringLiteral("credit")
                                                ? QStringLiteral("Credited to the account")
                                                : QStringLiteral("Cash given back"),
                             .amount = -numberAt(taken, "total")};
        for (const Json &item : of::maps(of::at(taken, "items")))
            card.items.append(Money::trim(numberAt(item, "quantity")) + QStringLiteral(" × ") +
                              textAt(item, "name") + QStringLiteral(" · ") + textAt(item, "condition_label"));
        cards.push_back(std::move(card));
    }
    return cards;
}

std::optional<double> orderNetAfterReturns(const Json &order) {
    const Json &net = of::at(order, "net_after_returns");
    // A net of 0 is a real answer, so a missing figure is nullopt and not 0.
    return net.is_number() ? std::optional<double>(net.get<double>()) : std::nullopt;
}

// An absent or non-boolean flag refuses the action, here and for the change of method below.
bool orderMayReturn(const Json &order) { return isTrue(of::at(order, "may_return_at_till")); }

bool orderMayChangeMethod(const Json &order) { return isTrue(of::at(order, "may_change_payment_method")); }

bool orderMaySend(const Json &order) {
    const Json &may = of::at(order, "may_send_to_authority");
    // A boolean from the service is final, so an explicit false is not overruled by the fallback
    // below. Null or any other type counts as no answer.
    if (may.is_boolean()) return may.get<bool>();
    const Json &status = of::at(order, "status");
    // All three must hold: completed, kept back, and no invoice number. A sale that already has a
    // number is not offered again.
    return status.is_string() && status.get<std::string>() == "completed" &&
           isTrue(of::at(order, "fiscal_skipped")) && textAt(order, "fiscal_invoice_no").isEmpty();
}

QString orderFiscalSentence(const Json &order) {
    // Tells why the invoice is still unsent, not whether it is. Any sale that was not kept back
    // gets the second sentence, so it fits only where orderMaySend holds.
    return isTrue(of::at(order, "fiscal_skipped"))
               ? QStringLiteral(
                     "Kept back at the counter. The tax was charged; the invoice has not been sent.")
               : QStringLiteral("Not sent — the authority did not answer. Press Send to try again.");
}
