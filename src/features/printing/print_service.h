#pragma once

// The one way the till prints. For each job it picks a printer from the till's list by role, gets
// the ESC/POS bytes (from the service where the service renders the job, else built here), hands
// them to the printer's transport and reports a PrintOutcome. No operation throws: a missing
// printer, a transport's failure, a refused request, an unreadable answer and any other error
// each end in an outcome.
//
// A service holds the printer list it was built with and never reads it again; the list's owner
// builds a new service for every new list (see current_print_service.h). Callers keep the service
// alive until an operation ends.

#include "core/date_time.h"
#include "features/printing/kitchen_ticket_document.h"
#include "features/printing/kitchen_ticket_image.h"
#include "features/printing/print_outcome.h"
#include "features/printing/receipt_document.h"
#include "features/printing/receipt_image.h"
#include "features/printing/receipt_renderer.h"
#include "features/printing/shift_slip_document.h"
#include "features/printing/transport.h"

#include <QByteArray>
#include <QList>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DeviceClock;
class TavriloApi;

// A cash movement's slip and drawer kick.
struct CashMovementPrint {
    LocalTime at{};
    bool kickDrawer = false;
    bool printSlip = false;
    QString title{};
    double amount = 0;
    QString currency{};
    QString reason{};
    std::optional<QString> note{};
    QString reference{};
    std::optional<QString> by{};
};

// Which copy of a sale's receipt: only the first one, printed as the sale ends, opens the cash
// drawer of a printer that kicks it; a copy printed again never does, so the drawer opens only
// with a sale.
enum class ReceiptCopy { first, again };

class PrintService {
public:
    using TransportFactory = std::function<std::unique_ptr<PrinterTransport>(const LocalPrinter &)>;

    // `api` and `clock` must outlive the service.
    PrintService(TavriloApi &api, QList<LocalPrinter> printers, TransportFactory transportFor,
                 const DeviceClock &clock);

    // The most print data the till takes from the service for one job.
    static constexpr qsizetype maxServiceBytes = 8 * 1024 * 1024;

    const QList<LocalPrinter> &printers() const { return m_printers; }

    // The service's receipt of an order. A bill never opens the drawer.
    QCoro::Task<PrintOutcome> printOrder(std::int64_t orderId, ReceiptCopy copy);
    QCoro::Task<PrintOutcome> printBill(std::int64_t orderId);
    // Kitchen jobs the service rendered ("escpos", "printer" with its "id", "note"), one after the
    // other; one outcome per job, in order. Anything but a list is no jobs.
    QCoro::Task<QList<PrintOutcome>> printKitchenJobs(nlohmann::ordered_json jobs);
    // None when there is neither a slip nor a kick: then no printer is even looked up.
    QCoro::Task<std::optional<PrintOutcome>> printCashMovement(CashMovementPrint movement);
    QCoro::Task<PrinterStatus> probe(LocalPrinter printer);
    // Whether the receipt printer can take the drawer's slip before the drawer closes.
    QCoro::Task<PrintOutcome> shiftReadiness();
    // The service's test page for a printer it knows, else the till's own.
    QCoro::Task<PrintOutcome> testPrint(LocalPrinter printer);

    // The receipt of a sale the till holds, rendered here, with the printer's copies.
    QCoro::Task<PrintOutcome> printDocument(ReceiptDocument document, ReceiptCopy copy);
    // Kitchen tickets built on the till, one after the other, each on the kitchen printer of its
    // service id (else the default, else the first); one outcome per slip, in order.
    QCoro::Task<QList<PrintOutcome>> printKitchenTickets(QList<KitchenSlip> slips);
    // A drawer's slip, one copy: the service's own rendering of a drawer it knows, else (and
    // whenever the service fails or sends nothing) the till's.
    QCoro::Task<PrintOutcome> printShift(ShiftSlipDocument slip, std::optional<std::int64_t> serverShiftId);

    // The default complete receipt printer, else the first complete one.
    std::optional<LocalPrinter> printerFor() const;

    static PrintOutcome noReceiptPrinter();
    static PrintOutcome noKitchenPrinter();

private:
    // The complete kitchen printer of that service id, else the default, else the first.
    std::optional<LocalPrinter> kitchenFor(std::optional<std::int64_t> serverPrinterId) const;
    // Copies below 1 print once.
    QCoro::Task<PrintOutcome> send(LocalPrinter printer, QByteArray bytes,
                                   std::optional<std::int64_t> copies = {});
    QCoro::Task<PrintOutcome> printOrderUnguarded(std::int64_t orderId, bool bill, bool kick);
    QCoro::Task<PrintOutcome> printKitchenJob(nlohmann::ordered_json job);
    QCoro::Task<PrintOutcome> testPrintUnguarded(LocalPrinter printer);
    QCoro::Task<PrintOutcome> printKitchenTicket(KitchenSlip slip);
    // The service's bytes of a drawer slip; none when it fails or sends nothing usable.
    QCoro::Task<std::optional<QByteArray>> serviceShiftSlip(LocalPrinter printer, std::int64_t serverShiftId);

    QByteArray testPage(const LocalPrinter &printer) const;
    static QByteArray cashMovementBytes(const LocalPrinter &printer, const CashMovementPrint &movement);
    static QString ruler(int columns);
    // "2024-03-05 14:07", 24-hour clock.
    static QString slipTime(const LocalTime &at);

    TavriloApi &m_api;
    QList<LocalPrinter> m_printers;
    TransportFactory m_transportFor;
    const DeviceClock &m_clock;
    ReceiptRenderer m_receipts;
    ReceiptImage m_receiptImages;
    KitchenTicketImage m_ticketImages;
};
