#include "features/printing/usb_transport.h"

#include "platform/spooler.h"
#include "platform/spooler_texts.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <optional>

QCoro::Task<> UsbPrinterTransport::send(QByteArray bytes, int copies) {
    if (m_queue.isEmpty()) throw PrintFailure(PrinterStatus::unavailable, spooler_texts::noPrinterName());
    // The worker holds its own copies: it may outlive this transport. (The future is made before
    // it is awaited: GCC mishandles a lambda's captures made inside a co_await expression.)
    QFuture<std::optional<PrintFailure>> writing =
        QtConcurrent::run([spooler = m_spooler, name = m_queue, bytes, copies] {
            try {
                spooler->write(name, bytes, copies);
            } catch (const PrintFailure &failure) {
                return std::optional<PrintFailure>(failure);
            }
            return std::optional<PrintFailure>();
        });
    const std::optional<PrintFailure> failure = co_await writing;
    if (failure) throw *failure;
}

QCoro::Task<PrinterStatus> UsbPrinterTransport::probe() {
    if (m_queue.isEmpty()) co_return PrinterStatus::unavailable;
    QFuture<PrinterStatus> probing =
        QtConcurrent::run([spooler = m_spooler, name = m_queue] { return spooler->probe(name); });
    const PrinterStatus status = co_await probing;
    co_return status;
}
