/*
 * Lays a receipt out from top to bottom as a raster page. render() picks the page width, decodes
 * the logo once and hands lay() to paint() as a callback; lay() carries a running y through logo,
 * heading, meta rows, items, totals and footer, and the row helpers answer the y below what they
 * placed. The functions in the unnamed namespace decide which rows exist and how they read, which
 * leaves lay() mostly with positions. The canvas may be null, and the same steps then only
 * measure.
 */
#include "features/printing/receipt_image.h"

#include "features/printing/document_values.h"

#include <cmath>
#include <exception>

using namespace document_values;
using namespace Qt::StringLiterals;
using Json = ReceiptDocument::Json;

namespace {

// A wrapped row goes to pairWrapped(), so a long address or note can take several lines; the
// others go to pair().
struct MetaRow {
    QString label;
    QString value;
    bool wrapped = false;
};

struct DetailRow {
    QString label;
    QString value;
};

// With labelOnly the label is wrapped over as many lines as it needs and the value is ignored, as
// for a discount reason.
struct TotalsRow {
    QString label;
    QString value;
    bool labelOnly = false;
};

// Quantities on the picture have at most two decimals, halves rounded up: 0.125 reads 0.13.
QString shortQuantity(double value) {
    // Two fixed decimals guarantee a point in the text, so cutting zeros stops there: 10 goes from
    // "10.00" to "10." to "10" and keeps its own zero, while 1.5 goes from "1.50" to "1.5".
    QString out = QString::number(std::round(value * 100) / 100, 'f', 2);
    while (out.endsWith(u'0'))
        out.chop(1);
    if (out.endsWith(u'.')) out.chop(1);
    // -0.001 rounds to negative zero and would otherwise read "-0".
    return out == u"-0" ? u"0"_s : out;
}

QString shortQuantity(const Json &value) { return shortQuantity(number(value)); }

// Any amount but 0, negative ones included.
QString nonZeroMoney(const Json &value) {
    return number(value) != 0 ? ReceiptDocument::money(value) : QString();
}

QList<MetaRow> metaRows(const ReceiptDocument &document, const ReceiptRenderer::ViewData &view) {
    const Json &order = document.order;
    QList<MetaRow> rows;
    if (!document.isPrePayment()) rows.append({u"Payment"_s, view.paymentLabel});
    rows.append({u"Receipt #"_s, filled(at(order, "order_no")) ? text(at(order, "order_no")) : u"-"_s});
    if (document.on("show_customer")) {
        const Json &customer = at(order, "customer");
        const Json &name = at(customer, "name");
        rows.append({u"Customer"_s, filled(name) ? text(name) : u"Walk In Customer"_s});
        if (filled(at(customer, "phone"))) rows.append({u"Phone"_s, text(at(customer, "phone"))});
        for (const auto &[label, value] : document.deliveryLines())
            rows.append({label, value, true});
    }
    if (document.on("show_order_type")) {
        QString kind = text(at(order, "type_label")).trimmed();
        if (filled(at(order, "table_number"))) kind += u" - Table "_s + text(at(order, "table_number"));
        rows.append({u"Order"_s, kind});
    }
    for (const auto &[label, value] : document.channelLines())
        rows.append({label, value});
    if (document.on("show_cashier") && filled(at(order, "cashier")))
        rows.append({u"Attendant"_s, text(at(order, "cashier"))});
    rows.append({u"Date"_s, view.date + u"  "_s + view.time});
    return rows;
}

// Each half with its options under it, at the given indents.
void halfRows(QList<DetailRow> &rows, const Json &of, const QString &halfPrefix,
              const QString &optionPrefix) {
    const QList<QString> names = ReceiptDocument::halvesOf(of);
    const QList<QList<QString>> options = ReceiptDocument::halfOptionsOf(of);
    // Both lists skip the same nameless halves, so index k pairs a half with its options; value(k)
    // would give an empty list rather than fail if their lengths ever differed.
    for (qsizetype k = 0; k < names.size(); ++k) {
        rows.append({halfPrefix + names[k], {}});
        for (const QString &option : options.value(k))
            rows.append({optionPrefix + option, {}});
    }
}

// Rows under an item's name, in print order: variant, free offer, halves, unit price, modifiers,
// components with their own halves and modifiers, then notes. Leading spaces in the text show the
// nesting, a component's parts standing three deeper than the item's own.
QList<DetailRow> detailRows(const ReceiptDocument &document, const Json &item) {
    QList<DetailRow> rows;
    if (const QString variant = ReceiptDocument::variantOf(item); !variant.isEmpty())
        rows.append({variant, {}});
    if (const auto offer = ReceiptDocument::freeOfferOf(item)) rows.append({*offer, {}});
    halfRows(rows, item, u"\u00bd "_s, u"   + "_s);
    // The unit price is added whenever the quantity is not 1: 3 at 250 gives "@ 250.00", and so
    // does 0.5 at 250.
    if (number(at(item, "quantity")) != 1)
        rows.append({u"@ "_s + ReceiptDocument::money(at(item, "unit_price")), {}});
    for (const auto &modifier : maps(at(item, "modifiers")))
        rows.append({u"+ "_s + text(at(modifier, "name")), nonZeroMoney(at(modifier, "price_delta"))});
    for (const auto &component : maps(at(item, "components"))) {
        // A component without a quantity counts as 1. Two large fries read "2 x Fries (Large)",
        // while the "Regular" variant adds no brackets.
        const Json &count = at(component, "quantity");
        QString named =
            (count.is_null() ? u"1"_s : shortQuantity(count)) + u" x "_s + text(at(component, "name"));
        if (const QString variant = ReceiptDocument::variantOf(component); !variant.isEmpty())
            named += u" ("_s + variant + u')';
        rows.append({named, nonZeroMoney(at(component, "price_delta"))});
        halfRows(rows, component, u"   \u00bd "_s, u"      + "_s);
        for (const auto &modifier : maps(at(component, "modifiers")))
            rows.append({u"   + "_s + text(at(modifier, "name")), nonZeroMoney(at(modifier, "price_delta"))});
    }
    if (document.on("show_item_notes") && filled(at(item, "notes")))
        rows.append({u"* "_s + text(at(item, "notes")), {}});
    return rows;
}

QList<TotalsRow> totalsRows(const ReceiptDocument &document, const ReceiptRenderer::ViewData &view) {
    const Json &order = document.order;
    QList<TotalsRow> rows;
    rows.append(
        {u"Items / Units"_s, QString::number(maps(at(order, "items")).size()) + u" / "_s + view.units});
    rows.append({u"Gross Amount"_s, ReceiptDocument::money(at(order, "items_total"))});
    // An order marked is_foc is labelled FOC even if it has a discount label of its own. The
    // stored amount is positive here and the minus is added in front: 50 prints as "-50.00".
    if (number(at(order, "discount_amount")) > 0) {
        const QString label = isTrue(at(order, "is_foc"))           ? u"FOC"_s
                              : filled(at(order, "discount_label")) ? text(at(order, "discount_label"))
                                                                    : u"Discount"_s;
        rows.append({label, u"-"_s + ReceiptDocument::money(at(order, "discount_amount"))});
        if (const auto reason = document.discountReason()) rows.append({*reason, {}, true});
    }
    if (number(at(order, "delivery_charge")) > 0)
        rows.append({u"Delivery"_s, ReceiptDocument::money(at(order, "delivery_charge"))});
    if (document.on("show_tax_breakdown"))
        for (const auto &tax : maps(at(order, "tax_breakdown")))
            rows.append({text(at(tax, "name")) + u" ("_s + shortQuantity(at(tax, "rate")) + u"%)"_s,
                         ReceiptDocument::money(at(tax, "amount"))});
    return rows;
}

} // namespace

// Distances are written for a page 576 dots wide and scaled from there: a width of 384 gives a
// scale of 2/3 and a margin of 8. Body and small text have floors of 12 and 11, so they stop
// shrinking on very narrow pages.
ReceiptImage::Geometry ReceiptImage::geometry(int width) {
    Geometry page;
    page.scale = width / 576.0;
    const auto s = [&page](double dots) { return scaled(dots, page.scale); };
    page.margin = s(12);
    page.right = width - page.margin;
    page.top = s(16);
    page.body = atLeast(12, s(22));
    page.small = atLeast(11, s(19));
    page.companyName = s(34);
    page.prePayment = s(34);
    page.total = s(30);
    page.nameX = page.margin + s(52);
    // The name column stops 8 scaled dots short of 74% of the page, leaving the rest to the
    // amounts. At 576 that is 426 - 64 - 8 = 354.
    page.nameWidth = int(std::lround(0.74 * width)) - page.nameX - s(8);
    page.totalsEdge = page.right - s(150);
    return page;
}

std::optional<QImage> ReceiptImage::logoImage(const ReceiptDocument &document, const QString &paper) {
    const std::optional<Json> logo = document.logoFor(paper);
    if (!logo) return std::nullopt;
    const std::optional<RasterBitmap> dots = ReceiptRenderer::printableLogo(*logo);
    if (!dots) return std::nullopt;
    // Drawn at the logo's own width, without the padding its rows carry.
    const int width = int(integer(at(*logo, "width")));
    QImage image(width, dots->height, QImage::Format_Mono);
    if (image.isNull()) return std::nullopt;
    // Index 0 is white and 1 black, so a set dot can be copied as a set bit. The fill is needed
    // because QImage does not clear its memory and the loop below only sets bits.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    // Rows of width / 8 bytes, as the printer reads a picture's dots.
    const qsizetype rowBytes = dots->width / 8;
    const auto *data = reinterpret_cast<const unsigned char *>(dots->bytes.constData());
    for (int i = 0; i < dots->height; ++i) {
        // Rows are copied through scanLine because QImage pads each row to 4 bytes: a logo 100
        // dots wide takes 13 bytes a row in the data but 16 in the image.
        uchar *line = image.scanLine(i);
        for (int j = 0; j < width; ++j) {
            const qsizetype at = rowBytes * i + j / 8;
            // Both sides keep the leftmost dot in the top bit: dot 10 is byte 1, mask 0x20. Dots
            // past the end of the data stay white.
            if (at < dots->bytes.size() && (data[at] & (0x80 >> (j % 8)))) line[j / 8] |= 0x80 >> (j % 8);
        }
    }
    return image;
}

std::optional<RasterBitmap> ReceiptImage::render(const ReceiptDocument &document,
                                                 const ReceiptRenderer::ViewData &view,
                                                 const QString &paper) const {
    const int width = pageWidthFor(paper);
    if (width == 0) return std::nullopt;
    try {
        // Decoded outside the callback, so every pass over the page shares one image and agrees on
        // its height.
        const std::optional<QImage> logo = logoImage(document, paper);
        return paint(width, [&](ThermalCanvas *canvas, int pageWidth, double) {
            return lay(canvas, document, view, pageWidth, logo);
        });
    } catch (const std::exception &) {
        // No picture: the receipt prints as text.
        return std::nullopt;
    }
}

// Measuring and drawing share this code: the helpers take the canvas as it is, and the one direct
// use of it below checks for null. A step that moved y only when drawing would make the page
// height wrong.
int ReceiptImage::lay(ThermalCanvas *canvas, const ReceiptDocument &document,
                      const ReceiptRenderer::ViewData &view, int width,
                      const std::optional<QImage> &logo) const {
    const Geometry page = geometry(width);
    const double scale = page.scale;
    const auto s = [scale](double dots) { return scaled(dots, scale); };
    const ThermalSpan span{page.margin, page.right, scale};
    const Json &order = document.order;
    const bool prePayment = document.isPrePayment();
    int y = page.top;

    if (logo) {
        // A logo wider than the page starts at the left edge instead of at a negative x.
        if (canvas) canvas->image(*logo, QPoint(std::max((width - logo->width()) / 2, 0), y));
        y += logo->height() + s(10);
    }
    if (document.on("show_company_name")) {
        // Qualified because the inherited text(), which places a line, hides the reader of the
        // same name inside this class.
        y = text(canvas, document_values::text(at(document.company, "name")), page.margin, y, width,
                 {page.companyName, true, ThermalAlign::center});
        y += s(4);
    }

    // Collected first so that one loop can skip the empty lines; a missing branch name or address
    // then takes no height.
    QList<QString> header;
    if (document.on("header_text")) header.append(document_values::text(document.setting("header_text")));
    if (document.on("show_branch_name")) header.append(document_values::text(at(document.branch, "name")));
    if (document.on("show_address")) header.append(document_values::text(at(document.branch, "address")));
    if (document.on("show_phone") && filled(at(document.branch, "phone")))
        header.append(u"Tel: "_s + document_values::text(at(document.branch, "phone")));
    if (document.on("show_tax_numbers"))
        for (const auto &[label, value] : document.taxNumbers())
            header.append(label + u": "_s + value);
    for (const QString &line : header)
        if (!line.isEmpty())
            y = text(canvas, line, page.margin, y, width, {page.small, false, ThermalAlign::center, 1.6});

    if (prePayment)
        y = text(canvas, u"PRE-PAYMENT"_s, page.margin, y + s(8), width,
                 {page.prePayment, true, ThermalAlign::center});
    y = rule(canvas, y + s(10), span);

    for (const MetaRow &meta : metaRows(document, view))
        y = meta.wrapped ? pairWrapped(canvas, meta.label, meta.value, y, span, page.small)
                         : pair(canvas, meta.label, meta.value, y, span, {page.small, false, {}, 1.6});
    y = rule(canvas, y + s(6), span);

    // The right edge of the heading "QTY" sits 8 scaled dots left of the names, and the quantities
    // centre on its middle. If it measured 40 on a page of 576, the centre would be 64 - 8 - 20 =
    // 36.
    const int quantityCentre = page.nameX - s(8) - int(std::lround(measure(u"QTY"_s, page.small, true))) / 2;
    y = row(canvas, u"QTY"_s, u"ITEM"_s, u"AMOUNT"_s, y, page, quantityCentre, {page.small, true});
    y = rule(canvas, y + s(4), span) + s(4);

    for (const Json &item : maps(at(order, "items"))) {
        y = row(canvas, shortQuantity(at(item, "quantity")), document_values::text(at(item, "name")),
                ReceiptDocument::money(at(item, "line_subtotal")), y, page, quantityCentre,
                {page.body, true});
        for (const DetailRow &detail : detailRows(document, item))
            y = row(canvas, {}, detail.label, detail.value, y, page, quantityCentre, {page.body, false});
        y += s(6);
    }
    y = rule(canvas, y, span);

    // The totals keep the plain line height even for Arabic script: their labels are short.
    const int totalsStep = lineHeight(page.small, scale, 1.6);
    const ThermalStyle totalsStyle{page.small, false, ThermalAlign::right};
    for (const TotalsRow &total : totalsRows(document, view)) {
        if (total.labelOnly) {
            for (const QString &line : wrap(total.label, page.small, false, page.totalsEdge - page.margin)) {
                put(canvas, line, page.totalsEdge, y, totalsStyle);
                y += totalsStep;
            }
            continue;
        }
        put(canvas, total.label, page.totalsEdge, y, totalsStyle);
        put(canvas, total.value, page.right, y, totalsStyle);
        y += totalsStep;
    }

    y = rule(canvas, y + s(4), span);
    y = pair(canvas, u"TOTAL"_s, ReceiptDocument::money(at(order, "total")), y + s(4), span,
             {page.total, true});
    y += s(6);
    if (!prePayment) {
        const ThermalStyle small{page.small, false, {}, 1.6};
        y = pair(canvas, u"Received"_s, ReceiptDocument::money(view.received), y, span, small);
        if (number(at(order, "change_amount")) > 0)
            y = pair(canvas, u"Change"_s, ReceiptDocument::money(at(order, "change_amount")), y, span, small);
    }
    if (document.on("show_fiscal_qr") && filled(at(order, "fiscal_invoice_no"))) {
        y = text(canvas, u"Fiscal Invoice"_s, page.margin, y + s(8), width,
                 {page.small, false, ThermalAlign::center});
        y = text(canvas, document_values::text(at(order, "fiscal_invoice_no")), page.margin, y, width,
                 {page.small, true, ThermalAlign::center});
    }
    y += s(10);
    for (const char *key : {"timings_text", "footer"})
        if (const QString foot = document_values::text(document.setting(key)); !foot.isEmpty())
            y = text(canvas, foot, page.margin, y, width, {page.small, false, ThermalAlign::center, 1.6});
    // The last 12 scaled dots are the bottom margin; the sum is the page height.
    return y + s(12);
}

int ReceiptImage::row(ThermalCanvas *canvas, const QString &quantity, const QString &name,
                      const QString &amount, int y, const Geometry &page, int quantityCentre,
                      ThermalStyle style) const {
    // lines.first() below needs wrap() to answer at least one line, for an empty name as well.
    const QList<QString> lines = wrap(name, style.size, style.bold, page.nameWidth);
    const int start = y;
    for (const QString &line : lines) {
        put(canvas, line, page.nameX, y, {style.size, style.bold});
        // Each line advances by its own height, since only some of the wrapped lines may hold
        // Arabic script.
        y += stepFor(line, style.size, style.bold, page.scale);
    }
    // Quantity and amount sit in the middle of the first line, which Arabic script makes taller.
    const int firstY =
        start +
        (stepFor(lines.first(), style.size, style.bold, page.scale) - lineHeight(style.size, page.scale)) / 2;
    // If the first line steps 48 dots and a plain one 30, firstY is 9 dots below start; for plain
    // text the two are normally equal.
    if (!quantity.isEmpty())
        put(canvas, quantity, quantityCentre, firstY, {style.size, style.bold, ThermalAlign::center});
    if (!amount.isEmpty())
        put(canvas, amount, page.right, firstY, {style.size, style.bold, ThermalAlign::right});
    return y;
}
