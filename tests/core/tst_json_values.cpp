// How the service's JSON numbers are read as ids: only a whole number within the 64-bit range is
// one, so an id past the range or with a fraction never becomes another record's id. And how
// amounts are read: tolerantly, whatever form they come in.

#include "core/json_values.h"
#include "support/json_of.h"
#include "support/metatypes.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using Id = std::optional<std::int64_t>;

namespace {
constexpr std::int64_t highestId = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t lowestId = std::numeric_limits<std::int64_t>::min();

// Both sides of a check become text, so a failing row prints the id itself; "none" can never equal
// a printed number.
QString wholeIdText(Id id) { return id ? QString::number(*id) : QStringLiteral("none"); }
} // namespace

class TestJsonValues : public QObject {
    Q_OBJECT
private slots:
    void wholeIds_data() {
        QTest::addColumn<Json>("value");
        // "none" for no id.
        QTest::addColumn<QString>("id");
        QTest::newRow("integer") << Json(41) << wholeIdText(41);
        QTest::newRow("negative") << Json(-7) << wholeIdText(-7);
        QTest::newRow("zero") << Json(0) << wholeIdText(0);
        QTest::newRow("highest") << Json(highestId) << wholeIdText(highestId);
        QTest::newRow("lowest") << Json(lowestId) << wholeIdText(lowestId);
        // The cast comes before the addition because highestId + 1 would overflow a signed
        // integer. The sum, 9223372036854775808, fits only the unsigned form.
        QTest::newRow("one past the highest")
            << Json(std::uint64_t(highestId) + 1) << wholeIdText(std::nullopt);
        QTest::newRow("highestId unsigned")
            << Json(std::numeric_limits<std::uint64_t>::max()) << wholeIdText(std::nullopt);
        // The value decides, not the way it is stored: 41.0 is held as a double and still is id
        // 41.
        QTest::newRow("whole decimal") << Json(41.0) << wholeIdText(41);
        QTest::newRow("fraction") << Json(41.9) << wholeIdText(std::nullopt);
        QTest::newRow("negative fraction") << Json(-0.5) << wholeIdText(std::nullopt);
        QTest::newRow("2^53") << Json(9007199254740992.0) << wholeIdText(9007199254740992);
        // A double holds -2^63 exactly and it equals lowestId, so the lower bound is included.
        QTest::newRow("-2^63 as a decimal") << Json(-9223372036854775808.0) << wholeIdText(lowestId);
        // No double holds highestId; converted to one, it rounds up to 2^63. A range check that
        // allows values equal to that double would let this row through.
        QTest::newRow("2^63 as a decimal") << Json(9223372036854775808.0) << wholeIdText(std::nullopt);
        // Converting a double this large to a 64-bit integer is undefined in C++, so the range has
        // to be checked before the conversion.
        QTest::newRow("1e80") << jsonOf("1e80") << wholeIdText(std::nullopt);
        QTest::newRow("-1e80") << jsonOf("-1e80") << wholeIdText(std::nullopt);
        // NaN compares false with everything, so a check that only rejects values below or above
        // the range would miss it.
        QTest::newRow("nan") << Json(std::numeric_limits<double>::quiet_NaN()) << wholeIdText(std::nullopt);
        QTest::newRow("infinity") << Json(std::numeric_limits<double>::infinity())
                                  << wholeIdText(std::nullopt);
        // Inside JSON, text is no id even when it is all digits; the overload for text, tested
        // further down, accepts the same "41".
        QTest::newRow("text") << Json("41") << wholeIdText(std::nullopt);
        QTest::newRow("null") << Json() << wholeIdText(std::nullopt);
        QTest::newRow("flag") << Json(true) << wholeIdText(std::nullopt);
        QTest::newRow("list") << Json::array({41}) << wholeIdText(std::nullopt);
    }
    void wholeIds() {
        QFETCH(Json, value);
        QTEST(wholeIdText(json_values::wholeId(value)), "id");
        // Only values stored as doubles take this second path. Reading text or null as a double
        // throws, and highestId would turn into 2^63 and lose its id.
        if (value.is_number_float()) QTEST(wholeIdText(json_values::wholeIdOf(value.get<double>())), "id");
    }

    // An id the screens hand back as text comes back whole, past 2^53 too; and it goes out as the
    // same text.
    void idsAsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        QTest::newRow("small") << u"41"_s << wholeIdText(41);
        QTest::newRow("negative") << u"-7"_s << wholeIdText(-7);
        // No double holds 2^53 + 1. A reading that passed through one would give 9007199254740992,
        // the id of another record.
        QTest::newRow("2^53+1") << u"9007199254740993"_s << wholeIdText(9007199254740993);
        QTest::newRow("highest") << u"9223372036854775807"_s << wholeIdText(highestId);
        QTest::newRow("lowest") << u"-9223372036854775808"_s << wholeIdText(lowestId);
        QTest::newRow("one past the highest") << u"9223372036854775808"_s << wholeIdText(std::nullopt);
        QTest::newRow("empty") << QString() << wholeIdText(std::nullopt);
        QTest::newRow("fraction") << u"41.5"_s << wholeIdText(std::nullopt);
        // The value is whole and in range, but only plain digits with an optional minus count as
        // an id.
        QTest::newRow("exponent") << u"9e15"_s << wholeIdText(std::nullopt);
        QTest::newRow("plus sign") << u"+41"_s << wholeIdText(std::nullopt);
        QTest::newRow("white space") << u" 41"_s << wholeIdText(std::nullopt);
        QTest::newRow("trailing letters") << u"41abc"_s << wholeIdText(std::nullopt);
        QTest::newRow("undefined") << u"undefined"_s << wholeIdText(std::nullopt);
    }
    void idsAsText() {
        QFETCH(QString, text);
        QTEST(wholeIdText(json_values::wholeId(text)), "id");
        // Each accepted text must be the one idText writes. "+41" could not pass this, since 41
        // goes out as "41".
        if (const auto id = json_values::wholeId(text)) QCOMPARE(json_values::idText(*id), text);
    }

    void amountsAreReadTolerantly_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<double>("amount");
        QTest::newRow("integer") << Json(12) << 12.0;
        QTest::newRow("zero") << Json(0) << 0.0;
        QTest::newRow("zero as text") << Json("0") << 0.0;
        QTest::newRow("real") << Json(-3.25) << -3.25;
        QTest::newRow("text") << Json("12.50") << 12.5;
        // Blanks around an amount are allowed, unlike around an id.
        QTest::newRow("text with blanks") << Json(" 7 ") << 7.0;
        QTest::newRow("signed exponent") << Json("-1.5e2") << -150.0;
        QTest::newRow("plus sign") << Json("+4") << 4.0;
        QTest::newRow("two signs") << Json("+-4") << 0.0;
        QTest::newRow("two points") << Json("1.2.3") << 0.0;
        QTest::newRow("lone point") << Json(".") << 0.0;
        QTest::newRow("empty text") << Json("") << 0.0;
        QTest::newRow("currency sign") << Json("Rs 12") << 0.0;
        QTest::newRow("not finite") << Json("inf") << 0.0;
        // 1e307 is still a finite double, so amounts have a limit of their own below the largest
        // double.
        QTest::newRow("beyond any amount") << jsonOf("1e307") << 0.0;
        QTest::newRow("null") << Json(nullptr) << 0.0;
        QTest::newRow("boolean") << Json(true) << 0.0;
        // A brace list holding one pair that starts with a string builds an object, here
        // {"amount": 5}; the 5 inside is not picked out.
        QTest::newRow("map") << Json{{"amount", 5}} << 0.0;
        QTest::newRow("list") << Json::array({5}) << 0.0;
    }
    void amountsAreReadTolerantly() {
        QFETCH(Json, value);
        QFETCH(double, amount);
        QCOMPARE(json_values::money(value), amount);
        // Only a number, or a text that spells one, names an amount; 0 for anything else is none.
        const bool given = amount != 0 || value == Json(0) || value == Json("0");
        // A zero amount is ambiguous, so the two real zeros are named above: "0" expects 0.0,
        // while "Rs 12" expects nothing. A new row that spells zero another way, such as "0.00",
        // has to be added to that condition.
        QCOMPARE(json_values::moneyGiven(value), given ? std::optional(amount) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestJsonValues)
#include "tst_json_values.moc"
