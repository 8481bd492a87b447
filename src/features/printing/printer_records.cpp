/*
 * Converts printer records between the till's JSON, its database rows and the entries the branch's
 * service sends, and answers small questions about a record. Two word tables, indexed by enum
 * value, back the role and transport classes in both directions. JSON written by the till goes
 * through strict readers that throw on a wrong type, service entries through lenient ones that
 * fall back to the struct's defaults. Role, transport and the flags are read leniently from either
 * source. Completeness, the address text and the kitchen roll are then worked out from the
 * finished record, whatever it was read from.
 */
#include "features/printing/printer_records.h"

#include "core/bounded_json.h"
#include "core/json_values.h"
#include "features/printing/document_values.h"
#include "platform/spooler_texts.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

using document_values::at;
using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

struct RoleWords {
    const char *wire;
    const char *label;
};

// The position in the table is the enum's value, so the order must stay that of
// PrinterRole::Value: "kitchen" is entry 1 and PrinterRole::kitchen is 1. A row moved here alone
// would turn stored printers into another role.
constexpr std::array<RoleWords, 3> roleWords{{
    {"receipt", "Receipt"},
    {"kitchen", "Kitchen"},
    {"invoice", "Invoice"},
}};

struct TransportWords {
    const char *wire;
    const char *label;
    bool available;
};

// Same order as PrintTransport::Value, for lookups both ways. The "usb" row has no label because
// label() answers for it before reading the table; any other reader of this column has to expect
// the null.
constexpr std::array<TransportWords, 7> transportWords{{
    {"browser", "Browser", true},
    {"network", "Network (LAN)", true},
    {"bluetooth", "Bluetooth", false},
    {"usb", nullptr, true},
    {"sunmi_cloud", "Sunmi Cloud", true},
    {"sunmi_inner", "Sunmi built-in", false},
    {"zcs_inner", "ZCS built-in", false},
}};

// The value whose stored word is `word`, else `fallback`.
template <class Enum, class Words>
Enum byWord(const Words &words, QStringView word, typename Enum::Value fallback) {
    // The index of the matching word is cast straight to the enum: "usb" stands at index 3, which
    // is PrintTransport::usb. The comparison is exact, so "USB" finds nothing and takes the
    // fallback.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (word == QLatin1StringView(words[i].wire)) return typename Enum::Value(i);
    return fallback;
}

std::optional<QString> wordOf(const ordered_json &value) {
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

// A JSON number truncated towards zero; none for a number no 64-bit integer holds.
std::optional<std::int64_t> truncatedNumber(const ordered_json &value) {
    // Unsigned comes first because the library's is_number_integer() is true for unsigned numbers
    // as well. Read that way, 9223372036854775808 would wrap to a negative number; here it gives
    // none.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? std::nullopt
                   : std::optional<std::int64_t>(std::int64_t(value.get<std::uint64_t>()));
    if (value.is_number_integer()) return value.get<std::int64_t>();
    const double cut = std::trunc(value.get<double>());
    // 2^63 is the first double past the range; its negative is still inside.
    if (!std::isfinite(cut) || cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        return std::nullopt;
    // The cast is defined only for a value inside the range, hence the test before it. 9100.9
    // becomes 9100 and -2.7 becomes -2.
    return std::int64_t(cut);
}

// Strict readers for JSON the till wrote itself: missing and null are none, any other type fails.
[[noreturn]] void wrongType(const char *key, const char *expected) {
    // Ends in a sentence such as: A printer's "port" is not text. As it never returns, the readers
    // below need no branch of their own after calling it.
    throw UnreadablePrinterJson(std::string("A printer's \"") + key + "\" is not " + expected + ".");
}

std::optional<QString> storedText(const ordered_json &json, const char *key) {
    const ordered_json &value = at(json, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) wrongType(key, "text");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<std::int64_t> storedInteger(const ordered_json &json, const char *key) {
    const ordered_json &value = at(json, key);
    if (value.is_null()) return std::nullopt;
    // Two failures meet in one error: a value that is no number, such as the text "9100", and a
    // number out of range, such as 1e30.
    const auto number = value.is_number() ? truncatedNumber(value) : std::nullopt;
    if (!number) wrongType(key, "a number an integer can hold");
    return number;
}

// Lenient readers for the service's answers: a value of the wrong type is none.
std::optional<QString> servedText(const ordered_json &json, const char *key) { return wordOf(at(json, key)); }

// Digits in text are not converted here, unlike in servedId: a port sent as "9101" is none, and
// fromServer then keeps 9100.
std::optional<std::int64_t> servedInteger(const ordered_json &json, const char *key) {
    const ordered_json &value = at(json, key);
    return value.is_number() ? truncatedNumber(value) : std::nullopt;
}

// The service's printer id: a whole number, or the digits of one.
std::optional<std::int64_t> servedId(const ordered_json &value) {
    if (value.is_number()) return json_values::wholeId(value);
    if (!value.is_string()) return std::nullopt;
    bool ok = false;
    // The whole trimmed text must be a decimal number that fits: " 42 " gives 42, while "12a", an
    // empty text or too many digits give none.
    const std::int64_t id = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(id) : std::nullopt;
}

// Only an explicit false turns these off, only an explicit true turns those on.
bool unlessFalse(const ordered_json &json, const char *key) {
    // Missing, null, 0 and the text "false" all read as true, which agrees with the struct's
    // defaults for the flags read this way.
    const ordered_json &value = at(json, key);
    return !(value.is_boolean() && !value.get<bool>());
}

bool onlyWhenTrue(const ordered_json &json, const char *key) {
    // Here 1 and the text "true" read as false, so a malformed value cannot turn on the drawer
    // kick.
    const ordered_json &value = at(json, key);
    return value.is_boolean() && value.get<bool>();
}

ordered_json textOrNull(const std::optional<QString> &text) {
    return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

// Only an absent text becomes the dash; a present but empty one stays empty.
QString shownOrDash(const std::optional<QString> &text) { return text.value_or(u"—"_s); }

} // namespace

// ---- PrinterRole ------------------------------------------------------------------------------------

QString PrinterRole::wire() const { return QString::fromLatin1(roleWords[m_value].wire); }

QString PrinterRole::label() const { return QString::fromLatin1(roleWords[m_value].label); }

PrinterRole PrinterRole::from(QStringView word) { return byWord<PrinterRole>(roleWords, word, receipt); }

// No stored word is empty, so a value that is not text falls back too.
PrinterRole PrinterRole::from(const ordered_json &value) { return from(wordOf(value).value_or(QString())); }

// ---- PrintTransport ---------------------------------------------------------------------------------

QString PrintTransport::wire() const { return QString::fromLatin1(transportWords[m_value].wire); }

QString PrintTransport::label() const {
    // The spooler's label is fetched at run time, so it cannot be part of the constexpr table.
    if (m_value == usb) return spooler_texts::transportLabel();
    return QString::fromLatin1(transportWords[m_value].label);
}

// Answers from the table alone, for the kind of transport; whether a particular printer has its
// address filled in is isComplete()'s question.
bool PrintTransport::availableOn() const { return transportWords[m_value].available; }

PrintTransport PrintTransport::from(QStringView word) {
    return byWord<PrintTransport>(transportWords, word, network);
}

PrintTransport PrintTransport::from(const ordered_json &value) {
    return from(wordOf(value).value_or(QString()));
}

// ---- LocalPrinter -----------------------------------------------------------------------------------

ordered_json LocalPrinter::toJson() const {
    // An ordered object keeps the keys in the order they are assigned below, so equal printers
    // give the same text.
    ordered_json json = ordered_json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["role"] = role.wire().toStdString();
    json["transport"] = transport.wire().toStdString();
    json["paper"] = paper.toStdString();
    json["host"] = textOrNull(host);
    json["port"] = port;
    json["mac"] = textOrNull(mac);
    json["queue"] = textOrNull(queue);
    json["copies"] = copies;
    json["cut_paper"] = cutPaper;
    json["open_drawer"] = openDrawer;
    json["is_default"] = isDefault;
    json["server_printer_id"] = serverPrinterId ? ordered_json(*serverPrinterId) : ordered_json(nullptr);
    return json;
}

LocalPrinter LocalPrinter::fromJson(const ordered_json &json) {
    if (!json.is_object()) throw UnreadablePrinterJson("A printer is not a JSON object.");
    // Starts from the struct's defaults; each value_or below hands back the default already in the
    // field when the key has no value.
    LocalPrinter printer;
    const auto id = storedText(json, "id");
    // The id is the one value without a usable default, so a missing or null id fails just like
    // one of the wrong type.
    if (!id) wrongType("id", "text");
    printer.id = *id;
    printer.name = storedText(json, "name").value_or(printer.name);
    // Role and transport never throw: a number or an unknown word becomes receipt or network,
    // while a number as "name" fails the whole printer.
    printer.role = PrinterRole::from(at(json, "role"));
    printer.transport = PrintTransport::from(at(json, "transport"));
    printer.paper = storedText(json, "paper").value_or(printer.paper);
    printer.host = storedText(json, "host");
    printer.port = storedInteger(json, "port").value_or(printer.port);
    printer.mac = storedText(json, "mac");
    printer.queue = storedText(json, "queue");
    printer.copies = storedInteger(json, "copies").value_or(printer.copies);
    printer.cutPaper = unlessFalse(json, "cut_paper");
    printer.openDrawer = onlyWhenTrue(json, "open_drawer");
    printer.isDefault = unlessFalse(json, "is_default");
    printer.serverPrinterId = storedInteger(json, "server_printer_id");
    return printer;
}

QList<LocalPrinter> LocalPrinter::decode(const QString &text) {
    QList<LocalPrinter> printers;
    // Empty text is not valid JSON and would end in the exception below, so "nothing stored" is
    // answered first.
    if (text.isEmpty()) return printers;
    const QByteArray utf8 = text.toUtf8();
    const auto parsed = bounded_json::parse(utf8);
    if (parsed.is_discarded()) throw UnreadablePrinterJson("The printer list is not JSON.");
    if (!parsed.is_array()) return printers;
    // A stray element is passed over, but an object that does not read throws out of the loop and
    // the printers gathered so far are lost with it. [3, {"id": "a"}] gives one printer; [{"id":
    // "a"}, {"id": 5}] gives an exception.
    for (const auto &element : parsed)
        if (element.is_object()) printers.append(fromJson(element));
    return printers;
}

LocalPrintersCompanion LocalPrinter::toRow() const {
    // Role and transport go into the row as their stored words, which fromRow turns back into
    // values. A field added to LocalPrinter has to be added here, in fromRow and in both JSON
    // directions, or it is lost on the way.
    auto row = LocalPrintersCompanion::insert(id, name, role.wire(), transport.wire());
    row.paper = paper;
    row.host = host;
    row.port = port;
    row.mac = mac;
    row.queue = queue;
    row.copies = copies;
    row.cutPaper = cutPaper;
    row.openDrawer = openDrawer;
    row.isDefault = isDefault;
    row.serverPrinterId = serverPrinterId;
    return row;
}

LocalPrinter LocalPrinter::fromRow(const LocalPrinterRow &row) {
    // Designated initializers must follow the struct's declaration order. A field left out would
    // compile and silently take its default instead of the row's value.
    return {
        .id = row.id,
        .name = row.name,
        .role = PrinterRole::from(row.role),
        .transport = PrintTransport::from(row.transport),
        .paper = row.paper,
        .host = row.host,
        .port = row.port,
        .mac = row.mac,
        .queue = row.queue,
        .copies = row.copies,
        .cutPaper = row.cutPaper,
        .openDrawer = row.openDrawer,
        .isDefault = row.isDefault,
        .serverPrinterId = row.serverPrinterId,
    };
}

// The entry's "queue" and "is_default" are not read, so the record has no queue and counts as
// default. A "usb" printer from the service is therefore incomplete until someone fills in its
// queue on this till.
LocalPrinter LocalPrinter::fromServer(const ordered_json &entry) {
    LocalPrinter printer;
    if (!entry.is_object()) return printer;
    const ordered_json &id = at(entry, "id");
    // The numeric reading is tried first so that 7 and "7" both become "server-7" with service id
    // 7. A text that is no number, such as "abc", still gives "server-abc", but no service id.
    printer.serverPrinterId = servedId(id);
    // The id the service gave, so the same printer adopted twice is one row.
    printer.id = u"server-"_s + (printer.serverPrinterId ? QString::number(*printer.serverPrinterId)
                                                         : wordOf(id).value_or(QString()));
    printer.name = servedText(entry, "name").value_or(printer.name);
    printer.role = PrinterRole::from(at(entry, "role"));
    printer.transport = PrintTransport::from(at(entry, "transport"));
    printer.paper = servedText(entry, "paper").value_or(printer.paper);
    printer.host = servedText(entry, "host");
    printer.port = servedInteger(entry, "port").value_or(printer.port);
    printer.mac = servedText(entry, "mac");
    printer.copies = servedInteger(entry, "copies").value_or(printer.copies);
    printer.cutPaper = unlessFalse(entry, "cut_paper");
    printer.openDrawer = onlyWhenTrue(entry, "open_drawer");
    return printer;
}

LocalPrinter LocalPrinter::copyWith(bool isDefault) const {
    // Everything else is carried over, the id included, so the copy still stands for the same
    // printer.
    LocalPrinter copy = *this;
    copy.isDefault = isDefault;
    return copy;
}

bool LocalPrinter::isComplete() const {
    // An empty text counts as absent: a form field left blank does not make a printer complete.
    const auto filled = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
    switch (transport) {
    case PrintTransport::network:
        return filled(host);
    case PrintTransport::bluetooth:
        return filled(mac);
    case PrintTransport::usb:
        return filled(queue);
    // Browser, Sunmi Cloud and the built-in printers need no address, so they count as complete
    // even where availableOn() is false.
    default:
        return true;
    }
}

QString LocalPrinter::where() const {
    switch (transport) {
    case PrintTransport::network:
        // Gives "till-printer:9100", or "—:9100" while there is no host.
        return shownOrDash(host) + u':' + QString::number(port);
    case PrintTransport::bluetooth:
        return shownOrDash(mac);
    case PrintTransport::usb:
        return shownOrDash(queue);
    case PrintTransport::sunmiInner:
    case PrintTransport::zcsInner:
        return u"Built in"_s;
    default:
        // Browser and Sunmi Cloud have no address in the record, so their name stands in for it.
        return transport.label();
    }
}

std::optional<QString> kitchenRollOf(const QList<LocalPrinter> &printers) {
    // Points into the caller's list, which stays unchanged for the whole call.
    const LocalPrinter *chosen = nullptr;
    for (const auto &printer : printers) {
        if (printer.role != PrinterRole::kitchen || !printer.isComplete()) continue;
        if (printer.isDefault) {
            chosen = &printer;
            break;
        }
        if (!chosen) chosen = &printer;
    }
    // Paper is judged after the choice, not during it: a default kitchen printer on "a4" gives
    // none even when an "80mm" one is also in the list.
    if (!chosen || (chosen->paper != u"80mm"_s && chosen->paper != u"58mm"_s)) return std::nullopt;
    // "58mm" stays as it is with cutting on and becomes "58mm;nocut" with it off.
    return chosen->cutPaper ? chosen->paper : chosen->paper + u";nocut"_s;
}
