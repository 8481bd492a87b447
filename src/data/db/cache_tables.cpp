#include "data/db/cache_tables.h"

#include <QScopeGuard>

#include <zlib.h>

#include <algorithm>
#include <limits>

BundleSnapshotsCompanion BundleSnapshotsCompanion::insert(QString version, StoredDateTime generatedAt,
                                                          StoredDateTime fetchedAt, SqlBlob payload) {
    return insertForm<BundleSnapshotsTable>(std::move(version), generatedAt, fetchedAt, std::move(payload));
}

// zlib's quickest level: a large menu's text packs in a tenth of a second, about ten to one; the
// higher levels take twice as long and more for a fifth less.
SqlBlob packBundleText(const QByteArray &text) { return SqlBlob{qCompress(text, 1)}; }

QByteArray unpackBundleText(const SqlBlob &packed, qsizetype bound) {
    // qUncompress reserves whatever the first four bytes claim, before it has inflated a byte: a
    // damaged copy claiming 4 GB asked for 4 GB.
    const QByteArray &bytes = packed.bytes;
    if (bytes.size() < 4) return {};
    const auto *head = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype claimed = qsizetype((quint32(head[0]) << 24) | (quint32(head[1]) << 16) |
                                        (quint32(head[2]) << 8) | quint32(head[3]));
    if (claimed > bound || bytes.size() - 4 > qsizetype(std::numeric_limits<uInt>::max())) return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return {};
    const auto ending = qScopeGuard([&stream] { inflateEnd(&stream); });
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData() + 4));
    stream.avail_in = uInt(bytes.size() - 4);
    QByteArray text;
    for (;;) {
        // Room for what has come so far again (at least a megabyte), never past the claim: one
        // byte more only, to tell a copy that holds more than it claims.
        const qsizetype had = text.size();
        const qsizetype room = std::min(std::max(had, qsizetype(1) << 20), claimed - had + 1);
        text.resize(had + room);
        stream.next_out = reinterpret_cast<Bytef *>(text.data() + had);
        stream.avail_out = uInt(room);
        const int code = inflate(&stream, Z_NO_FLUSH);
        text.resize(had + room - qsizetype(stream.avail_out));
        if (text.size() > claimed) return {};
        if (code == Z_STREAM_END) break;
        // Z_BUF_ERROR here is a copy cut short: the input ran out before the stream's end.
        if (code != Z_OK) return {};
    }
    if (text.size() != claimed || stream.avail_in != 0) return {};
    return text;
}

ServerReadsCompanion ServerReadsCompanion::insert(QString key, QString payload, StoredDateTime fetchedAt) {
    return insertForm<ServerReadsTable>(std::move(key), std::move(payload), fetchedAt);
}

BoardSnapshotsCompanion BoardSnapshotsCompanion::insert(QString payload, StoredDateTime fetchedAt) {
    return insertForm<BoardSnapshotsTable>(std::move(payload), fetchedAt);
}
