#include "core/money.h"

#include <charconv>
#include <cmath>
#include <string_view>

bool Money::isAmount(double value) { return std::isfinite(value) && std::fabs(value) <= maxAmount; }

double Money::round(double value) {
    const double product = value * 100;
    // std::round rounds halves away from zero, independent of the rounding mode, and keeps the
    // sign of a negative product that rounds to zero.
    const double whole = product < 0 ? -std::round(-product) : std::round(product);
    return whole / 100.0;
}

double Money::percentOf(double amount, double percent) { return round(amount * percent / 100); }

QString Money::trim(double value) {
    char buffer[400];
    std::to_chars_result result;
    if (value == std::round(value)) {
        if (value == 0) value = 0; // no sign on zero
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    } else {
        // Fixed notation with no precision is the shortest text that reads back the same.
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    }
    if (result.ec != std::errc()) return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString Money::format(double amount, QStringView symbol) {
    const double rounded = round(amount);
    double magnitude = std::fabs(rounded);
    if (magnitude == 0) magnitude = 0;

    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) return QString();
    const std::string_view digits(buffer, result.ptr - buffer);
    const auto point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view decimals = digits.substr(point + 1);

    QString text;
    text.reserve(int(symbol.size() + whole.size() + whole.size() / 3 + 5));
    if (rounded < 0) text += u'-';
    if (!symbol.isEmpty()) {
        text += symbol;
        text += u' ';
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) text += u',';
        text += QLatin1Char(whole[i]);
    }
    text += u'.';
    text += QLatin1String(decimals.data(), qsizetype(decimals.size()));
    return text;
}
