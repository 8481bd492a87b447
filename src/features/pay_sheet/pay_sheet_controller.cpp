/*
 * Runs the payment of a cart: it gets a price, tracks how the customer pays and saves the sale.
 * Choices that affect the price go through restate, which starts a new quote cycle; a cycle asks
 * the service, may price on the till instead, and repeats a limited number of times until the
 * payments fit the total. save charges the last quote only while the cart still matches what was
 * priced, and ends with the sale taken, held on the till or turned down with a message. The
 * coroutines can outlive the sheet, so after a wait they check what still exists before touching
 * it.
 */
#include "features/pay_sheet/pay_sheet_controller.h"

#include "core/device_clock.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "core/posted_record.h"
#include "core/tavrilo_api.h"
#include "core/trusted_clock.h"
#include "domain/cart_controller.h"
#include "domain/menu.h"
#include "domain/menu_bundle.h"
#include "domain/pricing/discount_engine.h"
#include "domain/pricing/pricer.h"
#include "domain/terminal_notifier.h"
#include "features/auth/discount_approval.h"
#include "features/auth/manager_pin_dialog_controller.h"
#include "features/holds/changed_elsewhere.h"
#include "features/holds/till_orders.h"
#include "features/pay_sheet/after_sale.h"
#include "features/pay_sheet/fiscal_question.h"
#include "features/pay_sheet/parked_payment.h"
#include "features/pay_sheet/pay_methods.h"
#include "features/pay_sheet/quote_answer.h"
#include "features/pay_sheet/unknown_sale.h"
#include "features/pay_sheet/unknown_sales.h"
#include "features/shifts/current_shift.h"
#include "screen_kit/qml_dialog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A typed amount: trimmed, thousands separators dropped; none when it spells no amount.
std::optional<double> paySheetTypedAmount(const QString &typed) {
    QString text = typed.trimmed();
    text.remove(u',');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !Money::isAmount(value)) return std::nullopt;
    return value;
}

// Methods whose money lands in a payment account. Card is here but not in paySheetTakesReference,
// so a card payment gets an account and no typed reference.
bool paySheetTakesAccount(const QString &method) {
    return method == u"card" || method == u"wallet" || method == u"bank";
}

bool paySheetTakesReference(const QString &method) { return method == u"wallet" || method == u"bank"; }

// The object entries of the answer's "kitchen" list, in order.
std::vector<Json> paySheetKitchenJobs(const Json &answer) {
    std::vector<Json> jobs;
    const auto kitchen = answer.find("kitchen");
    // A missing list, or one that is no array, means no jobs and is no error: the sale has been
    // saved by the time this is read.
    if (kitchen == answer.end() || !kitchen->is_array()) return jobs;
    for (const Json &job : *kitchen)
        if (job.is_object()) jobs.push_back(job);
    return jobs;
}

std::optional<std::int64_t> paySheetSavedId(const Json &data) {
    const auto id = data.find("id");
    return id == data.end() ? std::nullopt : json_values::wholeId(*id);
}

// The number may come as text or as a JSON number, and get<std::string> would throw on the latter,
// so 1042 is dumped to "1042". Missing or null gives empty text, for which showPaid puts the
// till's own reference if there is one.
QString paySheetSavedNumber(const Json &data) {
    const auto number = data.find("order_no");
    if (number == data.end() || number->is_null()) return {};
    return number->is_string() ? QString::fromStdString(number->get<std::string>())
                               : QString::fromStdString(number->dump());
}

double paySheetSavedChange(const Json &data) {
    const auto change = data.find("change_amount");
    return change != data.end() && change->is_number() ? change->get<double>() : 0;
}
// The registry's offline hold; its arguments live in the coroutine, not in a lambda that may go.
QCoro::Task<HoldAnswer> paySheetHoldOnTill(QPointer<OfflineHold> holder, SaleToHold sale) {
    // The holder is a weak pointer, as the registry's hold may have gone between the making of the
    // function and its call.
    if (!holder) co_return HoldAnswer::notHere();
    auto holding = holder->hold(std::move(sale));
    co_return co_await holding;
}

} // namespace

PaySheetController::PaySheetController(Registry &registry, PaySheetParts parts, QObject *parent)
    : QObject(parent), m_registry(&registry), m_cart(registry.read(cartProvider)),
      m_menu(std::move(parts.menu)), m_cashierName(std::move(parts.cashierName)),
      m_display(std::move(parts.display)), m_holdOffline(std::move(parts.holdOffline)),
      m_askApproval(std::move(parts.askApproval)) {
    if (!m_menu) m_menu = registry.read(menuProvider).value();
    // The Y and N keys reach the sheet wherever the focus is, for as long as it lives.
    QCoreApplication::instance()->installEventFilter(this);
    // The sections are given a reference to this sheet, so its state is filled in first. They all
    // have to exist before refresh runs, because it calls each of them without a null test.
    m_state.cardBin = cardBinOf(m_cart.cart().cardBin.value_or(QString()));
    m_methods = std::make_unique<PayMethodsSection>(*this);
    m_cash = std::make_unique<PayCashSection>(*this);
    m_offers = std::make_unique<PayOffersSection>(*this);
    m_notes = std::make_unique<PayNotesSection>(*this);
    m_prints = std::make_unique<PayPrintsSection>(*this);
    // The sheet shows the cart's offer, promo code, dispatch and fiscal answer as they change.
    connect(&m_cart, &CartController::stateChanged, this, &PaySheetController::cartMoved);
    refresh();
    requote();
    // Sales of earlier customers whose answer was lost are settled as the service answers again.
    registry.read(unknownSalesProvider).settleSoon();
}

PaySheetController::~PaySheetController() {
    // The application object may already have gone when the sheet is destroyed.
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
}

// Null once the registry is torn down, even while the object still exists, so a caller has one
// test to make.
Registry *PaySheetController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

void PaySheetController::setActive(bool active) {
    if (m_active == active) return;
    // The flag is among the shown values, so refresh announces it. It also decides whether the Y
    // and N keys are listened to, in fiscalKeyAnswer.
    m_active = active;
    refresh();
}

QQuickItem *PaySheetController::dialogHost() const { return m_dialogHost; }

void PaySheetController::setDialogHost(QQuickItem *host) {
    if (m_dialogHost == host) return;
    m_dialogHost = host;
    emit dialogHostChanged();
}

QString PaySheetController::symbol() const { return m_menu ? m_menu->currencySymbol : u"Rs"_s; }

QString PaySheetController::footLabel() const {
    // While a new quote is fetched the earlier one stays in the state, so the foot keeps the last
    // total. "Pricing…" shows only while there is neither a quote nor an error.
    if (m_state.quote) return u"Charge "_s + Money::format(m_state.quote->total, symbol());
    return m_state.error ? u"Not priced"_s : u"Pricing…"_s;
}

// ---- derived values ------------------------------------------------------------------------------

bool PaySheetController::onAccount() const { return m_state.method == u"credit"; }

// A split overrules the salary choice: the method can still say payroll while the money is divided
// into a card part and a cash part.
bool PaySheetController::onSalary() const { return m_state.method == u"payroll" && !m_state.split; }

bool PaySheetController::channelled() const { return m_cart.cart().channelId.has_value(); }

std::optional<std::int64_t> PaySheetController::branchId() const {
    if (!m_registry) return std::nullopt;
    const std::optional<TerminalInfo> &terminal = m_registry->read(terminalProvider).terminal();
    // An id of zero or less counts as no branch, the same as an unpaired terminal. requote and
    // save then stop with unpairedSentence.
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

// Maps a payment method to the account its money goes to: the chosen account if the bundle still
// lists it, else the default for that method. A split has an entry for its card part only. A
// method without an entry makes paymentRow leave out the account id.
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
    // A reference left in the state does not go along with a split, nor with a method that takes
    // none.
    if (m_state.split || !paySheetTakesReference(m_state.method) || text.isEmpty()) return std::nullopt;
    return text;
}

// The salary can cover no more than the total and no more than what is left of it. With a total of
// 900 and 600 left, nothing typed gives 600, "750" is cut to 600 and "250" stays 250; salaryRest
// is then 300, 300 and 650.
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

// What the cash handed over has to cover: the cash part of a split, what the salary leaves open,
// or the whole total. changeDue and receivedShort both measure against it.
double PaySheetController::cashDue() const {
    if (m_state.split) return cashPart();
    if (onSalary()) return salaryRest();
    return total();
}

std::optional<double> PaySheetController::tendered() const {
    const std::optional<double> typed = paySheetTypedAmount(m_state.received);
    if (!typed) return std::nullopt;
    // Rounded before the test, so an amount that rounds to zero counts as not given.
    const double amount = Money::round(*typed);
    if (!(amount > 0)) return std::nullopt;
    return amount;
}

double PaySheetController::changeDue() const {
    const std::optional<double> given = tendered();
    const double due = cashDue();
    // 1000 given on 850 due makes 150 change. An empty field, an exact amount and one that is too
    // small all give 0; the last is reported by receivedShort.
    if (!given || !(*given > due)) return 0;
    return Money::round(*given - due);
}

// The cash received is asked for only when cash changes hands here: not on a channel order, a
// prepaid quote or a zero total, and on salary only when the salary does not cover everything.
// Outside these cases no tendered amount is sent, whatever the field holds.
bool PaySheetController::asksReceived() const {
    if (channelled() || (m_state.quote && m_state.quote->prepaid) || !(total() > 0)) return false;
    if (m_state.split || m_state.method == u"cash") return true;
    if (onSalary()) return salaryRest() > 0;
    return false;
}

bool PaySheetController::receivedShort() const {
    const std::optional<double> given = tendered();
    // The 0.001 absorbs floating point remainders: on 850 due, 849.99 is still short. An empty
    // field is not short; the sale then goes without a tendered amount.
    return asksReceived() && given && *given + 0.001 < cashDue();
}

// Needs a customer the service knows by id, a quote that was not made on the till, and a link.
// These can change after the method was picked, so requote and save test again and fall back to
// cash.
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
    // orderNo is tested for being present, not for having text: heldHere sets an empty one, and
    // that blocks a second charge just as a real number does.
    return m_state.quote && !m_cartMoved && !m_state.quoting && !m_state.saving && !m_state.orderNo &&
           !receivedShort() && !cardPartOver();
}

// The cart's payload without the fields that leave the price as it is, used to tell whether a
// quote still fits the cart. A fiscal answer or a renewed approval therefore does not make the
// quote outdated. The branch is passed as 0 because it is erased again, and erasing a key that is
// absent does nothing.
Json PaySheetController::pricedPart(const Cart &cart) {
    Json order = cart.toPayload(0);
    for (const char *unpriced : {"branch_id", "dispatch", "send_to_authority", "approval_token",
                                 "foc_approval_token", "offline_approval"})
        order.erase(unpriced);
    return order;
}

void PaySheetController::cartMoved() {
    const Json now = pricedPart(*m_cart.snapshot());
    // Set before refresh, so charging is blocked at once and not only when the new quote is asked
    // for.
    m_cartMoved = !m_quotedFor || now != *m_quotedFor;
    refresh();
    // m_askedFor is what the latest cycle asked about. When the cart equals it, a quote is on its
    // way or the request has ended, so a failed request is not repeated by every further signal of
    // an unchanged cart.
    if (!m_cartMoved || paid() || m_repriceQueued || (m_askedFor && now == *m_askedFor)) return;
    // After the change that moved it has ended: a change of the sheet's own asks for its quote
    // itself, and one cycle for the two is enough.
    m_repriceQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_repriceQueued = false;
        if (paid() || !m_registry || m_registry->isTornDown()) return;
        // Compared afresh, as by now the sheet may have asked for this cart itself or the cart may
        // have gone back to what was priced.
        const Json now = pricedPart(*m_cart.snapshot());
        if ((m_askedFor && now == *m_askedFor) || (m_quotedFor && now == *m_quotedFor)) return;
        // The error on show is kept, because it may explain the very change that led here, such as
        // the message save shows after taking in an order changed elsewhere.
        requote(true);
    });
}

void PaySheetController::quotedFor(Json priced) {
    // The cart may have changed while the quote was on its way, so the flag is worked out again
    // and not simply cleared. The comparison has to come before priced is moved from.
    m_cartMoved = pricedPart(*m_cart.snapshot()) != priced;
    m_quotedFor = std::move(priced);
}

bool PaySheetController::cardPartOver() const {
    // The 0.005 is a margin for rounding: on a total of 850, a card part of 850.01 is over and
    // 850.00 is not.
    return m_state.split && m_state.quote && how().cardPart > m_state.quote->total + 0.005;
}

PaySheetFigures PaySheetController::figures() const {
    return {.total = total(),
            .onAccount = onAccount(),
            .onSalary = onSalary(),
            .channelled = channelled(),
            .mayGoOnAccount = mayGoOnAccount(),
            .cashPart = cashPart(),
            .cashDue = cashDue(),
            .salaryRest = salaryRest(),
            .changeDue = changeDue(),
            .asksReceived = asksReceived(),
            .receivedShort = receivedShort(),
            .cardPartOver = cardPartOver()};
}

// ---- changes -------------------------------------------------------------------------------------

void PaySheetController::pickInto(State &state, const QString &method) const {
    // Works on the caller's copy, so more can be changed before one publish. The account is always
    // reset to the new method's default, if it has one. The reference is cleared only for a method
    // that takes none: going from wallet to bank keeps what was typed.
    state.method = method;
    state.accountId = std::nullopt;
    if (paySheetTakesAccount(method))
        if (const auto account = accounts().defaultFor(method)) state.accountId = account->id;
    if (!paySheetTakesReference(method)) state.reference.clear();
}

void PaySheetController::pick(const QString &method) {
    restate([&](State &next) { pickInto(next, method); });
}

// For changes that affect the payments sent for pricing. The count of settle rounds starts again,
// so each choice gets its full allowance of cycles.
void PaySheetController::restate(const std::function<void(State &)> &change) {
    State next = m_state;
    change(next);
    next.settleRounds = 0;
    publish(std::move(next));
    requote();
}

// Publishes without a new quote. A change to the method, the split or its card part belongs in
// restate instead, since the quote on show was asked for with the old payments.
void PaySheetController::amend(const std::function<void(State &)> &change) {
    State next = m_state;
    change(next);
    publish(std::move(next));
}

void PaySheetController::publish(State next) {
    m_state = std::move(next);
    refresh();
}

void PaySheetController::refresh() {
    // The sections first: a binding woken by the controller's signal reads them as they are now.
    m_methods->refresh();
    m_cash->refresh();
    m_offers->refresh();
    m_notes->refresh();
    m_prints->refresh();
    Shown next{.quoting = quoting(),
               .saving = saving(),
               .hasQuote = hasQuote(),
               .total = total(),
               .quotedHere = quotedHere(),
               .error = error(),
               .paid = paid(),
               .orderNo = orderNo(),
               .change = change(),
               .localRef = localRef(),
               .symbol = symbol(),
               .footLabel = footLabel(),
               .active = m_active};
    const bool chargeEnabledNow = chargeEnabled();
    const bool shownMoved = next != m_shown;
    const bool chargeMoved = chargeEnabledNow != m_chargeEnabled;
    // Both stored values are replaced before a signal goes out. A slot that reads the sheet sees
    // the new state, and one that causes another refresh compares against it and does not announce
    // the same change twice.
    m_shown = std::move(next);
    m_chargeEnabled = chargeEnabledNow;
    if (shownMoved) emit stateChanged();
    if (chargeMoved) emit chargeEnabledChanged();
}

// ---- the quote cycle -----------------------------------------------------------------------------

PaymentAmounts PaySheetController::mix() {
    // Remembers the total these payments were divided on; unsettled compares it with the total the
    // quote brings. It is written straight to m_state, so a copy of the state taken before this
    // call is out of date.
    m_state.mixedOn = total();
    // On salary the request carries one fixed cash row, so the salary amount typed has no part in
    // it.
    if (onSalary()) return {{u"cash"_s, 1.0}};
    return how().mixOn(*m_state.mixedOn);
}

// The task starts at once and runs inside the call up to its first wait, so the state already says
// quoting, or carries the unpaired message, when the caller goes on. Callers may drop the returned
// task; the cycle carries on without them.
QCoro::Task<> PaySheetController::requote(bool keepError) {
    QPointer self(this);
    const LatestAnswer::Ticket cycle = m_cycles.ask();
    // Only the latest cycle may change the state; an earlier one that ends late is dropped.
    const auto current = [&] {
        return self && m_registry && !m_registry->isTornDown() && m_cycles.isLatest(cycle);
    };

    State next = m_state;
    // The customer or the link may have gone since the account was chosen. Dispatch is switched
    // off with it, as everywhere the sheet itself drops the account for cash.
    if (next.method == u"credit" && !mayGoOnAccount()) {
        pickInto(next, u"cash"_s);
        m_cart.setDispatch(false);
    }
    next.quoting = true;
    if (!keepError) next.error = std::nullopt;
    next.quotedHere = false;
    publish(std::move(next));

    // The comparison key, the request body and a price made on the till all come from this one
    // snapshot, so a change to the cart during the wait cannot mix two versions.
    const std::shared_ptr<const Cart> cart = m_cart.snapshot();
    Json pricing = pricedPart(*cart);
    m_askedFor = pricing;
    const std::optional<std::int64_t> branch = branchId();
    if (!branch) {
        next = m_state;
        next.quoting = false;
        next.error = unpairedSentence();
        publish(std::move(next));
        co_return;
    }
    // Called after the fallback to cash was published, because it divides the total by the method
    // in m_state.
    const PaymentAmounts payments = mix();
    Json body = cart->toPayload(*branch);
    Json rows = Json::array();
    for (const auto &[method, amount] : payments)
        rows.push_back({{"method", method.toStdString()}, {"amount", amount}});
    body["payments"] = std::move(rows);

    // Failures are only stored while waiting. The state is touched after current() has passed, so
    // a cycle that was overtaken reports nothing.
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
            if (std::optional<Quote> quote = quoteFromAnswer(data)) {
                quotedFor(std::move(pricing));
                // Copied again after the wait: amend may have changed the state meanwhile, and
                // publishing the earlier copy would undo that.
                next = m_state;
                next.quote = std::move(*quote);
                // Whether the salary may be used is known only from the quote, so this choice is
                // corrected here and not before the request.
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
            next = m_state;
            next.error = failureSentence(*failure, unexpectedMessage, {.doing = "pricing the sale"});
            publish(std::move(next));
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Publishing sends signals, and a slot may have started a newer cycle, which now owns the
    // quoting flag.
    if (!current()) co_return;
    next = m_state;
    next.quoting = false;
    if (unexpected)
        next.error = failureSentence(unexpected, unexpectedMessage, {.doing = "pricing the sale"});
    publish(std::move(next));
    if (unexpected) co_return;
    // Runs with quoting already off, as it may start the next cycle. An unexpected error has
    // returned above and is not followed by another attempt at once.
    settle();
}

// Prices the cart on the till. False means the till may not do so: it is unpaired, has no offline
// selling or has no menu, and the caller shows the service's failure. True means the case is dealt
// with, also when the result is only an error message.
bool PaySheetController::quoteHere(const Cart &cart, const PaymentAmounts &payments) {
    const std::optional<TerminalInfo> &terminal = m_registry->read(terminalProvider).terminal();
    if (!terminal || !terminal->offlineSelling || !m_menu) return false;
    const std::shared_ptr<const CachedMenuBundle> bundle = m_registry->read(bundleProvider).value();
    State next = m_state;
    if (!bundle || bundle->isStale) {
        next.error = staleMenuMessage;
        publish(std::move(next));
        return true;
    }
    // A sale priced here may not go on account; the cash it falls back to is priced, not the
    // account's mix, which is never rounded.
    PaymentAmounts mixHere = payments;
    if (onAccount()) {
        pickInto(next, u"cash"_s);
        publish(std::move(next));
        m_cart.setDispatch(false);
        mixHere = mix();
        // mix() has just written the new mixedOn to m_state. Without this fresh copy the publish
        // below would put the old value back, and unsettled would compare against the wrong total.
        next = m_state;
    }
    try {
        const Pricer pricer(*m_menu, terminal->branchId);
        next.quote = pricer.price(cart, m_registry->read(trustedClockProvider).now(), mixHere);
        next.quotedHere = true;
        // Reached only when pricing did not throw. After a refusal the earlier quote stays tied to
        // the cart it was made for.
        quotedFor(pricedPart(cart));
    } catch (const DiscountRefused &refused) {
        next.error = refused.message();
        publish(std::move(next));
        return true;
    }
    publish(std::move(next));
    showPaying();
    return true;
}

// The payments are divided on the total known before the quote. If they were divided on 850 and
// the quote says 870, they may no longer fit and another cycle divides 870. The limit on rounds
// ends this when the total keeps moving.
bool PaySheetController::unsettled() const {
    return m_state.settleRounds < maxSettleRounds && m_state.quote &&
           !how().settledAt(m_state.mixedOn, m_state.quote->total);
}

void PaySheetController::settle() {
    if (!unsettled()) return;
    // Raised before requote, which carries the count along in its copies of the state; only
    // restate sets it back to 0.
    ++m_state.settleRounds;
    requote();
}

void PaySheetController::showPaying() {
    if (m_display && m_state.quote) m_display->showPaying(m_cart.cart(), *m_state.quote);
}

void PaySheetController::showPaid(const Quote &quote) {
    if (!m_display) return;
    const QString number = m_state.orderNo.value_or(QString());
    // A sale held on the till has an empty order number and shows its local reference instead.
    // Both are read from the state, so this has to run after the publish that set them.
    const std::optional<QString> shownNumber = !number.isEmpty() ? std::optional(number) : m_state.localRef;
    m_display->showPaid(m_cart.cart(), quote,
                        {.received = asksReceived() ? tendered() : std::nullopt,
                         .change = m_state.change,
                         .method = m_state.split ? QStringLiteral("split") : m_state.method,
                         .orderNo = shownNumber});
}

// ---- the Y and N keys ----------------------------------------------------------------------------

bool PaySheetController::typingLetters() {
    // Asks the focused object whether it accepts text. A field hinted as numeric does not count as
    // typing letters, so Y and N still answer while the cursor stands in an amount.
    QObject *focused = QGuiApplication::focusObject();
    if (!focused) return false;
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    QCoreApplication::sendEvent(focused, &query);
    if (!query.value(Qt::ImEnabled).toBool()) return false;
    const auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
    const Qt::InputMethodHints numeric =
        Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly | Qt::ImhDialableCharactersOnly;
    return !(hints & numeric);
}

bool PaySheetController::keyInsideScanBurst(const QKeyEvent &event) {
    if (event.isAutoRepeat() || !m_registry) return false;
    const UtcTime at = m_registry->read(deviceClockProvider).now();
    // Asked before the key is recorded, or the key would be compared with itself.
    const bool inside = m_recentKeys.continues(at);
    const QString typed = event.text();
    // Return, Enter and Tab end a burst, so the next key starts a new one. Keys without printable
    // text are not recorded.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Tab)
        m_recentKeys.reset();
    else if (!typed.isEmpty() && typed.front().unicode() > 31)
        m_recentKeys.character(typed, at);
    return inside;
}

// Gives the answer a key stands for, or none when the key is to be passed on. The caller saves the
// sale on an answer, so the Charge conditions have to be tested here.
std::optional<bool> PaySheetController::fiscalKeyAnswer(const QKeyEvent &event, bool insideScanBurst) const {
    // Each condition below is one reason to leave the key alone.
    if (event.isAutoRepeat() || !m_active || !m_registry || insideScanBurst) return std::nullopt;
    const bool modifierHeld = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const std::optional<bool> answer = fiscalAnswerFor(event.key(), modifierHeld);
    if (!answer) return std::nullopt;
    if (!m_registry->read(fiscalAskProvider).value()) return std::nullopt;
    // Exactly when Charge could be pressed: never on a short cash received or a total being fetched.
    if (m_cart.cart().isFoc || !chargeEnabled()) return std::nullopt;
    if (typingLetters() || !inFront()) return std::nullopt;
    return answer;
}

// A sheet that is not in a popup counts as in front. One in a popup must be the front modal popup,
// with the focus in no other popup; without a window it is not in front.
bool PaySheetController::inFront() const {
    QObject *sheet = popupOf(this);
    if (!sheet) return true;
    const auto *stage = sheet->property("parent").value<QQuickItem *>();
    const QQuickWindow *window = stage ? stage->window() : nullptr;
    return window && frontModalPopup(*window) == sheet && !focusInOtherPopup(*window, sheet);
}

bool PaySheetController::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto &key = *static_cast<QKeyEvent *>(event);
    // keyInsideScanBurst runs on every key press, also when the sheet then ignores the key,
    // because it records the key for judging the next one.
    const std::optional<bool> answer = fiscalKeyAnswer(key, keyInsideScanBurst(key));
    if (!answer) return false;
    // This changes the cart, but pricedPart leaves the fiscal answer out, so the quote stays valid
    // and save can follow directly. Returning true keeps the key from the focused field.
    m_cart.setSendToAuthority(*answer);
    save();
    return true;
}

// ---- saving the sale ----------------------------------------------------------------------------

HoldOffline holdOnTill(Registry &registry) {
    return [holder = QPointer<OfflineHold>(&registry.read(offlineHoldProvider))](SaleToHold sale) {
        return paySheetHoldOnTill(holder, std::move(sale));
    };
}

PaymentAmounts PaySheetController::paymentsOn(double amount) const {
    if (!onSalary()) return how().moneyOn(amount);
    PaymentAmounts payments;
    // With 900 to pay and a salary part of 600 this gives payroll 600 and cash 300. A part that is
    // zero gets no row, so a salary that covers everything leaves payroll alone.
    const double salary = std::min(amount, salaryPart());
    if (salary > 0) payments.emplace_back(u"payroll"_s, salary);
    const double cash = Money::round(amount - salary);
    if (cash > 0) payments.emplace_back(u"cash"_s, cash);
    return payments;
}

Json PaySheetController::paymentRow(const QString &method, double amount) const {
    Json row = Json::object();
    row["method"] = method.toStdString();
    row["amount"] = amount;
    // The tendered amount belongs to the cash row alone, also in a split. The reference goes only
    // on the row of the chosen method.
    if (method == u"cash" && asksReceived())
        if (const std::optional<double> given = tendered()) row["tendered"] = *given;
    const std::map<QString, PaymentAccountOption> lands = landsIn();
    if (const auto account = lands.find(method); account != lands.end())
        row["payment_account_id"] = account->second.id;
    if (method == m_state.method)
        if (const std::optional<QString> reference = referenceText())
            row["reference"] = reference->toStdString();
    return row;
}

Json PaySheetController::saveBody(const Cart &cart, std::int64_t branchId, const Quote &quote,
                                  const QString &clientUuid, const std::optional<QString> &creditApproval,
                                  const std::optional<QString> &removeApproval) const {
    Json body = cart.toPayload(branchId);
    // A recalled order is known by its order id and goes without the key; new and parked orders
    // carry it.
    if (!cart.orderId) body["client_uuid"] = clientUuid.toStdString();
    if (const std::optional<LocalShift> &drawer = m_registry->read(currentShiftProvider).state()) {
        body["shift_client_uuid"] = drawer->clientUuid.toStdString();
        // A drawer taken over from the service may be known there by its id alone.
        if (drawer->serverId) body["shift_id"] = *drawer->serverId;
    }
    if (creditApproval) body["credit_approval_token"] = creditApproval->toStdString();
    if (removeApproval) body["remove_approval_token"] = removeApproval->toStdString();
    Json payments = Json::array();
    // The rows cover the quote's total, so the quote has to be the one made for this cart; save
    // checks that before it builds the body.
    for (const auto &[method, amount] : paymentsOn(quote.total))
        payments.push_back(paymentRow(method, amount));
    body["payments"] = std::move(payments);
    return body;
}

// The gate for the button. save does not repeat this test, so anything else that calls it has to
// check chargeEnabled first, as fiscalKeyAnswer does.
void PaySheetController::charge() {
    if (!chargeEnabled()) return;
    save();
}

QCoro::Task<std::optional<Approval>> PaySheetController::askApproval(ApprovalAction action,
                                                                     std::int64_t branchId, QString reason,
                                                                     std::optional<double> discountPercent) {
    // A function handed in with the parts takes the place of the PIN dialog. It is not given the
    // discount percentage.
    if (m_askApproval) {
        auto asking = m_askApproval(action, branchId, std::move(reason));
        co_return co_await asking;
    }
    auto asking = askManagerPin(m_dialogHost, action, branchId, std::move(reason), discountPercent);
    co_return co_await asking;
}

// Both tokens are empty on a first attempt. When the service asks for an approval, the method
// calls itself with the token added. The checks at the top apply to each attempt.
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
    if (onAccount() && !mayGoOnAccount()) {
        // The customer, the link or a price made here took the account away since it was chosen.
        m_cart.setDispatch(false);
        // Nothing is saved in this case: the switch to cash asks for a new quote and the cashier
        // charges again.
        restate([this](State &next) { pickInto(next, u"cash"_s); });
        co_return;
    }
    QPointer self(this);
    // Held apart from self, because after the sale was posted the outcome has to be recorded even
    // if the sheet, and m_registry with it, is gone.
    const QPointer<Registry> registry = m_registry;
    const auto open = [&] { return self && registry && !registry->isTornDown(); };
    // The quote and the cart it was made for are copied as a pair; a quote cycle that ends during
    // one of the waits below can replace both.
    const Quote quote = *m_state.quote;
    const std::optional<Json> priced = m_quotedFor;
    // No other pay sheet or hold starts until this save has ended, also once the sheet is closed.
    const TillOrders::Claim busy = m_registry->read(tillOrdersProvider).keepBusy();

    State next = m_state;
    next.saving = true;
    next.error = std::nullopt;
    publish(std::move(next));

    // A discount or write-off whose approval no longer covers the cart is approved again first;
    // the sale goes with the new approval, or not at all.
    if (const std::optional<ApprovalAction> missing = approvalToRenew(m_cart.cart(), *m_registry)) {
        std::optional<QString> stopped;
        try {
            // Asked again when the cart changed while the manager looked, by which time the sheet may
            // have gone.
            auto renewing =
                renewApproval(*m_registry,
                              [self](ApprovalAction action, std::int64_t branchId, QString prompt,
                                     std::optional<double> percent) -> QCoro::Task<std::optional<Approval>> {
                                  if (!self) co_return std::nullopt;
                                  auto asking =
                                      self->askApproval(action, branchId, std::move(prompt), percent);
                                  co_return co_await asking;
                              });
            if (!co_await renewing) stopped = approvalNotRenewedMessage(*missing);
        } catch (...) {
            stopped = failureSentence(std::current_exception(), approvalUncheckedMessage,
                                      {.doing = "the manager approval of a discount"});
        }
        if (!open()) co_return;
        if (stopped) {
            next = m_state;
            next.saving = false;
            next.error = stopped;
            publish(std::move(next));
            co_return;
        }
    }

    // Done before the snapshot is taken, so the body that is kept and posted carries the answer.
    // It does not affect the price comparison below.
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
    if (!priced || pricedPart(*cart) != *priced) {
        // The cart moved while a manager was asked: its payments would not cover what it holds. It
        // is priced again, and charged on the new quote.
        next = m_state;
        next.saving = false;
        publish(std::move(next));
        // No quote is asked for here: the change itself went through cartMoved, which does that.
        co_return;
    }
    // A recalled or parked order goes under a key of its own; a new sale under the cart's, kept
    // until its outcome is known.
    const bool newSale = !cart->orderId && !cart->parkedUuid;
    // The cart's own: a sheet closed and opened again, or a retry, sends the same sale.
    const QString clientUuid = m_cart.saleUuid();
    const Json body = saveBody(*cart, *branch, quote, clientUuid, creditApproval, removeApproval);
    if (newSale) {
        // Kept before it goes, so a till stopped before the answer came still has the key.
        std::optional<QString> notKept;
        try {
            auto keeping = unknown_sale::keep(*m_registry, clientUuid, body);
            co_await keeping;
        } catch (...) {
            notKept = failureSentence(std::current_exception(), unexpectedMessage,
                                      {.doing = "keeping the sale's key", .work = FailedWork::sale});
        }
        if (!open()) co_return;
        // A sale whose key could not be kept is not sent at all.
        if (notKept) {
            next = m_state;
            next.saving = false;
            next.error = notKept;
            publish(std::move(next));
            co_return;
        }
    }
    // The sheet's state may go with the sheet; what the rest of the save needs is held here.
    AfterSale &afterSale = m_registry->read(afterSaleProvider);
    // The sale as the cashier charged it, should it have to be held on the till.
    const HoldOffline holdHere = m_holdOffline;
    // The payments, accounts and change are worked out before the wait, since their methods read
    // the sheet's current choices.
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
    std::optional<QString> failed;
    std::optional<Json> answer;
    std::optional<ApiFailure> refusal;
    // The order as another till left it, when the payment was turned away for that.
    std::optional<ChangedElsewhere> changedOrder;
    try {
        // Only the service's own object is an answer: a bodyless 204 or a portal's page says nothing
        // of the sale, which is then held here under its key as after a lost answer.
        auto posting = cart->orderId      ? payRecalledOrder(*m_registry, *cart, body)
                       : cart->parkedUuid ? payParkedOrder(*m_registry, *cart, body)
                                          : m_registry->read(apiProvider).postObject(u"orders"_s, body);
        answer = co_await posting;
    } catch (const ChangedElsewhere &changed) {
        refusal.emplace(changed);
        changedOrder.emplace(changed);
    } catch (const ApiFailure &failure) {
        refusal.emplace(failure);
    } catch (...) {
        failed = failureSentence(std::current_exception(), unexpectedMessage, {.doing = "saving the sale"});
    }
    // Only the registry is tested here, not the sheet. Until self is tested further down, no
    // member may be used.
    if (!registry || registry->isTornDown()) co_return;
    // The outcome is known when the service answered or turned the record down. After any other
    // failure the sale may or may not have been taken, so its key stays kept and the cart is told
    // when the failure came from the service call.
    const bool outcomeKnown = answer || (refusal && posted_record::refusesTheRecord(*refusal));
    if (newSale && outcomeKnown) unknown_sale::forget(registry, clientUuid);
    if (refusal && !outcomeKnown)
        registry->read(cartProvider)
            .setSaleOutcomeUnknown(clientUuid, outcomeUnknown(std::make_exception_ptr(*refusal)));
    // Kept with its outcome not known: settled by itself once the cart lets it go.
    if (newSale && refusal && !outcomeKnown) registry->read(unknownSalesProvider).settleSoon();

    if (answer) {
        // An answer without a data object still finishes the sale, with no id, an empty number and
        // no change.
        const Json &data =
            answer->contains("data") && (*answer)["data"].is_object() ? (*answer)["data"] : Json::object();
        const std::vector<Json> jobs = paySheetKitchenJobs(*answer);
        const std::optional<std::int64_t> orderId = paySheetSavedId(data);
        const QString orderNo = paySheetSavedNumber(data);
        const double change = paySheetSavedChange(data);
        // Clearing the cart and printing follow the saved sale whether or not the sheet is open.
        SavedSale saved{.cart = cart,
                        .sale = clientUuid,
                        .orderId = orderId,
                        .kitchenJobs = QList<Json>(jobs.begin(), jobs.end())};
        auto settling = afterSale.settle(std::move(saved));
        co_await settling;
        // Only here does the sheet matter again; what follows merely shows the result.
        if (!self) co_return;
        next = m_state;
        next.saving = false;
        next.orderNo = orderNo;
        next.change = change;
        next.orderId = orderId;
        publish(std::move(next));
        m_prints->savedOnline(clientUuid, orderId.has_value(), jobs);
        showPaid(quote);
        co_return;
    }

    // Held whether or not the sheet is still open, as a sale the service took is finished.
    if (refusal && refusal->mayFallBackOffline() && holdHere) {
        HoldAnswer answer;
        try {
            auto holding = holdHere(std::move(toHold));
            answer = co_await holding;
        } catch (...) {
            // Nothing was stored, or the till went away meanwhile.
            answer = HoldAnswer::refused(
                failureSentence(std::current_exception(), unexpectedMessage,
                                {.doing = "holding the sale on the till", .work = FailedWork::sale}));
        }
        // The outbox keeps the sale under its key now, also once the sheet has gone.
        if (newSale && answer.held) unknown_sale::forget(registry, clientUuid);
        if (!open()) co_return;
        if (answer.held) {
            heldHere(*answer.held, quote);
            co_return;
        }
        // The hold ended with a message of its own, which is shown instead of the service's
        // failure. When it was neither held nor dealt with, the code goes on to the refusal below.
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
        } catch (...) {
            failed =
                failureSentence(std::current_exception(), unexpectedMessage, {.doing = "asking the manager"});
        }
        if (!open()) co_return;
        if (approval && approval->token) {
            next = m_state;
            next.saving = false;
            publish(std::move(next));
            // The retry carries the token it had before together with the new one, and goes
            // through the whole of save, including the comparison of cart and quote.
            auto retrying =
                needsRemove ? save(creditApproval, approval->token) : save(approval->token, removeApproval);
            co_await retrying;
            co_return;
        }
        // An approval without a token cannot be sent to the service, hence this message. When the
        // manager gives no approval, failed stays empty and the sheet simply becomes chargeable
        // again.
        if (approval) failed = needsRemove ? removeNeedsInternetMessage : creditNeedsInternetMessage;
    } else if (changedOrder && open() && m_cart.carries(clientUuid)) {
        // Nothing was paid: the cart takes in the order as it is now, and the cashier charges again.
        failed = takeInTheChange(m_cart, *changedOrder, m_menu, SendAgain::charge);
    } else if (refusal) {
        // A sale held on the till has returned above: of what reaches here only its key is kept.
        failed = failureSentence(*refusal, unexpectedMessage,
                                 {.doing = "saving the sale", .unknownOutcome = saleNotKnownMessage});
    }
    if (!self) co_return;
    next = m_state;
    next.saving = false;
    if (failed) next.error = failed;
    publish(std::move(next));
}

// Ends a sale stored on the till. The order number is set to empty text and not left absent, which
// marks the sale as done for chargeEnabled. The state is published before showPaid, which reads
// the reference and the change from it.
void PaySheetController::heldHere(const HeldHere &held, const Quote &quote) {
    State next = m_state;
    next.saving = false;
    next.orderNo = QString();
    next.localRef = held.localRef;
    next.change = held.change;
    publish(std::move(next));
    m_prints->heldHere(held.receipt, held.slips);
    showPaid(quote);
}
