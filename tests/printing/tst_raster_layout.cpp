// Where the receipt and kitchen ticket pictures put things, to the dot: laid out with a
// fixed-advance text engine (support/thermal_fakes.h) on a canvas that records every draw.

#include "features/printing/kitchen_ticket_image.h"
#include "features/printing/receipt_image.h"
#include "support/json_of.h"
#include "support/thermal_fakes.h"

#include <QTest>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

const ReceiptRenderer::ViewData view{.date = u"2024-03-05"_s,
                                     .time = u"02:07 PM"_s,
                                     .units = u"3"_s,
                                     .received = 1000,
                                     .paymentLabel = u"Cash"_s};

// The items as a Json array: a braced Json of one item would read as that item on some compilers.
ReceiptDocument layoutReceipt(Json items = Json::array()) {
    ReceiptDocument document;
    document.settings = {{"render", "image"}, {"show_customer", true}};
    document.order = {{"order_no", "T3-7"}, {"status", "completed"}, {"items", std::move(items)},
                      {"items_total", 800}, {"total", 800},          {"change_amount", 200}};
    return document;
}

Json item(const QString &name, double quantity = 1, double unitPrice = 100) {
    return {{"name", name.toStdString()},
            {"quantity", quantity},
            {"unit_price", unitPrice},
            {"line_subtotal", quantity * unitPrice}};
}

RecordingCanvas laid(const ReceiptDocument &document, int width = 576,
                     const std::optional<QImage> &logo = std::nullopt) {
    static const FixedAdvanceEngine engine;
    RecordingCanvas canvas;
    const ReceiptImage image(engine);
    const int height = image.lay(&canvas, document, view, width, logo);
    // Measured without a canvas, the page is exactly as high.
    if (image.lay(nullptr, document, view, width, logo) != height) qFatal("the two passes differ");
    return canvas;
}

RecordingCanvas laid(const KitchenTicketDocument &document, int width = 576) {
    static const FixedAdvanceEngine engine;
    RecordingCanvas canvas;
    const KitchenTicketImage image(engine);
    const int height = image.lay(&canvas, document, width);
    if (image.lay(nullptr, document, width) != height) qFatal("the two passes differ");
    return canvas;
}

RecordingCanvas::Text drawn(const RecordingCanvas &canvas, const QString &text) {
    const auto found = canvas.find(text);
    if (!found) qFatal("not drawn: %s", qPrintable(text));
    return *found;
}

Json logo(int width, int height, const QByteArray &data) {
    return {{"width", width}, {"height", height}, {"data", data.toBase64().toStdString()}};
}

KitchenTicketDocument ticket(QList<Json> lines = {}) {
    KitchenTicketDocument document;
    document.header = {{"branch", "Gulberg"},
                       {"order_no", "T3-7"},
                       {"type", "Dine In"},
                       {"date", "2024-03-05"},
                       {"time", "02:07 PM"}};
    document.lines = std::move(lines);
    return document;
}

} // namespace

class TestRasterLayout : public QObject {
    Q_OBJECT
private slots:
    void receiptGeometry_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("nameX");
        QTest::addColumn<int>("nameWidth");
        QTest::addColumn<int>("totalsEdge");
        QTest::addColumn<int>("quantityCentre");
        QTest::addColumn<int>("fitting"); // characters of the body size that fit the name column
        // "QTY" in bold at the small size is 28.5 (80mm) or 19.5 (58mm) wide, rounded up.
        QTest::newRow("80mm") << 576 << 12 << 64 << 354 << 414 << 64 - 8 - 29 / 2 << 32;
        QTest::newRow("58mm") << 384 << 8 << 43 << 236 << 276 << 43 - 5 - 20 / 2 << 31;
    }
    void receiptGeometry() {
        QFETCH(int, width);
        QFETCH(int, margin);
        QFETCH(int, nameX);
        QFETCH(int, nameWidth);
        QFETCH(int, totalsEdge);
        QFETCH(int, quantityCentre);
        QFETCH(int, fitting);
        const ReceiptImage::Geometry page = ReceiptImage::geometry(width);
        QCOMPARE(page.nameWidth, nameWidth);
        QCOMPARE(page.totalsEdge, totalsEdge);

        // One name that just fits the column and one a character longer, which wraps by words.
        const QString fits = QString(fitting - 3, u'x') + u" yy"_s;
        const QString wraps = QString(fitting - 2, u'w') + u" zz"_s;
        const RecordingCanvas canvas = laid(layoutReceipt({item(fits), item(wraps, 2, 150)}), width);
        const int right = width - margin;

        QCOMPARE(drawn(canvas, u"Receipt #"_s).topLeft.x(), double(margin));
        QCOMPARE(drawn(canvas, u"T3-7"_s).right(), double(right));
        QCOMPARE(drawn(canvas, fits).topLeft.x(), double(nameX));
        QVERIFY(drawn(canvas, fits).right() <= nameX + nameWidth);
        QCOMPARE(drawn(canvas, QString(fitting - 2, u'w')).topLeft.x(), double(nameX));
        QCOMPARE(drawn(canvas, u"zz"_s).topLeft.x(), double(nameX));
        QCOMPARE(drawn(canvas, u"300.00"_s).right(), double(right));
        const auto quantity = drawn(canvas, u"2"_s);
        QCOMPARE(quantity.topLeft.x() + quantity.width / 2, double(quantityCentre));
        QCOMPARE(drawn(canvas, u"QTY"_s).topLeft.x() + drawn(canvas, u"QTY"_s).width / 2,
                 double(quantityCentre));
        // Quantity and amount stand on the first line of a wrapped name.
        QCOMPARE(quantity.topLeft.y(), drawn(canvas, QString(fitting - 2, u'w')).topLeft.y());
        QCOMPARE(drawn(canvas, u"Gross Amount"_s).right(), double(totalsEdge));
        QCOMPARE(drawn(canvas, u"800.00"_s).right(), double(right));
        QCOMPARE(drawn(canvas, u"Items / Units"_s).right(), double(totalsEdge));
        // Rules run from margin to right edge.
        for (const auto &fill : canvas.fills)
            QCOMPARE(fill.rect, QRectF(margin, fill.rect.y(), right - margin + 1, 1));
    }

    // A word wider than the name column is not broken: it runs on past the column.
    void aLongWordRunsPastTheNameColumn() {
        const QString word(40, u'm');
        const RecordingCanvas canvas = laid(layoutReceipt(Json::array({item(u"Big "_s + word)})));
        QCOMPARE(canvas.strings().mid(canvas.strings().indexOf(u"Big"_s), 2), (QStringList{u"Big"_s, word}));
        QVERIFY(drawn(canvas, word).right() > 64 + 354);
    }

    // Quantity and amount are centred on a first line that Arabic script makes taller.
    void aTallFirstLineCentresQuantityAndAmount() {
        const QString urdu = u"\u0686\u0627\u0626\u06d2"_s;
        const RecordingCanvas canvas = laid(layoutReceipt({item(urdu, 3, 50), item(u"Tea"_s, 4, 50)}));
        // Body size 22: a line of 32; the Arabic one steps 0.8 × 44 rounded (35) + 8 = 43, so the
        // others go (43 - 32) / 2 = 5 lower. Its own top is 0.1 × 44 above its y, the amount's top
        // 22 - 17.6 below its y.
        const double nameTop = drawn(canvas, urdu).topLeft.y();
        QCOMPARE(drawn(canvas, u"150.00"_s).topLeft.y(), nameTop + 4.4 + 5 + 22 - 17.6);
        QCOMPARE(drawn(canvas, u"3"_s).topLeft.y(), nameTop + 4.4 + 5 + 22 - 17.6);
        QCOMPARE(drawn(canvas, u"200.00"_s).topLeft.y(), drawn(canvas, u"Tea"_s).topLeft.y());
        // The Tea row follows at 43 + the item gap of 6 (and its "@" row of 32) below.
        QCOMPARE(drawn(canvas, u"Tea"_s).topLeft.y(), nameTop + 4.4 + 43 + 32 + 6 + 22 - 17.6);
    }

    void logoPlacement_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("x");
        QTest::newRow("wider than the page") << 600 << 0;
        QTest::newRow("narrower") << 200 << 188;
    }
    void logoPlacement() {
        QFETCH(int, width);
        QFETCH(int, x);
        ReceiptDocument document = layoutReceipt();
        document.logo = {{"80mm", logo(width, 3, QByteArray(width / 8 * 3, char(0xF0)))}};
        const auto image = ReceiptImage::logoImage(document, u"80mm"_s);
        QVERIFY(image);
        document.settings["show_company_name"] = true;
        document.company = {{"name", "Bistro"}};
        const RecordingCanvas canvas = laid(document, 576, image);
        QCOMPARE(canvas.images.size(), 1);
        QCOMPARE(canvas.images[0].size, QSize(width, 3));
        QCOMPARE(canvas.images[0].topLeft, QPoint(x, 16));
        // The company name follows 3 rows + 10 below the top.
        QCOMPARE(drawn(canvas, u"Bistro"_s).topLeft.y(), 16 + 3 + 10 + 34 - 0.8 * 34);
    }

    // The dots of a logo: rows of width / 8 bytes, the leftmost dot in the top bit, a set bit black.
    void logoDecoding() {
        ReceiptDocument document = layoutReceipt();
        document.logo = {{"58mm", logo(16, 2,
                                       QByteArray::fromHex("8001"
                                                           "4002"))}};
        const auto image = ReceiptImage::logoImage(document, u"58mm"_s);
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(16, 2));
        const auto black = [&](int x, int y) { return image->pixelColor(x, y) == QColor(Qt::black); };
        QVERIFY(black(0, 0) && black(15, 0) && black(1, 1) && black(14, 1));
        QVERIFY(!black(1, 0) && !black(0, 1) && !black(8, 0) && !black(7, 1));
        QVERIFY(!ReceiptImage::logoImage(document, u"80mm"_s));

        // A width between two bytes: each row still takes whole bytes, and the picture is as wide
        // as the logo.
        document.logo = {{"58mm", logo(12, 2,
                                       QByteArray::fromHex("801f"
                                                           "4020"))}};
        const auto narrow = ReceiptImage::logoImage(document, u"58mm"_s);
        QVERIFY(narrow);
        QCOMPARE(narrow->size(), QSize(12, 2));
        const auto dark = [&](int x, int y) { return narrow->pixelColor(x, y) == QColor(Qt::black); };
        QVERIFY(dark(0, 0) && dark(11, 0) && dark(1, 1) && dark(10, 1));
        QVERIFY(!dark(1, 0) && !dark(10, 0) && !dark(0, 1) && !dark(11, 1) && !dark(3, 1));
    }

    void noLogo_data() {
        QTest::addColumn<Json>("logo");
        QTest::newRow("not base64") << Json{{"width", 16}, {"height", 2}, {"data", "@@not base64@@"}};
        QTest::newRow("width 0") << logo(0, 2, "\x80\x01\x80\x01");
        QTest::newRow("height 0") << logo(16, 0, "\x80\x01\x80\x01");
        QTest::newRow("rows missing") << logo(16, 3, "\x80\x01\x80\x01");
        QTest::newRow("wider than any printer") << logo(4096, 1, QByteArray(512, '\xff'));
        QTest::newRow("no data") << Json{{"width", 16}, {"height", 2}};
    }
    // A logo that cannot be read is left out; the rest of the receipt still prints.
    void noLogo() {
        QFETCH(Json, logo);
        ReceiptDocument document = layoutReceipt();
        document.logo = {{"80mm", logo}};
        QVERIFY(!ReceiptImage::logoImage(document, u"80mm"_s));
        const auto page = ReceiptImage(ThermalImage::fontEngine()).render(document, view, u"80mm"_s);
        QVERIFY(page);
        QCOMPARE(page->width, 576);
    }

    void noPictureOnOtherPaper_data() {
        QTest::addColumn<QString>("paper");
        QTest::newRow("a4") << u"a4"_s;
        QTest::newRow("none") << QString();
        QTest::newRow("76mm") << u"76mm"_s;
    }
    void noPictureOnOtherPaper() {
        QFETCH(QString, paper);
        QVERIFY(!ReceiptImage().render(layoutReceipt(Json::array({item(u"Tea"_s)})), view, paper));
        QVERIFY(!KitchenTicketImage().render(ticket({item(u"Tea"_s)}), paper));
    }

    // What the rows read, as the picture has them.
    void receiptRows() {
        Json items = Json::array();
        items.push_back(item(u"Tea"_s, 1, 150));
        Json pizza = item(u"Pizza"_s, 2, 150);
        pizza["modifiers"] = jsonOf(R"([{"name": "Less salt", "price_delta": -20},
                                             {"name": "No onion", "price_delta": 0}])");
        pizza["halves"] = jsonOf(R"([{"name": "Tikka", "modifiers": [{"name": "Olives"}]}])");
        pizza["components"] = jsonOf(R"([{"name": "Dip", "quantity": 0.125, "price_delta": 0,
                                               "halves": [{"name": "Mint", "modifiers": [{"name": "Hot"}]}]}])");
        items.push_back(pizza);
        ReceiptDocument document = layoutReceipt(items);
        document.order["discount_amount"] = 50;
        document.order["is_foc"] = true;
        document.order["discount_label"] = "Staff";
        const QStringList texts = laid(document).strings();
        QVERIFY(texts.contains(u"Walk In Customer"_s));
        QCOMPARE(texts.count(u"@ 150.00"_s), 1); // only for the quantity of 2
        QVERIFY(texts.contains(u"-20.00"_s));
        QVERIFY(texts.contains(u"+ No onion"_s));
        QVERIFY(!texts.contains(u"0.00"_s));
        QVERIFY(texts.contains(u"\u00bd Tikka"_s));
        QVERIFY(texts.contains(u"+ Olives"_s)); // "   + Olives", wrapped, loses its leading blanks
        QVERIFY(texts.contains(u"0.13 x Dip"_s));
        QVERIFY(texts.contains(u"\u00bd Mint"_s));
        QVERIFY(texts.contains(u"FOC"_s));
        QVERIFY(!texts.contains(u"Staff"_s));
        QVERIFY(texts.contains(u"Payment"_s));
        QVERIFY(texts.contains(u"Change"_s));
        QVERIFY(!texts.contains(u"PRE-PAYMENT"_s));

        document.order["status"] = "held";
        document.order["change_amount"] = 0;
        const QStringList held = laid(document).strings();
        QVERIFY(held.contains(u"PRE-PAYMENT"_s));
        for (const auto &absent : {u"Payment"_s, u"Received"_s, u"Change"_s})
            QVERIFY2(!held.contains(absent), qPrintable(absent));
    }

    // The discount reason is a label-only row ending at the totals edge; the totals keep the plain
    // line height.
    void discountReasonUnderTheTotals() {
        ReceiptDocument document = layoutReceipt(Json::array({item(u"Tea"_s)}));
        document.settings["show_discount_reason"] = true;
        document.order["discount_amount"] = 10;
        document.order["discount_reason"] = "Regular guest";
        const RecordingCanvas canvas = laid(document);
        const auto reason = drawn(canvas, u"Regular guest"_s);
        QCOMPARE(reason.right(), 414.0);
        QCOMPARE(reason.topLeft.y() - drawn(canvas, u"Discount"_s).topLeft.y(), 30.0 + 2);
    }

    void ticketDepartmentBetweenBars_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("thickness");
        QTest::newRow("80mm") << 576 << 12 << 4;
        QTest::newRow("58mm") << 384 << 8 << 3;
    }
    void ticketDepartmentBetweenBars() {
        QFETCH(int, width);
        QFETCH(int, margin);
        QFETCH(int, thickness);
        KitchenTicketDocument document = ticket({item(u"Tikka"_s), item(u"Kebab"_s)});
        document.department = u"grill"_s;
        const RecordingCanvas canvas = laid(document, width);
        const auto heading = drawn(canvas, u"GRILL"_s);
        QCOMPARE(canvas.fills[0].rect.height(), double(thickness));
        QCOMPARE(canvas.fills[0].rect.x(), double(margin));
        QCOMPARE(canvas.fills[0].rect.width(), double(width - 2 * margin + 1));
        QCOMPARE(canvas.fills[1].rect.height(), double(thickness));
        QVERIFY(canvas.fills[0].rect.bottom() < heading.topLeft.y());
        QVERIFY(canvas.fills[1].rect.top() > heading.topLeft.y());
        QCOMPARE(heading.topLeft.x() + heading.width / 2, double(width / 2));
        for (const QString &text : canvas.strings())
            QVERIFY2(!text.startsWith(u"\u2014"_s), qPrintable(text));
    }

    // A cancellation reads white on a black band from margin to margin.
    void ticketCancellationBand_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QRectF>("band"); // x, width and height; y is where the band starts
        QTest::addColumn<double>("labelOffset");
        // 80mm: body 22, a line of 32, padding 8; the label 4 + 22 - 17.6 below the band's top.
        QTest::newRow("80mm") << 576 << QRectF(12, 0, 553, 32 + 8 + 1) << 4 + 22 - 17.6;
        // 58mm: body 15, a line of 20 + 1, padding 5; the label 3 + 15 - 12 below.
        QTest::newRow("58mm") << 384 << QRectF(8, 0, 369, 21 + 5 + 1) << 3 + 15 - 12.0;
    }
    void ticketCancellationBand() {
        QFETCH(int, width);
        QFETCH(QRectF, band);
        QFETCH(double, labelOffset);
        KitchenTicketDocument document = ticket({item(u"Tikka"_s)});
        document.kind = u"cancellation"_s;
        const RecordingCanvas canvas = laid(document, width);
        const auto label = drawn(canvas, u"CANCELLED"_s);
        QCOMPARE(label.colour, QColor(Qt::white));
        QVERIFY(label.bold);
        QCOMPARE(label.topLeft.x() + label.width / 2, double(width / 2));
        QVERIFY(!canvas.fills.isEmpty());
        const QRectF drawnBand = canvas.fills[0].rect;
        QCOMPARE(drawnBand, QRectF(band.x(), drawnBand.y(), band.width(), band.height()));
        QCOMPARE(canvas.fills[0].colour, QColor(Qt::black));
        QCOMPARE(label.topLeft.y(), drawnBand.y() + labelOffset);
    }

    // A combined ticket heads each run of a department once; lines without one at the start have
    // no heading.
    void ticketDepartmentHeadings() {
        const auto line = [](const char *name, const char *department) {
            Json out = item(QString::fromLatin1(name));
            if (department) out["department"] = department;
            return out;
        };
        const QStringList texts = laid(ticket({line("Water", nullptr), line("Tikka", "grill"),
                                               line("Kebab", "grill"), line("Chai", "bar")}))
                                      .strings();
        QCOMPARE(texts.filter(u"\u2014"_s), (QStringList{u"\u2014 GRILL \u2014"_s, u"\u2014 BAR \u2014"_s}));
        QVERIFY(texts.indexOf(u"1 \u00d7 WATER"_s) < texts.indexOf(u"\u2014 GRILL \u2014"_s));
    }

    void ticketRows() {
        Json chai = item(u"Chai"_s, 1.5);
        chai["variant_name"] = "Regular";
        chai["modifiers"] = jsonOf(R"([{"group": "Sauce", "options": ["Mint", "Garlic"]},
                                            {"group": "", "options": ["Mint", "Garlic"]}])");
        chai["halves"] = jsonOf(R"(["", "Tikka"])");
        chai["half_modifiers"] = jsonOf(R"([[{"group": "A", "options": ["x"]}],
                                                 [{"group": "B", "options": ["y"]}]])");
        chai["components"] = jsonOf(R"([{"name": "Rusk", "quantity": 2, "variant_name": "Small"}])");
        chai["notes"] = "No sugar";
        KitchenTicketDocument document = ticket({chai});
        document.header["order_no"] = "";
        document.sequence = 2;
        const RecordingCanvas canvas = laid(document);
        const QStringList texts = canvas.strings();
        QVERIFY(texts.contains(u"1.5 \u00d7 CHAI"_s));
        QVERIFY(texts.contains(u"Held"_s));
        QVERIFY(texts.contains(u"#2"_s));
        QVERIFY(texts.contains(u"Sauce: Mint, Garlic"_s));
        QVERIFY(texts.contains(u"+ Mint, Garlic"_s));
        // The second half's modifiers are those at its own position, counting the empty first.
        QVERIFY(texts.contains(u"B: y"_s));
        QVERIFY(!texts.contains(u"A: x"_s));
        // Under-line rows step in by 14 a level.
        QCOMPARE(drawn(canvas, u"Regular"_s).topLeft.x(), 12.0 + 14);
        QCOMPARE(drawn(canvas, u"\u00bd Tikka"_s).topLeft.x(), 12.0 + 14);
        QVERIFY(drawn(canvas, u"\u00bd Tikka"_s).bold);
        QCOMPARE(drawn(canvas, u"B: y"_s).topLeft.x(), 12.0 + 28);
        QCOMPARE(drawn(canvas, u"\u2022 2 \u00d7 Rusk (Small)"_s).topLeft.x(), 12.0 + 14);
        QVERIFY(drawn(canvas, u"** No sugar"_s).bold);

        document.sequence = 1;
        QVERIFY(!laid(document).strings().contains(u"Ticket"_s));
    }

    void ticketStaffMealAndTable() {
        KitchenTicketDocument document = ticket({item(u"Tea"_s)});
        document.header["staff_meal"] = "Ali";
        document.header["table_number"] = 7;
        const RecordingCanvas canvas = laid(document);
        QVERIFY(canvas.strings().contains(u"*** STAFF MEAL ***"_s));
        QCOMPARE(drawn(canvas, u"Ali"_s).right(), 564.0);
        QCOMPARE(drawn(canvas, u"TABLE"_s).size, 30);
        QCOMPARE(drawn(canvas, u"7"_s).right(), 564.0);
    }
};

QTEST_MAIN(TestRasterLayout)
#include "tst_raster_layout.moc"
