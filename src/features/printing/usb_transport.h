#pragma once

// A printer of the computer's print system ("usb" is the stored word). The spooler's calls block,
// so each runs on a short-lived worker of its own, given the name, the bytes and the copies.

#include "features/printing/transport.h"

#include <memory>

class UsbPrinterTransport final : public PrinterTransport {
public:
    UsbPrinterTransport(QString queue, std::shared_ptr<Spooler> spooler)
        : m_queue(std::move(queue)), m_spooler(std::move(spooler)) {}

    QCoro::Task<> send(QByteArray bytes, int copies) override;
    QCoro::Task<PrinterStatus> probe() override;

private:
    QString m_queue;
    std::shared_ptr<Spooler> m_spooler;
};
