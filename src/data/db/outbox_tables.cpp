#include "data/db/outbox_tables.h"

OutboxOrdersCompanion OutboxOrdersCompanion::insert(QString clientUuid, std::int64_t branchId,
                                                    StoredDateTime rungAt, QString payload,
                                                    QString quotedTotals, QString localRef,
                                                    StoredDateTime createdAt) {
    OutboxOrdersCompanion c;
    c.clientUuid = std::move(clientUuid);
    c.branchId = branchId;
    c.rungAt = rungAt;
    c.payload = std::move(payload);
    c.quotedTotals = std::move(quotedTotals);
    c.localRef = std::move(localRef);
    c.createdAt = createdAt;
    return c;
}

LocalHoldsCompanion LocalHoldsCompanion::insert(QString clientUuid, std::int64_t branchId, QString orderType,
                                                StoredDateTime heldAt, QString payload, QString quotedTotals,
                                                QString localRef, StoredDateTime createdAt) {
    LocalHoldsCompanion c;
    c.clientUuid = std::move(clientUuid);
    c.branchId = branchId;
    c.orderType = std::move(orderType);
    c.heldAt = heldAt;
    c.payload = std::move(payload);
    c.quotedTotals = std::move(quotedTotals);
    c.localRef = std::move(localRef);
    c.createdAt = createdAt;
    return c;
}

ServerHoldsCompanion ServerHoldsCompanion::insert(std::int64_t branchId, QString payload,
                                                  StoredDateTime seenAt) {
    ServerHoldsCompanion c;
    c.branchId = branchId;
    c.payload = std::move(payload);
    c.seenAt = seenAt;
    return c;
}

PendingRoundsCompanion PendingRoundsCompanion::insert(std::int64_t branchId, QString payload,
                                                      StoredDateTime createdAt) {
    PendingRoundsCompanion c;
    c.branchId = branchId;
    c.payload = std::move(payload);
    c.pushError = std::nullopt;
    c.createdAt = createdAt;
    return c;
}
