#pragma once

// Reads an order back into a cart: a held order in the shape the service returns it, an order
// payload this till kept for a parked table, or a held order whose newest round still waits on this
// till. Lines whose variant is no longer on the menu are left out and counted; modifiers, deal
// components and halves that cannot be found are left out silently. What is read becomes the lines
// the kitchen already has, so only what is added after it goes out as a further round.
//
// The readers take the order as it comes: a key of an unexpected type, or a number that is no
// amount where an amount belongs, counts as missing (an id as 0, a quantity as 1), never as a
// failure; so does an id that is no whole number within the 64-bit range. A quantity is held to what the till
// can ring: a line of less than 1 is left out and counted, more than `CartLine::maxQuantity` reads as that.

#include "domain/cart.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

class Menu;

// What a recall did: the order lines left out because their variant is no longer on the menu or
// their quantity is below 1, and the lines the new cart holds.
struct RecallCounts {
    int leftOut = 0;
    int loaded = 0;

    bool operator==(const RecallCounts &) const = default;
};

struct Recalled {
    Cart cart;
    RecallCounts counts;
};

// What a recall reads besides the order.
struct RecallGround {
    // The lines point into it; none reads as an empty menu.
    std::shared_ptr<const Menu> menu;
    // The cart being replaced: an order that names no type keeps its type.
    const Cart &current;
    // Gives the key of each line read, "line-" and the controller's next number.
    std::function<QString()> nextKey;
};

// A held order of the service: "items", "type", "table_number", "id", "client_uuid", "order_no",
// "lines_version", "takes_rounds", "area_id", the delivery charge and "card_bin". Its free gift is
// no cart line; it comes back as the free gift choice and, under "free-<variant id>", among the
// lines the kitchen has. Typed prices only where the service kept an "original_unit_price".
Recalled recallHeld(const nlohmann::ordered_json &order, const RecallGround &ground);

// An order payload this till wrote (`Cart.toPayload`). The discount, free of charge, approvals,
// campaign, promo code, dispatch, authority and staff meal are not read back. A deal selection
// takes its upgrade price, label and names from the deal on the menu today, so the recalled table
// is charged what was rung; only a selection the deal no longer offers falls back to the chosen
// product's names without an upgrade price. `parkedUuid` "" recalls no parked table.
Recalled recallParked(const nlohmann::ordered_json &payload, const QString &parkedUuid,
                      const RecallGround &ground);

// A held order whose newest round (`round`, an order payload) still waits on this till: the round's
// lines are the cart and count as sent, under the held order's identity and `linesVersion`.
Recalled recallHeldWithRound(const nlohmann::ordered_json &order, const nlohmann::ordered_json &round,
                             const QString &linesVersion, const RecallGround &ground);
