/*
 * Lays a drawer slip out as text: heading, who opened and closed it, the grouped figures, the
 * totals and the signature lines. The rows are printed in the order they come, and headings are
 * derived from changes in their group. Optional parts are left out when they are absent or blank,
 * and field and signature fit their text to the builder's width.
 */
#include "features/printing/shift_slip_renderer.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isFilled(const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); }

// Beside its label when both fit on the line, else under it, indented.
void field(EscPos &out, const QString &label, const QString &value) {
    // Sizes are taken from the printable form, since that is what fills the columns, plus one
    // blank between. On 32 columns "Opened" with a 19-character time needs 26 and stays on one
    // line; "Opened by" with a 23-character name needs 33 and is split.
    if (out.width() < EscPos::printable(label).size() + EscPos::printable(value).size() + 1)
        out.line(label).wrapped(value, 2);
    else
        out.pair(label, value);
}

// "Cashier ________": underscores to the line's end, never fewer than 8.
QString signature(const QString &label, int width) {
    // On 32 columns "Cashier" leaves 32 - 7 - 1 = 24 underscores. With the minimum of 8, a very
    // narrow width gives a line longer than the paper's columns.
    return label + u' ' + QString(std::max<qsizetype>(width - label.size() - 1, 8), u'_');
}

} // namespace

EscPos ShiftSlipRenderer::escPos(const ShiftSlipDocument &slip, int columns, bool cut) {
    EscPos out(columns);
    out.init().align(u"center");
    out.big().bold().wrapped(slip.company).bold(false).big(false);
    if (isFilled(slip.branch)) out.wrapped(*slip.branch);
    out.line().bold().wrapped(u"Declaration Sales Report").bold(false);
    if (isFilled(slip.terminal)) out.wrapped(*slip.terminal);
    out.align(u"left").rule(u'=');

    field(out, u"Opened"_s, slip.openedAt);
    if (isFilled(slip.openedBy)) field(out, u"Opened by"_s, *slip.openedBy);
    // The closing time alone decides this; a closer's name without it is not printed.
    if (!slip.closedAt) {
        out.line(u"Drawer still open");
    } else {
        field(out, u"Closed"_s, *slip.closedAt);
        if (isFilled(slip.closedBy)) field(out, u"Closed by"_s, *slip.closedBy);
    }
    out.pair(u"Orders", QString::number(slip.ordersCount));

    for (qsizetype i = 0; i < slip.rows.size(); ++i) {
        const ShiftSlipRow &row = slip.rows[i];
        // Compares with the row before only, so the first row always opens a heading.
        if (i == 0 || row.group != slip.rows[i - 1].group) out.line().bold().line(row.group).bold(false);
        out.pair(u"  "_s + row.label, ShiftSlipDocument::money(row.amount));
    }

    out.rule(u'=').bold().pair(u"Total sales", ShiftSlipDocument::money(slip.totalSales)).bold(false);
    if (slip.variance)
        out.rule()
            .bold()
            .big()
            .pair(u"DIFF", ShiftSlipDocument::money(*slip.variance))
            .big(false)
            .bold(false);
    if (isFilled(slip.note)) out.wrapped(u"* "_s + *slip.note);

    out.line().line().line(signature(u"Cashier"_s, out.width()));
    out.line().line().line(signature(u"Manager"_s, out.width()));
    out.line().align(u"center").line(u"Printed "_s + slip.printedAt);
    return out.finish(cut);
}
