/*
 * Runs a hold, a delivery or a round on the hold service and turns the result, or the ApiFailure
 * it throws, into a notice. Successful ends go through the three notice builders, which look for a
 * warning first and set clearsCart; refusals leave it false, so the cart is kept. Only a round can
 * take a second try, after a manager's approval. Exceptions that are not an ApiFailure pass
 * through to the caller.
 */
#include "features/holds/hold_actions.h"

#include "core/failure_sentence.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/holds/changed_elsewhere.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

HoldNotice holdRefusedNotice(const ApiFailure &failure, const char *doing) {
    return {failureSentence(failure, unexpectedFailureSentence, {.doing = doing}), NoticeTone::danger, false};
}

HoldNotice changedNotice(const ChangedElsewhere &changed) {
    HoldNotice notice = holdRefusedNotice(changed, "sending a round");
    notice.tone = NoticeTone::warning;
    // The refusal is copied to the heap, because the caught exception ends with its handler while
    // the notice lives on.
    notice.changed = std::make_shared<const ChangedElsewhere>(changed);
    return notice;
}

// The service wants a manager's word before lines come off the placed order.
bool holdWantsRemoveApproval(const ApiFailure &failure) {
    return failure.fieldErrors.contains(u"remove_approval_token"_s);
}

// An order the service took whose kitchen tickets failed, or that this till could not note, is
// said in the warning tone; the cart is done with all the same.
std::optional<HoldNotice> holdWarning(const HeldOrder &held, const QString &tookText) {
    if (!held.printerNote && !held.unnotedNote) return std::nullopt;
    // A printer note takes the place of the success text, while an unnoted note is added after it.
    // With only the latter, a hold reads "Order placed. The kitchen has it." followed by the note.
    QStringList sentences{held.printerNote.value_or(tookText)};
    if (held.unnotedNote) sentences.append(*held.unnotedNote);
    return HoldNotice{sentences.join(u' '), NoticeTone::warning, true};
}

} // namespace

HoldNotice HoldActions::heldNotice(const HeldOrder &held) {
    // The warning is looked at before localRef, so a parked order with a note gets the warning and
    // not the parked text.
    if (auto warning = holdWarning(held, placedText)) return *warning;
    if (held.localRef)
        return {u"Table parked on this till ("_s + *held.localRef +
                    u"). It goes up to the other tills when the internet is back."_s,
                NoticeTone::info, true};
    return {placedText, NoticeTone::success, true};
}

HoldNotice HoldActions::deliveryNotice(const HeldOrder &held) {
    // Built before the warning test because both the warning and the success text use it: order
    // number 57 gives " (57)", none gives nothing.
    const QString number = held.orderNo ? u" ("_s + *held.orderNo + u')' : QString();
    if (auto warning = holdWarning(held, u"Delivery placed"_s + number + u'.')) return *warning;
    if (held.localRef)
        return {u"Delivery saved on this till ("_s + *held.localRef +
                    u"). It goes to the dispatch board when the internet is back."_s,
                NoticeTone::info, true};
    return {u"Delivery placed"_s + number +
                u". It is on the dispatch board — the money is taken when it is marked delivered."_s,
            NoticeTone::success, true};
}

// Looks at neither localRef nor orderNo, so a round queued on this till differs from a sent one
// only through its notes.
HoldNotice HoldActions::roundNotice(const HeldOrder &held) {
    if (auto warning = holdWarning(held, roundSentText)) return *warning;
    return {roundSentText, NoticeTone::success, true};
}

QCoro::Task<HoldNotice> HoldActions::hold(HoldService &service, Cart cart) {
    try {
        auto holding = service.holdOrder(std::move(cart));
        co_return heldNotice(co_await holding);
    } catch (const ApiFailure &failure) {
        co_return holdRefusedNotice(failure, "holding an order");
    }
}

QCoro::Task<HoldNotice> HoldActions::placeDelivery(HoldService &service, Cart cart) {
    try {
        auto placing = service.placeDelivery(std::move(cart));
        co_return deliveryNotice(co_await placing);
    } catch (const ApiFailure &failure) {
        co_return holdRefusedNotice(failure, "placing a delivery");
    }
}

QCoro::Task<std::optional<HoldNotice>> HoldActions::sendRound(HoldService &service, Cart cart,
                                                              AskRemoveApproval askApproval) {
    // ChangedElsewhere derives from ApiFailure and must be caught first; the general handler would
    // otherwise take it and the notice would lose the merged order.
    try {
        // The cart is passed as a copy here because the second try may still need it; only that
        // one moves it.
        auto sending = service.sendRound(cart);
        co_return roundNotice(co_await sending);
    } catch (const ChangedElsewhere &changed) {
        co_return changedNotice(changed);
    } catch (const ApiFailure &failure) {
        // A refusal that wants approval leaves the handler without returning, and the asking
        // follows outside it, where co_await is allowed. With an empty askApproval the refusal is
        // told like the others.
        if (!holdWantsRemoveApproval(failure) || !askApproval)
            co_return holdRefusedNotice(failure, "sending a round");
    }

    auto asking = askApproval();
    const std::optional<Approval> approval = co_await asking;
    if (!approval) co_return std::nullopt;
    // An approval without a token cannot go with the second try, so the round stops here and the
    // cart is kept.
    if (!approval->token) co_return HoldNotice{removeNeedsInternetText, NoticeTone::warning, false};
    // The second try never asks again: whatever it ends in is said.
    try {
        auto sending = service.sendRound(std::move(cart), approval->token);
        co_return roundNotice(co_await sending);
    } catch (const ChangedElsewhere &changed) {
        co_return changedNotice(changed);
    } catch (const ApiFailure &failure) {
        co_return holdRefusedNotice(failure, "sending a round");
    }
}

AskRemoveApproval HoldActions::managerPinOn(QQuickItem *context, std::int64_t branchId) {
    // The captures live in the function object and not in the coroutine's frame, so the object
    // must outlive the wait; sendRound holds it as a by-value parameter. If the context item has
    // gone, the answer is none, as for a cancelled dialog.
    return [context = QPointer(context), branchId]() -> QCoro::Task<std::optional<Approval>> {
        if (!context) co_return std::nullopt;
        auto asking = askManagerPin(context, ApprovalAction::voidSale, branchId, removeApprovalReason);
        co_return co_await asking;
    };
}
