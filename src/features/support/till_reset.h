#pragma once

// The till reset: a till handed to another branch, or gone wrong, is wiped back to new and paired
// again. It is refused while the till holds anything the service has not got, since the wipe
// deletes the only copy. A manager's or owner's PIN authorises it: the service checks the PIN and
// switches the old terminal off. Only when the service cannot be reached (no connection, its own
// failure, a refused session, or a till it no longer knows) does a manager remembered on this till
// approve it here, and the old terminal then stays listed on the service; any other refusal of
// the service is shown in the PIN dialog like a refused PIN.

#include "core/registry.h"
#include "core/secret_backend.h"
#include "data/db/till_holding.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>

class ApprovalService;
class OfflineStore;
class TavriloApi;
class TerminalNotifier;

struct TillResetApproval {
    QString approverName;
    // The service confirmed the reset; false when the till approved it itself.
    bool confirmed = false;
    bool operator==(const TillResetApproval &) const = default;
};

class TillReset {
public:
    static inline const QString holdingMessage =
        QStringLiteral("This till is still holding things the server has not got. Send them first — a reset "
                       "deletes the only copy.");

    // Why the reset is refused while `held` is not empty: `holdingMessage`, unless all it holds is
    // the drawer still open, which the service may well have: that is said as it is.
    static QString refusalFor(const TillHolding &held);

    // All four must outlive the object.
    TillReset(TavriloApi &api, OfflineStore &store, ApprovalService &approvals, TerminalNotifier &terminal);

    QCoro::Task<TillHolding> holding();
    // Counts again (still holding: ApprovalRefused with `refusalFor`), then asks the service
    // with the PIN, or the till when the service cannot be reached. A refusal of the service is
    // thrown as its ApiFailure, one of the till as ApprovalRefused; an answer whose "approver" is
    // not an object throws std::runtime_error.
    QCoro::Task<TillResetApproval> authorise(QString pin);

private:
    TavriloApi &m_api;
    OfflineStore &m_store;
    ApprovalService &m_approvals;
    TerminalNotifier &m_terminal;
};

std::unique_ptr<TillReset> buildTillReset(Registry &registry);
inline const Provider<TillReset> tillResetProvider{"tillReset", buildTillReset};

// Where the wipe finds the device's data once every service has gone: a fresh backend over the
// device's secrets, and the folder of the database ("" for the application data folder).
struct DeviceWipeGround {
    std::function<std::unique_ptr<SecretBackend>()> secrets = [] { return makePlatformSecretBackend(); };
    QString databaseFolder{};
};

inline const Provider<DeviceWipeGround> deviceWipeGroundProvider{
    "deviceWipeGround", [](Registry &) { return std::make_unique<DeviceWipeGround>(); }};

// Run while nothing holds the database: deletes the database files (false, and nothing else
// touched, when they do not go), clears the image cache, then deletes every secure key. True
// when the device was wiped.
QCoro::Task<bool> wipeThisDevice(DeviceWipeGround ground);

// The sentences the reset screen shows after a wipe.
namespace reset_messages {
inline const QString confirmed = QStringLiteral(
    "This till is new again, and the old one has been switched off. Pair it with the branch code.");
inline const QString approvedHere = QStringLiteral(
    "This till is new again. It had no connection, so the old till is still listed: ask the owner "
    "to switch it off in Admin > Terminals.");
} // namespace reset_messages
