#include "data/db/cache_tables.h"

BundleSnapshotsCompanion BundleSnapshotsCompanion::insert(QString version, StoredDateTime generatedAt,
                                                          StoredDateTime fetchedAt, SqlBlob payload) {
    return insertForm<BundleSnapshotsTable>(std::move(version), generatedAt, fetchedAt, std::move(payload));
}

// zlib's quickest level: a large menu's text packs in a tenth of a second, about ten to one; the
// higher levels take twice as long and more for a fifth less.
SqlBlob packBundleText(const QByteArray &text) { return SqlBlob{qCompress(text, 1)}; }

QByteArray unpackBundleText(const SqlBlob &packed) { return qUncompress(packed.bytes); }

ServerReadsCompanion ServerReadsCompanion::insert(QString key, QString payload, StoredDateTime fetchedAt) {
    return insertForm<ServerReadsTable>(std::move(key), std::move(payload), fetchedAt);
}

BoardSnapshotsCompanion BoardSnapshotsCompanion::insert(QString payload, StoredDateTime fetchedAt) {
    return insertForm<BoardSnapshotsTable>(std::move(payload), fetchedAt);
}
