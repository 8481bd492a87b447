/*
 * Holds the payment choice and its latest price as one State value, and derives from it what the
 * sheet may ask, show and charge. A change edits a copy and hands it to publish(); one that can
 * move the price goes through restate(), which also starts requote(). That coroutine prices the
 * cart on the service or through quoteHere(), then settle() may send it round again. An
 * application-wide event filter turns a key press into the fiscal answer and a save, under the
 * same conditions as Charge.
 */
#include "features/pos/pay_sheet_controller.h"

#include "core/device_clock.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/pos/fiscal_question.h"
#include "features/pos/pay_methods.h"
#include "features/pricing/discount_engine.h"
#include "features/pricing/pricer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QQuickItem>

#include <exception>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
Q_LOGGING_CATEGORY(lcPaySheet, "tavrilo.paysheet")

// A typed amount: trimmed, thousands separators dropped; none when it spells no amount.
std::optional<double> paySheetTypedAmount(const QString &typed) {
    QString text = typed.trimmed();
    text.remove(u',');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !Money::isAmount(value)) return std::nullopt;
    return value;
}

bool paySheetTakesAccount(const QString &method) {
    return method == u"card" || method == u"wallet" || method == u"bank";
}

// Narrower than paySheetTakesAccount: a card payment lands in an account but takes no reference,
// so pickInto() empties the reference when card is picked.
bool paySheetTakesReference(const QString &method) { return method == u"wallet" || method == u"bank"; }

} // namespace

PaySheetController::PaySheetController(Registry &registry, PaySheetParts parts, QObject *parent)
    : QObject(parent), m_registry(&registry), m_cart(registry.read(cartProvider)),
      m_menu(std::move(parts.menu)), m_cashierName(std::move(parts.cashierName)),
      m_display(std::move(parts.display)), m_holdOffline(std::move(parts.holdOffline)),
      m_askApproval(std::move(parts.askApproval)) {
    // Taken once and kept while the sheet lives. It can still be null here, and quoteHere() then
    // declines to price.
    if (!m_menu) m_menu = registry.read(menuProvider).value();
    // The Y and N keys reach the sheet wherever the focus is, for as long as it lives.
    QCoreApplication::instance()->installEventFilter(this);
    m_state.cardBin = cardBinOf(m_cart.cart().cardBin.value_or(QString()));
    // The sheet shows the cart's offer, promo code, dispatch and fiscal answer as they change.
    connect(&m_cart, &CartController::stateChanged, this, &PaySheetController::stateChanged);
    followPrints();
    // The task is not awaited: the first quote goes on after the constructor has returned, and
    // requote() itself checks that the sheet still exists.
    requote();
}

PaySheetController::~PaySheetController() {
    // The application object can be gone before the sheet at shutdown.
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void PaySheetController::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    emit stateChanged();
}

// Held by a QPointer, so this turns null when the item is destroyed.
QQuickItem *PaySheetController::dialogHost() const { return m_dialogHost; }

void PaySheetController::setDialogHost(QQuickItem *host) {
    if (m_dialogHost == host) return;
    m_dialogHost = host;
    emit stateChanged();
}

// ---- derived values ------------------------------------------------------------------------------

bool PaySheetController::onAccount() const { return m_state.method == u"credit"; }

// A split is always cash and card, so a payroll choice left in the state does not count while the
// split is on.
bool PaySheetController::onSalary() const { return m_state.method == u"payroll" && !m_state.split; }

bool PaySheetController::channelled() const { return m_cart.cart().channelId.has_value(); }

// None for a till without a terminal record or with a branch id of 0 or less; requote() then stops
// with unpairedSentence() and sends nothing.
std::optional<std::int64_t> PaySheetController::branchId() const {
    if (!m_registry) return std::nullopt;
    const std::optional<TerminalInfo> &terminal = m_registry->read(terminalProvider).terminal();
    if (!terminal || terminal->branchId <= 0) return std::nullopt;
    return terminal->branchId;
}

PaymentSplit PaySheetController::how() const {
    return {.method = m_state.method,
            .mixed = m_state.split,
            .cardPart = PaymentSplit::cardPartOf(m_state.splitCard)};
}

PaymentAccountList PaySheetController::accounts() const {
    if (!m_registry) return {};
    const std::shared_ptr<const CachedMenuBundle> bundle = m_registry->read(bundleProvider).value();
    return {PaymentAccountOption::fromBundle(bundle ? &bundle->data : nullptr)};
}

// An account picked earlier may be absent from the bundle in use, so the method's default stands
// in for it. The cash part of a split gets no entry, and the map is empty when no account is
// found.
std::map<QString, PaymentAccountOption> PaySheetController::landsIn() const {
    const PaymentAccountList list = accounts();
    std::map<QString, PaymentAccountOption> lands;
    if (m_state.split) {
        auto card = list.byId(m_state.splitCardAccountId);
        if (!card) card = list.defaultFor(u"card"_s);
        if (card) lands.emplace(u"card"_s, *card);
    } else if (paySheetTakesAccount(m_state.method)) {
        auto account = list.byId(m_state.accountId);
        if (!account) account = list.defaultFor(m_state.method);
        if (account) lands.emplace(m_state.method, *account);
    }
    return lands;
}

std::optional<QString> PaySheetController::referenceText() const {
    const QString text = m_state.reference.trimmed();
    // During a split the typed text stays in the state but is not given out.
    if (m_state.split || !paySheetTakesReference(m_state.method) || text.isEmpty()) return std::nullopt;
    return text;
}

// The salary covers at most the bill and at most what is left of it. With a total of 1000, 600
// left and 800 typed, the part is 600 and salaryRest() is 400; a blank field takes the whole cap.
double PaySheetController::salaryPart() const {
    double cap = total();
    if (m_state.quote && m_state.quote->salaryLeft) cap = std::min(cap, *m_state.quote->salaryLeft);
    double part = paySheetTypedAmount(m_state.salaryAmount).value_or(cap);
    if (part < 0) part = 0;
    if (part > cap) part = cap;
    return Money::round(part);
}

double PaySheetController::salaryRest() const {
    const double rest = Money::round(total() - salaryPart());
    return rest > 0 ? rest : 0;
}

double PaySheetController::cashPart() const { return how().cashOn(total()); }

double PaySheetController::cashDue() const {
    if (m_state.split) return cashPart();
    if (onSalary()) return salaryRest();
    return total();
}

// A blank, unreadable or zero amount counts as nothing received, not as a short payment, so Charge
// stays possible with the box empty.
std::optional<double> PaySheetController::tendered() const {
    const std::optional<double> typed = paySheetTypedAmount(m_state.received);
    if (!typed) return std::nullopt;
    const double amount = Money::round(*typed);
    if (!(amount > 0)) return std::nullopt;
    return amount;
}

// 1000 given on 850 due returns 150; an exact or short amount returns 0.
double PaySheetController::changeDue() const {
    const std::optional<double> given = tendered();
    const double due = cashDue();
    if (!given || !(*given > due)) return 0;
    return Money::round(*given - due);
}

bool PaySheetController::asksReceived() const {
    // total() is 0 until the first quote arrives, so the box is not asked for before there is a
    // price.
    if (channelled() || (m_state.quote && m_state.quote->prepaid) || !(total() > 0)) return false;
    if (m_state.split || m_state.method == u"cash") return true;
    if (onSalary()) return salaryRest() > 0;
    return false;
}

bool PaySheetController::receivedShort() const {
    // The 0.001 absorbs floating-point noise: 849.99 on 850 is still short, while a sum that
    // differs only in its last binary digits is not.
    const std::optional<double> given = tendered();
    return asksReceived() && given && *given + 0.001 < cashDue();
}

// Credit needs a customer known by id, a price from the service and a live link. A price made on
// the till rules it out even when the link has since come back, until another quote clears
// quotedHere.
bool PaySheetController::mayGoOnAccount() const {
    const std::optional<CartCustomer> &customer = m_cart.cart().customer;
    if (!customer || !customer->id || m_state.quotedHere || !m_registry) return false;
    return m_registry->read(linkProvider).online();
}

QString PaySheetController::unpairedSentence() const {
    if (!m_registry) return {};
    return unknownBranchMessage(m_registry->read(terminalProvider));
}

bool PaySheetController::chargeEnabled() const {
    // An order number means the sale is already paid, which blocks a second charge from the same
    // sheet.
    return m_state.quote && !m_state.quoting && !m_state.saving && !m_state.orderNo && !receivedShort() &&
           !cardPartOver();
}

bool PaySheetController::cardPartOver() const {
    // On a bill of 500 a card part of 500.01 is over, while a rounding difference below 0.005 is
    // let through.
    return m_state.split && m_state.quote && how().cardPart > m_state.quote->total + 0.005;
}

// ---- changes -------------------------------------------------------------------------------------

void PaySheetController::pickInto(State &state, const QString &method) const {
    // Works on the State it is given, so a caller can join the switch with other changes in one
    // publish. The account is replaced because the old one belonged to the previous method.
    state.method = method;
    state.accountId = std::nullopt;
    if (paySheetTakesAccount(method))
        if (const auto account = accounts().defaultFor(method)) state.accountId = account->id;
    if (!paySheetTakesReference(method)) state.reference.clear();
}

void PaySheetController::restate(const std::function<void(State &)> &change) {
    State next = m_state;
    change(next);
    // Each change gets its own settling rounds. settle() calls requote() directly for that reason:
    // through here the count would start again and the limit would never be reached.
    next.settleRounds = 0;
    publish(std::move(next));
    requote();
}

void PaySheetController::pick(const QString &method) {
    restate([&](State &s) { pickInto(s, method); });
}

void PaySheetController::setSplit(bool split) {
    restate([&](State &s) {
        s.split = split;
        // Without this, a later split would open with the old card part.
        if (!split) s.splitCard.clear();
    });
}

void PaySheetController::setSplitCard(const QString &text) {
    const QString kept = keptCharacters(text, payKeepsFigure);
    restate([&](State &s) { s.splitCard = kept; });
}

void PaySheetController::setCardBin(const QString &text) {
    // Whatever way it came (typed, pasted, from the cart), only the first six digits stay.
    const QString digits = cardBinOf(text);
    const bool changed = digits != m_state.cardBin;
    // With one to five digits the box follows the typing, while the cart and its price stay as
    // they were.
    if (changed && (digits.size() == 6 || digits.isEmpty())) {
        restate([&](State &s) {
            s.cardBin = digits;
            // The cart must have the digits before restate() calls requote(), which takes its
            // snapshot of the cart.
            m_cart.setCardBin(digits);
        });
        return;
    }
    State next = m_state;
    next.cardBin = digits;
    publish(std::move(next));
}

void PaySheetController::setReceived(const QString &text) {
    State next = m_state;
    next.received = keptCharacters(text, payKeepsFigureOrComma);
    publish(std::move(next));
}

// Goes through setReceived(), so a note button and typing share one filter.
void PaySheetController::putReceived(double amount) { setReceived(plainAmount(amount)); }

void PaySheetController::setReference(const QString &text) {
    State next = m_state;
    next.reference = text.left(referenceLength);
    publish(std::move(next));
}

void PaySheetController::setSalaryAmount(const QString &text) {
    State next = m_state;
    next.salaryAmount = text;
    publish(std::move(next));
}

void PaySheetController::setPromoCode(const QString &text) {
    State next = m_state;
    next.promoCode = text;
    publish(std::move(next));
}

void PaySheetController::pickAccount(qint64 accountId) {
    State next = m_state;
    next.accountId = accountId;
    publish(std::move(next));
}

void PaySheetController::pickSplitCardAccount(qint64 accountId) {
    State next = m_state;
    next.splitCardAccountId = accountId;
    publish(std::move(next));
}

void PaySheetController::publish(State next) {
    // The whole state is replaced before the signal, so listeners read the new values. A copy
    // taken before an earlier publish or a co_await may be out of date and would undo changes made
    // since; take a fresh one from m_state, as requote() does.
    m_state = std::move(next);
    emit stateChanged();
}

// ---- the quote cycle -----------------------------------------------------------------------------

PaymentAmounts PaySheetController::mix() {
    // Remembers the total this mix was worked out on, which unsettled() later compares with the
    // total that came back.
    m_state.mixedOn = total();
    // A salary sale is quoted as a single cash row; its salary part does not enter the request.
    if (onSalary()) return {{u"cash"_s, 1.0}};
    return how().mixOn(*m_state.mixedOn);
}

QCoro::Task<> PaySheetController::requote() {
    // The sheet can be destroyed while the request is out, and the coroutine then resumes without
    // it. That is why current() tests self before it touches a member.
    QPointer self(this);
    // If cycle 4 is waiting when a change starts cycle 5, the answer to 4 finds m_cycles at 5 and
    // returns. It leaves quoting set, because cycle 5 is the one to clear it.
    const std::uint64_t cycle = ++m_cycles;
    // Only the latest cycle may change the state; an earlier one that ends late is dropped.
    const auto current = [&] { return self && m_registry && !m_registry->isTornDown() && cycle == m_cycles; };

    State next = m_state;
    // The customer or the link may have gone since credit was picked, so the choice is checked
    // again before each quote and falls back to cash, with dispatch turned off.
    if (next.method == u"credit" && !mayGoOnAccount()) {
        pickInto(next, u"cash"_s);
        m_cart.setDispatch(false);
    }
    // Keeps Charge disabled while the earlier quote stays visible.
    next.quoting = true;
    next.error = std::nullopt;
    next.quotedHere = false;
    publish(std::move(next));

    // Held across the wait, so quoteHere() prices the same cart the service was asked about.
    const std::shared_ptr<const Cart> cart = m_cart.snapshot();
    const std::optional<std::int64_t> branch = branchId();
    if (!branch) {
        next = m_state;
        next.quoting = false;
        next.error = unpairedSentence();
        publish(std::move(next));
        co_return;
    }
    // Comes after the publish above for two reasons: the method may just have changed to cash, and
    // mix() writes to m_state directly, which publishing an older copy would overwrite.
    const PaymentAmounts payments = mix();
    Json body = cart->toPayload(*branch);
    Json rows = Json::array();
    for (const auto &[method, amount] : payments)
        rows.push_back({{"method", method.toStdString()}, {"amount", amount}});
    body["payments"] = std::move(rows);

    // The try block only records how the request ended. The state is left alone until current()
    // has confirmed that the sheet still exists and this cycle is the latest.
    std::exception_ptr unexpected;
    std::optional<Json> answer;
    std::optional<ApiFailure> failure;
    try {
        auto asking = m_registry->read(apiProvider).post(u"orders/quote"_s, std::move(body));
        answer = co_await asking;
    } catch (const ApiFailure &refused) {
        failure.emplace(refused);
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (!current()) co_return;
    try {
        if (answer) {
            const Json &data = answer->is_object() && answer->contains("data") ? (*answer)["data"] : Json();
            if (std::optional<PayQuote> quote = PayQuote::fromJson(data)) {
                next = m_state;
                next.quote = std::move(*quote);
                // The quote says whether salary may be used. The fall back to cash goes out in the
                // same publish as the quote, so no listener sees payroll beside a quote that
                // disallows it.
                if (next.method == u"payroll" && !next.quote->salaryAllowed) pickInto(next, u"cash"_s);
                publish(std::move(next));
                showPaying();
            } else {
                // The earlier quote, if any, stays; the foot must not keep saying it is pricing.
                next = m_state;
                next.error = unreadableQuoteMessage;
                publish(std::move(next));
            }
        } else if (failure && !(failure->mayFallBackOffline() && quoteHere(*cart, payments))) {
            // Reached when the failure does not allow pricing on the till, or when quoteHere()
            // returned false. If it returned true, it has already published a price or its own
            // sentence.
            next = m_state;
            next.error = failure->message;
            publish(std::move(next));
        }
    } catch (...) {
        // A failure while reading or pricing joins the request's own, so the steps below clear
        // quoting in both cases.
        unexpected = std::current_exception();
    }
    // Publishing and the customer display run other code, which may have started a newer cycle in
    // the meantime.
    if (!current()) co_return;
    next = m_state;
    // Cleared last, so Charge cannot come on before this cycle's price or error is in the state.
    next.quoting = false;
    if (unexpected) next.error = unexpectedMessage;
    publish(std::move(next));
    if (unexpected) {
        try {
            // Rethrown only to get at the exception's text for the log; the cashier sees the
            // general sentence.
            std::rethrow_exception(unexpected);
        } catch (const std::exception &error) {
            qCWarning(lcPaySheet) << "the quote failed on the till:" << error.what();
        } catch (...) {
            qCWarning(lcPaySheet) << "the quote failed on the till";
        }
        co_return;
    }
    settle();
}

// True means the case was dealt with, by a price or by an error set here; false leaves the
// service's failure for the caller to show.
bool PaySheetController::quoteHere(const Cart &cart, const PaymentAmounts &payments) {
    const std::optional<TerminalInfo> &terminal = m_registry->read(terminalProvider).terminal();
    if (!terminal || !terminal->offlineSelling || !m_menu) return false;
    const std::shared_ptr<const CachedMenuBundle> bundle = m_registry->read(bundleProvider).value();
    State next = m_state;
    // A missing bundle is treated like a stale one: the till does not price from it, and the
    // earlier quote, if any, is left in the state.
    if (!bundle || bundle->isStale) {
        next.error = staleMenuMessage;
        publish(std::move(next));
        return true;
    }
    try {
        const Pricer pricer(*m_menu, terminal->branchId);
        const Quote priced = pricer.price(cart, m_registry->read(trustedClockProvider).now(), payments);
        next.quote = PayQuote::fromTill(priced, *m_menu, cart);
        // From here mayGoOnAccount() is false, so credit is not available on a till price.
        next.quotedHere = true;
    } catch (const DiscountRefused &refused) {
        next.error = refused.message();
        publish(std::move(next));
        return true;
    }
    publish(std::move(next));
    showPaying();
    return true;
}

// If a split was sent as worked out on 1000 and the quote comes back at 950, the parts no longer
// belong to the total and another round is due, unless settledAt() accepts the difference. With
// three extra rounds, one change costs at most four quotes.
bool PaySheetController::unsettled() const {
    return m_state.settleRounds < maxSettleRounds && m_state.quote &&
           !how().settledAt(m_state.mixedOn, m_state.quote->total);
}

void PaySheetController::settle() {
    if (!unsettled()) return;
    // Written straight to m_state; requote() copies the state next and so carries the count along.
    ++m_state.settleRounds;
    requote();
}

void PaySheetController::showPaying() {
    if (m_display && m_state.quote) m_display->showPaying(m_cart.cart(), *m_state.quote);
}

// ---- the Y and N keys ----------------------------------------------------------------------------

bool PaySheetController::typingLetters() {
    QObject *focused = QGuiApplication::focusObject();
    if (!focused) return false;
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    // sendEvent() delivers at once, so the answers are in the query when it returns.
    QCoreApplication::sendEvent(focused, &query);
    if (!query.value(Qt::ImEnabled).toBool()) return false;
    const auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
    const Qt::InputMethodHints numeric =
        Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly | Qt::ImhDialableCharactersOnly;
    // A field hinted as numeric has no use for Y or N, so those keys may still answer the question
    // while it has the focus.
    return !(hints & numeric);
}

bool PaySheetController::keyInsideScanBurst(const QKeyEvent &event) {
    if (event.isAutoRepeat() || !m_registry) return false;
    const UtcTime at = m_registry->read(deviceClockProvider).now();
    // Asked before this key is recorded, so it compares the key with those that came before it.
    const bool inside = m_recentKeys.continues(at);
    const QString typed = event.text();
    // Enter, Return and Tab end a burst, so the next key starts afresh; the ending key itself
    // still gets the result read above.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Tab)
        m_recentKeys.reset();
    else if (!typed.isEmpty() && typed.front().unicode() > 31)
        m_recentKeys.character(typed, at);
    return inside;
}

std::optional<bool> PaySheetController::fiscalKeyAnswer(const QKeyEvent &event, bool insideScanBurst) const {
    // Each condition below is one reason to leave the key alone.
    if (event.isAutoRepeat() || !m_active || !m_registry || insideScanBurst) return std::nullopt;
    // Passed on so that a shortcut such as Ctrl+Y can be told from a plain Y.
    const bool modifierHeld = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const std::optional<bool> answer = fiscalAnswerFor(event.key(), modifierHeld);
    if (!answer) return std::nullopt;
    if (!m_registry->read(fiscalAskProvider).value()) return std::nullopt;
    // Exactly when Charge could be pressed: never on a short cash received or a total being fetched.
    if (m_cart.cart().isFoc || !chargeEnabled()) return std::nullopt;
    // A Y or N meant as text in a letter field must reach that field and not charge the sale.
    if (typingLetters()) return std::nullopt;
    return answer;
}

bool PaySheetController::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto &key = *static_cast<QKeyEvent *>(event);
    // The burst check runs on each key press seen here, even while the sheet is covered or Charge
    // is off, because it also records the key for judging the next one.
    const std::optional<bool> answer = fiscalKeyAnswer(key, keyInsideScanBurst(key));
    if (!answer) return false;
    // The answer goes into the cart before the save starts. Returning true then swallows the key,
    // so the focused item does not act on it as well.
    m_cart.setSendToAuthority(*answer);
    save();
    return true;
}
