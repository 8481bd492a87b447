/*
 * Walks a kitchen ticket document from top to bottom and appends printer commands to one EscPos
 * buffer. The entry point writes the heading, the order details and the totals, and hands each
 * order line to lineBlock, which calls halves for the line itself and again for each of its
 * components. Bold, double size and alignment are states of that buffer, so a step that switches
 * one on must switch it off before the next begins.
 */
#include "features/printing/kitchen_ticket_renderer.h"

#include "features/printing/document_values.h"

#include <QStringList>

using namespace document_values;
using namespace Qt::StringLiterals;
using Json = KitchenTicketDocument::Json;

namespace {

// An empty text counts as missing, so a blank order number prints the fallback just as an absent
// one does.
QString textOr(const Json &value, const QString &fallback) {
    const QString out = text(value);
    return out.isEmpty() ? fallback : out;
}

// The trimmed, non-empty texts of a list.
QStringList halvesOf(const Json &value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const Json &entry : value)
        if (const QString half = text(entry).trimmed(); !half.isEmpty()) out.append(half);
    return out;
}

// By the position of the halves: the modifier groups of each.
QList<QList<Json>> halfModifiersOf(const Json &value) {
    // One entry is appended per input entry, because halves looks the groups up by position.
    QList<QList<Json>> out;
    if (!value.is_array()) return out;
    for (const Json &entry : value)
        out.append(maps(entry));
    return out;
}

// Each half in bold at `indent`, its groups two further in.
void halves(EscPos &out, const Json &of, int indent) {
    const QStringList names = halvesOf(at(of, "halves"));
    const QList<QList<Json>> groups = halfModifiersOf(at(of, "half_modifiers"));
    for (qsizetype k = 0; k < names.size(); ++k) {
        out.bold().wrapped(u"\u00bd "_s + names[k], indent).bold(false);
        // value(k) gives an empty list when k is past the end, so two halves with only one set of
        // groups print the second half without options instead of reading out of range.
        for (const auto &group : groups.value(k))
            out.wrapped(modifierLine(group), indent + 2);
    }
}

void lineBlock(EscPos &out, const Json &line) {
    out.bold()
        .wrapped(quantityText(at(line, "quantity")) + u" x "_s + text(at(line, "name")).toUpper())
        .bold(false);
    if (filled(at(line, "variant_name"))) out.wrapped(text(at(line, "variant_name")), 4);
    halves(out, line, 4);
    for (const auto &group : maps(at(line, "modifiers")))
        out.wrapped(modifierLine(group), 4);
    for (const auto &component : maps(at(line, "components"))) {
        // Only the item name is put in upper case; a component keeps its own spelling, so cola
        // with the variant large ends as "cola (large)".
        QString named = quantityText(at(component, "quantity")) + u" x "_s + text(at(component, "name"));
        if (filled(at(component, "variant_name")))
            named += u" ("_s + text(at(component, "variant_name")) + u')';
        out.wrapped(u"> "_s + named, 4);
        // Indents show what belongs to what: a component starts at 4, its halves and options at 8,
        // and the options of one half at 10.
        halves(out, component, 8);
        for (const auto &group : maps(at(component, "modifiers")))
            out.wrapped(modifierLine(group), 8);
    }
    if (filled(at(line, "notes"))) out.bold().wrapped(u"** "_s + text(at(line, "notes")), 4).bold(false);
    out.line();
}

} // namespace

EscPos KitchenTicketRenderer::escPos(const KitchenTicketDocument &document, int columns, bool cut,
                                     const std::optional<RasterBitmap> &image) {
    EscPos out(columns);
    out.init().align(u"center");
    // The picture replaces the whole text, so this must return before any heading is written. It
    // is centred by the alignment set just above.
    if (image) {
        out.raster(image->width, image->height, image->bytes);
        return out.finish(cut);
    }

    // The reference return type matters: without it the lambda would copy a JSON value on each
    // call.
    const auto value = [&document](const char *key) -> const Json & { return document.value(key); };
    // An empty department name counts as none, which makes this a combined ticket headed by the
    // branch.
    const bool perDepartment = document.department && !document.department->isEmpty();
    out.bold().line(u"KITCHEN PRINT").bold(false);
    if (perDepartment) {
        out.bar(columns * 12).big().bold().wrapped(document.department->toUpper()).bold(false).big(false);
        out.bar(columns * 12);
    } else {
        out.big().bold().wrapped(textOr(value("branch"), u"Kitchen"_s).toUpper()).bold(false).big(false);
    }
    out.bold().line(document.kindLabel()).bold(false);
    out.align(u"left").rule(u'=');

    if (filled(value("table_number")))
        out.big().bold().pair(u"TABLE", text(value("table_number"))).big(false).bold(false);
    if (filled(value("wanted_at")))
        out.big().bold().pair(u"FOR", text(value("wanted_at"))).big(false).bold(false);
    out.pair(u"Order", textOr(value("order_no"), u"Held"_s));
    out.pair(u"Type", text(value("type")));
    if (filled(value("customer"))) out.pair(u"Customer", text(value("customer")));
    out.pair(u"Time", text(value("date")) + u"  "_s + text(value("time")));
    if (filled(value("cashier"))) out.pair(u"Rung by", text(value("cashier")));
    if (filled(value("terminal"))) out.pair(u"Till", text(value("terminal")));
    // A first ticket carries no number; the second of an order shows "#2".
    if (document.sequence > 1) out.pair(u"Ticket", u"#"_s + QString::number(document.sequence));
    out.rule(u'=');

    // A combined ticket heads each run of one department's lines with its name.
    Json previous;
    // Only the line just before is compared, so lines for Bar, Bar, Grill, Bar get three headings.
    // As previous starts as null, a first line with a null department gets none.
    for (const auto &line : document.lines) {
        const Json &department = at(line, "department");
        if (!perDepartment && department != previous)
            out.bold().line(u"-- "_s + text(department).toUpper() + u" --"_s).bold(false);
        previous = department;
        lineBlock(out, line);
    }

    // The first figure counts the lines of the ticket, the second is the document's own sum of
    // units.
    out.rule().pair(u"Items / Units",
                    QString::number(document.lines.size()) + u" / "_s + quantityText(document.units()));
    if (filled(value("notes"))) out.rule().bold().wrapped(u"** "_s + text(value("notes"))).bold(false);
    return out.finish(cut);
}
