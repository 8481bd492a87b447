/*
 * Reads loosely typed JSON into plain values for printed documents and formats money, dates and
 * times for them. at() hands back a reference to a value or to a null, and text(), number(),
 * filled() and maps() accept that null, so lookups can be chained without checks in between. No
 * state is kept apart from the constant null that at() shares between callers.
 */
#include "features/printing/document_values.h"

#include "core/json_values.h"
#include "data/models/catalogue_json.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace document_values {

// The static null gives a missing key something to refer to. A found value is a reference into
// `map`, so the map must outlive it; a temporary map would leave it dangling.
const Json &at(const Json &map, const char *key) {
    static const Json missing;
    if (!map.is_object()) return missing;
    const auto found = map.find(key);
    return found == map.end() ? missing : *found;
}

// The menu's reader already follows this rule, and reads a number-looking JSON text of any other
// value (true, a list) as no number.
double number(const Json &value) { return json_values::money(value); }

QString text(const Json &value) { return value.is_null() ? QString() : catalogue::textForm(value); }

// Options that are missing or no list join to an empty text, so a group named "Sauce" without
// options still prints as "Sauce: ".
QString modifierLine(const Json &group) {
    QStringList options;
    if (const Json &listed = at(group, "options"); listed.is_array())
        for (const Json &option : listed)
            options.append(text(option));
    const QString joined = options.join(QStringLiteral(", "));
    const Json &name = at(group, "group");
    return filled(name) ? text(name) + QStringLiteral(": ") + joined : QStringLiteral("+ ") + joined;
}

bool filled(const Json &value) { return !text(value).isEmpty(); }

QString quantityText(double value) {
    QString out = QString::number(value, 'f', 3);
    // Three fixed decimals guarantee a point, which stops the loop before integer zeros: "100.000"
    // becomes "100." and then "100".
    while (out.endsWith(u'0'))
        out.chop(1);
    if (out.endsWith(u'.')) out.chop(1);
    return out;
}

QString quantityText(const Json &value) { return quantityText(number(value)); }

std::int64_t integer(const Json &value) {
    // Just below 2^63 (about 9.223e18), so the rounded result fits the return type.
    constexpr double limit = 9.2e18;
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        constexpr auto max = std::numeric_limits<std::int64_t>::max();
        // Clamped, because a plain cast of a larger value would turn negative.
        return n > std::uint64_t(max) ? max : std::int64_t(n);
    }
    case Json::value_t::number_float: {
        const double n = value.get<double>();
        // std::llround rounds halves away from zero; beyond the 64-bit range it is undefined.
        return std::isfinite(n) && std::abs(n) < limit ? std::llround(n) : 0;
    }
    case Json::value_t::string: {
        // std::from_chars accepts neither leading spaces nor a plus sign, so both go first. The
        // whole rest must be digits: " +7 " gives 7, while "12 kg" and "1.5" give 0, as does a
        // number too large for 64 bits.
        const std::string digits = QString::fromStdString(value.get<std::string>()).trimmed().toStdString();
        std::string_view view = digits;
        if (view.starts_with('+')) view.remove_prefix(1);
        std::int64_t n = 0;
        const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), n);
        return !view.empty() && error == std::errc() && end == view.data() + view.size() ? n : 0;
    }
    default:
        return 0;
    }
}

// Entries are copied, so the list stays valid without its source. Skipped entries close up, so a
// position here need not match the position in `value`.
QList<Json> maps(const Json &value) {
    QList<Json> out;
    if (!value.is_array()) return out;
    for (const Json &entry : value)
        if (entry.is_object()) out.append(entry);
    return out;
}

bool truthy(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return value.get<double>() != 0;
    case Json::value_t::string: {
        const auto &s = value.get_ref<const std::string &>();
        return !s.empty() && s != "0";
    }
    case Json::value_t::array:
    case Json::value_t::object:
        return !value.empty();
    default:
        return true;
    }
}

bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

QString groupedMoney(double magnitude) {
    QString out = QString::number(std::abs(magnitude), 'f', 2);
    // Works from the right, so an insertion does not shift the places still to come: in
    // "1234567.50" the point is at 7, commas go in at 4 and 1, giving "1,234,567.50". Stopping
    // above 0 keeps "123.00" free of a leading comma.
    for (qsizetype at = out.indexOf(u'.') - 3; at > 0; at -= 3)
        out.insert(at, u',');
    return out;
}

} // namespace document_values

namespace {

QString twoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

} // namespace

namespace document_values {

QString dateText(QDate date) {
    return QString::number(date.year()).rightJustified(4, u'0') + u'-' + twoDigits(date.month()) + u'-' +
           twoDigits(date.day());
}

// The remainder is 0 at both midnight and noon, which print as 12: 00:05 gives "12:05 AM", 12:05
// gives "12:05 PM".
QString clockText(QTime time) {
    const int hour = time.hour();
    return twoDigits(hour % 12 == 0 ? 12 : hour % 12) + u':' + twoDigits(time.minute()) +
           (hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

} // namespace document_values
