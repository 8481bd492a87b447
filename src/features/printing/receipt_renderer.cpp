/*
 * Turns a receipt document into printer commands in one pass from head to foot. escPos first asks
 * viewData for the figures that need working out (local date and time, unit count, money received,
 * payment label) and copies the other amounts from the order as they stand. saleTime supplies the
 * instant behind the printed date, with the injected clock and zone as its only outside inputs.
 * The builder carries alignment, bold and size from one call to the next, so each block has to
 * switch off what it switched on. Sale lines go through item, which puts its details in sub-rows
 * under the line.
 */
#include "features/printing/receipt_renderer.h"

#include "core/device_clock.h"
#include "features/printing/document_values.h"

#include <QStringList>

using namespace document_values;
using namespace Qt::StringLiterals;
using Json = ReceiptDocument::Json;

namespace {

// Whether an ISO-8601 text names its zone: after the time begins, a "Z" or an offset's sign. The
// date before it has hyphens of its own, so only what follows the time's separator is looked at.
bool namesZone(QStringView text) {
    // Only the first separator found decides, because the loop returns there.
    // "2024-03-05T14:07:00+05:00" has its T at index 10, and the "+" after it names the zone;
    // "2024-03-05T14:07:00" has nothing after the T that does. Starting at 1 keeps a leading blank
    // from being taken for the separator.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'T' && c != u't' && c != u' ') continue;
        const QStringView rest = text.sliced(i + 1);
        return rest.contains(u'Z') || rest.contains(u'z') || rest.contains(u'+') || rest.contains(u'-');
    }
    // A bare date such as "2024-03-05" ends up here and counts as having no zone.
    return false;
}

// The empty quantity and amount of the item block's sub-lines.
void under(EscPos &out, const QString &text) { out.row({}, text, {}); }

// Zero and negative values give empty text, so the amount column stays blank for an extra that
// costs nothing.
QString positiveMoney(const Json &value) {
    return number(value) > 0 ? ReceiptDocument::money(value) : QString();
}

} // namespace

ReceiptRenderer::ReceiptRenderer(const DeviceClock &clock, Zone zone)
    : m_clock(clock), m_zone(std::move(zone)) {}

// The fallback to "created_at" happens only when "completed_at" is null. A "completed_at" of
// another type than text goes straight to the clock, even if "created_at" could be read.
UtcTime ReceiptRenderer::saleTime(const ReceiptDocument &document) const {
    const Json &completed = at(document.order, "completed_at");
    const Json &value = completed.is_null() ? at(document.order, "created_at") : completed;
    if (!value.is_string()) return m_clock.now();
    const QString written = QString::fromStdString(value.get<std::string>());
    const std::optional<UtcTime> read = parseIsoToUtc(written);
    // Left to us: a time the till cannot read prints as the present time rather than no time.
    if (!read) return m_clock.now();
    // The text already fixes the instant, so taking the zone's offset off as well would shift it
    // twice.
    if (namesZone(written)) return *read;
    // A wall-clock time of the zone: take the zone's offset there, then once more at the instant
    // found, which settles times next to a change of offset.
    const auto offset = [this](UtcTime at) { return std::chrono::seconds(m_zone(at).offsetSeconds()); };
    // With a zone at +5 hours, 14:07 becomes 09:07 UTC. The second step matters near a change: if
    // the zone goes from +1 to +2 at 01:00 UTC, a written 01:30 first gets +2 and lands on 23:30
    // the day before. The offset there is +1, so the result is 00:30 UTC, which prints as 01:30
    // again.
    const UtcTime first = *read - offset(*read);
    return *read - offset(first);
}

// Changes nothing and can be called on its own, so a picture of the receipt can show the same
// figures as the text.
ReceiptRenderer::ViewData ReceiptRenderer::viewData(const ReceiptDocument &document) const {
    ViewData view;
    // This local hides the function of the same name, which is why the calls below spell out
    // document_values::at.
    const QDateTime at = m_zone(saleTime(document)).toQDateTime();
    view.date = dateText(at.date());
    view.time = clockText(at.time());

    const Json &order = document.order;
    double units = 0;
    for (const auto &item : maps(document_values::at(order, "items")))
        units += number(document_values::at(item, "quantity"));
    // Quantities are added as doubles and formatted once at the end, so fractions count: 2 and 0.5
    // make 2.5 units.
    view.units = quantityText(units);

    QStringList labels;
    for (const auto &payment : maps(document_values::at(order, "payments"))) {
        const Json &tendered = document_values::at(payment, "tendered_amount");
        // What the customer handed over counts, not what was owed: 1000 tendered for 850 adds
        // 1000, which matches a separate change line of 150. Only a null tendered amount falls
        // back to the payment's amount; a tendered 0 stays 0.
        view.received += number(tendered.is_null() ? document_values::at(payment, "amount") : tendered);
        const Json &label = document_values::at(payment, "method_label");
        labels.append(text(label.is_null() ? document_values::at(payment, "method") : label));
    }
    // A split payment reads like "Cash + Card", in the order of the payments. Without payments the
    // order is either free of charge or shows a dash.
    if (!labels.isEmpty())
        view.paymentLabel = labels.join(u" + "_s);
    else
        view.paymentLabel = isTrue(document_values::at(order, "is_foc")) ? u"Free of charge"_s : u"-"_s;
    return view;
}

std::optional<RasterBitmap> ReceiptRenderer::printableLogo(const Json &logo) {
    const std::int64_t width = integer(at(logo, "width"));
    const std::int64_t height = integer(at(logo, "height"));
    // These limits also keep the arithmetic below small: at most 144 bytes a row and 4096 rows,
    // 589,824 bytes in all, so the narrowing to int further down loses nothing.
    if (width < 1 || width > 1152 || height < 1 || height > 4096) return std::nullopt;
    const Json &data = at(logo, "data");
    if (!data.is_string()) return std::nullopt;
    // Decoding stops at the first illegal character. Skipping it instead would move every later
    // byte and skew the rows.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(data.get<std::string>()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Rounds up to whole bytes: a width of 100 gives 13 bytes, which is 104 dots.
    const qsizetype rowBytes = (width + 7) / 8;
    if (!decoded || decoded.decoded.size() < rowBytes * height) return std::nullopt;
    // The printer counts a row in whole bytes: a width between two bytes goes out padded to the
    // next one, or each row would start inside the one before. The padding is paper, whatever the
    // data holds there.
    QByteArray dots = decoded.decoded.left(rowBytes * height);
    // For the width of 100, 4 dots are spare and the mask is 0xF0. The high bits are the leftmost
    // dots, so the mask keeps the last 4 real dots of the row and clears the 4 after them.
    if (const int spare = int(rowBytes * 8 - width); spare > 0) {
        const char kept = char(0xFF << spare);
        // Steps from the last byte of one row to the last byte of the next; the other bytes hold
        // real dots only.
        for (qsizetype end = rowBytes - 1; end < dots.size(); end += rowBytes)
            dots[end] = char(dots[end] & kept);
    }
    return RasterBitmap{int(rowBytes * 8), int(height), std::move(dots)};
}

EscPos ReceiptRenderer::escPos(const ReceiptDocument &document, int columns, bool cut, bool drawer,
                               const std::optional<RasterBitmap> &image, const QString &paper) const {
    EscPos out(columns);
    out.init().align(u"center");
    // Both ways out of the method end here, so the drawer kick comes before the cut or feed in
    // either case.
    const auto finish = [&] {
        if (drawer) out.drawer();
        return out.finish(cut);
    };
    // The picture replaces the text entirely, so the document is not read at all on this path.
    if (image) {
        out.raster(image->width, image->height, image->bytes);
        return finish();
    }

    const Json &order = document.order;
    // Hands out references instead of copies; they are good only as long as the document is.
    const auto value = [&order](const char *key) -> const Json & { return at(order, key); };

    // The head, centred.
    if (const auto logo = document.logoFor(paper))
        if (const auto dots = printableLogo(*logo))
            out.raster(dots->width, dots->height, dots->bytes).feed(1);
    if (document.on("show_company_name"))
        out.big().bold().wrapped(text(at(document.company, "name"))).bold(false).big(false);
    if (document.on("header_text")) out.wrapped(text(document.setting("header_text")));
    if (document.on("show_branch_name")) out.wrapped(text(at(document.branch, "name")));
    if (document.on("show_address") && filled(at(document.branch, "address")))
        out.wrapped(text(at(document.branch, "address")));
    if (document.on("show_phone") && filled(at(document.branch, "phone")))
        out.line(u"Tel: "_s + text(at(document.branch, "phone")));
    if (document.on("show_tax_numbers"))
        for (const auto &[label, taxNo] : document.taxNumbers())
            out.line(label + u": "_s + taxNo);
    // A pre-payment slip gets this heading and leaves out the payment label, the received amount
    // and the change, but still prints the totals.
    const bool prePayment = document.isPrePayment();
    if (prePayment) out.line().bold().big().line(u"PRE-PAYMENT").big(false).bold(false);

    // The sale's facts, left-aligned.
    const ViewData view = viewData(document);
    out.align(u"left").rule(u'=');
    if (!prePayment) out.pair(u"Payment", view.paymentLabel);
    out.pair(u"Receipt #", filled(value("order_no")) ? text(value("order_no")) : u"-"_s);
    if (document.on("show_customer")) {
        const Json &customer = value("customer");
        const Json &name = at(customer, "name");
        out.pair(u"Customer", filled(name) ? text(name) : u"Walk In Customer"_s);
        if (filled(at(customer, "phone"))) out.pair(u"Phone", text(at(customer, "phone")));
        for (const auto &[label, line] : document.deliveryLines())
            out.wrapped(label + u": "_s + line);
    }
    // Trimming matters when there is no type label: the text then starts with the blank before the
    // dot.
    if (document.on("show_order_type")) {
        QString kind = text(value("type_label"));
        if (filled(value("table_number"))) kind += u" \u00b7 Table "_s + text(value("table_number"));
        out.pair(u"Order", kind.trimmed());
    }
    for (const auto &[label, line] : document.channelLines())
        out.pair(label, line);
    if (document.on("show_cashier") && filled(value("cashier")))
        out.pair(u"Attendant", text(value("cashier")));
    out.pair(u"Date", view.date + u"  "_s + view.time).rule(u'=');

    // The lines.
    out.bold().row(u"QTY", u"ITEM", u"AMOUNT").bold(false).rule();
    // Lines and units are counted apart: two lines with quantities 2 and 0.5 print "2 / 2.5" in
    // the totals.
    const QList<Json> items = maps(value("items"));
    for (const auto &line : items)
        item(out, document, line);
    out.rule();

    // The totals.
    out.total(u"Items / Units", QString::number(items.size()) + u" / "_s + view.units);
    out.total(u"Gross Amount", ReceiptDocument::money(value("items_total")));
    // A free order is labelled FOC even when it has a discount label of its own. The amount is
    // stored positive, so the minus is put in front here, and the reason goes under the line.
    if (number(value("discount_amount")) > 0) {
        const QString label = isTrue(value("is_foc"))           ? u"FOC"_s
                              : filled(value("discount_label")) ? text(value("discount_label"))
                                                                : u"Discount"_s;
        out.total(label, u"-"_s + ReceiptDocument::money(value("discount_amount")));
        if (const auto reason = document.discountReason()) under(out, *reason);
    }
    if (number(value("delivery_charge")) > 0)
        out.total(u"Delivery", ReceiptDocument::money(value("delivery_charge")));
    if (document.on("show_tax_breakdown"))
        for (const auto &tax : maps(value("tax_breakdown")))
            out.total(text(at(tax, "name")) + u" ("_s + quantityText(at(tax, "rate")) + u"%)"_s,
                      ReceiptDocument::money(at(tax, "amount")));
    // The total is printed as the order holds it; nothing here adds up the lines above it.
    out.rule(u'=').bold().big().pair(u"TOTAL", ReceiptDocument::money(value("total"))).big(false).bold(false);
    if (!prePayment) {
        out.total(u"Received", ReceiptDocument::money(view.received));
        if (number(value("change_amount")) > 0)
            out.total(u"Change", ReceiptDocument::money(value("change_amount")));
    }

    // The foot, centred.
    if (document.on("show_fiscal_qr") && filled(value("fiscal_invoice_no")))
        out.align(u"center")
            .line()
            .line(u"Fiscal Invoice")
            .bold()
            .line(text(value("fiscal_invoice_no")))
            .bold(false);
    // Centring is set again because the fiscal block may have been skipped, which leaves the text
    // left-aligned from the sale's facts.
    out.align(u"center").line();
    // Each key serves twice, as the switch to test and as the name of the text to print.
    for (const char *key : {"timings_text", "footer"})
        if (document.on(key)) out.wrapped(text(document.setting(key)));
    return finish();
}

// Prints the line in bold, then its details in a fixed order: variant, free offer, halves, unit
// price, modifiers, components and the note. Details without a price of their own leave the amount
// column empty.
void ReceiptRenderer::item(EscPos &out, const ReceiptDocument &document, const Json &line) {
    const Json &quantity = at(line, "quantity");
    out.bold()
        .row(quantityText(quantity), text(at(line, "name")),
             ReceiptDocument::money(at(line, "line_subtotal")))
        .bold(false);
    if (const QString variant = ReceiptDocument::variantOf(line); !variant.isEmpty()) under(out, variant);
    if (const auto offer = ReceiptDocument::freeOfferOf(line)) under(out, *offer);

    // The two lists are matched by position. value(k) gives an empty list past the end, so a half
    // without options prints just its name.
    const auto halves = [&out](const Json &of, const QString &indent) {
        const QList<QString> names = ReceiptDocument::halvesOf(of);
        const QList<QList<QString>> options = ReceiptDocument::halfOptionsOf(of);
        for (qsizetype k = 0; k < names.size(); ++k) {
            under(out, indent + u"\u00bd "_s + names[k]);
            for (const auto &option : options.value(k))
                under(out, indent + u"  + "_s + option);
        }
    };
    halves(line, {});
    // A quantity of 3 or 0.5 shows the price of one; for exactly 1 the row is left out.
    if (number(quantity) != 1) under(out, u"@ "_s + ReceiptDocument::money(at(line, "unit_price")));
    for (const auto &modifier : maps(at(line, "modifiers")))
        out.row({}, u"+ "_s + text(at(modifier, "name")), positiveMoney(at(modifier, "price_delta")));
    // A component reads like "2 x Fries (Large)". A null count means 1, while a stored 0 is
    // printed as it is. Its halves and modifiers are indented two more blanks, to set them apart
    // from those of the line itself.
    for (const auto &component : maps(at(line, "components"))) {
        const Json &count = at(component, "quantity");
        QString named =
            (count.is_null() ? u"1"_s : quantityText(count)) + u" x "_s + text(at(component, "name"));
        if (const QString variant = ReceiptDocument::variantOf(component); !variant.isEmpty())
            named += u" ("_s + variant + u')';
        out.row({}, named, positiveMoney(at(component, "price_delta")));
        halves(component, u"  "_s);
        for (const auto &modifier : maps(at(component, "modifiers")))
            out.row({}, u"  + "_s + text(at(modifier, "name")), positiveMoney(at(modifier, "price_delta")));
    }
    if (document.on("show_item_notes") && filled(at(line, "notes")))
        under(out, u"* "_s + text(at(line, "notes")));
}
