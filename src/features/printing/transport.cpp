/*
 * Chooses how a job reaches a printer from the printer's stored transport kind. Kinds the till
 * does not print to itself get a transport that refuses every job with a message fit for that
 * kind. A missing host, mac or queue is handed on as an empty string, so the chosen transport has
 * to answer for it.
 */
#include "features/printing/transport.h"

#include "features/printing/channel_transports.h"
#include "features/printing/esc_pos.h"
#include "features/printing/network_transport.h"
#include "features/printing/usb_transport.h"

using namespace Qt::StringLiterals;

QCoro::Task<> UnsupportedPrinterTransport::send(QByteArray, int) {
    throw PrintFailure(PrinterStatus::unsupported, m_message);
    // Never reached, but it makes this function a coroutine, so the failure is kept in the task
    // and surfaces where the task is awaited.
    co_return;
}

QCoro::Task<PrinterStatus> UnsupportedPrinterTransport::probe() { co_return PrinterStatus::unsupported; }

std::unique_ptr<PrinterTransport> transportFor(const LocalPrinter &printer,
                                               std::shared_ptr<Spooler> spooler) {
    switch (printer.transport) {
    case PrintTransport::browser:
        return std::make_unique<UnsupportedPrinterTransport>(
            u"This printer prints from the web POS, not from the app."_s);
    case PrintTransport::network:
        // Clamped before narrowing: 70000 becomes 65535, where a bare cast would wrap to 4464.
        return std::make_unique<NetworkPrinterTransport>(
            printer.host.value_or(QString()), quint16(std::clamp<std::int64_t>(printer.port, 0, 65535)));
    case PrintTransport::bluetooth:
        return std::make_unique<BluetoothPrinterTransport>(printer.mac.value_or(QString()));
    case PrintTransport::usb:
        return std::make_unique<UsbPrinterTransport>(printer.queue.value_or(QString()), std::move(spooler));
    case PrintTransport::sunmiCloud:
        return std::make_unique<UnsupportedPrinterTransport>(
            u"The server sends this printer its jobs \u2014 nothing to do on the till."_s);
    case PrintTransport::sunmiInner:
        return std::make_unique<SunmiPrinterTransport>();
    case PrintTransport::zcsInner:
        return std::make_unique<ZcsPrinterTransport>(EscPos::columnsFor(printer.paper));
    }
    // Reached only by a value outside the cases above.
    return std::make_unique<UnsupportedPrinterTransport>(PrinterStatus(PrinterStatus::unsupported).message());
}
