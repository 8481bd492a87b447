#pragma once

// Which drawer is open on this till now. `CurrentShift` holds it (or none) and loads, opens and
// closes it through the drawer service; two flags follow from it and from the shop's settings:
// whether a drawer must be open before selling, and the selling gate the boot screen reads after
// sign-in.

#include "core/derived_value.h"
#include "core/failure_sentence.h"
#include "core/latest_answer.h"
#include "core/registry.h"
#include "data/db/drawer_tables.h"
#include "domain/bundle_rule.h"
#include "domain/terminal_info.h"
#include "features/shifts/shift_service.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

// An operation that needs a drawer found none; the message is for the cashier.
class ShiftStateError : public TillFailure {
public:
    using TillFailure::TillFailure;
};

class CurrentShift : public QObject {
    Q_OBJECT
public:
    static inline const QString noDrawerMessage = QStringLiteral("There is no drawer open on this till.");

    // Reads the drawer service, the terminal, the cashier's name and the cash movement settings of
    // `registry` when an operation needs them.
    explicit CurrentShift(Registry &registry, QObject *parent = nullptr);

    const std::optional<LocalShift> &state() const { return m_state; }

    // The state becomes the drawer kept open on this till (none without a terminal); then, started
    // and not awaited, the drawer is settled with the service and the state follows its result,
    // unless an open, a close or another replacement came first.
    QCoro::Task<> load();
    // Opens (or finds) the drawer through the drawer service; the state becomes it. A failure
    // leaves the state as it was.
    QCoro::Task<LocalShift> open(std::int64_t branchId, std::optional<QString> openedBy,
                                 std::int64_t terminalId, QString terminalName, double openingFloat);
    // Closes the current drawer with the cashier's name as closer; the state becomes none. Throws
    // ShiftStateError without a drawer, sending nothing.
    QCoro::Task<ShiftClose> close(double countedCash);
    // A drawer the drawer service answered elsewhere (carrying on with a found drawer, a changed
    // opening float) becomes the state.
    void replace(std::optional<LocalShift> shift);

    // After a sign-in. A settling that went out while nobody was signed in could not ask the
    // service (it refuses a till without a session), so the drawer kept on the till was taken
    // unchecked: settle once more, started and not awaited, as `load` does. True when a settling is
    // under way for it (it waits for one still out).
    bool settleAgainIfUnasked();
    // A settling started by `load` or `settleAgainIfUnasked` has not finished yet.
    bool isSettling() const { return m_settlings > 0; }

signals:
    void stateChanged();
    // A settling has finished, whether its drawer was taken or overtaken.
    void settled();

private:
    void startSettling(const TerminalInfo &terminal);
    QCoro::Task<> settle(LatestAnswer::Ticket change, std::int64_t branchId, std::int64_t terminalId,
                         QString terminalName);
    void publish(std::optional<LocalShift> next);

    Registry &m_registry;
    std::optional<LocalShift> m_state;
    // Moves on at every replacement of the state, so a settling that finishes late knows it was
    // overtaken.
    LatestAnswer m_changes;
    int m_settlings = 0;
    // The latest settling went out without a session token.
    bool m_unasked = false;
    // A sign-in asked for a settling while one was out: it starts when that one ends.
    bool m_settleAgain = false;
};

inline const Provider<CurrentShift> currentShiftProvider{
    "currentShift", [](Registry &r) { return std::make_unique<CurrentShift>(r); }};

// A drawer must be open before selling: the bundle's "shifts.required" when present and anything
// but the boolean false; false without it, without settings or without a bundle.
bool shiftsRequiredBy(const CachedMenuBundle *bundle);

inline const Provider<DerivedValue<bool>> shiftsRequiredProvider{
    "shiftsRequired", [](Registry &r) { return followBundle(r, &shiftsRequiredBy); }};

// The selling gate: a till that is not paired may sell; where drawers are required, only with a
// current drawer.
std::unique_ptr<DerivedValue<bool>> buildCanSell(Registry &registry);
inline const Provider<DerivedValue<bool>> canSellProvider{"canSell", buildCanSell};
