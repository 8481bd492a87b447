/*
 * Joins the till's separate providers to one signal: the constructor subscribes to them, and a
 * getter that reads a provider goes through registry() first and answers a neutral value when
 * there is none. Wording for the bars is left to till_status. The menu is the exception to reading
 * afresh, because followMenu() stores a view and an error sentence that must be up to date before
 * stateChanged() goes out. A refresh runs as a coroutine that may outlive this object, with
 * m_refreshing marking its start and end.
 */
#include "features/shell/till_frame_controller.h"

#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/link_monitor.h"
#include "domain/cart_controller.h"
#include "domain/menu.h"
#include "domain/menu_bundle.h"
#include "domain/order_settings.h"
#include "domain/terminal_notifier.h"
#include "features/auth/session.h"
#include "features/cart/cart_defaults.h"
#include "features/cash_movements/cash_movement_service.h"
#include "features/expenses/spend.h"
#include "features/menu_browser/menu_browser_controller.h"
#include "features/outbox/outbox_notifier.h"
#include "features/shell/till_status.h"
#include "features/shifts/close_shift_sheet.h"
#include "features/shifts/current_shift.h"
#include "features/shifts/open_shift_sheet.h"
#include "screen_kit/theme/theme_providers.h"

using namespace Qt::StringLiterals;

TillFrameController::TillFrameController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    // Without a registry nothing is connected, so stateChanged() does not fire for provider
    // changes and the getters keep their fallback answers.
    Registry *r = registry();
    if (!r) return;
    const auto changed = [this] { emit stateChanged(); };
    // Read for its effect alone, since the result is dropped: this is what brings the cart
    // defaults to life along with the frame.
    r->read(cartDefaultsProvider);
    // The session is a plain optional value with no signal of its own to connect to, so the
    // registry is asked to report its changes.
    r->listen(sessionProvider, this, [changed](const auto &) { changed(); });
    connect(&r->read(linkProvider), &LinkMonitor::onlineChanged, this, changed);
    connect(&r->read(terminalProvider), &TerminalNotifier::stateChanged, this, changed);
    connect(&r->read(outboxProvider), &OutboxNotifier::stateChanged, this, changed);
    connect(&r->read(currentShiftProvider), &CurrentShift::stateChanged, this, changed);
    connect(&r->read(shiftsRequiredProvider), &DerivedValueBase::changed, this, changed);
    connect(&r->read(orderTypesProvider), &DerivedValueBase::changed, this, changed);
    connect(&r->read(mayMoveCashProvider), &DerivedValueBase::changed, this, changed);
    connect(&r->read(mayPaySuppliersProvider), &DerivedValueBase::changed, this, changed);
    // followMenu() has to run before the signal: bindings read menuView and menuError again as
    // soon as stateChanged() is emitted, and would otherwise pick up the previous fetch's result.
    connect(&r->read(menuProvider), &MenuHolder::changed, this, [this] {
        followMenu();
        emit stateChanged();
    });
    // The menu may have settled before this frame was built, in which case no change would arrive
    // to set the view. No signal is needed, as nothing can be connected to this object during its
    // construction.
    followMenu();
    connect(&r->read(cartProvider), &CartController::stateChanged, this, changed);
}

// The QPointer turns null when the registry is deleted, and a registry that is torn down but not
// yet deleted is refused as well. Callers must test the result each time rather than keep it.
Registry *TillFrameController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

// Without a registry this answers false, so the frame does not claim to be offline when it has
// nothing to judge by.
bool TillFrameController::offline() const {
    Registry *r = registry();
    return r && till_status::isOffline(r->read(sessionProvider), r->read(linkProvider).online());
}

bool TillFrameController::hasSession() const {
    Registry *r = registry();
    return r && r->read(sessionProvider).has_value();
}

QString TillFrameController::title() const {
    Registry *r = registry();
    // A missing registry is passed on as nobody signed in, so the top bar still gets a title
    // instead of an empty line.
    return till_status::title(r ? r->read(sessionProvider) : std::nullopt);
}

QString TillFrameController::roleLine() const {
    Registry *r = registry();
    if (!r) return {};
    return till_status::roleLine(r->read(sessionProvider), r->read(terminalProvider).terminal());
}

QString TillFrameController::identity() const {
    Registry *r = registry();
    if (!r) return {};
    return till_status::identity(r->read(sessionProvider), r->read(terminalProvider).terminal());
}

int TillFrameController::pending() const {
    Registry *r = registry();
    return r ? r->read(outboxProvider).pending() : 0;
}

int TillFrameController::needsAttention() const {
    Registry *r = registry();
    // A sale priced differently went up: the outbox screen still shows it, but nothing waits.
    return r ? r->read(outboxProvider).refused() : 0;
}

QString TillFrameController::waitingText() const {
    // Refused entries count as waiting too: 2 pending and 1 refused read as "3 SALES WAITING TO
    // SYNC".
    return till_status::waitingToSync(pending() + needsAttention());
}

bool TillFrameController::drawersRequired() const {
    Registry *r = registry();
    return r && r->read(shiftsRequiredProvider).value();
}

bool TillFrameController::drawersKept() const {
    Registry *r = registry();
    // A shift belongs to a terminal here, so the shop's rule alone is not enough: an unpaired till
    // answers false even where drawers are required.
    return r && drawersRequired() && r->read(terminalProvider).terminal().has_value();
}

bool TillFrameController::drawerOpen() const {
    Registry *r = registry();
    return r && r->read(currentShiftProvider).state().has_value();
}

QString TillFrameController::drawerText() const {
    Registry *r = registry();
    if (!r) return {};
    const auto &drawer = r->read(currentShiftProvider).state();
    return drawer ? till_status::drawerOpen(drawer->openingFloat) : till_status::noDrawer;
}

bool TillFrameController::dispatches() const {
    Registry *r = registry();
    return r && r->read(orderTypesProvider).value().enabled.contains(u"delivery"_s);
}

bool TillFrameController::movesCash() const {
    Registry *r = registry();
    return r && r->read(mayMoveCashProvider).value();
}

bool TillFrameController::paysSuppliers() const {
    Registry *r = registry();
    return r && r->read(mayPaySuppliersProvider).value();
}

// Moves the stored view only when a fetch has settled. While the status is loading neither of the
// first two branches applies, so the view stays put: loaded, loading, failure shows "loaded",
// "loaded", "failed".
void TillFrameController::followMenu() {
    Registry *r = registry();
    if (!r) return;
    const MenuHolder &menu = r->read(menuProvider);
    if (menu.status() == LoadStatus::value)
        m_menuView = u"loaded"_s;
    else if (menu.status() == LoadStatus::failure)
        m_menuView = u"failed"_s;
    // The sentence is worked out (and the failure logged) once per failure, not on every read.
    if (menu.status() == LoadStatus::failure && menu.failure() != m_menuFailure) {
        // Exception pointers compare by the exception object they hold, not by its message, so a
        // later fetch that throws a new exception with the same text is worked out and logged
        // again. Remembering the pointer is what stops repeated change signals for one failure
        // from doing so.
        m_menuFailure = menu.failure();
        m_menuError = m_menuFailure
                          ? failureSentence(m_menuFailure, menuUnreadableText, {.doing = "reading the menu"})
                          : QString();
    }
    // A holder built before this frame may already be fetching again over a menu it had.
    else if (m_menuView == u"loading"_s && menu.value())
        m_menuView = u"loaded"_s;
}

// Reports the fetch as it stands now, so unlike menuView it goes back to "loading" during every
// fetch that follows the first.
QString TillFrameController::menuStatus() const {
    Registry *r = registry();
    if (!r) return u"loading"_s;
    switch (r->read(menuProvider).status()) {
    case LoadStatus::loading:
        return u"loading"_s;
    case LoadStatus::failure:
        return u"failed"_s;
    case LoadStatus::value:
        return u"loaded"_s;
    }
    // The switch returns for its three cases; this keeps the function answering should the status
    // hold another value.
    return u"loading"_s;
}

QString TillFrameController::menuError() const {
    Registry *r = registry();
    if (!r) return {};
    const MenuHolder &menu = r->read(menuProvider);
    // The stored sentence is not cleared when a later fetch succeeds, so the current status
    // decides whether it may be shown.
    return menu.status() == LoadStatus::failure ? m_menuError : QString();
}

// "Rs" stands in until a menu is held, so amounts have a symbol before the first fetch settles.
QString TillFrameController::symbol() const {
    Registry *r = registry();
    const auto menu = r ? r->read(menuProvider).value() : nullptr;
    return menu ? menu->currencySymbol : u"Rs"_s;
}

QVariant TillFrameController::branchId() const {
    Registry *r = registry();
    const std::optional<TerminalInfo> terminal = r ? r->read(terminalProvider).terminal() : std::nullopt;
    // The id is handed over as text. Without a terminal the QVariant is invalid, which QML sees as
    // undefined rather than as an empty id.
    return terminal ? QVariant(json_values::idText(terminal->branchId)) : QVariant();
}

bool TillFrameController::cartEmpty() const {
    Registry *r = registry();
    // No registry counts as an empty cart, in step with itemCount() and itemsTotal() answering 0.
    return !r || r->read(cartProvider).cart().isEmpty();
}

qint64 TillFrameController::itemCount() const {
    Registry *r = registry();
    return r ? r->read(cartProvider).cart().itemCount() : 0;
}

double TillFrameController::itemsTotal() const {
    Registry *r = registry();
    return r ? r->read(cartProvider).cart().itemsTotal() : 0;
}

QString TillFrameController::cartCaption() const {
    return till_status::cartCaption(cartEmpty() ? 0 : itemCount());
}

void TillFrameController::retryMenu() {
    // The leading :: is needed: without it the name would resolve to the member refreshMenu(),
    // which takes no arguments. This route leaves m_refreshing alone.
    if (Registry *r = registry()) ::refreshMenu(*r);
}

void TillFrameController::refreshMenu() {
    Registry *r = registry();
    // A second press during a running refresh is ignored, so one refresh cannot reset m_refreshing
    // while another is still under way.
    if (!r || m_refreshing) return;
    // A QCoro task starts at once and runs on after its task object is dropped, so m_refreshing is
    // already set when this returns and the guard above holds for the next call.
    auto started = refreshing(*r);
}

QCoro::Task<> TillFrameController::refreshing(Registry &registry) {
    // The frame can be destroyed while the fetch is awaited. The pointer is a local of the
    // coroutine, so it can still be tested afterwards when the members no longer exist.
    QPointer self(this);
    m_refreshing = true;
    emit stateChanged();
    co_await refreshTheMenu(registry);
    // Must come before any member is touched or a signal emitted.
    if (!self) co_return;
    m_refreshing = false;
    emit stateChanged();
}

bool TillFrameController::openDrawerSheet(QQuickItem *context) {
    Registry *r = registry();
    if (!r || !context) return false;
    // The drawer's state at the moment of the press picks the sheet. True means a sheet was asked
    // for; it says nothing of how the cashier leaves it.
    if (drawerOpen()) {
        auto closing = openCloseShiftSheet(context);
        return true;
    }
    auto opening = openOpenShiftSheet(context);
    return true;
}
