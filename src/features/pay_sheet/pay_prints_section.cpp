/*
 * Tracks the receipt and kitchen prints of the sheet's sale for the paid view and starts them
 * again on request. savedOnline and heldHere record what was started, printReceipt and
 * printKitchen hand work to AfterSale or OfflineHold, and the signals of those two come back
 * through receiptEnded and kitchenEnded. Each of these copies m_state, edits the copy and passes
 * it to publish, so the view sees one finished change rather than several half-made ones. The jobs
 * or slips must be recorded before a kitchen reprint can do anything.
 */
#include "features/pay_sheet/pay_prints_section.h"

#include "core/registry.h"
#include "features/pay_sheet/after_sale.h"
#include "features/pay_sheet/offline_hold.h"
#include "features/pay_sheet/pay_sheet_section_host.h"
#include "features/printing/print_service.h"

#include <QStringList>

#include <cstdint>

namespace {
// What failed of `printed`, matched to the outcomes by position; a job past the last outcome has
// no outcome to try again for.
template <class Job> Job paySheetStillToPrint(const Job &printed, const QList<PrintOutcome> &outcomes) {
    Job left;
    // With three jobs and the outcomes ok, failed, the second job is left and the third is
    // dropped. No outcomes leave nothing. The cast gives both sides a signed type, whether Job is
    // a std::vector or a QList.
    for (qsizetype i = 0; i < outcomes.size() && i < qsizetype(printed.size()); ++i)
        if (!outcomes[i].ok) left.push_back(printed[i]);
    return left;
}
} // namespace

PayPrintsSection::PayPrintsSection(PaySheetSectionHost &sheet) : m_sheet(sheet) {
    // Without a registry nothing is connected, so no outcome reaches this section.
    Registry *registry = m_sheet.registry();
    if (!registry) return;
    AfterSale &online = registry->read(afterSaleProvider);
    connect(&online, &AfterSale::receiptPrinted, this,
            [this](std::int64_t orderId, const PrintOutcome &outcome) {
                // An unset order ID equals no number, so outcomes of other orders are ignored
                // until the sheet has its own.
                if (m_sheet.state().orderId == orderId) receiptEnded(outcome);
            });
    connect(&online, &AfterSale::kitchenPrinted, this,
            [this](const QString &sale, const QList<PrintOutcome> &outcomes) {
                // The sale is empty until savedOnline; without the first test an outcome carrying
                // an empty sale would match it.
                if (!m_state.sale.isEmpty() && m_state.sale == sale) kitchenEnded(outcomes);
            });
    OfflineHold &held = registry->read(offlineHoldProvider);
    connect(&held, &OfflineHold::receiptPrinted, this,
            [this](const QString &localRef, const PrintOutcome &outcome) {
                if (m_sheet.state().localRef == localRef) receiptEnded(outcome);
            });
    connect(&held, &OfflineHold::kitchenPrinted, this,
            [this](const QString &localRef, const QList<PrintOutcome> &outcomes) {
                if (m_sheet.state().localRef == localRef) kitchenEnded(outcomes);
            });
}

bool PayPrintsSection::canPrintAgain() const {
    return m_sheet.state().orderId.has_value() || m_state.offlineReceipt.has_value();
}

QString PayPrintsSection::receiptSentence() const {
    return m_state.receiptOutcome ? m_state.receiptOutcome->sentence() : QString();
}

void PayPrintsSection::refresh() {
    // The order must stay that of m_shown: two bools swapped here would still compile.
    auto shown = std::tuple(canPrintAgain(), printingReceipt(), hasReceiptOutcome(), receiptPrinted(),
                            receiptSentence(), kitchenNoteText(), kitchenFailed(), printingKitchen());
    if (shown == m_shown) return;
    // Stored before the signal, so a slot that calls refresh again finds nothing changed and the
    // calls end there.
    m_shown = std::move(shown);
    emit changed();
}

void PayPrintsSection::publish(State next) {
    m_state = std::move(next);
    refresh();
}

void PayPrintsSection::savedOnline(const QString &sale, bool hasOrderId,
                                   std::vector<nlohmann::ordered_json> kitchenJobs) {
    State next = m_state;
    // The after-sale service started these; their ends come back through its signals.
    next.sale = sale;
    // With no order ID no receipt was started, and a raised flag would have no outcome to lower
    // it.
    next.printingReceipt = hasOrderId;
    // Read before the jobs are moved from on the next line.
    next.printingKitchen = !kitchenJobs.empty();
    next.kitchenJobs = std::move(kitchenJobs);
    publish(std::move(next));
}

void PayPrintsSection::heldHere(std::optional<ReceiptDocument> receipt, QList<KitchenSlip> slips) {
    // The jobs of savedOnline are left as they are; the slips count only while that list is empty.
    State next = m_state;
    // The offline hold started these; their ends come back through its signals.
    next.printingReceipt = receipt.has_value();
    next.printingKitchen = !slips.isEmpty();
    next.offlineReceipt = std::move(receipt);
    next.kitchenSlips = std::move(slips);
    publish(std::move(next));
}

void PayPrintsSection::receiptEnded(const PrintOutcome &outcome) {
    State next = m_state;
    next.printingReceipt = false;
    // Replaces the earlier outcome, which stays visible while a reprint runs.
    next.receiptOutcome = outcome;
    publish(std::move(next));
}

void PayPrintsSection::kitchenEnded(const QList<PrintOutcome> &outcomes) {
    State next = m_state;
    next.printingKitchen = false;
    QStringList failed;
    bool anyPrinted = false;
    // Two printers failing with the same sentence show it once.
    for (const PrintOutcome &outcome : outcomes) {
        if (outcome.ok)
            anyPrinted = true;
        else if (!failed.contains(outcome.sentence()))
            failed.append(outcome.sentence());
    }
    next.kitchenFailed = !failed.isEmpty();
    // The list that was sent is the one matched to the outcomes. Once everything printed it is
    // empty, and printKitchen then returns early.
    if (!next.kitchenJobs.empty())
        next.kitchenJobs = paySheetStillToPrint(next.kitchenJobs, outcomes);
    else
        next.kitchenSlips = paySheetStillToPrint(next.kitchenSlips, outcomes);
    // A failure outweighs a success: one ticket printed and one failed shows just the failure. No
    // outcomes clear the note.
    if (!failed.isEmpty())
        next.kitchenNote = failed.join(u' ');
    else if (anyPrinted)
        next.kitchenNote = kitchenPrintedNote;
    else
        next.kitchenNote = std::nullopt;
    publish(std::move(next));
}

void PayPrintsSection::printReceipt() {
    Registry *registry = m_sheet.registry();
    const PaySheetState &sale = m_sheet.state();
    // A second tap while the receipt prints is ignored.
    if (!registry || m_state.printingReceipt) return;
    if (!sale.orderId && !m_state.offlineReceipt) return;
    State next = m_state;
    next.printingReceipt = true;
    // The flag goes up before the service is called, so an outcome reported during that call can
    // still lower it.
    publish(std::move(next));
    // An order ID takes precedence over a receipt kept from the till.
    if (sale.orderId)
        registry->read(afterSaleProvider).printReceipt(*sale.orderId, ReceiptCopy::again);
    else
        registry->read(offlineHoldProvider)
            .printReceipt(sale.localRef.value_or(QString()), *m_state.offlineReceipt, ReceiptCopy::again);
}

void PayPrintsSection::printKitchen() {
    Registry *registry = m_sheet.registry();
    const PaySheetState &sale = m_sheet.state();
    if (!registry || m_state.printingKitchen) return;
    if (m_state.kitchenJobs.empty() && m_state.kitchenSlips.isEmpty()) return;
    State next = m_state;
    next.printingKitchen = true;
    publish(std::move(next));
    // Sent in the stored order, because kitchenEnded pairs outcomes with this same list by
    // position.
    if (!m_state.kitchenJobs.empty())
        registry->read(afterSaleProvider)
            .printKitchen(m_state.sale, QList<nlohmann::ordered_json>(m_state.kitchenJobs.begin(),
                                                                      m_state.kitchenJobs.end()));
    else
        registry->read(offlineHoldProvider)
            .printKitchen(sale.localRef.value_or(QString()), m_state.kitchenSlips);
}
