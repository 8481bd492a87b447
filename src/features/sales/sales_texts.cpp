/*
 * Turns loosely typed order values into ids, dates and short texts. The JSON readers check the
 * type before they call get, which throws on a wrong type, and give an empty result for what they
 * cannot read.
 */
#include "features/sales/sales_texts.h"

#include "core/date_time.h"
#include "core/json_values.h"
#include "features/printing/document_values.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cmath>

namespace dv = document_values;

namespace {

QString twoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

} // namespace

// Both 0 and 12 leave no remainder and are written as 12: 0:07 reads "12:07 AM" and 13:05 reads
// "1:05 PM".
QString salesClockText(const QDateTime &local) {
    const int hour = local.time().hour();
    return QString::number(hour % 12 == 0 ? 12 : hour % 12) + u':' + twoDigits(local.time().minute()) +
           (hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QString salesClockOf(const SalesJson &timestamp) {
    if (!timestamp.is_string()) return {};
    const std::optional<UtcTime> instant =
        parseIsoToUtc(QString::fromStdString(timestamp.get<std::string>()).trimmed());
    if (!instant) return {};
    return salesClockText(LocalTime::fromUtc(*instant).toQDateTime());
}

QDate salesDateOf(const QString &text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return {};
    // The pattern checks only the shape; QDate turns an impossible day such as 2024-02-30 into an
    // invalid date.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QString salesDayText(QDate date) { return dv::dateText(date); }

QString salesDayOf(const QString &date) {
    static const std::array<const char *, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = salesDateOf(date.left(10));
    // "2024-03-05T10:00" reads "5 Mar", but "2024-03-051" comes back unchanged, as its eleventh
    // character is neither T nor a space. The validity check also keeps the month index below
    // within the table.
    if (!day.isValid() || (date.size() > 10 && date[10] != u'T' && date[10] != u' ')) return date;
    return QString::number(day.day()) + u' ' + QLatin1String(months[std::size_t(day.month() - 1)]);
}

QString salesQuantityText(double quantity) { return dv::quantityText(quantity); }

QString salesItemCount(double count) {
    // Written as a negation so that NaN gives the empty text too, along with zero and negative
    // counts.
    if (!(count > 0)) return {};
    return salesQuantityText(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

std::optional<std::int64_t> salesIdOf(const SalesJson &value) {
    if (value.is_number()) return json_values::wholeId(value);
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        bool ok = false;
        // Whole-number parsing comes first because a double cannot hold every id above 2^53:
        // 9007199254740993 would lose its last digit. The second try lets a text such as "42.0"
        // still read as 42.
        if (const qlonglong id = text.toLongLong(&ok); ok) return std::int64_t(id);
        const double number = text.toDouble(&ok);
        if (ok) return json_values::wholeIdOf(number);
    }
    return std::nullopt;
}
