/*
 * Matches the text against one anchored pattern and rebuilds it from the captured parts.
 */
#include "domain/clock_time.h"

#include <QRegularExpression>

std::optional<QString> clockTime(QStringView text) {
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2})(?:\\.[0-9]+)?)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    // Empty when the text has no seconds. The fraction lies outside the group, so "9:30:15.25"
    // gives "09:30:15".
    const QString seconds = match.captured(3);
    return match.captured(1).rightJustified(2, u'0') + u':' + match.captured(2) + u':' +
           (seconds.isEmpty() ? QStringLiteral("00") : seconds);
}
