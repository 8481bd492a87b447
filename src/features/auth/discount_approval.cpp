/*
 * Decides whether the cart's discount or write-off still has a manager's approval that covers it,
 * and gets a new one when it has not. The judging overload of approvalToRenew works on plain
 * values; renewApproval calls it on a cart snapshot, awaits the manager and writes the approval
 * back through the cart controller. A cart that changed during the wait is judged afresh.
 * renewApprovalOrSay wraps this for the till and turns a refusal or an exception into a notice.
 */
#include "features/auth/discount_approval.h"

#include "core/failure_sentence.h"
#include "core/money.h"
#include "domain/cart_controller.h"
#include "domain/terminal_notifier.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/auth/session.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QPointer>
#include <QQuickItem>

namespace {
// Figures are kept to 4 decimals; a hair of rounding is no change of what was approved.
constexpr double approvalSlack = 1e-6;

// A token is taken as it comes because the caller passes the one kept for that action. An offline
// approval is a single field for both actions, so its own action has to match.
bool approvalHeld(const std::optional<QString> &token, const std::optional<OfflineApproval> &offline,
                  ApprovalAction action) {
    return token.has_value() || (offline && offline->action == action);
}

// With nobody signed in the role is empty text, and the rules are asked about that.
QString signedInRole(Registry &registry) {
    const std::optional<Session> &session = registry.read(sessionProvider);
    return session ? session->role : QString();
}
} // namespace

DiscountRules discountRulesBy(const CachedMenuBundle *bundle) {
    return DiscountRules::fromSettings(shopSettingsOf(bundle));
}

QString describeDiscount(const ManualDiscount &discount, double itemsTotal) {
    if (discount.isPercent()) return Money::trim(discount.value) + QStringLiteral("%");
    return Money::format(discount.amountOn(itemsTotal));
}

QString discountPrompt(const ManualDiscount &discount, double itemsTotal) {
    return QStringLiteral("Taking ") + describeDiscount(discount, itemsTotal) +
           QStringLiteral(" off this bill.");
}

QString writeOffPrompt(const QString &reason) {
    return QStringLiteral("Writing the whole bill off — ") + reason + QStringLiteral(".");
}

QString approvalNotRenewedMessage(ApprovalAction action) {
    return action == ApprovalAction::foc
               ? QStringLiteral("Writing this bill off needs a manager's approval for the bill as it is now.")
               : QStringLiteral("This discount needs a manager's approval for the bill as it is now.");
}

std::optional<ApprovalAction> approvalToRenew(const Cart &cart, const DiscountRules &rules,
                                              const QString &role) {
    const double itemsTotal = cart.itemsTotal();
    // A write-off is judged first and returns either way, so a discount on the same cart is not
    // looked at.
    if (cart.isFoc) {
        if (!rules.needsPinForFoc(role)) return std::nullopt;
        // The approval covers bills up to the approved total. Approved at 1000, a bill of 900
        // passes, while 1200 is asked for again. An approval without a recorded total covers
        // nothing.
        const bool covered = approvalHeld(cart.focApprovalToken, cart.offlineApproval, ApprovalAction::foc) &&
                             cart.approvedFocTotal && itemsTotal <= *cart.approvedFocTotal + approvalSlack;
        return covered ? std::nullopt : std::optional(ApprovalAction::foc);
    }
    if (!cart.discount || !rules.needsPinForDiscount(*cart.discount, role, itemsTotal)) return std::nullopt;
    // The share is compared, not the amount. With 10 percent approved, a discount now judged at 15
    // percent fails 15 <= 10.000001 and needs a new approval; one judged at 8 percent passes.
    const bool covered =
        approvalHeld(cart.approvalToken, cart.offlineApproval, ApprovalAction::discount) &&
        cart.approvedDiscountPercent &&
        cart.discount->judgedPercentOn(itemsTotal) <= *cart.approvedDiscountPercent + approvalSlack;
    return covered ? std::nullopt : std::optional(ApprovalAction::discount);
}

std::optional<ApprovalAction> approvalToRenew(const Cart &cart, Registry &registry) {
    return approvalToRenew(cart, registry.read(discountRulesProvider).value(), signedInRole(registry));
}

QCoro::Task<bool> renewApproval(Registry &registry, AskRenewal ask) {
    // The registry may be destroyed while the dialog is open, so after the await it is reached
    // through this pointer alone.
    QPointer<Registry> alive(&registry);
    // The shared snapshot keeps the judged cart alive and unchanged across the await, for use in
    // the prompt, the comparison and the approval.
    const std::shared_ptr<const Cart> cart = registry.read(cartProvider).snapshot();
    const std::optional<ApprovalAction> action = approvalToRenew(*cart, registry);
    if (!action) co_return true;
    const std::optional<TerminalInfo> &terminal = registry.read(terminalProvider).terminal();
    const std::int64_t branchId = terminal ? terminal->branchId : 0;
    const double itemsTotal = cart->itemsTotal();
    const bool foc = *action == ApprovalAction::foc;
    // Reading cart->discount is valid here: approvalToRenew names the discount action only for a
    // cart that has one.
    const QString prompt = foc ? writeOffPrompt(cart->focReason.value_or(QString()))
                               : discountPrompt(*cart->discount, itemsTotal);
    const std::optional<double> percent =
        foc ? std::nullopt : std::optional(cart->discount->percentOn(itemsTotal));
    auto asking = ask(*action, branchId, prompt, percent);
    const std::optional<Approval> approval = co_await asking;
    // The pointer is tested before isTornDown is called on it. A cancelled dialog and a registry
    // that is gone both give false, with the cart untouched.
    if (!approval || !alive || alive->isTornDown()) co_return false;
    // The cart the manager saw is the one approved; a cart changed meanwhile is judged again.
    if (alive->read(cartProvider).snapshot() != cart) {
        // The approval just given is dropped. The new round returns true without asking if the
        // changed cart needs nothing, and otherwise asks again with new figures.
        auto again = renewApproval(*alive, std::move(ask));
        co_return co_await again;
    }
    // `covers` holds the measure approvalToRenew compares: the items total for a write-off, the
    // judged percent for a discount. The dialog was given percentOn, which is a separate figure.
    const CartApproval kept{.token = approval->token,
                            .offline = approval->offlineFor(*action),
                            .covers = foc ? itemsTotal : cart->discount->judgedPercentOn(itemsTotal)};
    CartController &cartController = alive->read(cartProvider);
    if (foc)
        cartController.applyFoc(cart->focReason.value_or(QString()), kept);
    else
        cartController.applyDiscount(*cart->discount, kept);
    co_return true;
}

QCoro::Task<bool> renewApproval(QQuickItem *context, Registry &registry) {
    // The item is captured as a QPointer, so if it is destroyed before the dialog is asked for,
    // the lambda passes null instead of a dangling pointer.
    auto renewing =
        renewApproval(registry, [context = QPointer(context)](ApprovalAction action, std::int64_t branchId,
                                                              QString prompt, std::optional<double> percent) {
            return askManagerPin(context, action, branchId, std::move(prompt), percent);
        });
    co_return co_await renewing;
}

QCoro::Task<bool> renewApprovalOrSay(QQuickItem *context, Registry &registry) {
    // Kept from before the dialog, so the notice names the action that was missing when the
    // cashier started.
    const std::optional<ApprovalAction> missing =
        approvalToRenew(registry.read(cartProvider).cart(), registry);
    if (!missing) co_return true;
    // Fetched before the await so the registry is not needed afterwards; the pointer turns null if
    // the messenger goes away meanwhile.
    QPointer<NoticeMessenger> messenger(&registry.read(noticeMessengerProvider));
    std::optional<QString> stopped;
    NoticeTone tone = NoticeTone::warning;
    try {
        auto renewing = renewApproval(context, registry);
        if (!co_await renewing) stopped = approvalNotRenewedMessage(*missing);
    } catch (...) {
        // An exception ends here as a sentence in the danger tone, while a cancelled approval
        // keeps the warning tone. Both set `stopped`, which makes the answer false even when no
        // messenger is left to show it.
        stopped = failureSentence(std::current_exception(), approvalUncheckedMessage,
                                  {.doing = "the manager approval of a discount"});
        tone = NoticeTone::danger;
    }
    if (stopped && messenger) messenger->showNotice(*stopped, tone);
    co_return !stopped;
}
