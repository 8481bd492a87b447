/*
 * Builds the result of a print from what happened to it. The failing paths meet in failed, which
 * always stores a note, so sentence falls back to the status's message only for a result put
 * together elsewhere without one.
 */
#include "features/printing/print_outcome.h"

#include "core/failure_sentence.h"

using namespace Qt::StringLiterals;

PrintOutcome PrintOutcome::printed(LocalPrinter printer) {
    return {.ok = true, .printer = std::move(printer), .status = PrinterStatus::ready};
}

PrintOutcome PrintOutcome::failed(std::optional<LocalPrinter> printer, QString note, PrinterStatus status) {
    return {.ok = false, .printer = std::move(printer), .note = std::move(note), .status = status};
}

PrintOutcome PrintOutcome::fromFailure(LocalPrinter printer, const PrintFailure &failure) {
    return failed(std::move(printer), failure.sentence(), failure.status());
}

PrintOutcome PrintOutcome::broke(std::optional<LocalPrinter> printer, const std::exception_ptr &failure,
                                 const char *doing) {
    return failed(std::move(printer),
                  failureSentence(failure, u"Printing stopped on this till. Try again."_s, {.doing = doing}),
                  PrinterStatus::unknown);
}

QString PrintOutcome::sentence() const {
    // A success without a printer still gets a full sentence, "Printed on the receipt printer."
    if (ok) return u"Printed on "_s + (printer ? printer->name : u"the receipt printer"_s) + u'.';
    return note ? *note : status.message();
}
