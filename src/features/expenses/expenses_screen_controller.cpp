/*
 * Lists the expenses paid out of one drawer, or of the business day where shifts are not required,
 * joining those held on this till with those the service lists. `start` must come first: until
 * then `refresh` and `follow` do nothing. Picking a drawer, recording, voiding and settling a
 * refused expense lead to `load`, which publishes the held rows first and the service's answer
 * after. The screen's data sits in `m_state`, replaced whole by `publish`. The coroutines check
 * after a wait that the controller and its registry still exist.
 */
#include "features/expenses/expenses_screen_controller.h"

#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "domain/terminal_notifier.h"
#include "features/auth/session.h"
#include "features/expenses/record_spend_sheet.h"
#include "features/expenses/spend_service.h"
#include "features/outbox/outbox_notifier.h"
#include "features/printing/shift_slip_document.h"
#include "features/shifts/current_shift.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcExpensesScreen, "tavrilo.expenses.screen")

std::optional<QString> uuidOf(const std::optional<LocalShift> &drawer) {
    // The client uuid is what tells drawers apart here, since a drawer may not have a service id
    // yet.
    return drawer ? std::optional(drawer->clientUuid) : std::nullopt;
}

QString momentOf(const StoredDateTime &time) { return ShiftSlipDocument::moment(time.instant()); }

} // namespace

ExpensesScreenController::ExpensesScreenController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    Registry *r = registry();
    if (!r) return;
    // The current shift also changes when its drawer opens, closes or gains a service id; `follow`
    // decides whether the list has to be read again.
    connect(&r->read(currentShiftProvider), &CurrentShift::stateChanged, this, [this] { follow(); });
    connect(&r->read(linkProvider), &LinkMonitor::onlineChanged, this,
            &ExpensesScreenController::stateChanged);
    DerivedValue<bool> &may = r->read(mayRecordSpendProvider);
    connect(&may, &DerivedValueBase::changed, this, &ExpensesScreenController::stateChanged);
    DerivedValue<bool> &required = r->read(shiftsRequiredProvider);
    connect(&required, &DerivedValueBase::changed, this, &ExpensesScreenController::stateChanged);
    OutboxNotifier &outbox = r->read(outboxProvider);
    // Holding `outbox` by reference is sound because it is also the sender: the connection ends
    // with it.
    connect(&outbox, &OutboxNotifier::stateChanged, this, [this, &outbox] {
        // True only on the step from syncing to not syncing. The remembered flag must be read
        // before the next line overwrites it.
        const bool passEnded = m_outboxSyncing && !outbox.state().syncing;
        m_outboxSyncing = outbox.state().syncing;
        // The held ones listed may have gone up with that pass: the service's list says.
        if (passEnded && !m_state.waitingRows.empty()) refresh();
    });
}

// Looked up afresh on each use, because the registry can be torn down while this controller lives;
// callers must handle null.
Registry *ExpensesScreenController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

// Takes a whole new state, so listeners never see one half changed. Callers copy `m_state`, alter
// the copy and hand it over.
void ExpensesScreenController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

std::optional<LocalShift> ExpensesScreenController::openDrawer() const {
    Registry *r = registry();
    return r ? r->read(currentShiftProvider).state() : std::nullopt;
}

// No registry counts as offline, so nothing is asked of the service and no row is offered for
// voiding.
bool ExpensesScreenController::offline() const {
    Registry *r = registry();
    return !r || !r->read(linkProvider).online();
}

// The day's list applies only while no drawer is viewed and shifts are not required. Picking an
// older drawer therefore switches to the drawer's list even on a till without shifts.
bool ExpensesScreenController::byDay() const {
    Registry *r = registry();
    return !m_state.viewed && r && !r->read(shiftsRequiredProvider).value();
}

bool ExpensesScreenController::mayRecord() const {
    Registry *r = registry();
    return r && r->read(mayRecordSpendProvider).value();
}

QString ExpensesScreenController::drawerText() const {
    if (byDay()) return {};
    if (!m_state.viewed) return u"No drawer open"_s;
    if (m_state.viewed->status == u"open")
        return u"Drawer open since "_s + momentOf(m_state.viewed->openedAt);
    if (!m_state.viewed->closedAt) return u"Drawer closed"_s;
    return u"Drawer closed "_s + momentOf(*m_state.viewed->closedAt);
}

QString ExpensesScreenController::heading() const {
    // Without a business date `load` sends no date range, so the list cannot be called today's.
    if (byDay()) return m_state.businessDate ? u"Paid out today"_s : u"Paid out (latest)"_s;
    if (m_state.viewed && m_state.viewed->status == u"open") return u"Paid out of this drawer"_s;
    return u"Paid out of this drawer (closed)"_s;
}

// Held rows come first, then the service's. The result is built anew on each call, and `total`,
// `rows` and `emptyText` share it, so they agree on what counts.
std::vector<Spend> ExpensesScreenController::allRows() const {
    // One that went up while its held row is still here (the pass has not deleted it yet, or the
    // answer was lost) is listed and counted once, as the service's.
    std::set<QString> upThere;
    for (const Spend &spend : m_state.serverRows)
        if (spend.clientUuid) upThere.insert(*spend.clientUuid);
    std::vector<Spend> all;
    for (const Spend &spend : m_state.waitingRows)
        if (!spend.clientUuid || !upThere.contains(*spend.clientUuid)) all.push_back(spend);
    // The service lists a drawer's expenses from every place; what came out of the safe or the bank
    // left the drawer's cash alone.
    const bool drawerOnly = !byDay();
    std::ranges::copy_if(m_state.serverRows, std::back_inserter(all),
                         [drawerOnly](const Spend &spend) { return !drawerOnly || spend.fromTill(); });
    return all;
}

// Voided expenses stay in the list but add nothing. A held 300 that the service also lists under
// the same uuid, beside another of 200 and a voided 50, makes 500.
double ExpensesScreenController::total() const {
    double sum = 0;
    for (const Spend &spend : allRows())
        if (!spend.voided) sum += spend.amount;
    return sum;
}

QString ExpensesScreenController::totalText() const {
    Registry *r = registry();
    const auto menu = r ? r->read(menuProvider).value() : nullptr;
    return Money::format(total(), menu ? menu->currencySymbol : u"Rs"_s);
}

QString ExpensesScreenController::emptyText() const {
    // While loading, or with an error to show, an empty list does not yet mean that nothing was
    // paid out.
    if (m_state.loading || m_state.error || !allRows().empty()) return {};
    if (byDay()) return u"Nothing has been paid out today."_s;
    if (!m_state.viewed)
        return u"No drawer is open on this till. Pick an older drawer to read what it paid out."_s;
    return u"Nothing has been paid out of this drawer."_s;
}

// Builds what QML draws, with each permission worked out here from the link, the session and the
// row itself. `voidRow` and `drop` check again, except for the link.
QVariantList ExpensesScreenController::rows() const {
    Registry *r = registry();
    const auto menu = r ? r->read(menuProvider).value() : nullptr;
    const QString symbol = menu ? menu->currencySymbol : u"Rs"_s;
    const bool online = !offline();
    const bool manager = managerSignedIn();
    QVariantList out;
    int index = 0;
    for (const Spend &spend : allRows()) {
        // Held and carrying a push error: the service refused it. A held row without an error is
        // merely waiting its turn.
        const bool turnedAway = spend.waiting && spend.pushError.has_value();
        // A held row gets a blank id, since voiding looks among the service's rows; `sendAgain`
        // and `drop` reach held ones by `clientUuid`.
        out.append(QVariantMap{{u"index"_s, index++},
                               {u"id"_s, spend.waiting ? QString() : json_values::idText(spend.id)},
                               {u"number"_s, spend.number},
                               {u"waiting"_s, spend.waiting},
                               {u"voided"_s, spend.voided},
                               {u"detail"_s, spend.detail()},
                               {u"amountText"_s, Money::format(spend.amount, symbol)},
                               {u"voidable"_s, spend.mayVoid && !spend.voided && online},
                               {u"clientUuid"_s, spend.clientUuid.value_or(QString())},
                               {u"error"_s, spend.pushError.value_or(QString())},
                               {u"refused"_s, turnedAway},
                               {u"mayDrop"_s, turnedAway && manager}});
    }
    return out;
}

// The order matches `m_state.choices`, because `chooseDrawer` takes a position in that list.
QVariantList ExpensesScreenController::drawerChoices() const {
    QVariantList out;
    for (const LocalShift &drawer : m_state.choices) {
        QString title;
        QString subtitle = u"Opened "_s + momentOf(drawer.openedAt);
        if (drawer.status == u"open") {
            title = u"Open now"_s;
        } else {
            title = u"Closed "_s + (drawer.closedAt ? momentOf(*drawer.closedAt) : u"-"_s);
            if (drawer.openedBy) subtitle += u" by "_s + *drawer.openedBy;
        }
        out.append(QVariantMap{{u"title"_s, title},
                               {u"subtitle"_s, subtitle},
                               {u"selected"_s, uuidOf(m_state.viewed) == drawer.clientUuid}});
    }
    return out;
}

void ExpensesScreenController::start() {
    // Only the first call sets the screen up; a later one would throw away the drawer the user has
    // picked.
    if (m_started) return;
    m_started = true;
    Registry *r = registry();
    if (!r) return;
    State next = m_state;
    next.viewed = openDrawer();
    const std::optional<TerminalInfo> &terminal = r->read(terminalProvider).terminal();
    // Taken once here and used for both the heading and the day's query, so the two speak of the
    // same day.
    next.businessDate = terminal ? terminal->businessDate : std::nullopt;
    publish(std::move(next));
    auto loading = load();
}

void ExpensesScreenController::refresh() {
    if (!m_started) return;
    auto loading = load();
}

// Moves the view along with the till's current drawer, unless an older one was picked, which
// clears `following`.
void ExpensesScreenController::follow() {
    if (!m_started || !m_state.following) return;
    const std::optional<LocalShift> drawer = openDrawer();
    const auto serverIdOf = [](const std::optional<LocalShift> &d) { return d ? d->serverId : std::nullopt; };
    // The service id is compared too: a drawer opened offline keeps its uuid when it gains an id,
    // and only then can `load` ask the service for its expenses.
    if (uuidOf(drawer) == uuidOf(m_state.viewed) && serverIdOf(drawer) == serverIdOf(m_state.viewed)) return;
    view(drawer, true);
}

// Switches to another drawer, or to none. The rows are cleared and published before loading, so
// one drawer's expenses never stand under another's heading.
void ExpensesScreenController::view(std::optional<LocalShift> drawer, bool following) {
    State next = m_state;
    next.viewed = std::move(drawer);
    next.following = following;
    next.serverRows.clear();
    next.waitingRows.clear();
    next.error.reset();
    publish(std::move(next));
    auto loading = load();
}

// Works in two stages, each publishing a state: the held expenses from this till, then the
// service's list. Without the service it ends after the first, with the list last kept for this
// view.
QCoro::Task<> ExpensesScreenController::load() {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    // Copied before the first wait, because `m_state` may be replaced while this coroutine is
    // suspended.
    const std::optional<LocalShift> drawer = m_state.viewed;
    const std::optional<QString> key = uuidOf(drawer);
    const bool day = byDay();
    SpendService &spends = r->read(spendServiceProvider);

    std::vector<Spend> waiting;
    if (day || drawer) {
        try {
            auto reading = spends.waiting(day ? std::nullopt : key);
            waiting = co_await reading;
        } catch (const std::exception &e) {
            // A failed read leaves `waiting` empty and goes on, so the service's list can still be
            // shown.
            qCWarning(lcExpensesScreen) << "the held expenses could not be read:" << e.what();
        }
    }
    // Another drawer may have been picked during the wait; its own `load` fills the screen, and
    // this result belongs to the old one.
    if (!self || !registry() || uuidOf(m_state.viewed) != key) co_return;
    State shown = m_state;
    shown.waitingRows = std::move(waiting);
    // The key under which `keepListed` stores a list and `lastListed` finds it. The prefixes keep
    // days and drawers apart.
    const QString view =
        day ? u"day "_s + m_state.businessDate.value_or(QString()) : u"drawer "_s + key.value_or(QString());

    // A drawer without a service id cannot be asked about, since the query names it by that id.
    // Passing this test also makes the dereference of `serverId` below valid.
    if (offline() || (!day && (!drawer || !drawer->serverId))) {
        // Without the service, what it listed last still stands beside the held ones.
        shown.serverRows = spends.lastListed(view);
        shown.loading = false;
        publish(std::move(shown));
        co_return;
    }

    shown.loading = true;
    shown.error.reset();
    // Published before asking, so the held rows are on screen while the service is slow to answer.
    publish(std::move(shown));

    ApiQuery query;
    const std::optional<TerminalInfo> &terminal = r->read(terminalProvider).terminal();
    if (terminal) query.append({u"branch_id"_s, QString::number(terminal->branchId)});
    if (!day) query.append({u"shift_id"_s, QString::number(*drawer->serverId)});
    // Both ends of the range are the same day. With no business date known the range is left out
    // and the service returns its own choice.
    if (day && m_state.businessDate) {
        query.append({u"from"_s, *m_state.businessDate});
        query.append({u"to"_s, *m_state.businessDate});
    }
    query.append({u"per_page"_s, u"100"_s});

    std::optional<std::vector<Spend>> listed;
    std::optional<QString> error;
    try {
        auto asking = spends.listed(std::move(query));
        listed = co_await asking;
    } catch (const ApiFailure &failure) {
        error = failureSentence(failure, unreadableMessage, {.doing = "reading the expenses"});
    } catch (const std::exception &e) {
        qCWarning(lcExpensesScreen) << "the expenses could not be read:" << e.what();
        error = unreadableMessage;
    }
    if (!self || !registry()) co_return;
    // Copied again after the wait: the drawer choices, for one, may have been published meanwhile,
    // and an older copy would undo that.
    State next = m_state;
    if (listed) {
        // An answer for a drawer no longer viewed is dropped before it is kept or shown.
        if (uuidOf(m_state.viewed) != key) co_return;
        spends.keepListed(view, *listed);
        next.serverRows = std::move(*listed);
    } else {
        next.error = error;
    }
    next.loading = false;
    publish(std::move(next));
}

void ExpensesScreenController::record(QQuickItem *context) {
    auto recording = recordOver(QPointer<QQuickItem>(context));
}

// Waits for the sheet, then shows the expense just recorded. The item is held by a `QPointer`, as
// it belongs to the screen and not to this controller.
QCoro::Task<> ExpensesScreenController::recordOver(QPointer<QQuickItem> context) {
    QPointer self(this);
    auto showing = openRecordSpendSheet(context.data());
    const std::optional<bool> recorded = co_await showing;
    // Both an empty result and false mean nothing was recorded, so the list stays as it is.
    if (!self || !registry() || recorded != true) co_return;
    const std::optional<LocalShift> open = openDrawer();
    // The user may have been reading an older drawer; the view moves to the open one, and `view`
    // does the loading.
    if (open && uuidOf(open) != uuidOf(m_state.viewed)) {
        view(open, true);
        co_return;
    }
    State next = m_state;
    // The same drawer, but the current copy of it may hold a service id that the viewed one lacks.
    if (open) next.viewed = open;
    next.following = true;
    publish(std::move(next));
    auto loading = load();
}

void ExpensesScreenController::pickDrawer() { auto reading = readChoices(); }

// Gathers the open drawer, if there is one, and then this till's drawers closed within the last
// `olderDrawerSeconds`. If the closed ones cannot be read, the open one is still offered.
QCoro::Task<> ExpensesScreenController::readChoices() {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    std::vector<LocalShift> choices;
    if (std::optional<LocalShift> open = openDrawer()) choices.push_back(*open);
    const std::optional<TerminalInfo> &terminal = r->read(terminalProvider).terminal();
    if (terminal) {
        // Counted from the trusted clock and not the device's own.
        const UtcTime since = r->read(trustedClockProvider).now() - std::chrono::seconds(olderDrawerSeconds);
        try {
            auto reading = r->read(offlineStoreProvider).closedShifts(since, terminal->id);
            const std::vector<LocalShift> closed = co_await reading;
            choices.insert(choices.end(), closed.begin(), closed.end());
        } catch (const std::exception &e) {
            qCWarning(lcExpensesScreen) << "this till's drawers could not be read:" << e.what();
        }
    }
    if (!self || !registry()) co_return;
    State next = m_state;
    next.choices = std::move(choices);
    publish(std::move(next));
    // Emitted after the publish, so whoever opens the picker on this signal finds the new choices
    // in place.
    emit choicesReady();
}

void ExpensesScreenController::chooseDrawer(int index) {
    if (index < 0 || std::size_t(index) >= m_state.choices.size()) return;
    // A copy, because `view` replaces the state that holds the list.
    const LocalShift chosen = m_state.choices[std::size_t(index)];
    // Only the drawer that is open now is followed. A closed one stays in view when the till's
    // drawer changes.
    const bool open = uuidOf(openDrawer()) == chosen.clientUuid;
    view(chosen, open);
}

// Does nothing for an unreadable id, a reason of blanks only, or a row that is already voided or
// may not be voided. The row is looked up again because the list may have changed since QML drew
// it.
void ExpensesScreenController::voidRow(const QString &id, const QString &reason) {
    const std::optional<std::int64_t> wanted = json_values::wholeId(id);
    const QString trimmed = reason.trimmed();
    if (!wanted || trimmed.isEmpty()) return;
    const auto spend = std::ranges::find(m_state.serverRows, *wanted, &Spend::id);
    if (spend == m_state.serverRows.end() || spend->voided || !spend->mayVoid) return;
    auto voiding = voidSpend(*wanted, trimmed);
}

bool ExpensesScreenController::managerSignedIn() const {
    Registry *r = registry();
    if (!r) return false;
    const std::optional<Session> &session = r->read(sessionProvider);
    return session && session->isManager();
}

// Asked before a held expense is sent again or dropped: one that is merely waiting is left to the
// outbox.
bool ExpensesScreenController::isRefused(const QString &clientUuid) const {
    return std::ranges::any_of(m_state.waitingRows, [&](const Spend &spend) {
        return spend.pushError && spend.clientUuid == clientUuid;
    });
}

void ExpensesScreenController::sendAgain(const QString &clientUuid) {
    if (!isRefused(clientUuid)) return;
    auto running = settleRefused(clientUuid, false);
}

void ExpensesScreenController::drop(const QString &clientUuid) {
    // Dropping gives up an expense the service never took, so it needs a manager; sending it again
    // does not.
    if (!isRefused(clientUuid) || !managerSignedIn()) return;
    auto running = settleRefused(clientUuid, true);
}

// Changes the held expense in the offline store and then reloads. The uuid is taken by value,
// since the caller's string may be gone by the time the coroutine resumes.
QCoro::Task<> ExpensesScreenController::settleRefused(QString clientUuid, bool dropping) {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    OfflineStore &store = r->read(offlineStoreProvider);
    try {
        auto settling = dropping ? store.dropSpend(clientUuid) : store.retrySpend(clientUuid);
        co_await settling;
    } catch (const std::exception &e) {
        qCWarning(lcExpensesScreen) << "a refused expense could not be changed:" << e.what();
        // The store refused the change, so the row stays listed as it was and can be tried again.
        co_return;
    }
    if (!self || !registry()) co_return;
    // Started only once the store has the retry. When that pass ends, the outbox handler in the
    // constructor refreshes the list again.
    if (!dropping) r->read(outboxProvider).startSync();
    auto loading = load();
}

// Voids through the service and changes no row itself: the reload brings back the expense as the
// service now has it.
QCoro::Task<> ExpensesScreenController::voidSpend(std::int64_t id, QString reason) {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    std::optional<QString> error;
    try {
        auto voiding = r->read(spendServiceProvider).voidSpend(id, std::move(reason));
        co_await voiding;
    } catch (const ApiFailure &failure) {
        error = failureSentence(failure, unreadableMessage, {.doing = "voiding an expense"});
    } catch (const std::exception &e) {
        qCWarning(lcExpensesScreen) << "an expense could not be voided:" << e.what();
        error = unreadableMessage;
    }
    if (!self || !registry()) co_return;
    // A failure shows its sentence and leaves the rows alone. Reloading here would clear the
    // sentence before it could be read.
    if (error) {
        State next = m_state;
        next.error = error;
        publish(std::move(next));
        co_return;
    }
    auto loading = load();
}
