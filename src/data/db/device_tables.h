/*
 * Describes two tables, each by a record for a whole row, a companion for the values of a write,
 * and a table struct whose `columns` ties every SQL name to one member of both. The column entries
 * also carry what the members cannot show: which values are hidden in text forms and which SQL
 * default applies when a write leaves a column out. Changing a column means changing all three
 * types together.
 */
#pragma once

// What belongs to the device rather than to a sale: the staff remembered from online sign-ins
// (offline_credentials) and the printers configured on this till (local_printers).

#include "data/db/table_description.h"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>

struct OfflineCredentialsTable;
struct LocalPrintersTable;

// ---- offline_credentials ------------------------------------------------------------------------

// The text forms show both hashes as "<hidden>", so a row never reaches a log or an error in full.
struct OfflineCredential {
    using Table = OfflineCredentialsTable;
    std::int64_t userId = 0;
    QString email{};
    QString name{};
    QString role{};
    // None means that no branch is stored for this person, which a reader must not confuse with a
    // branch numbered 0.
    std::optional<std::int64_t> branchId{};
    QString passwordHash{};
    // Optional, unlike the password hash: a person can be remembered without a PIN hash, so check
    // for one before comparing.
    std::optional<QString> pinHash{};
    StoredDateTime lastOnlineAt = UtcTime();
    bool operator==(const OfflineCredential &) const = default;
};

struct OfflineCredentialsCompanion {
    using Table = OfflineCredentialsTable;
    Value<std::int64_t> userId{};
    Value<QString> email{};
    Value<QString> name{};
    Value<QString> role{};
    Value<std::int64_t> branchId{};
    Value<QString> passwordHash{};
    Value<QString> pinHash{};
    Value<StoredDateTime> lastOnlineAt{};
    bool operator==(const OfflineCredentialsCompanion &) const = default;

    static OfflineCredentialsCompanion insert(QString email, QString name, QString role, QString passwordHash,
                                              StoredDateTime lastOnlineAt);
};

struct OfflineCredentialsTable {
    using Record = OfflineCredential;
    using Companion = OfflineCredentialsCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "offline_credentials";
    static constexpr const char *recordName = "OfflineCredential";
    static constexpr std::array primaryKey{"user_id"};
    // hiddenColumn is what keeps the two hashes out of the text forms. It is set column by column,
    // so a new secret column is shown unless its entry carries the mark too.
    static constexpr auto columns = std::tuple{
        column("user_id", &R::userId, &C::userId),
        column("email", &R::email, &C::email),
        column("name", &R::name, &C::name),
        column("role", &R::role, &C::role),
        column("branch_id", &R::branchId, &C::branchId),
        column("password_hash", &R::passwordHash, &C::passwordHash, hiddenColumn),
        column("pin_hash", &R::pinHash, &C::pinHash, hiddenColumn),
        column("last_online_at", &R::lastOnlineAt, &C::lastOnlineAt),
    };
};

// ---- local_printers -----------------------------------------------------------------------------

struct LocalPrinterRow {
    using Table = LocalPrintersTable;
    // The key is text supplied by the caller through insert(); the database does not number these
    // rows.
    QString id{};
    QString name{};
    QString role{};
    QString transport{};
    // The initial values from here on are not the SQL defaults. A record made in code starts with
    // empty paper, port 0, 0 copies and no cutting, while a row inserted without those columns
    // gets '80mm', 9100, 1 and 1.
    QString paper{};
    std::optional<QString> host{};
    std::int64_t port = 0;
    std::optional<QString> mac{};
    std::optional<QString> queue{};
    std::int64_t copies = 0;
    bool cutPaper = false;
    bool openDrawer = false;
    bool isDefault = false;
    std::optional<std::int64_t> serverPrinterId{};
    bool operator==(const LocalPrinterRow &) const = default;
};

struct LocalPrintersCompanion {
    using Table = LocalPrintersTable;
    Value<QString> id{};
    Value<QString> name{};
    Value<QString> role{};
    Value<QString> transport{};
    Value<QString> paper{};
    Value<QString> host{};
    Value<std::int64_t> port{};
    Value<QString> mac{};
    Value<QString> queue{};
    Value<std::int64_t> copies{};
    Value<bool> cutPaper{};
    Value<bool> openDrawer{};
    Value<bool> isDefault{};
    Value<std::int64_t> serverPrinterId{};
    // Has no member in the record and no entry in `columns`, so code that walks the columns does
    // not meet it. SQLite gives an ordinary table with a text key a separate integer rowid.
    Value<std::int64_t> rowid{};
    bool operator==(const LocalPrintersCompanion &) const = default;

    static LocalPrintersCompanion insert(QString id, QString name, QString role, QString transport);
};

struct LocalPrintersTable {
    using Record = LocalPrinterRow;
    using Companion = LocalPrintersCompanion;
    using R = Record;
    using C = Companion;
    static constexpr const char *name = "local_printers";
    static constexpr const char *recordName = "LocalPrinterRow";
    static constexpr std::array primaryKey{"id"};
    // withDefault takes SQL text, hence the inner quotes around '80mm' and the bare numbers;
    // booleans are written as 1 and 0. A printer inserted without isDefault is therefore stored as
    // a default one.
    static constexpr auto columns = std::tuple{
        column("id", &R::id, &C::id),
        column("name", &R::name, &C::name),
        column("role", &R::role, &C::role),
        column("transport", &R::transport, &C::transport),
        column("paper", &R::paper, &C::paper, withDefault("'80mm'")),
        column("host", &R::host, &C::host),
        column("port", &R::port, &C::port, withDefault("9100")),
        column("mac", &R::mac, &C::mac),
        column("queue", &R::queue, &C::queue),
        column("copies", &R::copies, &C::copies, withDefault("1")),
        column("cut_paper", &R::cutPaper, &C::cutPaper, withDefault("1")),
        column("open_drawer", &R::openDrawer, &C::openDrawer, withDefault("0")),
        column("is_default", &R::isDefault, &C::isDefault, withDefault("1")),
        column("server_printer_id", &R::serverPrinterId, &C::serverPrinterId),
    };
};
