#pragma once

// The spooler over CUPS, through libcups only: raw jobs (no filters, the bytes reach the printer
// unchanged) and the printer's IPP state. No command line and no shell: a printer name is only
// ever an argument of a libcups call.

#include "platform/spooler.h"

#include <optional>

class CupsSpooler final : public Spooler {
public:
    // Talks to the computer's CUPS unless `server` names another (a host, or the path of a local
    // socket, as CUPS_SERVER takes it) with its `port`.
    explicit CupsSpooler(std::optional<QString> server = std::nullopt, int port = 631);

    QStringList printers() const override;
    std::optional<QString> defaultPrinter() const override;
    PrinterStatus probe(const QString &name) const override;
    void write(const QString &name, const QByteArray &bytes, int copies) const override;

    // A printer's state from its IPP attributes, in the order of the Windows status tests the
    // till was written for: paper, cover, off line, paused, error, else unknown.
    static PrinterStatus statusOf(int printerState, const QStringList &reasons, bool acceptingJobs);

private:
    std::optional<QString> m_server;
    int m_port;
};
