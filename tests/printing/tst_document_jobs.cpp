/*
 * Runs the print service against a scripted transport and a fake service, and compares the bytes
 * that reach a printer with what the renderers give for the same document. A test sets up printers
 * in a PrintingTill, waits for one print task with awaitTask(), then reads the outcome, the jobs
 * sent and the requests made. That shows which printer was picked, which of its settings reached
 * the renderer, and whether the service was asked. The document helpers build an equal document on
 * each call, so the expected bytes can be rendered apart from the printed ones.
 */
#include "support/metatypes.h"
// The print service's jobs whose bytes the till renders itself: the receipt of a sale it holds,
// its kitchen tickets and a drawer's slip (with the service's own slip first).

#include "features/printing/kitchen_ticket_image.h"
#include "features/printing/kitchen_ticket_renderer.h"
#include "features/printing/print_service.h"
#include "features/printing/receipt_image.h"
#include "features/printing/shift_slip_renderer.h"
#include "support/fake_service_till.h"
#include "support/printing_till.h"
#include "support/recording_transport.h"

#include <QTest>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

// Makes a printer that is not the default. Copies, cutting and the drawer stay at the type's own
// defaults, which tests change on the returned value where they matter. serverId is the id by
// which kitchen tickets look for their printer.
LocalPrinter printer(const QString &id, PrinterRole role, const QString &paper,
                     std::optional<std::int64_t> serverId = {}) {
    return {.id = id,
            .name = id,
            .role = role,
            .paper = paper,
            .host = u"10.0.0.7"_s,
            .isDefault = false,
            .serverPrinterId = serverId};
}

using Printing = PrintingTill;

// Asks for a picture; the text tests overwrite settings["render"]. The order number T3-9 doubles
// as a marker, being findable in the bytes only when the receipt is printed as text.
ReceiptDocument receipt() {
    ReceiptDocument document;
    document.settings = {{"render", "image"}, {"footer", "Thank you!"}};
    document.order = {{"order_no", "T3-9"}, {"total", 100}, {"completed_at", "2024-03-05T09:07:00Z"}};
    return document;
}

// Pairs a one-line ticket with the service's id for the printer it wants; no id leaves the choice
// to the print service.
KitchenSlip ticket(const char *name, std::optional<std::int64_t> printerId, bool asImage = false) {
    KitchenTicketDocument document;
    document.lines = {Json{{"name", name}, {"quantity", 1}}};
    document.asImage = asImage;
    return {document, printerId};
}

ShiftSlipDocument slip() {
    return ShiftSlipDocument::fromDeclaration({{"opening_float", 5000}, {"counted_cash", 5000}},
                                              {.company = u"Demo Bistro Ltd"_s});
}

} // namespace

class TestDocumentJobs : public QObject {
    Q_OBJECT
private slots:
    // A receipt asking to print as a picture prints as one on the receipt printer's paper, with its
    // switches and copies: the picture, then the drawer kick and the end of the printout.
    void aReceiptPrintsAsAPictureOnTheReceiptPrinter() {
        LocalPrinter counter = printer(u"counter"_s, PrinterRole::receipt, u"58mm"_s);
        counter.copies = 2;
        counter.cutPaper = false;
        counter.openDrawer = true;
        // The kitchen printer comes first in the list, so the receipt reaches the counter by role
        // and not by position.
        Printing printing({printer(u"grill"_s, PrinterRole::kitchen, u"80mm"_s), counter});
        const PrintOutcome outcome =
            awaitTask(printing.service->printDocument(receipt(), ReceiptCopy::first));
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.sentence(), u"Printed on counter."_s);
        // Two copies are one job sent with a count of 2, not two jobs.
        QCOMPARE(printing.sent(), QStringList{u"counter x2"_s});
        // Built on the till's own clock, so that the expected receipt and the printed one read the
        // same time.
        const ReceiptRenderer renderer(*printing.till.clock);
        const auto picture = ReceiptImage().render(receipt(), renderer.viewData(receipt()), u"58mm"_s);
        QVERIFY(picture);
        QCOMPARE(picture->width, 384);
        // 32 columns go with 58mm paper; false and true repeat the counter's cutPaper and
        // openDrawer settings from above.
        const QByteArray expected = renderer.escPos(receipt(), 32, false, true, picture, u"58mm"_s).bytes();
        QCOMPARE(printing.script->jobs.first().bytes, expected);
        // The raster image command carries its width in bytes: 0x30 is 48, and 48 × 8 gives the
        // 384 dots checked above.
        QVERIFY(expected.contains(QByteArray::fromHex("1D76300030")));
        QVERIFY(!expected.contains("T3-9"));
        // The drawer kick is followed by a four-line feed and no cut, because cutPaper is off.
        // fromHex() skips the space in the text.
        QVERIFY(expected.endsWith(QByteArray::fromHex("1B700019FA 1B6404")));
        QCOMPARE(printing.till.service.requests().size(), 0);
    }

    // No picture on a paper without one: the receipt prints as text, and so does one that does not
    // ask for a picture.
    void aReceiptPrintsAsText_data() {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("render");
        // This receipt still asks for a picture; the paper alone turns it into text.
        QTest::newRow("a4") << u"a4"_s << u"image"_s;
        QTest::newRow("text asked") << u"80mm"_s << u"text"_s;
    }
    void aReceiptPrintsAsText() {
        QFETCH(QString, paper);
        QFETCH(QString, render);
        ReceiptDocument document = receipt();
        document.settings["render"] = render.toStdString();
        Printing printing({printer(u"counter"_s, PrinterRole::receipt, paper)});
        QVERIFY(awaitTask(printing.service->printDocument(document, ReceiptCopy::first)).ok);
        // Rendered without a picture, with cutting on and the drawer off, which are the settings a
        // printer() has when nothing changes them.
        const QByteArray expected =
            ReceiptRenderer(*printing.till.clock)
                .escPos(document, EscPos::columnsFor(paper), true, false, std::nullopt, paper)
                .bytes();
        QCOMPARE(printing.script->jobs.first().bytes, expected);
        QVERIFY(expected.contains("T3-9\n"));
        // Just the start of the raster command is searched for, so a picture of any width would be
        // caught.
        QVERIFY(!expected.contains(QByteArray::fromHex("1D7630")));
    }

    // Only a sale's first receipt kicks the drawer of a printer that opens it, as a picture or as
    // text; a copy printed again is the same receipt without the kick.
    void onlyTheFirstReceiptKicksTheDrawer_data() {
        QTest::addColumn<QString>("render");
        QTest::addColumn<bool>("first");
        QTest::newRow("picture, first") << u"image"_s << true;
        QTest::newRow("picture, again") << u"image"_s << false;
        QTest::newRow("text, first") << u"text"_s << true;
        QTest::newRow("text, again") << u"text"_s << false;
    }
    void onlyTheFirstReceiptKicksTheDrawer() {
        QFETCH(QString, render);
        QFETCH(bool, first);
        ReceiptDocument document = receipt();
        document.settings["render"] = render.toStdString();
        LocalPrinter counter = printer(u"counter"_s, PrinterRole::receipt, u"80mm"_s);
        counter.openDrawer = true;
        // Both tills in the reprint rows start at this same moment, so a time on the receipt
        // cannot make their bytes differ.
        const UtcTime at = UtcTime::fromMilliseconds(1'700'000'000'000);
        Printing printing({counter}, at);
        QVERIFY(awaitTask(printing.service->printDocument(document,
                                                          first ? ReceiptCopy::first : ReceiptCopy::again))
                    .ok);
        const QByteArray kick = QByteArray::fromHex("1B700019FA");
        const QByteArray printed = printing.script->jobs.first().bytes;
        // Counting, instead of just looking for the kick, also catches a first receipt that opens
        // the drawer twice.
        QCOMPARE(printed.count(kick), first ? 1 : 0);
        // Nothing else differs.
        QByteArray withoutKick = printed;
        withoutKick.replace(kick, QByteArray());
        // For a reprint, a second till prints the first receipt. With the kick removed from both,
        // the bytes must be identical.
        if (!first) {
            Printing firstTime({counter}, at);
            QVERIFY(awaitTask(firstTime.service->printDocument(document, ReceiptCopy::first)).ok);
            QByteArray firstWithoutKick = firstTime.script->jobs.first().bytes;
            firstWithoutKick.replace(kick, QByteArray());
            QCOMPARE(withoutKick, firstWithoutKick);
        }
    }

    void aReceiptWithoutAReceiptPrinter() {
        Printing printing({printer(u"grill"_s, PrinterRole::kitchen, u"80mm"_s)});
        QCOMPARE(awaitTask(printing.service->printDocument(receipt(), ReceiptCopy::first)),
                 PrintService::noReceiptPrinter());
        // The lack of a receipt printer is settled before anything is made for sending, and the
        // kitchen printer is not used in its place.
        QVERIFY(printing.script->made.isEmpty());
    }

    void aReceiptThePrinterRefuses() {
        Printing printing({printer(u"counter"_s, PrinterRole::receipt, u"80mm"_s)});
        printing.script->sendFailures.insert(u"counter"_s, PrintFailure(PrinterStatus::paperOut));
        const PrintOutcome outcome =
            awaitTask(printing.service->printDocument(receipt(), ReceiptCopy::first));
        QVERIFY(!outcome.ok);
        // A failed outcome still names the printer that was tried, and the status is the one the
        // transport threw.
        QCOMPARE(outcome.printer->id, u"counter"_s);
        QCOMPARE(int(outcome.status), int(PrinterStatus::paperOut));
    }

    // Each slip finds its printer by service id, else the default, else the first; a slip that
    // fails leaves the others printing.
    void kitchenTicketsEachFindTheirPrinter() {
        LocalPrinter grill = printer(u"grill"_s, PrinterRole::kitchen, u"80mm"_s, 3);
        LocalPrinter bar = printer(u"bar"_s, PrinterRole::kitchen, u"58mm"_s, 4);
        bar.isDefault = true;
        bar.cutPaper = false;
        bar.copies = 3;
        LocalPrinter pastry = printer(u"pastry"_s, PrinterRole::kitchen, u"a4"_s, 5);
        // The counter shares service id 3 with the grill and stands before it, so the role has to
        // narrow the choice before the id is matched.
        Printing printing({printer(u"counter"_s, PrinterRole::receipt, u"80mm"_s, 3), grill, bar, pastry});
        printing.script->sendFailures.insert(u"pastry"_s, PrintFailure(PrinterStatus::coverOpen));
        // Id 3 finds the grill, 99 matches nothing and goes to the default bar, 5 finds the pastry
        // printer, whose failure is scripted, and the ticket with no id goes to the bar.
        const QList<KitchenSlip> slips{ticket("Zinger", 3), ticket("Mint Margarita", 99), ticket("Cake", 5),
                                       ticket("Tea", std::nullopt, true)};
        // Outcomes come back in the order of the slips, the failed one keeping its place, so the
        // third sentence below is the cover message.
        const QList<PrintOutcome> outcomes = awaitTask(printing.service->printKitchenTickets(slips));
        QCOMPARE(outcomes.size(), 4);
        QStringList sentences;
        for (const auto &outcome : outcomes)
            sentences.append(outcome.sentence());
        QCOMPARE(sentences,
                 (QStringList{u"Printed on grill."_s, u"Printed on bar."_s,
                              PrinterStatus(PrinterStatus::coverOpen).message(), u"Printed on bar."_s}));
        // The failed send is not listed, which makes jobs[2] below the fourth slip and not the
        // third.
        QCOMPARE(printing.sent(), (QStringList{u"grill x1"_s, u"bar x3"_s, u"bar x3"_s}));
        QCOMPARE(printing.script->jobs[0].bytes,
                 KitchenTicketRenderer::escPos(slips[0].document, 48, true).bytes());
        // 32 columns and no cut come from the bar's paper and its cutPaper setting; the grill's
        // ticket above has 48 columns and a cut.
        QCOMPARE(printing.script->jobs[1].bytes,
                 KitchenTicketRenderer::escPos(slips[1].document, 32, false).bytes());
        // A ticket asking for a picture prints as one on the printer's paper, and never opens the
        // drawer.
        const auto picture = KitchenTicketImage().render(slips[3].document, u"58mm"_s);
        QVERIFY(picture);
        QCOMPARE(printing.script->jobs[2].bytes,
                 KitchenTicketRenderer::escPos(slips[3].document, 32, false, picture).bytes());
        QVERIFY(printing.script->jobs[2].bytes.contains(QByteArray::fromHex("1D76300030")));
        QVERIFY(!printing.script->jobs[2].bytes.contains(QByteArray::fromHex("1B70")));
    }

    void kitchenTicketsWithoutAKitchenPrinter() {
        // The receipt printer carries the very id the first ticket asks for, and still must not be
        // given a kitchen ticket.
        Printing printing({printer(u"counter"_s, PrinterRole::receipt, u"80mm"_s, 3)});
        const QList<PrintOutcome> outcomes =
            awaitTask(printing.service->printKitchenTickets({ticket("Zinger", 3), ticket("Tea", {})}));
        QCOMPARE(outcomes,
                 (QList<PrintOutcome>{PrintService::noKitchenPrinter(), PrintService::noKitchenPrinter()}));
        QVERIFY(printing.script->made.isEmpty());
        // An empty list of slips gives an empty list of outcomes, not a complaint about the
        // missing kitchen printer.
        QVERIFY(awaitTask(printing.service->printKitchenTickets({})).isEmpty());
    }

    void aDrawerTheServiceKnowsPrintsTheServicesSlip() {
        LocalPrinter counter = printer(u"counter"_s, PrinterRole::receipt, u"58mm"_s);
        // Two copies are set on the printer, yet the slip is sent once; the copies setting does
        // not apply to drawer slips.
        counter.copies = 2;
        Printing printing({counter});
        printing.till.service.on("GET", u"shifts/41/print"_s)
            .reply(200, {{"data", {{"escpos", base64("service slip").toStdString()}}}});
        const PrintOutcome outcome = awaitTask(printing.service->printShift(slip(), 41));
        QVERIFY(outcome.ok);
        // The service lays out the slip itself, so it is told the printer's paper and whether to
        // cut.
        QCOMPARE(printing.till.service.last().query.toString(), u"paper=58mm&cut=1"_s);
        QCOMPARE(printing.sent(), QStringList{u"counter x1"_s});
        // The decoded bytes go out as they are, with nothing from the till added before or after.
        QCOMPARE(printing.script->jobs.first().bytes, QByteArray("service slip"));
    }

    // The slip comes out whatever the service does: the till's own, always one copy.
    void theTillsOwnSlipWhenTheServiceCannotGiveOne_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("refused") << FakeReply::json(404, {{"message", "No such shift."}});
        QTest::newRow("server error") << FakeReply::json(500, {{"message", "Down."}});
        QTest::newRow("connection dropped") << FakeReply::dropped();
        // A successful reply with an empty escpos counts as no slip, the same as a reply that
        // lacks the field in the next row.
        QTest::newRow("no bytes") << FakeReply::json(200, {{"data", {{"escpos", ""}}}});
        QTest::newRow("a note instead")
            << FakeReply::json(200, {{"data", {{"note", "Prints from the web."}}}});
        // Padding in the middle makes this invalid base64. The whole text is turned down, and the
        // part before it is not printed.
        QTest::newRow("not base64") << FakeReply::json(200, {{"data", {{"escpos", "G0A=G0A="}}}});
        // A status of 200 is not enough: a body that is not JSON also leads to the till's own
        // slip.
        QTest::newRow("a page, not JSON") << FakeReply::raw(200, "<html>portal</html>", "text/html");
    }
    void theTillsOwnSlipWhenTheServiceCannotGiveOne() {
        QFETCH(FakeReply, reply);
        LocalPrinter counter = printer(u"counter"_s, PrinterRole::receipt, u"a4"_s);
        counter.copies = 3;
        counter.cutPaper = false;
        Printing printing({counter});
        // The reply is captured by value, so it stays with the handler and answers a repeated
        // request in the same way.
        printing.till.service.on("GET", u"shifts/41/print"_s).handle([reply](const ReceivedRequest &) {
            return reply;
        });
        const PrintOutcome outcome = awaitTask(printing.service->printShift(slip(), 41));
        // Whatever the service replied, the outcome is a success, because the till's own slip was
        // printed.
        QVERIFY(outcome.ok);
        // The service client may ask again after a dropped connection; it asks nothing else.
        for (const auto &request : printing.till.service.requests())
            QCOMPARE(request.path, u"shifts/41/print"_s);
        QCOMPARE(printing.till.service.last().query.toString(), u"paper=a4&cut=0"_s);
        QCOMPARE(printing.sent(), QStringList{u"counter x1"_s});
        // a4 gives 80 columns and cutPaper is off. The printer's three copies are again not used,
        // as the single "x1" above shows.
        QCOMPARE(printing.script->jobs.first().bytes, ShiftSlipRenderer::escPos(slip(), 80, false).bytes());
    }

    // Without a shift id there is nothing to ask the service for, so the till goes straight to its
    // own slip: 48 columns for 80mm, with a cut.
    void aDrawerTheServiceDoesNotKnowIsNotAsked() {
        Printing printing({printer(u"counter"_s, PrinterRole::receipt, u"80mm"_s)});
        QVERIFY(awaitTask(printing.service->printShift(slip(), std::nullopt)).ok);
        QCOMPARE(printing.till.service.requests().size(), 0);
        QCOMPARE(printing.script->jobs.first().bytes, ShiftSlipRenderer::escPos(slip(), 48, true).bytes());
    }

    // The printer is looked for before the service is asked, so a till with nowhere to print makes
    // no request even though the shift has an id.
    void aDrawerSlipWithoutAReceiptPrinterAsksNothing() {
        Printing printing({printer(u"grill"_s, PrinterRole::kitchen, u"80mm"_s)});
        QCOMPARE(awaitTask(printing.service->printShift(slip(), 41)), PrintService::noReceiptPrinter());
        QCOMPARE(printing.till.service.requests().size(), 0);
    }
};

// This main can set up a GUI application object, which the guiless one does not; Qt needs one
// before text can be drawn with its fonts.
QTEST_MAIN(TestDocumentJobs)
#include "tst_document_jobs.moc"
