#pragma once

// The till's orders on their way. One guard per till covers the main action, whichever control
// started it (the compact strip's, the cart panel's, a shortcut key) and for as long as a sale is
// being saved, also after its pay sheet has closed: while it is held nothing starts another hold,
// round or pay sheet. A hold, a delivery placed or a kitchen round ends here rather than in the
// control that asked for it, which may be gone by then (opening the compact cart sheet drops the
// strip's): the cart is cleared when it still holds the order that was sent, and the notice shown.

#include "core/registry.h"
#include "core/service_lifetime.h"
#include "features/holds/hold_actions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class TillOrders : public QObject {
    Q_OBJECT
public:
    // Keeps the till busy while it lives; moving it moves the hold.
    class Claim {
    public:
        Claim() = default;
        Claim(Claim &&other) noexcept;
        Claim &operator=(Claim &&other) noexcept;
        Claim(const Claim &) = delete;
        Claim &operator=(const Claim &) = delete;
        ~Claim() { release(); }
        void release();

    private:
        friend class TillOrders;
        explicit Claim(TillOrders *owner) : m_owner(owner) {}
        QPointer<TillOrders> m_owner;
    };

    explicit TillOrders(Registry &registry, QObject *parent = nullptr);

    bool busy() const { return m_claims > 0; }
    // For a control starting an action: none while the till is busy.
    std::optional<Claim> claim();
    // For work already under way that must keep the till busy past the control that started it
    // (a sale still being saved when its sheet closes): always granted.
    Claim keepBusy();

    // Asked before an order goes, while the till is busy: false stops it (the approval the cart
    // carries no longer covers it and no manager renewed it).
    using RenewApproval = std::function<QCoro::Task<bool>()>;

    // Each sends the cart as it is once `renew` agreed, under its sale UUID, and answers false,
    // starting nothing, while the till is busy. `askPin` is asked once when the service wants a
    // manager before lines come off an order; the till is not busy while it is asked.
    bool place(bool delivery, RenewApproval renew = {});
    bool sendRound(AskRemoveApproval askPin, RenewApproval renew = {});

signals:
    void busyChanged();

private:
    void release();
    QCoro::Task<> placing(Claim claim, bool delivery, RenewApproval renew);
    QCoro::Task<> sendingRound(Claim claim, AskRemoveApproval askPin, RenewApproval renew);
    // The cart and its sale UUID as they are once `renew` agreed; none when it did not, or when
    // the till went away meanwhile.
    struct Sending {
        QString sale;
        Cart cart;
    };
    QCoro::Task<std::optional<Sending>> cartToSend(const RenewApproval &renew);
    // Clears the cart when the outcome says so and the cart still holds `sale`, and tells it.
    void tell(const QString &sale, const HoldNotice &notice);

    QPointer<Registry> m_registry;
    int m_claims = 0;
    ServiceLifetime m_lifetime{"the till's orders"};
};

std::unique_ptr<TillOrders> buildTillOrders(Registry &registry);
inline const Provider<TillOrders> tillOrdersProvider{"tillOrders", buildTillOrders};
