/*
 * Starts placing an order or sending a round from the till's cart, one at a time, and reports the
 * outcome as a notice. `place` and `sendRound` take a claim and move it into a coroutine, so the
 * till counts as busy while the work runs. The coroutine gets its cart from `cartToSend`, hands it
 * to `HoldActions` and passes the notice to `tell`, which updates the cart. This object may be
 * gone after any wait, so a lifetime token taken at the start is checked before members are used
 * again.
 */
#include "features/holds/till_orders.h"

#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "features/holds/changed_elsewhere.h"
#include "features/holds/hold_service.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QLoggingCategory>

#include <exception>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcTillOrders, "tavrilo.primaryaction")
} // namespace

TillOrders::Claim::Claim(Claim &&other) noexcept : m_owner(std::exchange(other.m_owner, nullptr)) {}

TillOrders::Claim &TillOrders::Claim::operator=(Claim &&other) noexcept {
    if (this != &other) {
        // The claim held so far is given back first, or the count would never return to zero. The
        // self-check above keeps a claim from releasing itself.
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
    }
    return *this;
}

void TillOrders::Claim::release() {
    // Emptied before the owner is told, so a second release of the same claim counts nothing down.
    if (const QPointer<TillOrders> owner = std::exchange(m_owner, nullptr)) owner->release();
}

TillOrders::TillOrders(Registry &registry, QObject *parent) : QObject(parent), m_registry(&registry) {}

std::optional<TillOrders::Claim> TillOrders::claim() {
    if (busy()) return std::nullopt;
    return keepBusy();
}

TillOrders::Claim TillOrders::keepBusy() {
    // Only the first claim signals: 0 to 1 does, 1 to 2 does not, and on the way down only 1 to 0
    // does.
    if (++m_claims == 1) emit busyChanged();
    return Claim(this);
}

void TillOrders::release() {
    if (m_claims > 0 && --m_claims == 0) emit busyChanged();
}

// True means the work has started, not that the order was placed.
bool TillOrders::place(bool delivery, RenewApproval renew) {
    if (!m_registry || m_registry->isTornDown()) return false;
    std::optional<Claim> held = claim();
    if (!held) return false;
    auto placingNow = placing(std::move(*held), delivery, std::move(renew));
    return true;
}

bool TillOrders::sendRound(AskRemoveApproval askPin, RenewApproval renew) {
    if (!m_registry || m_registry->isTornDown()) return false;
    std::optional<Claim> held = claim();
    if (!held) return false;
    auto sending = sendingRound(std::move(*held), std::move(askPin), std::move(renew));
    return true;
}

QCoro::Task<std::optional<TillOrders::Sending>> TillOrders::cartToSend(const RenewApproval &renew) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    if (renew) {
        try {
            auto renewing = renew();
            if (!co_await renewing) co_return std::nullopt;
        } catch (const std::exception &error) {
            qCWarning(lcTillOrders) << "the approval could not be checked:" << error.what();
            co_return std::nullopt;
        }
    }
    // The token is asked first, since `m_registry` may only be read while this object lives.
    if (!alive.isAlive() || !m_registry || m_registry->isTornDown()) co_return std::nullopt;
    // Read after the approval: renewing it puts the manager's new approval into the cart.
    CartController &carts = m_registry->read(cartProvider);
    // The sale's UUID travels with the copied cart, so `tell` can see whether the till still shows
    // that sale.
    co_return Sending{carts.saleUuid(), carts.cart()};
}

QCoro::Task<> TillOrders::placing([[maybe_unused]] Claim claim, bool delivery, RenewApproval renew) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    auto reading = cartToSend(renew);
    std::optional<Sending> order = co_await reading;
    if (!order) co_return;
    HoldService holds(*m_registry);
    try {
        auto sending = delivery ? HoldActions::placeDelivery(holds, std::move(order->cart))
                                : HoldActions::hold(holds, std::move(order->cart));
        const HoldNotice notice = co_await sending;
        if (alive.isAlive()) tell(order->sale, notice);
    } catch (const HoldInterrupted &) {
        // The till restarted meanwhile; nobody is left to tell.
    } catch (const std::exception &error) {
        qCWarning(lcTillOrders) << "placing the order failed:" << error.what();
    }
}

QCoro::Task<> TillOrders::sendingRound(Claim claim, AskRemoveApproval askPin, RenewApproval renew) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    auto reading = cartToSend(renew);
    std::optional<Sending> order = co_await reading;
    if (!order) co_return;
    // Has its own pointer to the registry and lives in this frame, so it does not depend on this
    // object during the send.
    HoldService holds(*m_registry);
    // The controls are live while the manager types, and busy again through the second try.
    const AskRemoveApproval ask = [this, alive, &claim, askPin]() -> QCoro::Task<std::optional<Approval>> {
        claim.release();
        if (!askPin) co_return std::nullopt;
        auto asking = askPin();
        std::optional<Approval> approval = co_await asking;
        if (!alive.isAlive()) co_return std::nullopt;
        // Uses `keepBusy` and not `claim`, which would give nothing if another action had started
        // during the prompt; the count then simply reaches 2. Without a token there is no second
        // try to cover.
        if (approval && approval->token) claim = keepBusy();
        co_return approval;
    };
    try {
        auto sending = HoldActions::sendRound(holds, std::move(order->cart), ask);
        const std::optional<HoldNotice> notice = co_await sending;
        if (notice && alive.isAlive()) tell(order->sale, *notice);
    } catch (const HoldInterrupted &) {
    } catch (const std::exception &error) {
        qCWarning(lcTillOrders) << "sending the round failed:" << error.what();
    }
}

void TillOrders::tell(const QString &sale, const HoldNotice &notice) {
    if (!m_registry || m_registry->isTornDown()) return;
    CartController &carts = m_registry->read(cartProvider);
    // The cart is cleared only if the notice asks for it, and by sale, so a new sale begun
    // meanwhile is not emptied.
    if (notice.clearsCart && !carts.clearSale(sale))
        qCWarning(lcTillOrders) << "the cart changed while its order was on its way; it was left as it is";
    QString text = notice.text;
    // A cart the cashier has changed meanwhile is left as it is; the order is opened again by hand.
    if (notice.changed && carts.carries(sale))
        text = takeInTheChange(carts, *notice.changed, m_registry->read(menuProvider).value());
    m_registry->read(noticeMessengerProvider).showNotice(text, notice.tone);
}

std::unique_ptr<TillOrders> buildTillOrders(Registry &registry) {
    return std::make_unique<TillOrders>(registry);
}
