#pragma once

// A till's outbox on the fake service: a real offline store over a fresh database, the service
// client pointed at the fake and the sync service over both. Rows go in through the store; the
// fake's log tells what went up.

#include "core/tavrilo_api.h"
#include "features/outbox/sync_service.h"
#include "support/fake_service.h"
#include "support/offline_store_ground.h"
#include "support/patience.h"
#include "support/refused_address.h"

#include <QString>

#include <QMetaType>

#include <cstdint>
#include <optional>

// Compared and used as a data column: declared before any test that reads this ground can.
Q_DECLARE_METATYPE(SyncReport)

// One sale as a test stores it: a takeaway quoted at 10, rung at the ground's start.
struct GroundSale {
    Json payload = Json{{"type", "takeaway"}};
    double quoted = 10;
    std::optional<QString> settlesHold{};
    std::optional<std::int64_t> settlesOrder{};
    int minute = 0;
};

struct SyncGround {
    OfflineStoreGround g;
    FakeService service;
    TavriloApi api{g.secure};
    SyncService sync{api, g.store, g.clock};

    SyncGround() {
        if (!api.setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
    }

    // Stores one sale through the store and answers its row id.
    std::int64_t sale(const QString &uuid) { return sale(uuid, GroundSale{}); }
    std::int64_t sale(const QString &uuid, GroundSale s) {
        awaitTask(g.store.holdSale(3, uuid, QStringLiteral("FT-231114-") + uuid, s.payload,
                                   Json{{"total", s.quoted}}, g.at(s.minute), s.settlesHold, s.settlesOrder));
        return row(uuid).id;
    }
    OutboxOrder row(const QString &uuid) {
        auto rows =
            awaitTask(g.db.select<OutboxOrdersTable>({.where = equals(&OutboxOrder::clientUuid, uuid)}));
        if (rows.empty()) qFatal("no outbox row %s", qPrintable(uuid));
        return rows.front();
    }
    // No service answers at the address any more (the connection is refused), or again the fake.
    void linkDown() { api.setBaseUrl(refusedServiceUrl()); }
    void linkUp() { api.setBaseUrl(service.baseUrl()); }

    SyncReport run(std::optional<QString> parkedInCart = std::nullopt) {
        return awaitTask(sync.run(std::move(parkedInCart)));
    }
    // Every POST "orders" makes a new order (ids 1000, 1001, ...) priced at 10, as sales are by
    // default.
    void acceptOrders() {
        service.on("POST", "orders").handle([next = 1000](const ReceivedRequest &) mutable {
            const int id = next++;
            return FakeReply::json(
                201, {{"data", {{"id", id}, {"order_no", "A-" + std::to_string(id)}, {"total", 10}}}});
        });
    }
};
