#include "data/db/delivery_tables.h"

DispatchEventsCompanion DispatchEventsCompanion::insert(std::int64_t branchId, QString action,
                                                        StoredDateTime occurredAt, StoredDateTime createdAt) {
    DispatchEventsCompanion c;
    c.branchId = branchId;
    c.action = std::move(action);
    c.occurredAt = occurredAt;
    c.createdAt = createdAt;
    return c;
}

RiderStepsCompanion RiderStepsCompanion::insert(QString action, StoredDateTime occurredAt,
                                                StoredDateTime createdAt) {
    RiderStepsCompanion c;
    c.action = std::move(action);
    c.occurredAt = occurredAt;
    c.createdAt = createdAt;
    return c;
}

RiderPingsCompanion RiderPingsCompanion::insert(StoredDateTime recordedAt, double lat, double lng) {
    RiderPingsCompanion c;
    c.recordedAt = recordedAt;
    c.lat = lat;
    c.lng = lng;
    return c;
}
