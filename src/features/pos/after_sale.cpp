/*
 * Does what follows a saved sale: tidies away the parked copy of its order, empties the cart, then
 * prints the receipt and the kitchen jobs. `settle` waits for the tidying but only starts the two
 * print tasks, so a slow printer does not hold it up. Each member coroutine takes a lifetime token
 * before its first wait and asks it afterwards, before using members again. Standard exceptions
 * from tidying and printing are logged and not passed on, because the sale itself already stands.
 */
#include "features/pos/after_sale.h"

#include "data/db/offline_store.h"
#include "domain/cart_controller.h"
#include "features/printing/local_printers.h"
#include "features/printing/print_service_provider.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcAfterSale, "tavrilo.sale")

QCoro::Task<> clearParked(OfflineStore &store, Cart cart, ParkedTidy tidy) {
    // The server hold is forgotten even when the cart has no parked copy on this till, so this
    // comes before the early return below.
    if (cart.orderId) {
        auto forgetting = store.forgetServerHold(*cart.orderId);
        co_await forgetting;
    }
    if (!cart.parkedUuid) co_return;
    const QString parked = *cart.parkedUuid;
    // A kept copy is closed and not dropped, and the return means `serverOrderId` plays no part in
    // this case.
    if (tidy.keepParked) {
        auto closing = store.closeHold(parked);
        co_await closing;
        co_return;
    }
    // Linking comes before dropping, as both name the same hold and the drop is the last thing
    // done with it.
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
        // `sale.cart` must be set, as it is dereferenced here. `clearParked` takes its own copy of
        // the cart, which lasts through its waits.
        auto tidying = clearParked(m_store, *sale.cart, {.serverOrderId = sale.orderId});
        co_await tidying;
    } catch (const std::exception &error) {
        // The service has the sale; a parked copy left behind is the lesser harm than a sale
        // reported as failed and rung again.
        qCWarning(lcAfterSale) << "a paid order's parked copy could not be tidied:" << error.what();
    }
    // The wait may have outlived this object, so the token is asked before `m_cart` is touched.
    if (!alive.isAlive()) co_return;
    // A cashier who went on ringing a new sale meanwhile keeps it.
    if (m_cart.snapshot() == sale.cart)
        m_cart.clear();
    else
        qCWarning(lcAfterSale) << "the cart changed while its sale was saved; it was left as it is";
    // Without an order id nothing is printed, not even kitchen jobs that came with the sale.
    if (sale.orderId) {
        // Neither task is awaited, so receipt and kitchen printing can overlap, and a failure in
        // one does not stop the other.
        printReceipt(*sale.orderId);
        if (!sale.kitchenJobs.isEmpty()) printKitchen(*sale.orderId, std::move(sale.kitchenJobs));
    }
}

QCoro::Task<> AfterSale::printReceipt(std::int64_t orderId) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    try {
        // The print service is rebuilt from the list, so read it only once the list is fresh.
        auto loading = m_printers.load();
        co_await loading;
        if (!alive.isAlive()) co_return;
        // The shared pointer is held across the wait, so this service stays alive even if the
        // current one is replaced meanwhile.
        const std::shared_ptr<PrintService> service = m_print.service();
        auto printing = service->printOrder(orderId);
        const PrintOutcome outcome = co_await printing;
        // An outcome that the print service returns goes out by signal; an exception only reaches
        // the log below.
        if (alive.isAlive()) emit receiptPrinted(orderId, outcome);
    } catch (const std::exception &error) {
        qCWarning(lcAfterSale) << "the receipt of order" << orderId << "could not start:" << error.what();
    }
}

QCoro::Task<> AfterSale::printKitchen(std::int64_t orderId, QList<nlohmann::ordered_json> jobs) {
    const ServiceLifetime::Token alive = m_lifetime.token();
    try {
        // The list is loaded here as well, because the receipt's task runs on its own and may not
        // have finished loading it.
        auto loading = m_printers.load();
        co_await loading;
        if (!alive.isAlive()) co_return;
        const std::shared_ptr<PrintService> service = m_print.service();
        // The jobs are moved into one JSON array in their given order and sent in a single call;
        // `jobs` belongs to this coroutine, so emptying it affects nobody else.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (nlohmann::ordered_json &job : jobs)
            list.push_back(std::move(job));
        auto printing = service->printKitchenJobs(std::move(list));
        const QList<PrintOutcome> outcomes = co_await printing;
        // The outcomes of all the jobs go out together in one signal.
        if (alive.isAlive()) emit kitchenPrinted(orderId, outcomes);
    } catch (const std::exception &error) {
        qCWarning(lcAfterSale) << "the kitchen jobs of order" << orderId
                               << "could not start:" << error.what();
    }
}

std::unique_ptr<AfterSale> buildAfterSale(Registry &registry) {
    return std::make_unique<AfterSale>(registry.read(offlineStoreProvider), registry.read(cartProvider),
                                       registry.read(localPrintersProvider),
                                       registry.read(printServiceProvider));
}
