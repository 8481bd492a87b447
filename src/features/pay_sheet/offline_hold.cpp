#include "features/pay_sheet/offline_hold.h"

#include "core/money.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "data/db/unknown_outcomes.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "domain/pricing/discount_engine.h"
#include "domain/pricing/pricer.h"
#include "domain/terminal_notifier.h"
#include "features/auth/discount_approval.h"
#include "features/outbox/offline_kitchen_ticket.h"
#include "features/outbox/offline_receipt.h"
#include "features/outbox/offline_sale.h"
#include "features/outbox/outbox_notifier.h"
#include "features/outbox/parked_order.h"
#include "features/pay_sheet/after_sale.h"
#include "features/pay_sheet/parked_payment.h"
#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"
#include "features/shifts/current_shift.h"

#include <QLoggingCategory>

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcOfflineHold, "tavrilo.sale")

// The till's own pricing came to the totals the sale was paid at, so its line figures may print.
bool pricedAsPaid(const Quote &priced, const Quote &paid) {
    const auto same = [](double a, double b) { return std::abs(a - b) < 0.005; };
    return same(priced.total, paid.total) && same(priced.itemsTotal, paid.itemsTotal) &&
           same(priced.discountAmount, paid.discountAmount) && same(priced.taxTotal, paid.taxTotal) &&
           same(priced.deliveryCharge, paid.deliveryCharge);
}

} // namespace

OfflineHold::OfflineHold(Registry &registry, QObject *parent) : QObject(parent), m_registry(&registry) {}

QCoro::Task<bool> OfflineHold::isStillParked(Cart cart) {
    if (!cart.parkedUuid) co_return false;
    auto looking = m_registry->read(offlineStoreProvider).localHold(*cart.parkedUuid);
    const std::optional<LocalHold> parked = co_await looking;
    co_return parked.has_value();
}

QCoro::Task<HoldAnswer> OfflineHold::hold(SaleToHold sale) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    Registry &registry = *m_registry;
    const std::optional<TerminalInfo> terminal = registry.read(terminalProvider).terminal();
    if (!terminal || !terminal->offlineSelling) co_return HoldAnswer::notHere();
    const TrustedClock &clock = registry.read(trustedClockProvider);
    if (clock.rolledBack()) co_return HoldAnswer::refused(rolledBackMessage);
    const std::shared_ptr<const CachedMenuBundle> bundle = registry.read(bundleProvider).value();
    if (!bundle || bundle->isStale) co_return HoldAnswer::refused(staleMenuMessage);
    // What the service would refuse for want of a manager's approval is not kept to be refused later.
    if (const std::optional<ApprovalAction> missing = approvalToRenew(*sale.cart, registry))
        co_return HoldAnswer::refused(approvalNotRenewedMessage(*missing));

    const Cart &cart = *sale.cart;
    // A parked order goes up first, as the hold it is under its own key (which may be on the
    // service already, its answer lost), and the sale then completes the order the service keeps
    // for that key: the sale never goes under the parked order's key as a new order.
    auto looking = isStillParked(cart);
    const bool parked = co_await looking;
    alive.check();

    // The sale's own key. A recalled order of the service keeps the key it was created under for
    // that request alone, as a parked order does: the sale goes up as the order's completion, under
    // the completion's own key, the one an attempt from the sheet went under, whose answer may have
    // been lost. The row keeps it for every resend.
    QString clientUuid = sale.attemptUuid;
    std::optional<QString> completing;
    if (cart.orderId)
        completing = recalledOrderKey(*cart.orderId);
    else if (cart.parkedUuid && parked)
        completing = *cart.parkedUuid;
    else if (cart.parkedUuid)
        clientUuid = *cart.parkedUuid;
    if (completing) {
        auto keying = parkedCompletionKey(registry.read(unknownOutcomesProvider), *completing);
        clientUuid = co_await keying;
        alive.check();
    }
    std::map<QString, std::int64_t> accounts;
    for (const auto &[method, account] : sale.landsIn)
        accounts.emplace(method, account.id);
    const std::optional<LocalShift> &drawer = registry.read(currentShiftProvider).state();
    const UtcTime now = clock.now();
    OfflineStore &store = registry.read(offlineStoreProvider);
    auto taking = OfflineSale(store).take({
        .paymentAccounts = std::move(accounts),
        .branchId = terminal->branchId,
        .cart = cart,
        .clientUuid = clientUuid,
        .payments = sale.payments,
        // The charge before any waiver: the service waives it again from the campaign.
        .deliveryCharge = sale.quote.deliveryCharge + sale.quote.deliveryWaived,
        .quoted = QuotedTotals::of(sale.quote),
        .paymentReference = sale.reference,
        .rungAt = LocalTime::fromUtc(now),
        .settlesHoldUuid = parked ? cart.parkedUuid : std::optional<QString>(),
        .settlesOrderId = cart.orderId,
        .shiftClientUuid = drawer ? std::optional(drawer->clientUuid) : std::nullopt,
        .cashTendered = sale.tendered,
        .terminalName = terminal->name,
    });
    const HeldSale stored = co_await taking;
    alive.check();
    if (completing) {
        // The sale keeps the completion's key from here on; one left kept as well only waits.
        try {
            auto forgetting = forgetParkedCompletion(registry.read(unknownOutcomesProvider), *completing);
            co_await forgetting;
        } catch (const std::exception &error) {
            qCWarning(lcOfflineHold) << "a held sale's completion key could not be let go:" << error.what();
        }
        alive.check();
    }

    try {
        auto tidying = clearParked(store, cart, {.keepParked = parked});
        co_await tidying;
    } catch (const std::exception &error) {
        // The sale is in the outbox; a parked copy left behind is the lesser harm than a sale
        // reported as failed and rung again.
        qCWarning(lcOfflineHold) << "a held sale's parked copy could not be tidied:" << error.what();
    }
    alive.check();

    HeldHere held{.localRef = stored.localRef, .change = sale.change};
    held.receipt = receiptFor(sale, stored.localRef, now, terminal->name);
    held.slips = kitchenFor(sale, stored.localRef, now, terminal->name);

    CartController &cartController = registry.read(cartProvider);
    // A cashier who went on ringing a new sale meanwhile keeps it.
    if (!cartController.clearSale(sale.attemptUuid))
        qCWarning(lcOfflineHold) << "the cart changed while its sale was held; it was left as it is";
    refreshOutbox();

    if (held.receipt) printReceipt(held.localRef, *held.receipt, ReceiptCopy::first);
    if (!held.slips.isEmpty()) printKitchen(held.localRef, held.slips);
    co_return HoldAnswer{.dealt = true, .held = std::move(held)};
}

void OfflineHold::refreshOutbox() { m_registry->read(outboxProvider).startLoad(); }

std::optional<ReceiptDocument> OfflineHold::receiptFor(const SaleToHold &sale, const QString &localRef,
                                                       UtcTime now, const QString &terminalName) const {
    const std::shared_ptr<const CachedMenuBundle> bundle = m_registry->read(bundleProvider).value();
    if (!bundle || !sale.menu) return std::nullopt;
    const OfflineReceipt receipts(bundle->data);
    if (!receipts.isReady()) return std::nullopt;
    const std::optional<TerminalInfo> terminal = m_registry->read(terminalProvider).terminal();
    Quote priced;
    try {
        priced = Pricer(*sale.menu, terminal ? terminal->branchId : 0).price(*sale.cart, now, sale.payments);
        // The service may price the sale otherwise (offers of its own, a price changed since the
        // menu was cached): the receipt says what was paid.
        if (!pricedAsPaid(priced, sale.quote)) priced = paidQuoteOf(sale.quote, *sale.cart);
    } catch (const DiscountRefused &) {
        // The sale is stored already: it prints as it was paid.
        priced = paidQuoteOf(sale.quote, *sale.cart);
    } catch (const std::exception &error) {
        qCWarning(lcOfflineHold) << "a held sale could not be priced for its receipt:" << error.what();
        priced = paidQuoteOf(sale.quote, *sale.cart);
    }
    std::map<QString, QString> labels;
    for (const auto &[method, account] : sale.landsIn)
        labels.emplace(method, account.name);
    return receipts.forSale({.paymentLabels = std::move(labels),
                             .cart = *sale.cart,
                             .cashierName = sale.cashierName.value_or(QString()),
                             .orderNo = localRef,
                             .payments = sale.payments,
                             .quote = std::move(priced),
                             .at = now,
                             .cashTendered = sale.tendered,
                             .terminalName = terminalName});
}

QList<KitchenSlip> OfflineHold::kitchenFor(const SaleToHold &sale, const QString &localRef, UtcTime now,
                                           const QString &terminalName) const {
    const std::shared_ptr<const CachedMenuBundle> bundle = m_registry->read(bundleProvider).value();
    if (!bundle) return {};
    const OfflineKitchenTicket tickets(bundle->data,
                                       sale.menu ? sale.menu->categories : std::vector<Category>{});
    const std::optional<TerminalInfo> terminal = m_registry->read(terminalProvider).terminal();
    const Cart extended =
        withFreeLines(*sale.cart, sale.menu.get(), terminal ? terminal->branchId : 0, now, sale.payments);
    QList<KitchenSlip> slips;
    for (const KitchenChange &change : OfflineKitchenTicket::changesFor(extended))
        slips.append(tickets.forSale(change.cart, {.cashierName = sale.cashierName.value_or(QString()),
                                                   .orderNo = localRef,
                                                   .time = LocalTime::fromUtc(now),
                                                   .terminalName = terminalName,
                                                   .kind = change.kind}));
    return slips;
}

Cart OfflineHold::withFreeLines(const Cart &cart, const Menu *menu, std::int64_t branchId, UtcTime now,
                                const PaymentAmounts &payments) {
    if (!menu) return cart;
    Quote priced;
    try {
        priced = Pricer(*menu, branchId).price(cart, now, payments);
    } catch (const std::exception &) {
        return cart;
    }
    Cart extended = cart;
    for (std::size_t i = cart.lines.size(); i < priced.lines.size(); ++i) {
        const QuotedLine &line = priced.lines[i];
        if (!line.freeOffer) continue;
        const std::optional<MenuMatch> found = MenuLookup::byVariantId(*menu, line.variantId);
        if (!found || !found->product || !found->variant) continue;
        extended.lines.emplace_back(CartLineFields{
            .key = u"free-"_s + QString::number(line.variantId),
            .product = std::make_shared<const Product>(*found->product),
            .variant = *found->variant,
            .quantity = std::int64_t(std::llround(line.quantity)),
            .modifiers = line.modifiers,
        });
    }
    return extended;
}

Quote OfflineHold::paidQuoteOf(const Quote &quote, const Cart &cart) {
    Quote paid{.itemsTotal = quote.itemsTotal,
               .discountAmount = quote.discountAmount,
               .deliveryCharge = quote.deliveryCharge,
               .deliveryWaived = quote.deliveryWaived,
               .netTotal = Money::round(quote.total - quote.taxTotal),
               .taxTotal = quote.taxTotal,
               .total = quote.total,
               .taxBreakdown = quote.taxBreakdown};
    for (const CartLine &line : cart.lines) {
        const double amount = Money::round(line.unitPrice() * double(line.quantity()));
        paid.lines.push_back({.productId = line.product().id,
                              .variantId = line.variant().id,
                              .name = line.product().name,
                              .variantName = line.variant().name,
                              .quantity = double(line.quantity()),
                              .basePrice = line.unitPrice(),
                              .unitPrice = line.unitPrice(),
                              .grossAmount = amount,
                              .netAmount = amount,
                              .lineTotal = amount,
                              .modifiers = line.modifiers()});
    }
    return paid;
}

QCoro::Task<> OfflineHold::printReceipt(QString localRef, ReceiptDocument receipt, ReceiptCopy copy) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    std::optional<PrintOutcome> outcome;
    try {
        // The print service is rebuilt from the list, so read it only once the list is fresh.
        auto loading = m_registry->read(localPrintersProvider).load();
        co_await loading;
        if (!alive.isAlive()) co_return;
        const std::shared_ptr<PrintService> service = m_registry->read(printServiceProvider).service();
        auto printing = service->printDocument(std::move(receipt), copy);
        outcome = co_await printing;
    } catch (...) {
        outcome =
            PrintOutcome::broke(std::nullopt, std::current_exception(), "starting a held sale's receipt");
    }
    if (!alive.isAlive()) co_return;
    QMetaObject::invokeMethod(
        this,
        [this, localRef = std::move(localRef), outcome = *outcome] {
            emit receiptPrinted(localRef, outcome);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> OfflineHold::printKitchen(QString localRef, QList<KitchenSlip> slips) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    QList<PrintOutcome> outcomes;
    try {
        auto loading = m_registry->read(localPrintersProvider).load();
        co_await loading;
        if (!alive.isAlive()) co_return;
        const std::shared_ptr<PrintService> service = m_registry->read(printServiceProvider).service();
        auto printing = service->printKitchenTickets(slips);
        outcomes = co_await printing;
    } catch (...) {
        // Every slip failed, so every one is offered again.
        const PrintOutcome broke = PrintOutcome::broke(std::nullopt, std::current_exception(),
                                                       "starting a held sale's kitchen tickets");
        outcomes = QList<PrintOutcome>(slips.size(), broke);
    }
    if (!alive.isAlive()) co_return;
    QMetaObject::invokeMethod(
        this, [this, localRef = std::move(localRef), outcomes] { emit kitchenPrinted(localRef, outcomes); },
        Qt::QueuedConnection);
}

std::unique_ptr<OfflineHold> buildOfflineHold(Registry &registry) {
    return std::make_unique<OfflineHold>(registry);
}
