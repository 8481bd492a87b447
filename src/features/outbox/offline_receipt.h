#pragma once

// The receipt of a sale taken while the service cannot be reached, built on the till in the shape
// of the receipts the service renders: the order with its lines, totals and payments as the till
// priced them, under the company, branch, settings and logo of the cached bundle's "receipt"
// block. The print service renders it as text or as a picture, as those settings ask.

#include "core/date_time.h"
#include "domain/cart.h"
#include "domain/pricing/quote.h"
#include "domain/pricing/tax_calculator.h"
#include "features/printing/receipt_document.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

// One sale as the pay sheet hands it over.
struct ReceiptSale {
    // The label to print for a method (the name of the account it lands in).
    std::map<QString, QString> paymentLabels{};
    Cart cart{};
    QString cashierName{};
    // The sale's local reference.
    QString orderNo{};
    // In the order they print.
    PaymentAmounts payments{};
    // The till's price of the cart for these payments.
    Quote quote{};
    UtcTime at{};
    std::optional<double> cashTendered{};
    QString terminalName{};
};

class OfflineReceipt {
public:
    using Json = nlohmann::ordered_json;

    // `bundleData` is the cached bundle's "data" map.
    explicit OfflineReceipt(const Json &bundleData);

    // The bundle has a receipt block to print under; without one no offline receipt is printed.
    bool isReady() const { return !m_block.empty(); }

    ReceiptDocument forSale(const ReceiptSale &sale) const;

    // "Cash", "Card", "Wallet", "Bank transfer", "Credit", else the method word itself.
    static QString methodLabel(const QString &method);

private:
    Json orderOf(const ReceiptSale &sale) const;
    static Json itemOf(const CartLine &line, const QuotedLine &quoted);
    static Json freeItemOf(const QuotedLine &quoted);

    Json m_block;
};
