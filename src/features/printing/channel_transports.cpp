/*
 * Answers for Bluetooth and built-in printers where neither can be reached. Each send fails with
 * an "unsupported" PrintFailure whose text tells the user where such printing works, while the
 * built-in printers' probe and isAvailable answer without failing.
 */
#include "features/printing/channel_transports.h"

using namespace Qt::StringLiterals;

// No handler answers "pk.tavrilo.pos/bluetooth_printer", "pk.tavrilo.pos/sunmi_printer" or
// "pk.tavrilo.pos/zcs_printer" on this platform: each call ends as a call without a handler does.

namespace {

PrintFailure bluetoothElsewhere() {
    return PrintFailure(PrinterStatus::unsupported, u"Bluetooth printing runs in the Tavrilo Android app."_s);
}

PrintFailure builtInElsewhere() {
    return PrintFailure(PrinterStatus::unsupported,
                        u"The built-in printer runs in the Tavrilo Android app."_s);
}

} // namespace

QCoro::Task<> BluetoothPrinterTransport::send(QByteArray, int) {
    // The co_return is never reached but makes this a coroutine, so the failure is kept in the
    // task and thrown where it is awaited, not at the call.
    throw bluetoothElsewhere();
    co_return;
}

// "isAvailable" is asked first, and fails.
QCoro::Task<PrinterStatus> BluetoothPrinterTransport::probe() {
    throw bluetoothElsewhere();
    co_return PrinterStatus::unknown;
}

QCoro::Task<QList<BluetoothPrinterTransport::BondedDevice>> BluetoothPrinterTransport::bondedDevices() {
    throw bluetoothElsewhere();
    co_return QList<BondedDevice>();
}

QCoro::Task<> SunmiPrinterTransport::send(QByteArray, int) {
    throw builtInElsewhere();
    co_return;
}

// Returns a status where the Bluetooth probe throws, so a caller needs no catch to learn it.
QCoro::Task<PrinterStatus> SunmiPrinterTransport::probe() { co_return PrinterStatus::unsupported; }

QCoro::Task<bool> SunmiPrinterTransport::isAvailable() { co_return false; }

QCoro::Task<> ZcsPrinterTransport::send(QByteArray, int) {
    throw builtInElsewhere();
    co_return;
}

QCoro::Task<PrinterStatus> ZcsPrinterTransport::probe() { co_return PrinterStatus::unsupported; }

QCoro::Task<bool> ZcsPrinterTransport::isAvailable() { co_return false; }
