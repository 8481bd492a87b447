/*
 * Rewrites the edited text in place and answers Acceptable even when nothing is left.
 */
#include "screen_kit/widgets/amount_filter.h"

namespace {
bool allowed(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; }
} // namespace

QValidator::State AmountFilter::validate(QString &input, int &position) const {
    QString next;
    next.reserve(input.size());
    int cursor = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (!allowed(input.at(i))) continue;
        next.append(input.at(i));
        // Counts only kept characters before the cursor: "1a2" with the cursor at 2 becomes "12"
        // with it at 1.
        if (i < position) ++cursor;
    }
    input = next;
    position = cursor;
    return Acceptable;
}
