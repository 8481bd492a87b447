/*
 * Turns the cart, two order settings and the till's busy state into one view, and runs the action
 * a button or key stands for. The constructor connects the sources to refresh, which rebuilds the
 * view and tells QML only when something differs. Taps and key intents choose by the stored view
 * and end in pay, place or sendRound; these check it again, as QML can call them directly.
 * TillOrders does the placing and sending, and its claim covers the pay sheet.
 */
#include "features/cart/primary_action_controller.h"

#include "core/app_state.h"
#include "domain/cart_controller.h"
#include "domain/menu_bundle.h"
#include "domain/order_settings.h"
#include "domain/terminal_notifier.h"
#include "features/auth/discount_approval.h"
#include "features/display/customer_display.h"
#include "features/display/display_state.h"
#include "features/holds/hold_actions.h"
#include "features/menu_browser/till_intents.h"
#include "features/pay_sheet/pay_sheet_opener.h"
#include "screen_kit/notices/notice_messenger.h"
#include "screen_kit/theme/theme_providers.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcPrimaryAction, "tavrilo.primaryaction")
} // namespace

// A new dine-in cart with dineInHoldsFirst gets "Place order" on F6 and "Pay now" beside it; with
// the setting off it gets "Pay" on F2 and "Hold" on F6.
PrimaryActionView primaryActionOf(const Cart &cart, bool dineInHoldsFirst, bool deliveryPaysOnReturn,
                                  bool busy) {
    PrimaryActionView view;
    view.hasLines = !cart.isEmpty();
    // Either id marks an order that exists already, so both must be missing.
    view.newOrder = !cart.orderId && !cart.parkedUuid;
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
        // Only a table is paid as one: a recalled delivery or takeaway is paid as any sale.
        view.mainLabel = !view.newOrder && cart.orderType == u"dine_in" ? u"Pay the table"_s : u"Pay"_s;
        view.mainKey = u"F2"_s;
    }
    // A recalled order has no second action: its texts stay empty and tapSecond returns at once.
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
    // Without a live registry nothing is connected and the default view stays, with every action
    // disabled.
    if (!r) return;
    m_orders = &r->read(tillOrdersProvider);
    connect(m_orders, &TillOrders::busyChanged, this, &PrimaryActionController::refresh);
    connect(&r->read(cartProvider), &CartController::stateChanged, this, &PrimaryActionController::refresh);
    connect(&r->read(dineInHoldsFirstProvider), &DerivedValueBase::changed, this,
            &PrimaryActionController::refresh);
    connect(&r->read(deliveryPaysOnReturnProvider), &DerivedValueBase::changed, this,
            &PrimaryActionController::refresh);
    connect(&r->read(tillIntentsProvider), &TillIntents::intent, this, &PrimaryActionController::onIntent);
    // The signals tell only of later changes, so the first view is built here.
    refresh();
}

Registry *PrimaryActionController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

void PrimaryActionController::refresh() {
    Registry *r = registry();
    if (!r) return;
    PrimaryActionView next =
        primaryActionOf(r->read(cartProvider).cart(), r->read(dineInHoldsFirstProvider).value(),
                        r->read(deliveryPaysOnReturnProvider).value(), busy());
    // The busy flag is told even when the view stays the same, as for an empty cart.
    if (next == m_view && m_shownBusy == busy()) return;
    m_view = std::move(next);
    m_shownBusy = busy();
    emit stateChanged();
}

void PrimaryActionController::onIntent(TillIntent intent) {
    if (busy() || !m_view.hasLines) return;
    // A control built but not on screen (the cart sheet's while it is closed) leaves the key to
    // the one shown.
    if (m_context && !m_context->isVisible()) return;
    // The hold key must look at takesRounds first, since place turns away an order that already
    // has an id.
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

void PrimaryActionController::pay() {
    Registry *r = registry();
    if (!m_view.payEnabled || !r || !m_orders) return;
    // The table is checked before the claim, so a missing number never makes the till busy.
    if (missingTable(*r, r->read(cartProvider).cart())) return;
    std::optional<TillOrders::Claim> claim = m_orders->claim();
    if (!claim) return;
    // The task is not awaited; the claim moves into the coroutine and lives as long as it runs.
    auto opening = paying(std::move(*claim));
}

void PrimaryActionController::place() {
    Registry *r = registry();
    if (!m_view.placeEnabled || !r) return;
    const Cart &cart = r->read(cartProvider).cart();
    // Read from the cart itself and not from the view, so an order that exists already is not
    // placed a second time.
    if (cart.orderId || cart.parkedUuid) return;
    if (missingTable(*r, cart)) return;
    // A delivery counts as one here only when the shop lets it pay on return; otherwise it is
    // placed with false, like any held order.
    const bool delivery = cart.orderType == u"delivery" && r->read(deliveryPaysOnReturnProvider).value();
    if (m_orders) m_orders->place(delivery, renewal());
}

void PrimaryActionController::sendRound() {
    Registry *r = registry();
    if (!m_view.roundEnabled || !r || !m_orders) return;
    const auto &terminal = r->read(terminalProvider).terminal();
    m_orders->sendRound(HoldActions::managerPinOn(m_context, terminal ? terminal->branchId : 0), renewal());
}

// The manager's PIN over this control's window, for a discount the cart outgrew since it was approved.
TillOrders::RenewApproval PrimaryActionController::renewal() const {
    // The approval may be asked for after this control has gone, so guarded pointers are captured
    // in place of this, and a lost one answers false. The captures live in the closure, not in the
    // coroutine, so the closure must outlast the task.
    return [context = QPointer<QQuickItem>(m_context),
            registry = QPointer<Registry>(registry())]() -> QCoro::Task<bool> {
        if (!context || !registry || registry->isTornDown()) co_return false;
        co_return co_await renewApprovalOrSay(context, *registry);
    };
}

bool PrimaryActionController::missingTable(Registry &registry, const Cart &cart) {
    if (cart.orderType != u"dine_in" || !registry.read(tableRequiredProvider).value()) return false;
    // A number made only of blanks counts as missing, just as none at all.
    if (!cart.tableNumber.value_or(QString()).trimmed().isEmpty()) return false;
    registry.read(noticeMessengerProvider).showNotice(primary_action_text::tableFirst, NoticeTone::warning);
    return true;
}

// The claim keeps the till busy while the sheet is open, so no second sheet or hold starts.
QCoro::Task<> PrimaryActionController::paying([[maybe_unused]] TillOrders::Claim claim) {
    // The controller and the registry can both go while the sheet is open, so each is watched and
    // checked again after the wait.
    QPointer self(this);
    Registry &r = *registry();
    // A copy: the opener may be replaced while the sheet is open.
    const PaySheetOpener open = r.read(paySheetOpenerProvider);
    if (!open) {
        qCWarning(lcPrimaryAction) << "no pay sheet to open: the opener is empty";
        co_return;
    }
    // The shared pointer keeps this menu alive through the wait. The sheet is opened even without
    // a menu; only the display update below needs one.
    const std::shared_ptr<const Menu> menu = r.read(menuProvider).value();
    QPointer<Registry> held(&r);
    try {
        auto sheet = open(m_context, menu, r.read(cashierNameProvider));
        co_await sheet;
    } catch (const std::exception &error) {
        // Nobody awaits this coroutine, so a failure is logged here, and the display is still
        // brought up to date after it.
        qCWarning(lcPrimaryAction) << "the pay sheet failed:" << error.what();
    }
    if (!self || !held || held->isTornDown() || !menu) co_return;
    // The display follows the cart as the sheet left it (cleared after a sale).
    auto showing = held->read(customerDisplayProvider)
                       .show(cartState(held->read(cartProvider).cart(), *menu), held->read(brandProvider));
}
