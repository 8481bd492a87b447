// The menu records as read from bundle JSON: the defaults, the numbers sent as text, the text forms
// and the flags, the derived operations the cart and the options sheet use, and the wrong
// structures that refuse the whole record; the product and its parts alike from nlohmann's tree
// and from simdjson's.

#include "data/models/catalogue_dom.h"
#include "data/models/category.h"
#include "data/models/product.h"
#include "data/models/tax.h"
#include "support/json_of.h"

#include <QTest>

#include <functional>

using catalogue::Json;

namespace {

// A field value in JSON, so that a table row states what it expects in JSON.
Json jsonOf(const QString &value);
// Declared ahead of the bodies below because an element may itself be an optional, a vector or a
// QString. A body finds only the overloads already declared when argument-dependent lookup does
// not reach this unnamed namespace.
template <class T> Json jsonOf(const std::optional<T> &value);
template <class T> Json jsonOf(const std::vector<T> &values);
// The fallback for numbers, flags and values that are already Json. Overload resolution prefers
// the QString, optional and vector forms where they fit, so this one takes what converts to Json
// by itself.
template <class T> Json jsonOf(const T &value) { return value; }

// toStdString gives UTF-8, the encoding nlohmann's strings hold.
Json jsonOf(const QString &value) { return value.toStdString(); }
// An unset optional becomes JSON null, so an expected "null" without inner quotes means "not set",
// while "\"null\"" means the four-letter text.
template <class T> Json jsonOf(const std::optional<T> &value) { return value ? jsonOf(*value) : Json(); }
template <class T> Json jsonOf(const std::vector<T> &values) {
    // Starts as an array on purpose: a default Json is null, and an empty vector would then
    // compare as null instead of [].
    Json list = Json::array();
    for (const T &value : values)
        list.push_back(jsonOf(value));
    return list;
}

// Reduces a list of records to its ids in the same order, so a row checks which records were
// picked and in what order without spelling out their other fields.
template <class Record> std::vector<std::int64_t> idsOf(const std::vector<Record> &records) {
    std::vector<std::int64_t> ids;
    for (const Record &record : records)
        ids.push_back(record.id);
    return ids;
}

// What a row looks at of the record read from its input: from nlohmann's tree and, for the
// product and its parts, which the menu also reads from simdjson's, from that one too.
struct Probe {
    // Set by reading() for each record type; both test functions call it without a check.
    std::function<Json(const Json &)> tree;
    // Empty for a record type without a `kind`. Calling an empty std::function throws
    // std::bad_function_call, so the tests check it first.
    std::function<Json(catalogue::DomValue)> dom;
};

// Reads the input as a Record and gives what `look` sees of it.
template <class Record, class Look> Probe reading(Look look) {
    // std::invoke lets `look` be a lambda or a pointer to a member function such as
    // &Product::priceFrom. The record is a temporary, so what `look` returns is turned into Json
    // within the same expression, before the record is destroyed.
    Probe probe{[look](const Json &input) { return jsonOf(std::invoke(look, Record::fromJson(input))); }, {}};
    // Decided at compile time: a record type that has a static `kind` gets the simdjson reader
    // too. For other types the branch is discarded, so they need no read() to compile.
    if constexpr (requires { Record::kind; })
        probe.dom = [look](catalogue::DomValue input) {
            return jsonOf(std::invoke(look, Record::read(catalogue::DomFields(input, Record::kind))));
        };
    return probe;
}

// The input as simdjson's tree; the parser must outlive what is read from it.
catalogue::DomValue domOf(simdjson::dom::parser &parser, const QByteArray &input) {
    catalogue::DomValue value;
    // parse() and get() chain their errors, so one comparison covers both. The length is passed
    // explicitly, and by default simdjson copies the input to get the padding it needs, so a plain
    // QByteArray will do. Broken JSON here is a mistake in the table, hence the abort rather than
    // a failed row.
    if (parser.parse(input.constData(), std::size_t(input.size())).get(value) != simdjson::SUCCESS)
        qFatal("not JSON: %s", input.constData());
    return value;
}
// Record and Value are deduced from the pointer, so a row just writes field(&Variant::price). For
// a member inherited from a base, the pointer's type names the base, and the base would then be
// the record that is read.
template <class Record, class Value> Probe field(Value Record::*member) {
    return reading<Record>([member](const Record &record) { return record.*member; });
}

// Products for the derived operations: three variants, the middle one on option value 11, and one
// modifier group for every variant, one scoped to value 11 and one to value 12.
constexpr auto scopedProduct = R"({"variants": [{"id": 1, "price": 9, "option_value_ids": [10]},
                                               {"id": 2, "price": "7.5", "option_value_ids": [11]},
                                               {"id": 3, "price": 12}],
                                  "modifier_groups": [{"id": 20},
                                                      {"id": 21, "option_scopes": [{"variant_option_value_id": 11}]},
                                                      {"id": 22, "option_scopes": [{"variant_option_value_id": 12}]}]})";
// The matching price for value 5 is 0 while the modifier's own price is 1, so a zero option price
// can be told apart from no match.
constexpr auto twoOptionPrices = R"({"price_delta": 1,
                                    "option_prices": [{"variant_option_value_id": 5, "price_delta": 0},
                                                      {"variant_option_value_id": 6, "price_delta": 3}]})";

} // namespace

// Makes Probe known to Qt's meta-type system so that a data column can carry it. The macro belongs
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Probe)

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs these by name: it runs reads_data() first and then reads() once per row.
    // Renaming one of a pair without the other leaves the test without its rows.
    void reads_data();
    void reads();
    void refusesWrongStructure_data();
    void refusesWrongStructure();
};

// Columns are filled in the order they are declared, and reads() fetches them by these names and
// types. `expected` is JSON text, so an expected string carries its own quotes inside the literal.
void TestCatalogue::reads_data() {
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const Probe quantity = field(&DealItem::quantity);
    const Probe price = field(&Variant::price);
    const Probe hasPrice = field(&Variant::hasPrice);

    // Integers: a number's integer part, a text only when it is a whole decimal integer.
    QTest::newRow("integer: text") << quantity << QByteArray(R"({"quantity": "2"})") << QByteArray("2");
    // In the raw literal \t stays two characters; the JSON parser turns them into a tab. Both the
    // leading space and the trailing tab have to be ignored.
    QTest::newRow("integer: text with spaces")
        << quantity << QByteArray(R"({"quantity": " 12\t"})") << QByteArray("12");
    QTest::newRow("integer: text with plus")
        << quantity << QByteArray(R"({"quantity": "+12"})") << QByteArray("12");
    // Stripping the plus and parsing the rest would give -12. The text as a whole is not an
    // integer, so it reads as 0.
    QTest::newRow("integer: text with two signs")
        << quantity << QByteArray(R"({"quantity": "+-12"})") << QByteArray("0");
    // A text is not cut the way a number is: "2.5" gives 0, while the number 2.9 below gives 2.
    QTest::newRow("integer: text of a decimal")
        << quantity << QByteArray(R"({"quantity": "2.5"})") << QByteArray("0");
    // Twenty digits exceed the 64-bit maximum. A text that does not fit reads as 0, whereas a
    // number that does not fit is clamped to the nearest limit, as the rows for 1e30 and -1e30
    // show.
    QTest::newRow("integer: text too large")
        << quantity << QByteArray(R"({"quantity": "99999999999999999999"})") << QByteArray("0");
    QTest::newRow("integer: decimal number")
        << quantity << QByteArray(R"({"quantity": 2.9})") << QByteArray("2");
    // Cut towards zero; rounding down would give -3.
    QTest::newRow("integer: negative decimal")
        << quantity << QByteArray(R"({"quantity": -2.9})") << QByteArray("-2");
    // Converting a double outside the 64-bit range to an integer is undefined in C++, so the
    // reader has to clamp before it converts.
    QTest::newRow("integer: decimal above range")
        << quantity << QByteArray(R"({"quantity": 1e30})") << QByteArray("9223372036854775807");
    QTest::newRow("integer: decimal below range")
        << quantity << QByteArray(R"({"quantity": -1e30})") << QByteArray("-9223372036854775808");
    // This is 2^64 - 1, which both parsers hold as an unsigned integer. A plain conversion to
    // signed would wrap to -1; the row wants the signed maximum.
    QTest::newRow("integer: unsigned beyond range")
        << quantity << QByteArray(R"({"quantity": 18446744073709551615})")
        << QByteArray("9223372036854775807");
    QTest::newRow("integer: true") << quantity << QByteArray(R"({"quantity": true})") << QByteArray("0");
    QTest::newRow("integer: null") << quantity << QByteArray(R"({"quantity": null})") << QByteArray("0");
    QTest::newRow("integer: missing") << quantity << QByteArray("{}") << QByteArray("0");

    // Amounts, and whether the variant carries a price at all.
    QTest::newRow("amount: text") << price << QByteArray(R"({"price": "12.50"})") << QByteArray("12.5");
    QTest::newRow("amount: text sets hasPrice")
        << hasPrice << QByteArray(R"({"price": "12.50"})") << QByteArray("true");
    // 75e-1 is 7.5, so exponent notation and outer spaces are accepted in an amount's text.
    QTest::newRow("amount: text with spaces and exponent")
        << price << QByteArray(R"({"price": " 75e-1 "})") << QByteArray("7.5");
    // The text is rejected as a whole. Reading up to the comma would give 7, a plausible but wrong
    // price.
    QTest::newRow("amount: text with a decimal comma")
        << price << QByteArray(R"({"price": "7,50"})") << QByteArray("0");
    // Common text-to-double conversions accept "NaN" and "inf". A NaN would spread through any sum
    // it entered, so such texts read as 0.
    QTest::newRow("amount: text not a number")
        << price << QByteArray(R"({"price": "NaN"})") << QByteArray("0");
    QTest::newRow("amount: text infinite") << price << QByteArray(R"({"price": "-inf"})") << QByteArray("0");
    QTest::newRow("amount: text too large")
        << price << QByteArray(R"({"price": "1e999"})") << QByteArray("0");
    // 1e307 fits in a double, so this is not an overflow of the type: it exceeds the limit of 1e12
    // that the following rows pin down.
    QTest::newRow("amount: number too large to hold")
        << price << QByteArray(R"({"price": 1e307})") << QByteArray("0");
    QTest::newRow("amount: text too large to hold")
        << price << QByteArray(R"({"price": "1e307"})") << QByteArray("0");
    // The limit itself is still accepted, and the next row shows the same for -1e12.
    QTest::newRow("amount: the largest")
        << price << QByteArray(R"({"price": 1000000000000})") << QByteArray("1000000000000");
    QTest::newRow("amount: the largest negative")
        << field(&Modifier::priceDelta) << QByteArray(R"({"price_delta": "-1e12"})")
        << QByteArray("-1000000000000");
    // Near 1e12 neighbouring doubles lie about 0.0001 apart, so the extra cent survives parsing
    // and is really compared. Past the limit the amount becomes 0; it is not clamped to 1e12.
    QTest::newRow("amount: a cent past the largest")
        << price << QByteArray(R"({"price": 1000000000000.01})") << QByteArray("0");
    QTest::newRow("amount: negative past the largest")
        << field(&DealOption::priceDelta) << QByteArray(R"({"price_delta": -2e12})") << QByteArray("0");
    QTest::newRow("amount: integer") << price << QByteArray(R"({"price": 9})") << QByteArray("9");
    QTest::newRow("amount: missing") << price << QByteArray("{}") << QByteArray("0");
    QTest::newRow("amount: missing clears hasPrice") << hasPrice << QByteArray("{}") << QByteArray("false");
    QTest::newRow("amount: null") << price << QByteArray(R"({"price": null})") << QByteArray("0");
    // hasPrice follows the presence of the key, not its value: a null price reads as 0 and still
    // counts as carrying a price, while a missing key gives 0 and false.
    QTest::newRow("amount: null sets hasPrice")
        << hasPrice << QByteArray(R"({"price": null})") << QByteArray("true");
    QTest::newRow("amount: tax rate as text")
        << field(&Tax::rateCard) << QByteArray(R"({"rate_card": "16"})") << QByteArray("16");

    // Id lists take each element as an id, 0 where it is none (a fraction among them); anything but
    // a list is no ids, not a failure.
    const Probe ids = field(&Variant::optionValueIds);
    // Six elements in, six out: an unreadable one holds its place as 0 instead of being dropped.
    // 4.7 becomes 0, not 4, because cutting it would name record 4.
    QTest::newRow("ids: mixed elements")
        << ids << QByteArray(R"({"option_value_ids": [1, "2", " 3 ", "x", 4.7, null]})")
        << QByteArray("[1, 2, 3, 0, 0, 0]");
    // The text is not split at the comma. It gives an empty list here, while "available_days" with
    // the same text refuses the whole product.
    QTest::newRow("ids: a text") << ids << QByteArray(R"({"option_value_ids": "1,2"})") << QByteArray("[]");
    QTest::newRow("ids: an object") << field(&Tax::appliesToIds)
                                    << QByteArray(R"({"applies_to_ids": {"1": 1}})") << QByteArray("[]");

    // Text forms.
    QTest::newRow("text form: missing")
        << field(&Product::name) << QByteArray("{}") << QByteArray(R"("null")");
    // A missing or null name or type becomes the word "null", unlike the "text or empty" fields
    // below, which become an empty text.
    QTest::newRow("text form: null") << field(&Product::type) << QByteArray(R"({"type": null})")
                                     << QByteArray(R"("null")");
    QTest::newRow("text form: integer")
        << field(&Category::name) << QByteArray(R"({"name": 5})") << QByteArray(R"("5")");
    QTest::newRow("text form: decimal")
        << field(&Variant::name) << QByteArray(R"({"name": 7.5})") << QByteArray(R"("7.5")");
    // Expected texts with quotes in them are plain literals: moc reads \" in a raw literal as its end.
    QTest::newRow("text form: a map, written out")
        << field(&Product::name) << QByteArray(R"({"name": {"b": 1.50, "a": [2, -0, 1e2]}})")
        << QByteArray("\"{\\\"b\\\":1.5,\\\"a\\\":[2,0,100.0]}\"");
    // The repeated key keeps its first position but takes its last value, so "a" stays ahead of
    // "b" and holds 3.
    QTest::newRow("text form: a key given twice inside, the last counts")
        << field(&Product::name) << QByteArray(R"({"name": {"a": 1, "b": 2, "a": 3}})")
        << QByteArray("\"{\\\"a\\\":3,\\\"b\\\":2}\"");
    // Matters most for simdjson, whose objects keep both entries: a lookup that stops at the first
    // match would give "A" where nlohmann's tree gives "B".
    QTest::newRow("text: a key given twice, the last counts")
        << field(&Variant::sku) << QByteArray(R"({"sku": "A", "price": 1, "sku": "B"})")
        << QByteArray(R"("B")");
    QTest::newRow("text: escapes") << field(&Product::name)
                                   << QByteArray("{\"name\": \"Caf\\u00e9 \\\"1\\\"\\n\"}")
                                   << QByteArray("\"Caf\\u00e9 \\\"1\\\"\\n\"");
    QTest::newRow("text form: flag") << field(&Tax::name) << QByteArray(R"({"name": false})")
                                     << QByteArray(R"("false")");
    // Names keep their outer spaces when read; trimming happens later, in operations such as
    // Modifier::displayName.
    QTest::newRow("text form: text kept as sent")
        << field(&VariantOptionValue::name) << QByteArray(R"({"name": " Large "})")
        << QByteArray(R"(" Large ")");
    QTest::newRow("text or empty: missing")
        << field(&Tax::authority) << QByteArray("{}") << QByteArray(R"("")");
    QTest::newRow("text or empty: null")
        << field(&DealOption::variantName) << QByteArray(R"({"variant_name": null})") << QByteArray(R"("")");
    QTest::newRow("text or empty: integer")
        << field(&Tax::authority) << QByteArray(R"({"authority": 5})") << QByteArray(R"("5")");
    QTest::newRow("applies to: missing")
        << field(&Tax::appliesTo) << QByteArray("{}") << QByteArray(R"("all")");
    QTest::newRow("applies to: null")
        << field(&Tax::appliesTo) << QByteArray(R"({"applies_to": null})") << QByteArray(R"("all")");

    // Optional texts and integers: null reads as missing, an integer sent as text still reads.
    QTest::newRow("optional text: missing")
        << field(&Category::imageUrl) << QByteArray("{}") << QByteArray("null");
    QTest::newRow("optional text: null")
        << field(&Variant::sku) << QByteArray(R"({"sku": null})") << QByteArray("null");
    // An empty text is a value of its own and stays set; it is not folded into null.
    QTest::newRow("optional text: empty")
        << field(&Product::barcode) << QByteArray(R"({"barcode": ""})") << QByteArray(R"("")");
    QTest::newRow("optional integer: missing")
        << field(&Product::categoryId) << QByteArray("{}") << QByteArray("null");
    QTest::newRow("optional integer: null")
        << field(&Category::departmentId) << QByteArray(R"({"department_id": null})") << QByteArray("null");
    QTest::newRow("optional integer: text")
        << field(&Product::departmentId) << QByteArray(R"({"department_id": "7"})") << QByteArray("7");
    // Present but unreadable gives 0, not unset, so a caller can tell "no category given" from "a
    // category that names nothing".
    QTest::newRow("optional integer: unreadable text")
        << field(&Product::categoryId) << QByteArray(R"({"category_id": "x"})") << QByteArray("0");

    // Ids are whole numbers within the 64-bit range, or their digits; anything else is no id (0),
    // never cut or clamped into another record's.
    const Probe variantId = field(&Variant::id);
    QTest::newRow("id: number") << variantId << QByteArray(R"({"id": 41})") << QByteArray("41");
    QTest::newRow("id: whole decimal") << variantId << QByteArray(R"({"id": 41.0})") << QByteArray("41");
    QTest::newRow("id: digits") << variantId << QByteArray(R"({"id": " 41 "})") << QByteArray("41");
    // Unlike a quantity, where 2.9 counts as 2, an id is not cut: 41 could be another variant.
    QTest::newRow("id: fraction") << variantId << QByteArray(R"({"id": 41.9})") << QByteArray("0");
    QTest::newRow("id: past the range") << variantId << QByteArray(R"({"id": 1e80})") << QByteArray("0");
    // Clamping would give 9223372036854775807, which the next row accepts as a real id.
    QTest::newRow("id: unsigned past the range")
        << field(&Modifier::groupId) << QByteArray(R"({"modifier_group_id": 18446744073709551615})")
        << QByteArray("0");
    // A double cannot hold this value exactly and would round it up to 2^63, so the row also
    // proves that ids are read as integers and not by way of a double.
    QTest::newRow("id: highest") << field(&Tax::id) << QByteArray(R"({"id": 9223372036854775807})")
                                 << QByteArray("9223372036854775807");
    QTest::newRow("optional id: fraction names nothing")
        << field(&Product::categoryId) << QByteArray(R"({"category_id": 3.5})") << QByteArray("0");

    // Flags: only true is true; "can_be_half" is true unless it is false.
    const Probe canBeHalf = field(&Product::canBeHalf);
    QTest::newRow("flag: true") << field(&Modifier::isDefault) << QByteArray(R"({"is_default": true})")
                                << QByteArray("true");
    // The text "true" and the number 1 are not converted: an ordinary flag needs the JSON value
    // true.
    QTest::newRow("flag: text true") << field(&Variant::isDefault) << QByteArray(R"({"is_default": "true"})")
                                     << QByteArray("false");
    QTest::newRow("flag: one") << field(&Tax::isInclusive) << QByteArray(R"({"is_inclusive": 1})")
                               << QByteArray("false");
    QTest::newRow("flag: missing") << field(&ModifierGroup::isRequired) << QByteArray("{}")
                                   << QByteArray("false");
    QTest::newRow("can be half: missing") << canBeHalf << QByteArray("{}") << QByteArray("true");
    QTest::newRow("can be half: null")
        << canBeHalf << QByteArray(R"({"can_be_half": null})") << QByteArray("true");
    QTest::newRow("can be half: false")
        << canBeHalf << QByteArray(R"({"can_be_half": false})") << QByteArray("false");
    // With the default reversed, anything other than the JSON value false leaves the flag on,
    // including the text "false" and 0.
    QTest::newRow("can be half: text false")
        << canBeHalf << QByteArray(R"({"can_be_half": "false"})") << QByteArray("true");
    QTest::newRow("can be half: zero")
        << canBeHalf << QByteArray(R"({"can_be_half": 0})") << QByteArray("true");

    // Nested objects and lists.
    const Probe cities = field(&Product::cities);
    const Probe branchIds = field(&Product::branchIds);
    // Looks at both variant fields at once. Each is turned to Json first because a vector needs
    // one element type and these are a text and an integer.
    const Probe slotVariant = reading<DealItem>([](const DealItem &d) {
        return std::vector{jsonOf(d.variantName), jsonOf(d.productId)};
    });
    QTest::newRow("places: missing") << cities << QByteArray("{}") << QByteArray("[]");
    QTest::newRow("places: no cities")
        << cities << QByteArray(R"({"places": {"branch_ids": [1]}})") << QByteArray("[]");
    // The elements follow the same text form as names, so a null city becomes the word "null"
    // instead of being skipped.
    QTest::newRow("places: cities in text form")
        << cities << QByteArray(R"({"places": {"cities": ["Lahore", 5, null]}})")
        << QByteArray(R"(["Lahore", "5", "null"])");
    // Branch ids are read as plain integers, so 4.5 is cut to 4, whereas in the id lists above 4.7
    // becomes 0.
    QTest::newRow("places: branch ids as text")
        << branchIds << QByteArray(R"({"places": {"branch_ids": ["3", 4.5]}})") << QByteArray("[3, 4]");
    // A null "places" counts as missing. An empty list in its place is refused, as the second
    // table shows.
    QTest::newRow("places: null") << branchIds << QByteArray(R"({"places": null})") << QByteArray("[]");
    QTest::newRow("available days: as text")
        << field(&Product::availableDays) << QByteArray(R"({"available_days": ["1", 2, "x"]})")
        << QByteArray("[1, 2, 0]");
    QTest::newRow("deal slot: no variant")
        << slotVariant << QByteArray(R"({"name": "Any pizza"})") << QByteArray("[null, null]");
    // Once the variant object is there, both fields are set even if it is empty: the name to ""
    // and the product id to 0. Without the object both stay unset, as in the row before.
    QTest::newRow("deal slot: empty variant")
        << slotVariant << QByteArray(R"({"variant": {}})") << QByteArray(R"(["", 0])");
    QTest::newRow("deal slot: variant name null")
        << slotVariant << QByteArray(R"({"variant": {"name": null, "product_id": 4}})")
        << QByteArray(R"(["", 4])");
    QTest::newRow("deal slot: variant")
        << slotVariant << QByteArray(R"({"variant": {"name": 12, "product_id": "12"}})")
        << QByteArray(R"(["12", 12])");
    // A scope without a value id is kept as 0 rather than dropped, so the group still counts as
    // having two scopes.
    QTest::newRow("option scopes: value ids")
        << field(&ModifierGroup::optionScopes)
        << QByteArray(R"({"option_scopes": [{"variant_option_value_id": "4"}, {}]})") << QByteArray("[4, 0]");
    QTest::newRow("lists: null is empty")
        << reading<Product>([](const Product &p) { return idsOf(p.variants); })
        << QByteArray(R"({"variants": null})") << QByteArray("[]");
    QTest::newRow("lists: records deep in a product")
        << reading<Product>([](const Product &p) {
               // at() throws if a level came out empty, where operator[] would read past the end.
               return p.modifierGroups.at(0).modifiers.at(0).optionPrices.at(0).priceDelta;
           })
        << QByteArray(
               R"({"modifier_groups": [{"modifiers": [{"option_prices": [{"price_delta": "0.75"}]}]}]})")
        << QByteArray("0.75");
    QTest::newRow("lists: option values of an axis")
        << reading<Product>([](const Product &p) { return p.optionTypes.at(0).values.at(1).halfAndHalf; })
        << QByteArray(R"({"option_types": [{"values": [{}, {"half_and_half": true}]}]})")
        << QByteArray("true");

    // The derived operations.
    const QByteArray product(scopedProduct);
    // The prices are 9, "7.5" and 12; the lowest was sent as text, so the comparison has to run on
    // the amounts as read.
    QTest::newRow("price from: lowest variant")
        << reading<Product>(&Product::priceFrom) << product << QByteArray("7.5");
    QTest::newRow("price from: no variants")
        << reading<Product>(&Product::priceFrom) << QByteArray("{}") << QByteArray("0");
    // A variant without a price takes part with 0, which makes the minimum 0 and not 9.
    QTest::newRow("price from: unpriced variant counts 0")
        << reading<Product>(&Product::priceFrom) << QByteArray(R"({"variants": [{"price": 9}, {}]})")
        << QByteArray("0");
    // One variant carrying the price key is enough, even when its value is null; the first variant
    // here has no key at all.
    QTest::newRow("shows price: a null price")
        << reading<Product>(&Product::showsPrice) << QByteArray(R"({"variants": [{}, {"price": null}]})")
        << QByteArray("true");
    QTest::newRow("shows price: no price key") << reading<Product>(&Product::showsPrice)
                                               << QByteArray(R"({"variants": [{}]})") << QByteArray("false");
    // -1 stands for "no only variant". 0 would be ambiguous, because an unreadable id also reads
    // as 0.
    QTest::newRow("only variant: one")
        << reading<Product>([](const Product &p) { return p.onlyVariant().value_or(Variant{.id = -1}).id; })
        << QByteArray(R"({"variants": [{"id": 4}]})") << QByteArray("4");
    QTest::newRow("only variant: three")
        << reading<Product>([](const Product &p) { return p.onlyVariant().has_value(); }) << product
        << QByteArray("false");
    QTest::newRow("is deal: deal") << reading<Product>(&Product::isDeal) << QByteArray(R"({"type": "deal"})")
                                   << QByteArray("true");
    // The type is compared with its case, so "Deal" is not a deal.
    QTest::newRow("is deal: other case")
        << reading<Product>(&Product::isDeal) << QByteArray(R"({"type": "Deal"})") << QByteArray("false");
    // Slot 2 is a choice without options and slot 3 has options but is no choice, so both drop
    // out; 1 and 4 meet both conditions and keep their order.
    QTest::newRow("deal choices: choice slots with options")
        << reading<Product>([](const Product &p) { return idsOf(p.dealChoices()); })
        << QByteArray(
               R"({"deal_items": [{"id": 1, "is_choice": true, "options": [{}]}, {"id": 2, "is_choice": true},
                                          {"id": 3, "options": [{}]}, {"id": 4, "is_choice": true, "options": [{}, {}]}]})")
        << QByteArray("[1, 4]");
    // With no variant chosen there are no option values to match, so only group 20, which has no
    // scopes, remains.
    QTest::newRow("groups for: no variant")
        << reading<Product>([](const Product &p) { return idsOf(p.groupsFor(nullptr)); }) << product
        << QByteArray("[20]");
    // The variant at index 1 has option value 11, which matches the scope of group 21 but not that
    // of group 22. The pointer refers into the record being looked at and is used only while that
    // record lives.
    QTest::newRow("groups for: variant on a scoped value")
        << reading<Product>([](const Product &p) { return idsOf(p.groupsFor(&p.variants.at(1))); }) << product
        << QByteArray("[20, 21]");
    // Value 10 is in neither scope, so both scoped groups drop out.
    QTest::newRow("groups for: variant on other values")
        << reading<Product>([](const Product &p) { return idsOf(p.groupsFor(&p.variants.at(0))); }) << product
        << QByteArray("[20]");
    QTest::newRow("offered on: any scoped value chosen")
        << reading<ModifierGroup>([](const ModifierGroup &g) {
               // Value 2 is among the scopes 1 and 2, and one match is enough; the unrelated value
               // 3 does not stand in the way.
               return g.offeredOn({3, 2});
           })
        << QByteArray(
               R"({"option_scopes": [{"variant_option_value_id": 1}, {"variant_option_value_id": 2}]})")
        << QByteArray("true");
    // Both values match, and the order of the modifier's price list decides, not the order of the
    // argument: 5 is listed first with 0, so the result is 0 although 6 is passed first.
    QTest::newRow("price for: first of two matches") << reading<Modifier>([](const Modifier &m) {
        return m.priceFor({6, 5});
    }) << QByteArray(twoOptionPrices) << QByteArray("0");
    QTest::newRow("price for: one match")
        << reading<Modifier>([](const Modifier &m) { return m.priceFor({6}); }) << QByteArray(twoOptionPrices)
        << QByteArray("3");
    // Value 7 has no price of its own, so the modifier's general price_delta of 1 applies.
    QTest::newRow("price for: no match")
        << reading<Modifier>([](const Modifier &m) { return m.priceFor({7}); }) << QByteArray(twoOptionPrices)
        << QByteArray("1");
    // A display name that is blank after trimming counts as absent, and the plain name takes its
    // place.
    QTest::newRow("display name: only spaces")
        << reading<Modifier>(&Modifier::displayName)
        << QByteArray(R"({"name": "Cheese", "display_name": "  "})") << QByteArray(R"("Cheese")");
    QTest::newRow("display name: trimmed")
        << reading<Modifier>(&Modifier::displayName)
        << QByteArray(R"({"name": "Cheese", "display_name": " Extra cheese "})")
        << QByteArray(R"("Extra cheese")");
    QTest::newRow("display name: missing")
        << reading<Modifier>(&Modifier::displayName) << QByteArray(R"({"name": "Cheese"})")
        << QByteArray(R"("Cheese")");
    // An empty variant name adds neither the dash nor trailing spaces.
    QTest::newRow("label: no variant name")
        << reading<DealOption>(&DealOption::label) << QByteArray(R"({"name": "Pizza", "variant_name": ""})")
        << QByteArray(R"("Pizza")");
    QTest::newRow("label: variant name")
        << reading<DealOption>(&DealOption::label)
        << QByteArray(R"({"name": "Pizza", "variant_name": "Large"})") << QByteArray(R"("Pizza — Large")");

    // Builds the probe for one cart line, given by its optional category id and its product id.
    // They are captured by value because the probe runs long after this call has returned.
    const auto line = [](std::optional<std::int64_t> categoryId, std::int64_t productId) {
        return reading<Tax>([=](const Tax &t) { return t.appliesToLine(categoryId, productId); });
    };
    // Both taxes list the id 3, once as a number and once as text, so the rows below can swap
    // category and product ids to catch a comparison against the wrong one.
    const QByteArray byCategory(R"({"applies_to": "category", "applies_to_ids": [3]})");
    const QByteArray byProduct(R"({"applies_to": "product", "applies_to_ids": ["3"]})");
    // The product id 3 equals the listed category id, yet the line has no category, so the tax
    // must not apply.
    QTest::newRow("tax: category, line without one")
        << line(std::nullopt, 3) << byCategory << QByteArray("false");
    QTest::newRow("tax: category listed") << line(3, 9) << byCategory << QByteArray("true");
    QTest::newRow("tax: category not listed") << line(9, 3) << byCategory << QByteArray("false");
    QTest::newRow("tax: product listed") << line(std::nullopt, 3) << byProduct << QByteArray("true");
    QTest::newRow("tax: product not listed") << line(3, 9) << byProduct << QByteArray("false");
    // A missing "applies_to" reads as "all", so the id list is ignored and product 9 is taxed
    // although only 3 is listed.
    QTest::newRow("tax: applies to missing")
        << line(std::nullopt, 9) << QByteArray(R"({"applies_to_ids": [3]})") << QByteArray("true");
    // An unknown word behaves like "all": the tax applies to the line instead of being left out.
    QTest::newRow("tax: applies to another word")
        << line(std::nullopt, 9) << QByteArray(R"({"applies_to": "branch"})") << QByteArray("true");
}

// Runs once per row and checks twice: nlohmann's result against the expected value, then
// simdjson's result against nlohmann's.
void TestCatalogue::reads() {
    QFETCH(Probe, probe);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const Json actual = probe.tree(jsonOf(input.constData()));
    // JSON equality holds 0.0 and 0 for the same number, so amounts and integers compare as values.
    QVERIFY2(actual == jsonOf(expected.constData()), actual.dump().c_str());
    if (!probe.dom) return;
    // Declared before the call to domOf and kept to the end of the function, because the value
    // read from it points into memory the parser owns.
    simdjson::dom::parser parser;
    // Compares the written-out text, which is stricter than JSON equality: it also tells 9 from
    // 9.0. That is why the other side is `actual` and not `expected`, where a price may be written
    // as 9 although it is read as 9.0.
    QCOMPARE(QString::fromStdString(probe.dom(domOf(parser, input)).dump()),
             QString::fromStdString(actual.dump()));
}

// `message` has to match the exception's text exactly, so rewording an error in the readers means
// changing the row here too.
void TestCatalogue::refusesWrongStructure_data() {
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");

    // Which member is looked at does not matter: the whole record is read before `look` runs, so a
    // fault anywhere in the product has to surface first.
    const Probe product = field(&Product::id);
    QTest::newRow("record not an object")
        << field(&Tax::id) << QByteArray("[]") << u"a tax is not a JSON object"_qs;
    QTest::newRow("list an object") << product << QByteArray(R"({"variants": {"id": 1}})")
                                    << uR"("variants" is not a list)"_qs;
    // The first element is valid and the second is not: one bad element refuses the whole product,
    // not just that variant.
    QTest::newRow("list element not an object")
        << product << QByteArray(R"({"variants": [{}, 1]})") << u"a variant is not a JSON object"_qs;
    QTest::newRow("list of integers a text")
        << product << QByteArray(R"({"available_days": "1,2"})") << uR"("available_days" is not a list)"_qs;
    QTest::newRow("nested object a list")
        << product << QByteArray(R"({"places": []})") << uR"("places" is not a JSON object)"_qs;
    QTest::newRow("nested list a text")
        << product << QByteArray(R"({"places": {"cities": "Lahore"}})") << uR"("cities" is not a list)"_qs;
    // Optional texts are strict, unlike names: a number here refuses the record, while a
    // category's name takes 5 as "5".
    QTest::newRow("optional text a number")
        << product << QByteArray(R"({"image_url": 5})") << uR"("image_url" is not a text)"_qs;
    QTest::newRow("optional text a flag")
        << product << QByteArray(R"({"variants": [{"sku": false}]})") << uR"("sku" is not a text)"_qs;
    QTest::newRow("deal slot variant a text")
        << product << QByteArray(R"({"deal_items": [{"variant": "Large"}]})")
        << uR"("variant" is not a JSON object)"_qs;
    // The slot's own name must be a text, although the name inside its "variant" object accepts a
    // number, as the "deal slot: variant" row shows.
    QTest::newRow("deal slot name a number")
        << field(&DealItem::id) << QByteArray(R"({"name": 2})") << uR"("name" is not a text)"_qs;
    QTest::newRow("option scope not an object")
        << product << QByteArray(R"({"modifier_groups": [{"option_scopes": [11]}]})")
        << u"an option scope is not a JSON object"_qs;
    // The error comes from four levels down and reaches the caller unchanged; its message names
    // the innermost record only, not the path to it.
    QTest::newRow("deep element not an object")
        << product << QByteArray(R"({"modifier_groups": [{"modifiers": [{"option_prices": ["x"]}]}]})")
        << u"a modifier option price is not a JSON object"_qs;
    QTest::newRow("axis values an object")
        << product << QByteArray(R"({"option_types": [{"values": {}}]})") << uR"("values" is not a list)"_qs;
}

void TestCatalogue::refusesWrongStructure() {
    QFETCH(Probe, probe);
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    try {
        probe.tree(jsonOf(input.constData()));
        // Reached only when reading did not throw. An exception of another type is not caught
        // here, so it cannot pass for a proper refusal.
        QFAIL("the record was read");
    } catch (const CatalogueFormatError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
    // A failed comparison above returns from the function, so the second reader is tried only once
    // the first has refused with the right message.
    if (!probe.dom) return;
    simdjson::dom::parser parser;
    try {
        probe.dom(domOf(parser, input));
        QFAIL("the record was read from simdjson's tree");
    } catch (const CatalogueFormatError &error) {
        // The same message is required of both readers, so an error reads alike whichever parser
        // loaded the menu.
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

// Gives the test a main() with a QCoreApplication, so it runs without a display. The moc output is
// included afterwards because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
