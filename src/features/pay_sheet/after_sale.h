#pragma once

// What follows a sale the service has taken, whether or not the pay sheet is still open: the
// local records of a recalled order are tidied, the cart is emptied and the receipt and the
// kitchen jobs start printing. It lives in the registry, so closing the sheet while the sale is
// being saved cannot leave a paid sale in the cart or unprinted.

#include "core/registry.h"
#include "core/service_lifetime.h"
#include "domain/cart.h"
#include "features/printing/print_outcome.h"
#include "features/printing/print_service.h"

#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

class CartController;
class CurrentPrintService;
class LocalPrinters;
class OfflineStore;

struct ParkedTidy {
    // A parked order paid on this till keeps its hold, closed, to go up before the sale that pays it.
    bool keepParked = false;
    // The order the service made of it.
    std::optional<std::int64_t> serverOrderId{};
};

// Tidies the local records of what `cart` settled: the cached copy of a recalled service order is
// forgotten; a recalled parked order is closed and kept, or handed the new order id and deleted.
QCoro::Task<> clearParked(OfflineStore &store, Cart cart, ParkedTidy tidy);

// A sale the service took.
struct SavedSale {
    // The cart as it was sent.
    std::shared_ptr<const Cart> cart{};
    // The cart's sale UUID it was saved under: the cart is emptied only while it still carries
    // it, and its kitchen's outcomes carry it, as an answer need not name an order.
    QString sale{};
    std::optional<std::int64_t> orderId{};
    // The answer's kitchen jobs, each an object.
    QList<nlohmann::ordered_json> kitchenJobs{};
};

class AfterSale : public QObject {
    Q_OBJECT
public:
    // All four outlive it.
    AfterSale(OfflineStore &store, CartController &cart, LocalPrinters &printers, CurrentPrintService &print,
              QObject *parent = nullptr);

    // Tidies the local records, then empties the cart and starts the prints without waiting for
    // them. A failure of the tidy-up is logged and changes nothing else: the sale is saved.
    QCoro::Task<> settle(SavedSale sale);

    // The service's receipt of the order, and the sale's kitchen jobs; each ends in its signal,
    // also when the printers cannot even be read. Also the paid view's print-again actions. The
    // signal comes from the event loop, never from inside this call, so a caller learns what it
    // started before it ends.
    QCoro::Task<> printReceipt(std::int64_t orderId, ReceiptCopy copy);
    QCoro::Task<> printKitchen(QString sale, QList<nlohmann::ordered_json> jobs);

signals:
    // The receipt of an order by its id ended, printed or not.
    void receiptPrinted(std::int64_t orderId, const PrintOutcome &outcome);
    // The kitchen jobs of a sale ended: one outcome per job, in order.
    void kitchenPrinted(const QString &sale, const QList<PrintOutcome> &outcomes);

private:
    OfflineStore &m_store;
    CartController &m_cart;
    LocalPrinters &m_printers;
    CurrentPrintService &m_print;
    ServiceLifetime m_lifetime{"the after-sale service"};
};

std::unique_ptr<AfterSale> buildAfterSale(Registry &registry);
inline const Provider<AfterSale> afterSaleProvider{"afterSale", buildAfterSale};
