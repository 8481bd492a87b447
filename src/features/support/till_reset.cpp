/*
 * Resets a till in two stages: `authorise` gets the approval while the services still run, and
 * `wipeThisDevice` deletes the data afterwards, needing only a folder and a way to make a secret
 * backend. `authorise` counts what the till holds, puts the PIN to the service and turns to the
 * till's own approval for four kinds of failure. Its `confirmed` flag carries which of the two
 * approved. It starts no wipe itself, so the caller has to run that next.
 */
#include "features/support/till_reset.h"

#include "core/image_store.h"
#include "core/json_values.h"
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "data/db/tavrilo_database.h"
#include "domain/terminal_notifier.h"
#include "features/auth/approvals.h"

#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {
// The service could not judge the PIN: the till may approve instead.
bool serviceUnreachable(ApiFailureKind kind) {
    return kind == ApiFailureKind::offline || kind == ApiFailureKind::server ||
           kind == ApiFailureKind::unauthenticated || kind == ApiFailureKind::unpaired;
}
} // namespace

TillReset::TillReset(TavriloApi &api, OfflineStore &store, ApprovalService &approvals,
                     TerminalNotifier &terminal)
    : m_api(api), m_store(store), m_approvals(approvals), m_terminal(terminal) {}

// Zeroing the drawers in a copy lets `isEmpty` tell whether anything else is held. Two open
// drawers and nothing more give the "2 drawers open" sentence; two drawers and anything else give
// `holdingMessage`, as does a count of no drawers.
QString TillReset::refusalFor(const TillHolding &held) {
    TillHolding besidesDrawers = held;
    besidesDrawers.openDrawers = 0;
    if (held.openDrawers == 0 || !besidesDrawers.isEmpty()) return holdingMessage;
    if (held.openDrawers == 1)
        return QStringLiteral(
            "This till's drawer is still open. Close it first, so that its count reaches the "
            "server before the reset.");
    return QStringLiteral("This till still has %1 drawers open. Close them first, so that their counts reach "
                          "the server before the reset.")
        .arg(held.openDrawers);
}

QCoro::Task<TillHolding> TillReset::holding() { return m_store.holdingForReset(); }

QCoro::Task<TillResetApproval> TillReset::authorise(QString pin) {
    // Counted before the PIN is posted, so a till that still holds something is refused while the
    // service has not yet been asked to switch the terminal off.
    auto counting = holding();
    const TillHolding held = co_await counting;
    if (!held.isEmpty()) throw ApprovalRefused(refusalFor(held));

    Json answer;
    // `co_await` is not allowed inside a catch handler, so the handler only sets this flag and the
    // till's approval is awaited after the block.
    bool askTill = false;
    try {
        auto posting = m_api.postObject(QStringLiteral("terminals/reset"), Json{{"pin", pin.toStdString()}});
        answer = co_await posting;
    } catch (const ApiFailure &failure) {
        if (!serviceUnreachable(failure.kind)) throw;
        askTill = true;
    }
    if (askTill) {
        // Without a terminal the approval is asked for branch 0.
        const std::int64_t branch = m_terminal.terminal() ? m_terminal.terminal()->branchId : 0;
        auto approving = m_approvals.approveOnThisTill(pin, branch);
        const Approval approval = co_await approving;
        co_return TillResetApproval{approval.approverName, false};
    }

    const Json &approver = json_values::at(answer, "approver");
    // A null approver gets through, and a null name is then given as "Manager"; any other value
    // that is not an object throws, although the service has already answered the reset by then.
    if (!approver.is_null() && !approver.is_object())
        throw std::runtime_error("the reset answer's approver is not an object");
    const Json &name = json_values::at(approver, "name");
    co_return TillResetApproval{name.is_null() ? QStringLiteral("Manager") : json_values::textForm(name),
                                true};
}

std::unique_ptr<TillReset> buildTillReset(Registry &registry) {
    return std::make_unique<TillReset>(registry.read(apiProvider), registry.read(offlineStoreProvider),
                                       registry.read(approvalServiceProvider),
                                       registry.read(terminalProvider));
}

// `ground` is taken by value so that the coroutine keeps its own copy across the waits.
QCoro::Task<bool> wipeThisDevice(DeviceWipeGround ground) {
    auto deleting = TavriloDatabase::deleteDeviceDatabase({.folder = ground.databaseFolder});
    const bool databaseGone = co_await deleting;
    if (!databaseGone) co_return false;
    // Without an image store there is no cache to clear here, and the wipe goes on.
    if (ImageStore *images = ImageStore::instance()) {
        auto clearing = images->clear();
        co_await clearing;
    }
    // Declared before `store`, which is built on it, so that it is destroyed after it.
    const std::unique_ptr<SecretBackend> backend = ground.secrets();
    SecureStore store(*backend);
    auto wiping = store.wipe();
    co_await wiping;
    co_return true;
}
