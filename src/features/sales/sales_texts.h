#pragma once

// How the sales screen reads the service's order maps and writes their times, days and counts.
// Order maps come from outside with keys missing and numbers sent as text now and then: every
// reader here answers something and none fails.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

using SalesJson = nlohmann::ordered_json;

// "9:05 AM", "12:30 PM": the hour on a 12-hour dial without a leading zero (0 and 12 read 12).
QString salesClockText(const QDateTime &local);
// The clock of a timestamp text in the till's time zone; empty when absent or unreadable.
QString salesClockOf(const SalesJson &timestamp);
// "5 Mar" of a year-month-day text; the text itself when it is not a date.
QString salesDayOf(const QString &date);
// A year-month-day text of exactly 4, 2 and 2 digits; an invalid date otherwise.
QDate salesDateOf(const QString &text);
// "2024-03-05".
QString salesDayText(QDate date);
// A count without decimals when whole.
QString salesQuantityText(double quantity);
// "1 item", "3 items", "1.5 items"; empty for nothing.
QString salesItemCount(double count);
// A value read as an id (a number, or a text that spells one) when it is a whole number within the
// 64-bit range; none otherwise.
std::optional<std::int64_t> salesIdOf(const SalesJson &value);
