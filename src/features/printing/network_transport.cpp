/*
 * Sends print jobs over a TCP socket without blocking the event loop. A job gets a socket from
 * connectRetrying, passes it to writeCopies and then waits for the connection to close; probe
 * makes a single connection and drops it. Each wait sleeps on a DeviceWatch with a time limit and
 * then looks at the device's real state, so a wake-up without progress does no harm.
 */
#include "features/printing/network_transport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

PrintFailure cutShort() { return PrintFailure(PrinterStatus::unreachable, PrintFailure::cutShortMessage()); }

} // namespace

DeviceWatch::DeviceWatch(QIODevice &device) {
    connect(&device, &QIODevice::bytesWritten, this, &DeviceWatch::woke);
    connect(&device, &QIODevice::aboutToClose, this, &DeviceWatch::woke);
    if (auto *socket = qobject_cast<QAbstractSocket *>(&device)) {
        connect(socket, &QAbstractSocket::stateChanged, this, &DeviceWatch::woke);
        // The flag is set before the signal goes out, so a coroutine woken by it already sees the
        // failure. It stays set, so an error that comes while nobody waits is not lost.
        connect(socket, &QAbstractSocket::errorOccurred, this, [this] {
            m_failed = true;
            emit woke();
        });
    }
}

QString NetworkPrinterTransport::address() const { return m_host + u':' + QString::number(m_port); }

QCoro::Task<std::unique_ptr<QTcpSocket>> NetworkPrinterTransport::connectOnce() {
    auto socket = std::make_unique<QTcpSocket>();
    DeviceWatch watch(*socket);
    const QDeadlineTimer deadline(m_timing.connectTimeout);
    socket->connectToHost(m_host, m_port);
    // connectToHost returns at once and the state changes later. Falling back to unconnected
    // inside this loop means that the attempt has ended, for instance by a refusal.
    while (socket->state() != QAbstractSocket::ConnectedState) {
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            const QString reason = socket->errorString();
            throw PrintFailure(PrinterStatus::unreachable, u"Could not reach "_s + address() + u" \u2014 "_s +
                                                               (reason.isEmpty() ? u"no answer"_s : reason) +
                                                               u'.');
        }
        // Each wake-up waits only for the rest of the limit: woken after 1500 of 4000 ms, the next
        // wait is at most 2500 ms.
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            socket->abort();
            throw PrintFailure(PrinterStatus::unreachable, address() + u" did not answer."_s);
        }
        co_await qCoro(&watch, &DeviceWatch::woke, milliseconds(left));
    }
    co_return socket;
}

QCoro::Task<std::unique_ptr<QTcpSocket>> NetworkPrinterTransport::connectRetrying() {
    // Only connecting is repeated, never writing, so a retry cannot print a copy twice. With the
    // default timing the worst case is three attempts and two pauses, 3 x 4000 + 2 x 800 = 13600
    // ms. The pause stands after the handler because C++ forbids co_await inside a catch block.
    for (int attempt = 1;; ++attempt) {
        try {
            co_return co_await connectOnce();
        } catch (const PrintFailure &) {
            if (attempt >= m_timing.attempts) throw;
        }
        // Precise: a coarse timer may fire up to 5% early, and the pause is a promise to the printer.
        QTimer pause;
        pause.setTimerType(Qt::PreciseTimer);
        pause.setSingleShot(true);
        pause.start(m_timing.pause);
        co_await qCoro(pause).waitForTimeout();
    }
}

// The device is held by reference and must outlive the task; the bytes are taken by value so that
// they last through the waits.
QCoro::Task<> NetworkPrinterTransport::writeCopies(QIODevice &device, QByteArray bytes, int copies,
                                                   milliseconds stall) {
    DeviceWatch watch(device);
    for (int i = 0; i < copies; ++i)
        if (device.write(bytes) != bytes.size()) throw cutShort();
    while (device.bytesToWrite() > 0) {
        if (watch.failed() || !device.isOpen()) throw cutShort();
        const qint64 before = device.bytesToWrite();
        // The limit is on silence, not on the whole job: any drop in the waiting bytes, say from
        // 5000 to 4000, starts a new full wait. Only a time-out with nothing moved counts as cut
        // short.
        const auto woken = co_await qCoro(&watch, &DeviceWatch::woke, stall);
        if (!woken && device.bytesToWrite() == before) throw cutShort();
    }
    // An empty buffer alone does not prove success, since a socket error can also leave nothing
    // waiting.
    if (watch.failed()) throw cutShort();
}

QCoro::Task<> NetworkPrinterTransport::send(QByteArray bytes, int copies) {
    // Destroyed on every way out, a failed write included.
    const std::unique_ptr<QTcpSocket> socket = co_await connectRetrying();
    co_await writeCopies(*socket, bytes, copies, m_timing.stall);
    // Everything is with the system now; closing has nothing left to lose.
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        DeviceWatch watch(*socket);
        const QDeadlineTimer deadline(m_timing.stall);
        // Running out of time here is no failure: the loop simply ends and the job still counts as
        // sent.
        while (socket->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
            co_await qCoro(&watch, &DeviceWatch::woke, milliseconds(deadline.remainingTime()));
    }
}

QCoro::Task<PrinterStatus> NetworkPrinterTransport::probe() {
    try {
        const std::unique_ptr<QTcpSocket> socket = co_await connectOnce();
        socket->abort();
    } catch (const PrintFailure &) {
        co_return PrinterStatus::unreachable;
    }
    // An accepted connection says nothing about paper or cover, so the answer is not `ready`.
    co_return PrinterStatus::unknown;
}
