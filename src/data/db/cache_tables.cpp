#include "data/db/cache_tables.h"

BundleSnapshotsCompanion BundleSnapshotsCompanion::insert(QString version, StoredDateTime generatedAt,
                                                          QByteArray payload, StoredDateTime fetchedAt) {
    return insertForm<BundleSnapshotsTable>(std::move(version), generatedAt, std::move(payload), fetchedAt);
}

ServerReadsCompanion ServerReadsCompanion::insert(QString key, QString payload, StoredDateTime fetchedAt) {
    return insertForm<ServerReadsTable>(std::move(key), std::move(payload), fetchedAt);
}

BoardSnapshotsCompanion BoardSnapshotsCompanion::insert(QString payload, StoredDateTime fetchedAt) {
    return insertForm<BoardSnapshotsTable>(std::move(payload), fetchedAt);
}
