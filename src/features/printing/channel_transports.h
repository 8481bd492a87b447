#pragma once

// Printers that only the Android app's native side can reach: Bluetooth printers and the built-in
// printers of Sunmi and ZCS devices, over its method channels. Nothing handles those channels on
// this platform, so every call ends for want of a handler and says where such printers print.

#include "features/printing/transport.h"

class BluetoothPrinterTransport final : public PrinterTransport {
public:
    explicit BluetoothPrinterTransport(QString mac) : m_mac(std::move(mac)) {}
    QCoro::Task<> send(QByteArray bytes, int copies) override;
    // Throws: the channel's "isAvailable" cannot be asked.
    QCoro::Task<PrinterStatus> probe() override;

    struct BondedDevice {
        QString mac;
        QString name;
    };
    QCoro::Task<QList<BondedDevice>> bondedDevices();

private:
    QString m_mac;
};

class SunmiPrinterTransport final : public PrinterTransport {
public:
    QCoro::Task<> send(QByteArray bytes, int copies) override;
    QCoro::Task<PrinterStatus> probe() override;
    QCoro::Task<bool> isAvailable();
};

class ZcsPrinterTransport final : public PrinterTransport {
public:
    explicit ZcsPrinterTransport(int columns) : m_columns(columns) {}
    QCoro::Task<> send(QByteArray bytes, int copies) override;
    QCoro::Task<PrinterStatus> probe() override;
    QCoro::Task<bool> isAvailable();

private:
    int m_columns;
};
