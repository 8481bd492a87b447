#include "features/pay_sheet/after_sale.h"

#include "data/db/offline_store.h"
#include "domain/cart_controller.h"
#include "features/printing/current_print_service.h"
#include "features/printing/local_printers.h"

#include <QLoggingCategory>

#include <exception>
#include <optional>

Q_LOGGING_CATEGORY(lcAfterSale, "tavrilo.sale")

QCoro::Task<> clearParked(OfflineStore &store, Cart cart, ParkedTidy tidy) {
    if (cart.orderId) {
        auto forgetting = store.forgetServerHold(*cart.orderId);
        co_await forgetting;
    }
    if (!cart.parkedUuid) co_return;
    const QString parked = *cart.parkedUuid;
    if (tidy.keepParked) {
        auto closing = store.closeHold(parked);
        co_await closing;
        co_return;
    }
    if (tidy.serverOrderId) {
        auto linking = store.linkHold(parked, *tidy.serverOrderId);
        co_await linking;
    }
    auto dropping = store.dropHold(parked);
    co_await dropping;
}

AfterSale::AfterSale(OfflineStore &store, CartController &cart, LocalPrinters &printers,
                     CurrentPrintService &print, QObject *parent)
    : QObject(parent), m_store(store), m_cart(cart), m_printers(printers), m_print(print) {}

QCoro::Task<> AfterSale::settle(SavedSale sale) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    try {
        auto tidying = clearParked(m_store, *sale.cart, {.serverOrderId = sale.orderId});
        co_await tidying;
    } catch (const std::exception &error) {
        // The service has the sale; a parked copy left behind is the lesser harm than a sale
        // reported as failed and rung again.
        qCWarning(lcAfterSale) << "a paid order's parked copy could not be tidied:" << error.what();
    }
    if (!alive.isAlive()) co_return;
    // A cashier who went on ringing a new sale meanwhile keeps it; a choice made on this one while
    // it was saved leaves it this sale.
    if (!m_cart.clearSale(sale.sale))
        qCWarning(lcAfterSale) << "the cart changed while its sale was saved; it was left as it is";
    if (sale.orderId) printReceipt(*sale.orderId, ReceiptCopy::first);
    // The kitchen cooks what the answer asks whether or not it names the order.
    if (!sale.kitchenJobs.isEmpty()) printKitchen(std::move(sale.sale), std::move(sale.kitchenJobs));
}

QCoro::Task<> AfterSale::printReceipt(std::int64_t orderId, ReceiptCopy copy) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    std::optional<PrintOutcome> outcome;
    try {
        // The print service is rebuilt from the list, so read it only once the list is fresh.
        auto loading = m_printers.load();
        co_await loading;
        if (!alive.isAlive()) co_return;
        const std::shared_ptr<PrintService> service = m_print.service();
        auto printing = service->printOrder(orderId, copy);
        outcome = co_await printing;
    } catch (...) {
        outcome = PrintOutcome::broke(std::nullopt, std::current_exception(), "starting a sale's receipt");
    }
    if (!alive.isAlive()) co_return;
    QMetaObject::invokeMethod(
        this, [this, orderId, outcome = *outcome] { emit receiptPrinted(orderId, outcome); },
        Qt::QueuedConnection);
}

QCoro::Task<> AfterSale::printKitchen(QString sale, QList<nlohmann::ordered_json> jobs) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    QList<PrintOutcome> outcomes;
    try {
        auto loading = m_printers.load();
        co_await loading;
        if (!alive.isAlive()) co_return;
        const std::shared_ptr<PrintService> service = m_print.service();
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const nlohmann::ordered_json &job : jobs)
            list.push_back(job);
        auto printing = service->printKitchenJobs(std::move(list));
        outcomes = co_await printing;
    } catch (...) {
        // Every job failed, so every one is offered again.
        const PrintOutcome broke =
            PrintOutcome::broke(std::nullopt, std::current_exception(), "starting a sale's kitchen jobs");
        outcomes = QList<PrintOutcome>(jobs.size(), broke);
    }
    if (!alive.isAlive()) co_return;
    QMetaObject::invokeMethod(
        this, [this, sale = std::move(sale), outcomes] { emit kitchenPrinted(sale, outcomes); },
        Qt::QueuedConnection);
}

std::unique_ptr<AfterSale> buildAfterSale(Registry &registry) {
    return std::make_unique<AfterSale>(registry.read(offlineStoreProvider), registry.read(cartProvider),
                                       registry.read(localPrintersProvider),
                                       registry.read(printServiceProvider));
}
