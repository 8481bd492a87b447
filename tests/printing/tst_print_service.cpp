/*
 * Checks how print jobs find their printer, which bytes reach it, and which outcome and sentence
 * come back. Most cases build a ServicePrinting, which joins a PrintService to a fake service, a
 * scripted transport and a fixed clock. A job then runs from the service's answer, through the
 * choice of printer and the decoding, to the script that records what was sent. The two tests at
 * the end use transports that reach a fake network printer and a fake spooler instead. Local times
 * are part of the expected bytes, so the time zone is set before any case runs.
 */
#include "core/tavrilo_api.h"
#include "features/printing/current_print_service.h"
#include "features/printing/esc_pos.h"
#include "features/printing/local_printers.h"
#include "features/printing/print_service.h"
#include "support/fake_printer.h"
#include "support/fake_service_till.h"
#include "support/fake_spooler.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/printing_till.h"
#include "support/recording_transport.h"

#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

// 2023-11-14 22:13:20 UTC: 03:13 on the 15th five hours ahead, where these tests run.
const UtcTime kNow = UtcTime::fromMilliseconds(1'700'000'000'000);

// Expected bytes: commands in hex, printed lines as text.
struct Bytes {
    QByteArray bytes;
    Bytes &cmd(const char *hex) {
        // QByteArray::fromHex skips the blanks, so commands can be grouped for reading: "1B40
        // 1B6101" gives five bytes. Returning the object lets a page be written as one chain.
        bytes += QByteArray::fromHex(hex);
        return *this;
    }
    Bytes &text(const QString &line) {
        // One byte per character, with the line feed that ends each printed line.
        bytes += line.toLatin1() + '\n';
        return *this;
    }
};

// Turns a mismatch into readable hex pairs in the test's failure message, where the control bytes
// would be hard to tell apart.
QString spacedHex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// Without a serverId the printer is unknown to the service, so a job that names a service id
// cannot match it.
LocalPrinter network(const QString &id, PrinterRole role, bool isDefault,
                     std::optional<std::int64_t> serverId = {}) {
    return {.id = id,
            .name = id,
            .role = role,
            .host = u"10.0.0.7"_s,
            .isDefault = isDefault,
            .serverPrinterId = serverId};
}

// A receipt printer on 58 mm paper that cuts and prints two copies.
LocalPrinter counter() {
    return {.id = u"r58"_s, .name = u"Counter"_s, .paper = u"58mm"_s, .host = u"10.0.0.7"_s, .copies = 2};
}

// A spooler receipt printer on 80 mm paper that opens the drawer and does not cut.
LocalPrinter frontDesk() {
    return {.id = u"u80"_s,
            .name = u"Front desk"_s,
            .transport = PrintTransport::usb,
            .queue = u"EPSON_TM_T88"_s,
            .cutPaper = false,
            .openDrawer = true};
}

// The shape of a printable answer: the printer bytes as base64 under "data" and "escpos". The
// error rows further down each break one part of this shape.
ordered_json printAnswer(const QByteArray &bytes) {
    return {{"data", {{"escpos", base64(bytes).toStdString()}}}};
}

struct ServicePrinting : PrintingTill {
    // Hands every case the same instant, so the date line on slips and test pages can be written
    // into the expected bytes.
    explicit ServicePrinting(QList<LocalPrinter> printers) : PrintingTill(std::move(printers), kNow) {}
};

// Spelled out here and not taken from PrintService, so the tests also notice a change in the
// wording.
const QString noReceipt = u"No receipt printer is set up on this till yet \u2014 add one under Printers."_s;
const QString noKitchen = u"No kitchen printer is set up on this till yet \u2014 add one under Printers."_s;

} // namespace

// Lets QTest carry the type in a data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CashMovementPrint)

class TestPrintService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The fallback is a POSIX zone, where the sign counts the other way: "-5" lies five hours
        // ahead of UTC. Both choices turn 22:13 UTC into 03:13 on the next day.
        qputenv("TZ", QFile::exists(u"/usr/share/zoneinfo/Asia/Karachi"_s) ? "Asia/Karachi" : "<+05>-5");
        // Makes the C library take up the new TZ at once. It has to happen before the data
        // functions, some of which convert kNow to local time.
        tzset();
    }

    void receiptPrinterChoice_data() {
        QTest::addColumn<QList<LocalPrinter>>("printers");
        QTest::addColumn<QString>("chosen"); // empty: none
        LocalPrinter blank = network(u"blank"_s, PrinterRole::receipt, true);
        // An empty host leaves the printer incomplete, just as a missing one does in the kitchen
        // cases below.
        blank.host = u""_s;
        QTest::newRow("invoice printers only")
            << QList{network(u"i1"_s, PrinterRole::invoice, true)} << QString();
        // The mark beats the order: r2 wins although r1 comes first.
        QTest::newRow("the default") << QList{network(u"r1"_s, PrinterRole::receipt, false),
                                              network(u"r2"_s, PrinterRole::receipt, true)}
                                     << u"r2"_s;
        // The role is checked before the mark, so the kitchen default k1 does not count and the
        // first receipt printer is taken.
        QTest::newRow("else the first") << QList{network(u"k1"_s, PrinterRole::kitchen, true),
                                                 network(u"r1"_s, PrinterRole::receipt, false),
                                                 network(u"r2"_s, PrinterRole::receipt, false)}
                                        << u"r1"_s;
        QTest::newRow("an incomplete default is never used")
            << QList{blank, network(u"r2"_s, PrinterRole::receipt, false)} << u"r2"_s;
        QTest::newRow("nothing") << QList<LocalPrinter>() << QString();
    }
    void receiptPrinterChoice() {
        QFETCH(QList<LocalPrinter>, printers);
        QFETCH(QString, chosen);
        ServicePrinting printing(printers);
        const std::optional<LocalPrinter> printer = printing.service->printerFor();
        // An empty string stands for "none" on both sides, as no printer in the rows has an empty
        // id.
        QCOMPARE(printer ? printer->id : QString(), chosen);
        if (chosen.isEmpty()) {
            // Without a printer the outcome is a failure with a sentence to show, not an
            // exception.
            const PrintOutcome outcome = awaitTask(printing.service->printOrder(7, ReceiptCopy::first));
            QCOMPARE(outcome, PrintService::noReceiptPrinter());
            QCOMPARE(outcome.sentence(), noReceipt);
            QCOMPARE(int(outcome.status), int(PrinterStatus::unavailable));
            // The printer is looked up before the service is asked, so an order that cannot be
            // printed causes no request.
            QCOMPARE(printing.till.service.requests().size(), 0);
        }
    }

    void kitchenJobsFindTheirPrinter_data() {
        QTest::addColumn<QList<LocalPrinter>>("printers");
        QTest::addColumn<QString>("jobPrinter"); // the job's "printer" as JSON text
        QTest::addColumn<QString>("chosen");
        LocalPrinter blank = network(u"blank"_s, PrinterRole::kitchen, true, 5);
        blank.host.reset();
        // Service ids 4, 5 and 6 belong to k1, k2 and k3, and k2 is the default. A result of k1 or
        // k3 therefore comes from the id, and k2 from falling back.
        const QList<LocalPrinter> three{network(u"k1"_s, PrinterRole::kitchen, false, 4),
                                        network(u"k2"_s, PrinterRole::kitchen, true, 5),
                                        network(u"k3"_s, PrinterRole::kitchen, false, 6)};
        QTest::newRow("by service id") << three << uR"({"id":6})"_s << u"k3"_s;
        // The service may send the id as text; "4" must find the same printer as 4.
        QTest::newRow("by service id as text") << three << uR"({"id":"4"})"_s << u"k1"_s;
        QTest::newRow("unknown id: the default") << three << uR"({"id":99})"_s << u"k2"_s;
        QTest::newRow("no printer: the default") << three << u"null"_s << u"k2"_s;
        // The last step of the search: 99 matches nobody and nobody is the default, so the first
        // kitchen printer, k1, gets the ticket.
        QTest::newRow("unknown id, no default: the first")
            << QList{network(u"k1"_s, PrinterRole::kitchen, false, 4),
                     network(u"k3"_s, PrinterRole::kitchen, false)}
            << uR"({"id":99})"_s << u"k1"_s;
        // The blank printer matches by id and is the default as well, yet without a host neither
        // helps it. The ticket goes to k9, which can print.
        QTest::newRow("an incomplete printer is skipped even by id")
            << QList{blank, network(u"k9"_s, PrinterRole::kitchen, false)} << uR"({"id":5})"_s << u"k9"_s;
        // The address always comes from the till's own list. A job that carries only a host and a
        // queue counts as naming no printer.
        QTest::newRow("a host in the job is not read")
            << three << uR"({"host":"10.9.9.9","port":9100,"queue":"Other"})"_s << u"k2"_s;
        // The id 6 does match, but the printer has another role: the search by id also stays
        // within the kitchen printers.
        QTest::newRow("invoice printers only")
            << QList{network(u"i1"_s, PrinterRole::invoice, true, 6)} << uR"({"id":6})"_s << QString();
    }
    void kitchenJobsFindTheirPrinter() {
        QFETCH(QList<LocalPrinter>, printers);
        QFETCH(QString, jobPrinter);
        QFETCH(QString, chosen);
        ServicePrinting printing(printers);
        ordered_json job{{"escpos", base64("ticket").toStdString()}};
        // Parsed and not inserted as a string, so the row "null" becomes a real JSON null and the
        // others become objects.
        job["printer"] = jsonOf(jobPrinter.toStdString());
        const QList<PrintOutcome> outcomes =
            awaitTask(printing.service->printKitchenJobs(ordered_json::array({job})));
        QCOMPARE(outcomes.size(), 1);
        if (chosen.isEmpty()) {
            QCOMPARE(outcomes.first(), PrintService::noKitchenPrinter());
            QCOMPARE(outcomes.first().sentence(), noKitchen);
            // No transport was even created, which is stronger than no job having been sent.
            QVERIFY(printing.script->made.isEmpty());
        } else {
            QVERIFY(outcomes.first().ok);
            QCOMPARE(outcomes.first().printer->id, chosen);
            // The id, then the number of copies handed to the transport.
            QCOMPARE(printing.sent(), QStringList{chosen + u" x1"_s});
            QCOMPARE(printing.script->jobs.first().bytes, QByteArray("ticket"));
        }
    }

    void kitchenJobsEachEndInTheirOwnOutcome() {
        LocalPrinter grill = network(u"grill"_s, PrinterRole::kitchen, true, 3);
        grill.copies = 0; // a stored count below one prints once
        ServicePrinting printing({grill, network(u"bar"_s, PrinterRole::kitchen, false, 4)});
        // Sending to the bar fails with this status, so the third job below has a good ticket and
        // fails only at the printer.
        printing.script->sendFailures.insert(u"bar"_s, PrintFailure(PrinterStatus::paperOut));
        // Seven jobs, one for each way to end: a note instead of bytes, neither of the two, a
        // printer failure, unreadable base64, empty data, a good ticket, and an element that is no
        // object. The good one comes after the failures, so it prints only if they do not stop the
        // run.
        const ordered_json jobs = ordered_json::array({
            {{"printer", {{"id", 3}}}, {"note", "Printed at the pass."}},
            {{"printer", {{"id", 3}}}},
            {{"printer", {{"id", 4}}}, {"escpos", base64("bar ticket").toStdString()}},
            {{"printer", {{"id", 3}}}, {"escpos", "not base64!"}},
            {{"printer", {{"id", 3}}}, {"escpos", ""}},
            {{"printer", {{"id", 3}}}, {"escpos", base64("grill ticket").toStdString()}},
            "not a job",
        });
        const QList<PrintOutcome> outcomes = awaitTask(printing.service->printKitchenJobs(jobs));
        QStringList sentences;
        for (const auto &outcome : outcomes)
            sentences.append(outcome.sentence());
        // One outcome for each job, in the order of the jobs, so a caller can match them by
        // position.
        QCOMPARE(sentences, (QStringList{
                                u"Printed at the pass."_s,
                                u"This ticket does not print from the app."_s,
                                u"Out of paper"_s,
                                u"The service sent print data the till cannot read. Nothing was printed."_s,
                                u"The service sent print data the till cannot read. Nothing was printed."_s,
                                u"Printed on grill."_s,
                                u"This ticket does not print from the app."_s,
                            }));
        QCOMPARE(int(outcomes[0].status), int(PrinterStatus::unsupported));
        QCOMPARE(int(outcomes[2].status), int(PrinterStatus::paperOut));
        // A failed job still names its printer, so the user can be told which one to look at.
        QCOMPARE(outcomes[2].printer->id, u"bar"_s);
        // Of the seven jobs only the sixth got through. Its "x1" comes from the stored count of 0
        // being raised to one.
        QCOMPARE(printing.sent(), QStringList{u"grill x1"_s});

        // An empty list, or an answer that is no list at all, gives no outcomes and no error.
        QVERIFY(awaitTask(printing.service->printKitchenJobs(ordered_json::array())).isEmpty());
        QVERIFY(awaitTask(printing.service->printKitchenJobs(ordered_json::object())).isEmpty());
    }

    void receiptsAndBillsAskTheService_data() {
        QTest::addColumn<QString>("print"); // "first", "again" or "bill"
        QTest::addColumn<bool>("kicks");    // the printer opens the drawer
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        // The full case: drawer=1 needs both a first copy and a printer that opens the drawer. The
        // other rows take away one of the two or ask for a bill, and get drawer=0. cut=0 comes
        // from frontDesk(), which does not cut.
        QTest::newRow("a sale's receipt") << u"first"_s << true << QByteArray("GET") << u"orders/7/print"_s
                                          << u"role=receipt&paper=80mm&cut=0&drawer=1"_s;
        QTest::newRow("a printer that does not kick")
            << u"first"_s << false << QByteArray("GET") << u"orders/7/print"_s
            << u"role=receipt&paper=80mm&cut=0&drawer=0"_s;
        QTest::newRow("a receipt printed again never opens the drawer")
            << u"again"_s << true << QByteArray("GET") << u"orders/7/print"_s
            << u"role=receipt&paper=80mm&cut=0&drawer=0"_s;
        QTest::newRow("bill never opens the drawer")
            << u"bill"_s << true << QByteArray("POST") << u"orders/7/bill"_s
            << u"role=receipt&paper=80mm&cut=0&drawer=0"_s;
    }
    void receiptsAndBillsAskTheService() {
        QFETCH(QString, print);
        QFETCH(bool, kicks);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        LocalPrinter desk = frontDesk();
        // Copies are the till's own affair. The query does not mention them, and the transport
        // gets the one answer with a count of 3.
        desk.copies = 3;
        desk.openDrawer = kicks;
        ServicePrinting printing({desk});
        // The length is given because the data holds a zero byte, at which a plain C string would
        // end: four control bytes, seven letters and a line feed make 12. Zero and 0xFF must come
        // through the base64 unchanged.
        const QByteArray bytes("\x1b@\x00\xffreceipt\n", 12);
        printing.till.service.on(method, path).reply(200, printAnswer(bytes));
        const PrintOutcome outcome = awaitTask(
            print == u"bill"_s ? printing.service->printBill(7)
                               : printing.service->printOrder(7, print == u"first"_s ? ReceiptCopy::first
                                                                                     : ReceiptCopy::again));
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.sentence(), u"Printed on Front desk."_s);
        const ReceivedRequest &asked = printing.till.service.last();
        QCOMPARE(asked.method, method);
        QCOMPARE(asked.path, path);
        // Compared as text, so the order of the parameters is fixed too.
        QCOMPARE(asked.query.toString(), query);
        // The bill is a POST, but its options travel in the query like those of a receipt and the
        // body stays empty.
        QVERIFY(asked.body.isEmpty());
        QCOMPARE(printing.sent(), QStringList{u"u80 x3"_s});
        QCOMPARE(printing.script->jobs.first().bytes, bytes);
    }

    void ordersTheTillCannotPrint_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("status");
        // The status sorts the failures: unsupported when the service answered without bytes to
        // print, unknown when the bytes cannot be used, unreachable when there was no usable
        // answer. A note from the service becomes the sentence.
        QTest::newRow("a note instead")
            << FakeReply::json(200, {{"data", {{"note", "Fiscal receipt pending."}}}})
            << u"Fiscal receipt pending."_s << int(PrinterStatus::unsupported);
        // A number in place of the base64 text counts as no bytes, not as damaged data, and so
        // gets the sentence about the web POS.
        QTest::newRow("no bytes") << FakeReply::json(200, {{"data", {{"escpos", 12}}}})
                                  << u"This receipt prints from the web POS, not from the app."_s
                                  << int(PrinterStatus::unsupported);
        QTest::newRow("data not an object") << FakeReply::json(200, {{"data", "escpos"}})
                                            << u"This receipt prints from the web POS, not from the app."_s
                                            << int(PrinterStatus::unsupported);
        // Padding in the middle: "G0A=" alone would decode, but what follows the "=" makes the
        // whole text invalid. Nothing may be printed from the readable part.
        QTest::newRow("not base64")
            << FakeReply::json(200, {{"data", {{"escpos", "G0A=G0A="}}}})
            << u"The service sent print data the till cannot read. Nothing was printed."_s
            << int(PrinterStatus::unknown);
        // Empty data is an error of its own. Treated as a job, it would report a receipt as
        // printed with nothing on the paper.
        QTest::newRow("empty print data")
            << FakeReply::json(200, {{"data", {{"escpos", ""}}}})
            << u"The service sent print data the till cannot read. Nothing was printed."_s
            << int(PrinterStatus::unknown);
        // One byte over the limit, counted on the decoded bytes; the base64 text itself is about a
        // third longer.
        const std::string tooLong =
            QByteArray(PrintService::maxServiceBytes + 1, 'x').toBase64().toStdString();
        QTest::newRow("over 8 MiB")
            << FakeReply::json(200, {{"data", {{"escpos", tooLong}}}})
            << u"The service sent print data the till cannot read. Nothing was printed."_s
            << int(PrinterStatus::unknown);
        // The service's own message is passed on to the user in place of a general one.
        QTest::newRow("refused") << FakeReply::json(403, {{"message", "Not your order."}})
                                 << u"Not your order."_s << int(PrinterStatus::unreachable);
        // A portal's page is no answer of the service's: nothing says the order prints elsewhere.
        QTest::newRow("a page, not JSON")
            << FakeReply::raw(200, "<html>portal</html>", "text/html") << TavriloApi::unreadableAnswerMessage
            << int(PrinterStatus::unreachable);
    }
    void ordersTheTillCannotPrint() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, sentence);
        QFETCH(int, status);
        ServicePrinting printing({counter()});
        printing.till.service.on("GET", u"orders/7/print"_s).handle([reply](const ReceivedRequest &) {
            return reply;
        });
        const PrintOutcome outcome = awaitTask(printing.service->printOrder(7, ReceiptCopy::first));
        QVERIFY(!outcome.ok);
        // The printer was chosen before the request, so the outcome names it even though nothing
        // reached it.
        QCOMPARE(outcome.printer->id, u"r58"_s);
        QCOMPARE(outcome.sentence(), sentence);
        QCOMPARE(int(outcome.status), status);
        QVERIFY(printing.script->jobs.isEmpty());
    }

    void anUnreachableServiceIsNoFallBack() {
        ServicePrinting printing({counter()});
        printing.till.service.on("GET", u"orders/7/print"_s).drop();
        const PrintOutcome outcome = awaitTask(printing.service->printOrder(7, ReceiptCopy::first));
        QVERIFY(!outcome.ok);
        QCOMPARE(int(outcome.status), int(PrinterStatus::unreachable));
        // The wording depends on the network error, so the test only asks that there is something
        // to show.
        QVERIFY(outcome.note && !outcome.note->isEmpty());
        QVERIFY(printing.script->jobs.isEmpty());
    }

    void cashMovementSlips_data() {
        QTest::addColumn<LocalPrinter>("printer");
        QTest::addColumn<CashMovementPrint>("movement");
        QTest::addColumn<QByteArray>("expected");
        // Converted here, inside the data function, which relies on initTestCase() having set the
        // zone already.
        const LocalTime at = LocalTime::fromUtc(kNow);
        // Each line pads the label and the value apart to 32 columns: "Amount" and "Rs 1500.50"
        // take 16, so 16 blanks lie between them. The amount gets two decimals, the title is set
        // in capitals, and the empty note gives no line. The pulse for the drawer comes after the
        // slip and before the feed and the cut.
        QTest::newRow("32 columns, slip and kick, cut") << counter()
                                                        << CashMovementPrint{.at = at,
                                                                             .kickDrawer = true,
                                                                             .printSlip = true,
                                                                             .title = u"Cash out"_s,
                                                                             .amount = 1500.5,
                                                                             .currency = u"Rs"_s,
                                                                             .reason = u"Float top-up"_s,
                                                                             .note = u""_s,
                                                                             .reference = u"CM-12"_s,
                                                                             .by = u"Ana"_s}
                                                        << Bytes()
                                                               .cmd("1B40 1B6101 1B4501 1D2111")
                                                               .text(u"CASH OUT"_s)
                                                               .cmd("1D2100 1B4500 1B6100")
                                                               .text(QString(32, u'='))
                                                               .text(u"Amount                Rs 1500.50"_s)
                                                               .text(u"Reason              Float top-up"_s)
                                                               .text(u"No.                        CM-12"_s)
                                                               .text(u"By                           Ana"_s)
                                                               .text(u"At              2023-11-15 03:13"_s)
                                                               .text(QString(32, u'='))
                                                               .text(u""_s)
                                                               .text(u"Signature: ____________________"_s)
                                                               .cmd("1B700019FA 1B6403 1D564200")
                                                               .bytes;
        // frontDesk() is set to open the drawer, yet there is no pulse: for a cash movement the
        // request decides, not the printer. Missing reference and name leave out their lines.
        // Without a cutter the slip ends in a longer feed, 1B6404 in place of 1B6403 and the cut.
        QTest::newRow("48 columns, slip only, no cut")
            << frontDesk()
            << CashMovementPrint{.at = at,
                                 .printSlip = true,
                                 .title = u"Float in"_s,
                                 .amount = 20,
                                 .currency = u"PKR"_s,
                                 .reason = u"Change for the till"_s,
                                 .note = u"From the safe"_s}
            << Bytes()
                   .cmd("1B40 1B6101 1B4501 1D2111")
                   .text(u"FLOAT IN"_s)
                   .cmd("1D2100 1B4500 1B6100")
                   .text(QString(48, u'='))
                   .text(u"Amount                                 PKR 20.00"_s)
                   .text(u"Reason                       Change for the till"_s)
                   .text(u"Note                               From the safe"_s)
                   .text(u"At                              2023-11-15 03:13"_s)
                   .text(QString(48, u'='))
                   .text(u""_s)
                   .text(u"Signature: ____________________"_s)
                   .cmd("1B6404")
                   .bytes;
        // Only the reset and the drawer pulse: no feed and no cut, so opening the drawer uses no
        // paper.
        QTest::newRow("kick only") << counter() << CashMovementPrint{.at = at, .kickDrawer = true}
                                   << QByteArray::fromHex("1B401B700019FA");
    }
    void cashMovementSlips() {
        QFETCH(LocalPrinter, printer);
        QFETCH(CashMovementPrint, movement);
        QFETCH(QByteArray, expected);
        ServicePrinting printing({printer});
        const std::optional<PrintOutcome> outcome = awaitTask(printing.service->printCashMovement(movement));
        // The outcome is optional because a movement may ask for nothing; here each row asks for a
        // slip, a kick or both.
        QVERIFY(outcome && outcome->ok);
        QCOMPARE(printing.script->jobs.size(), 1);
        QCOMPARE(printing.script->jobs.first().copies, 1); // whatever the printer's copies
        QCOMPARE(spacedHex(printing.script->jobs.first().bytes), spacedHex(expected));
    }

    void aCashMovementWithNothingToDoLooksUpNoPrinter() {
        ServicePrinting printing({counter()});
        // Neither a slip nor a kick is asked for, so the result is empty, which is neither success
        // nor failure.
        QCOMPARE(awaitTask(printing.service->printCashMovement({.at = LocalTime::fromUtc(kNow)})),
                 std::nullopt);
        QVERIFY(printing.script->made.isEmpty());
        ServicePrinting none({});
        // A kick does need a printer, so the same call on a till without any reports that none is
        // set up.
        QCOMPARE(awaitTask(none.service->printCashMovement({.kickDrawer = true})),
                 PrintService::noReceiptPrinter());
    }

    void localTestPages_data() {
        QTest::addColumn<LocalPrinter>("printer");
        QTest::addColumn<QByteArray>("expected");
        // "Where" gives the host and the port for a network printer; counter() sets no port, so
        // 9100 is the default. The row of dots is a ruler with a digit at every tenth column, cut
        // to the paper's width: 32 columns end two dots after the 3.
        QTest::newRow("32 columns, cuts") << counter()
                                          << Bytes()
                                                 .cmd("1B40 1B6101 1D2111 1B4501")
                                                 .text(u"TAVRILO"_s)
                                                 .cmd("1B4500 1D2100")
                                                 .text(u"*** TEST PRINT ***"_s)
                                                 .cmd("1B6100")
                                                 .text(QString(32, u'='))
                                                 .text(u"Printer                  Counter"_s)
                                                 .text(u"Role                     Receipt"_s)
                                                 .text(u"Transport          Network (LAN)"_s)
                                                 .text(u"Paper             58mm - 32 cols"_s)
                                                 .text(u"Where              10.0.0.7:9100"_s)
                                                 .text(u"At              2023-11-15 03:13"_s)
                                                 .text(QString(32, u'='))
                                                 .text(u".........1.........2.........3.."_s)
                                                 .cmd("1B6101")
                                                 .text(u""_s)
                                                 .text(u"If you can read this, the printer works."_s)
                                                 .cmd("1B6403 1D564200")
                                                 .bytes;
        // For a spooler printer "Where" is the queue. The test page follows the printer's own
        // settings: openDrawer adds the pulse and the missing cut gives the longer feed, whereas a
        // cash slip takes the kick from its request.
        QTest::newRow("48 columns, opens the drawer, feeds")
            << frontDesk()
            << Bytes()
                   .cmd("1B40 1B6101 1D2111 1B4501")
                   .text(u"TAVRILO"_s)
                   .cmd("1B4500 1D2100")
                   .text(u"*** TEST PRINT ***"_s)
                   .cmd("1B6100")
                   .text(QString(48, u'='))
                   .text(u"Printer                               Front desk"_s)
                   .text(u"Role                                     Receipt"_s)
                   .text(u"Transport                    USB (this computer)"_s)
                   .text(u"Paper                             80mm - 48 cols"_s)
                   .text(u"Where                               EPSON_TM_T88"_s)
                   .text(u"At                              2023-11-15 03:13"_s)
                   .text(QString(48, u'='))
                   .text(u".........1.........2.........3.........4........"_s)
                   .cmd("1B6101")
                   .text(u""_s)
                   .text(u"If you can read this, the printer works."_s)
                   .cmd("1B700019FA 1B6404")
                   .bytes;
    }
    void localTestPages() {
        QFETCH(LocalPrinter, printer);
        QFETCH(QByteArray, expected);
        ServicePrinting printing({printer});
        const PrintOutcome outcome = awaitTask(printing.service->testPrint(printer));
        QVERIFY(outcome.ok);
        QCOMPARE(printing.script->jobs.size(), 1);
        // Unlike a cash slip, the test page uses the printer's copies, with at least one:
        // counter() gives 2.
        QCOMPARE(printing.script->jobs.first().copies, int(std::max<std::int64_t>(printer.copies, 1)));
        QCOMPARE(spacedHex(printing.script->jobs.first().bytes), spacedHex(expected));
        // Neither printer has a serverPrinterId, so the page is built on the till without asking
        // the service.
        QVERIFY(printing.till.service.requests().isEmpty());
    }

    void serviceTestPagesFallBackToTheLocalOne_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("fromService");
        QTest::newRow("the service's bytes") << FakeReply::json(200, printAnswer("service page")) << true;
        // From here on the service gives nothing usable, by silence, by an error or by bad data,
        // and each time the till prints its own page. A test of the printer must not depend on the
        // service.
        QTest::newRow("service unreachable") << FakeReply::dropped() << false;
        QTest::newRow("service error") << FakeReply::json(500) << false;
        QTest::newRow("no bytes") << FakeReply::json(200, {{"data", {{"note", "later"}}}}) << false;
        QTest::newRow("not base64") << FakeReply::json(200, {{"data", {{"escpos", "%%%"}}}}) << false;
        QTest::newRow("empty print data") << FakeReply::json(200, {{"data", {{"escpos", ""}}}}) << false;
    }
    void serviceTestPagesFallBackToTheLocalOne() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, fromService);
        LocalPrinter printer = counter();
        // The id that makes testPrint() ask the service, and that forms the path printers/41/test.
        printer.serverPrinterId = 41;
        ServicePrinting printing({printer});
        printing.till.service.on("POST", u"printers/41/test"_s).handle([reply](const ReceivedRequest &) {
            return reply;
        });
        const PrintOutcome outcome = awaitTask(printing.service->testPrint(printer));
        QVERIFY(outcome.ok);
        // The client itself tries a dropped request once more.
        QVERIFY(printing.till.service.count("POST", u"printers/41/test"_s) >= 1);
        // One job with the printer's two copies, wherever the bytes came from. Two entries here
        // would mean that both pages were printed.
        QCOMPARE(printing.sent(), QStringList{u"r58 x2"_s});
        const QByteArray bytes = printing.script->jobs.first().bytes;
        if (fromService)
            QCOMPARE(bytes, QByteArray("service page"));
        else
            QVERIFY(bytes.contains("*** TEST PRINT ***"));
    }

    void probesAndDrawerReadiness_data() {
        // Carried as an int so that -1 can stand beside the real states.
        QTest::addColumn<int>("state"); // -1: the probe throws paused
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("sentence");
        // Many printers cannot report a state. Counting unknown as not ready would stop a till
        // whose printer works.
        QTest::newRow("unknown counts as ready")
            << int(PrinterStatus::unknown) << true << u"Printed on Counter."_s;
        QTest::newRow("ready") << int(PrinterStatus::ready) << true << u"Printed on Counter."_s;
        QTest::newRow("out of paper") << int(PrinterStatus::paperOut) << false << u"Counter: Out of paper."_s;
        // An exception from the probe is turned into an outcome with the failure's status, so the
        // caller sees it like a state that was reported.
        QTest::newRow("a failing probe gives its state")
            << -1 << false << u"Counter: Paused in the print system \u2014 jobs are waiting."_s;
    }
    void probesAndDrawerReadiness() {
        QFETCH(int, state);
        QFETCH(bool, ready);
        QFETCH(QString, sentence);
        ServicePrinting printing({counter()});
        if (state < 0)
            printing.script->probeFailures.insert(u"r58"_s, PrintFailure(PrinterStatus::paused));
        else
            printing.script->states.insert(u"r58"_s, PrinterStatus::Value(state));
        const PrintOutcome outcome = awaitTask(printing.service->shiftReadiness());
        QCOMPARE(outcome.ok, ready);
        QCOMPARE(outcome.sentence(), sentence);
        // A good outcome has the "Printed on" sentence, but readiness only probes: no job may go
        // out, and the drawer stays shut.
        QVERIFY(printing.script->jobs.isEmpty());
    }

    void incompletePrintersAreNotAsked() {
        LocalPrinter blank = counter();
        blank.host = u""_s;
        ServicePrinting printing({blank});
        // The answer comes from the printer's settings alone. The next check confirms that no
        // transport was created to find out.
        QCOMPARE(int(awaitTask(printing.service->probe(blank))), int(PrinterStatus::unavailable));
        QVERIFY(printing.script->made.isEmpty());
        // With its only printer incomplete, the till counts as having no receipt printer at all.
        QCOMPARE(awaitTask(printing.service->shiftReadiness()), PrintService::noReceiptPrinter());
    }

    void outcomeSentences() {
        QCOMPARE(PrintOutcome::printed(counter()).sentence(), u"Printed on Counter."_s);
        // An outcome without a printer falls back to a general name in place of the printer's own.
        QCOMPARE((PrintOutcome{.ok = true}).sentence(), u"Printed on the receipt printer."_s);
        // A note given with the failure wins over the text of the status, so "Out of paper" does
        // not appear here.
        QCOMPARE(PrintOutcome::failed(counter(), u"Jammed."_s, PrinterStatus::paperOut).sentence(),
                 u"Jammed."_s);
        // With no note, the status supplies the sentence.
        QCOMPARE((PrintOutcome{.status = PrinterStatus::coverOpen}).sentence(), u"Cover open"_s);
    }

    // The real transports: a network printer that breaks off mid-job is never "printed".
    void aPrinterThatBreaksOffGivesUnreachable() {
        fake_printer::FakePrinter printer;
        QVERIFY(printer.listen());
        // The printer takes 4096 bytes of the job and then breaks the connection.
        printer.failAfter(4096);
        LocalPrinter kitchen = network(u"k1"_s, PrinterRole::kitchen, true, 3);
        kitchen.host = u"127.0.0.1"_s;
        kitchen.port = printer.port();
        kitchen.copies = 2;
        FakeServiceTill till;
        // Put together by hand because ServicePrinting would use the scripted transport.
        // transportFor() picks a real one by the printer's settings, here a connection to the
        // local fake printer.
        PrintService service(
            till.registry->read(apiProvider), {kitchen},
            [spooler = std::make_shared<FakeSpooler>()](const LocalPrinter &p) {
                return transportFor(p, spooler);
            },
            *till.clock);
        // Under the 8 MiB limit for service data, so the job is accepted, and far more than the
        // 4096 bytes taken. A tiny job could be swallowed by the socket buffers and look finished
        // before the break is noticed.
        const QByteArray bytes(6 * 1024 * 1024, '\x1b');
        const ordered_json job{{"printer", {{"id", 3}}}, {"escpos", base64(bytes).toStdString()}};
        const QList<PrintOutcome> outcomes = awaitTask(service.printKitchenJobs(ordered_json::array({job})));
        QCOMPARE(outcomes.size(), 1);
        QVERIFY(!outcomes.first().ok);
        QCOMPARE(int(outcomes.first().status), int(PrinterStatus::unreachable));
        // The user is told that the job was cut short, since part of the ticket may be on paper.
        QCOMPARE(outcomes.first().sentence(), PrintFailure::cutShortMessage());
        // Nothing is counted beyond the break: neither the second copy nor another try adds to it.
        QCOMPARE(printer.received().size(), 4096);
    }

    void aNewPrinterListBuildsANewService() {
        FakeServiceTill till;
        auto spooler = std::make_shared<FakeSpooler>();
        // Has to be in the registry before the print service is read, so that jobs end in this
        // spooler.
        till.registry->put(spoolerProvider, std::make_unique<std::shared_ptr<Spooler>>(spooler));
        CurrentPrintService &current = till.registry->read(printServiceProvider);
        // Held as a shared pointer, so the old service stays alive and can be checked after it has
        // been replaced.
        const std::shared_ptr<PrintService> before = current.service();
        QVERIFY(before->printers().isEmpty());

        LocalPrinter desk = frontDesk();
        desk.queue = u"Desk"_s;
        // The queue has to exist in the spooler before a job is sent to it.
        spooler->add(u"Desk"_s);
        // Saving publishes the new list, and that alone must lead to a new service; nothing here
        // asks for one.
        awaitTask(till.registry->read(localPrintersProvider).save(desk));
        const std::shared_ptr<PrintService> after = current.service();
        QCOMPARE(after->printers(), QList{desk});
        QVERIFY(before->printers().isEmpty()); // a service never re-reads the list

        // Shows that the new service can really print with the new printer: the kick travels
        // through the transport into the fake spooler.
        const std::optional<PrintOutcome> kicked =
            awaitTask(after->printCashMovement({.at = LocalTime::fromUtc(kNow), .kickDrawer = true}));
        QVERIFY(kicked && kicked->ok);
        QCOMPARE(spooler->jobs().size(), 1);
        // The same bytes as the "kick only" slip: the way to the printer, network or spooler, does
        // not change them.
        QCOMPARE(spooler->jobs().first().bytes, QByteArray::fromHex("1B401B700019FA"));
    }
};

QTEST_MAIN(TestPrintService)
#include "tst_print_service.moc"
