/*
 * Works out what the till's main and second buttons say and do for the current cart, and carries
 * out paying, placing an order and sending a round. primaryActionOf turns the cart, two settings
 * and the busy flag into a view; the controller makes it anew when one of them changes. Taps and
 * till intents are steered by that view and end in coroutines. The controller or the registry may
 * go while a coroutine waits, so both are tested again before they are used. The busy flag
 * disables the buttons while an order or a round is being sent.
 */
#include "features/pos/primary_action.h"

#include "app/app_state.h"
#include "app/notices/notice_messenger.h"
#include "app/theme/theme_providers.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "domain/order_settings.h"
#include "domain/terminal_notifier.h"
#include "features/display/customer_display.h"
#include "features/display/display_state.h"
#include "features/pos/discount_approval.h"
#include "features/pos/hold_actions.h"
#include "features/pos/hold_service.h"
#include "features/pos/pay_sheet_opener.h"
#include "features/pos/till_intents.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcPrimaryAction, "tavrilo.primaryaction")
} // namespace

// Reads nothing but its arguments, so the same input gives an equal view, which refresh relies on
// when it compares.
PrimaryActionView primaryActionOf(const Cart &cart, bool dineInHoldsFirst, bool deliveryPaysOnReturn,
                                  bool busy) {
    PrimaryActionView view;
    view.hasLines = !cart.isEmpty();
    // An order that already has an id or is parked is not new: its main button pays the table and
    // it has no second button.
    view.newOrder = !cart.orderId && !cart.parkedUuid;
    // A new dine_in cart with dineInHoldsFirst gets "Place order" on F6 and "Pay now" without a
    // key. With the setting off it gets "Pay" on F2 and "Hold" on F6, so F6 marks the placing
    // button either way.
    view.placeFirst = view.newOrder && ((cart.orderType == u"dine_in" && dineInHoldsFirst) ||
                                        (cart.orderType == u"delivery" && deliveryPaysOnReturn));
    view.takesRounds = cart.takesRounds();
    view.payEnabled = view.hasLines && !busy;
    view.placeEnabled = view.payEnabled;
    view.roundEnabled = view.takesRounds && view.payEnabled;

    if (view.placeFirst) {
        view.mainLabel = u"Place order"_s;
        view.mainKey = u"F6"_s;
        view.mainPlaces = true;
    } else {
        view.mainLabel = view.newOrder ? u"Pay"_s : u"Pay the table"_s;
        view.mainKey = u"F2"_s;
    }
    if (view.newOrder) {
        if (view.placeFirst) {
            view.secondLabel = u"Pay now"_s;
            view.secondIcon = u"payments"_s;
        } else {
            view.secondLabel = u"Hold"_s;
            view.secondIcon = u"pause"_s;
            view.secondKey = u"F6"_s;
            view.secondPlaces = true;
        }
    }
    return view;
}

PrimaryActionController::PrimaryActionController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    Registry *r = registry();
    // Without a live registry nothing is connected and the view keeps its defaults.
    if (!r) return;
    connect(&r->read(cartProvider), &CartController::stateChanged, this, &PrimaryActionController::refresh);
    connect(&r->read(dineInHoldsFirstProvider), &DerivedValueBase::changed, this,
            &PrimaryActionController::refresh);
    connect(&r->read(deliveryPaysOnReturnProvider), &DerivedValueBase::changed, this,
            &PrimaryActionController::refresh);
    connect(&r->read(tillIntentsProvider), &TillIntents::intent, this, &PrimaryActionController::onIntent);
    // The signals tell only of later changes, so the first view is worked out here.
    refresh();
}

// Gives null both for a registry that is gone and for one torn down, so callers need a single
// test.
Registry *PrimaryActionController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

// An equal view is dropped without a signal, so cart changes that leave the buttons alone cause no
// redraw.
void PrimaryActionController::refresh() {
    Registry *r = registry();
    if (!r) return;
    PrimaryActionView next =
        primaryActionOf(r->read(cartProvider).cart(), r->read(dineInHoldsFirstProvider).value(),
                        r->read(deliveryPaysOnReturnProvider).value(), m_busy);
    if (next == m_view) return;
    m_view = std::move(next);
    emit stateChanged();
}

void PrimaryActionController::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    const PrimaryActionView before = m_view;
    refresh();
    // refresh signals only if the view changed. With an empty cart payEnabled is false whether
    // busy or not, so the change of the flag has to be told here, and told once.
    if (m_view == before) emit stateChanged();
}

// A hold intent sends a round when the cart takes rounds and places it otherwise. For an order
// that is not new, place then returns without doing anything.
void PrimaryActionController::onIntent(TillIntent intent) {
    if (m_busy || !m_view.hasLines) return;
    if (intent == TillIntent::pay)
        pay();
    else if (intent == TillIntent::hold)
        m_view.takesRounds ? sendRound() : place();
}

void PrimaryActionController::tapMain() { m_view.mainPlaces ? place() : pay(); }

void PrimaryActionController::tapSecond() {
    if (!m_view.newOrder) return;
    m_view.secondPlaces ? place() : pay();
}

// The registry is tested here because paying dereferences it at once. The task starts within this
// call, so nothing can come between the test and the use.
void PrimaryActionController::pay() {
    if (!m_view.payEnabled || !registry()) return;
    auto opening = paying();
}

void PrimaryActionController::place() {
    Registry *r = registry();
    if (!m_view.placeEnabled || !r) return;
    const Cart &cart = r->read(cartProvider).cart();
    // Read from the cart itself, not from the view, so an order with an id or a parked one is
    // never placed a second time from here.
    if (cart.orderId || cart.parkedUuid) return;
    if (missingTable(*r, cart)) return;
    const bool delivery = cart.orderType == u"delivery" && r->read(deliveryPaysOnReturnProvider).value();
    auto placingNow = placing(delivery);
}

void PrimaryActionController::sendRound() {
    if (!m_view.roundEnabled || !registry()) return;
    auto sending = sendingRound();
}

// True means stop, and the cashier has been told why. A table number of blanks counts as missing;
// other order types pass unasked.
bool PrimaryActionController::missingTable(Registry &registry, const Cart &cart) {
    if (cart.orderType != u"dine_in" || !registry.read(tableRequiredProvider).value()) return false;
    if (!cart.tableNumber.value_or(QString()).trimmed().isEmpty()) return false;
    registry.read(noticeMessengerProvider).showNotice(primary_action_text::tableFirst, NoticeTone::warning);
    return true;
}

QCoro::Task<> PrimaryActionController::paying() {
    QPointer self(this);
    Registry &r = *registry();
    if (missingTable(r, r.read(cartProvider).cart())) co_return;
    // A copy: the opener may be replaced while the sheet is open.
    const PaySheetOpener open = r.read(paySheetOpenerProvider);
    if (!open) {
        qCWarning(lcPrimaryAction) << "no pay sheet to open: the opener is empty";
        co_return;
    }
    // The shared pointer keeps this menu alive while the sheet is open, even if the provider moves
    // on to another.
    const std::shared_ptr<const Menu> menu = r.read(menuProvider).value();
    QPointer<Registry> held(&r);
    // A failed sheet is only logged, so the display below is still brought up to date.
    try {
        auto sheet = open(m_context, menu, r.read(cashierNameProvider));
        co_await sheet;
    } catch (const std::exception &error) {
        qCWarning(lcPrimaryAction) << "the pay sheet failed:" << error.what();
    }
    // The menu is tested only now because the opener is handed it even when null, while cartState
    // needs a real one.
    if (!self || !held || held->isTornDown() || !menu) co_return;
    // The display follows the cart as the sheet left it (cleared after a sale).
    auto showing = held->read(customerDisplayProvider)
                       .show(cartState(held->read(cartProvider).cart(), *menu), held->read(brandProvider));
}

QCoro::Task<> PrimaryActionController::placing(bool delivery) {
    QPointer self(this);
    Registry &r = *registry();
    QPointer<Registry> held(&r);
    // Approval comes before anything is sent or marked busy; a refusal ends here with the cart
    // untouched.
    auto renewing = renewApprovalOrSay(m_context, r);
    if (!co_await renewing || !self || !held || held->isTornDown()) co_return;
    // Taken first: the notice is told by the messenger of this generation only.
    QPointer<NoticeMessenger> messenger(&r.read(noticeMessengerProvider));
    HoldService holds(r);
    // Copied after the wait, so it holds what was changed meanwhile, and as a copy it can be moved
    // into the sending.
    Cart cart = r.read(cartProvider).cart();
    setBusy(true);
    try {
        auto sending = delivery ? HoldActions::placeDelivery(holds, std::move(cart))
                                : HoldActions::hold(holds, std::move(cart));
        const HoldNotice notice = co_await sending;
        if (self && held && !held->isTornDown()) {
            // The notice decides whether the cart is emptied; otherwise the order stays on the
            // till.
            if (notice.clearsCart) held->read(cartProvider).clear();
            if (messenger) messenger->showNotice(notice.text, notice.tone);
        }
    } catch (const HoldInterrupted &) {
        // The till restarted meanwhile; nobody is left to tell.
    } catch (const std::exception &error) {
        qCWarning(lcPrimaryAction) << "placing the order failed:" << error.what();
    }
    // Reached after success and after a caught failure alike, or the buttons would stay disabled.
    if (self) setBusy(false);
}

QCoro::Task<> PrimaryActionController::sendingRound() {
    QPointer self(this);
    Registry &r = *registry();
    QPointer<Registry> held(&r);
    auto renewing = renewApprovalOrSay(m_context, r);
    if (!co_await renewing || !self || !held || held->isTornDown()) co_return;
    QPointer<NoticeMessenger> messenger(&r.read(noticeMessengerProvider));
    HoldService holds(r);
    const auto &terminal = r.read(terminalProvider).terminal();
    // A till with no terminal asks for the PIN with branch 0.
    const AskRemoveApproval askPin = HoldActions::managerPinOn(m_context, terminal ? terminal->branchId : 0);
    // The controls are live while the manager types, and stay disabled through the second try.
    const AskRemoveApproval ask = [self, askPin]() -> QCoro::Task<std::optional<Approval>> {
        // The captures live in the lambda object, not in this coroutine's frame, so that object
        // has to outlast the question.
        if (!self) co_return std::nullopt;
        self->setBusy(false);
        auto asking = askPin();
        std::optional<Approval> approval = co_await asking;
        if (!self) co_return std::nullopt;
        // Only an approval with a token starts a second try. After a refusal or a closed dialog
        // the controls stay live.
        if (approval && approval->token) self->setBusy(true);
        co_return approval;
    };
    setBusy(true);
    try {
        auto sending = HoldActions::sendRound(holds, r.read(cartProvider).cart(), ask);
        const std::optional<HoldNotice> notice = co_await sending;
        // No notice means nothing to report: the cart is kept and no message shown.
        if (notice && self && held && !held->isTornDown()) {
            if (notice->clearsCart) held->read(cartProvider).clear();
            if (messenger) messenger->showNotice(notice->text, notice->tone);
        }
    } catch (const HoldInterrupted &) {
    } catch (const std::exception &error) {
        qCWarning(lcPrimaryAction) << "sending the round failed:" << error.what();
    }
    // Does nothing if the PIN question has already cleared the flag.
    if (self) setBusy(false);
}
