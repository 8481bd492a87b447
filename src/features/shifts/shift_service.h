#pragma once

// The till's cash drawers. `ShiftService` is the one writer of drawer rows: every drawer this till
// opens or takes over is a row of the local table first, and its opening and its close go up to
// the service when it can be reached (the service calls a drawer a shift). The same service builds
// a drawer's declaration, the figures of what it should hold and what was counted, from the sales
// and cash movements the till holds, or asks the service for its own figures.

#include "core/completion.h"
#include "core/device_clock.h"
#include "core/registry.h"
#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"
#include "data/db/drawer_tables.h"
#include "data/db/offline_store.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// What closing a drawer gives.
struct ShiftClose {
    // The row as stored after the close and its attempt to reach the service.
    LocalShift shift;
    // The service's totals when the close reached it and it sent them, else the till's own
    // declaration with "closed_by" when a closer was named.
    nlohmann::ordered_json declaration = nlohmann::ordered_json::object();
};

class ShiftService {
public:
    using Json = nlohmann::ordered_json;

    // All three must outlive the service. Time stamps come from `clock`, in UTC.
    ShiftService(TavriloApi &api, OfflineStore &store, const DeviceClock &clock);
    ShiftService(const ShiftService &) = delete;
    ShiftService &operator=(const ShiftService &) = delete;

    // ---- drawers ---------------------------------------------------------------------------------

    // The terminal's open drawer as the till keeps it; asks nothing of the service.
    QCoro::Task<std::optional<LocalShift>> current(std::int64_t terminalId);
    // The terminal's open drawer: the one the till has (the float is then ignored), else the one
    // the service has, else a new one, whose opening is sent in its turn (after what is held of
    // the terminal's older drawers) when the service answers. Service failures never fail it.
    QCoro::Task<LocalShift> open(std::int64_t branchId, std::optional<QString> openedBy,
                                 std::int64_t terminalId, QString terminalName, double openingFloat);
    // Sends what is waiting, then matches the till's open drawer with the service's: the same
    // drawer keeps its row (taking the service's float), another one is taken over under a new
    // client uuid, and none on the service closes the till's drawer without sending a close.
    // A drawer whose opening never reached the service stays open and its opening goes up. Without
    // an answer from the service, the till's drawer (or none) unchanged. A "shift" in the answer
    // that is neither an object nor null throws. One reconcile runs per terminal at a time: a call
    // made while one runs waits for it and answers its outcome.
    QCoro::Task<std::optional<LocalShift>> reconcile(std::int64_t branchId, std::int64_t terminalId,
                                                     QString terminalName);
    // True when nothing is left to send for the drawer's opening; false when the service refused
    // it or could not be reached (the row then stays as it was).
    QCoro::Task<bool> pushOpen(QString clientUuid);
    // Sends the drawer's opening in its turn: first what is held of the terminal's older drawers,
    // their openings and closes oldest first, then its own opening. Stops at the first that does
    // not go; true when the drawer's opening is on the service.
    QCoro::Task<bool> pushOpenInTurn(QString clientUuid);
    // Sends the drawer's close in its turn: first what is held of the terminal's older drawers,
    // then its own opening when still missing, then its close. True when nothing is left to send.
    QCoro::Task<bool> pushCloseInTurn(QString clientUuid);
    // The service's id of the drawer; none while its opening is not on the service or the service
    // gave it no id. Asks nothing of the service.
    QCoro::Task<std::optional<std::int64_t>> openedId(QString clientUuid);
    // The same for the close; the opening goes first when it is still missing. The close names its
    // drawer and goes only while the service has that drawer open; once the service has it no
    // longer open (closed by a close whose answer was lost, or elsewhere) nothing is left to send.
    QCoro::Task<bool> pushClose(QString clientUuid);
    // Sends the terminal's waiting openings and closes, oldest drawer first, up to the first that
    // does not go; how many went.
    QCoro::Task<int> pushAll(std::int64_t terminalId);
    // Closes the drawer on the till with the counted cash, then tries to send the close in its
    // turn. The declaration is built from the row as it was before the close.
    QCoro::Task<ShiftClose> close(LocalShift shift, double countedCash, std::optional<QString> closedBy,
                                  bool movementLines);

    // ---- declarations ----------------------------------------------------------------------------

    // The till's own figures of the drawer, from the sales, cash movements, cash refunds, expenses
    // and supplier payments it holds. Without
    // `countedCash` the drawer's stored count is used (none for an open drawer).
    QCoro::Task<Json> declarationFor(LocalShift shift, std::optional<double> countedCash = std::nullopt,
                                     bool movementLines = true);
    // The service's figures of a drawer it knows, else the till's own.
    QCoro::Task<Json> liveDeclarationFor(LocalShift shift, bool movementLines = true);
    // The same figures, and whose they are: the till's own hold the drawer's sales that have not
    // gone up yet, the service's do not.
    struct LiveDeclaration {
        Json figures;
        bool tillsOwn = false;
    };
    QCoro::Task<LiveDeclaration> liveDeclaration(LocalShift shift, bool movementLines = true);
    // How many of the drawer's sales held on the till the service does not have yet.
    QCoro::Task<int> pendingFor(LocalShift shift);
    // A supplier paid out of the drawer, so that the till's own figures count the cash that left;
    // the payment's key keeps one sent twice from counting twice.
    QCoro::Task<> keepSupplierCash(QString drawerUuid, QString paymentKey, double amount);

    // ---- opening float ---------------------------------------------------------------------------

    static inline const QString floatNotOnServiceMessage =
        QStringLiteral("This drawer has not reached the server yet. Change its opening amount once it has.");

    static inline const QString floatChangeUnknownMessage =
        QStringLiteral("The service did not answer, so this till cannot tell whether the opening amount "
                       "changed. Save it again: it is set to the same amount, so it cannot change twice.");
    static inline const QString floatNotChangedMessage =
        QStringLiteral("The opening amount did not change: the service still holds the drawer's earlier "
                       "amount. Save it again.");

    // Corrects the drawer's opening float on the service, then on the till; answers the row as
    // stored. Only on the service: a drawer it does not know yet fails (offline) sending nothing,
    // and a refusal reaches the caller with the row unchanged. A refusal naming "approval_token"
    // asks for a manager, whose token goes with the next call. An answer lost, or not the
    // service's with the drawer, is read back: the change counts when the till's current drawer on
    // the service shows the new amount; it fails (server) with `floatNotChangedMessage` when that
    // drawer shows the amount it had before, and with `floatChangeUnknownMessage` otherwise.
    QCoro::Task<LocalShift> changeOpeningFloat(LocalShift shift, std::optional<QString> approvalToken,
                                               QString reason, double openingFloat);

private:
    using Reconciling = Completion<std::optional<LocalShift>>;
    struct InTurn {
        int went = 0;
        // Nothing was left behind.
        bool all = true;
    };
    // How an opening went: on the service, not heard (no link, the service in trouble), or refused.
    enum class Opening { went, unheard, refused };
    struct Sent {
        // The answer's "data" (null when it has none); none when the write failed.
        std::optional<Json> data{};
        std::optional<ApiFailureKind> failed{};
    };
    // The terminal's waiting openings and closes in order, those of the drawers before `upTo` when
    // it is named; stops at the first that does not go.
    QCoro::Task<InTurn> pushInTurn(std::int64_t terminalId, std::optional<QString> upTo);
    QCoro::Task<Opening> sendOpening(QString clientUuid);
    // Sends the drawer's opening; when the service refuses it for a younger drawer of `waiting`
    // (the terminal's drawers still to send, oldest first) that is open there and counted here,
    // that one's close goes first and the opening after it.
    QCoro::Task<bool> openMakingWay(LocalShift drawer, std::vector<LocalShift> waiting);
    // Runs one reconcile for the terminal and hands its outcome to all who wait for it.
    QCoro::Task<> settleReconcile(Reconciling done, std::int64_t branchId, std::int64_t terminalId,
                                  QString terminalName);
    QCoro::Task<std::optional<LocalShift>> reconcileNow(std::int64_t branchId, std::int64_t terminalId,
                                                        QString terminalName);
    QCoro::Task<Sent> send(QString path, Json body);
    // Stores a new open drawer whose close has not been sent, and answers it as stored.
    QCoro::Task<LocalShift> insertOpen(LocalShiftsCompanion row);
    // The row of a drawer this service has just written.
    QCoro::Task<LocalShift> storedRow(QString clientUuid);
    QCoro::Task<> abandon(QString clientUuid);
    // The service's answer about this till's current drawer; none when it could not be asked.
    QCoro::Task<std::optional<Json>> currentOnService();
    // Whether the service's current drawer is this one; none when it could not be asked.
    QCoro::Task<std::optional<bool>> openOnService(LocalShift drawer);
    QCoro::Task<> closeNeedsNoSending(QString clientUuid);

    TavriloApi &m_api;
    OfflineStore &m_store;
    const DeviceClock &m_clock;
    // The reconcile under way for each terminal; later callers wait for it.
    std::map<std::int64_t, Reconciling> m_reconciling;
    ServiceLifetime m_lifetime{"the drawer service"};
};

inline const Provider<ShiftService> shiftServiceProvider{
    "shiftService", [](Registry &r) {
        return std::make_unique<ShiftService>(r.read(apiProvider), r.read(offlineStoreProvider),
                                              r.read(deviceClockProvider));
    }};
