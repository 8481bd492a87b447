/*
 * Carries out the till's print jobs: picks a printer, gets the bytes from the service or renders
 * them here, and passes them to a transport through send. Receipts, bills, slips and cash
 * movements go to the printer chosen by printerFor, kitchen work to the one chosen by kitchenFor.
 * Failures become outcomes at two levels: send turns a PrintFailure into one, and the outer
 * methods turn whatever else is thrown into a broke outcome. The methods named Unguarded and the
 * two that print a single kitchen job or ticket rely on their callers for that second step.
 */
#include "features/printing/print_service.h"

#include "core/api_failure.h"
#include "core/device_clock.h"
#include "core/json_values.h"
#include "core/tavrilo_api.h"
#include "features/printing/esc_pos.h"
#include "features/printing/kitchen_ticket_renderer.h"
#include "features/printing/shift_slip_renderer.h"

#include <QLoggingCategory>
#include <QUrl>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPrintService, "tavrilo.printing.service")

namespace {

PrintOutcome unreadableAnswer(LocalPrinter printer) {
    return PrintOutcome::failed(std::move(printer),
                                u"The service sent print data the till cannot read. Nothing was printed."_s,
                                PrinterStatus::unknown);
}

// The result points into `json`, which must stay alive and unchanged while it is used. A missing
// key and a value of another type both give null.
const ordered_json *objectAt(const ordered_json &json, const char *key) {
    if (!json.is_object()) return nullptr;
    const auto found = json.find(key);
    return found != json.end() && found->is_object() ? &*found : nullptr;
}

// Accepts a null pointer so that it can be chained straight onto objectAt.
std::optional<QString> textAt(const ordered_json *json, const char *key) {
    if (!json || !json->is_object()) return std::nullopt;
    const auto found = json->find(key);
    if (found == json->end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A printer id as the service writes it: a whole number or a numeric text.
std::optional<std::int64_t> idAt(const ordered_json *json) {
    if (!json) return std::nullopt;
    const auto found = json->find("id");
    if (found == json->end()) return std::nullopt;
    if (found->is_number()) return json_values::wholeId(*found);
    if (found->is_string()) {
        bool ok = false;
        // The whole trimmed text must be a number: " 12 " gives 12, while "12a" gives no id, and
        // the job then goes to the default kitchen printer.
        const std::int64_t value =
            QString::fromStdString(found->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return value;
    }
    return std::nullopt;
}

// The service's base64 print data, decoded strictly; none when it is not base64, too long or
// empty: no bytes at all would print nothing and call it printed.
std::optional<QByteArray> decodedBytes(const QString &base64) {
    // Four characters of base64 carry three bytes.
    if (base64.size() / 4 * 3 > PrintService::maxServiceBytes + 3) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The check on the text length is rough because of padding: data one byte over the limit still
    // gets past it, so the exact size is tested here.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > PrintService::maxServiceBytes)
        return std::nullopt;
    return std::move(decoded.decoded);
}

QString yesNo(bool value) { return value ? u"1"_s : u"0"_s; }

void logUnreadSlip(const std::exception &error) {
    qCWarning(lcPrintService) << "the service's drawer slip could not be read:" << error.what();
}

} // namespace

PrintService::PrintService(TavriloApi &api, QList<LocalPrinter> printers, TransportFactory transportFor,
                           const DeviceClock &clock)
    : m_api(api), m_printers(std::move(printers)), m_transportFor(std::move(transportFor)), m_clock(clock),
      m_receipts(clock) {}

PrintOutcome PrintService::noReceiptPrinter() {
    return PrintOutcome::failed(
        std::nullopt, u"No receipt printer is set up on this till yet \u2014 add one under Printers."_s,
        PrinterStatus::unavailable);
}

PrintOutcome PrintService::noKitchenPrinter() {
    return PrintOutcome::failed(
        std::nullopt, u"No kitchen printer is set up on this till yet \u2014 add one under Printers."_s,
        PrinterStatus::unavailable);
}

// A complete default receipt printer wins at once, wherever it stands in the list; otherwise the
// first complete one is taken. A default that is not complete is skipped like any other.
std::optional<LocalPrinter> PrintService::printerFor() const {
    std::optional<LocalPrinter> first;
    for (const auto &printer : m_printers) {
        if (printer.role != PrinterRole::receipt || !printer.isComplete()) continue;
        if (printer.isDefault) return printer;
        if (!first) first = printer;
    }
    return first;
}

// Tries the printer with the wanted service id, then the default, then the first in the list. A
// ticket for printer 7 on a till without a 7 therefore still comes out in the kitchen. None is
// returned only when no complete kitchen printer exists.
std::optional<LocalPrinter> PrintService::kitchenFor(std::optional<std::int64_t> serverPrinterId) const {
    QList<LocalPrinter> kitchen;
    for (const auto &printer : m_printers)
        if (printer.role == PrinterRole::kitchen && printer.isComplete()) kitchen.append(printer);
    if (kitchen.isEmpty()) return std::nullopt;
    if (serverPrinterId)
        for (const auto &printer : kitchen)
            if (printer.serverPrinterId == serverPrinterId) return printer;
    for (const auto &printer : kitchen)
        if (printer.isDefault) return printer;
    return kitchen.first();
}

QCoro::Task<PrintOutcome> PrintService::send(LocalPrinter printer, QByteArray bytes,
                                             std::optional<std::int64_t> copies) {
    // The transport belongs to this coroutine and so lives until the send is over. It is made
    // outside the try block, so an error in making it goes on to the caller's own handler.
    const std::unique_ptr<PrinterTransport> transport = m_transportFor(printer);
    // A stored count below 1 still prints once; the count itself is left as it is.
    const int times = int(std::clamp<std::int64_t>(copies.value_or(printer.copies), 1, 999));
    try {
        co_await transport->send(std::move(bytes), times);
    } catch (const PrintFailure &failure) {
        co_return PrintOutcome::fromFailure(std::move(printer), failure);
    }
    co_return PrintOutcome::printed(std::move(printer));
}

QCoro::Task<PrintOutcome> PrintService::printOrder(std::int64_t orderId, ReceiptCopy copy) {
    try {
        // Only the first copy of a receipt asks for the drawer, so a reprint does not open it.
        co_return co_await printOrderUnguarded(orderId, false, copy == ReceiptCopy::first);
    } catch (...) {
        co_return PrintOutcome::broke(printerFor(), std::current_exception());
    }
}

QCoro::Task<PrintOutcome> PrintService::printBill(std::int64_t orderId) {
    try {
        // A bill never asks for the drawer, whatever the printer's setting.
        co_return co_await printOrderUnguarded(orderId, true, false);
    } catch (...) {
        co_return PrintOutcome::broke(printerFor(), std::current_exception());
    }
}

// Asks the service for a receipt or bill already laid out for this printer's paper and sends the
// decoded bytes. The printer is chosen first because its settings are part of the request; without
// one the service is not asked at all.
QCoro::Task<PrintOutcome> PrintService::printOrderUnguarded(std::int64_t orderId, bool bill, bool kick) {
    const std::optional<LocalPrinter> printer = printerFor();
    if (!printer) co_return noReceiptPrinter();
    const ApiQuery query{{u"role"_s, u"receipt"_s},
                         {u"paper"_s, printer->paper},
                         {u"cut"_s, yesNo(printer->cutPaper)},
                         {u"drawer"_s, yesNo(printer->openDrawer && kick)}};
    const QString order = u"orders/"_s + QString::number(orderId);
    ordered_json answer;
    try {
        if (bill) {
            // The bill is a POST without a body, so the same settings travel in the path, as in
            // "role=receipt&cut=1". Encoding the values keeps an "&" inside one from starting a
            // new pair.
            QStringList pairs;
            for (const auto &[name, value] : query)
                pairs.append(name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
            answer = co_await m_api.post(order + u"/bill?"_s + pairs.join(u'&'), std::nullopt);
        } else {
            answer = co_await m_api.get(order + u"/print"_s, query);
        }
    } catch (const ApiFailure &failure) {
        co_return PrintOutcome::failed(printer, failure.message, PrinterStatus::unreachable);
    }
    const ordered_json *data = objectAt(answer, "data");
    const std::optional<QString> escpos = textAt(data, "escpos");
    // An answer without print data is a refusal rather than an error: the service's note says why,
    // and the general sentence stands in when there is none.
    if (!escpos)
        co_return PrintOutcome::failed(
            printer,
            textAt(data, "note").value_or(u"This receipt prints from the web POS, not from the app."_s),
            PrinterStatus::unsupported);
    std::optional<QByteArray> bytes = decodedBytes(*escpos);
    if (!bytes) co_return unreadableAnswer(*printer);
    co_return co_await send(*printer, std::move(*bytes));
}

// Jobs run one after another, and each adds exactly one outcome in the order given. The try block
// sits inside the loop so that a job that throws does not stop those after it. Anything but an
// array gives an empty list.
QCoro::Task<QList<PrintOutcome>> PrintService::printKitchenJobs(ordered_json jobs) {
    QList<PrintOutcome> outcomes;
    if (!jobs.is_array()) co_return outcomes;
    for (const auto &job : jobs) {
        try {
            outcomes.append(co_await printKitchenJob(job));
        } catch (...) {
            outcomes.append(PrintOutcome::broke(std::nullopt, std::current_exception()));
        }
    }
    co_return outcomes;
}

QCoro::Task<PrintOutcome> PrintService::printKitchenJob(ordered_json job) {
    // Only the id of the printer is read: a job never names where else to send it.
    const std::optional<LocalPrinter> printer = kitchenFor(idAt(objectAt(job, "printer")));
    if (!printer) co_return noKitchenPrinter();
    const std::optional<QString> escpos = textAt(&job, "escpos");
    if (!escpos)
        co_return PrintOutcome::failed(
            printer, textAt(&job, "note").value_or(u"This ticket does not print from the app."_s),
            PrinterStatus::unsupported);
    std::optional<QByteArray> bytes = decodedBytes(*escpos);
    if (!bytes) co_return unreadableAnswer(*printer);
    co_return co_await send(*printer, std::move(*bytes));
}

QCoro::Task<std::optional<PrintOutcome>> PrintService::printCashMovement(CashMovementPrint movement) {
    // None means that nothing was asked for, which callers must keep apart from a failed print.
    // This comes before the printer is looked up, so a movement with nothing to print does not
    // complain about a missing printer.
    if (!movement.kickDrawer && !movement.printSlip) co_return std::nullopt;
    const std::optional<LocalPrinter> printer = printerFor();
    if (!printer) co_return noReceiptPrinter();
    try {
        // The fixed count of 1 overrides the printer's own, so a printer set to two copies still
        // gets these bytes once.
        co_return co_await send(*printer, cashMovementBytes(*printer, movement), 1);
    } catch (...) {
        co_return PrintOutcome::broke(printer, std::current_exception());
    }
}

// Does not throw for a printer that cannot be asked: an incomplete one is `unavailable` without
// any transport being made, a PrintFailure gives its own status, and other standard exceptions
// give `unknown` and a log line.
QCoro::Task<PrinterStatus> PrintService::probe(LocalPrinter printer) {
    if (!printer.isComplete()) co_return PrinterStatus::unavailable;
    try {
        const std::unique_ptr<PrinterTransport> transport = m_transportFor(printer);
        co_return co_await transport->probe();
    } catch (const PrintFailure &failure) {
        co_return failure.status();
    } catch (const std::exception &error) {
        qCWarning(lcPrintService) << "a printer's state could not be asked:" << error.what();
        co_return PrinterStatus::unknown;
    }
}

QCoro::Task<PrintOutcome> PrintService::shiftReadiness() {
    const std::optional<LocalPrinter> printer = printerFor();
    if (!printer) co_return noReceiptPrinter();
    const PrinterStatus status = co_await probe(*printer);
    // `unknown` has to pass, because a network printer that accepts the connection reports just
    // that. Nothing is printed here; the outcome only says that a shift slip could be.
    if (status == PrinterStatus::ready || status == PrinterStatus::unknown)
        co_return PrintOutcome::printed(*printer);
    co_return PrintOutcome::failed(printer, printer->name + u": "_s + status.message() + u'.', status);
}

QCoro::Task<PrintOutcome> PrintService::testPrint(LocalPrinter printer) {
    try {
        // The printer is copied, not moved, because the handler below still needs it.
        co_return co_await testPrintUnguarded(printer);
    } catch (...) {
        co_return PrintOutcome::broke(printer, std::current_exception());
    }
}

// A printer known to the service gets the service's test page when there is one. A failed request,
// an answer without print data or data that cannot be decoded all leave `bytes` empty, and the
// till's own page is sent instead.
QCoro::Task<PrintOutcome> PrintService::testPrintUnguarded(LocalPrinter printer) {
    if (printer.serverPrinterId) {
        std::optional<QByteArray> bytes;
        try {
            const ordered_json answer = co_await m_api.post(
                u"printers/"_s + QString::number(*printer.serverPrinterId) + u"/test"_s, std::nullopt);
            if (const std::optional<QString> escpos = textAt(objectAt(answer, "data"), "escpos"))
                bytes = decodedBytes(*escpos);
        } catch (const ApiFailure &) {
            // The till's own test page below.
        }
        if (bytes) co_return co_await send(printer, std::move(*bytes));
    }
    co_return co_await send(printer, testPage(printer));
}

// Prints a receipt rendered on the till, without asking the service. The paper setting decides
// both the size of the picture and the number of text columns, so the two must come from the same
// printer.
QCoro::Task<PrintOutcome> PrintService::printDocument(ReceiptDocument document, ReceiptCopy copy) {
    const std::optional<LocalPrinter> printer = printerFor();
    if (!printer) co_return noReceiptPrinter();
    try {
        // A picture that cannot be made (a paper without one, a failure) leaves the receipt as text.
        std::optional<RasterBitmap> image;
        if (document.wantsImage())
            image = m_receiptImages.render(document, m_receipts.viewData(document), printer->paper);
        const QByteArray bytes =
            m_receipts
                .escPos(document, EscPos::columnsFor(printer->paper), printer->cutPaper,
                        printer->openDrawer && copy == ReceiptCopy::first, image, printer->paper)
                .bytes();
        co_return co_await send(*printer, bytes);
    } catch (...) {
        co_return PrintOutcome::broke(printer, std::current_exception());
    }
}

QCoro::Task<QList<PrintOutcome>> PrintService::printKitchenTickets(QList<KitchenSlip> slips) {
    QList<PrintOutcome> outcomes;
    for (auto &slip : slips) {
        try {
            // Each slip is moved out of the list and must not be read again afterwards, which is
            // why the handler names no printer or ticket.
            outcomes.append(co_await printKitchenTicket(std::move(slip)));
        } catch (...) {
            outcomes.append(PrintOutcome::broke(std::nullopt, std::current_exception()));
        }
    }
    co_return outcomes;
}

// The slip's printer id is only a wish: kitchenFor may settle on another printer, and the paper,
// columns and cut then follow the one chosen.
QCoro::Task<PrintOutcome> PrintService::printKitchenTicket(KitchenSlip slip) {
    const std::optional<LocalPrinter> printer = kitchenFor(slip.printerId);
    if (!printer) co_return noKitchenPrinter();
    // As with receipts, a ticket whose picture cannot be made prints as text.
    std::optional<RasterBitmap> image;
    if (slip.document.asImage) image = m_ticketImages.render(slip.document, printer->paper);
    const QByteArray bytes = KitchenTicketRenderer::escPos(slip.document, EscPos::columnsFor(printer->paper),
                                                           printer->cutPaper, image)
                                 .bytes();
    co_return co_await send(*printer, bytes);
}

// Prefers the service's version of the slip when the shift has an id there, and renders `slip`
// itself in all other cases. Either way one copy is sent, whatever count the printer is set to.
QCoro::Task<PrintOutcome> PrintService::printShift(ShiftSlipDocument slip,
                                                   std::optional<std::int64_t> serverShiftId) {
    const std::optional<LocalPrinter> printer = printerFor();
    if (!printer) co_return noReceiptPrinter();
    try {
        std::optional<QByteArray> bytes;
        if (serverShiftId) bytes = co_await serviceShiftSlip(*printer, *serverShiftId);
        if (!bytes)
            bytes = ShiftSlipRenderer::escPos(slip, EscPos::columnsFor(printer->paper), printer->cutPaper)
                        .bytes();
        co_return co_await send(*printer, std::move(*bytes), 1);
    } catch (...) {
        co_return PrintOutcome::broke(printer, std::current_exception());
    }
}

// Returns none for a failed request, an answer without print data or data that cannot be decoded,
// and printShift reads each of these as a signal to render the slip itself. An ordinary service
// failure passes quietly; other standard exceptions are logged as well.
QCoro::Task<std::optional<QByteArray>> PrintService::serviceShiftSlip(LocalPrinter printer,
                                                                      std::int64_t serverShiftId) {
    const QString path = u"shifts/"_s + QString::number(serverShiftId) + u"/print"_s;
    const ApiQuery query{{u"paper"_s, printer.paper}, {u"cut"_s, yesNo(printer.cutPaper)}};
    ordered_json answer;
    try {
        answer = co_await m_api.get(path, query);
    } catch (const ApiFailure &) {
        co_return std::nullopt;
    } catch (const std::exception &error) {
        // The slip must come out whatever the service did; the till's own rendering follows.
        logUnreadSlip(error);
        co_return std::nullopt;
    }
    const std::optional<QString> escpos = textAt(objectAt(answer, "data"), "escpos");
    if (!escpos) co_return std::nullopt;
    co_return decodedBytes(*escpos);
}
