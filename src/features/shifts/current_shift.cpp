/*
 * Holds the till's current drawer and derives from it whether the till may sell. Every replacement
 * of the drawer goes through publish, which also outdates any settling in progress, so a late
 * answer cannot overwrite a newer drawer. load() shows the drawer kept on the till first and
 * settles it with the service in the background. open() and close() publish only once the shift
 * service has succeeded.
 */
#include "features/shifts/current_shift.h"

#include "core/app_state.h"
#include "core/secure_store.h"
#include "domain/terminal_notifier.h"
#include "features/shifts/cash_movement_settings.h"

#include <QPointer>

CurrentShift::CurrentShift(Registry &registry, QObject *parent) : QObject(parent), m_registry(registry) {}

void CurrentShift::publish(std::optional<LocalShift> next) {
    // Done before the comparison, so confirming an equal drawer also overtakes a settling still in
    // progress.
    m_changes.invalidate();
    if (next == m_state) return;
    m_state = std::move(next);
    emit stateChanged();
}

void CurrentShift::replace(std::optional<LocalShift> shift) { publish(std::move(shift)); }

QCoro::Task<> CurrentShift::load() {
    QPointer self(this);
    const std::optional<TerminalInfo> terminal = m_registry.read(terminalProvider).terminal();
    if (!terminal) {
        publish(std::nullopt);
        co_return;
    }
    auto reading = m_registry.read(shiftServiceProvider).current(terminal->id);
    std::optional<LocalShift> kept = co_await reading;
    if (!self) co_return;
    publish(std::move(kept));
    // Must follow the publish: the settling takes its ticket now, and a later publish would make
    // its answer count as overtaken.
    startSettling(*terminal);
}

bool CurrentShift::settleAgainIfUnasked() {
    if (!m_unasked) return false;
    const std::optional<TerminalInfo> terminal = m_registry.read(terminalProvider).terminal();
    // Leaves m_unasked set, so a later call can still settle once there is a terminal.
    if (!terminal) return false;
    m_unasked = false;
    // A settling still out may have gone without the session that has just been opened: the new
    // one follows it rather than running beside it.
    if (isSettling())
        m_settleAgain = true;
    else
        startSettling(*terminal);
    return true;
}

void CurrentShift::startSettling(const TerminalInfo &terminal) {
    auto settling = settle(m_changes.current(), terminal.branchId, terminal.id, terminal.name);
}

QCoro::Task<> CurrentShift::settle(LatestAnswer::Ticket change, std::int64_t branchId,
                                   std::int64_t terminalId, QString terminalName) {
    QPointer self(this);
    const GenerationGuard generation(m_registry);
    // A counter rather than a flag, because a second load can start a settling while the first is
    // still out.
    ++m_settlings;
    std::optional<LocalShift> result;
    bool failed = false;
    try {
        // The reconcile takes the service's refusal of a till nobody is signed in on as no answer;
        // a sign-in then settles again.
        auto readingToken = m_registry.read(secureStoreProvider).sessionToken();
        const bool withSession = (co_await readingToken).has_value();
        if (!self || !generation) co_return;
        // Set before the request goes out, so a sign-in that happens during the reconcile already
        // sees that another settling is due.
        m_unasked = !withSession;
        auto reconciling =
            m_registry.read(shiftServiceProvider).reconcile(branchId, terminalId, terminalName);
        result = co_await reconciling;
    } catch (...) {
        // Nobody waits for this step: the drawer kept on the till stands.
        failed = true;
    }
    if (!self || !generation) co_return;
    // Lowered before the test below, which would otherwise still see this settling and never start
    // the waiting one.
    --m_settlings;
    // An open, a close or a replacement since the load holds the newer drawer.
    if (!failed && m_changes.isLatest(change)) publish(std::move(result));
    if (m_settleAgain && !isSettling()) {
        m_settleAgain = false;
        if (const std::optional<TerminalInfo> terminal = m_registry.read(terminalProvider).terminal())
            startSettling(*terminal);
    }
    // Also sent when a follow-up has just started, so isSettling() can still be true for a
    // listener.
    emit settled();
}

QCoro::Task<LocalShift> CurrentShift::open(std::int64_t branchId, std::optional<QString> openedBy,
                                           std::int64_t terminalId, QString terminalName,
                                           double openingFloat) {
    QPointer self(this);
    auto opening =
        m_registry.read(shiftServiceProvider)
            .open(branchId, std::move(openedBy), terminalId, std::move(terminalName), openingFloat);
    LocalShift shift = co_await opening;
    // The drawer is open even if this object is gone, so the caller still gets it.
    if (!self) co_return shift;
    publish(shift);
    // A drawer opened past midnight opens the next business day: the till's record says which.
    auto refreshing = m_registry.read(terminalProvider).refresh();
    co_return shift;
}

QCoro::Task<ShiftClose> CurrentShift::close(double countedCash) {
    // As this is a coroutine, the error reaches the caller when the task is awaited.
    if (!m_state) throw ShiftStateError(noDrawerMessage);
    QPointer self(this);
    // Copied because a settling may replace the state during the close.
    const LocalShift shift = *m_state;
    const std::optional<QString> closer = m_registry.read(cashierNameProvider);
    const bool movementLines = m_registry.read(cashMovementSettingsProvider).value().linesOnDeclaration;
    auto closing = m_registry.read(shiftServiceProvider).close(shift, countedCash, closer, movementLines);
    ShiftClose closed = co_await closing;
    // Not reached when the service throws, so a failed close keeps the drawer current.
    if (self) publish(std::nullopt);
    co_return closed;
}

bool shiftsRequiredBy(const CachedMenuBundle *bundle) {
    const nlohmann::ordered_json *settings = shopSettingsOf(bundle);
    if (!settings) return false;
    const auto found = settings->find("shifts.required");
    if (found == settings->end()) return false;
    // True, 1, null and even the text "false" all require a drawer; only the boolean false turns
    // the rule off.
    return !(found->is_boolean() && !found->get<bool>());
}

std::unique_ptr<DerivedValue<bool>> buildCanSell(Registry &registry) {
    TerminalNotifier &terminal = registry.read(terminalProvider);
    DerivedValue<bool> &required = registry.read(shiftsRequiredProvider);
    CurrentShift &current = registry.read(currentShiftProvider);
    // Captures references, so the three sources must outlive the gate.
    auto gate = std::make_unique<DerivedValue<bool>>([&terminal, &required, &current] {
        if (!terminal.terminal()) return true;
        return !(required.value() && !current.state());
    });
    // Each input the gate reads needs its own follow, or a change in it would leave the answer
    // stale. With a drawer required, opening one turns the gate true and closing it turns it
    // false.
    gate->follow(&terminal, &TerminalNotifier::stateChanged);
    gate->follow(&required, &DerivedValueBase::changed);
    gate->follow(&current, &CurrentShift::stateChanged);
    return gate;
}
