#pragma once

// A paid sale taken into the outbox while the service cannot be reached: the cart's order payload
// completed with the drawer, the delivery charge and the payments, stored with the totals the till
// quoted, under a local reference that the printed receipt and tickets carry until the service
// gives the sale an order number. A later sync pass sends the stored row.

#include "core/date_time.h"
#include "data/db/offline_store.h"
#include "domain/cart.h"
#include "domain/pricing/quote.h"
#include "domain/pricing/tax_calculator.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

// The totals as the till priced the sale, in major units.
struct QuotedTotals {
    double itemsTotal = 0;
    double discountAmount = 0;
    double taxAmount = 0;
    double total = 0;

    static QuotedTotals of(const Quote &quote);
    // {"items_total", "discount_amount", "tax_amount", "total"}, each rounded to cents.
    nlohmann::ordered_json toJson() const;
};

struct HeldSale {
    QString localRef;
};

// Everything `take` stores, as the pay sheet gives it.
struct SaleToTake {
    // The account each method lands in, for the methods that land in one.
    std::map<QString, std::int64_t> paymentAccounts{};
    std::int64_t branchId = 0;
    Cart cart{};
    QString clientUuid{};
    // Method and amount; the stored payments keep this order.
    PaymentAmounts payments{};
    double deliveryCharge = 0;
    QuotedTotals quoted{};
    std::optional<QString> paymentReference{};
    LocalTime rungAt{};
    // The parked order of this till, or the service's held order, that the sale pays.
    std::optional<QString> settlesHoldUuid{};
    std::optional<std::int64_t> settlesOrderId{};
    // The open drawer's client UUID.
    std::optional<QString> shiftClientUuid{};
    std::optional<double> cashTendered{};
    QString terminalName{};
};

class OfflineSale {
public:
    // The store must outlive the object.
    explicit OfflineSale(OfflineStore &store) : m_store(store) {}

    // Taking the same client UUID again stores nothing and answers the first sale's reference, so
    // a pay sheet that retries after a lost answer never makes a second sale. A failure of the
    // store reaches the caller; nothing is then stored.
    QCoro::Task<HeldSale> take(SaleToTake sale);

    // The order payload as stored: the cart's, then the drawer, the delivery charge and payments.
    static nlohmann::ordered_json payloadOf(const SaleToTake &sale);
    // "TILL-240305-0007": the terminal name's prefix, the local date and the serial.
    static QString localRef(const QString &terminalName, LocalTime time, std::int64_t serial);
    // The reference's date group, yyMMdd of the local date.
    static QString dayTag(LocalTime time);
    // Takes the next serial of the local day of `time` for a reference made outside `take` (a
    // parked order's): one above the highest the day has given, never given again.
    QCoro::Task<std::int64_t> takeSerial(LocalTime time);
    // A client UUID for any record the till makes before the service knows it.
    static QString newUuid();

private:
    OfflineStore &m_store;
};
