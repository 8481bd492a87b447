/*
 * Draws a kitchen ticket from top to bottom as a black-and-white picture for a given paper.
 * render() picks the page width and passes lay() to the painting code of the base class. lay()
 * moves a running height `y` down the page: each helper takes the current `y` and answers where
 * the next piece starts. It also works without a canvas, so measuring and drawing share one layout
 * and must advance `y` alike in both cases. The rows under a line and the header rows are first
 * gathered as plain lists, then drawn.
 */
#include "features/printing/kitchen_ticket_image.h"

#include "features/printing/document_values.h"

#include <QStringList>

#include <exception>

using namespace document_values;
using namespace Qt::StringLiterals;
using Json = KitchenTicketDocument::Json;

namespace {

// A row under a line's title: its text, how deep it is indented and its weight.
struct UnderRow {
    QString text;
    // Multiplied by the page's indent: 1 for rows of the line itself, 2 for rows that belong to
    // one of its components or halves, 3 for modifiers of a component's half.
    int level = 1;
    bool bold = false;
};

// Looks at the text form, so an empty text takes the fallback just as a missing value does.
QString strOr(const Json &value, const QString &fallback) {
    const QString out = document_values::text(value);
    return out.isEmpty() ? fallback : out;
}

// Each named half in bold, with the modifiers given at its own position in "half_modifiers": the
// positions count the unnamed halves that are left out.
void halfRows(QList<UnderRow> &rows, const Json &of, int level) {
    const Json &halves = at(of, "halves");
    if (!halves.is_array()) return;
    const Json &modifiers = at(of, "half_modifiers");
    // Counts by index, since the index also picks the modifiers: with halves "" and "Veg", "Veg"
    // is entry 1 and takes the second modifier list, although it is the first half printed.
    for (std::size_t i = 0; i < halves.size(); ++i) {
        const QString half = document_values::text(halves[i]).trimmed();
        if (half.isEmpty()) continue;
        rows.append({u"\u00bd "_s + half, level, true});
        if (modifiers.is_array() && i < modifiers.size())
            for (const Json &group : maps(modifiers[i]))
                rows.append({modifierLine(group), level + 1});
    }
}

// The list order is the print order: variant, halves, modifiers, then each component followed by
// its own halves and modifiers, and the notes last in bold.
QList<UnderRow> underRows(const Json &line) {
    QList<UnderRow> rows;
    if (filled(at(line, "variant_name"))) rows.append({document_values::text(at(line, "variant_name")), 1});
    halfRows(rows, line, 1);
    for (const Json &group : maps(at(line, "modifiers")))
        rows.append({modifierLine(group), 1});
    for (const Json &component : maps(at(line, "components"))) {
        // Gives, for example, "• 2 × Cola (Large)"; the bracket is left out for a component
        // without a variant.
        QString named = u"\u2022 "_s + quantityText(at(component, "quantity")) + u" \u00d7 "_s +
                        document_values::text(at(component, "name"));
        if (filled(at(component, "variant_name")))
            named += u" ("_s + document_values::text(at(component, "variant_name")) + u')';
        rows.append({named, 1});
        halfRows(rows, component, 2);
        for (const Json &group : maps(at(component, "modifiers")))
            rows.append({modifierLine(group), 2});
    }
    if (filled(at(line, "notes")))
        rows.append({u"** "_s + document_values::text(at(line, "notes")), 1, true});
    return rows;
}

QList<QPair<QString, QString>> metaRows(const KitchenTicketDocument &document) {
    // The spelled-out return type keeps this a reference; a deduced one would copy the JSON value
    // at each call.
    const auto value = [&document](const char *key) -> const Json & { return document.value(key); };
    QList<QPair<QString, QString>> rows;
    // The order, type and time rows appear on every ticket, even with empty values; the others
    // need something to show.
    rows.append({u"Order"_s, strOr(value("order_no"), u"Held"_s)});
    rows.append({u"Type"_s, document_values::text(value("type"))});
    if (filled(value("customer"))) rows.append({u"Customer"_s, document_values::text(value("customer"))});
    rows.append(
        {u"Time"_s, document_values::text(value("date")) + u"  "_s + document_values::text(value("time"))});
    if (filled(value("cashier"))) rows.append({u"Rung by"_s, document_values::text(value("cashier"))});
    if (filled(value("terminal"))) rows.append({u"Till"_s, document_values::text(value("terminal"))});
    // The first ticket carries no number, so a print with a single ticket does not show "#1".
    if (document.sequence > 1) rows.append({u"Ticket"_s, u"#"_s + QString::number(document.sequence)});
    return rows;
}

} // namespace

// Measures are given for a page 576 dots wide and shrink or grow with the width: at 288 the scale
// is 0.5. Text sizes and the bar thickness have a lower bound, to stay visible on narrow paper.
KitchenTicketImage::Geometry KitchenTicketImage::geometry(int width) {
    Geometry page;
    page.scale = width / 576.0;
    // Reads the scale through the captured page, so the scale has to be set before the first call.
    const auto s = [&page](double dots) { return scaled(dots, page.scale); };
    page.margin = s(12);
    page.right = width - page.margin;
    page.top = s(16);
    page.big = atLeast(14, s(30));
    page.body = atLeast(12, s(22));
    page.small = atLeast(11, s(19));
    page.department = s(42);
    page.branch = s(34);
    page.indent = s(14);
    page.bar = atLeast(3, s(4));
    return page;
}

std::optional<RasterBitmap> KitchenTicketImage::render(const KitchenTicketDocument &document,
                                                       const QString &paper) const {
    const int width = pageWidthFor(paper);
    // A width of 0 marks a paper this picture is not made for.
    if (width == 0) return std::nullopt;
    try {
        return paint(width, [&](ThermalCanvas *canvas, int pageWidth, double) {
            return lay(canvas, document, pageWidth);
        });
    } catch (const std::exception &) {
        // No picture: the ticket prints as text.
        return std::nullopt;
    }
}

int KitchenTicketImage::lay(ThermalCanvas *canvas, const KitchenTicketDocument &document, int width) const {
    const Geometry page = geometry(width);
    const auto s = [&page](double dots) { return scaled(dots, page.scale); };
    const ThermalSpan span{page.margin, page.right, page.scale};
    const auto value = [&document](const char *key) -> const Json & { return document.value(key); };
    // Moves on by the bar and a gap even when there is no canvas; otherwise the measured height
    // would fall short of the drawn one.
    const auto bar = [&](int y) {
        if (canvas) canvas->fill(QRectF(page.margin, y, page.right - page.margin + 1, page.bar), Qt::black);
        return y + page.bar + s(8);
    };
    const ThermalStyle smallRow{page.small, false, {}, 1.6};
    int y = page.top;

    y = text(canvas, u"KITCHEN PRINT"_s, page.margin, y, width, {page.small, true, ThermalAlign::center}) +
        s(4);
    // A department's ticket shows its name between two bars; an absent or empty department gives
    // the branch name instead, or "KITCHEN" when that is empty too.
    if (document.department && !document.department->isEmpty()) {
        y = bar(y);
        y = text(canvas, document.department->toUpper(), page.margin, y, width,
                 {page.department, true, ThermalAlign::center});
        y = bar(y);
    } else {
        y = text(canvas, strOr(value("branch"), u"Kitchen"_s).toUpper(), page.margin, y, width,
                 {page.branch, true, ThermalAlign::center});
    }
    y += s(6);
    if (document.kind == u"cancellation")
        y = reversed(canvas, document.kindLabel(), y, width, page, page.body);
    else
        y = text(canvas, document.kindLabel(), page.margin, y, width,
                 {page.body, true, ThermalAlign::center});
    // A filled "staff_meal" shows twice: as a banner above the rule and, with its text, in the
    // "For" row below it.
    const bool staffMeal = filled(value("staff_meal"));
    if (staffMeal)
        y = text(canvas, u"*** STAFF MEAL ***"_s, page.margin, y + s(4), width,
                 {page.body, true, ThermalAlign::center});
    y = rule(canvas, y + s(10), span);
    if (staffMeal) y = pair(canvas, u"For"_s, document_values::text(value("staff_meal")), y, span, smallRow);
    // Table and wanted time come before the other header rows and in the big size, so they stand
    // out.
    if (filled(value("table_number")))
        y = pair(canvas, u"TABLE"_s, document_values::text(value("table_number")), y, span,
                 {page.big, true}) +
            s(4);
    if (filled(value("wanted_at")))
        y = pair(canvas, u"FOR"_s, document_values::text(value("wanted_at")), y, span, {page.big, true}) +
            s(4);
    for (const auto &[label, shown] : metaRows(document))
        y = pair(canvas, label, shown, y, span, smallRow);
    y = rule(canvas, y + s(6), span) + s(6);

    // A combined ticket heads each run of one department's lines with its name; lines without one
    // at the start have no heading.
    Json previous;
    // `previous` starts as null, which equals the department of a line that has none, hence no
    // heading at the start. Lines are not sorted here: Grill, Grill, Bar, Grill gives three
    // headings, so equal departments must already stand together to share one.
    for (const Json &line : document.lines) {
        const Json &department = at(line, "department");
        if (!document.department && department != previous) {
            y = text(canvas, u"\u2014 "_s + document_values::text(department).toUpper() + u" \u2014"_s,
                     page.margin, y, width, {page.small, true, ThermalAlign::center});
            y += s(4);
        }
        // Updated only after the comparison above; earlier, no line would ever differ from its
        // predecessor.
        previous = department;
        y = text(canvas,
                 quantityText(at(line, "quantity")) + u" \u00d7 "_s +
                     document_values::text(at(line, "name")).toUpper(),
                 page.margin, y, width, {page.big, true});
        for (const UnderRow &under : underRows(line))
            y = text(canvas, under.text, page.margin + under.level * page.indent, y, width,
                     {page.body, under.bold, ThermalAlign::left, 1.6});
        y += s(10);
    }

    y = rule(canvas, y, span);
    // Items counts the lines and Units adds up their quantities: two lines of 2 and 1.5 give "2 /
    // 3.5".
    y = pair(canvas, u"Items / Units"_s,
             QString::number(document.lines.size()) + u" / "_s + quantityText(document.units()), y, span,
             smallRow);
    if (filled(value("notes"))) {
        y = rule(canvas, y + s(4), span);
        y = text(canvas, u"** "_s + document_values::text(value("notes")), page.margin, y, width,
                 {page.body, true, ThermalAlign::left, 1.6});
    }
    // The blank strip at the bottom is part of the height answered.
    return y + s(14);
}

// The band is filled before the label is put on it, since the white letters would otherwise be
// painted over. The padding makes the band taller than the text line, with the label set down by
// about half of it, and the height answered includes a gap below the band.
int KitchenTicketImage::reversed(ThermalCanvas *canvas, const QString &label, int y, int width,
                                 const Geometry &page, int size) const {
    const int height = lineHeight(size, page.scale);
    const int padding = scaled(8, page.scale);
    if (canvas)
        canvas->fill(QRectF(page.margin, y, width - 2 * page.margin + 1, height + padding + 1), Qt::black);
    put(canvas, label, width / 2, y + scaled(4, page.scale), {size, true, ThermalAlign::center}, Qt::white);
    return y + height + padding + scaled(4, page.scale);
}
