/*
 * Turns one order into the properties the page binds to and starts the page's actions. No getter
 * keeps a result: each works it out anew from the order the state holds, through the order view
 * functions, and wraps structs in QVariantMaps that QML can read. The order and the flags live in
 * the OrderDetailState, whose two signals both become stateChanged, so a merge or a finished
 * action makes QML read the properties again. Actions run as coroutines that are started and not
 * awaited; they keep guarded pointers, because the page may close while they are suspended.
 */
#include "features/sales/order_detail_controller.h"

#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"
#include "features/sales/kitchen_ticket_list.h"
#include "features/sales/order_actions.h"
#include "features/sales/order_detail_view.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcOrderDetail, "tavrilo.sales.orderdetail")

namespace of = order_fields;
} // namespace

// The state is a child of this controller and dies with it, which is what turns the QPointers held
// by suspended actions null.
OrderDetailController::OrderDetailController(Registry &registry, Json order, QString symbol, QObject *parent)
    : QObject(parent), m_registry(&registry),
      m_state(new OrderDetailState(std::move(order), std::move(symbol), this)) {
    // A merge emits only orderChanged, and the flags and the sentence emit only stateChanged, so
    // both must be forwarded or part of the page would go stale.
    connect(m_state, &OrderDetailState::orderChanged, this, &OrderDetailController::stateChanged);
    connect(m_state, &OrderDetailState::stateChanged, this, &OrderDetailController::stateChanged);
    // A kitchen printer added on this till offers the kitchen slips at once.
    connect(&registry.read(tillHasKitchenPrinterProvider), &DerivedValueBase::changed, this,
            &OrderDetailController::stateChanged);
}

// False once the registry is destroyed or torn down. Code that reads a provider asks this first,
// and asks again after an await, since either can happen in between.
bool OrderDetailController::live() const { return m_registry && !m_registry->isTornDown(); }

QString OrderDetailController::title() const { return orderDetailTitle(order()); }

bool OrderDetailController::kitchenSlipsShown() const {
    // The order of the tests matters: live() must come before the registry is dereferenced. An
    // order without an id gives 0 and hides the slips.
    return m_state->orderId() > 0 && live() && m_registry->read(tillHasKitchenPrinterProvider).value();
}

QString OrderDetailController::typeLabel() const { return of::text(of::at(order(), "type_label")); }

bool OrderDetailController::voided() const { return orderIsVoided(order()); }

QStringList OrderDetailController::facts() const { return orderHeadline(order()).facts; }

QVariantList OrderDetailController::notes() const {
    QVariantList out;
    // orderHeadline is worked out in full here and again in facts(); both read the same order, so
    // they agree.
    for (const OrderNote &note : orderHeadline(order()).notes)
        out.append(QVariantMap{{QStringLiteral("text"), note.text}, {QStringLiteral("tone"), note.tone}});
    return out;
}

QString OrderDetailController::soldHeading() const {
    return QStringLiteral("Sold — ") + orderUnitsText(of::maps(of::at(order(), "items")));
}

QVariantList OrderDetailController::lines() const {
    QVariantList out;
    for (const Json &item : of::maps(of::at(order(), "items"))) {
        const OrderSoldLine line = orderSoldLine(item, symbol());
        QVariantList rows;
        // The map keys here and below are the names the QML delegates read, so renaming one breaks
        // the page without a compile error.
        for (const OrderLineRow &row : line.rows)
            rows.append(QVariantMap{{QStringLiteral("kind"), row.kind},
                                    {QStringLiteral("text"), row.text},
                                    {QStringLiteral("price"), row.price}});
        // QML gets no std::optional, so the original price travels as a flag and a number. Without
        // the flag, a missing price and a real price of 0 would look the same.
        out.append(QVariantMap{{QStringLiteral("quantity"), line.quantity},
                               {QStringLiteral("name"), line.name},
                               {QStringLiteral("rows"), rows},
                               {QStringLiteral("subtotal"), line.subtotal},
                               {QStringLiteral("hasOriginal"), line.originalUnitPrice.has_value()},
                               {QStringLiteral("original"), line.originalUnitPrice.value_or(0)}});
    }
    return out;
}

QString OrderDetailController::totalsHeading() const {
    return voided() ? QStringLiteral("What it came to (voided)") : QStringLiteral("What it came to");
}

QVariantList OrderDetailController::totals() const {
    QVariantList out;
    for (const OrderTotalRow &row : orderTotals(order()))
        out.append(QVariantMap{{QStringLiteral("kind"), row.kind},
                               {QStringLiteral("label"), row.label},
                               {QStringLiteral("amount"), row.amount},
                               {QStringLiteral("dividerAbove"), row.dividerAbove}});
    return out;
}

QVariantList OrderDetailController::returns() const {
    QVariantList out;
    for (const OrderReturnCard &card : orderReturns(order()))
        out.append(QVariantMap{{QStringLiteral("key"), card.key},
                               {QStringLiteral("returnNo"), card.returnNo},
                               {QStringLiteral("meta"), card.meta},
                               {QStringLiteral("items"), card.items},
                               {QStringLiteral("reason"), card.reason},
                               {QStringLiteral("refundLabel"), card.refundLabel},
                               {QStringLiteral("amount"), card.amount}});
    return out;
}

bool OrderDetailController::netShown() const {
    // Needs both a return to show and a net figure from the service; an order with returns but no
    // numeric net shows none.
    return !of::maps(of::at(order(), "returns")).empty() && orderNetAfterReturns(order()).has_value();
}

// The 0 only fills in for a missing figure, so netShown has to be asked before this is displayed.
double OrderDetailController::net() const { return orderNetAfterReturns(order()).value_or(0); }

bool OrderDetailController::maySend() const { return orderMaySend(order()); }

QString OrderDetailController::fiscalSentence() const { return orderFiscalSentence(order()); }

bool OrderDetailController::mayChangeMethod() const { return orderMayChangeMethod(order()); }

bool OrderDetailController::mayReturn() const { return orderMayReturn(order()); }

// ---- actions ----------------------------------------------------------------------------------------

void OrderDetailController::reprint() {
    // Only a running print refuses another print. Printing and busy are separate flags, so a
    // service action under way does not block it.
    if (!live() || m_state->printing()) return;
    runReprint();
}

QCoro::Task<> OrderDetailController::runReprint() {
    // The coroutine can outlive this controller, so the state is watched through a QPointer and
    // the order's id is copied before the first suspension.
    QPointer<OrderDetailState> state(m_state);
    const std::int64_t orderId = m_state->orderId();
    // A QCoro task runs at once up to its first suspension, so the flag is set before reprint()
    // returns and a second press is already refused.
    state->setPrinting(true);
    state->setMessage(std::nullopt);
    std::optional<QString> sentence;
    try {
        // The print service is rebuilt from the printer list, so take it only once the list is fresh.
        auto loading = m_registry->read(localPrintersProvider).load();
        // The task stays in a local so that it lives across the suspension.
        co_await loading;
        // The state is tested first: if it is gone, so is this controller, and live() would read a
        // destroyed object.
        if (!state || !live()) co_return;
        // The shared_ptr keeps this service alive until the print ends, even if the provider
        // builds a new one meanwhile.
        const std::shared_ptr<PrintService> service = m_registry->read(printServiceProvider).service();
        auto printing = service->printOrder(orderId, ReceiptCopy::again);
        const PrintOutcome outcome = co_await printing;
        sentence = outcome.sentence();
    } catch (const std::exception &error) {
        // A failure is only logged. The sentence stays empty, so the page leaves the printing
        // state without a message.
        qCWarning(lcOrderDetail) << "the receipt of order" << orderId
                                 << "could not be printed again:" << error.what();
    }
    // Reached after success and failure alike, and the page may have closed during the print, so
    // the state is tested once more before it is written.
    if (!state) co_return;
    state->setPrinting(false);
    state->setMessage(sentence);
}

void OrderDetailController::openKitchenSlips(QQuickItem *context) {
    // Asks the same condition as the property, so a call arriving after the printer or the
    // registry went away does nothing.
    if (!kitchenSlipsShown()) return;
    auto showing = openKitchenReprint(context, m_state->orderId(), of::text(of::at(order(), "order_no")));
}

void OrderDetailController::returnItems(QQuickItem *context) {
    // One service action at a time: the busy flag set by the running one refuses this and the two
    // below. The task object is dropped on return, while the coroutine itself carries on.
    if (!live() || busy()) return;
    auto running = returnOrderItems(QPointer<OrderDetailState>(m_state), QPointer<QQuickItem>(context));
}

void OrderDetailController::changePaymentMethod(QQuickItem *context) {
    if (!live() || busy()) return;
    auto running =
        changeOrderPaymentMethod(QPointer<OrderDetailState>(m_state), QPointer<QQuickItem>(context));
}

void OrderDetailController::sendToAuthority() {
    if (!live() || busy()) return;
    auto running = sendOrderToAuthority(QPointer<OrderDetailState>(m_state));
}
