/*
 * Gathers what a drawer slip needs from the registry, the drawer row and the figures, then hands
 * the filled document to the print service. printShiftSlip calls shiftSlipFor for the document and
 * adds the service's id of the drawer only when its close was synced.
 */
#include "features/shifts/drawer_slip.h"

#include "core/json_values.h"
#include "core/trusted_clock.h"
#include "domain/bundle_rule.h"
#include "features/printing/current_print_service.h"
#include "features/printing/print_service.h"

#include <exception>
#include <memory>
#include <optional>

namespace {

using Json = nlohmann::ordered_json;

// The receipt block of the bundle in use, else of the one kept on the till; null without either.
Json receiptBlock(Registry &registry) {
    // Returned by value, because the bundle it is read from may be released when this function
    // ends.
    std::shared_ptr<const CachedMenuBundle> bundle = registry.read(bundleProvider).value();
    if (!bundle) bundle = registry.read(keptBundleProvider).value();
    if (!bundle) return Json();
    return json_values::at(bundle->data, "receipt");
}

} // namespace

ShiftSlipDocument shiftSlipFor(Registry &registry, const LocalShift &shift, const Json &figures) {
    // Must stay in scope while the slip is filled: company and branch are looked up inside it.
    const Json receipt = receiptBlock(registry);
    const Json &company = json_values::at(receipt, "company");
    const Json &branch = json_values::at(json_values::at(receipt, "branch"), "name");
    ShiftSlipFacts facts;
    facts.company = company.is_object() ? json_values::textForm(json_values::at(company, "name")) : QString();
    if (branch.is_string()) facts.branch = QString::fromStdString(branch.get<std::string>());
    if (!shift.terminalName.isEmpty()) facts.terminal = shift.terminalName;
    facts.openedAt = shift.openedAt.instant();
    facts.openedBy = shift.openedBy;
    // Left unset for a drawer that is still open.
    if (shift.closedAt) facts.closedAt = shift.closedAt->instant();
    facts.printedAt = registry.read(trustedClockProvider).now();
    return ShiftSlipDocument::fromDeclaration(figures, facts);
}

// The drawer and the figures are taken by value so that they last across the wait for the printer;
// the registry is only referred to and must outlive the print.
QCoro::Task<PrintOutcome> printShiftSlip(Registry &registry, LocalShift shift, Json figures) {
    std::shared_ptr<PrintService> printer;
    ShiftSlipDocument slip;
    // A failure while finding the printer or filling the slip becomes an outcome here, before
    // anything is sent to print.
    try {
        printer = registry.read(printServiceProvider).service();
        slip = shiftSlipFor(registry, shift, figures);
    } catch (...) {
        co_return PrintOutcome::broke(std::nullopt, std::current_exception(), "printing the drawer slip");
    }
    if (!printer) co_return PrintService::noReceiptPrinter();
    // Only a close the service has is printed as the service renders it.
    const std::optional<std::int64_t> serverId = shift.closeSynced ? shift.serverId : std::nullopt;
    co_return co_await printer->printShift(std::move(slip), serverId);
}
