/*
 * Shows the open drawer's cash movements to a QML screen and runs the coroutines behind its
 * buttons. The getters compute what they return from m_state and the registry's providers at the
 * moment of reading, so one signal, stateChanged, refreshes them all. Recording, changing and
 * settling a refused movement each go on to listing(), which reads the drawer again and replaces
 * the list through publish(). The coroutines hold a QPointer to the controller and test it before
 * touching members after a wait, because the screen may be closed while a sheet, a request or the
 * printer is pending.
 */
#include "features/cash_movements/cash_movements_screen_controller.h"

#include "core/app_state.h"
#include "core/link_monitor.h"
#include "core/money.h"
#include "core/trusted_clock.h"
#include "data/db/offline_store.h"
#include "domain/menu_bundle.h"
#include "features/auth/session.h"
#include "features/cash_movements/cash_movement_service.h"
#include "features/cash_movements/cash_movement_sheet_form.h"
#include "features/outbox/outbox_notifier.h"
#include "features/printing/current_print_service.h"
#include "features/printing/print_service.h"
#include "features/shifts/cash_movement_settings.h"
#include "features/shifts/current_shift.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <chrono>
#include <exception>

Q_LOGGING_CATEGORY(lcCashScreen, "tavrilo.cash.screen")

using namespace std::chrono_literals;

CashMovementsScreenController::CashMovementsScreenController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    Registry *r = registry();
    // Without a registry nothing is connected and m_state keeps its default, loading true, so
    // showsTotals() and empty() both stay false.
    if (!r) return;
    // The "no drawer" notice follows the drawer at once; the list waits for the next listing.
    connect(&r->read(currentShiftProvider), &CurrentShift::stateChanged, this,
            &CashMovementsScreenController::stateChanged);
    // The link decides online, the offline notice and whether a row may be changed, so all of them
    // are read again when it flips.
    connect(&r->read(linkProvider), &LinkMonitor::onlineChanged, this,
            &CashMovementsScreenController::stateChanged);
    // The currency symbol comes from the menu, so the formatted amounts go stale when the menu is
    // replaced.
    connect(&r->read(menuProvider), &MenuHolder::changed, this, &CashMovementsScreenController::stateChanged);
}

// Gives null once the registry is destroyed or torn down. Callers ask again on each use and test
// the result instead of keeping the pointer across calls.
Registry *CashMovementsScreenController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

void CashMovementsScreenController::publish(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

bool CashMovementsScreenController::drawerOpen() const {
    Registry *r = registry();
    return r && r->read(currentShiftProvider).state().has_value();
}

bool CashMovementsScreenController::online() const {
    Registry *r = registry();
    return r && r->read(linkProvider).online();
}

// Falls back to "Rs" while there is no registry or no menu yet, so amounts can be formatted at any
// time.
QString CashMovementsScreenController::currencySymbol() const {
    Registry *r = registry();
    const std::shared_ptr<const Menu> menu = r ? r->read(menuProvider).value() : nullptr;
    return menu ? menu->currencySymbol : QStringLiteral("Rs");
}

// Empty without an open drawer even when the link is down. The last-read sentence is added only
// when readAt is set, since without it there is no reading for the sentence to speak of.
QString CashMovementsScreenController::offlineText() const {
    if (online() || !drawerOpen()) return {};
    return m_state.readAt ? offlineNotice + lastReadSentence : offlineNotice;
}

namespace {

// Sums one direction, movements still waiting here included, and rounds once at the end, so binary
// leftovers such as those of 0.1 + 0.2 do not reach the text. Amounts are added as stored, without
// the minus sign that rows() puts before cash out.
double totalOf(const QList<CashMove> &moves, CashDirection direction) {
    double sum = 0;
    for (const CashMove &move : moves)
        if (move.direction == direction) sum += move.amount;
    return Money::round(sum);
}

} // namespace

QString CashMovementsScreenController::totalIn() const {
    return Money::format(totalOf(m_state.moves, CashDirection::cashIn), currencySymbol());
}

QString CashMovementsScreenController::totalOut() const {
    return Money::format(totalOf(m_state.moves, CashDirection::cashOut), currencySymbol());
}

bool CashMovementsScreenController::managerSignedIn() const {
    Registry *r = registry();
    if (!r) return false;
    const std::optional<Session> &session = r->read(sessionProvider);
    return session && session->isManager();
}

// Builds the rows by walking m_state.moves backwards. Link, manager and currency are read once
// before the loop, so the rows of one call agree with each other.
QVariantList CashMovementsScreenController::rows() const {
    const bool up = online();
    const bool manager = managerSignedIn();
    const QString symbol = currencySymbol();
    QVariantList out;
    // The index is signed on purpose: an empty list starts at -1 and skips the loop. Three
    // movements give rows whose `at` is 2, 1, 0.
    for (qsizetype i = m_state.moves.size() - 1; i >= 0; --i) {
        const CashMove &move = m_state.moves.at(i);
        QStringList details;
        if (move.note && !move.note->isEmpty()) details.append(*move.note);
        if (move.recordedBy && !move.recordedBy->isEmpty()) details.append(*move.recordedBy);
        if (move.at) details.append(move.at->toQDateTime().toString(QStringLiteral("HH:mm")));
        // The second line is joined in two stages so that a missing part leaves no stray
        // separator. Number "12", no note, recorded by "Ana" at 14:05 gives "12 · Ana · 14:05";
        // with nothing known it is empty.
        QStringList second;
        if (!move.number.isEmpty()) second.append(move.number);
        if (!details.isEmpty()) second.append(details.join(QStringLiteral(" · ")));
        const bool in = move.direction == CashDirection::cashIn;
        // Waiting alone means not sent yet; waiting with an error means the service refused it,
        // and that opens the retry and drop actions.
        const bool turnedAway = move.isWaiting && move.pushError.has_value();
        // `at` is an index into m_state.moves that change() takes back, so it holds only for the
        // list these rows were built from. A waiting movement may not be changed, and neither may
        // any while the link is down.
        out.append(
            QVariantMap{{QStringLiteral("title"),
                         cash_direction::label(move.direction) + QStringLiteral(" · ") + move.reason},
                        {QStringLiteral("cashIn"), in},
                        {QStringLiteral("waiting"), move.isWaiting},
                        {QStringLiteral("edited"), move.edited},
                        {QStringLiteral("detail"), second.join(QStringLiteral(" · "))},
                        {QStringLiteral("error"), move.pushError.value_or(QString())},
                        {QStringLiteral("amount"), Money::format(in ? move.amount : -move.amount, symbol)},
                        {QStringLiteral("mayChange"), move.mayEdit && !move.isWaiting && up},
                        {QStringLiteral("at"), int(i)},
                        {QStringLiteral("clientUuid"), move.clientUuid.value_or(QString())},
                        {QStringLiteral("refused"), turnedAway},
                        {QStringLiteral("mayDrop"), turnedAway && manager}});
    }
    return out;
}

// A QCoro task starts at once and runs on after its Task object is gone, so the local may die
// here. record(), change(), sendAgain() and drop() rely on the same.
void CashMovementsScreenController::load() { auto running = listing(); }

QCoro::Task<> CashMovementsScreenController::listing() {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    const GenerationGuard generation(*r);
    const std::optional<LocalShift> drawer = r->read(currentShiftProvider).state();
    if (!drawer) {
        // With no drawer there is nothing to ask for: the list is cleared and loading ends, which
        // makes empty() true.
        publish({.moves = {}, .readAt = std::nullopt, .loading = false});
        co_return;
    }
    // Listings may overlap. With two under way the count is 2; the first to end leaves 1 and
    // loading stays on, the second leaves 0 and turns it off.
    ++m_listings;
    // The copy keeps the old movements and read time in place while the new listing is on its way;
    // only the flag changes.
    State busy = m_state;
    busy.loading = true;
    publish(std::move(busy));
    std::optional<CashMoves> listed;
    try {
        auto asking = r->read(cashMovementServiceProvider).forShift(*drawer);
        listed = co_await asking;
    } catch (...) {
        // Only the service's refusals are answered by the service itself, with the copy kept here;
        // anything else leaves the list as it was.
        qCWarning(lcCashScreen) << "the drawer's cash movements could not be listed";
    }
    if (!self || !generation) co_return;
    --m_listings;
    // Starts from the state as it is now, not from the copy made before the wait, because another
    // listing may have published in between. After a failed read the movements and read time are
    // kept and just the loading flag is worked out again.
    State done = m_state;
    if (listed) {
        done.moves = std::move(listed->moves);
        done.readAt = listed->readAt;
    }
    done.loading = m_listings > 0;
    publish(std::move(done));
}

void CashMovementsScreenController::record(bool cashIn, QQuickItem *host) {
    auto running =
        recording(cashIn ? CashDirection::cashIn : CashDirection::cashOut, QPointer<QQuickItem>(host));
}

void CashMovementsScreenController::change(int at, QQuickItem *host) {
    // The list may have shrunk since the row was drawn, so the index is checked. The movement is
    // then passed by value, as a listing can replace m_state.moves while the sheet is open.
    if (at < 0 || at >= m_state.moves.size()) return;
    auto running = changing(m_state.moves.at(at), QPointer<QQuickItem>(host));
}

// The pointer leads into m_state.moves and dies with the next publish(), so the callers use it as
// a yes or no. A movement without a client uuid matches nothing, not even the empty text rows()
// gives for it.
const CashMove *CashMovementsScreenController::refused(const QString &clientUuid) const {
    for (const CashMove &move : m_state.moves)
        if (move.isWaiting && move.pushError && move.clientUuid == clientUuid) return &move;
    return nullptr;
}

void CashMovementsScreenController::sendAgain(const QString &clientUuid) {
    if (!refused(clientUuid)) return;
    auto running = settleRefused(clientUuid, false);
}

void CashMovementsScreenController::drop(const QString &clientUuid) {
    // The manager is checked again at the moment of the call, since the session may have changed
    // after the rows were built.
    if (!refused(clientUuid) || !managerSignedIn()) return;
    auto running = settleRefused(clientUuid, true);
}

// Takes the uuid by value because the coroutine outlives the caller's reference. When the store
// fails, the failure is logged and the list stays as shown, with no sync and no listing.
QCoro::Task<> CashMovementsScreenController::settleRefused(QString clientUuid, bool dropping) {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    const GenerationGuard generation(*r);
    OfflineStore &store = r->read(offlineStoreProvider);
    try {
        auto settling = dropping ? store.dropCashMovement(clientUuid) : store.retryCashMovement(clientUuid);
        co_await settling;
    } catch (const std::exception &failure) {
        qCWarning(lcCashScreen) << "a refused cash movement could not be changed:" << failure.what();
        co_return;
    }
    if (!self || !generation) co_return;
    // A retried movement has to go up, so the outbox is started; a dropped one has nothing to
    // send.
    if (!dropping) r->read(outboxProvider).startSync();
    auto listed = listing();
    co_await listed;
}

QCoro::Task<> CashMovementsScreenController::recording(CashDirection direction, QPointer<QQuickItem> host) {
    QPointer self(this);
    if (!host) co_return;
    auto showing = openCashMovementSheet(host, direction);
    const std::optional<CashMove> recorded = co_await showing;
    // No value means the sheet ended without a movement, so nothing is listed or printed.
    if (!self || !recorded || !registry()) co_return;
    auto listed = listing();
    co_await listed;
    if (!self) co_return;
    // Paper comes after the listing. listing() handles its own read errors, so a failed read does
    // not cost the customer the slip.
    auto printing = paper(*recorded);
    co_await printing;
}

QCoro::Task<> CashMovementsScreenController::changing(CashMove move, QPointer<QQuickItem> host) {
    QPointer self(this);
    if (!host) co_return;
    auto showing = openCashMovementSheet(host, move.direction, move);
    const std::optional<CashMove> changed = co_await showing;
    // A change prints nothing and leaves the drawer shut.
    if (!self || !changed || !registry()) co_return;
    auto listed = listing();
    co_await listed;
}

QCoro::Task<> CashMovementsScreenController::paper(CashMove move) {
    QPointer self(this);
    Registry *r = registry();
    if (!r) co_return;
    const GenerationGuard generation(*r);
    std::optional<PrintOutcome> outcome;
    try {
        const CashMovementSettings settings = r->read(cashMovementSettingsProvider).value();
        // The slip names whoever recorded the movement and falls back to the current cashier's
        // name when the record has none.
        std::optional<QString> by = move.recordedBy;
        if (!by) by = r->read(cashierNameProvider);
        CashMovementPrint print{.at =
                                    move.at.value_or(LocalTime::fromUtc(r->read(trustedClockProvider).now())),
                                .kickDrawer = settings.opensDrawer,
                                .printSlip = settings.printsSlip,
                                .title = cash_direction::label(move.direction),
                                .amount = move.amount,
                                .currency = currencySymbol(),
                                .reason = move.reason,
                                .note = move.note,
                                .reference = move.number,
                                .by = by};
        // The shared pointer in the coroutine frame keeps the print service alive until the print
        // has ended.
        const std::shared_ptr<PrintService> service = r->read(printServiceProvider).service();
        auto printing = service->printCashMovement(std::move(print));
        outcome = co_await printing;
    } catch (...) {
        // The movement is recorded whatever the printer does.
        qCWarning(lcCashScreen) << "the cash slip could not be printed";
        co_return;
    }
    // A print that went well says nothing. A reported failure becomes a four second warning, while
    // an exception has already ended in the log above.
    if (!self || !generation || !outcome || outcome->ok) co_return;
    r->read(noticeMessengerProvider).showNotice(outcome->sentence(), NoticeTone::warning, 4s);
}
