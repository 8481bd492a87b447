/*
 * Keeps the state behind the pay-supplier sheet and sends its payment. Each change copies the
 * state, alters the copy and publishes it whole. `loadBills` looks first for a payment to this
 * supplier kept with its outcome unknown, then reads the open bills; `send` keeps the payment on
 * the till, posts it, and forgets it once the outcome is known. Until then `lockedBody` and
 * `heldUuid` hold the payment and its key, and `pay` sends that same payment again instead of
 * reading the fields. `openSupplierPaySheet` ties the form to a sheet and hands back its result.
 */
#include "features/payables/pay_supplier_sheet_form.h"

#include "core/client_uuid.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/money.h"
#include "core/posted_record.h"
#include "core/tavrilo_api.h"
#include "data/db/unknown_outcomes.h"
#include "domain/menu_bundle.h"
#include "features/auth/session.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/shift_service.h"
#include "screen_kit/qml_module.h"
#include "screen_kit/sheet_end.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <exception>

using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcPayables, "tavrilo.payables")
} // namespace

// `readShop` comes first because it fills `m_piles`, which must hold at least one pile for
// `first()`. The balance is the one the supplier came with, until the service gives a newer one.
PaySupplierSheetForm::PaySupplierSheetForm(Registry &registry, PayableSupplier supplier, QObject *parent)
    : QObject(parent), m_registry(&registry), m_supplier(std::move(supplier)) {
    readShop(registry);
    m_state.shownBalance = m_supplier.balance;
    m_state.chosenPile = m_piles.first().value;
}

// One key for each supplier, not for each payment: a sheet opened later for the same supplier
// finds the unanswered payment under it.
QString PaySupplierSheetForm::outcomeKey() const { return UnknownOutcomes::supplierPayment(m_supplier.id); }

// Fills the fields from the request itself, so the sheet shows what was sent. It is the way back
// from `body`, and `state.bills` must be filled for it to find the bill; with no match the payment
// shows as one on the account.
void PaySupplierSheetForm::lockTo(State &state, const Json &body) const {
    state.lockedBody = body;
    state.amount = Money::trim(json_values::money(json_values::at(body, "amount")));
    state.chosenPile = json_values::textForm(json_values::at(body, "paid_from"));
    state.reference = json_values::textForm(json_values::at(body, "reference"));
    state.billRef.reset();
    // A bill matches when everything its payload would add to a request stands in this one with
    // the same value. If a payload were {"n": 7}, a body with "n" 7 matches, and one with "n" 8 or
    // no "n" does not. An empty payload would match any body.
    for (const OpenSupplierBill &bill : state.bills) {
        const Json key = bill.payload();
        if (std::ranges::all_of(key.items(), [&](const auto &item) {
                return json_values::at(body, item.key().c_str()) == item.value();
            })) {
            state.billRef = bill.billRef;
            break;
        }
    }
}

// Read once, as the form is made: a later change of session or menu does not reach an open sheet.
// Without a menu the symbol stays "Rs".
void PaySupplierSheetForm::readShop(Registry &registry) {
    m_piles = payables::pilesFor(registry.read(sessionProvider));
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    if (menu) m_symbol = menu->currencySymbol;
}

// Null once the registry is gone or torn down; both coroutines take that as the sign to stop
// before doing anything.
Registry *PaySupplierSheetForm::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

// The new state is in place before the signal, as whoever hears it reads the properties straight
// away.
void PaySupplierSheetForm::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

// The words carry the sign: 1200 is shown as owed and -300 as 300 paid ahead. A balance of 0
// counts as owed.
QString PaySupplierSheetForm::balanceLine() const {
    const double balance = m_state.shownBalance;
    if (balance >= 0)
        return Money::format(balance, m_symbol) + QStringLiteral(" owed · ") + m_supplier.terms();
    return Money::format(-balance, m_symbol) + QStringLiteral(" paid ahead · ") + m_supplier.terms();
}

// The counterpart of `piles`: one pile gives this sentence and no chips, two or more give chips
// and an empty sentence.
QString PaySupplierSheetForm::onePileText() const {
    return m_piles.size() == 1 ? QStringLiteral("Out of the ") + m_piles.first().label.toLower() + u'.'
                               : QString();
}

QVariantList PaySupplierSheetForm::piles() const {
    QVariantList out;
    if (m_piles.size() < 2) return out;
    for (const SupplierPile &pile : m_piles)
        out.append(QVariantMap{{QStringLiteral("label"), pile.label},
                               {QStringLiteral("value"), pile.value},
                               {QStringLiteral("selected"), pile.value == m_state.chosenPile}});
    return out;
}

// Null for the account, and also for a reference that is not among the bills, which `body` then
// treats as the account. The pointer leads into `m_state.bills`, so it must not be kept past the
// next `publish`.
const OpenSupplierBill *PaySupplierSheetForm::chosen() const {
    if (!m_state.billRef) return nullptr;
    for (const OpenSupplierBill &bill : m_state.bills)
        if (bill.billRef == *m_state.billRef) return &bill;
    return nullptr;
}

QVariantList PaySupplierSheetForm::bills() const {
    QVariantList out;
    const OpenSupplierBill *picked = chosen();
    for (const OpenSupplierBill &bill : m_state.bills) {
        QStringList caption{Money::format(bill.outstanding, m_symbol)};
        if (bill.isPastDue) caption.append(QStringLiteral("past due"));
        if (bill.businessDate) caption.append(*bill.businessDate);
        out.append(QVariantMap{{QStringLiteral("ref"), bill.billRef},
                               {QStringLiteral("label"), bill.label()},
                               {QStringLiteral("caption"), caption.join(QStringLiteral(" · "))},
                               {QStringLiteral("pastDue"), bill.isPastDue},
                               {QStringLiteral("selected"), picked && picked->billRef == bill.billRef}});
    }
    return out;
}

// Leaves the key out; `send` adds it to its own copy. That is why a body can be compared with
// `lockedBody` to tell whether it is the same payment. For 500 out of the till on the account,
// with a blank reference, it holds just "amount" and "paid_from".
Json PaySupplierSheetForm::body(double amount) const {
    Json body = {{"amount", amount}, {"paid_from", m_state.chosenPile.toStdString()}};
    if (const OpenSupplierBill *bill = chosen()) {
        const Json key = bill->payload();
        for (const auto &[name, value] : key.items())
            body[name] = value;
    }
    const QString reference = m_state.reference.trimmed();
    if (!reference.isEmpty()) body["reference"] = reference.toStdString();
    return body;
}

// A second call does nothing, so the bills are read once for each form.
void PaySupplierSheetForm::start() {
    if (m_started) return;
    m_started = true;
    auto loading = loadBills();
}

QCoro::Task<> PaySupplierSheetForm::loadBills() {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    const GenerationGuard generation(*r);
    // A payment of this supplier whose outcome is not known is on the till: the sheet holds it.
    std::optional<UnknownOutcomes::Write> pending;
    try {
        auto finding = r->read(unknownOutcomesProvider).find(outcomeKey());
        pending = co_await finding;
    } catch (const std::exception &error) {
        qCWarning(lcPayables) << "the supplier payments kept on this till could not be read:" << error.what();
    }
    if (!self || !generation) co_return;
    if (pending) {
        // Published before the bills are asked for, so the held payment shows even if that request
        // is slow or fails. `loading` is still true, which keeps `pay` back until the bills have
        // been tried.
        State held = m_state;
        held.heldUuid = pending->clientUuid;
        lockTo(held, pending->body);
        held.error = unknownOutcomeMessage;
        publish(std::move(held));
    }
    std::optional<Json> data;
    std::optional<QString> failure;
    try {
        auto asking = r->read(apiProvider).get(QStringLiteral("suppliers/%1/open-bills").arg(m_supplier.id));
        const Json answer = co_await asking;
        data = json_values::at(answer, "data");
    } catch (...) {
        failure = failureSentence(std::current_exception(), QStringLiteral("Something went wrong."),
                                  {.doing = "reading a supplier's open bills"});
    }
    if (!self || !generation) co_return;
    // Copied after the wait, not before it: an amount typed while the bills were loading would be
    // lost otherwise.
    State next = m_state;
    // Ends on a failure too, so a payment on the account stays possible without the list of bills.
    next.loading = false;
    if (failure) next.error = failure;
    if (data) {
        // An answer without a balance leaves the one already shown, rather than turning it into 0.
        if (const std::optional<double> balance = json_values::moneyGiven(json_values::at(*data, "balance")))
            next.shownBalance = *balance;
        // Has to come before `lockTo`, which searches these bills. That call gets a copy of the
        // body because it writes `lockedBody`, which would otherwise be its own argument.
        next.bills = OpenSupplierBill::listFrom(json_values::at(*data, "bills"));
        // The bill the unanswered payment named, now that the bills are known.
        if (next.lockedBody) lockTo(next, Json(*next.lockedBody));
    }
    publish(std::move(next));
}

void PaySupplierSheetForm::choosePile(const QString &value) {
    if (locked()) return;
    State next = m_state;
    next.chosenPile = value;
    publish(std::move(next));
}

void PaySupplierSheetForm::chooseBill(const QString &ref) {
    if (locked()) return;
    State next = m_state;
    if (ref.isEmpty())
        next.billRef.reset();
    else
        next.billRef = ref;
    publish(std::move(next));
}

void PaySupplierSheetForm::setAmount(const QString &amount) {
    if (locked()) return;
    // Text that did not change publishes nothing, so a field that writes its value back on
    // `stateChanged` does not go round in circles.
    if (amount == m_state.amount) return;
    State next = m_state;
    next.amount = amount;
    publish(std::move(next));
}

void PaySupplierSheetForm::setReference(const QString &reference) {
    if (locked()) return;
    if (reference == m_state.reference) return;
    State next = m_state;
    next.reference = reference;
    publish(std::move(next));
}

void PaySupplierSheetForm::pay() {
    // Three reasons to hold back: a kept payment may still turn up while loading, a second tap
    // must not send a second payment, and with `recordedNote` set this payment is already on
    // record.
    if (m_state.loading || m_state.paying || m_state.recordedNote) return;
    // Goes as it went before, without parsing the amount again: any difference would make it
    // another payment.
    if (m_state.lockedBody) {
        auto sending = send(*m_state.lockedBody);
        return;
    }
    bool ok = false;
    // Read in the C locale, so "12.50" is 12.5 whatever language the till runs in. Blank or
    // non-numeric text fails here and gets the same message as an amount that is not payable.
    double amount = QLocale::c().toDouble(m_state.amount.trimmed(), &ok);
    if (!ok || !Money::isPayable(amount)) {
        State refused = m_state;
        refused.error = nothingMessage;
        publish(std::move(refused));
        return;
    }
    auto sending = send(body(amount));
}

// Takes the payment by value: it may come from `m_state.lockedBody`, and `m_state` is replaced
// while this runs. The order is keep, post, forget, then count the cash against the drawer, and
// the sheet's own state comes last.
QCoro::Task<> PaySupplierSheetForm::send(Json payment) {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    const GenerationGuard generation(*r);
    const QString key = outcomeKey();
    State busy = m_state;
    busy.paying = true;
    busy.error.reset();
    publish(std::move(busy));
    // One key from the first attempt on: a payment whose answer was lost and is sent again is taken
    // by the service as the one it has, not paid twice. The payment is kept on the till before it
    // goes, and stays there, restarts included, until its outcome is known.
    const bool resent = m_state.heldUuid && m_state.lockedBody == payment;
    // The held key is used again just for an identical body. With 500 held, the same 500 goes
    // under the old key, while any other body gets a new one. The body is kept without the key,
    // which stands beside it.
    const UnknownOutcomes::Write write{.clientUuid = resent ? *m_state.heldUuid : newUuid(), .body = payment};
    Json sent = payment;
    sent["client_uuid"] = write.clientUuid.toStdString();
    // Taken from the payment and not from the fields, so one held since before a restart is
    // counted with its own pile and amount.
    const bool fromTill = json_values::at(payment, "paid_from") == "till";
    const double amount = json_values::money(json_values::at(payment, "amount"));
    // Tells a payment that could not be kept, and so did not leave the till, from one that failed
    // on its way or at the service.
    bool wentOut = false;
    std::exception_ptr failed;
    try {
        auto keeping = r->read(unknownOutcomesProvider).keep(key, write);
        co_await keeping;
        if (!generation) co_return;
        // Set before the post: if the post throws, the payment may have arrived all the same.
        wentOut = true;
        auto posting =
            r->read(apiProvider)
                .postRecord(QStringLiteral("suppliers/%1/payments").arg(m_supplier.id), std::move(sent));
        co_await posting;
    } catch (...) {
        failed = std::current_exception();
    }
    if (!generation) co_return;
    // False for a payment that was not sent. From here a recorded or refused payment has its key
    // forgotten, and one of unknown outcome stays kept and locks the sheet.
    const bool unknown = wentOut && posted_record::keyOutcomeUnknown(failed, resent);
    // The record, or a refusal: the outcome is known and the key done with. A payment that could
    // not be kept here did not go.
    if (wentOut && !unknown) {
        // A failure here is logged and no more, since it changes nothing about the payment. The
        // key that stays behind is found when the sheet next opens for this supplier.
        try {
            auto forgetting = r->read(unknownOutcomesProvider).forget(key);
            co_await forgetting;
        } catch (const std::exception &error) {
            qCWarning(lcPayables) << "a supplier payment whose outcome is known is still kept:"
                                  << error.what();
        }
        if (!generation) co_return;
    }
    // Cash out of the drawer: the till's own figures of the drawer count it. The payment stands
    // recorded whether or not they can.
    std::optional<QString> shareLeftOut;
    // Counted for a payment that succeeded, came from the till and has an open shift to count
    // against. The payment's key goes along with the amount.
    if (!failed && fromTill)
        if (const std::optional<LocalShift> &drawer = r->read(currentShiftProvider).state()) {
            try {
                auto keeping = r->read(shiftServiceProvider)
                                   .keepSupplierCash(drawer->clientUuid, write.clientUuid, amount);
                co_await keeping;
            } catch (...) {
                shareLeftOut = failureSentence(std::current_exception(), shareNotKeptMessage,
                                               {.doing = "keeping a supplier payment against the drawer"});
            }
            if (!generation) co_return;
        }
    // What follows the post up to here uses locals and the registry, so it is done even if the
    // sheet was closed meanwhile. From here on the form's own state is written.
    if (!self) co_return;
    State done = m_state;
    done.paying = false;
    if (failed) {
        done.error = failureSentence(failed, QStringLiteral("Something went wrong."),
                                     {.doing = "paying a supplier", .unknownOutcome = unknownOutcomeMessage});
        // Locks the fields to what was sent, so the next tap on pay repeats it under the same key.
        if (unknown) {
            done.heldUuid = write.clientUuid;
            lockTo(done, payment);
        } else if (wentOut) {
            // Refused: the fields can be edited again, and the next attempt gets a new key. A
            // payment that could not be kept reaches neither branch, so a lock from an earlier
            // attempt stands.
            done.heldUuid.reset();
            done.lockedBody.reset();
        }
        publish(std::move(done));
        co_return;
    }
    // Set before `finished`, because the opener reads the result once the sheet has ended.
    m_result = true;
    // The payment is recorded but the drawer does not count it. The sheet stays open to say so,
    // with its fields locked to the payment and `pay` held back by the note; `cancel` closes it
    // and still answers true.
    if (shareLeftOut) {
        done.heldUuid.reset();
        lockTo(done, payment);
        done.recordedNote = recordedShareLeftOutMessage + u' ' + *shareLeftOut;
        publish(std::move(done));
        co_return;
    }
    publish(std::move(done));
    emit finished();
}

void PaySupplierSheetForm::cancel() {
    // Closing now would answer false for a payment that may be recorded a moment later.
    if (m_state.paying) return;
    // Closed after a payment was recorded, the sheet still says so.
    m_result = m_state.recordedNote.has_value();
    emit finished();
}

// Also answers nothing when there is no live registry or the sheet cannot be made.
QCoro::Task<std::optional<bool>> openSupplierPaySheet(QQuickItem *context, PayableSupplier supplier) {
    Registry *registry = Registry::currentOrNull();
    if (!registry || registry->isTornDown()) co_return std::nullopt;
    // Has no owner until `setParent` below, which is why the failed path deletes it by hand.
    auto *form = new PaySupplierSheetForm(*registry, std::move(supplier));
    // The form goes when the sheet does, possibly during the wait; this pointer is then null and
    // the answer is nothing.
    QPointer<PaySupplierSheetForm> held(form);
    QObject *made = makeSheet(context, QStringLiteral("features/payables/PaySupplierSheet.qml"),
                              {{QStringLiteral("form"), QVariant::fromValue(form)}}, "pay-supplier sheet");
    if (!made) {
        delete form;
        co_return std::nullopt;
    }
    // The form lives as long as the sheet that binds to it.
    form->setParent(made);
    QPointer<QObject> sheet(made);
    co_await openUntilEnded(made);
    // Read before the sheet is let go, since deleting the sheet takes the form and its result with
    // it.
    std::optional<bool> result = held ? held->result() : std::nullopt;
    if (sheet) sheet->deleteLater();
    co_return result;
}
