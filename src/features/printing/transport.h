#pragma once

// How finished ESC/POS bytes reach one printer, and how the printer's state is asked. The print
// service gets a transport for each job from `transportFor`; every failure is a PrintFailure.

#include "features/printing/printer_records.h"
#include "platform/printer_status.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class Spooler;

class PrinterTransport {
public:
    virtual ~PrinterTransport() = default;
    // Sends `bytes` `copies` times; ends when the printer's side took them all, else throws
    // PrintFailure. The transport must outlive the task.
    virtual QCoro::Task<> send(QByteArray bytes, int copies) = 0;
    // The printer's state; some transports throw PrintFailure instead.
    virtual QCoro::Task<PrinterStatus> probe() = 0;
};

// For kinds the till never prints to itself: every job fails with `message`.
class UnsupportedPrinterTransport final : public PrinterTransport {
public:
    explicit UnsupportedPrinterTransport(QString message) : m_message(std::move(message)) {}
    QCoro::Task<> send(QByteArray bytes, int copies) override;
    QCoro::Task<PrinterStatus> probe() override;

private:
    QString m_message;
};

// A transport made from the printer's fields as they are now; "usb" printers go through `spooler`.
std::unique_ptr<PrinterTransport> transportFor(const LocalPrinter &printer, std::shared_ptr<Spooler> spooler);
