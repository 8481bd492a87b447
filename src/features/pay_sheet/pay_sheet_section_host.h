#pragma once

// What a section of the pay sheet sees of the sheet: its state and the values worked out from it,
// the cart, the menu and the registry, and the two ways to change the state, one that asks for a
// new quote and one that does not. The sheet's controller is the one host; the sections know only
// this, so they cannot reach into the quote cycle or the save.

#include "domain/pricing/payment_accounts.h"
#include "features/pay_sheet/pay_sheet_state.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class CartController;
class Menu;
class QQuickItem;
class Registry;

// The values the sections show that the sheet works out from its state, the cart and the link.
struct PaySheetFigures {
    // The quote's total; 0 before the first quote.
    double total = 0;
    bool onAccount = false;
    bool onSalary = false;
    // The cart is a sales channel's order.
    bool channelled = false;
    bool mayGoOnAccount = false;
    // The cash part of a split.
    double cashPart = 0;
    // What the cash received is measured against.
    double cashDue = 0;
    // The part of a staff meal the salary does not take.
    double salaryRest = 0;
    double changeDue = 0;
    bool asksReceived = false;
    bool receivedShort = false;
    // A split whose card part is more than the quote's total.
    bool cardPartOver = false;
};

class PaySheetSectionHost {
public:
    static inline const QString cardPartOverMessage = QStringLiteral("The card part is more than the bill.");

    virtual ~PaySheetSectionHost() = default;

    virtual const PaySheetState &state() const = 0;
    virtual PaySheetFigures figures() const = 0;
    // The payment accounts of the menu bundle, and the one each method of this payment lands in.
    virtual PaymentAccountList accounts() const = 0;
    virtual std::map<QString, PaymentAccountOption> landsIn() const = 0;
    virtual CartController &cart() const = 0;
    // None without a menu.
    virtual const std::shared_ptr<const Menu> &menu() const = 0;
    // The menu's currency symbol.
    virtual QString symbol() const = 0;
    // None once torn down.
    virtual Registry *registry() const = 0;
    // The item a dialog of the sheet opens over; none while the sheet has no view.
    virtual QQuickItem *dialogHost() const = 0;

    // Applies a change of the payment choice or of the cart's offer fields in one rebuild, starts
    // the settling count again and asks for a new quote.
    virtual void restate(const std::function<void(PaySheetState &)> &change) = 0;
    // Applies a change that does not alter the price.
    virtual void amend(const std::function<void(PaySheetState &)> &change) = 0;
    // A payment method tile: the method with its default account, quoted again.
    virtual void pick(const QString &method) = 0;
};
