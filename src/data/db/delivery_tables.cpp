/*
 * Each insert() takes the values a new row cannot go without and moves its text on; the
 * auto-increment id and the columns that are optional in the record are left for the caller to set
 * on the result.
 */
#include "data/db/delivery_tables.h"

DispatchEventsCompanion DispatchEventsCompanion::insert(std::int64_t branchId, QString action,
                                                        StoredDateTime occurredAt, StoredDateTime createdAt) {
    return insertForm<DispatchEventsTable>(branchId, std::move(action), occurredAt, createdAt);
}

RiderStepsCompanion RiderStepsCompanion::insert(QString action, StoredDateTime occurredAt,
                                                StoredDateTime createdAt) {
    return insertForm<RiderStepsTable>(std::move(action), occurredAt, createdAt);
}

RiderPingsCompanion RiderPingsCompanion::insert(StoredDateTime recordedAt, double lat, double lng) {
    return insertForm<RiderPingsTable>(recordedAt, lat, lng);
}
