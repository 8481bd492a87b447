#pragma once

// The customer display while the pay sheet is open: the sale in the paying phase after each quote,
// with the quote's figures, and in the paid phase after the sale, keeping the lines it showed
// while the cart, emptied by then, has none.

#include "core/registry.h"
#include "features/display/display_state.h"
#include "features/pay_sheet/pay_sheet_controller.h"

#include <QPointer>

#include <memory>

class CustomerPayDisplay : public PaySheetDisplay {
public:
    CustomerPayDisplay(Registry &registry, std::shared_ptr<const Menu> menu);

    void showPaying(const Cart &cart, const Quote &quote) override;
    void showPaid(const Cart &cart, const Quote &quote, const PaidSale &sale) override;

    // The last state handed to the display.
    const DisplayState &shown() const { return m_shown; }

private:
    DisplayState stateOf(DisplayPhase phase, const Cart &cart, const Quote &quote) const;
    void show(DisplayState next);

    QPointer<Registry> m_registry;
    std::shared_ptr<const Menu> m_menu;
    DisplayState m_shown{};
};
