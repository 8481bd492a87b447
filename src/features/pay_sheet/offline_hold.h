#pragma once

// Holding a paid sale on the till when saving it could not reach the service: the sale goes into
// the outbox, the local records of what it settled are tidied, its receipt and kitchen tickets are
// built here from the cached bundle, the cart is emptied, the outbox is refreshed and the prints
// start. It lives in the registry, so closing the pay sheet while the sale is being held cannot
// leave a stored sale in the cart or unprinted.

#include "core/registry.h"
#include "core/service_lifetime.h"
#include "domain/cart.h"
#include "domain/pricing/payment_accounts.h"
#include "domain/pricing/quote.h"
#include "domain/pricing/tax_calculator.h"
#include "features/printing/kitchen_ticket_document.h"
#include "features/printing/print_outcome.h"
#include "features/printing/print_service.h"
#include "features/printing/receipt_document.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

class Menu;

// The sale as the pay sheet pays it, worked out while the sheet still held it.
struct SaleToHold {
    std::shared_ptr<const Cart> cart{};
    // The quote the save pays: the service's, or the till's own.
    Quote quote{};
    // The cart's sale UUID it was charged under; the cart is emptied only while it carries it.
    QString attemptUuid{};
    // By method, on the quote's total.
    PaymentAmounts payments{};
    // The account each method lands in.
    std::map<QString, PaymentAccountOption> landsIn{};
    std::optional<QString> reference{};
    // The cash handed over, when the sheet asked for it.
    std::optional<double> tendered{};
    double change = 0;
    std::optional<QString> cashierName{};
    std::shared_ptr<const Menu> menu{};
};

// What was built for a sale held here.
struct HeldHere {
    QString localRef{};
    double change = 0;
    // None without a receipt block in the bundle, or without a menu.
    std::optional<ReceiptDocument> receipt{};
    QList<KitchenSlip> slips{};
};

struct HoldAnswer {
    // False: this till may not hold sales, and the save's own failure stands.
    bool dealt = false;
    // Holding was refused with this sentence; nothing was stored.
    std::optional<QString> refusal{};
    std::optional<HeldHere> held{};

    static HoldAnswer notHere() { return {}; }
    static HoldAnswer refused(QString sentence) { return {.dealt = true, .refusal = std::move(sentence)}; }
};

class OfflineHold : public QObject {
    Q_OBJECT
public:
    static inline const QString rolledBackMessage =
        QStringLiteral("This device's date is behind the last time it reached Tavrilo. Set the date "
                       "correctly, or connect it once, before selling offline.");
    static inline const QString staleMenuMessage = QStringLiteral(
        "This till has not had a menu update in too long. Connect it to the internet before selling.");

    explicit OfflineHold(Registry &registry, QObject *parent = nullptr);

    // Holds the sale; the cart is emptied (when it still is this sale's), the outbox refreshed and
    // the prints started, whether or not the sheet is still open.
    QCoro::Task<HoldAnswer> hold(SaleToHold sale);

    // The receipt built here, and the kitchen slips; each ends in its signal, also when the
    // printers cannot even be read. Also the paid view's print-again actions. The signal comes
    // from the event loop, never from inside this call, so a caller learns what it started before
    // it ends.
    QCoro::Task<> printReceipt(QString localRef, ReceiptDocument receipt, ReceiptCopy copy);
    QCoro::Task<> printKitchen(QString localRef, QList<KitchenSlip> slips);

    // The cart with the campaign's free lines added, for the kitchen; the cart as it is when the
    // till cannot price it.
    static Cart withFreeLines(const Cart &cart, const Menu *menu, std::int64_t branchId, UtcTime now,
                              const PaymentAmounts &payments);
    // A priced quote of the paid totals, for a receipt when the till's pricing refuses the cart:
    // each line at its own price, the totals as they were paid.
    static Quote paidQuoteOf(const Quote &quote, const Cart &cart);

signals:
    void receiptPrinted(const QString &localRef, const PrintOutcome &outcome);
    // One outcome per slip, in order.
    void kitchenPrinted(const QString &localRef, const QList<PrintOutcome> &outcomes);

private:
    QCoro::Task<bool> isStillParked(Cart cart);
    std::optional<ReceiptDocument> receiptFor(const SaleToHold &sale, const QString &localRef, UtcTime now,
                                              const QString &terminalName) const;
    QList<KitchenSlip> kitchenFor(const SaleToHold &sale, const QString &localRef, UtcTime now,
                                  const QString &terminalName) const;
    void refreshOutbox();

    QPointer<Registry> m_registry;
    ServiceLifetime m_lifetime{"the offline hold"};
};

std::unique_ptr<OfflineHold> buildOfflineHold(Registry &registry);
inline const Provider<OfflineHold> offlineHoldProvider{"offlineHold", buildOfflineHold};
