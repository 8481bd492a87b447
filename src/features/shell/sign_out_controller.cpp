/*
 * Signs the cashier out in steps: request() asks first when the cart holds items, confirm() starts
 * the work, and signOut() ends the session, then empties the cart and tells the screen. `m_busy`
 * spans the wait, so a second tap starts nothing.
 */
#include "features/shell/sign_out_controller.h"

#include "core/app_state.h"
#include "domain/cart_controller.h"
#include "features/auth/auth_service.h"
#include "features/shell/till_status.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcSignOut, "tavrilo.signout")
} // namespace

SignOutController::SignOutController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {}

Registry *SignOutController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

void SignOutController::setFromAnywhere(bool value) {
    if (m_fromAnywhere == value) return;
    m_fromAnywhere = value;
    emit stateChanged();
}

void SignOutController::request() {
    Registry *r = registry();
    if (!r || m_busy) return;
    const Cart &cart = r->read(cartProvider).cart();
    if (!cart.isEmpty()) {
        emit confirmRequested(till_status::leaveOrderTitle, till_status::leaveOrderText(cart.itemCount()));
        return;
    }
    confirm();
}

void SignOutController::confirm() {
    if (!registry() || m_busy) return;
    auto started = signOut();
}

QCoro::Task<> SignOutController::signOut() {
    QPointer self(this);
    // A copy outside the controller, tested again after the wait because the sign-out may outlast
    // the registry.
    QPointer<Registry> registry = m_registry;
    m_busy = true;
    emit stateChanged();
    bool signedOut = false;
    try {
        auto ending = registry->read(authServiceProvider).signOut();
        co_await ending;
        signedOut = true;
    } catch (const std::exception &failure) {
        // The service's own failures are taken in by the sign-out; this one kept the sign-in.
        qCWarning(lcSignOut) << "signing out did not finish:" << failure.what();
    }
    if (!self) co_return;
    m_busy = false;
    emit stateChanged();
    if (!signedOut || !registry || registry->isTornDown()) co_return;
    // Cleared only after a finished sign-out; a failed one returns above and keeps the order.
    registry->read(cartProvider).clear();
    if (!m_fromAnywhere) {
        emit finished();
        co_return;
    }
    emit leaving();
    // A counter gives each request a new value, 4 then 5, where a flag set twice would look
    // unchanged.
    registry->set(signOutRequestProvider, registry->read(signOutRequestProvider) + 1);
}
