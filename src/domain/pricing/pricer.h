#pragma once

// Prices a cart on the till, without the service: priced lines, the write-off, the cashier's
// discount or a campaign, a free gift as an extra line, the delivery charge, the taxes for how the
// sale is paid, and the shop's cash rounding; and the choices that leaves the cashier, as the pay
// sheet shows them. A pure function of its inputs: no clock, provider or database is read here, so
// one pricer may price any number of carts.

#include "core/date_time.h"
#include "domain/cart.h"
#include "domain/menu.h"
#include "domain/pricing/discount_engine.h"
#include "domain/pricing/quote.h"
#include "domain/pricing/tax_calculator.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

// A cart line whose product is not on the menu being priced from.
class LineNotOnMenu : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Pricer {
public:
    // `menu` must outlive the pricer. `branchId` is the terminal's, 0 without a terminal record.
    Pricer(const Menu &menu, std::int64_t branchId);

    // `payments` maps a payment method key to an amount or a share. Throws DiscountRefused for a
    // cashier's discount above the company cap and LineNotOnMenu ("Line 12 is not on this menu.").
    Quote price(const Cart &cart, UtcTime now, const PaymentAmounts &payments) const;
    // Fills in the offers, the applied campaign, the free lines and gift and the card offer of
    // `quote`, priced from `cart`, as the pay sheet shows them; `price` does so last.
    void showChoices(Quote &quote, const Cart &cart) const;

    // The modifiers a free gift carries: the chosen ones the variant offers, then the defaults of
    // each required group until it has what it needs.
    static std::vector<Modifier> freeItemModifiers(const Product &product, const Variant &variant,
                                                   const std::vector<std::int64_t> &chosenIds);

private:
    QuotedLine priceLine(const CartLine &line) const;
    std::map<std::int64_t, std::vector<FreeOption>> freeOptions(UtcTime now) const;
    bool roundsToTheRupee(const Cart &cart, const PaymentAmounts &payments, double total) const;

    const Menu &m_menu;
    std::int64_t m_branchId = 0;
    TaxCalculator m_taxes;
    DiscountEngine m_discounts;
    std::unordered_map<std::int64_t, const Product *> m_products;
};
