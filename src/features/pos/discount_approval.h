#pragma once

// A manager's approval of the cashier's discount or write-off covers what it was given for. The
// discount sheet asks for it when the shop's rules say so and keeps its figure in the cart; before
// the sale is paid, held or placed the cart is judged again, and an approval that no longer covers
// it (a flat discount that became a larger share after lines were taken off, a write-off of a bill
// that grew) is asked for again.

#include "app/registry.h"
#include "domain/bundle_rule.h"
#include "domain/offline_approval.h"
#include "features/pricing/discount_rules.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QQuickItem;
struct Cart;

// The shop's discount rules from the bundle in use; the defaults (cap 100, cashier limit 0, PINs
// required) without a bundle or without its "settings".
DiscountRules discountRulesBy(const CachedMenuBundle *bundle);
inline const Provider<DerivedValue<DiscountRules>> discountRulesProvider{
    "discountRules", [](Registry &r) { return followBundle(r, &discountRulesBy); }};

// "10%" for a percentage; for an amount, what it takes off `itemsTotal` in the money format's own
// symbol ("Rs 300.00").
QString describeDiscount(const ManualDiscount &discount, double itemsTotal);
// What the manager PIN dialog says it is asked for.
QString discountPrompt(const ManualDiscount &discount, double itemsTotal);
QString writeOffPrompt(const QString &reason);

// The approval the cart's discount or write-off needs and has not got for what the cart is now;
// none when nothing is missing. `role` is the signed-in user's.
std::optional<ApprovalAction> approvalToRenew(const Cart &cart, const DiscountRules &rules,
                                              const QString &role);

// Judges the cart of the registry again and asks for the manager PIN over `context`'s window when
// its approval no longer covers it; the new approval goes into the cart. True when the cart is
// covered, false when the PIN dialog was cancelled.
QCoro::Task<bool> renewApproval(QQuickItem *context, Registry &registry);
