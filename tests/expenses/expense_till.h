#pragma once

// A till for the expense tests: paired as "Front till" (7) at branch 3 with the business day
// 2024-03-07, signed in as a manager unless told otherwise, and shop settings the test chooses.

#include "core/link_monitor.h"
#include "features/auth/session.h"
#include "features/shifts/current_shift.h"
#include "support/fake_service_till.h"

#include <QTest>

// How long a step may take, before the suite's patience (support/patience.h).
constexpr int kExpenseStepTimeout = 60'000;

struct ExpenseTill : FakeServiceTill {
    static inline const nlohmann::ordered_json pairedTill = {{"id", 7},
                                                             {"name", "Front till"},
                                                             {"branch_id", 3},
                                                             {"branch", "Westlands"},
                                                             {"business_date", "2024-03-07"}};

    explicit ExpenseTill(std::optional<nlohmann::ordered_json> terminal = pairedTill) {
        pair(terminal);
        signIn(QStringLiteral("branch_manager"));
    }

    void signIn(const QString &role) {
        Session session;
        session.userName = QStringLiteral("Ayesha");
        session.role = role;
        registry->set(sessionProvider, std::optional(session));
    }

    // The menu bundle the service hands out, with these settings and expense heads, loaded.
    void loadBundle(const nlohmann::ordered_json &settings,
                    const nlohmann::ordered_json &heads = nlohmann::ordered_json::array()) {
        nlohmann::ordered_json data = {{"version", "v1"},
                                       {"generated_at", toIsoUtcText(clock->now()).toStdString()},
                                       {"settings", settings},
                                       {"expense_categories", heads}};
        service.on("GET", QStringLiteral("pos/offline-bundle")).reply(200, {{"data", data}});
        BundleHolder &holder = registry->read(bundleProvider);
        if (holder.status() != LoadStatus::loading) holder.refresh();
        if (!QTest::qWaitFor([&] { return holder.value() && holder.value()->data == data; }, patient(60'000)))
            qFatal("the bundle did not load");
    }

    // A drawer of this till kept in the database; `open` makes it the till's current one.
    LocalShift keepDrawer(const QString &uuid, std::optional<std::int64_t> serverId, bool open,
                          int minutesAgo = 60) {
        auto row = LocalShiftsCompanion::insert(uuid, 3, 7, clock->now() - std::chrono::minutes(minutesAgo));
        row.terminalName = QStringLiteral("Front till");
        row.openedBy = QStringLiteral("Ayesha");
        row.serverId = serverId;
        row.openSynced = serverId.has_value();
        if (!open) {
            row.status = QStringLiteral("closed");
            // Eight hours after it opened.
            row.closedAt = StoredDateTime(clock->now() - std::chrono::minutes(minutesAgo - 480));
        }
        awaitTask(store().saveShift(row));
        LocalShift shift = *awaitTask(store().shiftFor(uuid));
        if (open) registry->read(currentShiftProvider).replace(shift);
        return shift;
    }

    void goOffline() { registry->read(linkProvider).saw(false); }
};
