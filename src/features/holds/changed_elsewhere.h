#pragma once

// A send made from an older copy of an open order (a round, the waiter's send, a payment) that the
// service turned away because another till changed the order since this till read it. What the
// service now holds comes back into the cart with this till's unsent lines kept on top, and the
// cashier is told in one sentence what changed; nothing goes up until the cashier sends again.

#include "core/api_failure.h"
#include "domain/order_readback.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

class CartController;
class Menu;

// The refusal, with the order as the service holds it now and what it means to this till: the
// other till's change, and the cart's lines merged with it.
class ChangedElsewhere : public ApiFailure {
public:
    ChangedElsewhere(const ApiFailure &refusal, nlohmann::ordered_json order, order_readback::ReadBack back)
        : ApiFailure(refusal), order(std::move(order)), back(std::move(back)) {}

    nlohmann::ordered_json order;
    order_readback::ReadBack back;
};

// "send again" for an order that takes rounds, "charge again" for its payment.
enum class SendAgain { send, charge };

// Loads the order of `changed` into the cart with the cart's lines merged with the other till's
// change on top (what this till added, or took off, and has not sent), and gives the sentence:
// "Table 4 was changed on another till: 1 × Cola was added. Check the order and send again."
QString takeInTheChange(CartController &carts, const ChangedElsewhere &changed,
                        const std::shared_ptr<const Menu> &menu, SendAgain again = SendAgain::send);
