#include "data/db/cache_tables.h"

BundleSnapshotsCompanion BundleSnapshotsCompanion::insert(QString version, StoredDateTime generatedAt,
                                                          QString payload, StoredDateTime fetchedAt) {
    BundleSnapshotsCompanion c;
    c.version = std::move(version);
    c.generatedAt = generatedAt;
    c.payload = std::move(payload);
    c.fetchedAt = fetchedAt;
    return c;
}

ServerReadsCompanion ServerReadsCompanion::insert(QString key, QString payload, StoredDateTime fetchedAt) {
    ServerReadsCompanion c;
    c.key = std::move(key);
    c.payload = std::move(payload);
    c.fetchedAt = fetchedAt;
    return c;
}

BoardSnapshotsCompanion BoardSnapshotsCompanion::insert(QString payload, StoredDateTime fetchedAt) {
    BoardSnapshotsCompanion c;
    c.payload = std::move(payload);
    c.fetchedAt = fetchedAt;
    return c;
}
