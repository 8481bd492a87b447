#pragma once

// Paying an order parked on this till, or one of the service's recalled here. It was parked under the key its
// hold went to the service with, and a hold whose answer was lost may be on the service under that key: sent
// there again, a payment would be answered with that order as it was first held, unpaid. So the payment never
// goes under the parked order's key: the parked order goes up first, as the same hold under the
// same key, and the payment completes the order the service answers with, with every line of the
// cart. The answer is the paid sale, or the payment failed as its request did.
//
// The completion is a request of its own and goes under a key of its own, made at its first
// attempt and kept on the till until its outcome is known: a completion whose answer was lost goes
// again under it, from this sheet (also once the order is recalled again after a restart) or as the
// sale held here, and the service takes it once.

#include "core/registry.h"
#include "domain/cart.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

// `sale` is the pay sheet's body of the sale; `cart` recalls a parked order and settles no order
// of the service. Throws `ApiFailure`, of kind refused with the hold service's parked-gone
// sentence when the parked order is no longer on this till; a completed order that comes back
// still unpaid fails as a stray answer does (kind server), so the sale is held as after a lost one.
QCoro::Task<nlohmann::ordered_json> payParkedOrder(Registry &registry, Cart cart,
                                                   nlohmann::ordered_json sale);

// The key the completion of a recalled order of the service is kept under on the till: the order's
// id, as an order created elsewhere may carry no key of its own.
QString recalledOrderKey(std::int64_t orderId);
// Completes the cart's recalled order with `sale`; fails as `payParkedOrder`'s completion does.
// The sale carries every line of the cart: an order another till changed since the cart's recall is
// read first and not paid, and fails with `ChangedElsewhere` with the cart merged; one that only
// this till's own rounds moved is paid against the version they made.
QCoro::Task<nlohmann::ordered_json> payRecalledOrder(Registry &registry, Cart cart,
                                                     nlohmann::ordered_json sale);
