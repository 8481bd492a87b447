/*
 * Checks how receipts and shift slips turn loosely typed JSON into printed text, numbers, times,
 * row lists and logo bitmaps. Qt Test pairs most checks by name: a function ending in _data fills
 * a table, and its namesake runs once per table row and fetches the columns by name. The time
 * checks rely on initTestCase, which puts the process in a +05:00 zone before they run. orderLines
 * instead keeps one receipt and changes it step by step, so the order of its steps matters.
 */
#include "support/metatypes.h"
// How the printed documents read their maps and write their numbers and times.

#include "features/printing/document_values.h"
#include "features/printing/free_label.h"
#include "features/printing/receipt_document.h"
#include "features/printing/receipt_renderer.h"
#include "features/printing/shift_slip_document.h"
#include "support/json_of.h"
#include "support/manual_clock.h"

#include <QTest>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

Json parsed(const char *json) { return jsonOf(json); }

// 2024-03-05 00:00 in the +05:00 zone the tests run in, plus hours and minutes.
UtcTime localMidnightPlus(int hour, int minute) {
    // The base is 2024-03-04 19:00 UTC, which is midnight at +05:00. For 9:41 the sum adds 581
    // minutes, or 34,860,000 ms. It is right only in a zone with that offset.
    return UtcTime::fromMilliseconds(1'709'578'800'000 + (qint64(hour) * 60 + minute) * 60'000);
}

} // namespace

class TestDocumentReaders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // POSIX zone strings count hours west of Greenwich, so "<+05>-5" lies five hours ahead of
        // UTC, the same offset as Asia/Karachi. It needs no zone file, which keeps the expected
        // times valid on a machine without the zone database.
        qputenv("TZ", QFile::exists(u"/usr/share/zoneinfo/Asia/Karachi"_s) ? "Asia/Karachi" : "<+05>-5");
        // The C library may already have read the old zone; tzset makes it read TZ again.
        tzset();
    }

    // At most three decimals are kept and trailing zeros go: 1.0004 becomes 1.000 and then 1, and
    // the text 2.50 becomes 2.5. Null and text that is no number give 0 rather than a blank.
    void quantityText_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << Json(2) << u"2"_s;
        QTest::newRow("whole as a decimal") << Json(2.0) << u"2"_s;
        QTest::newRow("a half") << Json(1.5) << u"1.5"_s;
        QTest::newRow("three decimals") << Json(0.125) << u"0.125"_s;
        QTest::newRow("a fourth decimal is dropped") << Json(1.0004) << u"1"_s;
        QTest::newRow("a text") << Json("2.50") << u"2.5"_s;
        QTest::newRow("missing") << Json() << u"0"_s;
        QTest::newRow("not a number") << Json("two") << u"0"_s;
    }
    void quantityText() {
        QFETCH(Json, value);
        QFETCH(QString, text);
        QCOMPARE(document_values::quantityText(value), text);
    }

    // The receipt keeps the sign of an amount that rounds to nothing; the drawer slip drops it.
    void money_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("slip");
        QTest::newRow("negative thousands") << Json(-1234.5) << u"-1,234.50"_s << u"-1,234.50"_s;
        QTest::newRow("millions") << Json(1234567.891) << u"1,234,567.89"_s << u"1,234,567.89"_s;
        QTest::newRow("a half cent below zero") << Json(-0.004) << u"-0.00"_s << u"0.00"_s;
        // 1.005 has no exact binary form and the nearest double lies just below it, so two
        // decimals give 1.00, not 1.01.
        QTest::newRow("the stored value decides") << Json(1.005) << u"1.00"_s << u"1.00"_s;
        QTest::newRow("whole") << Json(-12) << u"-12.00"_s << u"-12.00"_s;
        QTest::newRow("hundreds") << Json(999.5) << u"999.50"_s << u"999.50"_s;
        QTest::newRow("a text") << Json("1500") << u"1,500.00"_s << u"1,500.00"_s;
        QTest::newRow("missing") << Json() << u"0.00"_s << u"0.00"_s;
        QTest::newRow("a flag") << Json(true) << u"0.00"_s << u"0.00"_s;
    }
    void money() {
        QFETCH(Json, value);
        QFETCH(QString, receipt);
        QFETCH(QString, slip);
        QCOMPARE(ReceiptDocument::money(value), receipt);
        // The receipt formats the JSON value itself, while the slip takes a double, so number()
        // has to turn text, null and flags into one first.
        QCOMPARE(ShiftSlipDocument::money(document_values::number(value)), slip);
    }

    // The hour is on a 12-hour clock with two digits: hour 0 prints as 12 AM, hour 12 as 12 PM and
    // hour 13 as 01 PM.
    void moment_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("text");
        QTest::newRow("just after midnight") << 0 << 5 << u"2024-03-05 12:05 AM"_s;
        QTest::newRow("morning") << 9 << 41 << u"2024-03-05 09:41 AM"_s;
        QTest::newRow("noon") << 12 << 30 << u"2024-03-05 12:30 PM"_s;
        QTest::newRow("afternoon") << 13 << 7 << u"2024-03-05 01:07 PM"_s;
        QTest::newRow("last minute") << 23 << 59 << u"2024-03-05 11:59 PM"_s;
    }
    void moment() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, text);
        QCOMPARE(ShiftSlipDocument::moment(localMidnightPlus(hour, minute)), text);
    }

    void truthy_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("missing") << Json() << false;
        QTest::newRow("false") << Json(false) << false;
        QTest::newRow("true") << Json(true) << true;
        QTest::newRow("0") << Json(0) << false;
        QTest::newRow("0.0") << Json(0.0) << false;
        QTest::newRow("2") << Json(2) << true;
        QTest::newRow("empty text") << Json("") << false;
        // The text 0 is off like the number 0, but no other word is interpreted: the text false is
        // simply text that is not empty, so it is on.
        QTest::newRow("the text 0") << Json("0") << false;
        QTest::newRow("the text false") << Json("false") << true;
        QTest::newRow("empty list") << Json::array() << false;
        // A list counts by its length, not its content, so one that holds a single 0 is on.
        QTest::newRow("a list") << Json::array({0}) << true;
        QTest::newRow("empty map") << Json::object() << false;
        QTest::newRow("a map") << Json{{"a", 0}} << true;
    }
    void truthy() {
        QFETCH(Json, value);
        QFETCH(bool, on);
        QCOMPARE(document_values::truthy(value), on);
        ReceiptDocument receipt;
        receipt.settings["show_phone"] = value;
        QCOMPARE(receipt.on("show_phone"), on);
    }

    // A blank name gives the bare word, and a name that already contains "free" in any case is
    // only trimmed, which avoids "Free · Freebie". Other names are trimmed and get the prefix.
    void freeLabel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("no name") << u""_s << u"Free"_s;
        QTest::newRow("blank") << u"   "_s << u"Free"_s;
        QTest::newRow("already free") << u"FREE drink"_s << u"FREE drink"_s;
        QTest::newRow("free in a word, trimmed") << u" Freebie "_s << u"Freebie"_s;
        QTest::newRow("any other name") << u" Summer drink"_s << u"Free \u00b7 Summer drink"_s;
    }
    void freeLabel() {
        QFETCH(QString, name);
        QFETCH(QString, label);
        // The leading :: is needed, because inside the class the plain name finds this test slot
        // and not the function under test.
        QCOMPARE(::freeLabel(name), label);
        // A map with an empty name is still an offer and is labelled "Free"; the fallback "none"
        // would show up only if no offer were found.
        QCOMPARE(ReceiptDocument::freeOfferOf({{"free_offer", {{"name", name.toStdString()}}}})
                     .value_or(u"none"_s),
                 label);
        // The offer has to be a map; the same name given as plain text is no offer at all.
        QVERIFY(!ReceiptDocument::freeOfferOf({{"free_offer", name.toStdString()}}));
    }

    // Numbers round half away from zero, so 2.5 gives 3 and -2.5 gives -3. Text is trimmed but
    // must be a whole number: "7.5" gives 0 rather than 8. Flags and values beyond 64 bits give 0
    // too.
    void integer_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<qint64>("integer");
        QTest::newRow("integer") << Json(384) << qint64(384);
        QTest::newRow("half rounds up") << Json(2.5) << qint64(3);
        QTest::newRow("negative half rounds away") << Json(-2.5) << qint64(-3);
        QTest::newRow("text") << Json(" 576 ") << qint64(576);
        QTest::newRow("decimal text") << Json("7.5") << qint64(0);
        QTest::newRow("flag") << Json(true) << qint64(0);
        QTest::newRow("out of range") << Json(1e300) << qint64(0);
    }
    void integer() {
        QFETCH(Json, value);
        QFETCH(qint64, integer);
        QCOMPARE(document_values::integer(value), integer);
    }

    void taxNumbers_data() {
        QTest::addColumn<Json>("branch");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("NTN and STRN") << parsed(R"({"ntn": "1234567-8", "strn": "17-00"})")
                                      << QStringList{u"NTN 1234567-8"_s, u"STRN 17-00"_s};
        // Of sntn, pntn and ntn one line at most is printed, the first that is not blank in that
        // order; strn has a line of its own. In the next row the blank sntn lets pntn through, and
        // its number 42 is printed as text.
        QTest::newRow("only the first of three")
            << parsed(R"({"sntn": "S1", "pntn": "P1", "ntn": "N1", "strn": "17-00"})")
            << QStringList{u"SNTN S1"_s, u"STRN 17-00"_s};
        QTest::newRow("blank ones are skipped")
            << parsed(R"({"sntn": "  ", "pntn": 42, "strn": ""})") << QStringList{u"PNTN 42"_s};
        QTest::newRow("none") << Json::object() << QStringList{};
    }
    void taxNumbers() {
        QFETCH(Json, branch);
        QFETCH(QStringList, lines);
        ReceiptDocument receipt;
        receipt.branch = branch;
        QStringList got;
        for (const auto &[label, value] : receipt.taxNumbers())
            got.append(label + u' ' + value);
        QCOMPARE(got, lines);
    }

    void orderLines() {
        ReceiptDocument receipt;
        receipt.order = parsed(R"({"type": "delivery", "channel_id": 0, "channel": "FoodDash",
            "customer": {"address": "  "}, "notes": " Ring twice "})");
        QVERIFY(receipt.deliveryLines().isEmpty()); // the customer does not show
        receipt.settings = {{"show_customer", 1}, {"show_channel", 1}};
        // The address holds only spaces and gives no line, so the trimmed note is the only one
        // left.
        QCOMPARE(receipt.deliveryLines(), (QList<ReceiptDocument::Labelled>{{u"Note"_s, u"Ring twice"_s}}));
        QVERIFY(receipt.channelLines().isEmpty()); // no channel id
        // Showing the channel takes the setting and an id that is on. The id 0 counted as none,
        // while the text "5" is enough.
        receipt.order["channel_id"] = "5";
        QCOMPARE(receipt.channelLines(), (QList<ReceiptDocument::Labelled>{{u"Channel"_s, u"FoodDash"_s}}));
        receipt.order["type"] = "takeaway";
        QVERIFY(receipt.deliveryLines().isEmpty());

        QVERIFY(!receipt.discountReason());
        receipt.order["discount_reason"] = " Regular ";
        // The reason is there but its setting is not yet on; both are needed.
        QVERIFY(!receipt.discountReason());
        receipt.settings["show_discount_reason"] = true;
        QCOMPARE(receipt.discountReason().value_or(u"none"_s), u"Regular"_s);

        for (const char *status : {"held", "confirmed"}) {
            receipt.order["status"] = status;
            QVERIFY(receipt.isPrePayment());
        }
        receipt.order["status"] = "completed";
        QVERIFY(!receipt.isPrePayment());

        QVERIFY(!receipt.wantsImage());
        receipt.settings["render"] = "image";
        QVERIFY(receipt.wantsImage());
    }

    void logoPerPaper() {
        ReceiptDocument receipt;
        // "/w==" is base64 for the single byte FF, one full row of 8 dots. The other entries have
        // empty data or are no map, and 76mm has no entry; none of them yields a logo.
        receipt.logo = parsed(R"({"80mm": {"width": 8, "height": 1, "data": "/w=="},
            "58mm": {"width": 8, "height": 1, "data": ""}, "a4": "not a map"})");
        QVERIFY(receipt.logoFor(u"80mm"_s) == receipt.logo["80mm"]);
        QVERIFY(!receipt.logoFor(u"58mm"_s));
        QVERIFY(!receipt.logoFor(u"a4"_s));
        QVERIFY(!receipt.logoFor(u"76mm"_s));
    }

    // A logo prints only when its data holds every row it claims, within the printer's bounds. Its
    // rows go out in whole bytes, the dots past its width blank.
    void printableLogo_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("prints");
        QTest::addColumn<int>("dotsWidth");
        QTest::addColumn<QByteArray>("dots");
        QTest::newRow("exactly full")
            << 16 << 3 << QByteArray(6, '\xff') << true << 16 << QByteArray(6, '\xff');
        QTest::newRow("a part byte per row")
            << 12 << 3 << QByteArray(6, '\xff') << true << 16 << QByteArray::fromHex("fff0fff0fff0");
        // A row of 9 dots takes two bytes, and only the top bit of the second belongs to the
        // picture. So 81 FF becomes 81 80 and 7F 7F becomes 7F 00, and the width grows from 9 to
        // 16.
        QTest::newRow("one dot of a byte")
            << 9 << 2 << QByteArray::fromHex("81ff7f7f") << true << 16 << QByteArray::fromHex("81807f00");
        QTest::newRow("narrower than a byte")
            << 3 << 2 << QByteArray::fromHex("bfe0") << true << 8 << QByteArray::fromHex("a0e0");
        // A 12 by 1 logo needs two bytes: AB CD is masked to AB C0 and the third byte, EF, is left
        // out.
        QTest::newRow("more data than rows")
            << 12 << 1 << QByteArray::fromHex("abcdef") << true << 16 << QByteArray::fromHex("abc0");
        QTest::newRow("a row short") << 16 << 3 << QByteArray(5, '\xff') << false << 0 << QByteArray();
        QTest::newRow("a part row short") << 12 << 3 << QByteArray(5, '\xff') << false << 0 << QByteArray();
        QTest::newRow("no width") << 0 << 3 << QByteArray(6, '\xff') << false << 0 << QByteArray();
        // 1152 dots, or 144 bytes a row, still print, and the next whole byte, 1160, does not. For
        // the height the limit lies exactly between 4096 and 4097 rows.
        QTest::newRow("widest") << 1152 << 1 << QByteArray(144, '\xff') << true << 1152
                                << QByteArray(144, '\xff');
        QTest::newRow("too wide") << 1160 << 1 << QByteArray(145, '\xff') << false << 0 << QByteArray();
        QTest::newRow("tallest") << 8 << 4096 << QByteArray(4096, '\xff') << true << 8
                                 << QByteArray(4096, '\xff');
        QTest::newRow("too tall") << 8 << 4097 << QByteArray(4097, '\xff') << false << 0 << QByteArray();
        QTest::newRow("no height") << 8 << 0 << QByteArray(1, '\xff') << false << 0 << QByteArray();
    }
    void printableLogo() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, data);
        QFETCH(bool, prints);
        const Json logo{{"width", width}, {"height", height}, {"data", data.toBase64().toStdString()}};
        const std::optional<RasterBitmap> dots = ReceiptRenderer::printableLogo(logo);
        QCOMPARE(bool(dots), prints);
        // Refused logos have no bitmap to look into; the 0 and empty bytes in their table rows are
        // fillers that are not compared.
        if (dots) {
            QTEST(dots->width, "dotsWidth");
            QCOMPARE(dots->height, height);
            QTEST(dots->bytes, "dots");
        }
    }

    void aLogoThatIsNotBase64DoesNotPrint() {
        // Decoding has to be strict. A decoder that skips foreign characters would still get bytes
        // out of this text, enough for the one byte that an 8 by 1 logo needs.
        QVERIFY(!ReceiptRenderer::printableLogo({{"width", 8}, {"height", 1}, {"data", "not base64!"}}));
        QVERIFY(!ReceiptRenderer::printableLogo({{"width", "8"}, {"height", 1}, {"data", 255}}));
    }

    void viewData_data() {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("units");
        QTest::addColumn<double>("received");
        QTest::addColumn<QString>("paymentLabel");
        // completed_at wins over created_at, and 07:00 UTC is noon at +05:00. Units are 2 + 1.5,
        // as the empty item and the 7 add nothing. Received takes the tendered 2000 for the first
        // payment and, with none given, the amount 500 for the second. The label falls back from
        // method_label to method in the same way.
        QTest::newRow("completed in UTC, split payment")
            << parsed(R"({"completed_at": "2024-03-05T07:00:00Z", "created_at": "2024-03-04T07:00:00Z",
                 "items": [{"quantity": 2}, {"quantity": "1.5"}, {}, 7],
                 "payments": [{"method": "cash", "method_label": "Cash", "amount": 1000, "tendered_amount": 2000},
                              {"method": "card", "amount": 500}]})")
            << u"2024-03-05 12:00 PM"_s << u"3.5"_s << 2500.0 << u"Cash + card"_s;
        QTest::newRow("created, without a zone: the local wall clock")
            << parsed(R"({"created_at": "2024-03-05 23:15", "is_foc": true})") << u"2024-03-05 11:15 PM"_s
            << u"0"_s << 0.0 << u"Free of charge"_s;
        // 10:00 at +01:00 is 09:00 UTC and so 14:00 local. The text "yes" does not make the order
        // free of charge, unlike the flag true in the row above.
        QTest::newRow("an offset of its own")
            << parsed(R"({"completed_at": "2024-03-05T10:00:00+01:00", "is_foc": "yes"})")
            << u"2024-03-05 02:00 PM"_s << u"0"_s << 0.0 << u"-"_s;
        // A time given as a number is not read, so the clock's 22:13 UTC is used, which is already
        // 03:13 the next day at +05:00.
        QTest::newRow("no time at all: the clock's") << parsed(R"({"completed_at": 1709600000})")
                                                     << u"2023-11-15 03:13 AM"_s << u"0"_s << 0.0 << u"-"_s;
    }
    void viewData() {
        QFETCH(Json, order);
        QFETCH(QString, when);
        QFETCH(QString, units);
        QFETCH(double, received);
        QFETCH(QString, paymentLabel);
        ManualClock clock; // 2023-11-14 22:13:20 UTC
        ReceiptDocument receipt;
        receipt.order = order;
        const ReceiptRenderer::ViewData view = ReceiptRenderer(clock).viewData(receipt);
        QCOMPARE(view.date + u' ' + view.time, when);
        QCOMPARE(view.units, units);
        QCOMPARE(view.received, received);
        QCOMPARE(view.paymentLabel, paymentLabel);
    }

    // Counted or not decides the last rows; null counts as missing everywhere.
    void drawerRows_data() {
        QTest::addColumn<Json>("declaration");
        QTest::addColumn<QStringList>("lastRows");
        QTest::addColumn<bool>("counted");
        // With counted_cash null the slip ends at the expected amount, and the cash_variance of 5
        // is ignored.
        QTest::newRow("not counted")
            << parsed(R"({"expected_cash": 900, "counted_cash": null, "cash_variance": 5})")
            << QStringList{u"The drawer / Expected in the drawer / 900"_s} << false;
        // counted_at_close differs from counted_cash on purpose: with an empty corrections list
        // the printed count is 880, not 870.
        QTest::newRow("counted, no corrections: the count as it stands")
            << parsed(
                   R"({"expected_cash": 900, "counted_cash": 880, "counted_at_close": 870, "corrections": [],
                 "cash_variance": -20})")
            << QStringList{u"The drawer / Expected in the drawer / 900"_s, u"The drawer / Counted / 880"_s,
                           u"The drawer / Difference / -20"_s}
            << true;
        // With no counted_at_close the count falls back to counted_cash, here given as text. The 3
        // in the list is no map and gets no row, and the correction without details leaves nothing
        // after its dot.
        QTest::newRow("corrections without the count at the close")
            << parsed(R"({"expected_cash": 900, "counted_cash": "880", "corrections": [{"amount": -10}, 3],
                 "cash_variance": -20})")
            << QStringList{u"The drawer / Expected in the drawer / 900"_s, u"The drawer / Counted / 880"_s,
                           u"The drawer / Corrected later \u00b7  / -10"_s,
                           u"The drawer / Difference / -20"_s}
            << true;
    }
    void drawerRows() {
        QFETCH(Json, declaration);
        QFETCH(QStringList, lastRows);
        QFETCH(bool, counted);
        const QList<ShiftSlipRow> rows = ShiftSlipDocument::rowsFor(declaration);
        QStringList tail;
        // Only the end of the slip is compared, so rows placed before it do not matter here. The
        // slip must have at least as many rows as the table expects.
        for (qsizetype i = rows.size() - lastRows.size(); i < rows.size(); ++i)
            tail.append(rows[i].toString());
        QCOMPARE(tail, lastRows);
        const ShiftSlipDocument slip = ShiftSlipDocument::fromDeclaration(declaration, {});
        // A counted drawer has a variance and no note; an uncounted one has a note and no
        // variance.
        QCOMPARE(slip.variance.has_value(), counted);
        QCOMPARE(slip.note.has_value(), !counted);
    }

    void drawerRowsAreValues() {
        const ShiftSlipRow cash{u"Sales by mode"_s, u"Cash (2)"_s, 1500};
        QCOMPARE(cash, (ShiftSlipRow{u"Sales by mode"_s, u"Cash (2)"_s, 1500.0}));
        // Equal rows must hash alike, or a QSet or QHash keyed by them could hold the same row
        // twice.
        QCOMPARE(qHash(cash), qHash(ShiftSlipRow{u"Sales by mode"_s, u"Cash (2)"_s, 1500.0}));
        QVERIFY(cash != (ShiftSlipRow{u"Sales by mode"_s, u"Cash (2)"_s, 1500.01}));
        QVERIFY(cash != (ShiftSlipRow{u"Paid into"_s, u"Cash (2)"_s, 1500}));
        QCOMPARE(cash.toString(), u"Sales by mode / Cash (2) / 1500"_s);
    }

    void theSlipNamesWhoOpenedIt() {
        const Json declaration{{"opened_by", "Cara"}, {"closed_by", "Marco"}, {"orders_count", "12.9"}};
        QCOMPARE(ShiftSlipDocument::fromDeclaration(declaration, {}).openedBy.value_or(u"none"_s), u"Cara"_s);
        // A name passed in the options wins over opened_by in the declaration, which is used only
        // when the options leave it out, as above.
        const ShiftSlipDocument slip =
            ShiftSlipDocument::fromDeclaration(declaration, {.openedBy = u"Olivia"_s});
        QCOMPARE(slip.openedBy.value_or(u"none"_s), u"Olivia"_s);
        QCOMPARE(slip.closedBy.value_or(u"none"_s), u"Marco"_s);
        // The text "12.9" is cut to 12, not rounded to 13.
        QCOMPARE(slip.ordersCount, 12);
        QVERIFY(!slip.closedAt);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
QTEST_MAIN(TestDocumentReaders)
#include "tst_document_readers.moc"
