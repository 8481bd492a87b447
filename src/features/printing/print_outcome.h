#pragma once

// How one print ended, as the screens show it. Printing never throws to its callers: every
// operation of the print service ends in one of these.

#include "features/printing/printer_records.h"
#include "platform/printer_status.h"

#include <QString>

#include <exception>
#include <optional>

struct PrintOutcome {
    // The printer's transport took the bytes.
    bool ok = false;
    // None when no printer of the needed role was found.
    std::optional<LocalPrinter> printer{};
    // Why it failed, for the cashier; none on success.
    std::optional<QString> note{};
    PrinterStatus status = PrinterStatus::ready;

    bool operator==(const PrintOutcome &) const = default;

    static PrintOutcome printed(LocalPrinter printer);
    static PrintOutcome failed(std::optional<LocalPrinter> printer, QString note, PrinterStatus status);
    static PrintOutcome fromFailure(LocalPrinter printer, const PrintFailure &failure);
    // A print that broke on the till rather than at a printer (its printers could not be read, a
    // bug): the failure's own sentence for the cashier, else a general one, the technical text
    // going to the log only. `doing` names the print in that log line.
    static PrintOutcome broke(std::optional<LocalPrinter> printer, const std::exception_ptr &failure,
                              const char *doing = "printing");

    // "Printed on Counter." when ok, else the note or the status's message.
    QString sentence() const;
};
