#pragma once

// The latest copies of service answers, kept so the till can go on when the service cannot be
// reached: the menu bundle of each branch (bundle_snapshots), answers of read-only calls under a
// key (server_reads) and the dispatch board of each branch (board_snapshots). server_reads also
// keeps the highest local reference serial given each day, under "local_ref:<yyMMdd>".

#include "data/db/table_description.h"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>

struct BundleSnapshotsTable;
struct ServerReadsTable;
struct BoardSnapshotsTable;

// ---- bundle_snapshots ---------------------------------------------------------------------------

struct BundleSnapshot {
    using Table = BundleSnapshotsTable;
    std::int64_t branchId = 0;
    QString version{};
    StoredDateTime generatedAt = UtcTime();
    std::int64_t maxAgeHours = 0;
    StoredDateTime fetchedAt = UtcTime();
    // The bundle's JSON text as it came, packed (`packBundleText`): tens of megabytes for a large
    // shop, which take seconds to write through the cipher and shrink about tenfold.
    SqlBlob payload{};
    bool operator==(const BundleSnapshot &) const = default;
};

struct BundleSnapshotsCompanion {
    using Table = BundleSnapshotsTable;
    Value<std::int64_t> branchId{};
    Value<QString> version{};
    Value<StoredDateTime> generatedAt{};
    Value<std::int64_t> maxAgeHours{};
    Value<StoredDateTime> fetchedAt{};
    Value<SqlBlob> payload{};
    bool operator==(const BundleSnapshotsCompanion &) const = default;

    static BundleSnapshotsCompanion insert(QString version, StoredDateTime generatedAt,
                                           StoredDateTime fetchedAt, SqlBlob payload);
};

struct BundleSnapshotsTable {
    using Record = BundleSnapshot;
    using Companion = BundleSnapshotsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "bundle_snapshots";
    static constexpr const char *recordName = "BundleSnapshot";
    static constexpr std::array primaryKey{"branch_id"};
    static constexpr auto columns = std::tuple{
        column("branch_id", &R::branchId, &C::branchId),
        column("version", &R::version, &C::version),
        column("generated_at", &R::generatedAt, &C::generatedAt),
        column("max_age_hours", &R::maxAgeHours, &C::maxAgeHours, withDefault("24")),
        // Last: the columns before it are read without reading the bundle (SQLite reads a row's
        // columns in order, through every one before the one asked for).
        column("fetched_at", &R::fetchedAt, &C::fetchedAt),
        column("payload", &R::payload, &C::payload),
    };
};

// The longest bundle text a kept copy may unpack to. A menu of 100,000 products is some hundred
// megabytes of text, and reading one takes several times its size; nothing longer could be sold from.
inline constexpr qsizetype maxBundleTextBytes = qsizetype(1) << 30;

// The bundle's text packed for its column (zlib behind four bytes that give the text's length), and
// back. A copy that does not unpack whole reads as no text: one cut or garbled, or whose text is not
// the length its first four bytes claim, or longer than `bound`. The claim is checked, never
// trusted: the text grows only as far as the copy really inflates.
SqlBlob packBundleText(const QByteArray &text);
QByteArray unpackBundleText(const SqlBlob &packed, qsizetype bound = maxBundleTextBytes);

// ---- server_reads -------------------------------------------------------------------------------

struct ServerRead {
    using Table = ServerReadsTable;
    QString key{};
    std::int64_t companyId = 0;
    QString payload{};
    StoredDateTime fetchedAt = UtcTime();
    bool operator==(const ServerRead &) const = default;
};

struct ServerReadsCompanion {
    using Table = ServerReadsTable;
    Value<QString> key{};
    Value<std::int64_t> companyId{};
    Value<QString> payload{};
    Value<StoredDateTime> fetchedAt{};
    Value<std::int64_t> rowid{};
    bool operator==(const ServerReadsCompanion &) const = default;

    static ServerReadsCompanion insert(QString key, QString payload, StoredDateTime fetchedAt);
};

struct ServerReadsTable {
    using Record = ServerRead;
    using Companion = ServerReadsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "server_reads";
    static constexpr const char *recordName = "ServerRead";
    static constexpr std::array primaryKey{"key", "company_id"};
    static constexpr auto columns = std::tuple{
        column("key", &R::key, &C::key),
        column("company_id", &R::companyId, &C::companyId, withDefault("0")),
        column("payload", &R::payload, &C::payload),
        column("fetched_at", &R::fetchedAt, &C::fetchedAt),
    };
};

// ---- board_snapshots ----------------------------------------------------------------------------

struct BoardSnapshot {
    using Table = BoardSnapshotsTable;
    std::int64_t branchId = 0;
    std::optional<std::int64_t> companyId{};
    QString payload{};
    std::optional<QString> businessDate{};
    StoredDateTime fetchedAt = UtcTime();
    bool operator==(const BoardSnapshot &) const = default;
};

struct BoardSnapshotsCompanion {
    using Table = BoardSnapshotsTable;
    Value<std::int64_t> branchId{};
    Value<std::int64_t> companyId{};
    Value<QString> payload{};
    Value<QString> businessDate{};
    Value<StoredDateTime> fetchedAt{};
    bool operator==(const BoardSnapshotsCompanion &) const = default;

    static BoardSnapshotsCompanion insert(QString payload, StoredDateTime fetchedAt);
};

struct BoardSnapshotsTable {
    using Record = BoardSnapshot;
    using Companion = BoardSnapshotsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "board_snapshots";
    static constexpr const char *recordName = "BoardSnapshot";
    static constexpr std::array primaryKey{"branch_id"};
    static constexpr auto columns = std::tuple{
        column("branch_id", &R::branchId, &C::branchId),
        column("company_id", &R::companyId, &C::companyId),
        column("payload", &R::payload, &C::payload),
        column("business_date", &R::businessDate, &C::businessDate),
        column("fetched_at", &R::fetchedAt, &C::fetchedAt),
    };
};
