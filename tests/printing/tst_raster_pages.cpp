// Whole pictures drawn in the shipped fonts, held dot for dot against PBM pages in golden/. Each
// page is also written as a PNG beside the screens' screenshots (TAVRILO_SCREENSHOT_DIR) to be
// looked at. A change of layout or fonts changes the pages on purpose: write them again with
//   TAVRILO_WRITE_GOLDEN=tests/printing/golden build/test/tests/printing_tests printing/raster_pages
// and look at the PNGs before committing them.

#include "features/printing/kitchen_ticket_image.h"
#include "features/printing/kitchen_ticket_renderer.h"
#include "features/printing/receipt_image.h"
#include "features/printing/receipt_renderer.h"
#include "support/json_of.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTest>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

// Builds sample receipts and kitchen tickets with fixed data, renders them to one-bit pages and
// compares the result byte by byte with stored pages. The test rows pass a fixture and a paper
// name to a renderer; the resulting page is saved as a picture, checked for size and handed to the
// comparison, which returns either nothing or a message saying what differs. Setting the write
// variable turns that comparison into a write, so such a run checks no dots. Two further tests
// need no stored pages: one draws the same receipt twice, the other follows a tall picture into
// the printer's byte stream.
Q_DECLARE_METATYPE(std::optional<RasterBitmap>)

namespace {

// A PBM page ("P4"): the header, then the rows exactly as the printer takes them.
QByteArray pbm(const RasterBitmap &page) {
    // P4 packs eight dots to a byte, leftmost dot in the top bit, a set bit black, and starts each
    // row on a new byte. Both paper widths, 576 and 384, divide by 8, so the page's bytes follow
    // the header unchanged.
    return "P4\n" + QByteArray::number(page.width) + ' ' + QByteArray::number(page.height) + '\n' +
           page.bytes;
}

QImage pictureOf(const RasterBitmap &page) {
    QImage image(page.width, page.height, QImage::Format_Mono);
    // A set bit is a printed dot, so index 1 has to be black; swapped entries would give a
    // negative.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Copied row by row because QImage aligns its scan lines to four bytes, while the page's rows
    // adjoin at width / 8 bytes each.
    for (int row = 0; row < page.height; ++row)
        std::memcpy(image.scanLine(row), page.bytes.constData() + qsizetype(row) * (page.width / 8),
                    page.width / 8);
    return image;
}

QString screenshotDir() {
    QString dir = qEnvironmentVariable("TAVRILO_SCREENSHOT_DIR");
    // An unset and an empty variable are treated alike: both fall back to the temporary folder.
    if (dir.isEmpty()) dir = QDir::tempPath() + u"/tavrilo-screenshots"_s;
    QDir().mkpath(dir);
    return dir;
}

// None when the page matches ":/golden/<name>.pbm"; else what differs. With TAVRILO_WRITE_GOLDEN
// set, writes the page there instead.
std::optional<QString> mismatch(const QString &name, const RasterBitmap &page) {
    const QByteArray actual = pbm(page);
    if (const QString folder = qEnvironmentVariable("TAVRILO_WRITE_GOLDEN"); !folder.isEmpty()) {
        // QSaveFile replaces the target only on commit, so a write that fails halfway leaves the
        // earlier page as it was. The folder itself must already exist.
        QSaveFile file(QDir(folder).filePath(name + u".pbm"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(actual) != actual.size() || !file.commit())
            return u"could not write "_s + file.fileName();
        return std::nullopt;
    }
    // Read from the Qt resources, not from the folder written above: a rewritten page counts only
    // once the resources have been built again.
    QFile file(u":/golden/"_s + name + u".pbm"_s);
    if (!file.open(QIODevice::ReadOnly))
        return u"no page "_s + name + u".pbm; write it with TAVRILO_WRITE_GOLDEN"_s;
    const QByteArray expected = file.readAll();
    if (expected == actual) return std::nullopt;
    // The search starts at 3 to skip "P4\n" and finds the end of the size line. For "P4\n576
    // 600\n" that newline is at 10, so the header is 11 bytes long.
    const QByteArray header = expected.left(expected.indexOf('\n', 3) + 1);
    // Sizes must agree before rows are compared, since the offsets below use this page's width.
    // The closing newline is compared too, so a height of 60 does not pass as the start of 600.
    if (header != actual.left(header.size()))
        return name + u".pbm is "_s + QString::fromLatin1(header.simplified()) + u", the page "_s +
               QString::fromLatin1(actual.left(actual.indexOf('\n', 3)).simplified());
    const qsizetype rowBytes = page.width / 8;
    int rows = 0;
    int first = -1;
    for (int row = 0; row < page.height; ++row)
        if (expected.mid(header.size() + row * rowBytes, rowBytes) !=
            page.bytes.mid(row * rowBytes, rowBytes)) {
            // A row counts once however many of its dots differ. Should the stored file differ
            // only by bytes after the last row, the message reads 0 rows, the first row -1.
            ++rows;
            if (first < 0) first = row;
        }
    return name + u".pbm differs in "_s + QString::number(rows) + u" rows, the first row "_s +
           QString::number(first);
}

// A dine-in sale with every section: a logo, the header lines, a half-and-half item, a deal, an
// item named in Urdu, a discount with its reason, taxes and the foot.
ReceiptDocument fullSale() {
    ReceiptDocument receipt;
    receipt.company = {{"name", "Demo Bistro"}};
    receipt.branch = jsonOf(R"({"name": "Main Street", "address": "Plot 14, Main Street, Gulberg III, Lahore",
        "phone": "042-111-222-333", "ntn": "1234567-8"})");
    receipt.settings = jsonOf(R"({"render": "image", "show_company_name": true, "show_branch_name": true,
        "show_address": true, "show_phone": true, "show_tax_numbers": true, "show_customer": true,
        "show_order_type": true, "show_cashier": true, "show_item_notes": true, "show_discount_reason": true,
        "show_tax_breakdown": true, "show_fiscal_qr": true, "timings_text": "Open 12 PM \u2013 2 AM",
        "footer": "Thank you! \u0634\u06a9\u0631\u06cc\u06c1"})");
    // 64 × 16 dots: a frame with a cross.
    QByteArray dots;
    // 16 rows of 8 bytes make the 128 bytes that a 64 × 16 logo takes. Rows 0 and 15 are solid;
    // the others have their outermost dots set.
    for (int row = 0; row < 16; ++row)
        for (int byte = 0; byte < 8; ++byte) {
            unsigned char b = row == 0 || row == 15 ? 0xFF : 0;
            if (byte == 0) b |= 0x80;
            if (byte == 7) b |= 0x01;
            // One diagonal dot a row, moving right every second row: rows 4 and 5 pick byte 2 and
            // shift by 4, which is x = 20; rows 6 and 7 pick byte 3 and shift by 6, x = 30.
            if (byte == row / 2) b |= 0x80 >> (row % 8 / 2 * 2);
            dots.append(char(b));
        }
    // Logos are looked up by paper name, so both papers need an entry for the logo to appear on
    // both pages.
    receipt.logo = {{"80mm", {{"width", 64}, {"height", 16}, {"data", dots.toBase64().toStdString()}}},
                    {"58mm", {{"width", 64}, {"height", 16}, {"data", dots.toBase64().toStdString()}}}};
    // The amounts add up: 1800 + 300 + 2450 = 4550, less 455 is 4095, plus 16% tax of 655.2 is
    // 4750.2. Change one and the rest must follow, saleView included.
    receipt.order = jsonOf(R"({"order_no": "T3-000123", "status": "completed", "type_label": "Dine In",
        "table_number": 12, "customer": {"name": "Ayesha Khan", "phone": "0300-1234567"}, "cashier": "Cara",
        "items": [
          {"name": "Half & Half Pizza with extra crispy crust", "variant_name": "Large", "quantity": 1,
           "unit_price": 1800, "line_subtotal": 1800, "notes": "Well done",
           "halves": [{"name": "Tikka", "modifiers": [{"name": "Extra cheese"}]}, {"name": "Fajita"}],
           "modifiers": [{"name": "Garlic dip", "price_delta": 120}, {"name": "Less salt", "price_delta": -20}]},
          {"name": "\u0686\u0627\u0626\u06d2 \u06a9\u06cc \u067e\u06cc\u0627\u0644\u06cc", "quantity": 2,
           "unit_price": 150, "line_subtotal": 300},
          {"name": "Family Deal", "quantity": 1, "unit_price": 2450, "line_subtotal": 2450,
           "components": [{"name": "Zinger Burger", "quantity": 2, "variant_name": "Spicy", "price_delta": 0},
                          {"name": "Fries", "quantity": 0.125, "price_delta": 50}]}],
        "items_total": 4550, "discount_amount": 455, "discount_label": "Staff 10%",
        "discount_reason": "A regular \u2014 approved by Sana",
        "tax_breakdown": [{"name": "GST", "rate": 16, "amount": 655.2}],
        "total": 4750.2, "change_amount": 249.8, "fiscal_invoice_no": "FBR-1234-5678"})");
    return receipt;
}

// Belongs to fullSale(): units are 1 + 2 + 1 = 4, the deal's components not counted, and 5000
// received less 4750.2 leaves the 249.8 change. Date and time are fixed, so the page does not
// depend on the day it is drawn.
const ReceiptRenderer::ViewData saleView{.date = u"2024-03-05"_s,
                                         .time = u"02:07 PM"_s,
                                         .units = u"4"_s,
                                         .received = 5000,
                                         .paymentLabel = u"Cash"_s};

// A takeaway bill before it is paid.
ReceiptDocument heldBill() {
    ReceiptDocument receipt;
    receipt.company = {{"name", "Demo Bistro"}};
    receipt.settings = jsonOf(R"({"render": "image", "show_company_name": true, "show_order_type": true,
        "footer": "Pay at the counter"})");
    // The held status is what makes this a bill before payment; the order carries no change,
    // discount or tax, so the total equals 900 + 160 = 1060.
    receipt.order = jsonOf(R"({"order_no": "", "status": "held", "type_label": "Takeaway",
        "items": [{"name": "Daal", "quantity": 2, "unit_price": 450, "line_subtotal": 900},
                  {"name": "Naan", "quantity": 4, "unit_price": 40, "line_subtotal": 160}],
        "items_total": 1060, "total": 1060})");
    return receipt;
}

// Returned by value, so the keys each ticket adds to its header stay out of the other's.
Json gulbergTicketHeader() {
    return jsonOf(R"({"branch": "Gulberg", "order_no": "T3-000123", "type": "Dine In", "table_number": "12",
        "customer": "Ayesha Khan", "date": "2024-03-05", "time": "02:07 PM", "cashier": "Cara",
        "terminal": "Front till"})");
}

// A cancelled line with an Urdu note, for the grill.
KitchenTicketDocument urduNoteCancellation() {
    KitchenTicketDocument ticket;
    ticket.kind = u"cancellation"_s;
    // A department on the ticket itself is drawn as one heading between bars, in place of headings
    // among the lines.
    ticket.department = u"grill"_s;
    // The ticket number is printed for a second ticket; a sequence of 1 would leave that row out.
    ticket.sequence = 2;
    ticket.header = gulbergTicketHeader();
    ticket.header["notes"] = "\u062c\u0644\u062f\u06cc \u06a9\u0631\u06cc\u06ba";
    ticket.lines = {jsonOf(R"({"name": "Chicken Tikka", "quantity": 2, "department": "grill",
        "modifiers": [{"group": "Sauce", "options": ["Mint", "Garlic"]}], "notes": "No chilli"})")};
    return ticket;
}

// A staff meal for the whole kitchen, its lines under their departments.
KitchenTicketDocument staffMeal() {
    KitchenTicketDocument ticket;
    ticket.header = gulbergTicketHeader();
    ticket.header["staff_meal"] = "Bilal (rider)";
    ticket.header["wanted_at"] = "2:30 PM";
    // The ticket has no department of its own, so the lines' order decides the headings: the two
    // oven lines share one and the bar line starts another. half_modifiers pairs with halves by
    // position: Olives go with Tikka, and the empty list belongs to Veg.
    ticket.lines = {
        jsonOf(R"({"name": "Half pizza", "quantity": 1, "department": "oven", "variant_name": "Medium",
            "halves": ["Tikka", "Veg"], "half_modifiers": [[{"group": "", "options": ["Olives"]}], []]})"),
        jsonOf(R"({"name": "Deal", "quantity": 1.5, "department": "oven",
            "components": [{"name": "Fries", "quantity": 1, "variant_name": "Large"}]})"),
        jsonOf(R"({"name": "Chai", "quantity": 2, "department": "bar"})")};
    return ticket;
}

} // namespace

class TestRasterPages : public QObject {
    Q_OBJECT
private slots:
    void pages_data() {
        // The column holds an optional so that a render giving no page reaches pages() as an empty
        // value and fails there under its row's name.
        QTest::addColumn<std::optional<RasterBitmap>>("page");
        const ReceiptImage receipts;
        const KitchenTicketImage tickets;
        const ReceiptRenderer::ViewData heldView{.date = u"2024-03-05"_s,
                                                 .time = u"07:00 PM"_s,
                                                 .units = u"6"_s,
                                                 .received = 0,
                                                 .paymentLabel = {}};
        // The row's name is also the file name of the stored page and of the PNG, so renaming a
        // row means renaming its stored page.
        QTest::newRow("raster-receipt-full-80mm") << receipts.render(fullSale(), saleView, u"80mm"_s);
        QTest::newRow("raster-receipt-full-58mm") << receipts.render(fullSale(), saleView, u"58mm"_s);
        QTest::newRow("raster-receipt-held-58mm") << receipts.render(heldBill(), heldView, u"58mm"_s);
        QTest::newRow("raster-kitchen-cancellation-80mm")
            << tickets.render(urduNoteCancellation(), u"80mm"_s);
        QTest::newRow("raster-kitchen-staff-meal-58mm") << tickets.render(staffMeal(), u"58mm"_s);
    }
    void pages() {
        QFETCH(std::optional<RasterBitmap>, page);
        QVERIFY(page);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // Saved before the comparison, so a page that fails it can still be looked at.
        QVERIFY(pictureOf(*page).save(QDir(screenshotDir()).filePath(name + u".png"_s)));
        // Rows must adjoin without padding, as the comparison cuts them at width / 8: a page of
        // 576 × 600 has 72 × 600 = 43200 bytes.
        QCOMPARE(page->bytes.size(), qsizetype(page->width / 8) * page->height);
        if (const auto differs = mismatch(name, *page)) QFAIL(qPrintable(*differs));
    }

    // Drawn twice, a page comes out the same: nothing of one drawing is left for the next.
    void aPageDrawsTheSameEveryTime() {
        // One renderer draws both pages on purpose: with a new one for each, state kept inside it
        // would go unnoticed.
        const ReceiptImage receipts;
        const auto first = receipts.render(fullSale(), saleView, u"80mm"_s);
        const auto second = receipts.render(fullSale(), saleView, u"80mm"_s);
        QVERIFY(first && second);
        QCOMPARE(second->bytes, first->bytes);
    }

    // A picture of 576 × 600 goes to the printer in bands of 256, 256 and 88 rows, and only the cut
    // follows it.
    void aTallPictureGoesOutInBands() {
        // The callback must return the height even when it gets no canvas to draw on. Only the
        // bottom row, 599, is black, which shows below whether the last band ends where the
        // picture does.
        const auto page = ThermalImage().paint(576, [](ThermalCanvas *canvas, int width, double) {
            if (canvas) canvas->fill(QRectF(0, 599, width, 1), Qt::black);
            return 600;
        });
        QVERIFY(page);
        const QByteArray bytes =
            KitchenTicketRenderer::escPos(urduNoteCancellation(), 48, true, page).bytes();
        // Each full band is an 8-byte command header and 256 rows of 576 / 8 = 72 bytes, 18440
        // bytes in all; the next header must start right there.
        const qsizetype band = 8 + 72 * 256;
        QCOMPARE(bytes.left(2), QByteArray("\x1b\x40"));
        // Built from hex because the command contains a zero byte, which would end a plain string
        // literal.
        const qsizetype start = bytes.indexOf(QByteArray::fromHex("1D763000"));
        // The last four bytes are two little-endian numbers: 48 00 is 72 bytes a row, 00 01 is 256
        // rows. In the third header 58 00 gives the remaining 88.
        QCOMPARE(bytes.mid(start, 8).toHex(' '), QByteArray("1d 76 30 00 48 00 00 01"));
        QCOMPARE(bytes.mid(start + band, 8).toHex(' '), QByteArray("1d 76 30 00 48 00 00 01"));
        QCOMPARE(bytes.mid(start + 2 * band, 8).toHex(' '), QByteArray("1d 76 30 00 48 00 58 00"));
        const QByteArray last = bytes.mid(start + 2 * band + 8, 72 * 88);
        // The third band starts at row 512, so row 599 is its row 87, the last: 72 full bytes
        // after 87 blank rows.
        QCOMPARE(last.right(72), QByteArray(72, char(0xFF)));
        QCOMPARE(last.left(72 * 87), QByteArray(72 * 87, '\0'));
        // Taken to the end of the stream, so ticket text sent after the picture would fail here as
        // well as a missing cut.
        QCOMPARE(bytes.mid(start + 2 * band + 8 + 72 * 88), EscPos(48).finish(true).bytes());
    }
};

QTEST_MAIN(TestRasterPages)
#include "tst_raster_pages.moc"
