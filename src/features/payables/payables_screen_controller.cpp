/*
 * Keeps the list of suppliers in step with the service and opens the pay sheet for one of them. A
 * listing starts on `load()`, when the link comes back, on a session change while online, and
 * after a recorded payment. Each change is made on a copy of the state and handed to `publish`,
 * which stores it and tells the view. A coroutine that has waited checks that the controller still
 * exists before it touches members again.
 */
#include "features/payables/payables_screen_controller.h"

#include "core/failure_sentence.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "core/tavrilo_api.h"
#include "domain/menu_bundle.h"
#include "features/auth/session.h"
#include "features/payables/pay_supplier_sheet_form.h"

#include <QVariantMap>

#include <cmath>
#include <exception>

PayablesScreenController::PayablesScreenController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    Registry *r = registry();
    // Without a registry nothing is connected and `online()` stays false, so neither a listing nor
    // a payment can start.
    if (!r) return;
    // What is owed is read again when the link comes back: the screen may have opened while it was
    // down and then holds nothing the service said.
    connect(&r->read(linkProvider), &LinkMonitor::onlineChanged, this, [this] {
        if (online())
            load();
        else
            emit stateChanged();
    });
    // The rows take their currency symbol from the menu, so a changed menu must make the view read
    // them again.
    connect(&r->read(menuProvider), &MenuHolder::changed, this, &PayablesScreenController::stateChanged);
    // A new sign-in (an offline one taken up again online, once the link is back) may be let in
    // where the last was refused: what it may see is asked again.
    r->listen(sessionProvider, this, [this](const std::optional<Session> &) {
        if (online()) load();
    });
}

Registry *PayablesScreenController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

void PayablesScreenController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

bool PayablesScreenController::online() const {
    Registry *r = registry();
    return r && r->read(linkProvider).online();
}

QString PayablesScreenController::currencySymbol() const {
    Registry *r = registry();
    const std::shared_ptr<const Menu> menu = r ? r->read(menuProvider).value() : nullptr;
    return menu ? menu->currencySymbol : QStringLiteral("Rs");
}

QVariantList PayablesScreenController::rows() const {
    const QString symbol = currencySymbol();
    QVariantList out;
    for (const PayableSupplier &supplier : m_state.suppliers) {
        // The sign is told in this word because the amount is shown without it: -250 becomes 250
        // "paid ahead".
        const QString standing = supplier.balance < 0   ? QStringLiteral("paid ahead")
                                 : supplier.balance > 0 ? QStringLiteral("owed")
                                                        : QStringLiteral("settled");
        out.append(QVariantMap{{QStringLiteral("name"), supplier.name},
                               {QStringLiteral("terms"), supplier.terms()},
                               {QStringLiteral("amount"), Money::format(std::fabs(supplier.balance), symbol)},
                               {QStringLiteral("standing"), standing}});
    }
    return out;
}

// The task handle may go at once: a QCoro task starts running when called and carries on after its
// handle is destroyed.
void PayablesScreenController::load() { auto running = listing(); }

QCoro::Task<> PayablesScreenController::listing() {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    const GenerationGuard generation(*r);
    if (!online()) {
        // What is owed cannot be trusted from here: nothing is asked, and what was shown stays.
        State idle = m_state;
        // `loading` starts out true, so a screen opened offline has to clear it although nothing
        // was asked.
        idle.loading = false;
        publish(std::move(idle));
        co_return;
    }
    State busy = m_state;
    busy.loading = true;
    busy.error.reset();
    publish(std::move(busy));
    // The outcome is gathered in locals, so no member is touched between the wait and the check
    // that follows it.
    std::optional<QList<PayableSupplier>> listed;
    std::optional<QString> failure;
    try {
        auto asking = r->read(apiProvider).get(listPath);
        const nlohmann::ordered_json answer = co_await asking;
        listed = PayableSupplier::listFrom(answer);
    } catch (...) {
        failure = failureSentence(std::current_exception(), QStringLiteral("Something went wrong."),
                                  {.doing = "listing the suppliers"});
    }
    // The controller may have been destroyed during the wait, and then even reading `m_state`
    // would be invalid.
    if (!self || !generation) co_return;
    // Copied afresh after the wait, so whatever was published meanwhile is not overwritten with
    // older values.
    State done = m_state;
    if (listed) {
        done.suppliers = std::move(*listed);
        done.listed = true;
    }
    // A success clears the last error, since `failure` is then empty; a failure sets it and leaves
    // the earlier suppliers on show.
    done.error = failure;
    done.loading = false;
    publish(std::move(done));
}

void PayablesScreenController::pay(int index, QQuickItem *host) {
    // The index comes from the view and may be out of date: with three suppliers, 3 or -1 does
    // nothing.
    if (!online() || index < 0 || index >= m_state.suppliers.size()) return;
    // The supplier is passed by value, so a listing that replaces the list while the sheet is open
    // does not change who is being paid.
    auto running = paying(m_state.suppliers.at(index), QPointer<QQuickItem>(host));
}

QCoro::Task<> PayablesScreenController::paying(PayableSupplier supplier, QPointer<QQuickItem> host) {
    QPointer self(this);
    if (!host) co_return;
    auto showing = openSupplierPaySheet(host, std::move(supplier));
    const std::optional<bool> paid = co_await showing;
    // False (cancelled) and no answer (dismissed) both end here; only a recorded payment makes the
    // balances worth reading again.
    if (!self || paid != true) co_return;
    auto listed = listing();
    co_await listed;
}
