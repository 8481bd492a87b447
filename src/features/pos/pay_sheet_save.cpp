// Saving the sale on the service: its body, the manager approvals a refusal asks for, and what
// follows a saved sale.

#include "core/client_uuid.h"
#include "core/money.h"
#include "core/tavrilo_api.h"
#include "domain/cart_controller.h"
#include "features/auth/manager_pin.h"
#include "features/pos/after_sale.h"
#include "features/pos/fiscal_question.h"
#include "features/pos/pay_sheet_controller.h"
#include "features/shifts/current_shift.h"

#include <QLoggingCategory>
#include <QQuickItem>

#include <exception>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcPaySheetSave, "tavrilo.paysheet")

// The object entries of the answer's "kitchen" list, in order.
std::vector<Json> paySheetKitchenJobs(const Json &answer) {
    std::vector<Json> jobs;
    const auto kitchen = answer.find("kitchen");
    // A missing list or one of another type counts as no kitchen jobs rather than an error.
    if (kitchen == answer.end() || !kitchen->is_array()) return jobs;
    for (const Json &job : *kitchen)
        if (job.is_object()) jobs.push_back(job);
    return jobs;
}

// Accepts a whole or a floating number, so 42 and 42.0 both give 42. A missing id or one sent as
// text gives none, and the sale then counts as saved without an id.
std::optional<std::int64_t> paySheetSavedId(const Json &data) {
    const auto id = data.find("id");
    if (id == data.end() || !id->is_number()) return std::nullopt;
    return id->is_number_float() ? static_cast<std::int64_t>(id->get<double>()) : id->get<std::int64_t>();
}

QString paySheetSavedNumber(const Json &data) {
    const auto number = data.find("order_no");
    if (number == data.end() || number->is_null()) return {};
    // Text is taken as it is and other values are written out as JSON, so the number 1042 becomes
    // "1042".
    return number->is_string() ? QString::fromStdString(number->get<std::string>())
                               : QString::fromStdString(number->dump());
}

double paySheetSavedChange(const Json &data) {
    const auto change = data.find("change_amount");
    return change != data.end() && change->is_number() ? change->get<double>() : 0;
}
// The registry's offline hold; its arguments live in the coroutine, not in a lambda that may go.
QCoro::Task<HoldAnswer> paySheetHoldOnTill(QPointer<OfflineHold> holder, SaleToHold sale) {
    // The hold may have been destroyed since the callable was made; the QPointer is then null and
    // the answer is notHere.
    if (!holder) co_return HoldAnswer::notHere();
    auto holding = holder->hold(std::move(sale));
    co_return co_await holding;
}
} // namespace

HoldOffline holdOnTill(Registry &registry) {
    return [holder = QPointer<OfflineHold>(&registry.read(offlineHoldProvider))](SaleToHold sale) {
        return paySheetHoldOnTill(holder, std::move(sale));
    };
}

// Splits the amount into payment rows. On salary, the salary part is used first and cash covers
// the rest: 50 with a salary part of 30 gives payroll 30 and cash 20, while a salary part of 80
// gives payroll 50 and no cash row.
PaymentAmounts PaySheetController::paymentsOn(double amount) const {
    if (!onSalary()) return how().moneyOn(amount);
    PaymentAmounts payments;
    const double salary = std::min(amount, salaryPart());
    if (salary > 0) payments.emplace_back(u"payroll"_s, salary);
    // Subtracting doubles can leave a stray fraction, so the rest is rounded before it is tested
    // against zero.
    const double cash = Money::round(amount - salary);
    if (cash > 0) payments.emplace_back(u"cash"_s, cash);
    return payments;
}

Json PaySheetController::paymentRow(const QString &method, double amount) const {
    Json row = Json::object();
    row["method"] = method.toStdString();
    row["amount"] = amount;
    if (method == u"cash" && asksReceived())
        if (const std::optional<double> given = tendered()) row["tendered"] = *given;
    const std::map<QString, PaymentAccountOption> lands = landsIn();
    if (const auto account = lands.find(method); account != lands.end())
        row["payment_account_id"] = account->second.id;
    // The reference belongs to the method chosen on the sheet, so in a split payment the other row
    // goes without it.
    if (method == m_state.method)
        if (const std::optional<QString> reference = referenceText())
            row["reference"] = reference->toStdString();
    return row;
}

// Gives the sale its client UUID. A parked cart brings its own; otherwise the last UUID is reused
// while the payload stays the same, so a retry is sent as the same sale and a changed cart gets a
// new one.
QString PaySheetController::saleUuidFor(const Cart &cart, std::int64_t branchId) {
    if (cart.parkedUuid) return *cart.parkedUuid;
    // The fiscal answer may be given or changed between attempts; the sale stays the same sale.
    Json order = cart.toPayload(branchId);
    order.erase("send_to_authority");
    // The dump serves as the comparison key. Ordered JSON keeps insertion order, so the same
    // fields in another order would count as a different sale.
    std::string key = order.dump();
    if (!m_saleUuid || key != m_saleUuidKey) {
        m_saleUuid = newUuid();
        m_saleUuidKey = std::move(key);
    }
    return *m_saleUuid;
}

Json PaySheetController::saveBody(const Cart &cart, std::int64_t branchId, const PayQuote &quote,
                                  const QString &clientUuid, const std::optional<QString> &creditApproval,
                                  const std::optional<QString> &removeApproval) const {
    Json body = cart.toPayload(branchId);
    // A cart that already has an order id completes that order through its path, so no client UUID
    // is sent.
    if (!cart.orderId) body["client_uuid"] = clientUuid.toStdString();
    if (const std::optional<LocalShift> &drawer = m_registry->read(currentShiftProvider).state())
        body["shift_client_uuid"] = drawer->clientUuid.toStdString();
    if (creditApproval) body["credit_approval_token"] = creditApproval->toStdString();
    if (removeApproval) body["remove_approval_token"] = removeApproval->toStdString();
    Json payments = Json::array();
    for (const auto &[method, amount] : paymentsOn(quote.total))
        payments.push_back(paymentRow(method, amount));
    body["payments"] = std::move(payments);
    return body;
}

// The task is not awaited: save() runs up to its first suspension and carries on by itself, which
// is why it guards against the sheet closing.
void PaySheetController::charge() {
    if (!chargeEnabled()) return;
    save();
}

QCoro::Task<std::optional<Approval>> PaySheetController::askApproval(ApprovalAction action,
                                                                     std::int64_t branchId, QString reason) {
    // A callable that was set takes the place of the PIN dialog.
    if (m_askApproval) {
        auto asking = m_askApproval(action, branchId, std::move(reason));
        co_return co_await asking;
    }
    auto asking = askManagerPin(m_dialogHost, action, branchId, std::move(reason));
    co_return co_await asking;
}

// Makes one attempt at saving the sale, then finishes it, holds it on the till, asks a manager or
// shows an error. After an approval it calls itself with the new token. A token already present is
// not asked for again, so there are at most three attempts.
QCoro::Task<> PaySheetController::save(std::optional<QString> creditApproval,
                                       std::optional<QString> removeApproval) {
    if (!m_state.quote || !m_registry || m_registry->isTornDown()) co_return;
    if (cardPartOver()) {
        // Never a negative cash part: the cashier corrects the card part first.
        State refused = m_state;
        refused.error = cardPartOverMessage;
        publish(std::move(refused));
        co_return;
    }
    // The controller or the registry can go away at any co_await, so both are watched and checked
    // again after each one before they are used.
    QPointer self(this);
    const QPointer<Registry> registry = m_registry;
    const auto open = [&] { return self && registry && !registry->isTornDown(); };
    const PayQuote quote = *m_state.quote;

    State next = m_state;
    next.saving = true;
    next.error = std::nullopt;
    publish(std::move(next));

    // An unanswered fiscal question takes its starting value here, before the snapshot, so that
    // the request body and a held sale both carry it.
    if (m_registry->read(fiscalAskProvider).value() && !m_cart.cart().sendToAuthority)
        m_cart.setSendToAuthority(m_registry->read(fiscalStartsAtYesProvider).value());

    const std::shared_ptr<const Cart> cart = m_cart.snapshot();
    const std::optional<std::int64_t> branch = branchId();
    if (!branch) {
        next = m_state;
        next.saving = false;
        next.error = unpairedSentence();
        publish(std::move(next));
        co_return;
    }
    const QString clientUuid = saleUuidFor(*cart, *branch);
    // An existing order 17 posts to "orders/17/complete", a new sale to "orders".
    const QString path = cart->orderId ? u"orders/%1/complete"_s.arg(*cart->orderId) : u"orders"_s;
    const Json body = saveBody(*cart, *branch, quote, clientUuid, creditApproval, removeApproval);
    // The sheet's state may go with the sheet; what the rest of the save needs is held here.
    AfterSale &afterSale = m_registry->read(afterSaleProvider);
    // The sale as the cashier charged it, should it have to be held on the till.
    const HoldOffline holdHere = m_holdOffline;
    // Filled before the request goes out, because these values are read from the controller, which
    // may be gone when the answer arrives.
    SaleToHold toHold{.cart = cart,
                      .quote = quote,
                      .attemptUuid = clientUuid,
                      .payments = paymentsOn(quote.total),
                      .landsIn = landsIn(),
                      .reference = referenceText(),
                      .tendered = asksReceived() ? tendered() : std::nullopt,
                      .change = changeDue(),
                      .cashierName = m_cashierName,
                      .menu = m_menu};
    // After the request one of these three is set: answer for a saved sale, refusal for an
    // ApiFailure, failed for other exceptions.
    std::optional<QString> failed;
    std::optional<Json> answer;
    std::optional<ApiFailure> refusal;
    try {
        auto posting = m_registry->read(apiProvider).post(path, body);
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        refusal.emplace(failure);
    } catch (const std::exception &error) {
        qCWarning(lcPaySheetSave) << "the sale could not be saved:" << error.what();
        failed = unexpectedMessage;
    }
    // Only the registry is checked here, since a saved or held sale must be finished even when the
    // sheet has closed.
    if (!registry || registry->isTornDown()) co_return;

    if (answer) {
        // A missing or non-object "data" becomes an empty object, which gives no id, an empty
        // number and change of 0. The conditional yields a temporary that the reference keeps
        // alive.
        const Json &data =
            answer->contains("data") && (*answer)["data"].is_object() ? (*answer)["data"] : Json::object();
        const std::vector<Json> jobs = paySheetKitchenJobs(*answer);
        const std::optional<std::int64_t> orderId = paySheetSavedId(data);
        const QString orderNo = paySheetSavedNumber(data);
        const double change = paySheetSavedChange(data);
        // Clearing the cart and printing follow the saved sale whether or not the sheet is open.
        SavedSale saved{
            .cart = cart, .orderId = orderId, .kitchenJobs = QList<Json>(jobs.begin(), jobs.end())};
        auto settling = afterSale.settle(std::move(saved));
        co_await settling;
        if (!self) co_return;
        // State is copied afresh after the awaits; publishing the earlier copy would undo changes
        // made meanwhile.
        next = m_state;
        next.saving = false;
        next.orderNo = orderNo;
        next.change = change;
        next.orderId = orderId;
        next.kitchenJobs = jobs;
        // The after-sale service started these; their ends come back through its signals.
        next.printingReceipt = orderId.has_value();
        // Without an order id no print signal could match this sheet, so a raised flag would never
        // be lowered.
        next.printingKitchen = orderId.has_value() && !jobs.empty();
        publish(std::move(next));
        if (m_display) m_display->showPaid(m_cart.cart(), quote);
        co_return;
    }

    // Held whether or not the sheet is still open, as a sale the service took is finished.
    if (refusal && refusal->mayFallBackOffline() && holdHere) {
        // Three ways on: held finishes the sale, dealt shows the hold's refusal, and neither falls
        // through to the refusal handling below.
        HoldAnswer answer;
        try {
            auto holding = holdHere(std::move(toHold));
            answer = co_await holding;
        } catch (const std::exception &error) {
            // Nothing was stored, or the till went away meanwhile.
            qCWarning(lcPaySheetSave) << "the sale could not be held on the till:" << error.what();
            answer = HoldAnswer::refused(unexpectedMessage);
        }
        if (!open()) co_return;
        if (answer.held) {
            heldHere(*answer.held, quote);
            co_return;
        }
        if (answer.dealt) {
            next = m_state;
            next.saving = false;
            next.error = answer.refusal;
            publish(std::move(next));
            co_return;
        }
    }
    // Asked for one approval at a time: taking items off first, then the credit limit, so the
    // third attempt carries both tokens.
    const bool needsRemove =
        refusal && !removeApproval && refusal->fieldErrors.contains(u"remove_approval_token"_s);
    // A refusal naming both tokens asks for the removal first; the credit token is asked for only
    // when the next attempt is refused for it.
    const bool needsCredit = refusal && !needsRemove && !creditApproval &&
                             refusal->fieldErrors.contains(u"credit_approval_token"_s);
    if (needsRemove || needsCredit) {
        if (!open()) co_return;
        const ApprovalAction action = needsRemove ? ApprovalAction::voidSale : ApprovalAction::creditLimit;
        const QString reason =
            needsRemove ? u"taking items off this order"_s : u"this sale going past their credit limit"_s;
        std::optional<Approval> approval;
        try {
            auto asking = askApproval(action, *branch, reason);
            approval = co_await asking;
        } catch (const std::exception &error) {
            qCWarning(lcPaySheetSave) << "the manager could not be asked:" << error.what();
            failed = unexpectedMessage;
        }
        if (!open()) co_return;
        // The saving flag is lowered before the retry because save() can return early, for example
        // on a card part that is too large, without touching it.
        if (approval && approval->token) {
            next = m_state;
            next.saving = false;
            publish(std::move(next));
            auto retrying =
                needsRemove ? save(creditApproval, approval->token) : save(approval->token, removeApproval);
            co_await retrying;
            co_return;
        }
        // An approval without a token cannot be sent on, so the message says internet is needed.
        // With no approval at all, failed stays empty and the sheet just stops saving without an
        // error.
        if (approval) failed = needsRemove ? removeNeedsInternetMessage : creditNeedsInternetMessage;
    } else if (refusal) {
        failed = refusal->message;
    }
    if (!self) co_return;
    next = m_state;
    next.saving = false;
    if (failed) next.error = failed;
    publish(std::move(next));
}
