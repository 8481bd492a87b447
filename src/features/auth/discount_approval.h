#pragma once

// A manager's approval of the cashier's discount or write-off covers what it was given for. The
// discount sheet asks for it when the shop's rules say so and keeps its figure in the cart; before
// the sale is paid, held or placed the cart is judged again, and an approval that no longer covers
// it (a flat discount that became a larger share after lines were taken off, a write-off of a bill
// that grew) is asked for again.

#include "core/registry.h"
#include "domain/bundle_rule.h"
#include "domain/offline_approval.h"
#include "domain/pricing/discount_rules.h"
#include "features/auth/approvals.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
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

// Said when a manager's approval could not be checked.
inline const QString approvalUncheckedMessage =
    QStringLiteral("The approval could not be checked. Try again.");
// Said when a sale stops because its discount or write-off was not approved again.
QString approvalNotRenewedMessage(ApprovalAction action);

// The approval the cart's discount or write-off needs and has not got for what the cart is now;
// none when nothing is missing. `role` is the signed-in user's.
std::optional<ApprovalAction> approvalToRenew(const Cart &cart, const DiscountRules &rules,
                                              const QString &role);

// The same under the shop's rules and the signed-in user of `registry`.
std::optional<ApprovalAction> approvalToRenew(const Cart &cart, Registry &registry);

// Asks a manager for `action` with the prompt and, for a discount, its share of the bill; none
// when the dialog was cancelled.
using AskRenewal = std::function<QCoro::Task<std::optional<Approval>>(
    ApprovalAction action, std::int64_t branchId, QString prompt, std::optional<double> discountPercent)>;

// Judges the cart of the registry again and asks a manager through `ask` when its approval no
// longer covers it; the new approval goes into the cart. True when the cart is covered, false
// when the manager was not asked to the end (cancelled). A failure of the check is thrown.
QCoro::Task<bool> renewApproval(Registry &registry, AskRenewal ask);
// The same with the manager PIN dialog over `context`'s window.
QCoro::Task<bool> renewApproval(QQuickItem *context, Registry &registry);
// The same, for an action of the till's main action: when the cart is not covered in the end, the
// cashier is told why in a notice and the answer is false.
QCoro::Task<bool> renewApprovalOrSay(QQuickItem *context, Registry &registry);
