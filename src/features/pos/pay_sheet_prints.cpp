// The prints of the sheet's sale as the paid view follows them: the receipt and the kitchen's
// jobs started after the sale (by the after-sale service or the offline hold), their outcomes,
// and printing again, where the kitchen prints only what failed.

#include "domain/cart_controller.h"
#include "features/pos/after_sale.h"
#include "features/pos/pay_sheet_controller.h"

#include <QStringList>

#include <cstdint>

// Routes print results back to this sheet. A sale saved on the service is matched by its order id,
// a sale held on the till by its local reference, so results of other sales are ignored. Passing
// this as the context ends the connections when the controller is destroyed.
void PaySheetController::followPrints() {
    AfterSale &online = m_registry->read(afterSaleProvider);
    connect(&online, &AfterSale::receiptPrinted, this,
            [this](std::int64_t orderId, const PrintOutcome &outcome) {
                // An empty orderId equals no number, so nothing gets through before the sale has
                // been saved.
                if (m_state.orderId == orderId) receiptEnded(outcome);
            });
    connect(&online, &AfterSale::kitchenPrinted, this,
            [this](std::int64_t orderId, const QList<PrintOutcome> &outcomes) {
                if (m_state.orderId == orderId) kitchenEnded(outcomes);
            });
    OfflineHold &held = m_registry->read(offlineHoldProvider);
    connect(&held, &OfflineHold::receiptPrinted, this,
            [this](const QString &localRef, const PrintOutcome &outcome) {
                if (m_state.localRef == localRef) receiptEnded(outcome);
            });
    connect(&held, &OfflineHold::kitchenPrinted, this,
            [this](const QString &localRef, const QList<PrintOutcome> &outcomes) {
                if (m_state.localRef == localRef) kitchenEnded(outcomes);
            });
}

void PaySheetController::receiptEnded(const PrintOutcome &outcome) {
    State next = m_state;
    next.printingReceipt = false;
    next.receiptOutcome = outcome;
    publish(std::move(next));
}

namespace {
// What failed of `printed`, matched to the outcomes by position; a job past the last outcome has
// no outcome to try again for.
template <class Job> Job paySheetStillToPrint(const Job &printed, const QList<PrintOutcome> &outcomes) {
    Job left;
    // Stops at the shorter of the two lists. With three jobs and the outcomes ok, failed, ok, only
    // the second job is left.
    for (qsizetype i = 0; i < outcomes.size() && i < qsizetype(printed.size()); ++i)
        if (!outcomes[i].ok) left.push_back(printed[i]);
    return left;
}
} // namespace

// Closes a kitchen run: lowers the flag that blocks another run, narrows the kept jobs or slips to
// the failed ones so that printKitchen() sends just those, and words the note.
void PaySheetController::kitchenEnded(const QList<PrintOutcome> &outcomes) {
    State next = m_state;
    next.printingKitchen = false;
    QStringList failed;
    bool anyPrinted = false;
    for (const PrintOutcome &outcome : outcomes) {
        if (outcome.ok)
            anyPrinted = true;
        else if (!failed.contains(outcome.sentence()))
            failed.append(outcome.sentence());
    }
    // Each distinct failure sentence is kept once, so two jobs failing for the same reason give
    // one sentence. The list is still empty only when no job failed.
    next.kitchenFailed = !failed.isEmpty();
    if (!next.kitchenJobs.empty())
        next.kitchenJobs = paySheetStillToPrint(next.kitchenJobs, outcomes);
    else
        next.kitchenSlips = paySheetStillToPrint(next.kitchenSlips, outcomes);
    // A failure outranks a success: one printed job and one failed job show the failure sentence
    // alone. With no outcomes the note is cleared.
    if (!failed.isEmpty())
        next.kitchenNote = failed.join(u' ');
    else if (anyPrinted)
        next.kitchenNote = kitchenPrintedNote;
    else
        next.kitchenNote = std::nullopt;
    publish(std::move(next));
}

void PaySheetController::heldHere(const HeldHere &held, const PayQuote &quote) {
    State next = m_state;
    next.saving = false;
    // There is no order number from the service here; localRef is what ties the hold's print
    // signals to this sheet.
    next.orderNo = QString();
    next.localRef = held.localRef;
    next.change = held.change;
    next.offlineReceipt = held.receipt;
    next.kitchenSlips = held.slips;
    // The offline hold started these; their ends come back through its signals.
    next.printingReceipt = held.receipt.has_value();
    next.printingKitchen = !held.slips.isEmpty();
    publish(std::move(next));
    if (m_display) m_display->showPaid(m_cart.cart(), quote);
}

// Prints the receipt again. The flag is published before the request and makes further taps return
// early until receiptEnded() lowers it.
void PaySheetController::printReceipt() {
    if (!m_registry || m_registry->isTornDown() || m_state.printingReceipt) return;
    if (!m_state.orderId && !m_state.offlineReceipt) return;
    State next = m_state;
    next.printingReceipt = true;
    publish(std::move(next));
    // The order id decides the route. Without one, the check above has already found an
    // offlineReceipt, so it can be dereferenced.
    if (m_state.orderId)
        m_registry->read(afterSaleProvider).printReceipt(*m_state.orderId);
    else
        m_registry->read(offlineHoldProvider)
            .printReceipt(m_state.localRef.value_or(QString()), *m_state.offlineReceipt);
}

void PaySheetController::printKitchen() {
    if (!m_registry || m_registry->isTornDown() || m_state.printingKitchen) return;
    if (m_state.kitchenJobs.empty() && m_state.kitchenSlips.isEmpty()) return;
    State next = m_state;
    next.printingKitchen = true;
    publish(std::move(next));
    // Jobs need an order id to go out, and slips go through the hold. If neither route applies, no
    // signal would come back to lower the flag raised above, so the run is ended here with no
    // outcomes.
    if (!m_state.kitchenJobs.empty() && m_state.orderId)
        m_registry->read(afterSaleProvider)
            .printKitchen(*m_state.orderId, QList<nlohmann::ordered_json>(m_state.kitchenJobs.begin(),
                                                                          m_state.kitchenJobs.end()));
    else if (!m_state.kitchenSlips.isEmpty())
        m_registry->read(offlineHoldProvider)
            .printKitchen(m_state.localRef.value_or(QString()), m_state.kitchenSlips);
    else
        kitchenEnded({});
}
