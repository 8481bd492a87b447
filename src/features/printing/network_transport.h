#pragma once

// A network printer: raw TCP to its host and port (9100 by default). A job connects (4 s, up to 3
// attempts 800 ms apart), writes every copy back to back on that one connection and closes it.

#include "features/printing/transport.h"

#include <QIODevice>
#include <QObject>

#include <chrono>
#include <memory>

class QTcpSocket;

struct NetworkTiming {
    std::chrono::milliseconds connectTimeout{4'000};
    int attempts = 3;
    std::chrono::milliseconds pause{800};
    // Longest wait for the printer to take more bytes before the job counts as cut short.
    std::chrono::milliseconds stall{30'000};
};

class NetworkPrinterTransport final : public PrinterTransport {
public:
    NetworkPrinterTransport(QString host, quint16 port, NetworkTiming timing = {})
        : m_host(std::move(host)), m_port(port), m_timing(timing) {}

    QCoro::Task<> send(QByteArray bytes, int copies) override;
    // One attempt, no retries: `unknown` when the printer answers, else `unreachable`.
    QCoro::Task<PrinterStatus> probe() override;

    // Writes `bytes` `copies` times to an open device and waits until the device has passed them
    // all on. Throws PrintFailure (`unreachable`, cut short) when the device takes fewer bytes,
    // fails, closes or stalls on the way.
    static QCoro::Task<> writeCopies(QIODevice &device, QByteArray bytes, int copies,
                                     std::chrono::milliseconds stall);

private:
    QCoro::Task<std::unique_ptr<QTcpSocket>> connectOnce();
    QCoro::Task<std::unique_ptr<QTcpSocket>> connectRetrying();
    QString address() const;

    QString m_host;
    quint16 m_port;
    NetworkTiming m_timing;
};

// Wakes a waiting coroutine on any progress of a device: bytes written, a closing, and for a
// socket a change of state or an error, which it remembers.
class DeviceWatch : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatch(QIODevice &device);
    bool failed() const { return m_failed; }

signals:
    void woke();

private:
    bool m_failed = false;
};
