#pragma once

// A send made from an older copy of an open order (a round, the waiter's send, a payment) that the
// service turned away because another till changed the order since this till read it. What the
// service now holds comes back into the cart with this till's unsent lines kept on top, and the
// cashier is told in one sentence what changed; nothing goes up until the cashier sends again.

#include "core/api_failure.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

class CartController;
class Menu;

// The refusal, with the order as the service holds it now.
class ChangedElsewhere : public ApiFailure {
public:
    ChangedElsewhere(const ApiFailure &refusal, nlohmann::ordered_json order)
        : ApiFailure(refusal), order(std::move(order)) {}

    nlohmann::ordered_json order;
};

// "send again" for an order that takes rounds, "charge again" for its payment.
enum class SendAgain { send, charge };

// Loads `order` into the cart, keeping on top the lines the cart had added that the order did not
// have, and gives the sentence: "Table 4 was changed on another till: 1 × Cola was added. Check the
// order and send again." What the order had is the cart's sent lines, or the lines of `knew` (the
// order as this till last had it from the service) when given.
QString takeInTheChange(CartController &carts, const nlohmann::ordered_json &order,
                        const std::shared_ptr<const Menu> &menu, SendAgain again = SendAgain::send,
                        const nlohmann::ordered_json *knew = nullptr);
